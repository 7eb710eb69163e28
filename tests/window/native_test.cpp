// What only our own implementation of the Windows calls can show: that no handle leaks or is
// released twice, that stale and foreign handles are refused, and that malformed bitmap resources
// load as nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/window/native_fixture_artwork.h"
#include "tests/window/window_test_support.h"
#include "window/app_window.h"
#include "window/native/diagnostics.h"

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
