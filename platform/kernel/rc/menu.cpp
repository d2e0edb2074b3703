// MENU, MENUEX and ACCELERATORS in the layouts that menus and accelerator
// tables are loaded from (MENUITEMTEMPLATE, MENUEX_TEMPLATE_ITEM,
// ACCELTABLEENTRY).
#include "parser.h"

#include <cctype>

namespace tvrc {
namespace {

// These values go into the compiled menu as they are, so they must keep the platform's numbers.
// MF_END marks the last item of a level.
constexpr std::uint32_t MF_GRAYED = 0x1, MF_DISABLED = 0x2, MF_CHECKED = 0x8, MF_POPUP = 0x10,
                        MF_MENUBARBREAK = 0x20, MF_MENUBREAK = 0x40, MF_END = 0x80, MF_HELP = 0x4000,
                        MFT_SEPARATOR = 0x800;

// One node of the parsed menu tree. A MENU item uses flags, a MENUEX item uses type, state and
// helpId, and only popups have children.
struct MenuItem {
    bool popup = false;
    bool separator = false;
    std::u16string text;
    std::uint32_t id = 0, flags = 0, type = 0, state = 0, helpId = 0;
    std::vector<MenuItem> children;
};

// Writes the tree depth first, a popup's children straight after its text. A popup has no id
// field, and no count is stored: a reader knows that a level is over by MF_END on its last item. A
// last popup holding Open and Exit gives the flags 0x90, 0 and 0x80.
void WriteMenu(Bytes& b, const std::vector<MenuItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuItem& it = items[i];
        const std::uint32_t end = i + 1 == items.size() ? MF_END : 0;
        if (it.popup) {
            b.U16(it.flags | MF_POPUP | end);
            b.Str16(it.text);
            WriteMenu(b, it.children);
        } else {
            b.U16(it.flags | end);
            b.U16(it.id & 0xFFFF);
            b.Str16(it.text);
        }
    }
}

void WriteMenuEx(Bytes& b, const std::vector<MenuItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuItem& it = items[i];
        // Each item starts on a four-byte boundary; the second alignment, after the text, does the
        // same for the help id.
        b.Align(4);
        b.U32(it.type);
        b.U32(it.state);
        b.U32(it.id);
        // 0x80 marks the last item of this level, 0x01 an item whose help id and children follow.
        b.U16((i + 1 == items.size() ? 0x80 : 0) | (it.popup ? 0x01 : 0));
        b.Str16(it.text);
        b.Align(4);
        if (it.popup) {
            b.U32(it.helpId);
            WriteMenuEx(b, it.children);
        }
    }
}

}  // namespace

