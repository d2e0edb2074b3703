// Starting programs (WinExec, CreateProcess) and watching them.
//
// A program is found by the Windows rules (see FindProgram) and started with
// posix_spawn from an argument vector split by the Windows rules: no shell
// ever sees the command line, so ";", "$(...)" or "|" in it stay literal.
// Windows programs have no ".EXE" on Linux: "TVSESSMGR.EXE" finds the file
// tvsessmgr (any case) in the folders searched.
#include <platform/kernel.h>

#include "kernel/cp1252.h"
#include "kernel/hostpath.h"
#include "kernel/process_internal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace platform::kernel {
namespace {

constexpr UINT kWinExecSuccess = 33;

// How a death by signal shows as an exit code: the status Windows gives a
// program that met the matching fault.
struct SignalStatus {
    int signal;
    DWORD status;
};
constexpr SignalStatus kSignalStatus[] = {
    {SIGSEGV, 0xC0000005},  // access violation
    {SIGBUS, 0xC0000005},
    {SIGILL, 0xC000001D},   // illegal instruction
    {SIGFPE, 0xC0000094},   // integer division by zero
    {SIGABRT, 3},           // abort()
};
constexpr DWORD kKilledStatus = 0xC000013A;  // ended from outside

DWORD StatusOfSignal(int signal) {
    for (const auto& s : kSignalStatus)
        if (s.signal == signal) return s.status;
    return kKilledStatus;
}

int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

bool WaitChild(pid_t pid, int pidfd, bool block, siginfo_t* info) {
    for (;;) {
        std::memset(info, 0, sizeof *info);
        int flags = WEXITED | (block ? 0 : WNOHANG);
        int rc = pidfd >= 0 ? waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), info, flags)
                            : waitid(P_PID, static_cast<id_t>(pid), info, flags);
        if (rc == 0) return info->si_pid != 0;
        if (errno == EINTR) continue;
        // ECHILD: someone else reaped it; it has ended all the same.
        info->si_code = CLD_EXITED;
        info->si_status = 0;
        return true;
    }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool EndsWithExe(std::string_view name) {
    if (name.size() < 4) return false;
    std::string_view tail = name.substr(name.size() - 4);
    return tail[0] == '.' && (tail[1] | 0x20) == 'e' && (tail[2] | 0x20) == 'x' && (tail[3] | 0x20) == 'e';
}

bool SameName1252(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (LowerCase1252(static_cast<BYTE>(a[k])) != LowerCase1252(static_cast<BYTE>(b[k]))) return false;
    return true;
}

enum class FileKind { kMissing, kProgram, kNotProgram };

