// The printer's configuration file: defaults, load, save and the
// conversion of files written before version 470.
#include "hostprint.h"

#include <platform/internal/privatefile.h>

#include <tvcore32.h>
#include <tvfileio.h>
#include <tvtoolbox.h>

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Moves the printer's settings between an INI-style profile file and the globals g_settings and
// g_session, with section and key names looked up by number through PRT_String. PRT_LoadConfig
// lays down defaults, checks whose file it is, converts old profiles if the format number is below
// this one, then reads the general section, the connection block and finally tries the printer.
// PRT_SaveConfig writes the same keys back and stamps the format number. Connection blocks have
// their own load and save routines, which also serve named profiles. The hex-input setting has to
// be in place before header and trailer bytes are converted.
constexpr int kFormatId = 470;

// Binds a path and a section, so that callers give just the key number. Nothing is cached: each
// call goes to the profile functions, and the const writers do change the file.
struct Ini {
    std::string path;
    std::string section;
    // The profile call counts the terminator in `size`, so at most size - 1 characters come back:
    // a size of 80 gives 79. The extra byte of the buffer keeps it terminated.
    std::string Text(UINT key, const char* def = "", size_t size = 256) const {
        std::vector<char> buf(size + 1, '\0');
        GetPrivateProfileStringA(section.c_str(), PRT_String(key).c_str(), def, buf.data(), static_cast<DWORD>(size),
                                 path.c_str());
        return buf.data();
    }
    int Int(UINT key, int def) const {
        return static_cast<int>(GetPrivateProfileIntA(section.c_str(), PRT_String(key).c_str(), def, path.c_str()));
    }
    int Toggle(UINT key, int def) const {
        return TVPREF_IsToggle(path.c_str(), section.c_str(), PRT_String(key).c_str(), def);
    }
    // Reads with a default of a single 0x01 character; getting exactly that back means the key is
    // absent. A key with an empty value returns length 0 and counts as present. Four bytes are
    // enough, since a longer value is cut but still differs from the default.
    bool Has(UINT key) const {
        char buf[4];
        return GetPrivateProfileStringA(section.c_str(), PRT_String(key).c_str(), "\x01", buf, sizeof buf,
                                        path.c_str()) != 1 ||
               buf[0] != '\x01';
    }
    void Put(UINT key, const std::string& value) const {
        WritePrivateProfileStringA(section.c_str(), PRT_String(key).c_str(), value.c_str(), path.c_str());
    }
    void PutInt(UINT key, long value) const { Put(key, std::to_string(value)); }
    void PutToggle(UINT key, int value) const { Put(key, PRT_String(value ? IDS_YES : IDS_NO)); }
    // A null value makes the profile call remove the key instead of emptying it.
    void Delete(UINT key) const {
        WritePrivateProfileStringA(section.c_str(), PRT_String(key).c_str(), nullptr, path.c_str());
    }
};

// Numbers missing from the end stay 0: "10 20" gives 10, 20, 0, 0.
void ReadQuad(const Ini& ini, UINT key, int32_t out[4]) {
    std::string text = ini.Text(key, "0 0 0 0");
    int v[4] = {0, 0, 0, 0};
    std::sscanf(text.c_str(), "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]);
    for (int i = 0; i < 4; ++i) out[i] = v[i];
}

// Writes the form ReadQuad reads. Four 32-bit numbers of up to 11 characters with three blanks
// need 48 bytes with the terminator, which fits the buffer.
std::string Quad(const int32_t v[4]) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d %d %d %d", v[0], v[1], v[2], v[3]);
    return buf;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // a character that is not a digit counts as 0
}

// Returns the number of bytes stored, at most 15, so the last byte of `out` stays 0. With hex
// input on, "0D0A" gives the two bytes 13 and 10, and an odd digit at the end is dropped. The mode
// comes from g_settings.inputInHex, which must be loaded before this runs.
int16_t ReadTransparent(const Ini& ini, UINT key, uint8_t out[16]) {
    std::string text = ini.Text(key, "");
    std::memset(out, 0, 16);
    int16_t n = 0;
    if (g_settings.inputInHex) {
        for (size_t i = 0; i + 1 < text.size() && n < 15; i += 2)
            out[n++] = static_cast<uint8_t>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1]));
    } else {
        for (char c : text) {
            if (n >= 15) break;
            out[n++] = static_cast<uint8_t>(c);
        }
    }
    return n;
}

