// Window services as the window layer relies on them: the class registry, creation and its
// messages, user data, message dispatch, capture, surfaces borrowed onto a window, destruction and
// module lookup.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosting/vst2/vst2_module.h"
#include "tests/window/window_test_support.h"

namespace quorvane::window_test {
namespace {

// The user data is read at the moment of delivery, so a test can tell what each message saw rather
// than the value left at the end.
struct Delivery {
    UINT message;
    LONG_PTR userData;
};
// Shared by every window whose class uses recordingProcedure, and it grows until a test clears it.
// Tests clear it just before the step whose messages they check.
std::vector<Delivery> deliveries;

constexpr UINT kAnswerMessage = 0x0400 + 7;  // WM_USER + 7
// Nonzero because DefWindowProcA returns 0 for messages it does not handle, so this value can only
// have come from the procedure's own branch.
constexpr LRESULT kAnswer = 0x5A5A;

// Records first, then answers, so kAnswerMessage is listed too. The rest must go to
// DefWindowProcA: its nonzero reply to WM_NCCREATE lets creation continue, where 0 would make
// CreateWindowExA return null.
LRESULT CALLBACK recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    deliveries.push_back({message, GetWindowLongPtrA(window, GWLP_USERDATA)});
    if (message == kAnswerMessage) return kAnswer;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Returns 0 when the name is already taken. Nothing here unregisters a class, so each test uses a
// name of its own.
ATOM registerRecordingClass(const char *name) {
    WNDCLASSEXA description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = recordingProcedure;
    description.hInstance = testInstance();
    description.lpszClassName = name;
    return RegisterClassExA(&description);
}

// WS_CHILD without a border makes the client area the full 8 by 6 pixels, the size of the picture
// the surface test copies.
HWND createRecordingChild(const char *className, HWND parent) {
    return CreateWindowExA(0, className, "child", WS_CHILD | WS_VISIBLE, 0, 0, 8, 6, parent, nullptr, testInstance(),
                           nullptr);
}

bool delivered(UINT message) {
    for (const Delivery &delivery : deliveries)
        if (delivery.message == message) return true;
    return false;
}

TEST(WindowClasses, ANameRegistersOncePerInstanceWhateverItsCase) {
    EXPECT_NE(registerRecordingClass("QuorvaneTestRegistry"), 0);
    EXPECT_EQ(registerRecordingClass("QuorvaneTestRegistry"), 0);
    EXPECT_EQ(registerRecordingClass("QUORVANETESTREGISTRY"), 0);
}

TEST(Windows, CreationMessagesReachTheProcedureBeforeUserDataIsSet) {
    registerRecordingClass("QuorvaneTestCreation");
    HWND parent = sharedParentWindow();
    // Drops earlier messages so that the checks below see this creation alone.
    deliveries.clear();
    HWND window = createRecordingChild("QuorvaneTestCreation", parent);
    ASSERT_NE(window, nullptr);
    // These two checks also prove the list is not empty; over an empty list the loop below would
    // pass without testing anything.
    EXPECT_TRUE(delivered(WM_NCCREATE));
    EXPECT_TRUE(delivered(WM_CREATE));
    for (const Delivery &delivery : deliveries) EXPECT_EQ(delivery.userData, 0) << "message " << delivery.message;
    DestroyWindow(window);
}

TEST(Windows, UserDataHoldsAWholePointer) {
    registerRecordingClass("QuorvaneTestUserData");
    HWND parent = sharedParentWindow();
    HWND window = createRecordingChild("QuorvaneTestUserData", parent);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 0);
    // Bits in both halves of a 64-bit address.
    const auto address = LONG_PTR(sizeof(LONG_PTR) == 8 ? std::uint64_t(0x123456789ABCDEF0) : 0x9ABCDEF0u);
    // The call returns the previous value, which is 0 here, but 0 is also its failure result. The
    // read that follows is what proves the pointer was stored.
    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, address), 0);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), address);
    DestroyWindow(window);
}

TEST(Windows, SendMessageReturnsWhatTheProcedureAnswers) {
    registerRecordingClass("QuorvaneTestDispatch");
    HWND parent = sharedParentWindow();
    HWND window = createRecordingChild("QuorvaneTestDispatch", parent);
    // Creation has already filled the list; without this the count of one below would fail.
    deliveries.clear();
    EXPECT_EQ(SendMessageA(window, kAnswerMessage, 0, 0), kAnswer);
    // Fatal on mismatch, since the next line indexes the first element.
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].message, kAnswerMessage);
    DestroyWindow(window);
}

TEST(Windows, AChildNeedsAParent) {
    registerRecordingClass("QuorvaneTestOrphan");
    EXPECT_EQ(createRecordingChild("QuorvaneTestOrphan", nullptr), nullptr);
    EXPECT_EQ(createRecordingChild("QuorvaneTestNoSuchClass", nullptr), nullptr);
}