FileKind KindOf(const std::string& hostPath) {
    struct stat st {};
    if (stat(hostPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return FileKind::kMissing;
    return access(hostPath.c_str(), X_OK) == 0 ? FileKind::kProgram : FileKind::kNotProgram;
}

struct Search {
    std::string found;      // host path of the program
    bool notProgram = false;  // a file of that name exists but cannot run
    // Folders already looked in: a search path names one folder under
    // several names (a link such as /bin to /usr/bin, a folder twice), and
    // reading a large folder again can find nothing new.
    std::set<std::pair<dev_t, ino_t>> seen;
};

// Looks for `file` (1252) in a host folder: as written and without ".EXE",
// the exact spelling first, then any case.
void LookIn(const std::string& folder, std::string_view file, Search& s) {
    if (!s.found.empty() || folder.empty()) return;
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !s.seen.insert({st.st_dev, st.st_ino}).second) return;
    std::vector<std::string> names{std::string(file)};
    if (EndsWithExe(file) && file.size() > 4) names.emplace_back(file.substr(0, file.size() - 4));
    // A character of the code page is one to three bytes of UTF-8: entries
    // of other lengths cannot match and are not converted.
    std::size_t shortest = file.size(), longest = 0;
    for (const auto& name : names) {
        shortest = std::min(shortest, name.size());
        longest = std::max(longest, name.size() * 3);
    }
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    for (const auto& name : names) {
        switch (KindOf(prefix + Utf8FromAnsi(name))) {
        case FileKind::kProgram:
            s.found = prefix + Utf8FromAnsi(name);
            return;
        case FileKind::kNotProgram:
            s.notProgram = true;
            break;
        case FileKind::kMissing:
            break;
        }
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        const std::size_t length = std::strlen(e->d_name);
        if (length < shortest || length > longest) continue;
        std::string entry = AnsiFromUtf8(e->d_name);
        for (const auto& name : names) {
            if (!SameName1252(entry, name)) continue;
            FileKind kind = KindOf(prefix + e->d_name);
            if (kind == FileKind::kProgram && s.found.empty()) s.found = prefix + e->d_name;
            if (kind == FileKind::kNotProgram) s.notProgram = true;
        }
    }
    closedir(dir);
}

std::string OwnFolder() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    std::string path(buffer, static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string CurrentFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// The folders of PATH. SetEnvironmentVariable keeps it in the host form,
// but a value set past the floor (by a parent, or setenv) may hold Windows
// entries (";"-separated, with drive letters) too.
std::vector<std::string> PathFolders() {
    std::vector<std::string> folders;
    const char* path = std::getenv("PATH");
    if (!path) return folders;
    std::string_view all(path);
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find(';', start);
        if (end == std::string_view::npos) end = all.size();
        std::string_view entry = all.substr(start, end - start);
        bool windows = (entry.size() >= 2 && entry[1] == ':') || (!entry.empty() && entry[0] == '\\');
        if (windows) {
            std::string host = HostPath(AnsiFromUtf8(entry));
            if (!host.empty()) folders.push_back(host);
        } else {
            std::size_t s = 0;
            while (s <= entry.size()) {
                std::size_t e = entry.find(':', s);
                if (e == std::string_view::npos) e = entry.size();
                if (e > s) folders.emplace_back(entry.substr(s, e - s));
                s = e + 1;
            }
        }
        start = end + 1;
    }
    return folders;
}

bool HasFolder(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

// Finds a program by the Windows rules. A name with a folder is taken as
// it stands (relative to the current folder); a bare name is looked for in
// the program's own folder, the current folder, the Windows system and
// Windows folders, then the folders of PATH. Fails with
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or ERROR_BAD_EXE_FORMAT.
DWORD FindProgram(std::string_view name, bool search, std::string* hostPath) {
    if (name.empty()) return ERROR_FILE_NOT_FOUND;
    Search s;
    if (HasFolder(name)) {
        std::string host = HostPath(name);
        if (host.empty()) return ERROR_PATH_NOT_FOUND;
        std::size_t slash = host.rfind('/');
        std::string folder = slash == 0 ? "/" : host.substr(0, slash);
        struct stat st {};
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
        LookIn(folder, AnsiFromUtf8(host.substr(slash + 1)), s);
    } else if (search) {
        const std::string windows = WindowsDirectory();
        const std::string folders[] = {OwnFolder(), CurrentFolder(), HostPath(windows + "\\SYSTEM32"),
                                       HostPath(windows + "\\SYSTEM"), HostPath(windows)};
        for (const auto& f : folders) LookIn(f, name, s);
        for (const auto& f : PathFolders()) LookIn(f, name, s);
    } else {
        LookIn(CurrentFolder(), name, s);
    }
    if (!s.found.empty()) {
        *hostPath = s.found;
        return ERROR_SUCCESS;
    }
    return s.notProgram ? ERROR_BAD_EXE_FORMAT : ERROR_FILE_NOT_FOUND;
}

DWORD ErrorOfSpawn(int rc) {
    switch (rc) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case E2BIG:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

bool IsOurVariable(std::string_view entry) {
    for (std::string_view name : {std::string_view(kCommandLineVariable), std::string_view(kShowCommandVariable)}) {
        if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=')
            return true;
    }
    return false;
}

struct Launch {
    std::string program;        // host path
    std::vector<std::string> argv;  // 1252
    std::string commandLine;    // 1252
    const char* environment = nullptr;  // Windows block, or null to inherit
    std::string folder;         // host path, or empty
    std::optional<WORD> showCommand;
};

DWORD Spawn(const Launch& l, std::shared_ptr<ProcessObject>* child) {
    std::vector<std::string> args;
    for (const auto& a : l.argv) args.push_back(Utf8FromAnsi(a));
    std::vector<std::string> env;
    if (l.environment) {
        for (const char* p = l.environment; *p; p += std::strlen(p) + 1) {
            std::string_view entry(p);
            if (entry.size() >= 5 && entry[4] == '=' && SameName1252(entry.substr(0, 4), "PATH")) {
                env.push_back(std::string(entry.substr(0, 5)) + HostPathList(entry.substr(5)));
            } else {
                env.push_back(Utf8FromAnsi(entry));
            }
        }
    } else {
        for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    }
    std::erase_if(env, IsOurVariable);
    env.push_back(std::string(kCommandLineVariable) + "=" + Utf8FromAnsi(l.commandLine));
    if (l.showCommand) env.push_back(std::string(kShowCommandVariable) + "=" + std::to_string(*l.showCommand));

    std::vector<char*> argp, envp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    // The child starts with no blocked signals and the default action for
    // those this process may ignore, whatever the floor does with them here.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGTTOU, SIGTTIN})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!l.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, l.folder.c_str());

    pid_t pid = 0;
    int rc = posix_spawn(&pid, l.program.c_str(), &actions, &attr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return ErrorOfSpawn(rc);
    *child = std::make_shared<ProcessObject>(pid, PidfdOpen(pid));
    return ERROR_SUCCESS;
}

// Resolves the program of a command line given without an application
// name. An unquoted first word that names no program is tried again with
// the following words, as Windows does for "C:\Program Files\x.exe" written
// without quotes.
DWORD ResolveCommandLine(std::string_view line, Launch& l) {
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) return ERROR_FILE_NOT_FOUND;
    if (line[i] == '"') {
        std::vector<std::string> split = SplitCommandLine(line);
        l.argv = split;
        return FindProgram(split[0], true, &l.program);
    }
    DWORD firstError = ERROR_SUCCESS;
    std::size_t end = i;
    for (;;) {
        while (end < line.size() && !IsBlank(line[end])) ++end;
        std::string_view candidate = line.substr(i, end - i);
        DWORD error = FindProgram(candidate, true, &l.program);
        if (error == ERROR_SUCCESS) {
            // SplitCommandLine reads its first word as a program name:
            // split the rest with a placeholder in front instead.
            l.argv = SplitCommandLine(std::string("x ") + std::string(line.substr(end)));
            l.argv[0] = std::string(candidate);
            return ERROR_SUCCESS;
        }
        if (firstError == ERROR_SUCCESS) firstError = error;
        while (end < line.size() && IsBlank(line[end])) ++end;
        if (end >= line.size()) return firstError;
    }
}

}  // namespace

ProcessObject::ProcessObject(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}

ProcessObject::~ProcessObject() {
    if (ended_) {
        if (pidfd_ >= 0) close(pidfd_);
        return;
    }
    // Nobody waits for it any more, but it must not stay a zombie.
    std::thread([pid = pid_, fd = pidfd_] {
        siginfo_t info;
        WaitChild(pid, fd, true, &info);
        if (fd >= 0) close(fd);
    }).detach();
}

bool ProcessObject::Reap(bool block) {
    if (ended_) return true;
    siginfo_t info;
    if (!WaitChild(pid_, pidfd_, block, &info)) return false;
    ended_ = true;
    if (terminateCode_) {
        exitCode_ = *terminateCode_;
    } else if (info.si_code == CLD_EXITED) {
        exitCode_ = static_cast<DWORD>(info.si_status);
    } else {
        exitCode_ = StatusOfSignal(info.si_status);
    }
    return true;
}

bool ProcessObject::HasEnded() {
    std::lock_guard<std::mutex> guard(lock_);
    return Reap(false);
}

bool ProcessObject::Wait(DWORD milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (HasEnded()) return true;
        int timeout = -1;
        if (milliseconds != INFINITE) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            timeout = static_cast<int>(std::min<long long>(left, 1 << 30));
        }
        if (pidfd_ >= 0) {
            pollfd p{pidfd_, POLLIN, 0};
            poll(&p, 1, timeout);
        } else {
            int step = timeout < 0 ? 10 : std::min(timeout, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
        }
    }
}

DWORD ProcessObject::ExitCode() {
    std::lock_guard<std::mutex> guard(lock_);
    return Reap(false) ? exitCode_ : STILL_ACTIVE;
}

bool ProcessObject::Terminate(UINT exitCode) {
    std::lock_guard<std::mutex> guard(lock_);
    if (Reap(false)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    terminateCode_ = exitCode;
    if (pidfd_ >= 0) {
        syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0);
    } else {
        kill(pid_, SIGKILL);
    }
    return true;
}

std::shared_ptr<ProcessObject> ProcessOf(HANDLE handle) { return LookupHandleAs<ProcessObject>(handle); }

}  // namespace platform::kernel

