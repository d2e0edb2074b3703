// The host code page: the host-to-local table of the print interpreters,
// the double-byte table of Japanese and Korean hosts.
#include "hostprint.h"
#include "prtinterp.h"

#include <tvfileio.h>
#include <tvkeycfg.h>
#include <tvkeymap.h>

#include <cstring>
#include <string>
#include <vector>

// EBCDIC (US/Canada) to the Windows Latin-1 code page, until the national
// tables of the code-page set-up replace it. Host controls give control
// characters (printed as blanks); the host blank 0 is a blank.
uint8_t PRT_HostToPc[256] = {
    0x20, 0x01, 0x02, 0x03, 0x1A, 0x09, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x1A, 0x1A, 0x08, 0x1A, 0x18, 0x19, 0x1A, 0x1A, 0x1C, 0x1D, 0x1E, 0x1F,
    0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x0A, 0x17, 0x1B, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x05, 0x06, 0x07,
    0x1A, 0x1A, 0x16, 0x1A, 0x1A, 0x1A, 0x1A, 0x04, 0x1A, 0x1A, 0x1A, 0x1A, 0x14, 0x15, 0x1A, 0x1A,
    0x20, 0xA0, 0xE2, 0xE4, 0xE0, 0xE1, 0xE3, 0xE5, 0xE7, 0xF1, 0xA2, 0x2E, 0x3C, 0x28, 0x2B, 0x7C,
    0x26, 0xE9, 0xEA, 0xEB, 0xE8, 0xED, 0xEE, 0xEF, 0xEC, 0xDF, 0x21, 0x24, 0x2A, 0x29, 0x3B, 0xAC,
    0x2D, 0x2F, 0xC2, 0xC4, 0xC0, 0xC1, 0xC3, 0xC5, 0xC7, 0xD1, 0xA6, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,
    0xF8, 0xC9, 0xCA, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,
    0xD8, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0xAB, 0xBB, 0xF0, 0xFD, 0xFE, 0xB1,
    0xB0, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0xAA, 0xBA, 0xE6, 0xB8, 0xC6, 0xA4,
    0xB5, 0x7E, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xA1, 0xBF, 0xD0, 0xDD, 0xDE, 0xAE,
    0x5E, 0xA3, 0xA5, 0xB7, 0xA9, 0xA7, 0xB6, 0xBC, 0xBD, 0xBE, 0x5B, 0x5D, 0xAF, 0xA8, 0xB4, 0xD7,
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xAD, 0xF4, 0xF6, 0xF2, 0xF3, 0xF5,
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xB9, 0xFB, 0xFC, 0xF9, 0xFA, 0xFF,
    0x5C, 0xF7, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xB2, 0xD4, 0xD6, 0xD2, 0xD3, 0xD5,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xB3, 0xDB, 0xDC, 0xD9, 0xDA, 0x1A,
};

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