// The counterpart of ReadTransparent under the same hex setting: bytes 13 and 10 become "0D0A" in
// hex mode and are copied as they are otherwise.
std::string WriteTransparent(const uint8_t* bytes, int16_t length) {
    std::string out;
    if (g_settings.inputInHex) {
        char buf[3];
        for (int i = 0; i < length; ++i) {
            std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
            out += buf;
        }
    } else {
        out.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    }
    return out;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The position in the table is the connection type, so strings 820 to 824 stand for types 0 to 4
// and their order must not change. String 4038 is accepted as another name of type 2. A name that
// matches nothing gives type 0.
int TypeFromName(const std::string& name) {
    static const UINT ids[] = {820, 821, 822, 823, 824};
    for (int i = 0; i < 5; ++i)
        if (name == PRT_String(ids[i])) return i;
    if (name == PRT_String(4038)) return 2;
    return 0;
}

bool ValidSap(int v) { return v >= 0x04 && v <= 0x9C && v % 4 == 0; }

// Falls back to 0x04 when the text is not upper-case hex, is too long or fails ValidSap. "8" is
// padded to 08 and accepted; "06" is not a multiple of 4 and becomes 04, as does empty text, which
// converts to 0.
uint8_t ReadSap(const std::string& text) {
    uint8_t v = 0;
    if (!PRT_HexToBytes(text.c_str(), &v, 2) || !ValidSap(v)) return 0x04;
    return v;
}

uint16_t ValidMaxData(long v) { return (v == 265 || v == 521 || v == 1033 || v == 2042) ? static_cast<uint16_t>(v) : 265; }

// Connection-type switch after a load: the attached library follows the
// type read, or the old type is put back.
void FollowType(PRT_CONNSETTINGS* block, int oldType) {
    // Acts just for the session's own block, compared by address, and when a library is attached,
    // the old type is known and the type has changed. Profiles loaded into another block never
    // disturb the attached library.
    if (block != &g_session->connSettings || !g_session->attached || oldType == 255 || block->connType == oldType)
        return;
    int newType = block->connType;
    // PRT_Reattach is run again once the old type is back in the block, so that block and library
    // agree after a failed switch.
    if (!PRT_Reattach()) {
        block->connType = static_cast<int16_t>(oldType);
        PRT_Reattach();
    }
    (void)newType;
}

// The start profile, which the command line can set, takes precedence over the one read from the
// file. It must therefore run after the file's profile keys have been read.
void ApplyStartProfile(PRT_CONNSETTINGS* block) {
    if (g_session->startProfile[0]) {
        PRT_SetField(block->connProfile, g_session->startProfile);
        block->connProfileUse = 1;
    }
}

// Keeps empty fields, because fields are told apart by position: "a,,b" gives three. Empty text
// gives one empty field, so callers may use element 0 without a check.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Reads leading digits and stops at the first other character, so "12x" gives 12, while empty
// text, a sign or a leading blank gives 0. Leaving the loop once the value passes 1000000 keeps it
// from overflowing.
long Decimal(const std::string& s) {
    long v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        v = v * 10 + (c - '0');
        if (v > 1000000) break;
    }
    return v;
}

// Fields of one old comma-separated transport key into a block.
void ParseOld(int type, const std::vector<std::string>& f, PRT_CONNSETTINGS* b) {
    // Fields missing at the end read as empty text, which Decimal turns into 0; several cases
    // below then replace that 0 with a default.
    auto at = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
    switch (type) {
    case 0:
        PRT_SetField(b->host, at(0).c_str());
        b->port = static_cast<uint16_t>(Decimal(at(1)));
        PRT_SetField(b->deviceName, at(2).c_str());
        PRT_SetField(b->associateName, at(3).c_str());
        b->useTn3270e = Decimal(at(4)) != 0;
        break;
    case 1: {
        PRT_SetField(b->saaConfigFile, at(0).c_str());
        PRT_SetField(b->saaDescription, at(1).c_str());
        b->saaFileInUse = static_cast<uint32_t>(Decimal(at(2)));
        PRT_SetField(b->saaUser, Upper(at(3)).c_str());
        std::vector<char> unesc(at(4).size() + 1);
        // Undoes the steps of PRT_StorePassword in reverse order: first the escaping, then
        // tv_code.
        tv_unescape(at(4).c_str(), unesc.data(), ';', ',');
        PRT_SetField(b->saaPassword, Upper(tv_code(1, unesc.data())).c_str());
        PRT_SetField(b->saaServer, Upper(at(5)).c_str());
        PRT_SetField(b->saaService, Upper(at(6)).c_str());
        PRT_SetField(b->saaLuName, Upper(at(7)).c_str());
        long lt = Decimal(at(8));
        // Types 0 to 3 are kept and a larger number becomes 2, the same fallback
        // PRT_LoadConnConfig uses.
        b->saaLuType = static_cast<uint8_t>(lt <= 3 ? lt : 2);
        b->saaModel = static_cast<uint8_t>(Decimal(at(9)));
        long n = Decimal(at(10));
        // A missing or zero count becomes 1.
        b->saaSessions = static_cast<uint8_t>(n ? n : 1);
        b->saaTransport = static_cast<uint16_t>(Decimal(at(11)) == 1);
        break;
    }
    case 3: PRT_SetField(b->ntSnaLu, at(0).c_str()); break;
    case 2: {
        long port = Decimal(at(0)), frame = Decimal(at(1));
        b->coaxIoPort = static_cast<uint16_t>(port ? port : 0x02D0);
        b->coaxMemFrame = static_cast<uint16_t>(frame ? frame : 0xCE00);
        b->coaxLogTerminal = static_cast<uint8_t>(Decimal(at(2)));
        break;
    }
    case 4: {
        // When the text is refused, PRT_HexToBytes leaves the bytes alone, so the block keeps what
        // it held before.
        PRT_HexToBytes(at(0).c_str(), b->ticHostAddr, 12);
        PRT_HexToBytes(at(1).c_str(), b->ticXid, 8);
        // The old key has one value for both ends; the current format stores local and remote
        // separately.
        b->ticLocalSap = b->ticRemoteSap = ReadSap(at(2));
        b->ticLu = static_cast<uint8_t>(Decimal(at(3)) & 0xFF);
        b->ticLanAdapter = Decimal(at(4)) == 1;
        b->ticMaxData = ValidMaxData(Decimal(at(5)));
        break;
    }
    default: break;
    }
}

}  // namespace

