// Connection profiles. Every field is escaped when written, so a comma in a
// title or a script name cannot shift the fields after it.
#include "alias.h"

#include "porting.h"
#include "preferio.h"
#include "tnhost.h"
#include "tnstrings.h"
#include "tvcode.h"
#include "tvpref.h"

#include <platform/strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns connection profiles into single comma-separated values and back, one key per profile name
// in a section chosen by type. Reading splits the value at its commas and then unescapes each
// field; writing escapes each field and then joins them, so both sides must keep the same field
// order. Serial profiles also have a section of their own, whose settings pass through the two
// blocks here instead of the record. The list functions show the stored names and turn a selected
// row back into a name and type.
TNSERIALBLOCK gProfileSerial;
TNDIALBLOCK gProfileDial;

// Any type other than telnet or serial gets the rlogin section.
std::string Section(int type) {
    char text[80];
    const UINT id = type == ALIAS_TELNET ? TNSTR_HOSTS : type == ALIAS_SERIAL ? TNSTR_SERIALHOSTS : TNSTR_RLOGINHOSTS;
    PREFERIO_LoadAppString(id, text, sizeof text);
    return text;
}

// A serial profile "modem" keeps its line and dial settings in section "#SERIAL#modem".
std::string SerialSection(const char* name) { return std::string("#SERIAL#") + name; }

std::string Escaped(const char* text) {
    // Room for every character to become two, plus the terminator.
    std::vector<char> out(std::strlen(text) * 2 + 1);
    tv_escape(text, out.data(), ',', ';');
    return out.data();
}

// Fields that older files stored unescaped keep a backslash that does not
// start an escape, so their paths read as they always did.
void UnescapeLenient(const std::string& field, char* out, size_t width) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        // "a\;b" becomes "a,b" and a doubled backslash becomes one, while "C:\tn" keeps its
        // backslash. The length test lets a lone backslash at the end through unchanged.
        if (field[i] == '\\' && i + 1 < field.size() && (field[i + 1] == ';' || field[i + 1] == '\\')) {
            text += field[i + 1] == ';' ? ',' : '\\';
            ++i;
        } else {
            text += field[i];
        }
    }
    lstrcpynA(out, text.c_str(), static_cast<int>(width));
}

// Used for the password and the prompts. The last two arguments are those of Escaped in reverse
// order.
void UnescapeStrict(const std::string& field, char* out, size_t width) {
    std::vector<char> text(field.size() + 1);
    tv_unescape(field.c_str(), text.data(), ';', ',');
    lstrcpynA(out, text.data(), static_cast<int>(width));
}

// Runs before any unescaping, so a comma that was escaped on writing does not split its field.
// Empty fields are kept: "a,,b" gives three, and an empty value gives one. Line breaks are dropped
// wherever they occur.
std::vector<std::string> SplitFields(const char* value) {
    std::vector<std::string> fields;
    std::string current;
    for (const char* p = value; *p; ++p) {
        if (*p == ',') {
            fields.push_back(current);
            current.clear();
        } else if (*p != '\r' && *p != '\n') {
            current += *p;
        }
    }
    fields.push_back(current);
    return fields;
}

// The field holds an emulation name, which is what ALIAS_WriteProfile stores, or a number in a
// different numbering that is mapped here. An empty field, an unknown name or a number out of
// range leaves the caller's value as it was.
void ReadEmulation(const std::string& field, int type, INT* emulation) {
    if (field.empty()) return;
    if (std::isdigit(static_cast<unsigned char>(field[0]))) {
        long long number = 0;
        TN_GetNumber(field.c_str(), &number);
        // Any number a file holds: mapped in 64 bits, so a huge one is
        // ignored rather than overflowing or wrapping to a valid type.
        long long index = number;
        // 0 and 1 stay the same for every type. For serial, 2 becomes 5 and 5 becomes 8; for the
        // others, 2-4 become 5-7 and 5 becomes 11.
        if (type == ALIAS_SERIAL) {
            if (index >= 2) index += 3;
        } else if (index >= 2 && index <= 4) {
            index += 3;
        } else if (index >= 5) {
            index += 6;
        }
        if (index >= 0 && index < EMU_COUNT) *emulation = static_cast<INT>(index);
        return;
    }
    const int index = PREFERIO_FindEmulation(field.c_str());
    if (index >= 0) *emulation = index;
}

// An empty or unreadable field leaves the port the caller put in the record.
void ReadPort(const std::string& field, INT* port) {
    long long number = 0;
    if (!field.empty() && TN_GetNumber(field.c_str(), &number)) *port = static_cast<INT>(number);
}

std::string EmulationName(int index) {
    char name[80];
    PREFERIO_LoadEmulationName(nullptr, index, name, sizeof name);
    return name;
}

}  // namespace

// The blocks are shared by all serial profiles: reading one replaces their contents, and writing
// one stores whatever they hold at that moment.
TNSERIALBLOCK* ALIAS_ProfileSerialBlock() { return &gProfileSerial; }
TNDIALBLOCK* ALIAS_ProfileDialBlock() { return &gProfileDial; }

