// Facts about this Linux machine that the Windows-shaped answers hide.
// What /proc, /sys and dpkg-query say is outside input: every reader takes
// what it understands and ignores the rest.
#include <platform/hostinfo.h>

#include "kernel/hostpath.h"

#include <arpa/inet.h>
#include <future>
#include <netdb.h>
#include <netinet/in.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <thread>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform::hostinfo {
namespace {

// Guards g_rootSet and g_root. The flag is separate from the string so that SetRoot("") counts as
// a choice and overrides the environment variable.
std::mutex g_mutex;
bool g_rootSet = false;
std::string g_root;

// Maps an absolute path into the fixture folder, dropping one trailing slash of the root:
// "/tmp/fx/" and "/proc/cpuinfo" give "/tmp/fx/proc/cpuinfo". `path` must start with a slash, as
// none is added between the two.
std::string Under(const std::string& path) {
    const std::string root = Root();
    if (root.empty() || root == "/") return path;
    return (root.back() == '/' ? root.substr(0, root.size() - 1) : root) + path;
}

bool UnderFixture() {
    const std::string root = Root();
    return !root.empty() && root != "/";
}

// A whole small file (at most 4 MB: /proc files never are larger).
bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Reached only when the file opened, so a failed open leaves the caller's text as it was.
    out.clear();
    char buffer[4096];
    // The last block is usually short: read() then reports failure although gcount() is positive,
    // so both are tested or the tail of the file would be lost.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        out.append(buffer, static_cast<size_t>(in.gcount()));
        // Tested after the append, so the text can pass 4 MB by up to one buffer; a longer file is
        // cut there and still counts as read.
        if (out.size() > (4u << 20)) break;
    }
    return true;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string FirstLine(const std::string& s) { return Trim(s.substr(0, s.find('\n'))); }

std::string Machine() {
    utsname u{};
    return uname(&u) == 0 ? u.machine : "";
}

}  // namespace

void SetRoot(const std::string& root) {
    std::lock_guard lock(g_mutex);
    g_root = root;
    g_rootSet = true;
}

// Returns a copy made under the lock. Until SetRoot is called the environment is asked on each
// call, so a change of the variable takes effect at once.
std::string Root() {
    std::lock_guard lock(g_mutex);
    if (g_rootSet) return g_root;
    const char* env = std::getenv("TARVIC_HOSTINFO_ROOT");
    return env != nullptr ? env : "";
}

std::string SystemText() {
    utsname u{};
    if (uname(&u) != 0) return "";
    std::string sys = u.sysname, release = u.release, version = u.version;
    // With a fixture, a file that cannot be read gives an empty part instead of this machine's
    // value. The machine field still comes from uname.
    if (UnderFixture()) {
        std::string text;
        sys = ReadText(Under("/proc/sys/kernel/ostype"), text) ? FirstLine(text) : "";
        release = ReadText(Under("/proc/sys/kernel/osrelease"), text) ? FirstLine(text) : "";
        version = ReadText(Under("/proc/sys/kernel/version"), text) ? FirstLine(text) : "";
    }
    std::string out;
    // Empty parts are left out together with their blank: "Linux", "" and "#1" on x86_64 give
    // "Linux #1 x86_64".
    for (const std::string* part : {&sys, &release, &version}) {
        if (part->empty()) continue;
        out += *part;
        out += ' ';
    }
    return out + u.machine;
}

// The first non-empty "model name" wins at once, wherever it stands; the first "Hardware" value is
// only remembered, and `machine` is the last resort. Lines split at the first colon, so a value
// may contain colons itself.
std::string ProcessorNameFrom(const std::string& cpuinfo, const std::string& machine) {
    std::string hardware;
    std::istringstream in(cpuinfo);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, colon));
        const std::string value = Trim(line.substr(colon + 1));
        if (value.empty()) continue;
        if (key == "model name") return value;
        if (key == "Hardware" && hardware.empty()) hardware = value;
    }
    return hardware.empty() ? machine : hardware;
}

std::string ProcessorName() {
    std::string text;
    // The result can be ignored: a failed read leaves the text empty, and ProcessorNameFrom then
    // falls back to the machine name.
    ReadText(Under("/proc/cpuinfo"), text);
    return ProcessorNameFrom(text, Machine());
}

// Compares whole blank-separated words, so "quiet single" matches while "console=tty1" does not,
// although it ends in "1".
bool FailSafeCommandLine(const std::string& cmdline) {
    std::istringstream in(cmdline);
    std::string word;
    while (in >> word) {
        if (word == "single" || word == "S" || word == "s" || word == "1" || word == "-s" || word == "rescue" ||
            word == "emergency" || word == "-b" || word == "systemd.unit=rescue.target" ||
            word == "systemd.unit=emergency.target")
            return true;
    }
    return false;
}

bool FailSafeBoot() {
    std::string text;
    return ReadText(Under("/proc/cmdline"), text) && FailSafeCommandLine(text);
}

