#include "kernel/hostpath.h"

#include "kernel/hostname.h"

#include <cctype>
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

// Joins components onto root, folding "." and ".." and matching case.
std::string Resolve(const std::string& root, const std::vector<std::string>& parts) {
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
        std::string entry = MatchEntry(path, part);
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

std::string DriveRoot(char letter) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (up < 'A' || up > 'Z') return {};
    const std::string var = std::string("TARVIC_DRIVE_") + up;
    std::string root;
    if (up == 'C') {
        const std::string home = EnvOr("HOME", "/tmp");
        const std::string data = EnvOr("XDG_DATA_HOME", home + "/.local/share");
        root = EnvOr(var.c_str(), data + "/tarvic/c");
        std::error_code ec;
        std::filesystem::create_directories(root, ec);
    } else if (up == 'Z') {
        root = EnvOr(var.c_str(), "/");
    } else {
        root = EnvOr(var.c_str(), "");
    }
    return root.empty() ? root : StripTrailingSlashes(root);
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

}  // namespace

std::string HostPath(std::string_view path) {
    if (path.empty()) return {};
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return {};  // no network shares here
    const std::string cwd = CurrentHostDirectory();
    const DriveMatch cwdDrive = DriveOf(cwd);
    if (HasDrive(path)) {
        const std::string root = DriveRoot(path[0]);
        if (root.empty()) return {};
        std::string_view rest = path.substr(2);
        if (!rest.empty() && IsSeparator(rest[0])) return Resolve(root, WindowsComponents(rest));
        // "C:name" is relative to the current directory when that lies on C:.
        if (cwdDrive.letter == Upper(path[0])) {
            auto parts = BelowRoot(cwd, cwdDrive);
            for (auto& p : WindowsComponents(rest)) parts.push_back(std::move(p));
            return Resolve(root, parts);
        }
        return Resolve(root, WindowsComponents(rest));
    }
    if (IsSeparator(path[0])) {
        // Rooted on the current drive.
        return Resolve(cwdDrive.letter ? cwdDrive.root : std::string("/"), WindowsComponents(path));
    }
    // Relative to the current folder, on its drive: ".." stops at the
    // drive's root as it does for absolute paths.
    auto parts = cwdDrive.letter ? BelowRoot(cwd, cwdDrive) : SplitComponents(cwd);
    for (auto& p : WindowsComponents(path)) parts.push_back(std::move(p));
    return Resolve(cwdDrive.letter ? cwdDrive.root : std::string("/"), parts);
}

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
    std::error_code ec;
    std::filesystem::create_directories(root + "/WINDOWS", ec);
    return "C:\\WINDOWS";
}

}  // namespace platform::kernel
