// Child processes on Linux: fork, a pipe, poll with a deadline, and the child's wait status.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
        close(channel[0]);
        prepareChildProcess();
        body(writerTo(channel[1]));
        // No static destructors and no atexit handlers of the plug-in: the check is over.
        _exit(EXIT_SUCCESS);
    }
    close(channel[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    std::string pending;
    bool timedOut = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd wait{channel[0], POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // every writer has gone: the child has ended
        pending.append(buffer, static_cast<std::size_t>(got));
        splitLines(pending, run.lines);
    }
    close(channel[0]);
    if (timedOut) kill(child, SIGKILL);

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        run.end = ChildRun::End::TimedOut;
        run.how = "did not finish within " + std::to_string(static_cast<int>(timeoutSeconds)) + " s";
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