bool MouseInDevices(const std::string& devices) {
    std::istringstream in(devices);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("H: Handlers=", 0) != 0) continue;
        // 12 is the length of "H: Handlers=", so the words that follow are the handler names.
        std::istringstream words(line.substr(12));
        std::string handler;
        while (words >> handler) {
            // Requires at least one digit and nothing but digits after "mouse": "mouse0" counts,
            // "mouse" and "mousedev" do not.
            if (handler.rfind("mouse", 0) == 0 && handler.size() > 5 &&
                handler.find_first_not_of("0123456789", 5) == std::string::npos)
                return true;
        }
    }
    return false;
}

bool MousePresent() {
    std::string text;
    return ReadText(Under("/proc/bus/input/devices"), text) && MouseInDevices(text);
}

bool NetworkPresent() {
    const std::string folder = Under("/sys/class/net");
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    bool up = false;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        // The loopback interface does not count as a network.
        if (name == "." || name == ".." || name == "lo") continue;
        // The flags are parsed as hexadecimal with an optional "0x": "0x1003" has bit 0 set,
        // "0x1002" has not. Text that does not parse gives 0, which means not up.
        std::string text;
        // IFF_UP is bit 0 of the interface flags; operstate alone says
        // "unknown" for many virtual interfaces that are up.
        if (ReadText(folder + "/" + name + "/flags", text) && (std::strtoul(Trim(text).c_str(), nullptr, 16) & 1)) {
            up = true;
            break;
        }
    }
    closedir(dir);
    return up;
}

