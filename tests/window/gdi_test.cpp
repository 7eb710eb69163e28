// Drawing services as the window layer and the editor rely on them: block transfers with their
// raster operations and clipping, monochrome expansion, memory surfaces and bitmap loading.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/window/window_test_support.h"

namespace quorvane::window_test {
namespace {

// Distinct colours whose bitwise AND and OR differ from both operands.
COLORREF destinationColour(int x, int y) {
    return RGB(0x0F + 0x10 * x, 0x3C, 0x90 + y);
}
COLORREF sourceColour(int x, int y) {
    return RGB(0xF0, 0x55 + x, 0x0A + 0x20 * y);
}

struct BlitCase {
    const char *name;
    DWORD rasterOperation;
    int x, y, width, height, sourceX, sourceY;
    // The destination pixels that change: [left, right) x [top, bottom).
    int left, top, right, bottom;
};

class BitBltTest : public ::testing::TestWithParam<BlitCase> {};

// Destination 4 x 3, source 3 x 2. Every destination pixel outside the changed rectangle keeps
// its colour; inside it, the raster operation combines it with the source pixel at the same
// offset.
TEST_P(BitBltTest, ChangesExactlyTheClippedRectangle) {
    const BlitCase &blit = GetParam();
    MemorySurface destination(4, 3), source(3, 2);
    Picture before = Picture::filled(4, 3, 0), sourcePicture = Picture::filled(3, 2, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) before.set(x, y, destinationColour(x, y));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) sourcePicture.set(x, y, sourceColour(x, y));
    destination.paint(before);
    source.paint(sourcePicture);

    const bool readsSource = blit.rasterOperation != WHITENESS;
    EXPECT_TRUE(BitBlt(destination.dc(), blit.x, blit.y, blit.width, blit.height, readsSource ? source.dc() : nullptr,
                       blit.sourceX, blit.sourceY, blit.rasterOperation));

