// The lrzsz programs talking straight to each other through socat, kept
// apart from the platform's socket header.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

// Runs `sender` and `receiver` (whole command lines of /usr/bin programs,
// no shell) joined by socat, in `folder`, where the receiver writes; true
// when both ended.
bool RunDirectPair(const std::string& sender, const std::string& receiver, const std::string& folder) {
    const std::string a = "EXEC:" + sender, b = "EXEC:" + receiver;
    const char* args[] = {"/usr/bin/socat", a.c_str(), b.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, const_cast<char* const*>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status);
}
