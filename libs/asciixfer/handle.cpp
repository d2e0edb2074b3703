// The transfer handle: creation, reset, destruction and the profile.
#include "aftinternal.h"

#include <tvtoolbox.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace aft {
namespace {

// Creates, resets and frees the transfer handle, and loads or saves its settings in a profile
// section. AFT_Create builds the handle from zeroed blocks and ends in AFT_Reset; AFT_ReadConfig
// then fills or writes the settings through one table, kKeys, that maps key names to byte offsets
// in the handle. The module handle kept here is shared state: Text needs it to load strings, among
// them the section name.
HMODULE gModule = nullptr;

BOOL WINAPI AsciiXferMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) gModule = instance;
    if (reason == DLL_PROCESS_DETACH) gModule = nullptr;
    return TRUE;
}

// Cuts the text to fit and ends it with a zero: a 64-byte SectionName keeps at most 63 characters.
// The size must be at least 1, since size - 1 would wrap around at 0, and the source must not be
// null.
void CopyCut(char* to, const char* from, size_t size) {
    size_t n = std::min(std::strlen(from), size - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

// ---- The profile's keys --------------------------------------------------------

enum class Kind { File, Macro, Flag, Number, Parity };

// Where a key's value lives: an offset into the handle.
struct Key {
    const char* name;
    Kind kind;
    // The field at this offset must have the type that the kind implies: a char array for File and
    // Macro, an int32_t for Flag and Number, one char for Parity. The compiler can't check this.
    size_t offset;
    // For a Flag, a negative value means the opposite of KermitIsTextMode. File, Macro and Parity
    // keys ignore it, as their defaults are fixed in ReadKeys.
    int defaultValue;
    // Separate from the table order because the two differ: KermitBinaryPrefix is read after
    // KermitIsTextMode but written before it (34 against 35).
    int writeRank;          // position in the write order; 0 = never written
    const char* writeName;  // the key written, when it is not `name`
};

#define AFT_FIELD(f) offsetof(AFT_INSTANCE, f)
// Takes four ranks in a row: with rank 10 the texts get 10 to 13, so the block's next key starts
// at 14.
#define AFT_TEXTS(prefix, block, rank)                                    \
    {prefix "SFile", Kind::File, AFT_FIELD(block.SFile), 0, rank, nullptr},       \
    {prefix "RFile", Kind::File, AFT_FIELD(block.RFile), 0, rank + 1, nullptr},   \
    {prefix "SMacro", Kind::Macro, AFT_FIELD(block.SMacro), 0, rank + 2, nullptr}, \
    {prefix "RMacro", Kind::Macro, AFT_FIELD(block.RMacro), 0, rank + 3, nullptr}

// In read order. KermitBinaryPrefix's default (-1) follows KermitIsTextMode.
constexpr Key kKeys[] = {
    {"Directory", Kind::File, AFT_FIELD(Directory), 0, 1, nullptr},
    {"AbortKey", Kind::Number, AFT_FIELD(AbortKey), 0, 4, nullptr},
    {"AbortKeyVal", Kind::Number, AFT_FIELD(AbortKeyVal), 3, 5, nullptr},
    {"SProtocol", Kind::Number, AFT_FIELD(SProtocol), 6, 2, nullptr},
    {"RProtocol", Kind::Number, AFT_FIELD(RProtocol), 6, 3, nullptr},
    AFT_TEXTS("Ascii", Ascii, 10),
    {"AsciiStripLF", Kind::Flag, AFT_FIELD(Ascii.StripLF), 0, 14, nullptr},
    {"AsciiLineDelay", Kind::Number, AFT_FIELD(Ascii.LineDelay), 0, 15, nullptr},
    {"AsciiTimeOut", Kind::Number, AFT_FIELD(Ascii.TimeOut), 0, 16, nullptr},
    AFT_TEXTS("Bplus", Bplus, 20),
    {"BplusCheckMethod", Kind::Flag, AFT_FIELD(Bplus.CheckMethod), 0, 24, nullptr},
    {"BplusResumeDownLoad", Kind::Flag, AFT_FIELD(Bplus.ResumeDownLoad), 0, 25, nullptr},
    {"BplusSendFileInfo", Kind::Flag, AFT_FIELD(Bplus.SendFileInfo), 0, 26, nullptr},
    {"BplusUseFullPath", Kind::Flag, AFT_FIELD(Bplus.UseFullPath), 0, 27, nullptr},
    {"BPlusSHostInitiated", Kind::Flag, AFT_FIELD(Bplus.SHostInitiated), 1, 28, nullptr},
    {"BPlusRHostInitiated", Kind::Flag, AFT_FIELD(Bplus.RHostInitiated), 1, 29, nullptr},
    AFT_TEXTS("Kermit", Kermit, 30),
    {"KermitIsTextMode", Kind::Flag, AFT_FIELD(Kermit.IsTextMode), 0, 35, nullptr},
    {"KermitBinaryPrefix", Kind::Flag, AFT_FIELD(Kermit.BinaryPrefix), -1, 34, nullptr},
    {"KermitDisableRLE", Kind::Flag, AFT_FIELD(Kermit.DisableRLE), 0, 36, nullptr},
    {"KermitIncludeSubDirs", Kind::Flag, AFT_FIELD(Kermit.IncludeSubDirs), 0, 37, nullptr},
    {"KermitUseFullPathName", Kind::Flag, AFT_FIELD(Kermit.UseFullPathName), 0, 38, nullptr},
    {"KermitSHostInitiated", Kind::Flag, AFT_FIELD(Kermit.SHostInitiated), 1, 39, nullptr},
    {"KermitRHostInitiated", Kind::Flag, AFT_FIELD(Kermit.RHostInitiated), 1, 40, nullptr},
    AFT_TEXTS("Xmodem", Xmodem, 50),
    {"XmodemAdditiveChecksum", Kind::Flag, AFT_FIELD(Xmodem.AdditiveChecksum), 0, 54, nullptr},
    AFT_TEXTS("Xmodem1k", Xmodem1k, 60),
    {"XModem1KUseOption_G", Kind::Flag, AFT_FIELD(Xmodem1k.UseOption_G), 0, 64, nullptr},
    AFT_TEXTS("Ymodem", Ymodem, 70),
    {"YModemUseOption_G", Kind::Flag, AFT_FIELD(Ymodem.UseOption_G), 0, 74, nullptr},
    {"YModemIncludeSubDirs", Kind::Flag, AFT_FIELD(Ymodem.IncludeSubDirs), 0, 75, nullptr},
    {"YModemUseFullPathName", Kind::Flag, AFT_FIELD(Ymodem.UseFullPathName), 0, 76, nullptr},
    AFT_TEXTS("Zmodem", Zmodem, 80),
    {"ZmodemBlockBeforeWrite", Kind::Flag, AFT_FIELD(Zmodem.BlockBeforeWrite), 0, 84, nullptr},
    {"ZModemCrashRecovery", Kind::Flag, AFT_FIELD(Zmodem.CrashRecovery), 0, 85, nullptr},
    {"ZModemIncludeSubDirs", Kind::Flag, AFT_FIELD(Zmodem.IncludeSubDirs), 0, 86, nullptr},
    {"ZModemUseFullPathName", Kind::Flag, AFT_FIELD(Zmodem.UseFullPathName), 0, 87, nullptr},
    {"ZModemOverwriteMethod", Kind::Number, AFT_FIELD(Zmodem.OverwriteMethod), 0, 88, "ZmodemOverwriteMethod"},
    {"ZModemSHostInitiated", Kind::Flag, AFT_FIELD(Zmodem.SHostInitiated), 1, 89, nullptr},
    {"ZModemRHostInitiated", Kind::Flag, AFT_FIELD(Zmodem.RHostInitiated), 1, 90, nullptr},
    {"BaudRate", Kind::Number, AFT_FIELD(BaudRate), 19200, 0, nullptr},
    {"Parity", Kind::Parity, AFT_FIELD(Parity), 'N', 0, nullptr},
    {"Bits", Kind::Number, AFT_FIELD(Bits), 8, 0, nullptr},
    {"StopBits", Kind::Number, AFT_FIELD(StopBits), 1, 0, nullptr},
};
#undef AFT_TEXTS
#undef AFT_FIELD

// Stops the build when a key is added or dropped without updating the count.
static_assert(sizeof kKeys / sizeof *kKeys == 65);

template <typename T>
T* At(AFT_INSTANCE* h, size_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(h) + offset);
}

// Goes through the table in its own order. A key missing from the profile sets its field to the
// default, so earlier values in the handle don't survive a read.
void ReadKeys(AFT_INSTANCE* h) {
    const char* path = h->ProfilePath;
    const char* section = h->SectionName;
    for (const Key& k : kKeys) {
        switch (k.kind) {
        case Kind::File:
            // 256 is the size of Directory, the smallest File field, so one limit fits them all.
            // Texts read this way hold at most 255 characters.
            GetPrivateProfileStringA(section, k.name, "", At<char>(h, k.offset), 256, path);
            break;
        case Kind::Macro:
            GetPrivateProfileStringA(section, k.name, "", At<char>(h, k.offset), 260, path);
            break;
        case Kind::Flag: {
            // KermitIsTextMode stands earlier in the table and is already loaded here: text mode 0
            // gives a default of 1, text mode 1 gives 0.
            int def = k.defaultValue < 0 ? !h->Kermit.IsTextMode : k.defaultValue;
            *At<int32_t>(h, k.offset) = TVPREF_IsToggle(path, section, k.name, def) ? 1 : 0;
            break;
        }
        case Kind::Number:
            // AbortKey has the kind Number but is read as a toggle, so the field ends up as 0 or
            // 1. WriteKeys still writes it as a plain number.
            if (std::strcmp(k.name, "AbortKey") == 0)
                *At<int32_t>(h, k.offset) = TVPREF_IsToggle(path, section, k.name, 0) ? 1 : 0;
            else
                *At<int32_t>(h, k.offset) =
                    static_cast<int32_t>(GetPrivateProfileIntA(section, k.name, k.defaultValue, path));
            break;
        case Kind::Parity: {
            // Room for one character and the closing zero, so a value such as "Even" is cut to
            // 'E'.
            char text[2] = {};
            GetPrivateProfileStringA(section, k.name, "N", text, sizeof text, path);
            *At<char>(h, k.offset) = text[0];
            break;
        }
        }
    }
}

// The caller supplies the scratch buffer, which must hold 64 bytes.
void WriteKeys(AFT_INSTANCE* h, char* number) {
    std::vector<const Key*> order;
    // Rank 0 keeps BaudRate, Parity, Bits and StopBits out: they are read from the profile but not
    // saved.
    for (const Key& k : kKeys)
        if (k.writeRank > 0) order.push_back(&k);
    // The ranks are all different, so the order is fixed even though std::sort isn't stable.
    std::sort(order.begin(), order.end(), [](const Key* a, const Key* b) { return a->writeRank < b->writeRank; });
    const char* path = h->ProfilePath;
    const char* section = h->SectionName;
    for (const Key* k : order) {
        // ZModemOverwriteMethod is written with another capitalization. Profile key lookup ignores
        // case, so the next read still finds it.
        const char* name = k->writeName ? k->writeName : k->name;
        switch (k->kind) {
        case Kind::File:
        case Kind::Macro:
            WritePrivateProfileStringA(section, name, At<char>(h, k->offset), path);
            break;
        case Kind::Flag:
            TVPREF_WriteToggle(path, section, name, *At<int32_t>(h, k->offset), 0);
            break;
        case Kind::Number:
            std::snprintf(number, 64, "%d", *At<int32_t>(h, k->offset));
            WritePrivateProfileStringA(section, name, number, path);
            break;
        // Not reached with the present table, as the one Parity key has rank 0.
        case Kind::Parity:
            break;
        }
    }
}

}  // namespace

