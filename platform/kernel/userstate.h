// The folder where a user's processes keep what they share: the registry of
// named objects, mapping memory, the window directory (a mapping) and the
// sockets processes reach each other through. Only the user can create names
// there, so another local user can neither plant a segment before the user's
// first program starts nor take a socket name a process is about to bind.
//
// The folder is the user's runtime folder (XDG_RUNTIME_DIR) when it is the
// user's own and private (mode 0700); otherwise a folder of mode 0700 the
// suite makes in the machine's shared memory folder (/dev/shm, else /tmp),
// whose owner and mode it checks on the open folder. A name there already
// taken by another user is passed over for the next one, so every process of
// the user settles on the same folder and none fails for it.
#pragma once

#include <platform/types.h>

#include <string>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <vector>

namespace platform::kernel::userstate {

// The folder's path; "" when none could be had (errno set).
TV_INTERNAL const std::string& Folder();

// open(2) of a plain name in the folder: links are never followed and files
// are created mode 0600. -1 with errno set.
TV_INTERNAL int Open(const std::string& name, int flags);
TV_INTERNAL int Unlink(const std::string& name);
// The names in the folder.
TV_INTERNAL std::vector<std::string> List();

// The address of the filesystem socket `name` in the folder. A folder too
// deep for a socket address is reached through this process's descriptor of
// it (/proc/self/fd/N/name), which every process of the user can do alike.
TV_INTERNAL socklen_t SocketAddress(const std::string& name, sockaddr_un& out);

// Binds the Unix socket `fd` to `name` in the folder, in place of a file of
// that name an ended process left, and leaves it mode 0600. False (errno
// set) when it cannot.
TV_INTERNAL bool Bind(int fd, const std::string& name);

// Whether the descriptor is ours alone: owned by this user, no rights for
// group or others.
TV_INTERNAL bool OwnedByUs(int fd);
// Whether the process at the other end of a connected Unix socket runs as
// this user (its pid in `pid` then).
TV_INTERNAL bool PeerIsSameUser(int fd, pid_t* pid = nullptr);

}  // namespace platform::kernel::userstate
