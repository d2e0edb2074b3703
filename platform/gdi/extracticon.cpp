// ExtractIcon on Linux: a suite module carries its icons as resources; any
// other program is known to the desktop by its XDG desktop entry, whose Icon
// names a PNG (a path, or a name under the hicolor theme or pixmaps).
// Desktop entries and PNG files are outside input.
#include <platform/gdi.h>
#include <platform/kernel.h>
#include <platform/module.h>
#include <platform/shellicon.h>
#include <platform/user.h>

#include "kernel/hostpath.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The highest integer id ModuleIconIds tries, and the limit ExtractIconA passes when only a count
// is wanted. It lies well below the WORD maximum, so the id loop ends instead of wrapping from
// 65535 to 0.
constexpr WORD kMaxIconId = 0x7fff;
// Checked before the pixel buffer is allocated: at 4 bytes a pixel, 1024 by 1024 caps that buffer
// at 4 MiB.
constexpr unsigned kMaxPngSide = 1024;

// A variable that is set but empty counts as unset, so it also gives the fallback.
std::string Env(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : fallback;
}

// The order is the priority, since the searches over this list stop at their first hit: the user's
// folder comes before the system ones. Empty parts of the list are dropped, so /a::/b adds just /a
// and /b.
std::vector<std::string> DataDirs() {
    std::vector<std::string> dirs;
    const char* home = std::getenv("HOME");
    dirs.push_back(Env("XDG_DATA_HOME", home != nullptr ? std::string(home) + "/.local/share" : ""));
    const std::string list = Env("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    size_t start = 0;
    while (start <= list.size()) {
        const size_t colon = list.find(':', start);
        const std::string d = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!d.empty()) dirs.push_back(d);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return dirs;
}

// Gives the absolute path with links resolved, or an empty string when the path does not resolve.
// The program asked about and the one an entry starts both pass through here, so a link in
// /usr/bin and its target compare equal. With a null buffer realpath allocates the result, which
// is freed here.
std::string RealPath(const std::string& path) {
    char* r = realpath(path.c_str(), nullptr);
    if (r == nullptr) return "";
    std::string s = r;
    std::free(r);
    return s;
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The program a desktop entry's Exec value starts: its first word, with the
// entry's quoting rules, found on PATH when it has no slash.
std::string ExecProgram(const std::string& exec) {
    std::string word;
    size_t i = 0;
    while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
    if (i < exec.size() && exec[i] == '"') {
        // Inside quotes a space belongs to the word, and a backslash takes the next character as
        // it is. The value "/opt/my app/run" %f gives /opt/my app/run.
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            word += exec[i];
        }
    } else {
        while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') word += exec[i++];
    }
    if (word.empty()) return "";
    if (word.find('/') != std::string::npos) return RealPath(word);
    const std::string path = Env("PATH", "/usr/local/bin:/usr/bin:/bin");
    size_t start = 0;
    while (start <= path.size()) {
        const size_t colon = path.find(':', start);
        const std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // The first executable hit in PATH order wins, and is resolved so that it can be compared
        // with the resolved program path.
        if (!dir.empty() && access((dir + "/" + word).c_str(), X_OK) == 0) return RealPath(dir + "/" + word);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return "";
}

struct Entry {
    std::string exec, tryExec, icon;
};

// Fills in the raw values; a key that is absent leaves its field empty, and a repeated key keeps
// its last value. Keys must match exactly, so a translated Icon[de] is passed over. False means
// the file could not be opened.
bool ReadEntry(const std::string& file, Entry& out) {
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    bool inMain = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // Other groups, such as desktop actions, can have an Exec and Icon of their own; only
            // those of the main group count.
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        std::string value = line.substr(eq + 1);
        while (!value.empty() && value[0] == ' ') value.erase(0, 1);
        if (key == "Exec") out.exec = value;
        else if (key == "TryExec") out.tryExec = value;
        else if (key == "Icon") out.icon = value;
    }
    return true;
}

// The Icon of the first entry (in data-folder order, then file names) that
// starts `program`; depth-limited, as group folders nest one level.
bool FindEntryIcon(const std::string& folder, const std::string& program, int depth, std::string& icon) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        // Leaves out hidden names and also . and .., which would lead the recursion back into this
        // folder or up to its parent.
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    closedir(dir);
    // readdir promises no order; sorting makes the first match the same on every run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // Called with depth 2, the search covers the folder, its subfolders and theirs, then
            // stops. The limit also ends a loop of links, because stat follows them.
            if (depth > 0 && FindEntryIcon(path, program, depth - 1, icon)) return true;
            continue;
        }
        // The length test must come first: for a shorter name size() - 8 would wrap and compare
        // would throw.
        if (name.size() < 8 || name.compare(name.size() - 8, 8, ".desktop") != 0) continue;
        Entry entry;
        if (!ReadEntry(path, entry) || entry.icon.empty()) continue;
        // ExecProgram gives an empty string for a program it cannot find. ExtractIconA never
        // passes an empty program, so such an entry cannot match by accident.
        if ((!entry.exec.empty() && ExecProgram(entry.exec) == program) ||
            (!entry.tryExec.empty() && ExecProgram(entry.tryExec) == program)) {
            icon = entry.icon;
            return true;
        }
    }
    return false;
}

