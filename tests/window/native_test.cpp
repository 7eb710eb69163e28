// What only our own implementation of the Windows calls can show: that no handle leaks or is
// released twice, that stale and foreign handles are refused, that malformed bitmap resources
// load as nothing, and that loaded bitmaps share their pixels until one is drawn into.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/window/native_fixture_artwork.h"
#include "tests/window/window_test_support.h"
#include "window/app_window.h"
#include "window/native/diagnostics.h"
#include "window/native/objects.h"

namespace quorvane::window_test {
namespace {

using win32::failedReleaseCount;
using win32::liveHandleCount;

// The window class keeps the brush of its one successful registration; open a window once so
// that it exists before counting.
class HandleCensus : public ::testing::Test {
protected:
    void SetUp() override {
        {
            AppWindow warmUp(testInstance(), 4, 4, FIXTURE_EIGHT_BIT);
            warmUp.OpenWindow(parent);
        }
        liveBefore = liveHandleCount();
        failedBefore = failedReleaseCount();
    }
    void expectBalanced() {
        EXPECT_EQ(liveHandleCount(), liveBefore);
        EXPECT_EQ(failedReleaseCount(), failedBefore);
    }

    HWND parent = sharedParentWindow();
    std::size_t liveBefore = 0;
    std::size_t failedBefore = 0;
};

TEST_F(HandleCensus, EveryLifeOfAnAppWindowReleasesEachHandleOnce) {
    {
        AppWindow window(testInstance(), 6, 5, FIXTURE_EIGHT_BIT);
        window.OpenWindow(parent);
        window.WinPaint();
        window.RgnPaint(1, 1, 2, 2);
        window.PreRgnPaint(1, 1, 2, 2);
        window.CloseWindow();
        window.CloseWindow();
        window.OpenWindow(parent);
        window.OpenWindow(parent);

        AppWindow copy(window);
        copy.OpenWindow(parent);
        AppWindow assigned(testInstance(), 2, 2, FIXTURE_MISSING);
        assigned.OpenWindow(parent);
        assigned = window;
        assigned.OpenWindow(parent);
        window = copy;
        window.OpenWindow(nullptr);  // cannot be created
    }
    expectBalanced();
}

TEST_F(HandleCensus, AWindowThatCannotBeCreatedMakesNothing) {
    AppWindow window(testInstance(), 6, 5, FIXTURE_EIGHT_BIT);
    const std::size_t withBackground = liveHandleCount();
    window.OpenWindow(nullptr);
    EXPECT_EQ(liveHandleCount(), withBackground);
}

TEST_F(HandleCensus, DestroyingAWindowReleasesTheSurfacesBorrowedOntoIt) {
    HWND window = CreateWindowExA(0, "BasicWindow", "", WS_CHILD, 0, 0, 2, 2, parent, nullptr, testInstance(), nullptr);
    HDC forgotten = GetDC(window);
    DestroyWindow(window);
    EXPECT_EQ(GetPixel(forgotten, 0, 0), CLR_INVALID);
    expectBalanced();
}

TEST(StaleHandles, AreRefusedNotFollowed) {
    MemorySurface surface(2, 2);
    HBITMAP bitmap = CreateCompatibleBitmap(surface.dc(), 2, 2);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteObject(bitmap));
    ASSERT_TRUE(DeleteDC(dc));
    const std::size_t failedBefore = failedReleaseCount();

    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(failedReleaseCount(), failedBefore + 2);
    EXPECT_EQ(SelectObject(surface.dc(), bitmap), nullptr);
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, surface.dc(), 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(surface.dc(), 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);

    int notAHandle = 0;
    EXPECT_EQ(SelectObject(surface.dc(), &notAHandle), nullptr);
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(&notAHandle)));
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(&notAHandle), WM_PAINT, 0, 0), 0);
}

TEST(StaleHandles, ABitmapInASurfaceIsNotDeleted) {
    MemorySurface surface(2, 2);
    EXPECT_FALSE(DeleteObject(surface.bitmap()));
    EXPECT_NE(GetPixel(surface.dc(), 1, 1), CLR_INVALID);
}

// Only the module that carries the artwork has bitmaps.
TEST(NativeBitmaps, OtherModulesHaveNone) {
    HMODULE library = nullptr;
    ASSERT_TRUE(
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&std::fputs), &library));
    ASSERT_NE(library, testInstance());
    EXPECT_EQ(LoadBitmapA(library, MAKEINTRESOURCEA(FIXTURE_EIGHT_BIT)), nullptr);
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(FIXTURE_EIGHT_BIT)), nullptr);
}