HMODULE Module() {
    // A program that links the library directly may call it before the
    // loader has run its attach.
    if (!gModule) gModule = GetModuleHandleA("TVASCIIXFER.DLL");
    return gModule;
}

// Gives an empty string when the resource can't be loaded, and cuts text longer than 511
// characters.
std::string Text(UINT id) {
    char buffer[512];
    int n = LoadStringA(Module(), id, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The block is zeroed and stays locked until Release, which keeps the returned pointer valid. Null
// means that allocating or locking failed.
void* Allocate(size_t bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block) return nullptr;
    void* p = GlobalLock(block);
    if (!p) GlobalFree(block);
    return p;
}

// Finds the block's handle from its pointer, so it takes pointers from Allocate only. Null is
// accepted, which the failure path of AFT_Create relies on.
void Release(void* p) {
    if (!p) return;
    HGLOBAL block = GlobalHandle(p);
    GlobalUnlock(block);
    GlobalFree(block);
}

}  // namespace aft

TV_MODULE_ENTRY(aft::AsciiXferMain);

using namespace aft;

// Returns null if any allocation fails. Fields not set here start at zero, so SProtocol is 0
// (ASCII) until a profile read gives it the default 6 (Zmodem).
AFT_INSTANCE* AFT_Create(HWND parent) {
    auto* h = static_cast<AFT_INSTANCE*>(Allocate(sizeof(AFT_INSTANCE)));
    if (!h) return nullptr;
    h->Progress = static_cast<FTW_PROGRESS*>(Allocate(sizeof(FTW_PROGRESS)));
    h->FileName = static_cast<char*>(Allocate(AFT_FILENAME_SIZE));
    h->Buffer1 = static_cast<AFT_XFERBUF*>(Allocate(sizeof(AFT_XFERBUF)));
    h->Buffer2 = static_cast<AFT_XFERBUF*>(Allocate(sizeof(AFT_XFERBUF)));
    // One check covers all four blocks, and whichever of them were obtained are freed before the
    // handle that holds their pointers.
    if (!h->Progress || !h->FileName || !h->Buffer1 || !h->Buffer2) {
        Release(h->Progress);
        Release(h->FileName);
        Release(h->Buffer1);
        Release(h->Buffer2);
        Release(h);
        return nullptr;
    }
    // The casts work because each block begins with the same four texts. These pointers lead into
    // the handle itself, so a bytewise copy of it would still refer to the original.
    h->Blocks[AFT_PROTO_ASCII] = reinterpret_cast<AFT_PROTOCOL_BLOCK*>(&h->Ascii);
    h->Blocks[AFT_PROTO_BPLUS] = reinterpret_cast<AFT_PROTOCOL_BLOCK*>(&h->Bplus);
    h->Blocks[AFT_PROTO_KERMIT] = reinterpret_cast<AFT_PROTOCOL_BLOCK*>(&h->Kermit);
    h->Blocks[AFT_PROTO_XMODEM] = reinterpret_cast<AFT_PROTOCOL_BLOCK*>(&h->Xmodem);
    h->Blocks[AFT_PROTO_XMODEM1K] = reinterpret_cast<AFT_PROTOCOL_BLOCK*>(&h->Xmodem1k);
    h->Blocks[AFT_PROTO_YMODEM] = reinterpret_cast<AFT_PROTOCOL_BLOCK*>(&h->Ymodem);
    h->Blocks[AFT_PROTO_ZMODEM] = reinterpret_cast<AFT_PROTOCOL_BLOCK*>(&h->Zmodem);
    h->ParentWindow = parent;
    h->Progress->StopRoutine = AFT_xfer_stop_routine;
    // Must follow the allocations, since AFT_Reset writes through Progress, Buffer1 and Buffer2.
    AFT_Reset(h);
    return h;
}