// Needs a non-empty name, which FindEntryIcon ensures by skipping entries without an Icon. An
// absolute path is used as given; any other name containing a slash is refused, so a lookup stays
// inside the icon folders.
std::string IconFile(const std::string& icon) {
    if (icon[0] == '/') return IsFile(icon) ? icon : "";
    if (icon.find('/') != std::string::npos) return "";
    const std::string file = icon.size() > 4 && icon.compare(icon.size() - 4, 4, ".png") == 0 ? icon : icon + ".png";
    std::vector<std::string> bases;
    if (const char* home = std::getenv("HOME")) bases.push_back(std::string(home) + "/.icons");
    for (const std::string& d : DataDirs()) bases.push_back(d + "/icons");
    for (const std::string& base : bases) {
        // Sizes are tried in this order within one base folder before the next base is looked at,
        // so a 16x16 icon in the user's folder beats a 32x32 one in a system folder.
        for (const char* size : {"32x32", "48x48", "64x64", "24x24", "128x128", "256x256", "16x16", "512x512"}) {
            const std::string p = base + "/hicolor/" + size + "/apps/" + file;
            if (IsFile(p)) return p;
        }
    }
    for (const std::string& d : DataDirs()) {
        if (IsFile(d + "/pixmaps/" + file)) return d + "/pixmaps/" + file;
    }
    return IsFile("/usr/share/pixmaps/" + file) ? "/usr/share/pixmaps/" + file : "";
}

HICON IconFromPng(const std::string& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return nullptr;
    if (image.width == 0 || image.height == 0 || image.width > kMaxPngSide || image.height > kMaxPngSide) {
        png_image_free(&image);
        return nullptr;
    }
    // libpng converts whatever the file holds to 8-bit blue, green, red, alpha, so the code below
    // can count on 4 bytes a pixel with alpha at offset 3.
    image.format = PNG_FORMAT_BGRA;
    std::vector<BYTE> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    // Rows top first, as CreateBitmap takes them; the mask keeps every
    // pixel (the colour's alpha carries the transparency).
    HBITMAP color = CreateBitmap(w, h, 1, 32, pixels.data());
    // Mask rows are padded to whole 16-bit words: a width of 16 takes 2 bytes, 17 takes 4.
    const int maskStride = ((w + 15) / 16) * 2;
    std::vector<BYTE> maskBits(static_cast<size_t>(maskStride) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Fully transparent pixels get their mask bit set, leftmost pixel in the highest bit:
            // x = 10 is bit 0x20 of byte 1. Partly transparent ones leave it clear.
            if (pixels[(static_cast<size_t>(y) * w + x) * 4 + 3] == 0) maskBits[y * maskStride + x / 8] |= 0x80 >> (x % 8);
        }
    }
    HBITMAP mask = CreateBitmap(w, h, 1, 1, maskBits.data());
    HICON icon = nullptr;
    if (color != nullptr && mask != nullptr) {
        ICONINFO info{TRUE, 0, 0, mask, color};
        icon = CreateIconIndirect(&info);
    }
    if (color != nullptr) DeleteObject(color);
    if (mask != nullptr) DeleteObject(mask);
    return icon;
}

// The group-icon ids of a suite module, lowest first, up to `limit` of them.
std::vector<WORD> ModuleIconIds(HMODULE module, size_t limit) {
    std::vector<WORD> ids;
    // Ids are probed one by one from 1, so the result is in ascending order, and the scan ends as
    // soon as enough are found. Icons stored under a string name are not seen.
    for (WORD id = 1; id <= kMaxIconId && ids.size() < limit; ++id) {
        if (FindResourceA(module, MAKEINTRESOURCE(id), MAKEINTRESOURCE(14)) != nullptr) ids.push_back(id);
    }
    return ids;
}

}  // namespace

HICON ExtractIconA(HINSTANCE, LPCSTR lpszExeFileName, UINT nIconIndex) {
    if (lpszExeFileName == nullptr || *lpszExeFileName == '\0') return nullptr;
    // An index of -1 asks for the number of icons, which is returned in place of a handle.
    const bool count = nIconIndex == static_cast<UINT>(-1);
    if (HMODULE module = LoadLibraryExA(lpszExeFileName, nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        // Only as many ids as the index needs are collected: index 2 needs three. The addition
        // cannot wrap, because the largest UINT is the count request.
        const std::vector<WORD> ids = ModuleIconIds(module, count ? kMaxIconId : nIconIndex + 1);
        HICON icon = nullptr;
        if (count) {
            icon = reinterpret_cast<HICON>(static_cast<UINT_PTR>(ids.size()));
        } else if (nIconIndex < ids.size()) {
            icon = LoadIconA(module, MAKEINTRESOURCE(ids[nIconIndex]));
        }
        FreeLibrary(module);
        // A module without icons, or without one at this index, falls through to the desktop entry
        // lookup.
        if (count ? ids.size() > 0 : icon != nullptr) return icon;
    }
    const std::string host = RealPath(platform::kernel::HostPath(lpszExeFileName));
    if (host.empty() || !IsFile(host)) return nullptr;
    std::string icon;
    for (const std::string& d : DataDirs()) {
        if (FindEntryIcon(d + "/applications", host, 2, icon)) break;
    }
    if (icon.empty()) return nullptr;
    const std::string file = IconFile(icon);
    if (file.empty()) return nullptr;
    // A desktop entry supplies one icon, so the count is 1 and only index 0 gives a handle. The
    // count rests on the file being there; the PNG is not decoded for it.
    if (count) return reinterpret_cast<HICON>(static_cast<UINT_PTR>(1));
    return nIconIndex == 0 ? IconFromPng(file) : nullptr;
}
