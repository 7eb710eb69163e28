// quorvane-host: renders a MIDI file through a plug-in, or validates a plug-in.
#include <cstdio>
#include <string_view>

#include "core/identity.h"
#include "host/render_command.h"
#include "validator/validate_command.h"

int main(int argc, char **argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("quorvane-host %s\n", quorvane::identity::kVersionText.data());
        return 0;
    }
    if (argc > 1 && std::string_view(argv[1]) == "validate") {
        return quorvane::host::validator::runValidate(argc - 1, argv + 1);
    }
    return quorvane::host::runRender(argc, argv);
}