TEST(Windows, DestroyingAParentDestroysItsChildren) {
    registerRecordingClass("QuorvaneTestDestroy");
    // A parent of its own, because this test destroys it and the shared one must survive for other
    // tests.
    HWND parent = createParentWindow();
    HWND child = createRecordingChild("QuorvaneTestDestroy", parent);
    ASSERT_TRUE(IsWindow(child));
    deliveries.clear();
    EXPECT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_TRUE(delivered(WM_DESTROY));
}

TEST(Windows, CaptureIsTakenAndGivenBack) {
    registerRecordingClass("QuorvaneTestCapture");
    HWND parent = sharedParentWindow();
    HWND window = createRecordingChild("QuorvaneTestCapture", parent);
    // SetCapture returns the previous holder, so any capture left over is dropped first to make
    // null the expected result.
    ReleaseCapture();
    EXPECT_EQ(SetCapture(window), nullptr);
    EXPECT_EQ(GetCapture(), window);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(window);
}

// What one borrowed surface draws, the next one borrowed onto the same window reads back.
TEST(Windows, BorrowedSurfacesShareTheClientPixels) {
    registerRecordingClass("QuorvaneTestClient");
    HWND parent = sharedParentWindow();
    HWND window = createRecordingChild("QuorvaneTestClient", parent);
    MemorySurface picture(8, 6);
    Picture expected = Picture::filled(8, 6, RGB(0x20, 0x40, 0x60));
    // The last pixel, (7, 5), differs from the rest, so a flipped or short copy shows. Its three
    // channels are distinct, so swapped channels show too.
    expected.set(7, 5, RGB(0xFE, 0x01, 0x80));
    picture.paint(expected);

    HDC dc = GetDC(window);
    EXPECT_TRUE(BitBlt(dc, 0, 0, 8, 6, picture.dc(), 0, 0, SRCCOPY));
    // The surface is given back before readWindow borrows its own, so the pixels must outlast the
    // first loan.
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(readWindow(window), expected);
    DestroyWindow(window);
}

// Only its address matters: it lies within the test program's own module.
void anchorInTestProgram() {}

// With the from-address flag the name parameter carries an address, not a string, hence the cast.
// Passing 0 as `flags` makes the lookup add a reference to the module; a failed lookup records a
// test failure and returns null.
HMODULE moduleHolding(const void *address, DWORD flags) {
    HMODULE module = nullptr;
    EXPECT_TRUE(
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | flags, static_cast<LPCSTR>(address), &module));
    return module;
}

// Loads the plug-in afresh for each test. A fatal failure in SetUp skips the test body, so entry()
// is not reached with a null `plugin`.
class PluginModuleLookup : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        plugin = hosting::vst2::Vst2Module::load(path, error);
        ASSERT_NE(plugin, nullptr) << error;
    }
    const void *entry() const { return reinterpret_cast<const void *>(plugin->entry()); }

    const std::string path = hosting::vst2::moduleNextToExecutable("Quorvane");
    // Must stay declared after `path`, since members are initialised in declaration order. With no
    // separator, npos + 1 wraps to 0 and the whole path is kept.
    const std::string fileName = path.substr(path.find_last_of("/\\") + 1);
    std::unique_ptr<hosting::vst2::Vst2Module> plugin;
};

TEST(Modules, AnAddressFindsTheModuleThatHoldsIt) {
    const HMODULE module = moduleHolding(reinterpret_cast<const void *>(&anchorInTestProgram),
                                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT);
    EXPECT_NE(module, nullptr);
    EXPECT_EQ(module, GetModuleHandleA(nullptr));
}

// The plug-in finds its own module by file name, as it does to load its artwork.
TEST_F(PluginModuleLookup, ALoadedModuleIsFoundByItsFileName) {
    const HMODULE module = moduleHolding(entry(), GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT);
    EXPECT_EQ(GetModuleHandleA(fileName.c_str()), module);
    // Shows that the address lookup did not merely return the test program's module.
    EXPECT_NE(module, GetModuleHandleA(nullptr));
    EXPECT_EQ(GetModuleHandleA("QuorvaneNoSuchModule.dll"), nullptr);
}

// Without UNCHANGED_REFCOUNT the lookup takes a reference, which outlives the loader's own.
TEST_F(PluginModuleLookup, ALookupThatTakesAReferenceKeepsTheModuleLoaded) {
    // Has to come before the reset, because entry() reads through `plugin`.
    const HMODULE module = moduleHolding(entry(), 0);
    plugin.reset();
    EXPECT_EQ(GetModuleHandleA(fileName.c_str()), module);
}

}  // namespace
}  // namespace quorvane::window_test
