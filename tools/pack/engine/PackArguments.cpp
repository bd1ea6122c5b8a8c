#include "PackArguments.h"

#include "base/Exception.h"
#include "base/Platform.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

Text JoinPackagePath(const Text& folder, TextView name) {
    if (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/'))
        return folder + Text(name);
    return folder + u"\\" + Text(name);
}

bool EndsWithIgnoringCase(const Text& name, TextView ending) {
    return name.size() > ending.size() &&
           UpperCase(TextView(name).substr(name.size() - ending.size())) == UpperCase(ending);
}

// The one file of a kind for an option that no long option gave.
void ChooseOne(Text& field, const Text& folder, const std::vector<Text>& found, TextView kind,
               TextView option) {
    if (!field.empty() || found.empty())
        return;
    if (found.size() > 1) {
        Text names;
        for (const Text& name : found)
            names += (names.empty() ? u"" : u", ") + name;
        throw Exception(FormatText(u"the package folder \"%s\" holds more than one %s (%s): "
                                   u"keep one there, or name it with %s",
                                   {folder, kind, names, option}));
    }
    field = JoinPackagePath(folder, found.front());
}

} // namespace

TPackOptions ParsePackArguments(std::span<const Text> args) {
    TPackOptions options;
    bool check = false;
    const std::array<std::pair<TextView, Text*>, 18> valued{{{u"--package", &options.package},
                                                             {u"--appinfo", &options.appinfo},
                                                             {u"--list", &options.list},
                                                             {u"--list5", &options.list5},
                                                             {u"--payload", &options.payload},
                                                             {u"--icon", &options.icon},
                                                             {u"--banner", &options.banner},
                                                             {u"--stub", &options.stub},
                                                             {u"--out", &options.out},
                                                             {u"--show", &options.show},
                                                             {u"--company", &options.company},
                                                             {u"--copyright", &options.copyright},
                                                             {u"--init", &options.init},
                                                             {u"--from", &options.from},
                                                             {u"--name", &options.name},
                                                             {u"--preview", &options.preview},
                                                             {u"--lang", &options.lang},
                                                             {u"--languages", &options.languages}}};
    for (size_t i = 0; i < args.size(); ++i) {
        const Text& arg = args[i];
        // Help and the version, whatever else the line holds: nothing else is looked at.
        const bool help = arg == u"--help" || arg == u"-h" || arg == u"/?";
        if (help || arg == u"--version") {
            TPackOptions alone;
            alone.mode = help ? TPackMode::Help : TPackMode::Version;
            return alone;
        }
        if (arg == u"--check") {
            check = true;
            continue;
        }
        if (arg == u"--strict") {
            options.strict = true;
            continue;
        }
        if (arg == u"--force") {
            options.force = true;
            continue;
        }
        const size_t eq = arg.find(u'=');
        const TextView name = TextView(arg).substr(0, eq);
        if (name == u"--previous") {
            Text value = eq != Text::npos      ? arg.substr(eq + 1)
                         : i + 1 < args.size() ? args[++i]
                                               : Text();
            if (value.empty())
                throw Exception(u"--previous needs a value");
            options.previous.push_back(std::move(value));
            continue;
        }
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
    }

    // The options that only one mode takes.
    const auto given = [&](TextView option) {
        for (const auto& [name, field] : valued)
            if (name == option)
                return !field->empty();
        return false;
    };
    const auto others = [&](std::initializer_list<TextView> allowed) {
        for (const auto& [name, field] : valued)
            if (!field->empty() && std::find(allowed.begin(), allowed.end(), name) == allowed.end())
                return true;
        return false;
    };
    if (!options.previous.empty() && (!options.init.empty() || !options.show.empty()))
        throw Exception(u"--previous goes only with packing, --check and --preview");
    if (!options.init.empty()) {
        if (check || !options.show.empty() || others({u"--init", u"--from", u"--name"}))
            throw Exception(u"--init takes only --from, --name, --force and --strict");
        if (options.from.empty())
            throw Exception(u"--from is missing: --init needs the folder to read");
        options.mode = TPackMode::Init;
        return options;
    }
    for (TextView option : {u"--from", u"--name"})
        if (given(option))
            throw Exception(FormatText(u"%s goes only with --init", {option}));
    if (options.force)
        throw Exception(u"--force goes only with --init");

    if (!options.show.empty()) {
        if (check || others({u"--show"}))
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
    if (!options.lang.empty() && options.mode != TPackMode::Preview)
        throw Exception(u"--lang goes only with --preview");
    for (const auto& [option, field] : valued) {
        const bool required =
            ((option == u"--appinfo" || option == u"--payload") && options.package.empty()) ||
            (option == u"--out" && options.mode == TPackMode::Pack);
        if (required && field->empty())
            throw Exception(FormatText(u"%s is missing", {option}));
    }
    if (options.package.empty() && options.list.empty() && options.list5.empty())
        throw Exception(u"--list is missing (--list5 for a MetaTrader 5 manifest; a package "
                        u"needs one of them or both)");
    return options;
}

void ApplyPackageFolder(TPackOptions& options, std::span<const Text> fileNames) {
    const Text& folder = options.package;
    if (folder.empty())
        return;
    const auto holds = [&](TextView wanted) {
        return std::ranges::any_of(fileNames,
                                   [&](const Text& name) { return UpperCase(name) == wanted; });
    };
    if (options.list5.empty() && holds(u"LIST5"))
        options.list5 = JoinPackagePath(folder, u"LIST5");
    if (options.list.empty() && (holds(u"LIST") || options.list5.empty()))
        options.list = JoinPackagePath(folder, u"LIST");
    for (auto [field, name] :
         {std::pair{&options.appinfo, u"APPINFO"}, std::pair{&options.payload, u"payload"}})
        if (field->empty())
            *field = JoinPackagePath(folder, name);
    std::vector<Text> icons;
    std::vector<Text> banners;
    for (const Text& name : fileNames) {
        if (EndsWithIgnoringCase(name, u".ico"))
            icons.push_back(name);
        else if (EndsWithIgnoringCase(name, u".jpg") || EndsWithIgnoringCase(name, u".jpeg"))
            banners.push_back(name);
    }
    ChooseOne(options.icon, folder, icons, u"icon (.ico)", u"--icon");
    ChooseOne(options.banner, folder, banners, u"banner picture (.jpg)", u"--banner");
}

std::vector<std::string> LanguageList(const Text& languages) {
    std::vector<std::string> tags;
    size_t from = 0;
    while (from <= languages.size()) {
        size_t end = languages.find(u',', from);
        if (end == Text::npos)
            end = languages.size();
        Text tag = languages.substr(from, end - from);
        while (!tag.empty() && tag.back() == u' ')
            tag.pop_back();
        while (!tag.empty() && tag.front() == u' ')
            tag.erase(tag.begin());
        if (!tag.empty())
            tags.push_back(ToUtf8(tag));
        from = end + 1;
    }
    return tags;
}

Text PackUsage() {
    return u"Usage:\n"
           u"  orvane-pack --init DIR --from FOLDER [--name PRODUCT] [--force]\n"
           u"      Makes the package folder DIR (APPINFO, LIST and/or LIST5, payload) from\n"
           u"      FOLDER: a folder holding MQL4 (MetaTrader 4), MQL5 (MetaTrader 5) or both,\n"
           u"      or such a folder itself (Experts, Indicators, ...); then checks it.\n"
           u"      --force replaces a package already in DIR.\n"
           u"  orvane-pack --package DIR [--stub OrvaneWizardStub.exe] [--strict]\n"
           u"              [--company TEXT] [--copyright TEXT] [--languages de,fr,..]\n"
           u"              --out FILE.exe\n"
           u"      Checks the package, then writes the branded installer FILE.exe, unsigned:\n"
           u"      sign it afterwards (a signature of the stub is left out).\n"
           u"      --package DIR stands for --appinfo DIR\\APPINFO --list DIR\\LIST\n"
           u"      --list5 DIR\\LIST5 --payload DIR\\payload (LIST and LIST5 as far as DIR\n"
           u"      holds them), with --icon and --banner when DIR holds exactly one .ico and\n"
           u"      one .jpg file; each of those options, when given, wins.\n"
           u"      --previous OLD (may repeat; OLD is an earlier installer or its package\n"
           u"      folder) records the size and SHA-256 of every file of that release, so\n"
           u"      that the new installer knows them as an earlier release: it shows such\n"
           u"      terminals as \"earlier release\" and its remove mode removes those files.\n"
           u"      --languages de,fr,.. keeps only those of the wizard's languages (English\n"
           u"      always stays; an unknown tag stops the run); the default is all of them.\n"
           u"      The same with\n"
           u"      the options spelled out (--list: the MetaTrader 4 manifest, --list5: the\n"
           u"      MetaTrader 5 one; one of them or both):\n"
           u"  orvane-pack --appinfo FILE [--list FILE] [--list5 FILE] --payload DIR\n"
           u"              [--icon FILE.ico] [--banner FILE.jpg] [--stub ..] [--strict]\n"
           u"              [--company ..] [--copyright ..] --out FILE.exe\n"
           u"  orvane-pack --check --package DIR [--strict]\n"
           u"  orvane-pack --check --appinfo FILE [--list FILE] [--list5 FILE] --payload DIR\n"
           u"              [--icon ..] [--banner ..] [--strict]\n"
           u"      Runs only the checks.\n"
           u"  orvane-pack --preview DIR --package DIR [--lang xx] [--stub ..] [--strict]\n"
           u"  orvane-pack --preview DIR --appinfo FILE [--list FILE] [--list5 FILE]\n"
           u"              --payload DIR [--icon ..] [--banner ..] [--stub ..] [--strict]\n"
           u"      Checks the package, then writes page0.png ... page4.png into DIR: the\n"
           u"      installer's five pages as traders will see them (opens the window on the\n"
           u"      display; under Wine without one, run it in xvfb-run). --lang xx draws\n"
           u"      them in that language, with the APPINFO's [General.xx] and [Texts.xx].\n"
           u"  orvane-pack --show FILE.exe\n"
           u"      Prints the branding, the manifests (LIST, LIST5), the files of earlier\n"
           u"      releases it knows (--previous) and the version an installer carries.\n"
           u"  orvane-pack --version\n"
           u"      Prints the tool's version.\n"
           u"Exit codes: 0 done; 1 the checks found errors (or warnings, with --strict);\n"
           u"2 bad input: a missing or unreadable file, a wrong stub, an output that cannot be\n"
           u"written, a package already in --init's folder, a wrong command line.\n";
}
