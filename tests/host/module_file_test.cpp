// The module headers read before a loader maps a file: every image whose segments or sections
// do not fit in it is refused, every whole module is let through, and a cut copy of this build's
// own module never reaches the loader (which would die of SIGBUS in it).
#include "hosting/module_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosting/loaded_library.h"
#include "hosting/vst2/vst2_module.h"
#include "tests/host/test_modules.h"

namespace quorvane::hosting {
namespace {

class Image {
public:
    explicit Image(bool bigEndian = false) : big_(bigEndian) {}

    Image &put(std::size_t at, std::uint64_t value, std::size_t bytes) {
        if (bytes_.size() < at + bytes) bytes_.resize(at + bytes);
        for (std::size_t i = 0; i < bytes; ++i)
            bytes_[at + (big_ ? bytes - 1 - i : i)] = static_cast<unsigned char>(value >> (8 * i));
        return *this;
    }
    Image &text(std::size_t at, const char *text, std::size_t length) {
        if (bytes_.size() < at + length) bytes_.resize(at + length);
        std::memcpy(bytes_.data() + at, text, length);
        return *this;
    }
    Image &size(std::size_t size) {
        bytes_.resize(size);
        return *this;
    }

    // What the reader says of the first `length` bytes (all of them by default).
    std::string fault(std::size_t length = SIZE_MAX) const {
        const std::size_t size = std::min(length, bytes_.size());
        const ReadBytes read = [this, size](std::uint64_t offset, void *into, std::size_t count) {
            if (offset > size || count > size - offset) {
                ADD_FAILURE() << "read of " << count << " bytes at " << offset << " past the end at " << size;
                return false;
            }
            std::memcpy(into, bytes_.data() + offset, count);
            return true;
        };
        return moduleLayoutFault(read, size);
    }

private:
    bool big_;
    std::vector<unsigned char> bytes_;
};

// An ELF shared object: the header, two program headers after it, the first segment the headers
// themselves, the second 100 bytes at 256.
Image elf(bool wide, bool bigEndian) {
    Image image(bigEndian);
    image
        .text(0,
              "\x7F"
              "ELF",
              4)
        .put(4, wide ? 2 : 1, 1)
        .put(5, bigEndian ? 2 : 1, 1)
        .put(6, 1, 1);
    const std::size_t header = wide ? 64 : 52;
    const std::size_t entry = wide ? 56 : 32;
    image.put(16, 3, 2);  // a shared object
    if (wide) {
        image.put(32, header, 8).put(54, entry, 2).put(56, 2, 2);
    } else {
        image.put(28, header, 4).put(42, entry, 2).put(44, 2, 2);
    }
    const std::uint64_t segments[2][2] = {{0, header + 2 * entry}, {256, 100}};
    for (std::size_t index = 0; index < 2; ++index) {
        const std::size_t at = header + index * entry;
        image.put(at, 1, 4);  // loadable
        if (wide) {
            image.put(at + 8, segments[index][0], 8).put(at + 32, segments[index][1], 8);
        } else {
            image.put(at + 4, segments[index][0], 4).put(at + 16, segments[index][1], 4);
        }
    }
    return image.size(356);
}

TEST(ModuleFile, AnElfImageIsRefusedWhereverItIsCut) {
    for (const bool wide : {false, true}) {
        for (const bool big : {false, true}) {
            SCOPED_TRACE(std::string(wide ? "64" : "32") + "-bit " + (big ? "big" : "little") + "-endian");
            const Image image = elf(wide, big);
            EXPECT_EQ(image.fault(), "");
            const std::size_t table = wide ? 64 + 2 * 56 : 52 + 2 * 32;
            EXPECT_EQ(image.fault(355), "the file is cut short: its segments reach byte 356, and it ends at byte 355");
            EXPECT_EQ(image.fault(256), "the file is cut short: its segments reach byte 356, and it ends at byte 256");
            EXPECT_EQ(image.fault(table - 1), "the file is cut short: its program headers reach byte " +
                                                  std::to_string(table) + ", and it ends at byte " +
                                                  std::to_string(table - 1));
            EXPECT_EQ(image.fault(20), "the file is cut short inside its ELF header");
        }
    }
}

TEST(ModuleFile, ElfHeadersPlacingSegmentsAnywhereAreReadWithinTheFile) {
    // An offset and a length that overflow when added.
    EXPECT_EQ(elf(true, false).put(64 + 56 + 8, UINT64_MAX - 10, 8).put(64 + 56 + 32, 100, 8).fault(),
              "the file is cut short: its segments reach byte 18446744073709551615, and it ends at byte 356");
    // A program header table far past the end.
    EXPECT_EQ(elf(true, false).put(32, UINT64_MAX - 8, 8).fault(),
              "the file is cut short: its program headers reach byte 18446744073709551615, and it ends at byte 356");
    // Unused entries and empty segments place nothing.
    EXPECT_EQ(elf(true, false).put(64 + 56, 0, 4).put(64 + 56 + 8, UINT64_MAX, 8).fault(), "");
    EXPECT_EQ(elf(true, false).put(64 + 56 + 32, 0, 8).fault(200), "");
    // What the loader refuses by itself: an entry of another size, an unknown class or byte order.
    EXPECT_EQ(elf(true, false).put(54, 55, 2).fault(100), "");
    EXPECT_EQ(elf(true, false).put(4, 3, 1).fault(100), "");
    EXPECT_EQ(elf(true, false).put(5, 0, 1).fault(100), "");
    // Neither ELF nor PE: for the loader to say.
    EXPECT_EQ(Image().text(0, "not a shared object\n", 20).fault(), "");
    EXPECT_EQ(Image()
                  .text(0,
                        "\x7F"
                        "EL",
                        3)
                  .fault(),
              "");
    EXPECT_EQ(Image().fault(), "");
}

// A PE image: the DOS header, the PE header at 128 with a 240-byte optional header, two sections
// (the second's raw size rounded up past its own size and past the end of the file).
Image pe() {
    Image image;
    image.text(0, "MZ", 2).put(0x3C, 128, 4).text(128, "PE\0\0", 4);
    image.put(128 + 6, 2, 2).put(128 + 20, 240, 2);
    const std::size_t table = 128 + 24 + 240;
    image.put(table + 8, 0x180, 4).put(table + 16, 0x200, 4).put(table + 20, 0x200, 4);
    image.put(table + 40 + 8, 0x40, 4).put(table + 40 + 16, 0x200, 4).put(table + 40 + 20, 0x400, 4);
    return image.size(0x440);
}

TEST(ModuleFile, APeImageIsRefusedWhereverItsSectionsAreCut) {
    const Image image = pe();
    EXPECT_EQ(image.fault(), "");
    EXPECT_EQ(image.fault(0x43F), "the file is cut short: its sections reach byte 1088, and it ends at byte 1087");
    EXPECT_EQ(image.fault(0x300), "the file is cut short: its sections reach byte 896, and it ends at byte 768");
    EXPECT_EQ(image.fault(450), "the file is cut short: its headers reach byte 472, and it ends at byte 450");
    EXPECT_EQ(image.fault(140), "the file is cut short: its headers reach byte 152, and it ends at byte 140");
    EXPECT_EQ(image.fault(50), "the file is cut short inside its DOS header");
    Image far = pe();
    EXPECT_EQ(far.put(0x3C, 0xFFFFFFFF, 4).fault(),
              "the file is cut short: its headers reach byte 4294967319, and it ends at byte 1088");
    // An MZ program that is no PE image is the loader's to refuse.
    EXPECT_EQ(pe().text(128, "NE\0\0", 4).fault(), "");
}

std::string readWhole(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// This build's own module (an ELF or a PE file, as the build is), cut as an interrupted copy
// leaves it, is refused before the loader sees it; the whole of it loads.
TEST(ModuleFile, ACutCopyOfThisBuildsModuleIsRefusedBeforeLoading) {
    const std::string module = hosting::vst2::moduleNextToExecutable(host::testing::kQuorvane);
    const std::string whole = readWhole(module);
    ASSERT_GT(whole.size(), 300000u);
    const auto folder = std::filesystem::temp_directory_path() / "quorvane-module-file-test";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(moduleFileRefusal(module), "");
    for (const std::size_t length : {std::size_t{4096}, std::size_t{300000}}) {
        SCOPED_TRACE(length);
        const std::string cut =
            (folder / ("cut-" + std::to_string(length) + std::filesystem::path(module).extension().string())).string();
        std::ofstream(cut, std::ios::binary) << whole.substr(0, length);
        const std::string refusal = moduleFileRefusal(cut);
        EXPECT_TRUE(refusal.starts_with("the file is cut short: its ")) << refusal;
        EXPECT_NE(refusal.find(", and it ends at byte " + std::to_string(length)), std::string::npos) << refusal;
        std::string error;
        EXPECT_EQ(openLibrary(cut, error), nullptr);
        EXPECT_EQ(error, "cannot load " + cut + ": " + refusal);
    }
    std::filesystem::remove_all(folder);
    EXPECT_EQ(regularFileRefusal(folder.string()), "no such file");
    EXPECT_EQ(regularFileRefusal(std::filesystem::temp_directory_path().string()), "a directory, not a file");
}

}  // namespace
}  // namespace quorvane::hosting
