#include "kernel/hostpath.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <strings.h>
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

// The components of a caller's Windows path. Windows ignores trailing dots
// and blanks of a name ("FILE." is FILE); host names keep theirs.
std::vector<std::string> WindowsComponents(std::string_view p) {
    auto parts = SplitComponents(p);
    for (auto& part : parts) {
        if (part.find_first_not_of('.') == std::string::npos) continue;
        while (part.back() == '.' || part.back() == ' ') part.pop_back();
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
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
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

std::string HostPath(std::string_view path) {
    if (path.empty()) return {};
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return {};  // no network shares here
    if (HasDrive(path)) {
        const std::string root = DriveRoot(path[0]);
        if (root.empty()) return {};
        std::string_view rest = path.substr(2);
        if (!rest.empty() && IsSeparator(rest[0])) return Resolve(root, WindowsComponents(rest));
        // "C:name" is relative to the current directory when that lies on C:.
        const std::string cwdWin = WindowsPath(CurrentHostDirectory());
        if (HasDrive(cwdWin) && std::toupper(static_cast<unsigned char>(cwdWin[0])) ==
                                    std::toupper(static_cast<unsigned char>(path[0]))) {
            auto parts = SplitComponents(cwdWin.substr(2));
            for (auto& p : WindowsComponents(rest)) parts.push_back(std::move(p));
            return Resolve(root, parts);
        }
        return Resolve(root, WindowsComponents(rest));
    }
    const std::string cwd = CurrentHostDirectory();
    if (IsSeparator(path[0])) {
        // Rooted on the current drive.
        const std::string cwdWin = WindowsPath(cwd);
        const std::string root = HasDrive(cwdWin) ? DriveRoot(cwdWin[0]) : std::string("/");
        return Resolve(root.empty() ? std::string("/") : root, WindowsComponents(path));
    }
    // Relative to the current folder, on its drive: ".." stops at the
    // drive's root as it does for absolute paths.
    const std::string cwdWin = WindowsPath(cwd);
    const std::string root = HasDrive(cwdWin) ? DriveRoot(cwdWin[0]) : std::string();
    auto parts = root.empty() ? SplitComponents(cwd) : SplitComponents(cwdWin.substr(2));
    for (auto& p : WindowsComponents(path)) parts.push_back(std::move(p));
    return Resolve(root.empty() ? std::string("/") : root, parts);
}

std::string WindowsPath(std::string_view hostPath) {
    std::string host(hostPath);
    if (host.empty() || host[0] != '/') host = CurrentHostDirectory() + "/" + host;
    // The most specific drive whose folder holds the path names it.
    char bestDrive = 0;
    std::size_t bestLen = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string root = DriveRoot(letter);
        if (root.empty()) continue;
        const bool inside = root == "/" || host == root ||
                            (host.size() > root.size() && host.compare(0, root.size(), root) == 0 &&
                             host[root.size()] == '/');
        const std::size_t len = root == "/" ? 0 : root.size();
        if (inside && (bestDrive == 0 || len > bestLen)) {
            bestDrive = letter;
            bestLen = len;
        }
    }
    if (bestDrive == 0) return {};
    std::string rest = host.substr(bestLen);
    std::string out{bestDrive, ':'};
    for (const auto& part : SplitComponents(rest)) out += "\\" + part;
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
