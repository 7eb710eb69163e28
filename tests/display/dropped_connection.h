// For tests of an editor whose X connection the server drops while the editor writes to it: a
// display that cuts its clients off on request, and a host process that the signal a write to a
// dropped connection raises would end.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace quorvane::testing {

// Runs `body` in a child process, as a host that never thought of SIGPIPE has it, and fails the
// test if a signal ends the child or `body` ends it with a status other than 0.
inline void inAHostProcess(const std::function<void()> &body) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGPIPE, SIG_DFL);
        body();
        _exit(0);  // not exit: the parent's displays are not the child's to end
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status)) << "the host ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the host's status is " << status;
}

// A display that passes its clients' conversations through to a real server, until told to stop
// reading from them. A client's next write then meets a connection that its other end has shut:
// what a write meets when the server closes the connection between the client's poll and its
// write, as a server does when it resets or is shut down. It runs in a process of its own.
class CuttingDisplay {
public:
    explicit CuttingDisplay(int serverNumber) {
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        for (number_ = 700; number_ < 800; ++number_) {
            const sockaddr_un address = socketOf(number_);
            if (bind(listener, reinterpret_cast<const sockaddr *>(&address), lengthOf(number_)) == 0) break;
        }
        int control[2];
        if (number_ == 800 || listen(listener, 8) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, control) != 0) {
            close(listener);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(control[0]);
            relay(listener, serverNumber, control[1]);
            _exit(0);
        }
        close(listener);
        close(control[1]);
        control_ = control[0];
    }
    ~CuttingDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (control_ >= 0) close(control_);
    }
    CuttingDisplay(const CuttingDisplay &) = delete;
    CuttingDisplay &operator=(const CuttingDisplay &) = delete;

    bool started() const { return pid_ > 0; }
    std::string name() const { return ":" + std::to_string(number_); }
    // Returns once every client's side is shut.
    void cut() const {
        char done = 'c';
        if (write(control_, &done, 1) == 1) (void)!read(control_, &done, 1);
    }

private:
    // X servers listen on an abstract socket named after their number, which Xlib tries first:
    // nothing is made in the file system.
    static sockaddr_un socketOf(int number) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        return address;
    }
    static socklen_t lengthOf(int number) {
        return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + ("/tmp/.X11-unix/X" + std::to_string(number)).size());
    }

    // Ends: the listener, the control, then each client followed by its server connection.
    static void relay(int listener, int serverNumber, int control) {
        std::vector<pollfd> ends = {{listener, POLLIN, 0}, {control, POLLIN, 0}};
        std::vector<char> buffer(65536);
        while (poll(ends.data(), ends.size(), -1) > 0) {
            if (ends[1].revents) {
                for (std::size_t client = 2; client < ends.size(); client += 2) shutdown(ends[client].fd, SHUT_RD);
                (void)!write(control, buffer.data(), 1);
                for (;;) pause();  // every connection stays open until the test ends
            }
            if (ends[0].revents) {
                const int client = accept(listener, nullptr, nullptr);
                const int server = socket(AF_UNIX, SOCK_STREAM, 0);
                const sockaddr_un address = socketOf(serverNumber);
                if (client < 0 ||
                    connect(server, reinterpret_cast<const sockaddr *>(&address), lengthOf(serverNumber)) != 0)
                    return;
                ends.push_back({client, POLLIN, 0});
                ends.push_back({server, POLLIN, 0});
                continue;
            }
            for (std::size_t end = 2; end < ends.size(); ++end) {
                if (!ends[end].revents) continue;
                const std::size_t other = end % 2 == 0 ? end + 1 : end - 1;
                const ssize_t count = read(ends[end].fd, buffer.data(), buffer.size());
                if (count <= 0) {  // that conversation is over; its two ends stay unread
                    ends[end].events = ends[other].events = 0;
                    continue;
                }
                if (send(ends[other].fd, buffer.data(), std::size_t(count), MSG_NOSIGNAL) != count) return;
            }
        }
    }

    int number_ = 700;
    pid_t pid_ = -1;
    int control_ = -1;
};

}  // namespace quorvane::testing
