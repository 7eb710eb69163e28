// The render command where no audio file library is built (Windows): it says so in one line.
#include <cstdio>
#include <string_view>

#include "host/render_command.h"
#include "validator/validate_command.h"

namespace quorvane::host {

int runRender(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            std::fputs(("usage: " + validator::validateUsageText()).c_str(), stdout);
            return 0;
        }
    }
    std::fputs(
        "quorvane-host: this build cannot render (it has no audio file library); it only runs "
        "'quorvane-host validate PLUGIN'\n",
        stderr);
    return 2;
}

}  // namespace quorvane::host