// Accepts one to four hex digits in either case and returns 0xFFFF for anything else. "FFFF"
// itself gives the same result, so callers that substitute a default on 0xFFFF replace that value
// too.
uint16_t PRT_ParseHex16(const char* text) {
    if (!text || !*text || std::strlen(text) > 4) return 0xFFFF;
    unsigned v = 0;
    for (const char* p = text; *p; ++p) {
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return 0xFFFF;
        v = v * 16 + static_cast<unsigned>(HexDigit(*p));
    }
    return static_cast<uint16_t>(v);
}

// Writes nibbles / 2 bytes, so `nibbles` should be even. Short text is filled with zeros on the
// left: "1A3" with 8 nibbles gives 00 00 01 A3, and null or empty text gives zero bytes. Text that
// is too long or holds something other than 0-9 and A-F returns 0 with `out` untouched; lower-case
// digits are refused.
int PRT_HexToBytes(const char* text, uint8_t* out, int nibbles) {
    size_t len = text ? std::strlen(text) : 0;
    if (len > static_cast<size_t>(nibbles)) return 0;
    for (size_t i = 0; i < len; ++i) {
        char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return 0;
    }
    std::string digits(static_cast<size_t>(nibbles) - len, '0');
    digits += text ? text : "";
    for (int i = 0; i < nibbles / 2; ++i)
        out[i] = static_cast<uint8_t>(HexDigit(digits[2 * i]) * 16 + HexDigit(digits[2 * i + 1]));
    return 1;
}

// `out` needs room for nibbles + 1 characters. Each snprintf also writes a terminator, which the
// next pair overwrites. The digits are upper case, as PRT_HexToBytes requires.
void PRT_BytesToHex(char* out, const uint8_t* bytes, int nibbles) {
    for (int i = 0; i < nibbles / 2; ++i) std::snprintf(out + 2 * i, 3, "%02X", bytes[i]);
    out[nibbles] = '\0';
}

std::string PRT_StorePassword(const char* plain) {
    if (!plain || !*plain) return "";
    std::string scrambled = tv_code(0, plain);
    // Escaping can at worst double the text, hence twice the length plus the terminator.
    std::vector<char> esc(scrambled.size() * 2 + 1);
    tv_escape(scrambled.c_str(), esc.data(), ',', ';');
    std::string out = esc.data();
    unsigned char first = static_cast<unsigned char>(out[0]);
    // Profile reads drop blanks at the ends of a value, so a result that begins or ends with one
    // is wrapped in a two-character marker on both sides. A first character outside 0x20 to 0x7F
    // is wrapped as well.
    if (out.front() == ' ' || out.back() == ' ' || first < 0x20 || first >= 0x80) out = "\\:" + out + "\\:";
    return out;
}

std::string PRT_ReadPassword(const char* stored) {
    std::string text = stored ? stored : "";
    if (text.empty()) return "";
    // Takes two characters off each end when the leading marker is there; the length test makes
    // sure both markers can fit.
    if (text.size() >= 4 && text[0] == '\\' && text[1] == ':') text = text.substr(2, text.size() - 4);
    std::vector<char> unesc(text.size() + 1);
    tv_unescape(text.c_str(), unesc.data(), ';', ',');
    // The result is upper case, whatever case was stored.
    return Upper(tv_code(1, unesc.data()));
}

int PRT_ConnTypeFromProfile(const char* section) {
    Ini ini{g_session->configPath, section};
    return TypeFromName(ini.Text(859, "term3270", 80));
}

// Gives the type for a value the caller already holds, without reading the file. Null stands for a
// missing key.
int PRT_ConnTypeFromValue(const char* value) {
    // As the profile call above gives it: at most 79 characters, or the default.
    std::string text = value ? std::string(value).substr(0, 79) : "term3270";
    return TypeFromName(text);
}

// Resets settings and connection block, and picks a default printer and font. Any open print job
// is closed and the printer selection released first, while g_settings still holds what they refer
// to.
void PRT_DefaultConfig() {
    PRT_ClosePrintJob(1);
    // The page buffer outlives the reset: its pointer and handle are set aside and put back, since
    // clearing the structure would otherwise lose them.
    PRT_PAGEBUFFER* pageBuffer = g_settings.pageBuffer;
    HGLOBAL pageHandle = g_settings.pageBufferHandle;
    PRT_FreePrinterSelection();
    std::memset(&g_settings, 0, sizeof g_settings);
    g_settings.pageBuffer = pageBuffer;
    g_settings.pageBufferHandle = pageHandle;
    g_settings.hostOverrides = 1;
    g_settings.maxPresPos = 132;
    g_settings.maxPresLine = 66;
    g_settings.timeout = 30;
    g_settings.newLine = 2;
    g_settings.fontKind = 1;
    g_settings.fontWeight = 400;
    PRT_ResetConnSettings(&g_session->connSettings);
    std::memset(g_session->windowRect, 0, sizeof g_session->windowRect);
    g_session->statusBarShown = 1;
    g_session->country = 0;
    g_session->printerOrientation = 1;
    // The defaults can be set before the main dialog exists, so the dialog is touched only when
    // its window is there.
    if (g_mainDlg && IsWindow(g_mainDlg)) {
        SetDlgItemTextA(g_mainDlg, 26, PRT_String(2851).c_str());
        PostMessageA(g_mainDlg, WM_COMMAND, 98, 0);
    }
    if (!PRT_UseDefaultPrinter(g_mainDlg) && g_mainDlg && IsWindow(g_mainDlg))
        MessageBoxA(g_mainDlg, PRT_String(IDS_NO_PRINTER).c_str(), g_title, MB_OK | MB_ICONEXCLAMATION);
    PRT_DefaultFontForPrinter();
}