void Parser::Menu(const ResId& name, bool extended) {
    SkipMemoryOptions();
    // A LANGUAGE line in the header holds for this menu only, so the old value is put back once
    // Add has used lang_.
    const std::uint16_t saved = lang_;
    while (CommonOption()) {
    }
    static const std::pair<const char*, std::uint32_t> kOptions[] = {
        {"CHECKED", MF_CHECKED},         {"GRAYED", MF_GRAYED},       {"INACTIVE", MF_DISABLED},
        {"MENUBARBREAK", MF_MENUBARBREAK}, {"MENUBREAK", MF_MENUBREAK}, {"HELP", MF_HELP},
    };
    // Collects option words in any order until a round accepts none; the commas between them are
    // optional. "CHECKED, GRAYED" gives 0x8 | 0x1 = 0x9.
    auto options = [&]() {
        std::uint32_t flags = 0;
        for (bool more = true; more;) {
            more = false;
            AcceptPunct(",");
            for (const auto& [word, flag] : kOptions)
                if (AcceptWord(word)) {
                    flags |= flag;
                    more = true;
                }
        }
        return flags;
    };
    // MENUEX items: "text" [, id [, type [, state [, help id]]]]
    auto exTail = [&](MenuItem& it, bool popup) {
        // An empty field keeps its zero: ", 5, , 8" after the text sets id 5, leaves type 0 and
        // sets state 8. The first missing comma ends the tail.
        if (!AcceptPunct(",")) return;
        if (AtNumber()) it.id = Number();
        if (!AcceptPunct(",")) return;
        if (AtNumber()) it.type = Number();
        if (!AcceptPunct(",")) return;
        if (AtNumber()) it.state = Number();
        if (popup && AcceptPunct(",") && AtNumber()) it.helpId = Number();
    };
    // A std::function, because the block of a popup calls body again for its own items.
    std::function<std::vector<MenuItem>()> body = [&]() {
        std::vector<MenuItem> items;
        ExpectBlockStart();
        while (!AcceptBlockEnd()) {
            MenuItem it;
            if (AcceptWord("POPUP")) {
                it.popup = true;
                it.text = String();
                if (extended)
                    exTail(it, true);
                else
                    it.flags = options();
                it.children = body();
            } else if (AcceptWord("MENUITEM")) {
                if (AcceptWord("SEPARATOR")) {
                    it.separator = true;
                    // Only the extended layout writes this type. In a plain MENU a separator is
                    // zero flags, a zero id and an empty text.
                    it.type = MFT_SEPARATOR;
                } else {
                    it.text = String();
                    if (extended) {
                        exTail(it, false);
                    } else {
                        ExpectPunct(",");
                        it.id = Number();
                        it.flags = options();
                    }
                }
            } else {
                Fail("MENUITEM or POPUP expected");
            }
            items.push_back(std::move(it));
        }
        return items;
    };
    const auto items = body();
    Bytes b;
    if (extended) {
        // The MENUEX header: version 1, the offset 4 that steps over the help id, then a help id
        // of zero.
        b.U16(1);
        b.U16(4);
        b.U32(0);
        WriteMenuEx(b, items);
    } else {
        b.U16(0);
        b.U16(0);
        WriteMenu(b, items);
    }
    Add(Id(4), name, std::move(b.Data()));
    lang_ = saved;
}

void Parser::Accelerators(const ResId& name) {
    SkipMemoryOptions();
    const std::uint16_t saved = lang_;
    while (CommonOption()) {
    }
    constexpr std::uint32_t FVIRTKEY = 0x1, FNOINVERT = 0x2, FSHIFT = 0x4, FCONTROL = 0x8, FALT = 0x10;
    static const std::pair<const char*, std::uint32_t> kFlags[] = {
        {"VIRTKEY", FVIRTKEY}, {"NOINVERT", FNOINVERT}, {"SHIFT", FSHIFT},
        {"CONTROL", FCONTROL}, {"ALT", FALT},           {"ASCII", 0},
    };
    struct Entry {
        std::uint32_t flags, key, cmd;
    };
    std::vector<Entry> entries;
    ExpectBlockStart();
    while (!AcceptBlockEnd()) {
        Entry e{0, 0, 0};
        bool fromString = false;
        std::u16string text;
        if (AtString()) {
            text = String();
            fromString = true;
            // "^C" becomes its control code, 0x43 - 0x40 = 3; toupper makes "^c" the same.
            if (text.size() == 2 && text[0] == u'^') {
                e.key = static_cast<std::uint32_t>(std::toupper(text[1] & 0x7F)) - 0x40;
            } else if (text.size() == 1) {
                e.key = text[0];
            } else {
                Fail("an accelerator key is one character or ^ and one character");
            }
        } else {
            e.key = Number();
        }
        ExpectPunct(",");
        e.cmd = Number();
        while (AcceptPunct(",")) {
            bool known = false;
            for (const auto& [word, flag] : kFlags)
                if (AcceptWord(word)) {
                    e.flags |= flag;
                    known = true;
                }
            if (!known) Fail("accelerator option expected");
        }
        // This has to wait for the options, which follow the key in the script. Virtual key codes
        // of letters are those of the capitals, so "a" becomes 0x41 with VIRTKEY and stays 0x61
        // without it.
        if (fromString && (e.flags & FVIRTKEY) && text.size() == 1)
            e.key = static_cast<std::uint32_t>(std::toupper(text[0] & 0x7F));
        entries.push_back(e);
    }
    Bytes b;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The table stores no count; 0x80 on the last entry ends it.
        b.U16(entries[i].flags | (i + 1 == entries.size() ? 0x80 : 0));
        b.U16(entries[i].key);
        b.U16(entries[i].cmd);
        b.U16(0);
    }
    Add(Id(9), name, std::move(b.Data()));
    lang_ = saved;
}

}  // namespace tvrc
