// Resources compiled into a module: FindResource, LoadResource and the
// string tables.
#include "kernel/module_internal.h"

#include "kernel/resource_text.h"

#include <platform/kernel.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace platform::kernel {
namespace {

// A type or name as the caller gave it: an id, or an upper-case string.
struct Key {
    bool isId = false;
    WORD id = 0;
    std::string name;
};

Key MakeKey(LPCSTR p) {
    Key k;
    if (IS_INTRESOURCE(p)) {
        k.isId = true;
        k.id = LOWORD(reinterpret_cast<ULONG_PTR>(p));
        return k;
    }
    if (p[0] == '#') {
        k.isId = true;
        k.id = static_cast<WORD>(std::strtoul(p + 1, nullptr, 10));
        return k;
    }
    k.name = p;
    for (char& c : k.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

bool Matches(const rsrc::BlobView& v, std::uint32_t value, const Key& k) {
    if (value & rsrc::kNamedBit) return !k.isId && strcasecmp(std::string(v.Name(value)).c_str(), k.name.c_str()) == 0;
    return k.isId && value == k.id;
}

// The language a search without one prefers: neutral, then the user's
// (US English here), then any English, then whatever comes first.
int NeutralRank(WORD lang) {
    if (lang == 0) return 0;
    if (lang == 0x0409) return 1;
    if ((lang & 0x3ff) == LANG_ENGLISH) return 2;
    return 3;
}

int ExactRank(WORD lang, WORD wanted) {
    if (lang == wanted) return 0;
    if (lang == (wanted & 0x3ff)) return 1;  // primary language, neutral sublanguage
    if (lang == 0) return 2;
    return -1;
}

HRSRC Find(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto blobs = ModuleResources(module);
    if (blobs.empty()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const Key t = MakeKey(type);
    const Key n = MakeKey(name);
    bool typeSeen = false;
    bool nameSeen = false;
    const rsrc::Entry* best = nullptr;
    int bestRank = 99;
    for (const auto& v : blobs) {
        for (std::uint32_t i = 0; i < v.Count(); ++i) {
            const rsrc::Entry* e = v.EntryAt(i);
            if (!Matches(v, e->type, t)) continue;
            typeSeen = true;
            if (!Matches(v, e->name, n)) continue;
            nameSeen = true;
            const int rank = language == 0 ? NeutralRank(e->language) : ExactRank(e->language, language);
            if (rank >= 0 && rank < bestRank) {
                best = e;
                bestRank = rank;
            }
        }
    }
    if (!best) {
        SetLastError(!typeSeen   ? ERROR_RESOURCE_TYPE_NOT_FOUND
                     : !nameSeen ? ERROR_RESOURCE_NAME_NOT_FOUND
                                 : ERROR_RESOURCE_LANG_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<rsrc::Entry*>(best));
}

// String `index` of one string-table block; false when it is empty or the
// block is damaged.
bool StringInBlock(std::span<const std::uint8_t> data, UINT index, const std::uint16_t** text,
                   std::size_t* length) {
    std::size_t pos = 0;
    for (UINT i = 0; i < 16; ++i) {
        if (pos + 2 > data.size()) return false;
        std::uint16_t len;
        std::memcpy(&len, data.data() + pos, 2);
        pos += 2;
        if (pos + std::size_t(len) * 2 > data.size()) return false;
        if (i == index) {
            if (len == 0) return false;
            *text = reinterpret_cast<const std::uint16_t*>(data.data() + pos);
            *length = len;
            return true;
        }
        pos += std::size_t(len) * 2;
    }
    return false;
}

// The string `id` of a module as UTF-16 units (not terminated); false when
// the module holds no such string or it is empty. A module built from
// several scripts can hold one block of sixteen ids in more than one of
// them, each filling its own ids: every block of the id's number is looked
// at, in the language order a search without one prefers.
bool FindString(HINSTANCE module, UINT id, const std::uint16_t** text, std::size_t* length) {
    const Key type = MakeKey(RT_STRING);
    const Key block = MakeKey(MAKEINTRESOURCE(static_cast<WORD>((id >> 4) + 1)));
    const auto blobs = ModuleResources(module);
    for (int rank = 0; rank <= 3; ++rank) {
        for (const auto& v : blobs) {
            for (std::uint32_t i = 0; i < v.Count(); ++i) {
                const rsrc::Entry* e = v.EntryAt(i);
                if (!Matches(v, e->type, type) || !Matches(v, e->name, block) || NeutralRank(e->language) != rank)
                    continue;
                if (StringInBlock(v.Data(*e), id & 15, text, length)) return true;
            }
        }
    }
    return false;
}

}  // namespace
}  // namespace platform::kernel

using namespace platform::kernel;

HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) { return Find(hModule, lpType, lpName, 0); }

HRSRC FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage) {
    return Find(hModule, lpType, lpName, wLanguage);
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
    auto v = hResInfo ? FindResourceBlob(hResInfo) : std::nullopt;
    if (!v) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const auto* e = reinterpret_cast<const rsrc::Entry*>(hResInfo);
    if (std::uint64_t(e->dataOffset) + e->dataSize > v->Size()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return const_cast<std::uint8_t*>(v->Base() + e->dataOffset);
}

LPVOID LockResource(HGLOBAL hResData) { return hResData; }

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
    auto v = hResInfo ? FindResourceBlob(hResInfo) : std::nullopt;
    if (!v) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    return reinterpret_cast<const rsrc::Entry*>(hResInfo)->dataSize;
}

// Resources stay where the module holds them; there is nothing to free.
BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::uint16_t* text = nullptr;
    std::size_t length = 0;
    if (!FindString(hInstance, uID, &text, &length)) {
        lpBuffer[0] = '\0';
        return 0;
    }
    const std::size_t n = std::min(length, static_cast<std::size_t>(cchBufferMax - 1));
    for (std::size_t i = 0; i < n; ++i) {
        std::uint16_t u;
        std::memcpy(&u, text + i, 2);
        lpBuffer[i] = static_cast<char>(resource_text::FromUtf16(u));
    }
    lpBuffer[n] = '\0';
    return static_cast<int>(n);
}

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::uint16_t* text = nullptr;
    std::size_t length = 0;
    const bool found = FindString(hInstance, uID, &text, &length);
    if (cchBufferMax == 0) {
        // The string in place, read-only and not terminated.
        const WCHAR* where = found ? reinterpret_cast<const WCHAR*>(text) : nullptr;
        std::memcpy(lpBuffer, &where, sizeof where);
        return found ? static_cast<int>(length) : 0;
    }
    if (!found) {
        lpBuffer[0] = 0;
        return 0;
    }
    const std::size_t n = std::min(length, static_cast<std::size_t>(cchBufferMax - 1));
    std::memcpy(lpBuffer, text, n * 2);
    lpBuffer[n] = 0;
    return static_cast<int>(n);
}