// Fills a block from one section. With `profileMode` set the stored password is read and the rest
// of the session is left alone. With 0 the password is cleared, the attached library follows the
// new type and the start profile is applied.
int PRT_LoadConnConfig(const char* section, PRT_CONNSETTINGS* b, int profileMode) {
    Ini ini{g_session->configPath, section};
    auto text = [&](UINT key) { return ini.Text(key, "", 79); };
    // Taken before the type is overwritten, since FollowType needs it to see a change and to go
    // back.
    int oldType = b->connType;
    b->connType = static_cast<int16_t>(TypeFromName(text(859)));
    if (!profileMode) {
        b->saaPassword[0] = '\0';
        FollowType(b, oldType);
    }
    b->connProfileUse = static_cast<uint16_t>(ini.Toggle(891, 0));
    PRT_SetField(b->connProfile, text(890).c_str());
    PRT_SetField(b->saaUser, Upper(text(4202)).c_str());
    if (profileMode) PRT_SetField(b->saaPassword, PRT_ReadPassword(ini.Text(4203, "", 255).c_str()).c_str());
    PRT_SetField(b->saaServer, Upper(text(4204)).c_str());
    PRT_SetField(b->saaService, Upper(text(4205)).c_str());
    PRT_SetField(b->saaLuName, Upper(text(4206)).c_str());
    b->saaAltServersEnable = static_cast<uint32_t>(ini.Toggle(4210, 0));
    // Numbers outside 0 to 3 become 2, but a missing key gives 0.
    int lt = ini.Int(4207, 0);
    b->saaLuType = static_cast<uint8_t>(lt >= 0 && lt <= 3 ? lt : 2);
    b->saaTransport = text(4426) == PRT_String(4503) ? 1 : 0;
    PRT_SetField(b->ntSnaLu, text(4260).c_str());
    uint16_t port = PRT_ParseHex16(text(4225).c_str());
    // A missing, malformed or too long value comes back as 0xFFFF and is replaced by the default;
    // the memory frame below is treated the same way.
    b->coaxIoPort = port == 0xFFFF ? 0x02D0 : port;
    uint16_t frame = PRT_ParseHex16(text(4226).c_str());
    b->coaxMemFrame = frame == 0xFFFF ? 0xCE00 : frame;
    b->coaxLogTerminal = static_cast<uint8_t>(ini.Int(4227, 0));
    b->coaxProtocol = text(4228) == PRT_String(4039) ? 1 : 0;
    PRT_GetCoaxParams(b);
    PRT_HexToBytes(text(4230).c_str(), b->ticHostAddr, 12);
    PRT_HexToBytes(text(4231).c_str(), b->ticXid, 8);
    // A file with the older single SAP key is changed during the load: its text moves to the two
    // separate keys and the old key is removed. The next load then takes the other branch.
    std::string oldSap = text(4232);
    if (!oldSap.empty()) {
        b->ticLocalSap = b->ticRemoteSap = ReadSap(oldSap);
        ini.Delete(4232);
        ini.Put(4233, oldSap);
        ini.Put(4234, oldSap);
    } else {
        b->ticLocalSap = ReadSap(text(4233).empty() ? "04" : text(4233));
        b->ticRemoteSap = ReadSap(text(4234).empty() ? "04" : text(4234));
    }
    if (ini.Has(4235)) {
        int lu = ini.Int(4235, -1);
        // Accepts 0 and 2 to 255. With 1, another number or no key, the block keeps the value it
        // had.
        if (lu == 0 || (lu >= 2 && lu <= 255)) b->ticLu = static_cast<uint8_t>(lu);
    }
    b->ticLanAdapter = ini.Int(4236, 0) == 1;
    b->ticMaxData = ValidMaxData(ini.Int(4237, 265));
    PRT_SetField(b->host, text(851).c_str());
    b->port = static_cast<uint16_t>(ini.Int(852, 23));
    PRT_SetField(b->deviceName, text(848).c_str());
    PRT_SetField(b->associateName, text(849).c_str());
    b->useTn3270e = static_cast<uint32_t>(ini.Toggle(847, 0));
    b->ndsEnable = static_cast<uint32_t>(ini.Toggle(6001, 1));
    PRT_SetField(b->ndsTree, text(6002).c_str());
    PRT_SetField(b->ndsContext, text(6003).c_str());
    for (int i = 0; i < 4; ++i) {
        // Switches and names of the four servers are in parallel key ranges: server 0 uses 4000
        // and 4004, server 3 uses 4003 and 4007.
        b->altServer[i].enable = static_cast<uint32_t>(ini.Toggle(4000 + i, 0));
        PRT_SetField(b->altServer[i].name, text(4004 + i).c_str());
    }
    // Has to follow the reading of keys 890 and 891 above, which would overwrite the profile name
    // and its switch.
    if (!profileMode) ApplyStartProfile(b);
    return 1;
}

