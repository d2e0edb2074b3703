// The lrzsz programs talking straight to each other, kept apart from the
// platform's socket header.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace {

pid_t Spawn(const char* const* args, int io, const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, io, 0);
    posix_spawn_file_actions_adddup2(&actions, io, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    posix_spawn(&pid, args[0], &actions, nullptr, const_cast<char* const*>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

void RunSzToRz(const std::string& from, const std::string& to) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    const char* sz[] = {"/usr/bin/sz", "-b", "--", "big.bin", nullptr};
    const char* rz[] = {"/usr/bin/rz", "-b", nullptr};
    pid_t sender = Spawn(sz, sv[0], from);
    pid_t receiver = Spawn(rz, sv[1], to);
    close(sv[0]);
    close(sv[1]);
    if (receiver > 0) waitpid(receiver, nullptr, 0);
    if (sender > 0) waitpid(sender, nullptr, 0);
}