// Returns 0 with the record untouched when the name is empty or nothing is stored under it. The
// caller should set the port and emulation beforehand, since empty fields keep them, whereas an
// empty text field clears its member. Members that the type does not store, such as the host for
// serial, are left alone. The password is returned as stored, so writing it back needs
// passwordIsPlain at 0.
int ALIAS_ReadProfile(const char* name, ALIAS_PROFILE* record, int type) {
    if (!name || !*name || !record) return 0;
    char value[4096];  // filled and terminated by the read
    PREFERIO_GetProfileString(Section(type).c_str(), name, "", value, sizeof value);
    if (!value[0]) return 0;
    std::vector<std::string> f = SplitFields(value);
    // Telnet uses the most fields, 11. Padding lets a shorter value be indexed without checks, its
    // missing fields reading as empty.
    f.resize(11);
    ALIAS_PROFILE& r = *record;
    auto text = [](const std::string& field, char* out, size_t width) { UnescapeLenient(field, out, width); };
    auto strict = [](const std::string& field, char* out, size_t width) { UnescapeStrict(field, out, width); };
    switch (type) {
    case ALIAS_TELNET:
        text(f[0], r.host, sizeof r.host);
        ReadPort(f[1], &r.port);
        ReadEmulation(f[2], type, &r.emulation);
        text(f[3], r.replyAs, sizeof r.replyAs);
        text(f[4], r.user, sizeof r.user);
        strict(f[5], r.password, sizeof r.password);
        strict(f[6], r.loginPrompt, sizeof r.loginPrompt);
        strict(f[7], r.passwordPrompt, sizeof r.passwordPrompt);
        text(f[8], r.loginScript, sizeof r.loginScript);
        text(f[9], r.logoutScript, sizeof r.logoutScript);
        text(f[10], r.title, sizeof r.title);
        break;
    case ALIAS_SERIAL:
        ReadEmulation(f[0], type, &r.emulation);
        text(f[1], r.user, sizeof r.user);
        strict(f[2], r.password, sizeof r.password);
        strict(f[3], r.loginPrompt, sizeof r.loginPrompt);
        strict(f[4], r.passwordPrompt, sizeof r.passwordPrompt);
        text(f[5], r.loginScript, sizeof r.loginScript);
        text(f[6], r.logoutScript, sizeof r.logoutScript);
        text(f[7], r.title, sizeof r.title);
        PREFERIO_ReadSerialSettings(SerialSection(name).c_str(), &gProfileSerial, &gProfileDial);
        break;
    // Any other type is read in the rlogin layout, whereas ALIAS_WriteProfile refuses a type it
    // does not know.
    default:
        text(f[0], r.host, sizeof r.host);
        ReadPort(f[1], &r.port);
        ReadEmulation(f[2], type, &r.emulation);
        text(f[3], r.rloginLocalUser, sizeof r.rloginLocalUser);
        text(f[4], r.rloginRemoteUser, sizeof r.rloginRemoteUser);
        text(f[5], r.loginScript, sizeof r.loginScript);
        text(f[6], r.logoutScript, sizeof r.logoutScript);
        text(f[7], r.title, sizeof r.title);
        // Rlogin values carry no prompts, so any left in the record from earlier use are cleared.
        r.loginPrompt[0] = '\0';
        r.passwordPrompt[0] = '\0';
        break;
    }
    lstrcpynA(r.name, name, sizeof r.name);
    return 1;
}

