// What the other parts of the floor need of processes: the object behind a
// process handle (for the waits), the Windows command-line rules, and the
// list of work to run when the process ends.
#pragma once

#include "kernel/handles.h"
#include "kernel/waitable.h"

#include <platform/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform::kernel {

// A child process started by CreateProcess or WinExec. This process is the
// only one to reap it: the exit status is kept until the last handle goes.
class TV_INTERNAL ProcessObject final : public Waitable {
public:
    ProcessObject(pid_t pid, int pidfd);
    ~ProcessObject() override;

    DWORD Id() const { return static_cast<DWORD>(pid_); }

    // A descriptor that polls readable once the process has ended, or -1
    // when the host offers none (then Wait polls the status instead).
    int PollFd() const override { return pidfd_; }

    // The waits: signalled once the process has ended, which taking it
    // does not change.
    WaitState Probe(std::uint32_t) override { return HasEnded() ? WaitState::Signalled : WaitState::NotSignalled; }
    void Acquire(std::uint32_t) override {}

    // True when the process has ended, waiting at most `milliseconds`
    // (INFINITE for ever).
    bool Wait(DWORD milliseconds);

    // True once the process has ended; never blocks.
    bool HasEnded();

    // STILL_ACTIVE while running; afterwards the exit code: the program's
    // own, the one given to TerminateProcess, or for a death by signal the
    // status Windows shows for the matching fault.
    DWORD ExitCode();

    // False (ERROR_ACCESS_DENIED) when it has already ended.
    bool Terminate(UINT exitCode);

private:
    bool Reap(bool block);

    const pid_t pid_;
    const int pidfd_;
    std::mutex lock_;
    bool ended_ = false;
    DWORD exitCode_ = 0;
    std::optional<UINT> terminateCode_;
};

// The process object behind a handle from CreateProcess, or null.
TV_INTERNAL std::shared_ptr<ProcessObject> ProcessOf(HANDLE handle);

// How a started program learns what it was started with: the exact Windows
// command line and the show command travel in these environment variables
// (host text, UTF-8); the child believes them only when the line matches
// the arguments it really received.
inline constexpr char kCommandLineVariable[] = "TARVIC_COMMAND_LINE";
inline constexpr char kShowCommandVariable[] = "TARVIC_SHOW_COMMAND";

// PATH is a list of folders: programs see it in the Windows form
// ("Z:\usr\bin;C:\TARVIC"), the host keeps its own ("/usr/bin:/..."), so
// that a program that puts its folder in front keeps the host's list
// working for every program started after it.
TV_INTERNAL std::string WindowsPathList(std::string_view hostList);
TV_INTERNAL std::string HostPathList(std::string_view windowsList);

// The command-line rules of the Windows C runtime: the first word ends at
// the first blank unless quoted (no backslash rules in it); in the others
// 2n backslashes and a quote give n backslashes and toggle quoting, 2n + 1
// backslashes and a quote give n backslashes and a literal quote, and a
// doubled quote inside quotes is a literal quote.
TV_INTERNAL std::vector<std::string> SplitCommandLine(std::string_view line);

// The reverse: one argument quoted so that SplitCommandLine gives it back.
TV_INTERNAL std::string QuoteArgument(std::string_view argument);

// Work run once when the process ends through ExitProcess or by returning
// from main, last registered first. TerminateProcess on the process itself
// ends it without running them, as Windows skips module detach there.
TV_INTERNAL void AddProcessExitHook(std::function<void()> hook);

// The last time a program asked to set the clock (for tests of callers
// that set it), and whether it was given as universal time.
struct ClockRequest {
    SYSTEMTIME time;
    bool universal;
};
TV_INTERNAL std::optional<ClockRequest> LastClockRequest();

}  // namespace platform::kernel