namespace {

// Collects a section's keys and writes them in one go, keeping the keys of
// the section that it does not write, so that converting hundreds of
// profiles does not rewrite the file once a key.
struct SectionWriter {
    std::string path;
    std::string section;
    // Puts are only collected here, in call order; the file is unchanged until Flush.
    std::vector<std::pair<std::string, std::string>> keys;
    void Put(UINT key, const std::string& value) { keys.emplace_back(PRT_String(key), value); }
    void PutInt(UINT key, long value) { Put(key, std::to_string(value)); }
    void PutToggle(UINT key, int value) { Put(key, PRT_String(value ? IDS_YES : IDS_NO)); }
    // Replaces the whole section, so the old content is read first and its foreign keys are
    // appended after ours. Leaving out that merge would delete them.
    void Flush() {
        std::vector<char> old(4096);
        for (;;) {
            DWORD got = GetPrivateProfileSectionA(section.c_str(), old.data(), static_cast<DWORD>(old.size()),
                                                  path.c_str());
            // A cut-off result is reported as the buffer size minus 2, so a smaller count means
            // that the section fitted. Doubling stops once the buffer has reached 4 MB.
            if (got + 2 < old.size() || old.size() >= (1u << 22)) break;
            old.resize(old.size() * 2);
        }
        std::vector<std::pair<std::string, std::string>> merged;
        // The section comes as strings ending in a zero one after another, and an empty string
        // closes the list.
        for (const char* line = old.data(); *line; line += std::strlen(line) + 1) {
            std::string text = line;
            size_t eq = text.find('=');
            std::string name = text.substr(0, eq);
            bool ours = false;
            for (auto& k : keys)
                if (!strcasecmp(k.first.c_str(), name.c_str())) ours = true;
            if (!ours) merged.emplace_back(name, eq == std::string::npos ? std::string() : text.substr(eq + 1));
        }
        std::string block;
        // The zero becomes part of the string and separates the entries; the one added after both
        // loops closes the list.
        for (auto& k : keys) block += k.first + "=" + k.second + '\0';
        for (auto& k : merged) block += k.first + "=" + k.second + '\0';
        block += '\0';
        WritePrivateProfileSectionA(section.c_str(), block.data(), path.c_str());
    }
};

}  // namespace

// Writes a block as the section PRT_LoadConnConfig reads. With `password` 0 key 4203 is not among
// the collected keys, so a value already in the section is kept by Flush.
int PRT_SaveConnConfig(const char* section, const PRT_CONNSETTINGS* b, const char* path, int password) {
    // A file that holds a password is its owner's alone.
    if (password && path) platform::files::CreatePrivateFile(path);
    SectionWriter ini{path, section, {}};
    // Shared by all the number conversions; the longest is 12 hex digits plus the terminator.
    char hex[16];
    ini.PutToggle(891, b->connProfileUse);
    ini.Put(890, b->connProfile);
    ini.Put(4202, b->saaUser);
    if (password) ini.Put(4203, PRT_StorePassword(b->saaPassword));
    ini.Put(4204, b->saaServer);
    ini.Put(4205, b->saaService);
    ini.Put(4206, b->saaLuName);
    ini.PutToggle(4210, b->saaAltServersEnable);
    ini.PutInt(4207, b->saaLuType);
    ini.Put(4426, PRT_String(b->saaTransport == 1 ? 4503 : 4502));
    // With any LU allowed, the name is stored empty, whatever the field still holds.
    ini.Put(4260, b->ntSnaAnyLu ? "" : b->ntSnaLu);
    // Four digits with leading zeros, so 0x02D0 is stored as "02D0", a length PRT_ParseHex16
    // accepts.
    std::snprintf(hex, sizeof hex, "%04X", b->coaxIoPort);
    ini.Put(4225, hex);
    std::snprintf(hex, sizeof hex, "%04X", b->coaxMemFrame);
    ini.Put(4226, hex);
    std::snprintf(hex, sizeof hex, "%02d", b->coaxLogTerminal);
    ini.Put(4227, hex);
    ini.Put(4228, PRT_String(b->coaxProtocol == 1 ? 4039 : 4038));
    PRT_BytesToHex(hex, b->ticHostAddr, 12);
    ini.Put(4230, hex);
    PRT_BytesToHex(hex, b->ticXid, 8);
    ini.Put(4231, hex);
    PRT_BytesToHex(hex, &b->ticLocalSap, 2);
    ini.Put(4233, hex);
    PRT_BytesToHex(hex, &b->ticRemoteSap, 2);
    ini.Put(4234, hex);
    std::snprintf(hex, sizeof hex, "%02d", b->ticLu);
    ini.Put(4235, hex);
    ini.PutInt(4236, b->ticLanAdapter);
    ini.PutInt(4237, b->ticMaxData);
    ini.Put(851, b->host);
    ini.PutInt(852, b->port);
    ini.Put(848, b->deviceName);
    ini.Put(849, b->associateName);
    ini.PutToggle(847, static_cast<int>(b->useTn3270e));
    // An unknown type is stored as type 0, which keeps the string number below within 820 to 824,
    // the names TypeFromName knows.
    int type = b->connType >= 0 && b->connType <= 4 ? b->connType : 0;
    ini.Put(859, PRT_String(820 + static_cast<UINT>(type)));
    ini.PutToggle(6001, b->ndsEnable);
    ini.Put(6002, b->ndsTree);
    ini.Put(6003, b->ndsContext);
    for (UINT i = 0; i < 4; ++i) {
        ini.PutToggle(4000 + i, b->altServer[i].enable);
        ini.Put(4004 + i, b->altServer[i].name);
    }
    ini.Flush();
    return 1;
}

