// What lilv and serd say while a plug-in is found and instantiated. They print their complaints
// about a damaged bundle straight to stderr, a line or four of their own before ours; there is no
// hook for them. So stderr is caught for the while, and its lines become part of our one line.
#pragma once

#include <string>

namespace quorvane::hosting::lv2 {

class LilvMessages {
public:
    // Catches what is written to stderr from now on, by any part of the process.
    LilvMessages();
    // Stops catching, if `end` was not called, and passes on what was caught.
    ~LilvMessages();
    LilvMessages(const LilvMessages &) = delete;
    LilvMessages &operator=(const LilvMessages &) = delete;

    // Stops catching. On success what was caught is passed on to stderr as it came (a plug-in's
    // own words, say); on failure it is answered folded into one phrase, " (lilv: A; B)", for
    // the end of our message, or empty when nothing was said.
    std::string end(bool failed);

private:
    int saved_ = -1;
    int caught_ = -1;
};

// The lines of `text` as one phrase: each without the name of the function or the "error: " that
// lilv and serd begin it with, repeated lines once, joined by "; ".
std::string foldedLines(const std::string &text);

}  // namespace quorvane::hosting::lv2
