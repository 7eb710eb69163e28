// What the editors leave to the process of the host that loads them: Xlib's error handlers, which
// are one per process and the host's own, and the signal a write to a dropped connection raises.
// Each test is a host of several modules at once, as a DAW is, on X servers of the test's own.
#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would otherwise rewrite.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hosting/hosted_instrument.h"
#include "hosting/vst3/vst3_module.h"
#include "tests/clap/clap_test_paths.h"
#include "tests/display/dropped_connection.h"
#include "tests/display/host_frame.h"
#include "tests/display/virtual_display.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

int hostErrors = 0;
int countHostError(Display *, XErrorEvent *) {
    ++hostErrors;
    return 0;
}
int ignoreHostLostServer(Display *) {
    return 0;
}

// The process's handlers as they stand, read by setting them back at once.
XErrorHandler installedErrorHandler() {
    const XErrorHandler installed = XSetErrorHandler(nullptr);
    XSetErrorHandler(installed);
    return installed;
}
XIOErrorHandler installedLostServerHandler() {
    const XIOErrorHandler installed = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(installed);
    return installed;
}

// The file whose code holds `function`, or "nowhere" (a module that was unloaded).
std::string ownerOf(void *function) {
    Dl_info info{};
    if (dladdr(function, &info) == 0 || info.dli_fname == nullptr) return "nowhere";
    std::error_code ignored;
    const fs::path owner = fs::weakly_canonical(info.dli_fname, ignored);
    return owner.empty() ? std::string(info.dli_fname) : owner.string();
}

// Two plug-in files in one process: two copies of one module in two folders, or two formats.
struct Module {
    std::string plugin;  // what the host opens
    std::string binary;  // the code it loads
};