// Loads the connection of a file from before the format number above, where one comma-separated
// key held all fields of a transport. The fields are spread over the session's block, the old keys
// deleted and the block written back in the current form.
int PRT_LoadOldConnConfig(const char* section) {
    PRT_CONNSETTINGS* b = &g_session->connSettings;
    Ini ini{g_session->configPath, section};
    b->connProfileUse = static_cast<uint16_t>(ini.Toggle(891, 0));
    PRT_SetField(b->connProfile, ini.Text(890, "", 79).c_str());
    ApplyStartProfile(b);
    int oldType = b->connType;
    b->connType = static_cast<int16_t>(TypeFromName(ini.Text(859, "term3270", 79)));
    FollowType(b, oldType);
    // Pairs each old key with the type whose field layout ParseOld applies. All the keys found are
    // converted, not just that of the current type, so settings of the other transports are
    // carried over.
    static const struct { UINT key; int type; } keys[] = {{865, 1}, {868, 0}, {866, 3}, {867, 2}, {869, 4}};
    for (const auto& k : keys) {
        std::string value = ini.Text(k.key, "", 1024);
        if (value.empty()) continue;
        ParseOld(k.type, SplitCommas(value), b);
        ini.Delete(k.key);
    }
    // Saved without the password; one found in the old key remains in the session's block in
    // memory.
    PRT_SaveConnConfig(section, b, g_session->configPath, 0);
    // Brings the working copy in line with the block just loaded.
    g_connWork = *b;
    return 1;
}

// Turns each entry of the old hosts section into a section of its own, named with the alias prefix
// plus the entry's name. Names come from `path` while the results go to the session's
// configuration path; PRT_LoadConfig passes that same path.
int PRT_ConvertOldProfiles(const char* path) {
    std::string hosts = PRT_String(30002);
    // Every name of the section, however many: the buffer grows until the
    // list fits, so no profile is lost when the section is removed.
    std::vector<char> names(2048);
    for (;;) {
        DWORD got = GetPrivateProfileStringA(hosts.c_str(), nullptr, "", names.data(),
                                             static_cast<DWORD>(names.size()), path);
        // As with a section read, a truncated list returns the size minus 2, so a smaller count
        // proves that the list is complete.
        if (got + 2 < names.size()) break;
        if (names.size() >= (1u << 24)) break;
        names.resize(names.size() * 2);
    }
    std::string alias = PRT_String(IDS_ALIAS_PREFIX);
    for (const char* name = names.data(); *name; name += std::strlen(name) + 1) {
        char value[1024];
        GetPrivateProfileStringA(hosts.c_str(), name, "", value, sizeof value, path);
        const char* p = value;
        while (*p == ' ') ++p;
        // The value starts with the type and the transport's fields follow the first comma.
        // "0,myhost,23,PRT1" is type 0 with host myhost, port 23 and device PRT1.
        int type = static_cast<int>(Decimal(p));
        const char* comma = std::strchr(p, ',');
        PRT_CONNSETTINGS block;
        std::memset(&block, 0, sizeof block);
        // Each entry starts from defaults, so nothing carries over from the previous profile, and
        // an entry without a comma is saved with defaults for its type.
        PRT_ResetConnSettings(&block);
        block.connType = static_cast<int16_t>(type >= 0 && type <= 4 ? type : 0);
        if (comma) ParseOld(block.connType, SplitCommas(comma + 1), &block);
        // Here the password is written too, because the old entry that held it is removed below.
        PRT_SaveConnConfig((alias + name).c_str(), &block, g_session->configPath, 1);
    }
    // A null key removes the whole section. It must come after the loop, which still reads values
    // from it; on a later load the name list is empty and nothing is converted.
    WritePrivateProfileStringA(hosts.c_str(), nullptr, nullptr, path);
    return 1;
}

