// How our programs speak on stderr: one line per message, "program: message", whatever a
// library or a plug-in put into the message.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quorvane::host {

inline std::string oneLine(std::string_view text) {
    std::string line(text);
    for (char &c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return line;
}

inline void printMessage(std::string_view program, std::string_view message) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), oneLine(message).c_str());
}

}  // namespace quorvane::host
