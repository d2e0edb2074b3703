/*
 * Runs the other end of an FTP conversation on blocking loopback sockets. Real programs are
 * spawned as child processes with their output sent to files, and vsftpd counts as started once it
 * has greeted a probe connection. The scripted server instead runs in a thread of the test
 * process: it accepts one client, hands the connection to the script and publishes the lines
 * received when the script returns. Its results are therefore complete only after Join, and its
 * destructor waits for the script.
 */
#include "peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <tvtest/sandbox.h>

extern char** environ;

namespace ftptest {

namespace {

// A null address means 127.0.0.1. Port 0 makes a later bind pick a free port, which getsockname
// then tells.
sockaddr_in Loopback(const char* address, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address ? address : "127.0.0.1", &a.sin_addr);
    return a;
}

int Connect(const char* address, int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(address, port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Nothing holds the port once the probe socket is closed, so another process may take it before
// the caller does. Vsftpd::Start copes by trying again with a new port.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(nullptr, 0);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

int FreePortPair() {
    for (int tries = 0; tries < 50; ++tries) {
        int p = FreePort();
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback(nullptr, p - 1);
        // For p = 40001 this probes 40000. Requiring p > 1025 keeps the neighbour at 1025 or
        // higher, above the privileged ports. After 50 failed tries the result is 0.
        bool free = p > 1025 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (free) return p;
    }
    return 0;
}

pid_t StartProgram(const std::vector<std::string>& args, const std::string& input, const std::string& outFile) {
    // Input goes through a file rather than a pipe, so the child meets end of file after the last
    // byte and the test never blocks while feeding it.
    std::string inFile = outFile + ".in";
    tvtest::WriteHostFile(inFile, input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Actions run in the order they were added, so descriptor 1 is already the output file when
    // standard error is joined to it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    // The pointers borrow the strings in args, which outlive the spawn call. args needs at least
    // the program's name, as argv[0] is what gets looked up.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int ExitedWith(pid_t pid) {
    int status = 0;
    // A successful wait also reaps the child, so the status can be had once; a later call returns
    // -1 as if it still ran. Death by a signal maps to 128 plus its number, for example 137 for
    // SIGKILL (9).
    if (waitpid(pid, &status, WNOHANG) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool Vsftpd::Start(const std::string& root, const std::vector<std::string>& extra) {
    namespace fs = std::filesystem;
    // Numbers the folders, so several servers in one sandbox keep separate configurations and
    // logs.
    static int serial = 0;
    dir_ = tvtest::SandboxDir() + "/vsftpd" + std::to_string(++serial);
    fs::create_directories(dir_);
    fs::create_directories(root);
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreePort();
        std::ofstream conf(dir_ + "/vsftpd.conf");
        // With background=NO the spawned process stays the server itself, so pid_ is the process
        // to signal and reap. run_as_launching_user and connect_from_port_20=NO let it work
        // without root.
        conf << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << port_
             << "\nbackground=NO\nrun_as_launching_user=YES\nanonymous_enable=YES\nlocal_enable=NO\n"
                "anon_root="
             << root
             << "\nwrite_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
                "anon_other_write_enable=YES\nanon_world_readable_only=NO\nanon_umask=022\n"
                "connect_from_port_20=NO\nseccomp_sandbox=NO\nasync_abor_enable=YES\nlog_ftp_protocol=YES\n"
                "xferlog_enable=YES\nxferlog_std_format=NO\nvsftpd_log_file="
             << dir_ << "/log\n";
        for (const std::string& line : extra) conf << line << "\n";
        // Flushes the text to disk before vsftpd reads it.
        conf.close();
        std::string confPath = dir_ + "/vsftpd.conf";
        std::string outPath = dir_ + "/out";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        char* argv[] = {const_cast<char*>("vsftpd"), confPath.data(), nullptr};
        int rc = posix_spawnp(&pid_, "vsftpd", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = -1;
            std::fprintf(stderr, "vsftpd could not be started\n");
            return false;
        }
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            int fd = Connect(nullptr, port_);
            if (fd >= 0) {
                pollfd p{fd, POLLIN, 0};
                char buf[256] = {};
                // A connect alone proves little, since the kernel accepts it before the server
                // acts. The greeting shows that sessions are being served.
                bool ok = poll(&p, 1, 2000) > 0 && read(fd, buf, sizeof buf - 1) > 0 && std::strncmp(buf, "220", 3) == 0;
                close(fd);
                if (ok) return true;
            }
            int status;
            // The server ended early, for instance because its port was taken. It is reaped here
            // and pid_ reset, so the destructor cannot signal a pid that may be reused; the next
            // attempt takes another port.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Still running after five seconds without a greeting: it is killed and reaped before the
        // next attempt overwrites its files and pid_.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    std::fprintf(stderr, "vsftpd gave no 220; its output:\n%s\n%s\n", tvtest::ReadHostFile(dir_ + "/out").c_str(),
                 Log().c_str());
    return false;
}

Vsftpd::~Vsftpd() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waiting leaves no zombie and ensures the server process is gone before the next test
        // begins.
        waitpid(pid_, nullptr, 0);
    }
}

std::string Vsftpd::Log() const { return tvtest::ReadHostFile(dir_ + "/log"); }

void FakeConn::Send(const std::string& bytes) { SendAll(fd_, bytes); }

void FakeConn::SendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error instead of a SIGPIPE that would end the test program; the rest is then
        // dropped silently.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string FakeConn::ReadLine(int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Bytes after the line feed stay in pending_. If "NOOP\r\nPWD\r\n" arrives at once, this
        // call returns NOOP and the next returns PWD without touching the socket. A blank line
        // also returns empty, but is recorded in lines.
        std::size_t lf = pending_.find('\n');
        if (lf != std::string::npos) {
            std::string line = pending_.substr(0, lf);
            pending_.erase(0, lf + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            return line;
        }
        // Recomputed in each round, so a peer that trickles bytes cannot stretch the total
        // time-out.
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0) return {};
        pollfd p{fd_, POLLIN | POLLPRI, 0};
        if (poll(&p, 1, left) <= 0) return {};
        char buf[4096];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
            // Urgent data waits out of band.
            n = recv(fd_, buf, sizeof buf, MSG_OOB);
            if (n <= 0) return {};
        }
        pending_.append(buf, static_cast<std::size_t>(n));
    }
}