class ModuleFolder {
public:
    ModuleFolder() {
        folder_ = fs::temp_directory_path() / ("quorvane-host-process-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    ~ModuleFolder() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    ModuleFolder(const ModuleFolder &) = delete;
    ModuleFolder &operator=(const ModuleFolder &) = delete;

    // A copy of the built Quorvane.clap in a folder of its own, as a user keeps an older one.
    Module clapCopy(const std::string &name) const {
        const fs::path copy = folder_ / name / "Quorvane.clap";
        fs::create_directories(copy.parent_path());
        fs::copy_file(clapTestModule("Quorvane"), copy);
        return {copy.string(), fs::canonical(copy).string()};
    }

private:
    fs::path folder_;
};

Module builtVst3() {
    const std::string bundle = (testExecutableDirectory() / "Quorvane.vst3").string();
    return {bundle, fs::canonical(hosting::vst3::bundleBinary(bundle)).string()};
}

enum class Action { Open, Close, Unload };
struct Step {
    int module;
    Action action;
};

struct Order {
    const char *name;
    bool clapAndVst3;  // else two copies of Quorvane.clap
    std::vector<Step> steps;
};

void PrintTo(const Order &order, std::ostream *out) {
    *out << order.name;
}

constexpr Step open(int module) {
    return {module, Action::Open};
}
constexpr Step close(int module) {
    return {module, Action::Close};
}
constexpr Step unload(int module) {
    return {module, Action::Unload};
}

class HandlerChain : public ::testing::TestWithParam<Order> {};

// Whatever the order, after each step the host's own errors reach the host's handler, and no
// handler the process calls lies in a module whose editors are all closed, nor in one that is
// gone; once every editor is closed the handlers are the host's as it set them.
TEST_P(HandlerChain, StaysTheHostsWhateverTheOrder) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    Display *host = VirtualDisplay::instance()->connection();
    XSetErrorHandler(countHostError);
    XSetIOErrorHandler(ignoreHostLostServer);

    ModuleFolder folder;
    const Module modules[2] = {folder.clapCopy("a"), GetParam().clapAndVst3 ? builtVst3() : folder.clapCopy("b")};
    std::unique_ptr<host::HostedInstrument> loaded[2];
    for (int i = 0; i < 2; ++i) {
        std::string error;
        loaded[i] = host::openInstrument(modules[i].plugin, "", {}, error);
        ASSERT_NE(loaded[i], nullptr) << error;
    }
    HostFrame frames[2] = {HostFrame(0, 0), HostFrame(420, 0)};
    bool editorOpen[2] = {false, false};

    int step = 0;
    for (const Step &next : GetParam().steps) {
        SCOPED_TRACE("after step " + std::to_string(++step));
        host::HostedInstrument *instrument = loaded[next.module].get();
        switch (next.action) {
        case Action::Open:
            ASSERT_TRUE(instrument->openEditor(frames[next.module].id()));
            instrument->idleEditor();
            editorOpen[next.module] = true;
            break;
        case Action::Close:
            instrument->closeEditor();
            editorOpen[next.module] = false;
            break;
        case Action::Unload:
            loaded[next.module].reset();
            break;
        }
        for (void *handler : {reinterpret_cast<void *>(installedErrorHandler()),
                              reinterpret_cast<void *>(installedLostServerHandler())}) {
            const std::string owner = ownerOf(handler);
            EXPECT_NE(owner, "nowhere") << "a handler of an unloaded module is installed";
            for (int i = 0; i < 2; ++i) {
                if (editorOpen[i]) continue;
                EXPECT_NE(owner, modules[i].binary) << "a handler outlives its editors";
            }
        }
        const int before = hostErrors;
        XDestroyWindow(host, 0x3FFFFFF);  // no such window: an error of the host's own
        XSync(host, False);
        EXPECT_EQ(hostErrors, before + 1) << "the host's own error did not reach its handler";
    }
    for (auto &instrument : loaded) instrument.reset();
    EXPECT_EQ(installedErrorHandler(), &countHostError);
    EXPECT_EQ(installedLostServerHandler(), &ignoreHostLostServer);
    XSetErrorHandler(nullptr);
    XSetIOErrorHandler(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, HandlerChain,
    ::testing::Values(
        Order{"copies_closed_in_opening_order", false, {open(0), open(1), close(0), close(1), unload(0), unload(1)}},
        Order{"copies_closed_in_reverse_order", false, {open(0), open(1), close(1), close(0), unload(0), unload(1)}},
        Order{"copies_first_unloaded_while_second_open",
              false,
              {open(0), open(1), close(0), unload(0), close(1), unload(1)}},
        Order{"clap_and_vst3_closed_in_opening_order",
              true,
              {open(0), open(1), close(0), close(1), unload(0), unload(1)}},
        Order{"vst3_opened_first_and_unloaded_last",
              true,
              {open(1), open(0), close(1), open(1), close(0), unload(0), close(1), unload(1)}}),
    [](const ::testing::TestParamInfo<Order> &info) { return std::string(info.param.name); });

std::string builtVst2() {
    return (testExecutableDirectory() / "Quorvane.so").string();
}

// The server drops the editor's connection while the editor draws. The host lives on with the
// editor inert, and a later opening, on a server that answers, works.
TEST(DroppedConnection, LeavesTheEditorInertWithoutSigpipe) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    const std::string server = VirtualDisplay::instance()->name();
    const CuttingDisplay cutting(std::stoi(server.substr(1)));
    ASSERT_TRUE(cutting.started());
    inAHostProcess([&] {
        std::string error;
        const auto instrument = host::openInstrument(builtVst2(), "", {}, error);
        if (!instrument) _exit(3);
        // The host's own connection: the test's is the parent's, mid-conversation with the server.
        Display *host = XOpenDisplay(server.c_str());
        if (!host) _exit(4);
        HostFrame frame(0, 0, host);
        setenv("DISPLAY", cutting.name().c_str(), 1);
        if (!instrument->openEditor(frame.id())) _exit(5);
        instrument->idleEditor();
        cutting.cut();
        for (const float value : {0.2f, 0.7f, 0.4f}) {
            instrument->setParameter(0, value);
            instrument->idleEditor();
        }
        instrument->closeEditor();
        setenv("DISPLAY", server.c_str(), 1);
        if (!instrument->openEditor(frame.id())) _exit(6);
        instrument->idleEditor();
        instrument->closeEditor();
        // The thread's signals are as the host left them: SIGPIPE neither blocked nor pending.
        sigset_t blocked, pending;
        pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
        sigpending(&pending);
        if (sigismember(&blocked, SIGPIPE) || sigismember(&pending, SIGPIPE)) _exit(7);
    });
}

// An X server starts over when its last client leaves (Xorg and Xvfb do unless told not to), and
// drops every connection as it does: an editor that connects just then writes to a connection the
// server is closing. Here each editor is the server's only client, so each closing resets it.
TEST(ResettingServer, NeverEndsTheHostWithSigpipe) {
    const char *before = getenv("DISPLAY");
    const std::string display = before ? before : "";
    const std::unique_ptr<VirtualDisplay> resetting = VirtualDisplay::startResetting();
    ASSERT_NE(resetting, nullptr);
    inAHostProcess([] {
        std::string error;
        const auto instrument = host::openInstrument(builtVst2(), "", {}, error);
        if (!instrument) _exit(3);
        // The root window outlives every reset.
        Display *probe = XOpenDisplay(nullptr);
        if (!probe) _exit(4);
        const std::uintptr_t root = DefaultRootWindow(probe);
        XCloseDisplay(probe);
        int opened = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        for (int cycle = 0; cycle < 400 && std::chrono::steady_clock::now() < deadline; ++cycle) {
            if (!instrument->openEditor(root)) continue;  // refused while the server starts over
            ++opened;
            instrument->setParameter(cycle % 5, 0.1f * float(cycle % 10));
            instrument->idleEditor();
            instrument->closeEditor();
        }
        if (opened == 0) _exit(5);
    });
    if (display.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
}  // namespace quorvane::testing