// A loaded bitmap, its handle, and a memory surface of its own holding it.
class LoadedBitmap {
public:
    explicit LoadedBitmap(int id)
        : bitmap_(LoadBitmapA(testInstance(), MAKEINTRESOURCEA(id))),
          dc_(CreateCompatibleDC(nullptr)),
          held_(SelectObject(dc_, bitmap_)) {}
    ~LoadedBitmap() {
        SelectObject(dc_, held_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    LoadedBitmap(const LoadedBitmap &) = delete;
    LoadedBitmap &operator=(const LoadedBitmap &) = delete;

    HBITMAP handle() const { return bitmap_; }
    HDC dc() const { return dc_; }
    Picture read() const { return readPicture(dc_, 4, 3); }
    const std::uint32_t *pixels() const { return win32::handles().find<win32::Bitmap>(bitmap_)->pixels(); }

private:
    HBITMAP bitmap_;
    HDC dc_;
    HGDIOBJ held_;
};

TEST_F(HandleCensus, LoadsOfOneBitmapAreHandlesOfTheirOwnOverOneCopyOfItsPixels) {
    {
        LoadedBitmap first(FIXTURE_EIGHT_BIT), second(FIXTURE_EIGHT_BIT);
        ASSERT_NE(first.handle(), nullptr);
        ASSERT_NE(second.handle(), nullptr);
        EXPECT_NE(first.handle(), second.handle());
        EXPECT_EQ(first.pixels(), second.pixels());
        // Each is in a surface of its own at once, which one bitmap could not be.
        EXPECT_EQ(first.read(), eightBitFixtureOn(4, 3, 0));
        EXPECT_EQ(second.read(), eightBitFixtureOn(4, 3, 0));
        EXPECT_EQ(liveHandleCount(), liveBefore + 4);

        // Deleting one leaves the other whole, and a later load, which holds no pixels until it
        // is first selected or read, then reads the same copy again.
        HBITMAP third = LoadBitmapA(testInstance(), MAKEINTRESOURCEA(FIXTURE_EIGHT_BIT));
        win32::Bitmap *loaded = win32::handles().find<win32::Bitmap>(third);
        ASSERT_NE(loaded, nullptr);
        ASSERT_TRUE(loaded->ready());
        EXPECT_EQ(loaded->pixels(), first.pixels());
        EXPECT_TRUE(DeleteObject(third));
        EXPECT_FALSE(DeleteObject(third));
        EXPECT_EQ(second.read(), eightBitFixtureOn(4, 3, 0));
    }
    EXPECT_EQ(failedReleaseCount(), failedBefore + 1);
    EXPECT_EQ(liveHandleCount(), liveBefore);
}

// Every way of drawing into a loaded bitmap, each with the picture it leaves there.
struct DrawingCase {
    const char *name;
    void (*draw)(HDC loaded, HDC other);
    Picture (*expected)();
};

const DrawingCase kDrawings[] = {
    {"SetPixel", [](HDC loaded, HDC) { SetPixel(loaded, 1, 2, RGB(9, 8, 7)); },
     [] {
         Picture picture = eightBitFixtureOn(4, 3, 0);
         picture.set(1, 2, RGB(9, 8, 7));
         return picture;
     }},
    {"Whiteness", [](HDC loaded, HDC) { BitBlt(loaded, 0, 0, 4, 3, nullptr, 0, 0, WHITENESS); },
     [] { return Picture::filled(4, 3, kWhite); }},
    {"CopyFromAnotherSurface", [](HDC loaded, HDC other) { BitBlt(loaded, 0, 0, 2, 3, other, 0, 0, SRCCOPY); },
     [] {
         Picture picture = eightBitFixtureOn(4, 3, 0);
         for (int y = 0; y < 3; ++y)
             for (int x = 0; x < 2; ++x) picture.set(x, y, kBlack);
         return picture;
     }},
    {"AndWithAnotherSurface", [](HDC loaded, HDC other) { BitBlt(loaded, 0, 0, 4, 3, other, 0, 0, SRCAND); },
     [] { return Picture::filled(4, 3, kBlack); }},
    {"CopyWithinItself", [](HDC loaded, HDC) { BitBlt(loaded, 1, 0, 3, 3, loaded, 0, 0, SRCCOPY); },
     [] {
         Picture picture = eightBitFixtureOn(4, 3, 0);
         for (int y = 0; y < 3; ++y)
             for (int x = 3; x >= 1; --x) picture.set(x, y, kEightBitColours[y][x - 1]);
         return picture;
     }},
};

void PrintTo(const DrawingCase &drawing, std::ostream *out) {
    *out << drawing.name;
}

class DrawingIntoALoadedBitmap : public ::testing::TestWithParam<DrawingCase> {};

// The drawn bitmap takes a copy of its own first; the others loaded before and after it, and
// the bitmap drawn from, still read the artwork as it is.
TEST_P(DrawingIntoALoadedBitmap, ChangesThatHandleAlone) {
    const std::size_t liveBefore = liveHandleCount();
    {
        LoadedBitmap drawn(FIXTURE_EIGHT_BIT), untouched(FIXTURE_EIGHT_BIT);
        MemorySurface black(4, 3);
        black.paint(Picture::filled(4, 3, kBlack));
        const std::uint32_t *shared = untouched.pixels();
        GetParam().draw(drawn.dc(), black.dc());
        EXPECT_EQ(drawn.read(), GetParam().expected());
        EXPECT_NE(drawn.pixels(), shared);
        EXPECT_EQ(untouched.read(), eightBitFixtureOn(4, 3, 0));
        EXPECT_EQ(untouched.pixels(), shared);
        const LoadedBitmap later(FIXTURE_EIGHT_BIT);
        EXPECT_EQ(later.read(), eightBitFixtureOn(4, 3, 0));
        EXPECT_EQ(later.pixels(), shared);
    }
    EXPECT_EQ(liveHandleCount(), liveBefore);
}

INSTANTIATE_TEST_SUITE_P(Ways, DrawingIntoALoadedBitmap, ::testing::ValuesIn(kDrawings),
                         [](const auto &info) { return std::string(info.param.name); });

// A valid 2 x 1 one-bit DIB of 52 bytes, for the cases below to spoil one field at a time.
std::vector<unsigned char> oneBitDib() {
    std::vector<unsigned char> dib;
    const auto field = [&dib](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) dib.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    field(40, 4);                             // header size
    field(2, 4);                              // width
    field(1, 4);                              // height
    field(1, 2);                              // planes
    field(1, 2);                              // bits per pixel
    field(BI_RGB, 4);                         // compression
    field(4, 4);                              // image size
    for (int i = 0; i < 4; ++i) field(0, 4);  // resolution, colours used and important
    field(0x000000, 4);                       // colour table: black
    field(0xFFFFFF, 4);                       // white
    field(0x80, 4);                           // one row: pixels 1, 0
    return dib;
}

struct MalformedCase {
    const char *name;
    std::size_t offset;  // of the byte to change, or the size to cut to with kTruncate
    int value;
};
constexpr int kTruncate = -1;

class MalformedDib : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedDib, LoadsAsNothing) {
    constexpr int kId = 7001;
    std::vector<unsigned char> dib = oneBitDib();
    addTestBitmap(kId, dib);
    HBITMAP valid = LoadBitmapA(testInstance(), MAKEINTRESOURCEA(kId));
    ASSERT_NE(valid, nullptr);
    DeleteObject(valid);

    const MalformedCase &change = GetParam();
    if (change.value == kTruncate)
        dib.resize(change.offset);
    else
        dib[change.offset] = static_cast<unsigned char>(change.value);
    addTestBitmap(kId, dib);
    EXPECT_EQ(LoadBitmapA(testInstance(), MAKEINTRESOURCEA(kId)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MalformedDib,
    ::testing::Values(MalformedCase{"RowsCutShort", 51, kTruncate}, MalformedCase{"HeaderCutShort", 39, kTruncate},
                      MalformedCase{"HeaderTooSmall", 0, 12}, MalformedCase{"HeaderPastTheEnd", 1, 1},
                      MalformedCase{"ZeroWidth", 4, 0}, MalformedCase{"NegativeWidth", 7, 0xFF},
                      MalformedCase{"ZeroHeight", 8, 0}, MalformedCase{"TwoPlanes", 12, 2},
                      MalformedCase{"FourBitsPerPixel", 14, 4}, MalformedCase{"Compressed", 16, 1},
                      MalformedCase{"MoreColoursThanTheDepthHas", 32, 3}, MalformedCase{"HugeHeight", 11, 0x7F}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane::window_test
