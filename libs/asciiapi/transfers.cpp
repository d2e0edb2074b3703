// File transfer requests: a mode text becomes the options of a transfer
// handle of tvasciixfer, whose protocol blocks travel to the terminal as one
// request; the terminal unpacks a request into its own handle.
#include "atapi_internal.h"
#include "transfer_mode.h"

#include <tvtoolbox.h>

#include <algorithm>
#include <array>
#include <string>

#if __has_include(<tvasciixfer.h>)
#include <tvasciixfer.h>
// Without this define a request is still checked and its mode parsed, but sending and unpacking
// both answer ATAPI_ERR_UNDELIVERED.
#define TV_ATAPI_TRANSFERS 1
#endif

using namespace tvasciiapi;

namespace {

void Trace(const char* line) {
    OutputDebugStringA(line);
    OutputDebugStringA("\r\n");
}

// The transfer block's texts: the first ends inside the block, then the
// second; false when either runs past the size word or the size word is
// not what the texts make it.
bool ReadTexts(const unsigned char* block, std::uint32_t size, std::size_t* first, std::size_t* second) {
    // The subtraction below is unsigned, so a size word under the fixed part would wrap to an
    // enormous room.
    if (size < ATAPI_XFER_FIXED) return false;
    const char* p = reinterpret_cast<const char*>(block);
    const std::size_t room = size - ATAPI_XFER_FIXED;  // L1 + L2 at most
    *first = strnlen(p + 4, room + 1);
    // The search covers one byte more than the room, so a result above the room means no
    // terminator was found in time. With a room of 10 and a first text of 5, the second may take
    // up to 5.
    if (*first > room) return false;
    *second = strnlen(p + 5 + *first, room - *first + 1);
    if (*second > room - *first) return false;
    // The sizes must agree exactly, because the caller works out where the protocol blocks start
    // from the two text lengths.
    return size == *first + *second + ATAPI_XFER_FIXED;
}

#ifdef TV_ATAPI_TRANSFERS

// The blocks travel as raw bytes, so a structure whose size differs from the request's layout has
// to stop the build; otherwise the blocks behind it would be read from the wrong place.
static_assert(sizeof(AFT_ASCII_BLOCK) == ATAPI_XFER_ASCII_SIZE && sizeof(AFT_KERMIT_BLOCK) == ATAPI_XFER_KERMIT_SIZE &&
              sizeof(AFT_XMODEM_BLOCK) == ATAPI_XFER_XMODEM_SIZE &&
              sizeof(AFT_XMODEM1K_BLOCK) == ATAPI_XFER_XMODEM1K_SIZE &&
              sizeof(AFT_YMODEM_BLOCK) == ATAPI_XFER_YMODEM_SIZE && sizeof(AFT_ZMODEM_BLOCK) == ATAPI_XFER_ZMODEM_SIZE);

// A view into a transfer handle: it owns nothing and is good only as long as the handle lives.
struct Blocks {
    void* at;
    std::size_t size;
};

// The six blocks a request carries, in its order.
std::array<Blocks, 6> Carried(AFT_INSTANCE* h) {
    // Packing in Deliver and unpacking in ATAPIAFTFillStruct both walk this list, so a change of
    // order alters the request for both sides and must reach both processes.
    return {{{&h->Ascii, sizeof h->Ascii},
             {&h->Kermit, sizeof h->Kermit},
             {&h->Xmodem, sizeof h->Xmodem},
             {&h->Xmodem1k, sizeof h->Xmodem1k},
             {&h->Ymodem, sizeof h->Ymodem},
             {&h->Zmodem, sizeof h->Zmodem}}};
}

// The options of all protocols are written, not just the chosen one's, so those the mode text did
// not mention are set to their defaults.
void Apply(const TransferOptions& o, AFT_INSTANCE* h) {
    h->Protocol = o.protocol;
    h->Ascii.TimeOut = o.timeOut;
    h->Ascii.LineDelay = o.lineDelay;
    h->Ascii.StripLF = o.stripLF;
    h->Kermit.BinaryPrefix = o.binaryPrefix;
    h->Kermit.IsTextMode = o.isTextMode;
    h->Kermit.DisableRLE = o.disableRLE;
    h->Kermit.IncludeSubDirs = o.kermitSubDirs;
    h->Kermit.UseFullPathName = o.kermitFullPath;
    h->Xmodem.AdditiveChecksum = o.additiveChecksum;
    h->Xmodem1k.UseOption_G = o.xmodem1kG;
    h->Ymodem.UseOption_G = o.ymodemG;
    h->Ymodem.IncludeSubDirs = o.ymodemSubDirs;
    h->Ymodem.UseFullPathName = o.ymodemFullPath;
    h->Zmodem.OverwriteMethod = o.overwriteMethod;
    h->Zmodem.CrashRecovery = o.crashRecovery;
    h->Zmodem.IncludeSubDirs = o.zmodemSubDirs;
    h->Zmodem.UseFullPathName = o.zmodemFullPath;
}

void SetLocalFile(AFT_INSTANCE* h, const char* file, bool receive) {
    for (const Blocks& b : Carried(h)) {
        // The cast relies on each protocol block beginning with the fields of AFT_PROTOCOL_BLOCK.
        // The file name goes into all six, so it is in place whichever protocol is chosen.
        auto* p = static_cast<AFT_PROTOCOL_BLOCK*>(b.at);
        CopyText(receive ? p->RFile : p->SFile, sizeof p->SFile, file);
    }
}

int Deliver(HWND terminal, AFT_INSTANCE* h, bool receive) {
    // A handle without a name buffer sends an empty first text. The bounds on both texts hold even
    // if a terminator is missing.
    const std::string first = h->FileName ? std::string(h->FileName, strnlen(h->FileName, AFT_FILENAME_SIZE - 1)) : "";
    const std::string second(h->Directory, strnlen(h->Directory, sizeof h->Directory - 1));
    const std::uint32_t size = static_cast<std::uint32_t>(first.size() + second.size() + ATAPI_XFER_FIXED);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size + 4);
    auto* p = memory ? static_cast<unsigned char*>(GlobalLock(memory)) : nullptr;
    if (!p) {
        if (memory) GlobalFree(memory);
        return ATAPI_ERR_UNDELIVERED;
    }
    std::memcpy(p, &size, 4);
    std::size_t at = 4;
    // The terminator is copied along, since ReadTexts finds the end of each text by it.
    std::memcpy(p + at, first.c_str(), first.size() + 1);
    at += first.size() + 1;
    std::memcpy(p + at, second.c_str(), second.size() + 1);
    at += second.size() + 1;
    // Copied bytewise because the texts before it can leave any alignment.
    std::memcpy(p + at, &h->Protocol, 4);
    at += 4;
    for (const Blocks& b : Carried(h)) {
        std::memcpy(p + at, b.at, b.size);
        at += b.size;
    }
    // The qualified name picks the general delivery, which takes a message and its block, over
    // this function's own name. The memory is freed right after, so p must not be used beyond this
    // call.
    const int r = tvasciiapi::Deliver(terminal, WM_ATAPI_TRANSFER, receive ? ATAPI_XFER_RECEIVE : ATAPI_XFER_SEND, p);
    GlobalUnlock(memory);
    GlobalFree(memory);
    // Tested first, as the next line would replace the code with its own. There a 0 from the
    // terminal means it refused the transfer, and other answers count as success.
    if (r == ATAPI_ERR_UNDELIVERED) return r;
    return r == 0 ? ATAPI_ERR_REFUSED : ATAPI_OK;
}

