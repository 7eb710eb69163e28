// Child processes on Linux: fork, a pipe, poll with a deadline, and the child's wait status.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "validator/isolation.h"

namespace quorvane::host::validator {
namespace {

std::string signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGKILL:
        return "SIGKILL";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "signal " + std::to_string(signal);
    }
}

// Each line goes out in one write, so that lines from two threads of the child never mix.
LineWriter writerTo(int fd) {
    return [fd](std::string_view line) {
        std::string text(line);
        text += '\n';
        const char *data = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t done = write(fd, data, left);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) return;
            data += done;
            left -= static_cast<std::size_t>(done);
        }
    };
}

void prepareChildProcess() {
    // The plug-in's own chatter must not mix with the report on stdout.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    // A plug-in's crash ends the child with its signal, whatever handlers the validator had.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE}) std::signal(signal, SIG_DFL);
}

// The group of the check running now: an interrupted validator ends it before it goes itself,
// since a child in a group of its own no longer gets the terminal's signals.
volatile sig_atomic_t runningGroup = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void endGroupAndDie(int signal) {
    if (runningGroup != 0) kill(-static_cast<pid_t>(runningGroup), SIGKILL);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void splitLines(std::string &pending, std::vector<std::string> &lines) {
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(pending.substr(start, end - start));
    }
    pending.erase(0, start);
}

}  // namespace

ChildRun runInChild(const ChildBody &body, const std::vector<std::string> &, double timeoutSeconds) {
    ChildRun run;
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) {
        run.end = ChildRun::End::NotStarted;
        run.how = std::string("could not create a pipe: ") + std::strerror(errno);
        return run;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        run.end = ChildRun::End::NotStarted;
        run.how = std::string("could not start a process: ") + std::strerror(errno);
        return run;
    }
    if (child == 0) {
        // A group of its own, so that whatever the plug-in starts can be ended with the check.
        setpgid(0, 0);
        close(channel[0]);
        prepareChildProcess();
        body(writerTo(channel[1]));
        // No static destructors and no atexit handlers of the plug-in: the check is over.
        _exit(EXIT_SUCCESS);
    }
    // Set here too, so that the group exists before either side goes on.
    setpgid(child, child);
    close(channel[1]);
    runningGroup = child;
    struct sigaction ending {};
    ending.sa_handler = endGroupAndDie;
    sigemptyset(&ending.sa_mask);
    struct sigaction previous[std::size(kEndingSignals)];
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &ending, &previous[i]);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    std::string pending;
    auto take = [&run, &pending, &deadline](const char *bytes, std::size_t count) {
        const std::size_t before = run.lines.size();
        pending.append(bytes, count);
        splitLines(pending, run.lines);
        deadline += announcedWaits(run.lines, before);
    };
    bool timedOut = false;
    bool pipeOpen = true;
    char buffer[4096];
    for (;;) {
        // The child's end decides, not the pipe's: a helper it forked may hold the pipe open.
        // Once it has ended, the rest of its group goes and what it wrote is read to the end.
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child) {
            kill(-child, SIGKILL);
            fcntl(channel[0], F_SETFL, O_NONBLOCK);
            for (;;) {
                const ssize_t got = read(channel[0], buffer, sizeof buffer);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                take(buffer, static_cast<std::size_t>(got));
            }
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // Short waits, to see the child's end while the pipe stays open or after it has closed.
        const int slice = static_cast<int>(std::min<long long>(left.count(), 20));
        if (!pipeOpen) {
            poll(nullptr, 0, slice);
            continue;
        }
        pollfd wait{channel[0], POLLIN, 0};
        if (poll(&wait, 1, slice) <= 0) continue;
        const ssize_t got = read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            pipeOpen = false;
            continue;
        }
        take(buffer, static_cast<std::size_t>(got));
    }
    close(channel[0]);
    // The check's whole group goes: the child, when its time is up, and any helper it left.
    kill(-child, SIGKILL);

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &previous[i], nullptr);
    runningGroup = 0;
    if (timedOut) {
        run.end = ChildRun::End::TimedOut;
        run.how = timeoutMessage(timeoutSeconds);
    } else if (WIFSIGNALED(status)) {
        run.end = ChildRun::End::Crashed;
        run.how = "crashed with " + signalName(WTERMSIG(status));
    } else {
        run.end = ChildRun::End::Finished;
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
        run.how = "exited with status " + std::to_string(run.exitStatus);
    }
    return run;
}

LineWriter enterChild(const std::string &channel) {
    prepareChildProcess();
    return writerTo(std::atoi(channel.c_str()));
}

}  // namespace quorvane::host::validator
