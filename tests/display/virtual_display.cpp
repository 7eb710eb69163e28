#include "tests/display/virtual_display.h"

#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would otherwise rewrite.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

extern char **environ;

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

// Xvfb writes the number it chose to the descriptor given with -displayfd once it accepts
// connections.
bool VirtualDisplay::start() {
    int channel[2];
    if (pipe(channel) != 0) return false;
    const std::string descriptor = std::to_string(channel[1]);
    const char *arguments[] = {"Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                               "tcp",  nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char **>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    if (spawned != 0) {
        close(channel[0]);
        pid_ = -1;
        return false;
    }
    std::string number;
    char c;
    while (read(channel[0], &c, 1) == 1 && c != '\n') number += c;
    close(channel[0]);
    if (number.empty()) return false;
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    connection_ = XOpenDisplay(name_.c_str());
    return connection_ != nullptr;
}

VirtualDisplay::~VirtualDisplay() {
    if (connection_) XCloseDisplay(connection_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

}  // namespace quorvane::testing
