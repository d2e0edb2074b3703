// Running protocol programs and bridging them to a port.
#include "child.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace xferproto {

namespace {
using Clock = std::chrono::steady_clock;

// Keeps the flags already set and adds O_NONBLOCK; ReadSome needs it, since it reads until EAGAIN
// and would otherwise stall the loop.
void NonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Raw mode turns off echo, line buffering and character translation, so binary protocol bytes
// cross the pty unchanged.
void Raw(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return;
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

// Writes what the descriptor takes now; erases it from `from`.
void WriteSome(int fd, std::string& from) {
    while (!from.empty()) {
        // A program that has ended must not end us: no SIGPIPE.
        ssize_t k = ::send(fd, from.data(), from.size(), MSG_NOSIGNAL);
        // send works only on sockets; a pty master answers ENOTSOCK and takes a plain write
        // instead.
        if (k < 0 && errno == ENOTSOCK) k = ::write(fd, from.data(), from.size());
        // A full descriptor and a failed one both stop here, and the unsent rest stays in `from`
        // for the next call.
        if (k <= 0) return;
        from.erase(0, static_cast<size_t>(k));
    }
}

// Reads what waits; false at end of file or error.
bool ReadSome(int fd, std::string& into, size_t limit) {
    char buf[16384];
    // The limit is checked before each read, not within it: with a limit of 65536 and 65535 bytes
    // held, one more full read of 16384 leaves 81919.
    while (into.size() < limit) {
        ssize_t k = ::read(fd, buf, sizeof buf);
        if (k > 0) {
            into.append(buf, static_cast<size_t>(k));
            continue;
        }
        // Nothing waiting, or a signal in between, still counts as open; a return of 0 or another
        // error means the stream is over.
        if (k < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        return false;
    }
    return true;
}

bool StartChild(const ChildSpec& spec, Child* child) {
    // posix_spawn does not search PATH, so argv[0] has to be the full path.
    if (spec.argv.empty() || spec.argv[0].rfind("/usr/bin/", 0) != 0) return false;
    int ours = -1, theirs = -1, errOurs = -1, errTheirs = -1;
    if (spec.pty) {
        if (::openpty(&ours, &theirs, nullptr, nullptr, nullptr) != 0) return false;
        Raw(theirs);
        if (::openpty(&errOurs, &errTheirs, nullptr, nullptr, nullptr) != 0) {
            ::close(ours);
            ::close(theirs);
            return false;
        }
    } else {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
        ours = sv[0];
        theirs = sv[1];
        int pipefd[2];
        if (::pipe2(pipefd, O_CLOEXEC) != 0) {
            ::close(ours);
            ::close(theirs);
            return false;
        }
        errOurs = pipefd[0];
        errTheirs = pipefd[1];
    }
    ::fcntl(ours, F_SETFD, FD_CLOEXEC);
    ::fcntl(errOurs, F_SETFD, FD_CLOEXEC);
    // A copy, because the line's placeholder is replaced below while the caller's spec stays as it
    // was.
    std::vector<std::string> args = spec.argv;
    if (spec.pty) {
        ::fcntl(theirs, F_SETFD, FD_CLOEXEC);
        char name[128] = {};
        if (::ptsname_r(ours, name, sizeof name) != 0) name[0] = 0;
        for (std::string& a : args)
            if (a == kLineArg) a = name;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (spec.pty) {
        // The line is the first pty (named on the command line); the console
        // is the second, on the program's standard descriptors.
        posix_spawn_file_actions_adddup2(&actions, errTheirs, 0);
        posix_spawn_file_actions_adddup2(&actions, errTheirs, 1);
        posix_spawn_file_actions_adddup2(&actions, errTheirs, 2);
    } else {
        posix_spawn_file_actions_adddup2(&actions, theirs, 0);
        posix_spawn_file_actions_adddup2(&actions, theirs, 1);
        posix_spawn_file_actions_adddup2(&actions, errTheirs, 2);
    }
    // File actions run in the order they were added, so this must follow the dup2 calls: they fill
    // 0 to 2 first, then everything from 3 up is closed.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!spec.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, spec.folder.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 means a new group numbered like the child's pid, which is what lets ChildEnded and
    // StopChild signal the whole group with -pid.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // A blocked mask and ignored signals outlive exec, so both are reset; otherwise the program
    // could inherit a deaf ear to SIGTERM.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);

    std::vector<char*> argv;
    // These pointers lead into `args`, which must stay unchanged until the spawn is done.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::string home = "HOME=" + (spec.folder.empty() ? std::string("/") : spec.folder);
    char path[] = "PATH=/usr/bin:/bin";
    char lang[] = "LC_ALL=C";
    char term[] = "TERM=dumb";
    char* envp[] = {path, lang, term, const_cast<char*>(home.c_str()), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (spec.pty) {
        // `console` and `err` are the same descriptor here, so it is closed once, through `err`.
        child->console = errOurs;
        ::close(errTheirs);
        child->err = errOurs;
        child->io = ours;
        // The line's slave stays open here: the program opens it by name,
        // and the line must not hang up before it does or between its opens.
        child->line = theirs;
    } else {
        ::close(theirs);
        ::close(errTheirs);
        child->io = ours;
        child->err = errOurs;
    }
    // posix_spawn returns its error number directly. The descriptors are already in `child`, so
    // CloseChild releases them all.
    if (rc != 0) {
        CloseChild(child);
        return false;
    }
    child->pid = pid;
    NonBlocking(child->io);
    NonBlocking(child->err);
    return true;
}

// A child that never started counts as ended, so waiting loops finish at once. WNOHANG keeps the
// call from blocking while the program runs.
bool ChildEnded(Child* c) {
    if (c->reaped) return true;
    if (c->pid <= 0) return true;
    int status = 0;
    pid_t r = ::waitpid(c->pid, &status, WNOHANG);
    if (r == c->pid) {
        c->status = status;
        c->reaped = true;
        // Whatever it left behind in its group goes too.
        ::kill(-c->pid, SIGKILL);
    }
    return c->reaped;
}

// Does nothing for a child already reaped, whose pid may belong to another process by now.
// Otherwise it checks every 10 ms, about 200 times for a grace of 2000.
void StopChild(Child* c, int graceMs) {
    if (c->pid <= 0 || ChildEnded(c)) return;
    ::kill(-c->pid, SIGTERM);
    auto end = Clock::now() + std::chrono::milliseconds(graceMs);
    while (!ChildEnded(c) && Clock::now() < end) ::poll(nullptr, 0, 10);
    if (!ChildEnded(c)) {
        ::kill(-c->pid, SIGKILL);
        // SIGKILL cannot be caught, so this wait may block; it collects the status and leaves no
        // zombie.
        int status = 0;
        ::waitpid(c->pid, &status, 0);
        c->status = status;
        c->reaped = true;
    }
}

// Leaves pid and status alone, as RunBridge reads the exit status afterwards. Setting the
// descriptors to -1 makes a second call harmless.
void CloseChild(Child* c) {
    if (c->io >= 0) ::close(c->io);
    if (c->err >= 0) ::close(c->err);
    if (c->line >= 0) ::close(c->line);
    c->io = c->err = c->console = c->line = -1;
}

}  // namespace xferproto

namespace xferproto {
// Handles no messages while it sleeps, so RunBridge's waiting loops call Pump beside it.
void Sleep10() { ::poll(nullptr, 0, 10); }
}  // namespace xferproto