// Returns 1 on all its paths. If there is no file, or the user declines a foreign one, the
// defaults set first stay in force.
int PRT_LoadConfig() {
    PRT_DefaultConfig();
    PRT_SESSION* s = g_session;
    if (!s->configPath[0] || !TV_FileExists(s->configPath, FALSE)) return 1;
    Ini version{s->configPath, PRT_String(5400)};
    Ini term{s->configPath, PRT_String(826)};
    std::string product = version.Text(5402, "", 80);
    std::string plainPrinter = term.Text(861, "", 256);
    // The question is asked only when the product name does not match and key 861 is empty too; a
    // value in that key lets the file through.
    if (product != PRT_String(5403) && plainPrinter.empty()) {
        if (!PRT_AskForeignConfig(product.empty() ? IDS_NOT_OURS : IDS_FOREIGN_CONFIG)) return 1;
    }
    // A file without a format number counts as 0 and goes through the conversion.
    int id = version.Int(5401, 0);
    if (id < kFormatId) PRT_ConvertOldProfiles(s->configPath);

    PRT_SETTINGS& g = g_settings;
    s->printerOrientation = static_cast<uint16_t>(term.Int(4103, 1));
    g.onlineInfo = static_cast<uint32_t>(term.Toggle(860, 0));
    g.sound = static_cast<uint32_t>(term.Toggle(892, 0));
    s->statusBarShown = static_cast<uint32_t>(term.Toggle(893, 1));
    PRT_SetField(g.printFile, term.Text(862, "", 255).c_str());
    {
        // PRT_DefaultConfig may already have chosen a printer; that selection is released before
        // the file's own takes its place.
        PRT_FreePrinterSelection();
        char buf[512] = "";
        GetPrivateProfileStringA(term.section.c_str(), PRT_PrinterKey().c_str(), "", buf, sizeof buf, s->configPath);
        if (buf[0]) {
            size_t len = std::strlen(buf);
            // The record needs 16 bytes before the names, the text itself and up to three
            // terminators, which the added 273 bytes cover.
            g.devNames = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, len + 273);
            if (g.devNames) {
                char* rec = static_cast<char*>(GlobalLock(g.devNames));
                std::vector<std::string> parts = SplitCommas(buf);
                std::string device = parts[0], driver = parts.size() > 1 ? parts[1] : "";
                // The port is the last field, so extra fields between driver and port are skipped.
                std::string port = parts.size() > 2 ? parts.back() : "";
                uint16_t off = 16;
                // Appends a name and notes its offset in the given slot. The slots follow the
                // Windows DEVNAMES order of driver, device, output. For "Laser,winspool,LPT1:" the
                // driver goes to offset 16, the device to 25 and the port to 31.
                auto put = [&](const std::string& t, int slot) {
                    std::memcpy(rec + 2 * slot, &off, 2);
                    std::memcpy(rec + off, t.c_str(), t.size() + 1);
                    off = static_cast<uint16_t>(off + t.size() + 1);
                };
                put(driver, 0);
                put(device, 1);
                put(port, 2);
                GlobalUnlock(g.devNames);
            }
        } else if (!PRT_UseDefaultPrinter(g_mainDlg)) {
            MessageBoxA(g_mainDlg ? g_mainDlg : g_frame, PRT_String(IDS_NO_PRINTER).c_str(), g_title,
                        MB_OK | MB_ICONEXCLAMATION);
        }
    }
    g.spooled = static_cast<uint32_t>(TVPREF_IsToggle(nullptr, "windows", "Spooler", 0));
    {
        std::string w = term.Text(829, "0 0 0 0");
        int v[4] = {0, 0, 0, 0};
        std::sscanf(w.c_str(), "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]);
        for (int i = 0; i < 4; ++i) s->windowRect[i] = v[i];
    }
    g.wordWrapAtMpp = static_cast<uint32_t>(term.Toggle(929, 0));
    g.upperCaseOnly = static_cast<uint32_t>(term.Toggle(943, 0));
    g.eightLpi = static_cast<uint32_t>(term.Toggle(2813, 0));
    g.condensed = static_cast<uint32_t>(term.Toggle(2814, 0));
    g.hostOverrides = static_cast<uint32_t>(term.Toggle(944, 1));
    g.sendFfAtEndOfJob = static_cast<uint32_t>(term.Toggle(945, 0));
    g.maxPresPos = static_cast<int16_t>(term.Int(946, 132));
    // A missing key takes the default given here, not the one PRT_DefaultConfig set: 60 lines
    // instead of 66, and below a timeout of 10 instead of 30.
    g.maxPresLine = static_cast<int16_t>(term.Int(947, 60));
    int nl = term.Int(948, 2);
    g.newLine = static_cast<int16_t>(nl >= 0 && nl <= 3 ? nl : 2);
    g.timeout = static_cast<uint16_t>(term.Int(830, 10));
    int ope = term.Int(2805, 0);
    g.onPrintError = static_cast<int16_t>(ope >= 0 && ope <= 2 ? ope : 0);
    ReadQuad(term, 949, g.marginsCharsDefault);
    ReadQuad(term, 1949, g.marginsCharsMono);
    ReadQuad(term, 939, g.marginsMeasure);
    // Must come before the header and trailer, which ReadTransparent decodes according to this
    // switch.
    g.inputInHex = static_cast<uint32_t>(term.Toggle(2800, 0));
    g.headerLength = ReadTransparent(term, 938, g.header);
    g.trailerLength = ReadTransparent(term, 937, g.trailer);
    PRT_ReadFontKey(reinterpret_cast<LOGFONTA*>(s->printerFont), PRT_String(826).c_str(), s->configPath);
    {
        std::string t = term.Text(828, "0 0 0");
        int kind = 0, size = 0, adjust = 0;
        std::sscanf(t.c_str(), "%d %d %d", &kind, &size, &adjust);
        g.fontKind = static_cast<int16_t>(kind);
        g.fontPointSize = static_cast<uint32_t>(size);
        g.adjustFontToPage = static_cast<uint32_t>(adjust);
        int32_t height = 0, weight = 0;
        // Height is the first field of a LOGFONTA and weight lies at byte 16, after four 32-bit
        // fields. Both are copied out of the font bytes just read, so g_settings agrees with the
        // font.
        std::memcpy(&height, s->printerFont, 4);
        std::memcpy(&weight, s->printerFont + 16, 4);
        g.fontHeight = height;
        g.fontWeight = static_cast<uint32_t>(weight);
    }
    s->country = static_cast<uint16_t>(term.Int(894, 0));
    if (id >= kFormatId)
        PRT_LoadConnConfig(PRT_String(850).c_str(), &s->connSettings, 0);
    else
        PRT_LoadOldConnConfig(PRT_String(850).c_str());
    // The printer the file names, or the set-up when it is gone.
    // A refused set-up leaves no printer, and the program closes.
    while (!PRT_OpenPrintJob(0) && !g_quitting && g_settings.devNames) PRT_FreePrinterSelection();
    // The job was opened just to find out whether the printer can be used, so it is closed again
    // at once.
    PRT_ClosePrintJob(0);
    PRT_ShowPrinterInfo();
    return 1;
}

