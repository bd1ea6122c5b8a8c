// The one exception type of the program: a failure of the platform or of a rule,
// carrying the message the user sees in the application's error box.
#pragma once

#include "Text.h"

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(Text message) : message_(std::move(message)), utf8_(ToUtf8(message_)) {}
    const Text& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    Text message_;
    std::string utf8_;
};

// Replaces each "%s" of a format, in order, by the given arguments.
Text FormatText(TextView format, std::initializer_list<TextView> args);
