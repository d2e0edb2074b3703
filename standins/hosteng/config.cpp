// The engines' configuration file: an INI of their own whose first line is
// "; WWW_VERSION(n)" (the version a web update compares), with the
// connection, the profiles, the colours, the preferences and the window place.
#include "engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hosteng {

namespace {
constexpr int kConfigVersion = 1;

std::string Get(const char* path, const char* section, const char* key, const char* def = "") {
    char buf[512] = {};
    GetPrivateProfileStringA(section, key, def, buf, sizeof buf, path);
    return buf;
}

int GetInt(const char* path, const char* section, const char* key, int def) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, def, path));
}

// Cuts what does not fit and terminates the result. The size must be at least 1, because size - 1
// would wrap at 0. The source is a string of its own, so a field may be copied back onto itself
// through Get's default.
void Copy(char* to, size_t size, const std::string& from) {
    const size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

// What the record already holds serves as the default for each key, so a missing key leaves its
// field as it was. The caller must therefore fill in the record beforehand.
void ReadConnection(const char* path, const char* section, ConnectionRecord& c) {
    c.connectionType = static_cast<uint16_t>(GetInt(path, section, "Type", c.connectionType));
    Copy(c.hostName, sizeof c.hostName, Get(path, section, "Host", c.hostName));
    // A record without a port falls back to 23, the telnet port, when the key is missing.
    c.port = static_cast<uint16_t>(GetInt(path, section, "Port", c.port ? c.port : 23));
    const int model = GetInt(path, section, "Model", c.model);
    // Only models 2 to 5 are taken; with Model=7 the record keeps the model it had.
    if (model >= 2 && model <= 5) c.model = static_cast<int16_t>(model);
    c.useTN3270E = GetInt(path, section, "TN3270E", c.useTN3270E);
    Copy(c.deviceName, sizeof c.deviceName, Get(path, section, "DeviceName", c.deviceName));
    c.autoReconnect = GetInt(path, section, "AutoReconnect", c.autoReconnect);
    c.exitOnDisconnect = GetInt(path, section, "ExitOnDisconnect", c.exitOnDisconnect);
    c.extendedDataStream = GetInt(path, section, "ExtendedDataStream", c.extendedDataStream);
    c.extendedAttributes = GetInt(path, section, "ExtendedAttributes", c.extendedAttributes);
}

// The keys must stay the same as those in ReadConnection, or a saved setting would silently fall
// back to its default when read.
void WriteConnection(std::string& out, const ConnectionRecord& c) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "Type=%d\r\nHost=%s\r\nPort=%d\r\nModel=%d\r\nTN3270E=%d\r\nDeviceName=%s\r\nAutoReconnect=%d\r\n"
                  "ExitOnDisconnect=%d\r\nExtendedDataStream=%d\r\nExtendedAttributes=%d\r\n",
                  c.connectionType, c.hostName, c.port, c.model, c.useTN3270E, c.deviceName, c.autoReconnect,
                  c.exitOnDisconnect, c.extendedDataStream, c.extendedAttributes);
    out += line;
}

// A value that would end its line or start a section changes the file's
// meaning: such texts are not written.
bool SafeText(const char* text) {
    for (const char* p = text; *p; ++p)
        if (*p == '\r' || *p == '\n') return false;
    return true;
}
}  // namespace

// Lays the file's values over the current ones: a setting without a key keeps its value, while the
// profile list is replaced as a whole.
bool Engine::ReadConfiguration(const char* path) {
    // Tested first because the profile functions do not report a missing file; they just return
    // the defaults. Nothing has been changed when this returns false.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        Log(std::string("no configuration ") + path);
        return false;
    }
    // The connection must be set. The view's country, bar, font and frame pointers are optional,
    // and a null one skips its settings.
    ConnectionRecord& c = *view_.connection;
    ReadConnection(path, "Connection", c);
    connectAtStart_ = GetInt(path, "Connection", "ConnectAtStart", 0) != 0;
    // Four bytes: a three-letter alias and its terminator.
    if (view_.countryAlias != nullptr) Copy(view_.countryAlias, 4, Get(path, "Preferences", "Country", view_.countryAlias));
    if (view_.statusBarShown != nullptr)
        *view_.statusBarShown = GetInt(path, "Preferences", "StatusBar", *view_.statusBarShown);
    if (view_.buttonPadShown != nullptr)
        *view_.buttonPadShown = GetInt(path, "Preferences", "ButtonPad", *view_.buttonPadShown);
    if (view_.font != nullptr) {
        Copy(view_.font->lfFaceName, sizeof view_.font->lfFaceName, Get(path, "Preferences", "FontFace", view_.font->lfFaceName));
        view_.font->lfHeight = GetInt(path, "Preferences", "FontHeight", view_.font->lfHeight);
    }
    if (view_.frame != nullptr) {
        view_.frame[0] = GetInt(path, "Window", "X", view_.frame[0]);
        view_.frame[1] = GetInt(path, "Window", "Y", view_.frame[1]);
        view_.frame[2] = GetInt(path, "Window", "Width", view_.frame[2]);
        view_.frame[3] = GetInt(path, "Window", "Height", view_.frame[3]);
    }
    for (ColorEntry& e : colors_) {
        const std::string v = Get(path, "Colors", e.name);
        unsigned fg = 0, bg = 0;
        // Both hexadecimal numbers must be there for the entry to change. "00FF00,000000" gives
        // foreground 0x00FF00 and background 0; an absent or half-written pair keeps the present
        // colours.
        if (std::sscanf(v.c_str(), "%x,%x", &fg, &bg) == 2) {
            e.foreground = fg;
            e.background = bg;
        }
    }
    profiles_.clear();
    const int count = GetInt(path, "Profiles", "Count", 0);
    // The keys count from 1, and the limit of 256 bounds the loop whatever Count claims. A gap in
    // the numbering is skipped rather than ending the list.
    for (int i = 1; i <= count && i <= 256; ++i) {
        const std::string name = Get(path, "Profiles", ("Profile" + std::to_string(i)).c_str());
        if (name.empty()) continue;
        // Each profile starts from a fresh record with its own port and model, so that keys
        // missing from its section are not filled from the live connection or the profile before
        // it.
        Profile p{name, {}};
        p.connection.port = 23;
        p.connection.model = static_cast<int16_t>(traits_.defaultModel);
        ReadConnection(path, ("Profile " + name).c_str(), p.connection);
        profiles_.push_back(p);
    }
    Copy(view_.configFile, 256, path);
    return true;
}

