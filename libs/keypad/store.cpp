// The pad's configuration in the host's profile file: a main section and
// the description and position sections, per terminal family.
#include "keypad_internal.h"

#include "tvfileio.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tvkeypad {

namespace {

// An id with no string leaves the zeroed buffer empty, so the caller gets "". Text longer than 63
// characters is cut.
std::string LoadText(UINT id) {
    char text[64] = {};
    ::LoadStringA(Module(), id, text, sizeof text);
    return text;
}

// Reads only the main section, so MapToTerminalType must have filled in its name first. The
// fallback covers a missing key, not a bad value, which is why LoadConfig clamps what it uses as a
// size.
int ReadInt(BPstruct* bp, const char* key, int fallback) {
    return static_cast<int>(::GetPrivateProfileIntA(bp->mainSection, key, fallback, bp->profile));
}

void WriteInt(BPstruct* bp, const char* section, const char* key, int value) {
    char text[16];
    wsprintfA(text, "%d", value);
    ::WritePrivateProfileStringA(section, key, text, bp->profile);
}

void ReadSection(BPstruct* bp, const char* section, BPLIST* list) {
    delete_list(list);
    switch_to_list(list);
    // The key names cannot take more room than the whole file, so its size bounds the buffer. A
    // size of zero or less falls back to 2048.
    LONG size = TV_SizeOfFile(bp->profile);
    std::vector<char> names(static_cast<size_t>(size > 0 ? size : 2048) + 2, '\0');
    ::GetPrivateProfileStringA(section, nullptr, "", names.data(), static_cast<DWORD>(names.size()), bp->profile);
    std::vector<char> value(512);
    // Asked for a null key, the profile call returns the key names one after another, each ended
    // by a zero, with an empty name closing the list.
    for (const char* name = names.data(); *name; name += std::strlen(name) + 1) {
        value[0] = '\0';
        ::GetPrivateProfileStringA(section, name, "", value.data(), static_cast<DWORD>(value.size()), bp->profile);
        // add_elem takes no list argument: it appends to the one chosen by switch_to_list above.
        add_elem((std::string(name) + "=" + value.data()).c_str(), 0, bp);
    }
}

// The null key removes the section first, so names deleted from the list do not survive in the
// file.
void WriteSection(BPstruct* bp, const char* section, BPLIST* list) {
    ::WritePrivateProfileStringA(section, nullptr, nullptr, bp->profile);
    for (BPNODE* n = list->first; n; n = n->next) {
        // An entry without '=' cannot be split into key and value and is not written.
        if (!n->text || !*n->text || !std::strchr(n->text, '=')) continue;
        std::string key = EntryKey(n->text);
        if (key.empty()) continue;
        ::WritePrivateProfileStringA(section, key.c_str(), EntryValue(n->text).c_str(), bp->profile);
    }
}

}  // namespace

void DeleteAllLists(BPstruct* bp) {
    PadState& s = State(bp);
    delete_list(&s.descr);
    delete_list(&s.pos);
    if (s.aliasLoaded) {
        delete_list(&s.alias);
        s.aliasLoaded = 0;
    }
}

}  // namespace tvkeypad

using namespace tvkeypad;

// With the suffix "VT" the sections become "RowCol_VT", "IndxName_VT" and "KeyName_VT". Reading
// and saving both depend on these names, so both call this first.
void MapToTerminalType(BPstruct* bp) {
    if (!bp) return;
    auto name = [&](UINT id, char* out) {
        std::string s = LoadText(id) + "_" + bp->suffix;
        lstrcpynA(out, s.c_str(), 256);
    };
    name(IDS_ROWCOL, bp->mainSection);
    name(IDS_INDXNAME, bp->descrSection);
    name(IDS_KEYNAME, bp->posSection);
}

int BcPadConf_LoadConfig(BPstruct* bp) {
    if (!bp) return 0;
    PadState& s = State(bp);
    MapToTerminalType(bp);
    delete_list(&s.descr);
    delete_list(&s.pos);
    s.descrSelRow = std::clamp(ReadInt(bp, "DescrListSelRow", 1), 1, kMaxRows);
    // The lower bound of 1 also keeps the division for the rows below from dividing by zero.
    s.columns = std::clamp(ReadInt(bp, "NumColumns", 8), 1, kMaxColumns);
    s.textLimit = kTextLimit;
    s.curDescrSel = ReadInt(bp, "CurDescrListSel", 0);
    ReadSection(bp, bp->descrSection, &s.descr);
    ReadSection(bp, bp->posSection, &s.pos);
    // The rows follow from the names actually loaded: the stored count
    // ("LastDescrListIndex") can disagree with them, and a pad of 45 names
    // would otherwise come back as one row with its buttons hidden.
    s.entryCount = s.descr.count;
    // Rounds up: 9 names on 4 columns give (9 + 3) / 4 = 3 rows. No names give 0, raised to 1.
    s.rows = std::clamp((s.entryCount + s.columns - 1) / s.columns, 1, kMaxRows);
    LoadAliasList(bp);
    char name[256] = {};
    ::GetPrivateProfileStringA(bp->mainSection, "LastDescrStr", "", name, sizeof name, bp->profile);
    s.currentName = name;
    s.showFlag = ReadInt(bp, "ShowButtonPad", 0);
    return s.showFlag;
}

void BcPadConf_SaveConfig(BPstruct* bp) {
    if (!bp) return;
    PadState& s = State(bp);
    MapToTerminalType(bp);
    WriteInt(bp, bp->mainSection, "NumRows", s.rows);
    WriteInt(bp, bp->mainSection, "NumColumns", s.columns);
    WriteSection(bp, bp->descrSection, &s.descr);
    WriteInt(bp, bp->mainSection, "CurDescrListSel", s.curDescrSel);
    WriteSection(bp, bp->posSection, &s.pos);
    WriteInt(bp, bp->mainSection, "LastDescrListIndex", s.descr.count);
    // Loading leaves a bare name here, without '='. Only a full "name=text" entry is written, cut
    // to its name; otherwise the stored value stays.
    if (s.currentName.find('=') != std::string::npos)
        ::WritePrivateProfileStringA(bp->mainSection, "LastDescrStr", EntryKey(s.currentName.c_str()).c_str(), bp->profile);
    WriteInt(bp, bp->mainSection, "ShowButtonPad", s.showFlag);
}

void BcPadConf_DeleteLists(BPstruct* bp) {
    if (bp) DeleteAllLists(bp);
}

void BcPadConf_RefreshConfig(BPstruct* bp) { BcPadConf_DeleteLists(bp); }

// Counts from 0 to 44 give 1; 45 gives 0, as does a null pointer.
int BcPadConf_CheckDescrListIndexRange(BPstruct* bp) {
    if (!bp) return 0;
    int n = State(bp).entryCount;
    return n >= 0 && n <= 44 ? 1 : 0;
}
