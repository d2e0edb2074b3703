// Version information: GetFileVersionInfoSize, GetFileVersionInfo and
// VerQueryValue on the VS_VERSIONINFO resource of a module's file.
//
// The file is read, not loaded: its ".tvrsrc" section holds the resource
// blob, so the version of any of the suite's files can be had without
// running its code. What a file holds is outside input and is checked.
#include "kernel/module_internal.h"

#include "kernel/resource_text.h"
#include "kernel/hostpath.h"

#include <platform/kernel.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace platform::kernel {
namespace {

constexpr std::uint32_t kAnsiMagic = 0x4e415654;  // "TVAN": the 8-bit copy area follows
// The VS_VERSIONINFO resource of a file, or false with the last error set.
bool ReadVersionResource(LPCSTR fileName, std::vector<std::uint8_t>* out) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::string_view name(fileName);
    const std::string host = name.find_first_of("\\/:") != std::string_view::npos ? HostPath(name)
                                                                                    : ResolveModuleFile(name);
    if (host.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::vector<std::uint8_t> section;
    if (!ReadResourceSection(host, &section)) {
        // A file that is no module has no resources to speak of.
        if (GetLastError() == ERROR_BAD_EXE_FORMAT) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    return FindVersionResource(section, out);
}

std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

std::size_t AnsiAreaSize(std::size_t raw) { return raw / 2 + 16; }

std::size_t FullSize(std::size_t raw) { return Align4(raw) + 8 + AnsiAreaSize(raw); }

std::uint16_t Word(const std::uint8_t* p) {
    std::uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}

// One node of the version tree: [wLength, wValueLength, wType, key, value, children].
struct Node {
    std::size_t start = 0;
    std::size_t end = 0;  // start + wLength
    std::uint16_t valueLength = 0;
    std::uint16_t type = 0;
    std::size_t keyStart = 0;
    std::size_t keyChars = 0;
    std::size_t valueStart = 0;
    std::size_t childrenStart = 0;
};

bool ParseNode(const std::uint8_t* b, std::size_t start, std::size_t limit, Node* n) {
    if (start + 6 > limit) return false;
    const std::uint16_t length = Word(b + start);
    if (length < 6 || start + length > limit) return false;
    n->start = start;
    n->end = start + length;
    n->valueLength = Word(b + start + 2);
    n->type = Word(b + start + 4);
    n->keyStart = start + 6;
    std::size_t p = n->keyStart;
    while (true) {
        if (p + 2 > n->end) return false;
        if (Word(b + p) == 0) break;
        p += 2;
    }
    n->keyChars = (p - n->keyStart) / 2;
    n->valueStart = Align4(p + 2);
    const std::size_t valueBytes = n->type == 1 ? std::size_t(n->valueLength) * 2 : n->valueLength;
    if (n->valueStart + valueBytes > n->end) {
        if (valueBytes != 0) return false;
        n->valueStart = n->end;
    }
    n->childrenStart = std::min(Align4(n->valueStart + valueBytes), n->end);
    return true;
}

bool KeyEquals(const std::uint8_t* b, const Node& n, std::string_view key) {
    if (n.keyChars != key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = static_cast<char>(resource_text::FromUtf16(Word(b + n.keyStart + 2 * i)));
        if (std::toupper(static_cast<unsigned char>(c)) != std::toupper(static_cast<unsigned char>(key[i])))
            return false;
    }
    return true;
}

}  // namespace

bool FindVersionResource(std::span<const std::uint8_t> section, std::vector<std::uint8_t>* out) {
    const auto blobs = SectionBlobs(section);
    for (const auto& v : blobs) {
        for (std::uint32_t i = 0; i < v.Count(); ++i) {
            const rsrc::Entry* e = v.EntryAt(i);
            if (e->type != 16) continue;
            const auto data = v.Data(*e);
            if (data.size() < 6) continue;
            out->assign(data.begin(), data.end());
            return true;
        }
    }
    SetLastError(blobs.empty() ? ERROR_RESOURCE_DATA_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
}

std::vector<std::uint8_t> MakeVersionBlock(const std::vector<std::uint8_t>& resource) {
    // VerQueryValue finds everything from the root's length, so the block
    // always starts with a whole root node: an empty one for a resource too
    // short to hold one.
    static const std::vector<std::uint8_t> kEmptyRoot = {8, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t>& raw = resource.size() < kEmptyRoot.size() ? kEmptyRoot : resource;
    std::vector<std::uint8_t> full(FullSize(raw.size()), 0);
    std::memcpy(full.data(), raw.data(), raw.size());
    // The root's length is what the tree claims; keep it within the data.
    std::size_t rootLength = Word(full.data());
    if (rootLength > raw.size() || rootLength < kEmptyRoot.size()) {
        rootLength = raw.size();
        const auto fixed = static_cast<std::uint16_t>(rootLength);
        std::memcpy(full.data(), &fixed, 2);
    }
    const std::uint32_t magic = kAnsiMagic;
    const auto area = static_cast<std::uint32_t>(AnsiAreaSize(rootLength));
    std::memcpy(full.data() + Align4(rootLength), &magic, 4);
    std::memcpy(full.data() + Align4(rootLength) + 4, &area, 4);
    return full;
}

}  // namespace platform::kernel

using namespace platform::kernel;

DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle) *lpdwHandle = 0;
    std::vector<std::uint8_t> raw;
    if (!ReadVersionResource(lptstrFilename, &raw)) return 0;
    return static_cast<DWORD>(FullSize(raw.size()));
}

BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    if (!lpData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::uint8_t> raw;
    if (!ReadVersionResource(lptstrFilename, &raw)) return FALSE;
    const std::vector<std::uint8_t> full = MakeVersionBlock(raw);
    std::memcpy(lpData, full.data(), std::min<std::size_t>(dwLen, full.size()));
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (!pBlock || !lpSubBlock || !lplpBuffer) return FALSE;
    auto* b = static_cast<std::uint8_t*>(const_cast<void*>(pBlock));
    const std::size_t rootLength = Word(b);
    Node node;
    if (!ParseNode(b, 0, rootLength, &node)) return FALSE;
    std::string_view path(lpSubBlock);
    while (!path.empty()) {
        while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
        if (path.empty()) break;
        const auto sep = path.find('\\');
        const std::string_view key = path.substr(0, sep);
        path = sep == std::string_view::npos ? std::string_view() : path.substr(sep);
        bool found = false;
        Node child;
        for (std::size_t p = node.childrenStart; p < node.end;) {
            if (!ParseNode(b, p, node.end, &child)) return FALSE;
            if (KeyEquals(b, child, key)) {
                found = true;
                break;
            }
            p = Align4(child.end);
        }
        if (!found) return FALSE;
        node = child;
    }
    if (node.valueLength == 0) return FALSE;
    if (node.type != 1) {
        *lplpBuffer = b + node.valueStart;
        if (puLen) *puLen = node.valueLength;
        return TRUE;
    }
    // Text: the 8-bit copy goes to the area behind the tree, at half the
    // offset of the UTF-16 text, so copies of different values never meet.
    const std::size_t areaAt = Align4(rootLength);
    std::uint32_t magic = 0;
    std::uint32_t areaSize = 0;
    std::memcpy(&magic, b + areaAt, 4);
    std::memcpy(&areaSize, b + areaAt + 4, 4);
    if (magic != kAnsiMagic) return FALSE;
    const std::size_t chars = node.valueLength;
    const std::size_t dst = node.valueStart / 2;
    if (dst + chars + 1 > areaSize) return FALSE;
    char* out = reinterpret_cast<char*>(b + areaAt + 8 + dst);
    std::size_t i = 0;
    for (; i < chars; ++i) {
        const std::uint16_t u = Word(b + node.valueStart + 2 * i);
        if (u == 0) break;
        out[i] = static_cast<char>(resource_text::FromUtf16(u));
    }
    out[i] = '\0';
    *lplpBuffer = out;
    if (puLen) *puLen = static_cast<UINT>(chars);
    return TRUE;
}
