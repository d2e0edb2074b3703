/*
 * Runs a local vsftpd as a child process on a loopback port and supplies the measuring tools
 * around it: pseudo-random test files, a byte comparison, two clocks and a bare socket copy as the
 * yardstick. The child's process id sits in one file-wide variable, which the start fills and the
 * stop uses to signal and reap the child before clearing it. The bare copy reads the same two
 * clocks that callers use, so its figures compare directly with theirs.
 */
#include "host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

extern char** environ;

namespace ftpbench {

namespace {

// Must be positive before it is signalled: kill() with 0 or -1 would reach a whole set of
// processes instead of one child.
pid_t g_pid = -1;

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Binding to port 0 lets the kernel pick an unused port, and getsockname reads the number back.
// The socket is closed again so that vsftpd can bind that port.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

}  // namespace

int StartVsftpd(const std::string& root, const std::string& dir) {
    int port = FreePort();
    std::string conf = dir + "/vsftpd.conf";
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the child starts to read it. background=NO keeps the spawned process itself as
    // the server, so g_pid stays the right one to stop.
    std::ofstream(conf) << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << port
                        << "\nbackground=NO\nrun_as_launching_user=YES\nanonymous_enable=YES\nlocal_enable=NO\n"
                           "anon_root=" << root
                        << "\nwrite_enable=YES\nanon_upload_enable=YES\nanon_world_readable_only=NO\n"
                           "connect_from_port_20=NO\nseccomp_sandbox=NO\nvsftpd_log_file=" << dir << "/log\n";
    char* argv[] = {const_cast<char*>("vsftpd"), conf.data(), nullptr};
    if (posix_spawnp(&g_pid, "vsftpd", nullptr, nullptr, argv, environ) != 0) return 0;
    // A successful spawn does not mean the server listens yet. Up to 250 tries with 20 ms between
    // them wait about 5 seconds.
    for (int i = 0; i < 250; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback(port);
        bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (up) return port;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

void StopVsftpd() {
    if (g_pid > 0) {
        kill(g_pid, SIGTERM);
        waitpid(g_pid, nullptr, 0);
    }
    g_pid = -1;
}

bool MakeFile(const std::string& path, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 gen(11);
    std::vector<uint64_t> block(1 << 16);
    // A block is 65536 words of 8 bytes, 524288 bytes, and the last write is cut to what is left:
    // 600000 bytes go out as 524288 and 75712.
    for (std::size_t done = 0; done < bytes; done += block.size() * 8) {
        for (auto& v : block) v = gen();
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(std::min(bytes - done, block.size() * 8)));
    }
    return static_cast<bool>(out);
}

bool SameFiles(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::vector<char> x(1 << 20), y(1 << 20);
    for (;;) {
        fa.read(x.data(), static_cast<std::streamsize>(x.size()));
        fb.read(y.data(), static_cast<std::streamsize>(y.size()));
        // Files of different length show up here as unequal counts; a short last read still
        // compares correctly, and the next round then reads 0 from both.
        if (fa.gcount() != fb.gcount()) return false;
        if (std::memcmp(x.data(), y.data(), static_cast<std::size_t>(fa.gcount())) != 0) return false;
        if (fa.gcount() == 0) return true;
    }
}

double CpuSeconds() {
    // RUSAGE_SELF covers all threads of this process but not the running vsftpd child.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void PlainCopy(const std::string& path, double* wall, double* cpu) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Listening before the sender starts lets its connect succeed even when accept has not been
    // reached.
    listen(listener, 1);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    double w0 = WallSeconds(), c0 = CpuSeconds();
    std::thread sender([&] {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        int file = open(path.c_str(), O_RDONLY);
        std::vector<char> buf(16384);
        ssize_t n;
        while ((n = read(file, buf.data(), buf.size())) > 0) {
            ssize_t done = 0;
            while (done < n) done += send(fd, buf.data() + done, static_cast<std::size_t>(n - done), MSG_NOSIGNAL);
        }
        close(file);
        // This close makes recv return 0 on the other side, which ends the receiving loop.
        close(fd);
    });
    int fd = accept(listener, nullptr, nullptr);
    std::string out = path + ".plain";
    int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char> buf(16384);
    ssize_t n;
    while ((n = recv(fd, buf.data(), buf.size(), 0)) > 0) {
        if (write(file, buf.data(), static_cast<std::size_t>(n)) != n) break;
    }
    close(file);
    close(fd);
    sender.join();
    close(listener);
    *wall = WallSeconds() - w0;
    *cpu = CpuSeconds() - c0;
    unlink(out.c_str());
}

}  // namespace ftpbench
