// Writes the bundle's Turtle files into the directory given: run by the build, never by hand.
#include <cstdio>
#include <fstream>
#include <string>

#include "formats/lv2/lv2_ids.h"
#include "formats/lv2/turtle.h"

namespace {

// Binary mode keeps the line ends as they are on every platform. The stream is closed before it is
// tested, so an error that shows only when the buffer is flushed still counts, as does a failed
// open.
bool writeFile(const std::string &directory, std::string_view name, const std::string &text) {
    const std::string path = directory + "/" + std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) std::fprintf(stderr, "error: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BUNDLE_DIRECTORY\n", argv[0]);
        return 2;
    }
    using namespace quorvane::lv2;
    const std::string directory = argv[1];
    // Stops at the first file that fails, leaving those already written in place. The names are
    // the constants the manifest links to.
    const bool written =
        writeFile(directory, "manifest.ttl", manifestTurtle()) && writeFile(directory, kPluginTurtle, pluginTurtle()) &&
        writeFile(directory, kEditorTurtle, editorTurtle()) && writeFile(directory, kPresetTurtle, presetTurtle());
    return written ? 0 : 1;
}
