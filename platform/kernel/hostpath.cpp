#include "kernel/hostpath.h"

#include "kernel/hostname.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::kernel {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string StripTrailingSlashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string CurrentHostDirectory() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::string("/") : cwd.string();
}

std::vector<std::string> SplitComponents(std::string_view p) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : p) {
        if (IsSeparator(c)) {
            if (!cur.empty()) parts.push_back(std::move(cur));
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) parts.push_back(std::move(cur));
    return parts;
}

// The components of a caller's Windows path, in host spelling (UTF-8).
// Windows ignores trailing dots and blanks of a name ("FILE." is FILE);
// host names keep theirs.
std::vector<std::string> WindowsComponents(std::string_view p) {
    std::vector<std::string> parts;
    for (auto& part : SplitComponents(p)) {
        if (part.find_first_not_of('.') != std::string::npos) {
            while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
        }
        // A name of dots and blanks only ("... ", ". ") names nothing more
        // than the folder it is in.
        if (!part.empty()) parts.push_back(HostNameOf(part));
    }
    return parts;
}

// The entry of folder `dir` named `name` in any case, or `name` itself.
std::string MatchEntry(const std::string& dir, const std::string& name) {
    struct stat st;
    const std::string exact = (dir == "/" ? dir : dir + "/") + name;
    if (lstat(exact.c_str(), &st) == 0) return name;
    DIR* d = opendir(dir.c_str());
    if (!d) return name;
    std::string found = name;
    // Names compare as Windows compares them: in code page 1252, case
    // ignored.
    const std::string wanted = WindowsNameOf(name);
    while (dirent* e = readdir(d)) {
        // A character of the code page is one to three bytes of UTF-8:
        // entries of other lengths cannot match and are not converted.
        const std::size_t length = std::strlen(e->d_name);
        if (length < wanted.size() || length > wanted.size() * 3) continue;
        bool lossless = false;
        const std::string entry = WindowsNameOf(e->d_name, &lossless);
        if (lossless && SameName(entry, wanted)) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// Joins components onto root, folding "." and ".." and, when asked,
// matching case.
std::string Resolve(const std::string& root, const std::vector<std::string>& parts, bool matchCase) {
    std::vector<std::string> stack;
    for (const auto& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        stack.push_back(part);
    }
    std::string path = root;
    for (const auto& part : stack) {
        std::string entry = matchCase ? MatchEntry(path, part) : part;
        path = (path == "/" ? path : path + "/") + entry;
    }
    return path;
}

struct DriveMatch {
    char letter = 0;
    std::string root;  // "/" for a drive on the host's root
};

// The most specific drive whose folder holds the absolute host path.
DriveMatch DriveOf(const std::string& host);

}  // namespace

namespace {

// A drive's folder depends only on a few environment variables: each
// thread keeps the answer for the values it was made from, so a path
// costs a few getenv calls and no system call, and drive C's folder (and
// the Windows folder) is created once per folder, not on every call.
struct DriveCache {
    bool valid = false;
    std::string own, data, home;  // the variables' values, "\x01" when unset
    std::string root;
    std::string madeWindows;  // the drive C folder whose WINDOWS folder exists
};

const char* EnvKey(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : "\x01";
}

char const* const kDriveVariables[26] = {
    "TARVIC_DRIVE_A", "TARVIC_DRIVE_B", "TARVIC_DRIVE_C", "TARVIC_DRIVE_D", "TARVIC_DRIVE_E", "TARVIC_DRIVE_F",
    "TARVIC_DRIVE_G", "TARVIC_DRIVE_H", "TARVIC_DRIVE_I", "TARVIC_DRIVE_J", "TARVIC_DRIVE_K", "TARVIC_DRIVE_L",
    "TARVIC_DRIVE_M", "TARVIC_DRIVE_N", "TARVIC_DRIVE_O", "TARVIC_DRIVE_P", "TARVIC_DRIVE_Q", "TARVIC_DRIVE_R",
    "TARVIC_DRIVE_S", "TARVIC_DRIVE_T", "TARVIC_DRIVE_U", "TARVIC_DRIVE_V", "TARVIC_DRIVE_W", "TARVIC_DRIVE_X",
    "TARVIC_DRIVE_Y", "TARVIC_DRIVE_Z"};

DriveCache& CacheOf(char up) {
    thread_local DriveCache cache[26];
    return cache[up - 'A'];
}

const std::string& CachedDriveRoot(char up) {
    DriveCache& c = CacheOf(up);
    const char* var = kDriveVariables[up - 'A'];
    const char* own = EnvKey(var);
    const bool drivec = up == 'C';
    const char* data = drivec ? EnvKey("XDG_DATA_HOME") : "";
    const char* home = drivec ? EnvKey("HOME") : "";
    if (c.valid && c.own == own && c.data == data && c.home == home) return c.root;
    std::string root;
    if (drivec) {
        const std::string homeDir = EnvOr("HOME", "/tmp");
        const std::string dataDir = EnvOr("XDG_DATA_HOME", homeDir + "/.local/share");
        root = EnvOr(var, dataDir + "/tarvic/c");
        // Kept only once the folder is there, so a failed creation is tried
        // again on the next call.
        c.valid = MakeOwnFolders(root);
    } else {
        root = EnvOr(var, up == 'Z' ? "/" : "");
        c.valid = true;
    }
    c.own = own;
    c.data = data;
    c.home = home;
    c.root = root.empty() ? root : StripTrailingSlashes(root);
    return c.root;
}

}  // namespace

bool MakeOwnFolders(const std::string& hostPath) {
    struct stat st;
    if (hostPath.empty()) return false;
    if (::stat(hostPath.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const std::size_t slash = hostPath.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeOwnFolders(hostPath.substr(0, slash))) return false;
    if (::mkdir(hostPath.c_str(), 0700) == 0) return true;
    return errno == EEXIST && ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DriveRoot(char letter) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (up < 'A' || up > 'Z') return {};
    return CachedDriveRoot(up);
}

bool IsAbsoluteWindowsPath(std::string_view path) {
    if (HasDrive(path)) return path.size() >= 3 && IsSeparator(path[2]);
    return !path.empty() && IsSeparator(path[0]);
}

namespace {

DriveMatch DriveOf(const std::string& host) {
    DriveMatch best;
    std::size_t bestLen = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string root = DriveRoot(letter);
        if (root.empty()) continue;
        const bool inside = root == "/" || host == root ||
                            (host.size() > root.size() && host.compare(0, root.size(), root) == 0 &&
                             host[root.size()] == '/');
        const std::size_t len = root == "/" ? 0 : root.size();
        if (inside && (best.letter == 0 || len > bestLen)) {
            best.letter = letter;
            best.root = root;
            bestLen = len;
        }
    }
    return best;
}

// The host components of `host` below its drive's root.
std::vector<std::string> BelowRoot(const std::string& host, const DriveMatch& drive) {
    return SplitComponents(drive.root == "/" ? std::string_view(host) : std::string_view(host).substr(drive.root.size()));
}

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string ResolvePath(std::string_view path, bool matchCase) {
    if (path.empty()) return {};
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return {};  // no network shares here
    if (HasDrive(path)) {
        const std::string root = DriveRoot(path[0]);
        if (root.empty()) return {};
        std::string_view rest = path.substr(2);
        if (!rest.empty() && IsSeparator(rest[0])) return Resolve(root, WindowsComponents(rest), matchCase);
        // "C:name" is relative to the current directory when that lies on C:.
        const std::string cwd = CurrentHostDirectory();
        const DriveMatch cwdDrive = DriveOf(cwd);
        if (cwdDrive.letter == Upper(path[0])) {
            auto parts = BelowRoot(cwd, cwdDrive);
            for (auto& p : WindowsComponents(rest)) parts.push_back(std::move(p));
            return Resolve(root, parts, matchCase);
        }
        return Resolve(root, WindowsComponents(rest), matchCase);
    }
    const std::string cwd = CurrentHostDirectory();
    const DriveMatch cwdDrive = DriveOf(cwd);
    if (IsSeparator(path[0])) {
        // Rooted on the current drive.
        return Resolve(cwdDrive.letter ? cwdDrive.root : std::string("/"), WindowsComponents(path), matchCase);
    }
    // Relative to the current folder, on its drive: ".." stops at the
    // drive's root as it does for absolute paths.
    auto parts = cwdDrive.letter ? BelowRoot(cwd, cwdDrive) : SplitComponents(cwd);
    for (auto& p : WindowsComponents(path)) parts.push_back(std::move(p));
    return Resolve(cwdDrive.letter ? cwdDrive.root : std::string("/"), parts, matchCase);
}

}  // namespace

std::string HostPath(std::string_view path) { return ResolvePath(path, true); }

const std::string& SpelledHostPathRef(std::string_view path) {
    // A path from a drive's root depends only on its text and the drive's
    // folder, so each thread keeps the last answer: profile calls name the
    // same file again and again.
    struct Last {
        std::string windows, root, host;
    };
    thread_local Last last;
    thread_local std::string other;
    if (HasDrive(path) && path.size() >= 3 && IsSeparator(path[2])) {
        const std::string& root = CachedDriveRoot(Upper(path[0]));
        if (root.empty()) {
            other.clear();
            return other;
        }
        if (last.windows == path && last.root == root) return last.host;
        std::string host = ResolvePath(path, false);
        last.windows = path;
        last.root = root;
        last.host = std::move(host);
        return last.host;
    }
    other = ResolvePath(path, false);
    return other;
}

std::string SpelledHostPath(std::string_view path) { return SpelledHostPathRef(path); }

std::string WindowsPath(std::string_view hostPath) {
    std::string host(hostPath);
    if (host.empty() || host[0] != '/') host = CurrentHostDirectory() + "/" + host;
    const DriveMatch drive = DriveOf(host);
    if (drive.letter == 0) return {};
    std::string out{drive.letter, ':'};
    for (const auto& part : BelowRoot(host, drive)) {
        out += '\\';
        out += WindowsNameOf(part);
    }
    if (out.size() == 2) out += "\\";
    return out;
}

std::string WindowsDirectory() {
    const std::string root = DriveRoot('C');
    DriveCache& c = CacheOf('C');
    if (c.madeWindows != root) {
        if (MakeOwnFolders(root + "/WINDOWS")) c.madeWindows = root;
    }
    return "C:\\WINDOWS";
}

}  // namespace platform::kernel