    Picture expected = before;
    for (int y = blit.top; y < blit.bottom; ++y) {
        for (int x = blit.left; x < blit.right; ++x) {
            const COLORREF from =
                readsSource ? sourcePicture.at(x + blit.sourceX - blit.x, y + blit.sourceY - blit.y) : 0;
            const COLORREF to = before.at(x, y);
            switch (blit.rasterOperation) {
            case SRCCOPY:
                expected.set(x, y, from);
                break;
            case SRCAND:
                expected.set(x, y, to & from);
                break;
            case SRCPAINT:
                expected.set(x, y, to | from);
                break;
            default:
                expected.set(x, y, kWhite);
                break;
            }
        }
    }
    EXPECT_EQ(destination.read(), expected);
}

INSTANTIATE_TEST_SUITE_P(RasterOperationsAndClipping, BitBltTest,
                         ::testing::Values(BlitCase{"CopyInside", SRCCOPY, 1, 1, 2, 1, 0, 0, 1, 1, 3, 2},
                                           BlitCase{"CopyFromSourceOffset", SRCCOPY, 0, 0, 2, 2, 1, 0, 0, 0, 2, 2},
                                           BlitCase{"AndInside", SRCAND, 1, 0, 3, 2, 0, 0, 1, 0, 4, 2},
                                           BlitCase{"OrInside", SRCPAINT, 0, 1, 3, 2, 0, 0, 0, 1, 3, 3},
                                           BlitCase{"NegativeDestination", SRCCOPY, -1, -1, 3, 2, 0, 0, 0, 0, 2, 1},
                                           BlitCase{"PastDestinationEdges", SRCCOPY, 2, 2, 5, 5, 0, 0, 2, 2, 4, 3},
                                           BlitCase{"NegativeSource", SRCCOPY, 0, 0, 3, 2, -1, -1, 1, 1, 3, 2},
                                           BlitCase{"PastSourceEdges", SRCAND, 0, 0, 4, 3, 1, 0, 0, 0, 2, 2},
                                           BlitCase{"NegativeExtentsIncludeTheCorner", SRCCOPY, 3, 2, -2, -1, 2, 1, 2,
                                                    2, 4, 3},
                                           BlitCase{"WhollyOutsideDestination", SRCCOPY, 4, 0, 2, 2, 0, 0, 0, 0, 0, 0},
                                           BlitCase{"WhollyOutsideSource", SRCPAINT, 0, 0, 2, 2, 3, 0, 0, 0, 0, 0},
                                           BlitCase{"WhitenessReadsNoSource", WHITENESS, 1, 0, 2, 3, 0, 0, 1, 0, 3, 3},
                                           BlitCase{"WhitenessClipped", WHITENESS, -2, -2, 4, 4, 0, 0, 0, 0, 2, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

Picture oneBitPatternIn(COLORREF zero, COLORREF one) {
    Picture picture = Picture::filled(10, 2, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x) picture.set(x, y, kOneBitPattern[y][x] ? one : zero);
    return picture;
}

// A monochrome source takes the destination surface's text colour for its 0 bits and its
// background colour for its 1 bits; the source surface's own colours play no part.
TEST(MonochromeExpansion, ZeroBitsTakeTheTextColourAndOneBitsTheBackground) {
    MemorySurface source(10, 2, true);
    source.paint(oneBitPatternIn(kBlack, kWhite));
    SetTextColor(source.dc(), RGB(0, 0xFF, 0));
    SetBkColor(source.dc(), RGB(0xFF, 0xFF, 0));

    MemorySurface defaults(10, 2);
    BitBlt(defaults.dc(), 0, 0, 10, 2, source.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(defaults.read(), oneBitPatternIn(kBlack, kWhite));

    MemorySurface coloured(10, 2);
    SetTextColor(coloured.dc(), RGB(0xFF, 0, 0));
    SetBkColor(coloured.dc(), RGB(0, 0, 0xFF));
    BitBlt(coloured.dc(), 0, 0, 10, 2, source.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(coloured.read(), oneBitPatternIn(RGB(0xFF, 0, 0), RGB(0, 0, 0xFF)));
}

// The sprite drawing of the editor: a mask with SRCAND, then its image with SRCPAINT, leaves
// white where the mask is black and the image white, and the colour beneath everywhere else.
TEST(MonochromeExpansion, MaskThenImageDrawsWhiteOverAnyColour) {
    MemorySurface mask(10, 2, true), image(10, 2, true), frame(10, 2);
    mask.paint(oneBitPatternIn(kBlack, kWhite));
    image.paint(oneBitPatternIn(kWhite, kBlack));
    frame.paint(Picture::filled(10, 2, RGB(0x12, 0x9A, 0x5C)));
    BitBlt(frame.dc(), 0, 0, 10, 2, mask.dc(), 0, 0, SRCAND);
    BitBlt(frame.dc(), 0, 0, 10, 2, image.dc(), 0, 0, SRCPAINT);
    EXPECT_EQ(frame.read(), oneBitPatternIn(kWhite, RGB(0x12, 0x9A, 0x5C)));
}

// Into a monochrome destination, colour pixels equal to the source surface's background colour
// become 1 (white) and all others 0 (black).
TEST(MonochromeExpansion, ColourToMonochromeMatchesTheSourceBackground) {
    MemorySurface source(3, 1), destination(3, 1, true);
    Picture colours = Picture::filled(3, 1, 0);
    colours.set(0, 0, RGB(0xFF, 0, 0));
    colours.set(1, 0, kWhite);
    colours.set(2, 0, RGB(0x12, 0x34, 0x56));
    source.paint(colours);
    SetBkColor(source.dc(), RGB(0xFF, 0, 0));
    BitBlt(destination.dc(), 0, 0, 3, 1, source.dc(), 0, 0, SRCCOPY);
    Picture expected = Picture::filled(3, 1, kBlack);
    expected.set(0, 0, kWhite);
    EXPECT_EQ(destination.read(), expected);
}

BITMAP describe(HGDIOBJ bitmap) {
    BITMAP description{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof description, &description), int(sizeof description));
    return description;
}

TEST(MemorySurfaces, ANewSurfaceHoldsAOneByOneMonochromeBitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    MemorySurface colour(2, 2);
    HGDIOBJ stock = SelectObject(dc, colour.bitmap());
    // `colour` is in its own surface: a bitmap goes into one surface at a time.
    EXPECT_EQ(stock, nullptr);

    HBITMAP free = CreateCompatibleBitmap(colour.dc(), 2, 2);
    stock = SelectObject(dc, free);
    ASSERT_NE(stock, nullptr);
    const BITMAP description = describe(stock);
    EXPECT_EQ(description.bmWidth, 1);
    EXPECT_EQ(description.bmHeight, 1);
    EXPECT_EQ(description.bmBitsPixel, 1);
    EXPECT_EQ(SelectObject(dc, stock), free);
    DeleteDC(dc);
    DeleteObject(free);
}

TEST(MemorySurfaces, ABitmapIsInOneSurfaceAtATime) {
    MemorySurface format(1, 1);
    HBITMAP bitmap = CreateCompatibleBitmap(format.dc(), 3, 3);
    HDC first = CreateCompatibleDC(nullptr), second = CreateCompatibleDC(nullptr);
    HGDIOBJ firstStock = SelectObject(first, bitmap);
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    // Selecting it again where it already is answers with itself.
    EXPECT_EQ(SelectObject(first, bitmap), bitmap);
    SelectObject(first, firstStock);
    HGDIOBJ secondStock = SelectObject(second, bitmap);
    EXPECT_NE(secondStock, nullptr);
    SelectObject(second, secondStock);
    DeleteDC(first);
    DeleteDC(second);
    DeleteObject(bitmap);
}

// A bitmap takes the format of what the surface holds: a new memory surface still holds its
// monochrome bitmap, a surface on the screen or a window is in the display's format.
TEST(MemorySurfaces, CompatibleBitmapsTakeTheFormatOfTheSurface) {
    HDC fresh = CreateCompatibleDC(nullptr);
    HBITMAP fromFresh = CreateCompatibleBitmap(fresh, 4, 2);
    HDC screen = GetDC(nullptr);
    HBITMAP fromScreen = CreateCompatibleBitmap(screen, 4, 2);
    EXPECT_EQ(describe(fromFresh).bmBitsPixel, 1);
    EXPECT_EQ(describe(fromScreen).bmBitsPixel, 32);
    EXPECT_EQ(describe(fromScreen).bmWidth, 4);
    EXPECT_EQ(describe(fromScreen).bmHeight, 2);
    ReleaseDC(nullptr, screen);
    DeleteDC(fresh);
    DeleteObject(fromFresh);
    DeleteObject(fromScreen);
}

// Pixels come out as 0x00RRGGBB, in the row order the height's sign asks for.
TEST(MemorySurfaces, ABitmapReadsBackWholeInEitherRowOrder) {
    Picture picture = eightBitFixtureOn(4, 3, 0);
    HBITMAP bitmap = nullptr;
    {
        MemorySurface format(1, 1);
        bitmap = CreateCompatibleBitmap(format.dc(), 4, 3);
        HDC dc = CreateCompatibleDC(format.dc());
        HGDIOBJ held = SelectObject(dc, bitmap);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) SetPixel(dc, x, y, picture.at(x, y));
        SelectObject(dc, held);
        DeleteDC(dc);
    }
    for (const int direction : {-1, 1}) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 4;
        info.bmiHeader.biHeight = 3 * direction;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        std::uint32_t rows[3][4] = {};
        HDC dc = CreateCompatibleDC(nullptr);
        EXPECT_EQ(GetDIBits(dc, bitmap, 0, 3, rows, &info, DIB_RGB_COLORS), 3);
        DeleteDC(dc);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                const COLORREF colour = picture.at(x, direction < 0 ? y : 2 - y);
                const std::uint32_t expected = GetRValue(colour) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
                EXPECT_EQ(rows[y][x] & 0xFFFFFF, expected) << "row " << y << ", column " << x;
            }
        }
    }
    DeleteObject(bitmap);
}

Picture loadedPicture(int id, int width, int height) {
    HBITMAP bitmap = LoadBitmapA(testInstance(), MAKEINTRESOURCEA(id));
    EXPECT_NE(bitmap, nullptr);
    MemorySurface colour(width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ held = SelectObject(dc, bitmap);
    BitBlt(colour.dc(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(dc, held);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return colour.read();
}

TEST(BitmapLoading, EightBitColoursArriveExactlyRowsTopFirst) {
    EXPECT_EQ(loadedPicture(FIXTURE_EIGHT_BIT, 4, 3), eightBitFixtureOn(4, 3, 0));
}

// A colour table of black then white makes a monochrome bitmap, which the default colours of a
// surface show as its table does. Any other two colours show as themselves.
TEST(BitmapLoading, OneBitBitmapsShowTheirTableColours) {
    EXPECT_EQ(loadedPicture(FIXTURE_BLACK_WHITE, 10, 2), oneBitPatternIn(kBlack, kWhite));
    EXPECT_EQ(loadedPicture(FIXTURE_WHITE_BLACK, 10, 2), oneBitPatternIn(kWhite, kBlack));
    EXPECT_EQ(loadedPicture(FIXTURE_RED_BLUE, 10, 2), oneBitPatternIn(RGB(0xFF, 0, 0), RGB(0, 0, 0xFF)));

    HBITMAP mask = LoadBitmapA(testInstance(), MAKEINTRESOURCEA(FIXTURE_BLACK_WHITE));
    const BITMAP description = describe(mask);
    EXPECT_EQ(description.bmBitsPixel, 1);
    EXPECT_EQ(description.bmWidth, 10);
    EXPECT_EQ(description.bmHeight, 2);
    DeleteObject(mask);
}

TEST(BitmapLoading, AMissingBitmapIsNull) {
    EXPECT_EQ(LoadBitmapA(testInstance(), MAKEINTRESOURCEA(FIXTURE_MISSING)), nullptr);
    EXPECT_EQ(LoadBitmapA(testInstance(), "NO_SUCH_BITMAP"), nullptr);
}

}  // namespace
}  // namespace quorvane::window_test
