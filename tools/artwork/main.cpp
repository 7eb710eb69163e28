// Paints the editor's seven bitmaps and writes them as .bmp files, optionally with a PNG of the
// editor as it opens.
//
//   quorvane-artwork <folder> [--preview <file.png>] [--scale <n>] [--editor-scale <1|2>]
//
// --scale repeats each pixel of the preview n times; --editor-scale 2 opens the editor at 2x.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tools/artwork/artwork.h"
#include "tools/artwork/opening_frame.h"
#include "tools/artwork/preview.h"

namespace {

// Status 2 marks a bad command line; a file that cannot be written ends the program with 1.
int usage() {
    std::fprintf(stderr,
                 "usage: quorvane-artwork <folder> [--preview <file.png>] [--scale <n>] [--editor-scale <1|2>]\n");
    return 2;
}

// A file that fails to open leaves the stream in a failed state, so the write does nothing and the
// result is false. Flushing before the test brings out errors that would otherwise stay hidden in
// the buffer until the destructor.
bool writeFile(const std::filesystem::path &path, const std::vector<unsigned char> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char **argv) {
    std::filesystem::path folder;
    std::string previewPath;
    int scale = 1;
    int editorScale = 1;
    // An option given last, without its value, matches none of the option branches and is refused
    // as a folder because of its dashes, so it ends in usage(). A second folder does too.
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--preview" && index + 1 < argc) {
            previewPath = argv[++index];
        } else if (argument == "--scale" && index + 1 < argc) {
            // atoi gives 0 for text that is not a number, which the range check then rejects.
            scale = std::atoi(argv[++index]);
            if (scale < 1 || scale > 16) return usage();
        } else if (argument == "--editor-scale" && index + 1 < argc) {
            editorScale = std::atoi(argv[++index]);
            if (editorScale != 1 && editorScale != 2) return usage();
        } else if (!argument.starts_with("--") && folder.empty()) {
            folder = argument;
        } else {
            return usage();
        }
    }
    if (folder.empty()) return usage();

    const auto artwork = quorvane::artwork::paintArtwork();
    // An error here is not reported on its own: if the folder is really missing, the first
    // writeFile fails and names the path.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    for (const auto &entry : artwork) {
        const auto path = folder / entry.file.fileName;
        if (!writeFile(path, quorvane::artwork::encodeBmpFile(entry.bitmap))) {
            std::fprintf(stderr, "quorvane-artwork: cannot write %s\n", path.c_str());
            return 1;
        }
    }

    // The preview comes after the bitmaps, so they are already on disk if it fails. `editorScale`
    // chooses the artwork the editor draws with, while `scale` only enlarges the finished picture.
    if (!previewPath.empty()) {
        std::string error;
        if (!quorvane::artwork::writePng(quorvane::artwork::composeOpeningFrame(artwork, editorScale), scale,
                                         previewPath, error)) {
            std::fprintf(stderr, "quorvane-artwork: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
