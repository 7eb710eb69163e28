// Child processes on Windows: this executable started again with the check's arguments, an
// inherited pipe handle as the channel, and the child's exit code (a crash's exception code).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "validator/isolation.h"

namespace quorvane::host::validator {
namespace {

// The width 08 pads with zeros, so 5 becomes "0x00000005"; ten characters and the terminator fit
// in the buffer of 16.
std::string hex(DWORD code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

// An empty result means the code has no name here, and runInChild then reports the number alone.
std::string exceptionName(DWORD code) {
    switch (code) {
    case 0xC0000005:
        return "access violation";
    case 0xC0000094:
        return "integer division by zero";
    case 0xC00000FD:
        return "stack overflow";
    case 0xC000001D:
        return "illegal instruction";
    case 0xC0000374:
        return "heap corruption";
    case 0xC0000409:
        return "stack buffer overrun";
    case 0x80000003:
        return "breakpoint";
    default:
        return "";
    }
}

// One argument as the C runtime's parser reads it back: quoted, with backslashes doubled only
// where they precede a quote.
std::string quoted(const std::string &argument) {
    std::string out = "\"";
    // Counts backslashes seen but not yet written, since how many to write depends on the
    // character that follows them.
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1: the pairs read back as n backslashes and
        // the odd one escapes the quote. One backslash and a quote thus go out as three
        // backslashes and a quote.
        if (c == '"') backslashes = backslashes * 2 + 1;
        out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // Backslashes at the end stand before the closing quote, so they are doubled; otherwise the
    // last would escape that quote and the next argument would run into this one.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

// Ends the process at once with the exception code as its exit code, which is where runInChild
// finds it through GetExitCodeProcess.
LONG WINAPI endWithExceptionCode(EXCEPTION_POINTERS *exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Moves each complete line out of `pending` and leaves an unfinished tail for the next read: "step
// a\r\nru" yields "step a" and keeps "ru".
void splitLines(std::string &pending, std::vector<std::string> &lines) {
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = pending.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    pending.erase(0, start);
}

}  // namespace

// The body is not called here: a new process shares no memory with this one, so `arguments` alone
// must lead the child to the same work.
ChildRun runInChild(const ChildBody &, const std::vector<std::string> &arguments, double timeoutSeconds) {
    ChildRun run;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        run.end = ChildRun::End::NotStarted;
        run.how = "could not create a pipe (error " + std::to_string(GetLastError()) + ")";
        return run;
    }
    // Both ends were created inheritable; only the write end is meant for the child, so the read
    // end is taken back before the process is created.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    char self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    std::string commandLine = quoted(std::string(self, length));
    for (const std::string &argument : arguments) commandLine += " " + quoted(argument);
    // An inherited handle has the same value in the child, so its number in decimal is enough;
    // enterChild parses it back in base 10.
    commandLine += " --channel " + std::to_string(reinterpret_cast<std::uintptr_t>(writeEnd));

    // The child's stdout is our stderr: what the plug-in prints stays out of the report.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // Writes out what our own streams still buffer, so that it comes ahead of anything the child
    // prints.
    std::fflush(nullptr);
    // The child starts held, so that it is in its job before it can start anything: whatever it
    // starts ends with the job.
    const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                                        nullptr, &startup, &process);
    // The pipe counts as broken only when every write handle is closed. Were ours kept,
    // PeekNamedPipe would not fail once the child's side had gone.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        run.end = ChildRun::End::NotStarted;
        run.how = "could not start " + std::string(self, length) + " (error " + std::to_string(GetLastError()) + ")";
        return run;
    }
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    // The job is optional: if it cannot be created or joined, the run goes on without it, and
    // `job` stays null so that nothing is closed twice.
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        if (!AssignProcessToJobObject(job, process.hProcess)) {
            CloseHandle(job);
            job = nullptr;
        }
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);

    // The clock starts only after the child is resumed. Counting in double keeps fractions of a
    // second, such as a timeout of 0.5.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    std::string pending;
    bool timedOut = false;
    bool exited = false;
    for (;;) {
        DWORD available = 0;
        // Peeking first keeps the loop from blocking: ReadFile on an empty pipe would wait for
        // data, and the deadline would not be looked at meanwhile.
        const bool open = PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) != 0;
        if (open && available > 0) {
            char buffer[4096];
            DWORD got = 0;
            if (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
                // Marks where the lines of this read begin, so that waits announced earlier need
                // not be added to the deadline again.
                const std::size_t before = run.lines.size();
                pending.append(buffer, got);
                splitLines(pending, run.lines);
                deadline += announcedWaits(run.lines, before);
            }
            continue;
        }
        // Once the child has gone and the pipe is drained, all its lines are in.
        if (!open || exited) break;
        exited = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
        // Goes round once more, because the child may have written between the peek and its exit;
        // the loop then ends at the first empty peek.
        if (exited) continue;
        if (std::chrono::steady_clock::now() >= deadline) {
            timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (timedOut) TerminateProcess(process.hProcess, 1);
    // Termination is asynchronous, and before it completes GetExitCodeProcess would give
    // STILL_ACTIVE (259) instead of the real code.
    WaitForSingleObject(process.hProcess, INFINITE);
    // Closing the job ends whatever the child left running.
    if (job != nullptr) CloseHandle(job);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(readEnd);

    // Tested before the code, since a child ended above carries exit code 1 and would otherwise
    // pass for one that finished with status 1.
    if (timedOut) {
        run.end = ChildRun::End::TimedOut;
        run.how = timeoutMessage(timeoutSeconds);
    } else if (code >= 0xC0000000u || code == 0x80000003u) {
        // Exception codes of error severity start at 0xC0000000; a breakpoint, 0x80000003, is of
        // warning severity and needs its own test. 0xC0000005 gives "crashed with exception
        // 0xC0000005 (access violation)", while 1 counts as finished.
        run.end = ChildRun::End::Crashed;
        const std::string name = exceptionName(code);
        run.how = "crashed with exception " + hex(code) + (name.empty() ? "" : " (" + name + ")");
    } else {
        run.end = ChildRun::End::Finished;
        run.exitStatus = static_cast<int>(code);
        run.how = "exited with status " + std::to_string(code);
    }
    return run;
}

LineWriter enterChild(const std::string &channel) {
    // A crash ends the process with its exception code, with no dialog and no debugger.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(endWithExceptionCode);
    HANDLE pipe = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(channel.c_str(), nullptr, 10)));
    // The writer keeps the handle by value, so it outlives this call. Text and newline go out in
    // one write, and the newline is what splitLines cuts at.
    return [pipe](std::string_view line) {
        std::string text(line);
        text += '\n';
        DWORD written = 0;
        WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    };
}

}  // namespace quorvane::host::validator
