// quorvane-host: renders a MIDI file through a plug-in, or validates a plug-in.
#include <string_view>

#include "host/render_command.h"
#include "validator/validate_command.h"

int main(int argc, char **argv) {
    if (argc > 1 && std::string_view(argv[1]) == "validate") {
        return quorvane::host::validator::runValidate(argc - 1, argv + 1);
    }
    return quorvane::host::runRender(argc, argv);
}