#endif

int Transfer(HWND terminal, LPCSTR hostFile, LPCSTR localFile, LPSTR mode, bool receive) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    if (!hostFile || !localFile) return ATAPI_ERR_ARGUMENT;
    Trace(receive ? "<----- Receive File ------->" : "<----- Send File ------->");
    Trace((std::string("Host File: ") + hostFile).c_str());
    Trace((std::string("Local File: ") + localFile).c_str());
    TransferOptions options;
    // Parsed before the library is loaded, so a bad mode text ends the call with its own error and
    // without any loading.
    const int parsed = ParseTransferMode(mode, receive, &options, Trace);
    if (parsed != ATAPI_OK) return parsed;
    // This answer stands when the library, one of its two functions or the handle cannot be had.
    int result = ATAPI_ERR_UNDELIVERED;
#ifdef TV_ATAPI_TRANSFERS
    // Loaded for each call and let go after it: nothing is kept between calls.
    HINSTANCE library = TVLoadLibraryById(TVLIBID_ASCIIXFER, 1, TRUE, nullptr);
    // Values up to 31 are load error codes rather than modules, so they are neither used nor
    // freed.
    if (reinterpret_cast<DWORD_PTR>(library) > 31) {
        auto create = reinterpret_cast<AFT_INSTANCE* (*)(HWND)>(GetProcAddress(library, "AFT_Create"));
        auto destroy = reinterpret_cast<int (*)(AFT_INSTANCE*)>(GetProcAddress(library, "AFT_Destroy"));
        // Both functions are required before a handle is made, because one without destroy could
        // not be released.
        if (AFT_INSTANCE* h = create && destroy ? create(terminal) : nullptr) {
            Apply(options, h);
            SetLocalFile(h, localFile, receive);
            result = Deliver(terminal, h, receive);
            // The handle has to go before FreeLibrary, since the code that destroys it lives in
            // the library.
            destroy(h);
        }
        FreeLibrary(library);
    }