// Runs the program directly, without a shell, so arguments need no quoting. True only when it
// closes its output within the time-out and exits with status 0; after a false result `output` may
// hold part of the text.
bool RunForOutput(const std::string& program, const std::string* args, int argCount, int timeoutMs,
                  std::string& output) {
    output.clear();
    int pipeFd[2];
    // O_CLOEXEC keeps the original pipe ends out of the started program; the copy that dup2 makes
    // as descriptor 1 does not carry the flag and stays open there.
    if (pipe2(pipeFd, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (int i = 0; i < argCount; ++i) argv.push_back(const_cast<char*>(args[i].c_str()));
    argv.push_back(nullptr);
    // C messages and numbers, whatever the user's locale.
    std::vector<std::string> envText;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        if (std::strncmp(*e, "LC_", 3) == 0 || std::strncmp(*e, "LANG=", 5) == 0 ||
            std::strncmp(*e, "LANGUAGE=", 9) == 0)
            continue;
        envText.emplace_back(*e);
    }
    envText.emplace_back("LC_ALL=C");
    std::vector<char*> envp;
    // Pointers are taken only once envText is complete, because a later emplace_back could move
    // the strings and leave them dangling.
    for (std::string& s : envText) envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its own write end, or read() would never report end of file and each
    // run would last until the time-out.
    close(pipeFd[1]);
    if (rc != 0) {
        close(pipeFd[0]);
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool timedOut = false;
    for (;;) {
        // The remaining time is worked out anew on each pass, so neither signals nor output
        // arriving in small pieces extend the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipeFd[0], POLLIN, 0};
        const int n = poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            timedOut = n == 0;
            break;
        }
        char buffer[4096];
        const ssize_t got = read(pipeFd[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes means that every write end is closed, which is the normal way out of the
        // loop.
        if (got <= 0) break;
        // Once 1 MB or more is held, further output is read but dropped: if reading stopped, the
        // program could block on a full pipe and never exit.
        if (output.size() < (1u << 20)) output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFd[0]);
    // The kill must come before waitpid, which would otherwise wait for as long as the program
    // cares to run.
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    // Collects the child after a time-out too, so no zombie remains; a signal only restarts the
    // wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

std::mutex g_lookupMutex;
// While this is empty, LookUpHost uses SystemLookUp.
HostLookup g_lookup;

// Asks twice: gethostbyname_r supplies the aliases, getaddrinfo the IPv4 addresses. If only the
// first finds the host, the result is true with an empty address list.
bool SystemLookUp(const std::string& name, HostEntry& out) {
    hostent entry{};
    hostent* result = nullptr;
    // `result` points into this buffer, so the aliases are copied out while it is alive.
    std::vector<char> scratch(16384);
    int err = 0;
    if (gethostbyname_r(name.c_str(), &entry, scratch.data(), scratch.size(), &result, &err) == 0 && result != nullptr) {
        for (char** a = result->h_aliases; a != nullptr && *a != nullptr; ++a) out.aliases.emplace_back(*a);
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0) return result != nullptr;
    for (addrinfo* p = list; p != nullptr; p = p->ai_next) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(p->ai_addr);
        if (in->sin_addr.s_addr == 0) break;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        bool seen = false;
        // Drops repeated addresses but keeps the order in which the resolver gave them.
        for (const std::string& a : out.addresses) seen = seen || a == text;
        if (!seen) out.addresses.emplace_back(text);
    }
    freeaddrinfo(list);
    return true;
}

}  // namespace

void SetHostLookup(HostLookup lookup) {
    std::lock_guard lock(g_lookupMutex);
    g_lookup = std::move(lookup);
}

bool LookUpHost(const std::string& name, int timeoutMs, HostEntry& out) {
    HostLookup lookup;
    {
        // Copied under the lock and called outside it, so a slow look-up does not hold up
        // SetHostLookup and later replacements do not affect it.
        std::lock_guard lock(g_lookupMutex);
        lookup = g_lookup;
    }
    // The look-up runs on a thread of its own, so a name service that does
    // not answer costs the caller the time-out only.
    auto task = std::make_shared<std::packaged_task<std::pair<bool, HostEntry>()>>([name, lookup] {
        HostEntry entry;
        const bool ok = lookup ? lookup(name, entry) : SystemLookUp(name, entry);
        return std::make_pair(ok, entry);
    });
    // A future from a packaged_task does not wait in its destructor, as one from std::async would,
    // so the time-out return below is immediate.
    std::future<std::pair<bool, HostEntry>> result = task->get_future();
    // The thread holds its own reference to the task, and the task its own copies of name and
    // lookup, so it can finish after the caller has gone.
    std::thread([task] { (*task)(); }).detach();
    if (result.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) return false;
    // get() rethrows an exception the look-up threw. `out` is written only on success.
    auto [ok, entry] = result.get();
    if (ok) out = entry;
    return ok;
}

std::string HostPathOf(const std::string& windowsPath) { return platform::kernel::HostPath(windowsPath); }
std::string WindowsPathOf(const std::string& hostPath) { return platform::kernel::WindowsPath(hostPath); }

bool PackageFromSearch(const std::string& output, const std::string& path, std::string& name) {
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        // "pkg1, pkg2: /path", or "diversion by ..." lines, which are skipped.
        const size_t sep = line.find(": ");
        if (sep == std::string::npos || sep == 0) continue;
        // Only a line for exactly this path counts, not one for another path in the same output.
        if (Trim(line.substr(sep + 2)) != path) continue;
        // An architecture suffix has no blank after its colon, so "libc6:amd64, libc6:i386:
        // /lib/x" splits after "i386" and yields "libc6:amd64".
        const std::string packages = line.substr(0, sep);
        const std::string first = Trim(packages.substr(0, packages.find(',')));
        // Package names hold no blanks, which is what rules out "diversion by dash from: /bin/sh".
        if (first.empty() || first.find(' ') != std::string::npos) continue;
        name = first;
        return true;
    }
    return false;
}

// Expects the version on the first line and the summary on the second, as PackageOf requests them.
// An empty version gives false, but the fields of `out` have been overwritten by then.
bool PackageFromShow(const std::string& output, Package& out) {
    const size_t lf = output.find('\n');
    if (lf == std::string::npos) return false;
    out.version = Trim(output.substr(0, lf));
    const size_t lf2 = output.find('\n', lf + 1);
    out.summary = Trim(output.substr(lf + 1, lf2 == std::string::npos ? std::string::npos : lf2 - lf - 1));
    return !out.version.empty();
}

bool PackageOf(const std::string& hostPath, Package& out) {
    if (hostPath.empty() || hostPath[0] != '/') return false;
    // A merged /usr lists a file under the name its package ships it by.
    std::vector<std::string> names{hostPath};
    // realpath gives null for a path that does not exist; the name as given is then still searched
    // for. Its buffer comes from malloc, hence the free.
    if (char* real = realpath(hostPath.c_str(), nullptr)) {
        if (hostPath != real) names.emplace_back(real);
        std::free(real);
    }
    // Fixed before the loop, since the loop appends to `names` and the added spellings must not be
    // translated back again.
    const size_t known = names.size();
    for (size_t i = 0; i < known; ++i) {
        for (const char* dir : {"/bin/", "/sbin/", "/lib/", "/lib64/"}) {
            // Works in both directions: "/usr/bin/ls" adds "/bin/ls", and "/bin/ls" adds
            // "/usr/bin/ls".
            const std::string usr = std::string("/usr") + dir;
            if (names[i].rfind(usr, 0) == 0) names.push_back(dir + names[i].substr(usr.size()));
            else if (names[i].rfind(dir, 0) == 0) names.push_back(usr + names[i].substr(std::strlen(dir)));
        }
    }
    // Tries the given path first, then the resolved one, then their variants, and stops at the
    // first owner. Each query may take up to 2 seconds, so the whole call can last a multiple of
    // that.
    for (const std::string& name : names) {
        const std::string search[] = {"-S", "--", name};
        std::string text;
        if (!RunForOutput("dpkg-query", search, 3, 2000, text)) continue;
        std::string package;
        if (!PackageFromSearch(text, name, package)) continue;
        // dpkg-query itself turns the "\n" into line ends and fills in the ${...} fields; with no
        // shell in between, they reach it unchanged.
        const std::string show[] = {"-W", "--showformat=${Version}\\n${binary:Summary}\\n", "--", package};
        if (!RunForOutput("dpkg-query", show, 4, 2000, text)) return false;
        Package found;
        if (!PackageFromShow(text, found)) return false;
        found.name = package;
        // Assigned only when name, version and summary are complete, so a failure leaves the
        // caller's package untouched.
        out = found;
        return true;
    }
    return false;
}

}  // namespace platform::hostinfo
