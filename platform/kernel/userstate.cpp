#include "kernel/userstate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::kernel::userstate {
namespace {

// How many names of the shared folder are tried before giving up: each one
// another user took costs one.
constexpr int kFallbackNames = 16;

struct Place {
    std::string path;
    int fd = -1;  // O_PATH descriptor of the folder, kept for the process's life
    int error = 0;
};

// `fd` is a folder owned by this user that nobody else may enter.
bool Private(int fd) {
    struct stat st{};
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

int OpenFolder(const std::string& path, bool followLink) {
    const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) return -1;
    if (Private(fd)) return fd;
    close(fd);
    errno = EACCES;
    return -1;
}

Place Find() {
    Place p;
    // The runtime folder is the user's choice, so a link there is followed;
    // one that is not the user's own (a variable kept across su) is not used.
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/') {
        p.fd = OpenFolder(run, true);
        if (p.fd >= 0) {
            p.path = run;
            while (p.path.size() > 1 && p.path.back() == '/') p.path.pop_back();
            return p;
        }
    }
    struct stat st{};
    const std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    const std::string stem = base + "/tarvic-" + std::to_string(geteuid());
    p.error = EACCES;
    for (int i = 0; i < kFallbackNames; ++i) {
        const std::string path = i == 0 ? stem : stem + "." + std::to_string(i);
        // mkdir gives the mode or fails; what is there already is judged on
        // the open folder, so a swap between the checks cannot fool it.
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            p.error = errno;
            continue;
        }
        p.fd = OpenFolder(path, false);
        if (p.fd >= 0) {
            p.path = path;
            return p;
        }
    }
    return p;
}

const Place& Here() {
    static const Place* place = new Place(Find());  // used from exit handlers
    return *place;
}

}  // namespace

const std::string& Folder() {
    const Place& p = Here();
    if (p.fd < 0) errno = p.error;
    return p.path;
}

int Open(const std::string& name, int flags) {
    const Place& p = Here();
    if (p.fd < 0) {
        errno = p.error;
        return -1;
    }
    return openat(p.fd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int Unlink(const std::string& name) {
    const Place& p = Here();
    if (p.fd < 0) {
        errno = p.error;
        return -1;
    }
    return unlinkat(p.fd, name.c_str(), 0);
}

std::vector<std::string> List() {
    std::vector<std::string> names;
    const Place& p = Here();
    if (p.fd < 0) return names;
    const int fd = openat(p.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return names;
    }
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    closedir(dir);
    return names;
}

socklen_t SocketAddress(const std::string& name, sockaddr_un& out) {
    out = sockaddr_un{};
    out.sun_family = AF_UNIX;
    const Place& p = Here();
    std::string path = p.path + "/" + name;
    if (path.size() >= sizeof out.sun_path) path = "/proc/self/fd/" + std::to_string(p.fd) + "/" + name;
    const size_t n = std::min(path.size(), sizeof out.sun_path - 1);
    std::memcpy(out.sun_path, path.data(), n);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + n + 1);
}

bool Bind(int fd, const std::string& name) {
    sockaddr_un a;
    const socklen_t len = SocketAddress(name, a);
    Unlink(name);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0) return false;
    const Place& p = Here();
    return fchmodat(p.fd, name.c_str(), 0600, 0) == 0 || errno == ENOTSUP;
}

bool OwnedByUs(int fd) {
    struct stat st{};
    return fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool PeerIsSameUser(int fd, pid_t* pid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) return false;
    if (pid) *pid = cred.pid;
    return true;
}

}  // namespace platform::kernel::userstate
