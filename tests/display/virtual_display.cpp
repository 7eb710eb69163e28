#include "tests/display/virtual_display.h"

#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would otherwise rewrite.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace quorvane::testing {

VirtualDisplay *VirtualDisplay::instance() {
    static const std::unique_ptr<VirtualDisplay> display = [] {
        std::unique_ptr<VirtualDisplay> started(new VirtualDisplay);
        if (!started->start()) started.reset();
        return started;
    }();
    if (!display) ADD_FAILURE() << "Xvfb did not start";
    return display.get();
}

// Xlib's process-wide handler for a lost server exits before a connection's own exit handler is
// reached; this one leaves it to that handler, which is Xlib's (it exits) except on the test's
// connection to a server it kills.
std::unique_ptr<VirtualDisplay> VirtualDisplay::startAnother() {
    std::unique_ptr<VirtualDisplay> started(new VirtualDisplay);
    if (!started->start()) return nullptr;
    XSetIOErrorHandler([](Display *) { return 0; });
    XSetIOErrorExitHandler(
        started->connection_, [](Display *, void *) {}, nullptr);
    return started;
}

std::unique_ptr<VirtualDisplay> VirtualDisplay::startResetting() {
    std::unique_ptr<VirtualDisplay> started(new VirtualDisplay);
    if (!started->start(true)) return nullptr;
    return started;
}

void VirtualDisplay::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

// Xvfb writes the number it chose to the descriptor given with -displayfd once it accepts
// connections. It dies with the test program, however that ends, and holds none of its output
// open: CTest waits for that to close.
bool VirtualDisplay::start(bool resets) {
    int channel[2];
    if (pipe(channel) != 0) return false;
    const std::string descriptor = std::to_string(channel[1]);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        const int quiet = open("/dev/null", O_RDWR);
        for (int stream = 0; stream <= 2; ++stream) dup2(quiet, stream);
        close(channel[0]);
        const char *noReset = resets ? nullptr : "-noreset";  // null: the arguments end before it
        execlp("Xvfb", "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               noReset, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(channel[1]);
    if (pid_ < 0) {
        close(channel[0]);
        return false;
    }
    std::string number;
    char c;
    while (read(channel[0], &c, 1) == 1 && c != '\n') number += c;
    close(channel[0]);
    if (number.empty()) return false;
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    if (resets) return true;
    connection_ = XOpenDisplay(name_.c_str());
    return connection_ != nullptr;
}

VirtualDisplay::~VirtualDisplay() {
    if (connection_) XCloseDisplay(connection_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

}  // namespace quorvane::testing