int FakeConn::ConnectBack(const std::string& arg, const char* fromAddress) {
    int n[6] = {};
    if (std::sscanf(arg.c_str(), "%d,%d,%d,%d,%d,%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) != 6) return -1;
    char host[32];
    std::snprintf(host, sizeof host, "%d.%d.%d.%d", n[0], n[1], n[2], n[3]);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fromAddress) {
        sockaddr_in self = Loopback(fromAddress, 0);
        bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self);
    }
    sockaddr_in a = Loopback(host, n[4] * 256 + n[5]);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int FakeConn::ListenOn(const char* address, int* port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    // Lets a fixed port be bound again while old connections on it are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = Loopback(address, *port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 5) != 0) {
        close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

int FakeConn::AcceptOne(int listener, int timeoutMs) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return -1;
    return accept(listener, nullptr, nullptr);
}

std::string FakeConn::ReadAll(int fd, int timeoutMs) {
    std::string out;
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The time-out applies to each wait, not to the whole read. Time-out, end and error all
        // return what has arrived so far.
        if (poll(&p, 1, timeoutMs) <= 0) return out;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

void FakeConn::Close(int fd) {
    if (fd >= 0) close(fd);
}

void FakeConn::CloseControl() {
    if (fd_ >= 0) close(fd_);
    // The script may close the connection early; the server thread's own call then does nothing.
    fd_ = -1;
}

struct FakeServer::Impl {
    int listener = -1;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::string> lines;
};

FakeServer::FakeServer(std::function<void(FakeConn&)> script) : impl_(new Impl) {
    port_ = 0;
    // The port is known before the thread starts, so port() is valid as soon as the constructor
    // returns. The script is copied into the thread and does not depend on the caller's object.
    impl_->listener = FakeConn::ListenOn("127.0.0.1", &port_);
    impl_->thread = std::thread([this, script] {
        int fd = FakeConn::AcceptOne(impl_->listener, 10000);
        if (fd < 0) return;
        FakeConn conn(fd);
        script(conn);
        {
            // Published before the connection closes, so a client that has seen the close finds
            // the lines ready. If no client comes within ten seconds, they stay empty.
            std::lock_guard<std::mutex> lock(impl_->mutex);
            impl_->lines = conn.lines;
        }
        conn.CloseControl();
    });
}

void FakeServer::Join() {
    if (impl_->thread.joinable()) impl_->thread.join();
}

FakeServer::~FakeServer() {
    // The thread uses impl_ and the listener, so it must end before either goes away.
    Join();
    close(impl_->listener);
    delete impl_;
}

std::vector<std::string> FakeServer::Lines() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->lines;
}

}  // namespace ftptest