using namespace platform::kernel;

UINT WinExec(LPCSTR lpCmdLine, UINT uCmdShow) {
    Launch l;
    DWORD error = lpCmdLine ? ResolveCommandLine(lpCmdLine, l) : ERROR_FILE_NOT_FOUND;
    std::shared_ptr<ProcessObject> child;
    if (error == ERROR_SUCCESS) {
        l.commandLine = lpCmdLine;
        l.showCommand = static_cast<WORD>(uCmdShow);
        error = Spawn(l, &child);
    }
    if (error == ERROR_SUCCESS) return kWinExecSuccess;
    SetLastError(error);
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
        return error;
    case ERROR_BAD_EXE_FORMAT:
        return ERROR_BAD_FORMAT;
    default:
        return 0;
    }
}

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation) {
    if ((!lpApplicationName && !lpCommandLine) || !lpProcessInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Launch l;
    DWORD error;
    if (lpApplicationName) {
        // An application name is used as it stands: no search, no guessing.
        error = FindProgram(lpApplicationName, false, &l.program);
        l.commandLine = lpCommandLine ? lpCommandLine : QuoteArgument(lpApplicationName);
        l.argv = SplitCommandLine(l.commandLine);
        if (l.argv.empty()) l.argv.push_back(lpApplicationName);
    } else {
        l.commandLine = lpCommandLine;
        error = ResolveCommandLine(l.commandLine, l);
    }
    if (error == ERROR_SUCCESS && lpCurrentDirectory) {
        l.folder = HostPath(lpCurrentDirectory);
        struct stat st {};
        if (l.folder.empty() || stat(l.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) error = ERROR_DIRECTORY;
    }
    if (lpStartupInfo && (lpStartupInfo->dwFlags & STARTF_USESHOWWINDOW)) l.showCommand = lpStartupInfo->wShowWindow;
    l.environment = static_cast<const char*>(lpEnvironment);
    std::shared_ptr<ProcessObject> child;
    if (error == ERROR_SUCCESS) error = Spawn(l, &child);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    // The thread handle stands for the main thread, which lives exactly as
    // long as the process here: it is the same object.
    HANDLE process = InsertHandle(child);
    HANDLE thread = process ? InsertHandle(child) : nullptr;
    if (!thread) {
        if (process) RemoveHandle(process);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    lpProcessInformation->hProcess = process;
    lpProcessInformation->hThread = thread;
    lpProcessInformation->dwProcessId = child->Id();
    lpProcessInformation->dwThreadId = child->Id();
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    if (!lpExitCode) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    if (hProcess == GetCurrentProcess()) {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto child = ProcessOf(hProcess);
    if (!child) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpExitCode = child->ExitCode();
    return TRUE;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
    if (hProcess == GetCurrentProcess()) _exit(static_cast<int>(uExitCode));
    auto child = ProcessOf(hProcess);
    if (!child) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return child->Terminate(uExitCode) ? TRUE : FALSE;
}
