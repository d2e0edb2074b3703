/*
 * Creates an empty file that only its owner may read or write; a name already taken counts as
 * success, and what is there stays unchanged.
 */
#include <platform/internal/privatefile.h>

#include "hostpath.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::files {

bool CreatePrivateFile(LPCSTR windowsPath) {
    if (!windowsPath || !*windowsPath) return false;
    std::string host = platform::kernel::HostPath(windowsPath);
    if (host.empty()) return false;
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST;
}

}  // namespace platform::files
