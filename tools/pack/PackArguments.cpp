#include "PackArguments.h"

#include "base/Exception.h"

#include <array>

TPackOptions ParsePackArguments(std::span<const Text> args) {
    TPackOptions options;
    bool check = false;
    bool show = false;
    const std::array<std::pair<TextView, Text*>, 11> valued{{{u"--appinfo", &options.appinfo},
                                                             {u"--list", &options.list},
                                                             {u"--payload", &options.payload},
                                                             {u"--icon", &options.icon},
                                                             {u"--banner", &options.banner},
                                                             {u"--stub", &options.stub},
                                                             {u"--out", &options.out},
                                                             {u"--show", &options.show},
                                                             {u"--company", &options.company},
                                                             {u"--copyright", &options.copyright},
                                                             {u"--preview", &options.preview}}};
    for (size_t i = 0; i < args.size(); ++i) {
        const Text& arg = args[i];
        if (arg == u"--help" || arg == u"-h" || arg == u"/?") {
            options.mode = TPackMode::Help;
            return options;
        }
        if (arg == u"--version") {
            options.mode = TPackMode::Version;
            return options;
        }
        if (arg == u"--check") {
            check = true;
            continue;
        }
        if (arg == u"--strict") {
            options.strict = true;
            continue;
        }
        const size_t eq = arg.find(u'=');
        const TextView name = TextView(arg).substr(0, eq);
        Text* target = nullptr;
        for (const auto& [option, field] : valued)
            if (option == name)
                target = field;
        if (!target)
            throw Exception(FormatText(u"unknown option \"%s\"", {arg}));
        if (!target->empty())
            throw Exception(FormatText(u"%s is given twice", {name}));
        if (eq != Text::npos)
            *target = arg.substr(eq + 1);
        else if (i + 1 < args.size())
            *target = args[++i];
        if (target->empty())
            throw Exception(FormatText(u"%s needs a value", {name}));
        show = show || target == &options.show;
    }

    if (show) {
        if (check || !options.appinfo.empty() || !options.list.empty() ||
            !options.payload.empty() || !options.icon.empty() || !options.banner.empty() ||
            !options.stub.empty() || !options.out.empty() || !options.company.empty() ||
            !options.copyright.empty() || !options.preview.empty())
            throw Exception(u"--show takes only the executable to show");
        options.mode = TPackMode::Show;
        return options;
    }
    options.mode = check ? TPackMode::Check : TPackMode::Pack;
    if (!options.preview.empty()) {
        if (check || !options.out.empty())
            throw Exception(u"--preview writes pictures only: it takes no --check and no --out");
        options.mode = TPackMode::Preview;
    }
    for (const auto& [option, field] : valued) {
        const bool required = option == u"--appinfo" || option == u"--list" ||
                              option == u"--payload" ||
                              (option == u"--out" && options.mode == TPackMode::Pack);
        if (required && field->empty())
            throw Exception(FormatText(u"%s is missing", {option}));
    }
    return options;
}

Text PackUsage() {
    return u"Usage:\n"
           u"  orvane-pack --appinfo FILE --list FILE --payload DIR [--icon FILE.ico]\n"
           u"              [--banner FILE.jpg] [--stub OrvaneWizardStub.exe] [--strict]\n"
           u"              [--company TEXT] [--copyright TEXT] --out FILE.exe\n"
           u"      Checks the package, then writes the branded installer FILE.exe, unsigned:\n"
           u"      sign it afterwards (a signature of the stub is left out).\n"
           u"  orvane-pack --check --appinfo FILE --list FILE --payload DIR [--icon ..]\n"
           u"              [--banner ..] [--strict]\n"
           u"      Runs only the checks.\n"
           u"  orvane-pack --preview DIR --appinfo FILE --list FILE --payload DIR [--icon ..]\n"
           u"              [--banner ..] [--stub ..] [--strict]\n"
           u"      Checks the package, then writes page0.png ... page4.png into DIR: the\n"
           u"      installer's five pages as traders will see them (opens the window on the\n"
           u"      display; under Wine without one, run it in xvfb-run).\n"
           u"  orvane-pack --show FILE.exe\n"
           u"      Prints the branding, the manifest and the version an installer carries.\n"
           u"  orvane-pack --version\n"
           u"      Prints the tool's version.\n"
           u"Exit codes: 0 done; 1 the checks found errors (or warnings, with --strict);\n"
           u"2 bad input: a missing or unreadable file, a wrong stub, an output that cannot be\n"
           u"written, a wrong command line.\n";
}
