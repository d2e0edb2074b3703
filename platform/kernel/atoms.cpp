// Atom tables. The global table lives in the object registry, so every
// process of the namespace sees the same atoms; like Windows' global atoms
// they stay until deleted (or until the last process of the namespace ends),
// whoever added them. The local table is the process's own.
#include "kernel/objectregistry.h"

#include <platform/kernel.h>
#include <platform/sync.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform::kernel {
namespace {

using registry::AtomSlot;
using registry::kAtomCount;
using registry::kMaxAtomName;

constexpr WORD kFirstStringAtom = 0xC000;

// Upper case in code page 1252, for comparing names without regard to case.
unsigned char Fold(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

bool SameName(const AtomSlot& a, const char* name, size_t length) {
    if (a.length != length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (Fold(static_cast<unsigned char>(a.name[i])) != Fold(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

// What an atom argument names: an integer atom, a string, or nothing valid.
struct Parsed {
    bool valid = false;
    WORD integer = 0;  // nonzero for integer atoms
    const char* text = nullptr;
    size_t length = 0;
};

Parsed Parse(LPCSTR s) {
    Parsed p;
    if (IS_INTRESOURCE(s)) {
        const auto value = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(s));
        p.valid = value != 0 && value < kFirstStringAtom;
        p.integer = value;
        return p;
    }
    const size_t length = std::strlen(s);
    if (length >= 2 && s[0] == '#') {
        bool digits = true;
        unsigned long value = 0;
        for (size_t i = 1; i < length && digits; ++i) {
            digits = s[i] >= '0' && s[i] <= '9';
            if (digits && value < 0x10000) value = value * 10 + static_cast<unsigned long>(s[i] - '0');
        }
        if (digits) {
            p.valid = value != 0 && value < kFirstStringAtom;
            p.integer = static_cast<WORD>(value);
            return p;
        }
    }
    p.valid = length > 0 && length <= kMaxAtomName;
    p.text = s;
    p.length = length;
    return p;
}

// An atom table and the count of its slots that were ever used, so that
// look-ups stay within them.
struct Table {
    AtomSlot* atoms;
    std::uint32_t* high;
};

ATOM Add(Table table, LPCSTR s) {
    const Parsed p = Parse(s);
    if (!p.valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (p.integer) return p.integer;
    AtomSlot* free = nullptr;
    for (std::uint32_t i = 0; i < std::min(*table.high, kAtomCount); ++i) {
        AtomSlot& a = table.atoms[i];
        if (a.refs == 0) {
            if (!free) free = &a;
            continue;
        }
        if (SameName(a, p.text, p.length)) {
            if (a.refs < 0xFFFF) ++a.refs;
            return static_cast<ATOM>(kFirstStringAtom + i);
        }
    }
    if (!free && *table.high < kAtomCount) free = &table.atoms[(*table.high)++];
    if (!free) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    free->refs = 1;
    free->length = static_cast<std::uint8_t>(p.length);
    std::memcpy(free->name, p.text, p.length);
    free->name[p.length] = 0;
    return static_cast<ATOM>(kFirstStringAtom + (free - table.atoms));
}

ATOM Find(Table table, LPCSTR s) {
    const Parsed p = Parse(s);
    if (!p.valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (p.integer) return p.integer;
    for (std::uint32_t i = 0; i < std::min(*table.high, kAtomCount); ++i) {
        const AtomSlot& a = table.atoms[i];
        if (a.refs && SameName(a, p.text, p.length)) return static_cast<ATOM>(kFirstStringAtom + i);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
}

UINT GetName(Table table, ATOM atom, LPSTR buffer, int size) {
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    char integer[8];
    const char* text;
    if (atom == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (atom < kFirstStringAtom) {
        std::snprintf(integer, sizeof integer, "#%u", static_cast<unsigned>(atom));
        text = integer;
    } else {
        const AtomSlot& a = table.atoms[atom - kFirstStringAtom];
        if (a.refs == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        text = a.name;
    }
    // The global table is shared memory any process of the user can write:
    // a name ends at its field's end at the latest.
    const size_t n = std::min(strnlen(text, sizeof(AtomSlot::name)), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

ATOM Delete(Table table, ATOM atom) {
    if (atom != 0 && atom < kFirstStringAtom) return 0;
    if (atom != 0) {
        AtomSlot& a = table.atoms[atom - kFirstStringAtom];
        if (a.refs != 0) {
            if (--a.refs == 0) a = AtomSlot{};
            return 0;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return atom;
}

struct LocalTable {
    std::mutex lock;
    std::vector<AtomSlot> atoms = std::vector<AtomSlot>(kAtomCount);
    std::uint32_t high = 0;
};

LocalTable& Local() {
    static LocalTable* table = new LocalTable;
    return *table;
}

// Runs `f` on the global table with the registry lock held.
template <class R, class F>
R WithGlobal(R failed, F f) {
    registry::Lock lock;
    if (!lock.Ok()) return failed;
    return f(Table{lock->atoms, &lock->atomHigh});
}

template <class F>
auto WithLocal(F f) {
    LocalTable& t = Local();
    std::lock_guard<std::mutex> guard(t.lock);
    return f(Table{t.atoms.data(), &t.high});
}

}  // namespace
}  // namespace platform::kernel

using namespace platform::kernel;

ATOM GlobalAddAtom(LPCSTR lpString) {
    if (!lpString) return 0;
    return WithGlobal<ATOM>(0, [&](Table t) { return Add(t, lpString); });
}

ATOM GlobalFindAtom(LPCSTR lpString) {
    if (!lpString) return 0;
    return WithGlobal<ATOM>(0, [&](Table t) { return Find(t, lpString); });
}

UINT GlobalGetAtomName(ATOM nAtom, LPSTR lpBuffer, int nSize) {
    return WithGlobal<UINT>(0, [&](Table t) { return GetName(t, nAtom, lpBuffer, nSize); });
}

ATOM GlobalDeleteAtom(ATOM nAtom) {
    return WithGlobal<ATOM>(nAtom, [&](Table t) { return Delete(t, nAtom); });
}

ATOM AddAtom(LPCSTR lpString) {
    if (!lpString) return 0;
    return WithLocal([&](Table t) { return Add(t, lpString); });
}

ATOM FindAtom(LPCSTR lpString) {
    if (!lpString) return 0;
    return WithLocal([&](Table t) { return Find(t, lpString); });
}

UINT GetAtomName(ATOM nAtom, LPSTR lpBuffer, int nSize) {
    return WithLocal([&](Table t) { return GetName(t, nAtom, lpBuffer, nSize); });
}

ATOM DeleteAtom(ATOM nAtom) {
    return WithLocal([&](Table t) { return Delete(t, nAtom); });
}

BOOL InitAtomTable(DWORD) { return TRUE; }