#else
    (void)terminal;
#endif
    Trace("<----- File Transfer Finished ------->");
    return result;
}

}  // namespace

int WINAPI ATAPISendFile(HWND terminal, LPCSTR hostFile, LPCSTR localFile, LPSTR mode) {
    return Transfer(terminal, hostFile, localFile, mode, false);
}

int WINAPI ATAPIReceiveFile(HWND terminal, LPCSTR hostFile, LPCSTR localFile, LPSTR mode) {
    return Transfer(terminal, hostFile, localFile, mode, true);
}

int WINAPI ATAPIAFTFillStruct(void* transferHandle, const void* block) {
    if (!transferHandle || !block) return ATAPI_ERR_ARGUMENT;
    const auto* p = static_cast<const unsigned char*>(block);
    std::uint32_t size;
    std::memcpy(&size, p, 4);
    std::size_t first = 0, second = 0;
    // Checked before anything is written, so a rejected block leaves the transfer handle as it
    // was.
    if (!ReadTexts(p, size, &first, &second)) return ATAPI_ERR_ARGUMENT;
#ifdef TV_ATAPI_TRANSFERS
    auto* h = static_cast<AFT_INSTANCE*>(transferHandle);
    const char* text = reinterpret_cast<const char*>(p);
    // The name is stored behind a pointer the handle may not have; the first text is then skipped,
    // but its length still counts for the offsets below. Texts too long for their buffers are cut
    // and terminated.
    if (h->FileName) {
        const std::size_t n = std::min<std::size_t>(first, AFT_FILENAME_SIZE - 1);
        std::memcpy(h->FileName, text + 4, n);
        h->FileName[n] = '\0';
    }
    const std::size_t n = std::min(second, sizeof h->Directory - 1);
    std::memcpy(h->Directory, text + 5 + first, n);
    h->Directory[n] = '\0';
    // The 6 is the size word and the two terminators. With texts of 5 and 3 bytes the second
    // starts at 10 and the protocol number at 14.
    std::size_t at = 6 + first + second;
    std::memcpy(&h->Protocol, p + at, 4);
    at += 4;
    for (const Blocks& b : Carried(h)) {
        std::memcpy(b.at, p + at, b.size);
        at += b.size;
    }
    return ATAPI_OK;
#else
    return ATAPI_ERR_UNDELIVERED;
#endif
}
