// The words our programs' command lines share: whole-text numbers, quoting in messages, and
// options that take a value.
#pragma once

#include <charconv>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvane::host {

// The whole text must be the number: "44100x" or " 512" is a typing error, not a value.
template <typename Number>
bool parseNumber(std::string_view text, Number &value) {
    if (text.empty()) return false;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    return status == std::errc() && end == text.data() + text.size();
}

inline std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// An option with a value takes it after '=' or as the next argument. Finds the option's name
// among `names` and its value, moving `index` past a value taken from the next argument. False,
// with `error` set to one line, for an unknown option or a missing value.
inline bool takeOptionValue(std::string_view argument, std::initializer_list<std::string_view> names, int argc,
                            const char *const *argv, int &index, std::string_view &name, std::string_view &value,
                            std::string &error) {
    name = argument;
    value = {};
    bool hasValue = false;
    if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
        name = argument.substr(0, equals);
        value = argument.substr(equals + 1);
        hasValue = true;
    }
    bool known = false;
    for (std::string_view candidate : names) known = known || candidate == name;
    if (!known) {
        error = "unknown option " + quoted(argument) + " (see --help)";
        return false;
    }
    if (!hasValue) {
        if (index + 1 >= argc) {
            error = std::string(name) + " needs a value";
            return false;
        }
        value = argv[++index];
    }
    return true;
}

}  // namespace quorvane::host
