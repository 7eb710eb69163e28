#include "tests/window/native_fixture_artwork.h"

#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "resources/embedded_bitmaps.h"
#include "tests/window/fixture_ids.h"

namespace quorvane::window_test {
namespace {

struct Stored {
    std::vector<unsigned char> dib;
    resources::EmbeddedBitmap entry;
};

// The window layer decodes each embedded bitmap once, knowing it by the address of its bytes, as
// a module's artwork stays put and unchanged. So a bitmap a test replaces keeps its old bytes
// alive, never freed for the new ones to take their address, and the latest of each id is served.
std::map<int, const Stored *> &bitmaps() {
    static std::map<int, const Stored *> latest;
    return latest;
}
std::deque<Stored> &everyVersion() {
    static std::deque<Stored> versions;
    return versions;
}

// The DIB of a .bmp file is what follows its 14-byte file header.
std::vector<unsigned char> readDib(const std::string &fileName) {
    std::ifstream file(std::string(QUORVANE_WINDOW_FIXTURES) + "/" + fileName, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    constexpr std::size_t kFileHeaderSize = 14;
    return bytes.size() > kFileHeaderSize ? std::vector<unsigned char>(bytes.begin() + kFileHeaderSize, bytes.end())
                                          : std::vector<unsigned char>();
}

void loadFixtures() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    addTestBitmap(FIXTURE_EIGHT_BIT, readDib("eight_bit.bmp"));
    addTestBitmap(FIXTURE_BLACK_WHITE, readDib("black_white.bmp"));
    addTestBitmap(FIXTURE_WHITE_BLACK, readDib("white_black.bmp"));
    addTestBitmap(FIXTURE_RED_BLUE, readDib("red_blue.bmp"));
}

}  // namespace

void addTestBitmap(int id, std::vector<unsigned char> dib) {
    Stored &stored = everyVersion().emplace_back();
    stored.dib = std::move(dib);
    stored.entry = {id, stored.dib.data(), stored.dib.size()};
    bitmaps()[id] = &stored;
}

}  // namespace quorvane::window_test

namespace quorvane::resources {

const EmbeddedBitmap *findEmbeddedBitmap(int id) {
    window_test::loadFixtures();
    const auto found = window_test::bitmaps().find(id);
    return found == window_test::bitmaps().end() ? nullptr : &found->second->entry;
}

}  // namespace quorvane::resources
