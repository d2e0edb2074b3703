// The host code page: the host-to-local table of the print interpreters,
// the double-byte table of Japanese and Korean hosts.
#include "hostprint.h"
#include "prtinterp.h"

#include <tvfileio.h>
#include <tvkeycfg.h>
#include <tvkeymap.h>

#include <ebcdic.h>

#include <cstring>
#include <string>
#include <vector>

// EBCDIC (US/Canada) to the Windows Latin-1 code page, until the national
// tables of the code-page set-up replace it: code page 037 of the host
// stand-ins, as the printer prints it. Host controls give control
// characters; those that land on DEL or the C1 range, which the Windows
// code page has no use for, become SUB (printed as blanks); the host
// blank 0 is a blank.
uint8_t PRT_HostToPc[256];

namespace {
[[maybe_unused]] const bool kHostToPcFilled = [] {
    const ebcdic::CodePage cp037(37);
    for (int b = 0; b < 256; ++b) {
        const uint8_t c = cp037.FromHost(static_cast<uint8_t>(b));
        PRT_HostToPc[b] = c == 0x7F || (c >= 0x80 && c < 0xA0) ? 0x1A : c;
    }
    PRT_HostToPc[0] = ' ';
    return true;
}();
}  // namespace

uint8_t PRT_InternalToPc[256];
uint8_t PRT_PcToInternal[256];
uint32_t PRT_CodePageKind = 0;
uint16_t* PRT_DoubleByteTable = nullptr;
size_t PRT_DoubleByteCount = 0;

namespace {

// The double-byte files by host code page: name and size in bytes.
struct DbcsFile {
    int codePage;
    const char* name;
    size_t size;
};
constexpr DbcsFile kDbcsFiles[] = {
    {10, "TVIBMSJS.TBL", 24192},
    {11, "TVIBMKOR.TBL", 56918},
    {12, "TVIBMSJS.TBL", 56918},
};

// The block is sized to the current code page's table on every set-up: a
// later, larger table must not be copied into a smaller block.
void LoadDoubleByteTable(const DbcsFile& file) {
    std::vector<uint8_t> bytes(file.size, 0);
    // Opened from the program's folder, never from the caller's.
    char path[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string full(path, n);
    size_t slash = full.find_last_of("\\/");
    full = (slash == std::string::npos ? std::string() : full.substr(0, slash + 1)) + file.name;
    HANDLE f = TV_OpenFileRead(full.c_str());
    if (f && f != INVALID_HANDLE_VALUE) {
        TV_ReadFile(f, bytes.data(), static_cast<UINT>(bytes.size()));
        TV_CloseFile(f);
    }
    delete[] PRT_DoubleByteTable;
    PRT_DoubleByteCount = file.size / 2;
    PRT_DoubleByteTable = new uint16_t[PRT_DoubleByteCount];
    for (size_t i = 0; i < PRT_DoubleByteCount; ++i)
        PRT_DoubleByteTable[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

}  // namespace

void PRT_SetupCodePages(int fontKind) {
    PRT_SESSION* s = g_session;
    if (!s) return;
    KMMAP map{};
    map.tag = 0x70;
    map.kind = fontKind == 0 ? KMKIND_PRINTER_RAW : KMKIND_PRINTER_PAGE;
    PRT_CodePageKind = map.kind;
    map.country = s->country;
    const PRT_CONNSETTINGS& c = s->connSettings;
    if (c.dbcsEnabled && c.hostCodePage == 10) {
        INLCOUNTRY found{};
        if (INL_GetCtyByAlias(c.japaneseHost ? "jpn" : "enu", &found)) {
            INL_SetCurCty(&map, found.id);
            s->country = found.code;
        } else {
            INL_SetCurCty(&map, 0);
        }
    }
    KM_Init(&map);
    INL_Init(&map);
    KT_CreateWinHostTbl(&map);
    if (map.h2w && map.w2h) {
        std::memcpy(PRT_HostToPc, map.h2w, 256);
        const uint8_t* q = map.w2h;
        const uint8_t* h = map.h2w;
        uint8_t* toInternal = PRT_PcToInternal;
        uint8_t* toPc = PRT_InternalToPc;
        for (int i = 0; i < 256; ++i) {
            bool control = i < 32 || (i >= 128 && i < 160);
            toInternal[i] = control ? q[i] : static_cast<uint8_t>(q[i] - 63);
        }
        toInternal[9] = 9;
        toInternal[10] = 0xCC;
        for (int j = 1; j <= 192; ++j) toPc[j] = h[j + 63];
        for (int j = 193; j <= 255; ++j) toPc[j] = h[j - 192];
        toPc[0] = ' ';
        PRT_HostToPc[0] = ' ';
        DSSetTransTable(s, toPc, toInternal, 0, 0);
    }
    if (c.dbcsEnabled) {
        for (const DbcsFile& file : kDbcsFiles)
            if (file.codePage == c.hostCodePage) LoadDoubleByteTable(file);
    }
    if (map.tag == 0x70) {
        KM_Release(&map);
        INL_Release(&map);
    }
}

void PRT_SetupCodePage() { PRT_SetupCodePages(g_settings.fontKind); }

void PRT_FreeCodePages() {
    delete[] PRT_DoubleByteTable;
    PRT_DoubleByteTable = nullptr;
    PRT_DoubleByteCount = 0;
}

int PRT_InternationalDialog(HWND owner) {
    if (!g_session) return 0;
    KMMAP map{};
    map.country = g_session->country;
    // 509: the string of the help file's name; 118 goes as it is.
    if (!INL_DlgGetCountry(owner, &map, 509, 118)) return 0;
    g_session->country = map.country;
    g_session->modified = 1;
    PRT_SetupCodePages(g_settings.fontKind);
    DSSetChange(g_session);
    return 1;
}