// Clears the state of a transfer but leaves the protocol settings, Directory and ProfilePath
// alone, so a handle can be reused with the same configuration.
int AFT_Reset(AFT_INSTANCE* h) {
    if (!h) return 0;
    h->FileNumber = -1;
    h->FileSize = 0;
    CopyCut(h->SectionName, Text(kSectionName).c_str(), sizeof h->SectionName);
    h->AbortFlag = 0;
    // Lets code that holds just the progress record reach this handle's abort flag.
    h->Progress->AbortFlagPtr = &h->AbortFlag;
    h->Progress->StartTime = 0;
    h->Buffer1->Position = 0;
    h->Buffer1->Count = 0;
    h->Buffer1->Capacity = sizeof h->Buffer1->Data;
    h->Buffer2->Count = 0;
    h->Buffer2->Capacity = sizeof h->Buffer2->Data;
    return 1;
}

// Frees the blocks AFT_Create allocated, the handle last because it holds the other pointers.
// Port, TransferRing and the windows are not touched, and the handle must not be used afterwards.
int AFT_Destroy(AFT_INSTANCE* h) {
    if (!h) return 0;
    Release(h->Progress);
    Release(h->FileName);
    Release(h->Buffer1);
    Release(h->Buffer2);
    Release(h);
    return 1;
}

// Loads the settings when read is nonzero and saves them otherwise; both ways store the profile
// path in the handle. The result is 0 for a null handle or a failed scratch allocation, and
// doesn't tell whether single keys were found or written.
int AFT_ReadConfig(AFT_INSTANCE* h, const char* profile, int read) {
    if (!h) return 0;
    CopyCut(h->ProfilePath, profile ? profile : "", sizeof h->ProfilePath);
    // The saving path doesn't pass through AFT_Reset, so the section name is set here for
    // WriteKeys.
    CopyCut(h->SectionName, Text(kSectionName).c_str(), sizeof h->SectionName);
    if (read) {
        AFT_Reset(h);
        ReadKeys(h);
        return 1;
    }
    auto* number = static_cast<char*>(Allocate(64));
    if (!number) return 0;
    WriteKeys(h, number);
    Release(number);
    return 1;
}

void AFTVersion(int32_t) {}
