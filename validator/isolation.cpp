/*
 * Words the time-limit message and adds up the waits a child announces, by which runInChild
 * extends its deadline after each read.
 */
#include "validator/isolation.h"

#include <sstream>

#include "hosting/option_parsing.h"

namespace quorvane::host::validator {

std::string timeoutMessage(double timeoutSeconds) {
    std::ostringstream text;
    text << "did not finish within " << timeoutSeconds << " s";
    return text.str();
}

std::chrono::steady_clock::duration announcedWaits(const std::vector<std::string> &lines, std::size_t from) {
    std::chrono::steady_clock::duration total{};
    for (std::size_t i = from; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        long milliseconds = 0;
        // "wait 250" adds 250 ms; a zero, negative or unreadable number adds nothing, so the
        // deadline cannot move back.
        if (line.starts_with(kWaitLine) && parseNumber(line.substr(kWaitLine.size()), milliseconds) &&
            milliseconds > 0) {
            total += std::chrono::milliseconds(milliseconds);
        }
    }
    return total;
}

}  // namespace quorvane::host::validator