// Stores the record under its own name, replacing the value already there. For a serial profile
// the caller must first fill the two shared blocks.
int ALIAS_WriteProfile(HWND window, const ALIAS_PROFILE* record, int type, int passwordIsPlain) {
    if (!record || !record->name[0]) return 0;
    const ALIAS_PROFILE& r = *record;
    auto e = [](const char* field, size_t width) {
        // Bounded by the width, so a member that fills its array without a terminator is not read
        // past its end.
        std::string text(field, strnlen(field, width));
        return Escaped(text.c_str());
    };
    std::string password;
    // An empty password stays empty. Only a plain one goes through tv_code; one that came from
    // ALIAS_ReadProfile must not go through it again.
    if (r.password[0]) {
        const std::string held(r.password, strnlen(r.password, sizeof r.password));
        password = passwordIsPlain ? std::string(tv_code(0, held.c_str())) : held;
    }
    const std::string port = std::to_string(r.port);
    const std::string emulation = EmulationName(r.emulation);
    std::vector<std::string> fields;
    switch (type) {
    // The positions in each list must match the f[] indexes in ALIAS_ReadProfile, or stored
    // profiles would load into the wrong members.
    case ALIAS_TELNET:
        fields = {e(r.host, sizeof r.host), port, emulation, e(r.replyAs, sizeof r.replyAs), e(r.user, sizeof r.user),
                  Escaped(password.c_str()), e(r.loginPrompt, sizeof r.loginPrompt),
                  e(r.passwordPrompt, sizeof r.passwordPrompt), e(r.loginScript, sizeof r.loginScript),
                  e(r.logoutScript, sizeof r.logoutScript), e(r.title, sizeof r.title)};
        break;
    case ALIAS_SERIAL:
        fields = {emulation, e(r.user, sizeof r.user), Escaped(password.c_str()), e(r.loginPrompt, sizeof r.loginPrompt),
                  e(r.passwordPrompt, sizeof r.passwordPrompt), e(r.loginScript, sizeof r.loginScript),
                  e(r.logoutScript, sizeof r.logoutScript), e(r.title, sizeof r.title)};
        break;
    case ALIAS_RLOGIN:
        fields = {e(r.host, sizeof r.host), port, emulation, e(r.rloginLocalUser, sizeof r.rloginLocalUser),
                  e(r.rloginRemoteUser, sizeof r.rloginRemoteUser), e(r.loginScript, sizeof r.loginScript),
                  e(r.logoutScript, sizeof r.logoutScript), e(r.title, sizeof r.title)};
        break;
    default: return 0;
    }
    std::string value;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) value += ',';
        value += fields[i];
    }
    const std::string name(r.name, strnlen(r.name, sizeof r.name));
    if (!PREFERIO_WriteProfileString(Section(type).c_str(), name.c_str(), value.c_str())) return 0;
    // Written only after the main value was stored, so a failure there leaves the serial section
    // as it was.
    if (type == ALIAS_SERIAL) {
        PREFERIO_WriteSerialSettings(window, SerialSection(name.c_str()).c_str(), &gProfileSerial, &gProfileDial);
    }
    return 1;
}

// Uses the Win32 profile convention: a null value removes one key, a null key a whole section. The
// result 1 says only that a name was given, not that a profile existed.
int ALIAS_DeleteProfile(const char* name, int type) {
    if (!name || !*name) return 0;
    PREFERIO_WriteProfileString(Section(type).c_str(), name, nullptr);
    if (type == ALIAS_SERIAL) PREFERIO_WriteProfileString(SerialSection(name).c_str(), nullptr, nullptr);
    return 1;
}

// Adds to the rows already in the list without emptying it, and skips the connection types that
// are switched off.
void ALIAS_FillProfileList(HWND list) {
    struct Kind {
        UINT enabledId;
        int type;
        UINT typeName;
    };
    constexpr Kind kKinds[] = {{TNSET_TELNETENABLED, ALIAS_TELNET, TNSTR_TYPE_TELNET},
                               {TNSET_SERIALENABLED, ALIAS_SERIAL, TNSTR_TYPE_ASYNC},
                               {TNSET_RLOGINENABLED, ALIAS_RLOGIN, TNSTR_TYPE_RLOGIN}};
    std::vector<char> names(32640);
    for (const auto& kind : kKinds) {
        if (!PORTING_GetInt(kind.enabledId)) continue;
        std::fill(names.begin(), names.end(), '\0');
        // A null key asks for all key names, which come back one after another, each with its
        // terminator, up to an empty one.
        PREFERIO_GetProfileString(Section(kind.type).c_str(), nullptr, "", names.data(),
                                  static_cast<DWORD>(names.size()));
        char typeName[80];
        PREFERIO_LoadAppString(kind.typeName, typeName, sizeof typeName);
        for (const char* p = names.data(); *p; p += std::strlen(p) + 1) {
            // The count before adding is the index of the new row. ALIAS_GetSelectedProfile relies
            // on the type being in column 0 and the name in column 1.
            const int row = TN_Host().TVLBRowCount(list);
            TN_Host().TVLBAddString(list, row, 0, typeName);
            TN_Host().TVLBAddString(list, row, 1, p);
        }
    }
    TN_Host().TVLBResort(list, 0);
}

// Returns the selected row, or -1 with an empty name and type 0 when there is none. The type is
// recovered by comparing the cell with the same resource strings the fill used; text that is
// neither telnet nor rlogin counts as serial.
int ALIAS_GetSelectedProfile(HWND list, char* name, int* type) {
    const int row = TN_Host().TVLBGetSelection(list);
    if (name) name[0] = '\0';
    if (type) *type = 0;
    if (row < 0) return -1;
    char typeName[256] = "";
    TN_Host().TVLBGetCellData(list, row, 0, typeName);
    if (name) TN_Host().TVLBGetCellData(list, row, 1, name);
    if (type) {
        char telnet[80], rlogin[80];
        PREFERIO_LoadAppString(TNSTR_TYPE_TELNET, telnet, sizeof telnet);
        PREFERIO_LoadAppString(TNSTR_TYPE_RLOGIN, rlogin, sizeof rlogin);
        *type = lstrcmpiA(typeName, telnet) == 0 ? ALIAS_TELNET : lstrcmpiA(typeName, rlogin) == 0 ? ALIAS_RLOGIN
                                                                                                   : ALIAS_SERIAL;
    }
    return row;
}
