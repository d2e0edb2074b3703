// Task memory and BSTRs.
//
// A BSTR points at UTF-16 text; the four bytes before it hold the text's
// length in bytes and two zero bytes follow it, so a BSTR is also a
// terminated wide string.
#include <platform/com.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Task memory goes straight to the C heap, with a request for zero bytes raised to one so that
// null means only that memory ran out. Every BSTR made here comes from one allocator that writes
// the count, the text and the terminator. Freeing and measuring step back over that count, so they
// accept only null or a pointer such an allocation returned. The ANSI helpers convert in two
// passes, first to measure and then to fill.
STDAPI_(LPVOID) CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb == 0 ? 1 : cb); }

// A size of zero keeps a one-byte block, as plain realloc may free the block instead.
STDAPI_(LPVOID) CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return std::realloc(pv, cb == 0 ? 1 : cb); }

STDAPI_(void) CoTaskMemFree(LPVOID pv) { std::free(pv); }

namespace {

size_t WideLength(const OLECHAR* psz) {
    size_t n = 0;
    while (psz[n] != 0) {
        ++n;
    }
    return n;
}

// Room for the count, `bytes` of text and the terminator; the text is
// copied when given, else zeroed.
BSTR AllocBytes(const void* data, size_t bytes) {
    if (bytes > 0x7FFFFFF0u) {
        return nullptr;
    }
    auto* block = static_cast<BYTE*>(std::malloc(sizeof(DWORD) + bytes + sizeof(OLECHAR) + 1));
    if (block == nullptr) {
        return nullptr;
    }
    DWORD count = static_cast<DWORD>(bytes);
    std::memcpy(block, &count, sizeof count);
    BYTE* text = block + sizeof(DWORD);
    if (data != nullptr) {
        std::memcpy(text, data, bytes);
    } else {
        std::memset(text, 0, bytes);
    }
    // The extra zero byte serves odd byte counts: after 3 bytes of text, bytes 3 to 5 are cleared,
    // so the whole unit at bytes 4 and 5 reads as the terminator.
    std::memset(text + bytes, 0, sizeof(OLECHAR) + 1);
    return reinterpret_cast<BSTR>(text);
}

}  // namespace

STDAPI_(BSTR) SysAllocString(const OLECHAR* psz) {
    if (psz == nullptr) {
        return nullptr;
    }
    return AllocBytes(psz, WideLength(psz) * sizeof(OLECHAR));
}

STDAPI_(BSTR) SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    return AllocBytes(strIn, static_cast<size_t>(ui) * sizeof(OLECHAR));
}

STDAPI_(BSTR) SysAllocStringByteLen(LPCSTR psz, UINT len) { return AllocBytes(psz, len); }

STDAPI_(BOOL) SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (pbstr == nullptr) {
        return FALSE;
    }
    // The copy is made before the old string goes, so psz may point into *pbstr, and a failed
    // allocation leaves the old string in place. A null psz leaves *pbstr null and counts as
    // success.
    BSTR fresh = SysAllocString(psz);
    if (fresh == nullptr && psz != nullptr) {
        return FALSE;
    }
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

STDAPI_(void) SysFreeString(BSTR bstrString) {
    if (bstrString != nullptr) {
        std::free(reinterpret_cast<BYTE*>(bstrString) - sizeof(DWORD));
    }
}

STDAPI_(UINT) SysStringByteLen(BSTR bstr) {
    if (bstr == nullptr) {
        return 0;
    }
    DWORD count;
    std::memcpy(&count, reinterpret_cast<BYTE*>(bstr) - sizeof(DWORD), sizeof count);
    return count;
}

STDAPI_(UINT) SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(OLECHAR); }

TVCOM_API BSTR TvSysAllocStringA(LPCSTR psz) {
    if (psz == nullptr) {
        return nullptr;
    }
    int n = MultiByteToWideChar(CP_ACP, 0, psz, -1, nullptr, 0);
    if (n <= 0) {
        return SysAllocStringLen(nullptr, 0);
    }
    // The length -1 made n count the terminator: "abc" gives 4, so 3 units are allocated and the
    // second pass writes its zero into the terminator's room.
    BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(n - 1));
    if (b != nullptr) {
        MultiByteToWideChar(CP_ACP, 0, psz, -1, reinterpret_cast<LPWSTR>(b), n);
    }
    return b;
}

TVCOM_API int TvBstrToA(BSTR bstr, LPSTR buffer, int cbBuffer) {
    int len = static_cast<int>(SysStringLen(bstr));
    int needed = len == 0 ? 0
                          : WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(bstr), len, nullptr, 0, nullptr,
                                                nullptr);
    if (needed < 0) {
        needed = 0;
    }
    if (buffer == nullptr || cbBuffer <= 0) {
        // A size query counts the terminator, while the copying path returns the bytes written
        // without it.
        return needed + 1;
    }
    // Converted whole, then cut to the buffer: a long text keeps its start.
    std::string text(static_cast<size_t>(needed), '\0');
    if (needed > 0) {
        WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(bstr), len, text.data(), needed, nullptr, nullptr);
    }
    // One byte stays free for the terminator: 5 bytes into a buffer of 4 copies 3.
    int n = needed < cbBuffer - 1 ? needed : cbBuffer - 1;
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

TVCOM_API void TvClearExcepInfo(EXCEPINFO* pExcepInfo) {
    if (pExcepInfo == nullptr) {
        return;
    }
    SysFreeString(pExcepInfo->bstrSource);
    SysFreeString(pExcepInfo->bstrDescription);
    SysFreeString(pExcepInfo->bstrHelpFile);
    // Zeroing drops the freed pointers, so clearing twice is harmless.
    std::memset(pExcepInfo, 0, sizeof *pExcepInfo);
}