namespace {
// Gives "device,driver,port", the order PRT_LoadConfig splits, although the record holds the
// driver first. Without a selection the text is empty, and a later load then turns to the default
// printer.
std::string DevNamesText() {
    if (!g_settings.devNames) return "";
    const char* rec = static_cast<const char*>(GlobalLock(g_settings.devNames));
    if (!rec) return "";
    uint16_t off[3];
    std::memcpy(off, rec, sizeof off);
    std::string text = std::string(rec + off[1]) + "," + (rec + off[0]) + "," + (rec + off[2]);
    GlobalUnlock(g_settings.devNames);
    return text;
}
}  // namespace

// Returns 0, with nothing written and the session's path unchanged, if an existing file cannot be
// opened for writing.
int PRT_SaveConfig(const char* path) {
    if (path && *path) {
        // OPEN_EXISTING tests for write access without creating anything. A file that is not there
        // yet is no error, as the first key written creates it.
        HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD err = GetLastError();
            if (err != ERROR_FILE_NOT_FOUND) {
                MessageBoxA(g_frame, PRT_String(IDS_READ_ONLY).c_str(), PRT_String(IDS_TITLE).c_str(),
                            MB_OK | MB_ICONEXCLAMATION);
                return 0;
            }
        } else {
            CloseHandle(h);
        }
    }
    PRT_SESSION* s = g_session;
    // From here on the session belongs to the new path, which the writes below and later loads
    // use.
    PRT_SetField(s->configPath, path ? path : "");
    Ini version{s->configPath, PRT_String(5400)};
    // This number makes the next load skip the conversion and read the connection with
    // PRT_LoadConnConfig.
    version.PutInt(5401, kFormatId);
    version.Put(5402, PRT_String(5403));
    const PRT_SETTINGS& g = g_settings;
    Ini term{s->configPath, PRT_String(826)};
    term.PutInt(4103, s->printerOrientation);
    term.PutToggle(860, g.onlineInfo);
    term.PutToggle(892, g.sound);
    term.PutToggle(893, s->statusBarShown);
    term.Put(862, g.printFile);
    WritePrivateProfileStringA(term.section.c_str(), PRT_PrinterKey().c_str(), DevNamesText().c_str(),
                               s->configPath);
    term.PutToggle(929, g.wordWrapAtMpp);
    term.PutToggle(943, g.upperCaseOnly);
    term.PutToggle(2813, g.eightLpi);
    term.PutToggle(2814, g.condensed);
    term.PutToggle(944, g.hostOverrides);
    term.PutToggle(945, g.sendFfAtEndOfJob);
    term.PutInt(946, g.maxPresPos);
    term.PutInt(947, g.maxPresLine);
    term.PutInt(948, g.newLine);
    term.PutInt(830, static_cast<long>(g.timeout));
    term.PutInt(2805, g.onPrintError);
    term.Put(949, Quad(g.marginsCharsDefault));
    term.Put(1949, Quad(g.marginsCharsMono));
    term.Put(939, Quad(g.marginsMeasure));
    term.PutToggle(2800, g.inputInHex);
    term.Put(938, WriteTransparent(g.header, g.headerLength));
    term.Put(937, WriteTransparent(g.trailer, g.trailerLength));
    char fontType[48];
    // The three numbers must keep the order kind, size, adjust, in which PRT_LoadConfig scans
    // them.
    std::snprintf(fontType, sizeof fontType, "%d %u %u", g.fontKind, g.fontPointSize, g.adjustFontToPage);
    term.Put(828, fontType);
    int32_t height = g.fontHeight, weight = static_cast<int32_t>(g.fontWeight);
    // Height and weight may have changed in g_settings, so they are put back into the font bytes,
    // at the offsets the load reads, before the font key is written.
    std::memcpy(s->printerFont, &height, 4);
    std::memcpy(s->printerFont + 16, &weight, 4);
    PRT_WriteFontKey(reinterpret_cast<const LOGFONTA*>(s->printerFont), PRT_String(826).c_str(), s->configPath);
    term.PutInt(894, s->country);
    PRT_SaveConnConfig(PRT_String(850).c_str(), &s->connSettings, s->configPath, 0);
    // With all names null this call flushes the profile cache to the file, so it follows the last
    // write.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, s->configPath);
    TVCfgWriteName("HOSTPRINT", "HOSTPRINT", s->configPath);
    return 1;
}