// Builds the complete text in memory and opens the file only at the end. Keys and sections mirror
// those ReadConfiguration looks for, so the two have to change together.
bool Engine::WriteConfiguration(const char* path, bool connectAtStart, const RECT* place) {
    const ConnectionRecord& c = *view_.connection;
    // Checked before the file is opened, so a refusal leaves the existing configuration as it was.
    if (!SafeText(c.hostName) || !SafeText(c.deviceName)) return false;
    // The leading semicolon makes the version line a comment to the INI functions, which find
    // their first section below it.
    std::string out = "; WWW_VERSION(" + std::to_string(kConfigVersion) + ")\r\n[Connection]\r\n";
    WriteConnection(out, c);
    // Belongs to [Connection], so it must be added before the next section header. It is not part
    // of WriteConnection because the profiles have no such key.
    out += "ConnectAtStart=" + std::to_string(connectAtStart ? 1 : 0) + "\r\n";
    out += "[Preferences]\r\n";
    if (view_.countryAlias != nullptr) out += std::string("Country=") + view_.countryAlias + "\r\n";
    if (view_.statusBarShown != nullptr) out += "StatusBar=" + std::to_string(*view_.statusBarShown) + "\r\n";
    if (view_.buttonPadShown != nullptr) out += "ButtonPad=" + std::to_string(*view_.buttonPadShown) + "\r\n";
    if (view_.font != nullptr) {
        out += std::string("FontFace=") + view_.font->lfFaceName + "\r\n";
        out += "FontHeight=" + std::to_string(view_.font->lfHeight) + "\r\n";
    }
    out += "[Window]\r\n";
    // The position comes from `place` if given, else from the view's frame, else from these
    // numbers.
    int x = 40, y = 40, w = 800, h = 600;
    if (view_.frame != nullptr) {
        x = view_.frame[0];
        y = view_.frame[1];
        w = view_.frame[2];
        h = view_.frame[3];
    }
    if (place != nullptr) {
        x = place->left;
        y = place->top;
        // The file holds a size where the rectangle holds edges: left 100 and right 900 are
        // written as Width=800.
        w = place->right - place->left;
        h = place->bottom - place->top;
    }
    out += "X=" + std::to_string(x) + "\r\nY=" + std::to_string(y) + "\r\nWidth=" + std::to_string(w) +
           "\r\nHeight=" + std::to_string(h) + "\r\n";
    out += "[Colors]\r\n";
    for (const ColorEntry& e : colors_) {
        char line[96];
        // Six hexadecimal digits for each colour, in the form that the "%x,%x" of
        // ReadConfiguration takes apart again.
        std::snprintf(line, sizeof line, "%s=%06X,%06X\r\n", e.name, e.foreground, e.background);
        out += line;
    }
    out += "[Profiles]\r\nCount=" + std::to_string(profiles_.size()) + "\r\n";
    for (size_t i = 0; i < profiles_.size(); ++i) out += "Profile" + std::to_string(i + 1) + "=" + profiles_[i].name + "\r\n";
    for (const Profile& p : profiles_) {
        // The name is part of the section header, and ReadConfiguration rebuilds that header from
        // the ProfileN entry to find the settings.
        out += "[Profile " + p.name + "]\r\n";
        WriteConnection(out, p.connection);
    }
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A write that stored only part of the text counts as a failure too.
    const bool ok = WriteFile(f, out.data(), static_cast<DWORD>(out.size()), &written, nullptr) && written == out.size();
    CloseHandle(f);
    return ok;
}

}  // namespace hosteng
