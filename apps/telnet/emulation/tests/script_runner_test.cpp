// Runs every emulator script in tests/scripts. A script is a list of cases:
//
//   case NAME             starts a case: neighbours reset, a fresh 24x80 emulator
//   emulation TYPE        the emulation of the case's emulators: CORE (the
//                         root with the parser base; the default) or a built
//                         type such as VT100 or TTY
//   init ROWS COLS        a fresh emulator of that size
//   options HEX           the option word (TNOPT_*), before init
//   setting ID VALUE      a numeric setting; "settext ID TEXT" a text setting
//   facekind N            face kind of the terminal font
//   state HEX             the session state word
//   mode WORD +HEX|-HEX   sets or clears bits of a mode word
//   rendition HEX         the rendition's attribute word
//   region TOP BOTTOM LEFT RIGHT   the scrolling region (bottom, right exclusive)
//   push "BYTES"          bytes from the host (C escapes, \e for ESC, \xHH)
//   call OP ARGS...       a root operation (see Call below)
//   clear                 forgets the display operations recorded so far
//   expect row N "TEXT"   received characters of row N, trailing blanks removed
//   expect glyphs N "TEXT"   glyphs of row N as painted
//   expect cursor ROW COL
//   expect attr ROW COL HEX / expect ext ROW COL HEX
//   expect used ROW N
//   expect ops OP | OP ...   display operations since the last check ("-" none)
//   expect sent "BYTES"   everything sent to the host
//   expect history N      rows handed to the history so far
//   expect settext ID "TEXT"
//   expect mode WORD HEX  the whole mode word
//   expect page N         the current page, 0-based
//   expect shown FIRST LAST   the shown rows of a tall page
//   udk "TEXT"            a DECUDK string's text through the parser's collector
//   type "BYTES"          typed text through the emulator's key output
//   printer open          the printer holds an open device context
//   clearsent             forgets what was sent so far
//   cleargraphics         forgets the graphics calls so far
//   expect key N "TEXT" / expect nokey N / expect keyclears N
//   expect printer CALL | CALL ...   the printer's calls since the last check
//   expect rendition HEX  the current rendition's attribute word
//   expect columns N      the emulator's columns
//   expect region TOP BOTTOM   the scrolling region (bottom exclusive)
//   emulation ASCII       the test leaf of the ASCII terminal base; `call`
//                         then also runs the base's operations (emutest::AsciiCall)
//   cells ROW COL HEX "TEXT"   host text put into cells with that extended word
//   expect amode HEX      the ASCII mode word
//   expect fkey N "TEXT" / expect nofkey N   host-programmed function keys
//   expect editkey NAME "TEXT" / expect noeditkey NAME   host-programmed
//                         editing keys; expect group128 N  key group 128 (-1 unset)
//   expect calls "BYTES" | "BYTES" ...   each TN_SendToHost call since the last check
//   expect graphics "CALL" | "CALL" ...   the graphics engine's calls since
//                         the last check (tests/doubles/graphics_double.h)
//   expect regis N "TEXT" ReGIS hand-overs so far and their text joined
//   expect sixel N "DATA" sixel images drawn so far, the last one's data
//   expect terminaltype "TEXT" / expect beeps N / expect rows N
//   expect charsets G0 G1 G2 G3 GL GR   designations and invoked sets
//   expect statusline none|indicator|host ["TEXT"]   the status line shown,
//                         its text; the current emulator is the line exactly
//                         when the host-writable line takes the output
//   softfont ok|fail      what the soft-font parser's load answers
//   sixel accept|refuse   what the view's check of a sixel introducer answers
//   expect softfont N present|none ["TEXT"]   strings loaded so far, whether
//                         the emulator holds a soft font, the last string
//   switch TYPE           the factory's emulation switch to a built type
//   ansinormal FG BG      the ANSI colour table's normal-text colours (hex)
//   expect setting ID N   a numeric setting
//   expect rows N         the emulator's rows
//   expect keygroup2 N    the last key-group-2 state set (-1 none)
//   expect colors B0 B1   the rendition's current and reverse colour bytes (hex)
//   expect resolves N     calls that gave the ANSI default entry its black background
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/charsets.h"
#include "core/emuinit.h"
#include "core/neighbours/settings.h"
#include "doubles/asciileaf.h"
#include "doubles/coreemulator.h"
#include "doubles/graphics_double.h"
#include "doubles/neighbours_double.h"
#include "core/keyoutput.h"
#include "vt/termparser.h"
#include "vt/vtemulator.h"
#include "vt/vtstatusline.h"

namespace {

using emutest::EmuSession;

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        switch (c) {
        case 'e':
            out += '\x1b';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'b':
            out += '\b';
            break;
        case 'a':
            out += '\a';
            break;
        case '0':
            out += '\0';
            break;
        case 'x': {
            const std::string hex = s.substr(i + 1, 2);
            out += static_cast<char>(std::stoi(hex, nullptr, 16));
            i += 2;
            break;
        }
        default:
            out += c;
        }
    }
    return out;
}

// The quoted argument of a line, unescaped.
bool Quoted(const std::string& line, std::string* out) {
    const size_t a = line.find('"');
    const size_t b = line.rfind('"');
    if (a == std::string::npos || b == a) return false;
    *out = Unescape(line.substr(a + 1, b - a - 1));
    return true;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

class ScriptRun {
public:
    ScriptRun(const std::string& file) : m_file(file) {}

    void Run() {
        std::ifstream in(m_file);
        ASSERT_TRUE(in) << m_file;
        std::string line;
        while (std::getline(in, line)) {
            ++m_line;
            line = Trim(line);
            if (line.empty() || line[0] == '#') continue;
            Step(line);
        }
        m_session.reset();
    }

private:
    std::string Where() const { return m_file + ":" + std::to_string(m_line) + " [" + m_case + "]"; }

    CEmulator& Emu() {
        if (!m_session) Fresh(24, 80);
        return *m_session->emulator;
    }

    void Fresh(int rows, int cols) {
        m_session.reset();
        m_session = std::make_unique<EmuSession>(m_type, rows, cols);
        if (!m_session->Made()) {
            ADD_FAILURE() << Where() << ": no emulation " << m_type;
            m_session = std::make_unique<EmuSession>("CORE", rows, cols);
        }
        m_session->window.ops.clear();
    }

    void Step(const std::string& line) {
        std::istringstream w(line);
        std::string word;
        w >> word;
        if (word == "case") {
            m_session.reset();
            emutest::ResetNeighbours();
            m_case = Trim(line.substr(4));
            m_type = "CORE";
            return;
        }
        if (word == "emulation") {
            m_session.reset();
            w >> m_type;
            return;
        }
        if (word == "init") {
            int rows, cols;
            w >> rows >> cols;
            Fresh(rows, cols);
        } else if (word == "options") {
            std::string hex;
            w >> hex;
            emutest::SetOptions(static_cast<DWORD>(std::stoul(hex, nullptr, 16)));
        } else if (word == "setting") {
            int id, value;
            w >> id >> value;
            emutest::SetIntSetting(id, value);
        } else if (word == "settext") {
            int id;
            std::string text;
            w >> id >> text;
            emutest::SetTextSetting(id, text);
        } else if (word == "facekind") {
            int kind;
            w >> kind;
            emutest::SetFaceKind(kind);
        } else if (word == "state") {
            std::string hex;
            w >> hex;
            emutest::SetSessionState(static_cast<DWORD>(std::stoul(hex, nullptr, 16)));
        } else if (word == "mode") {
            int index;
            std::string change;
            w >> index >> change;
            const DWORD bits = static_cast<DWORD>(std::stoul(change.substr(1), nullptr, 16));
            if (change[0] == '+')
                Emu().Modes(index) |= bits;
            else
                Emu().Modes(index) &= ~bits;
        } else if (word == "rendition") {
            std::string hex;
            w >> hex;
            Emu().m_pRendition->current.attr = static_cast<WORD>(std::stoul(hex, nullptr, 16));
        } else if (word == "region") {
            CScrollRegion* r = Emu().Region();
            w >> r->top >> r->bottom >> r->left >> r->right;
        } else if (word == "push") {
            std::string bytes;
            ASSERT_TRUE(Quoted(line, &bytes)) << Where();
            Emu();
            m_session->Feed(bytes);
        } else if (word == "udk") {
            std::string text;
            ASSERT_TRUE(Quoted(line, &text)) << Where();
            auto* vt = dynamic_cast<CVTEmulator*>(&Emu());
            ASSERT_NE(vt, nullptr) << Where();
            CTermParser* parser = vt->m_pTermParser;
            parser->BeginString(&CTermParser::CollectUdkString);
            for (char c : text + "\x1b\\") {
                ASSERT_NE(parser->m_pState, nullptr) << Where() << ": the string ended early";
                const CTermParser::StateRoutine state = parser->m_pState;
                std::invoke(state, parser, static_cast<BYTE>(c));
            }
        } else if (word == "type") {
            std::string text;
            ASSERT_TRUE(Quoted(line, &text)) << Where();
            ASSERT_NE(Emu().m_pKeyOutput, nullptr) << Where();
            Emu().m_pKeyOutput->SendKeyText(reinterpret_cast<const BYTE*>(text.data()), static_cast<int>(text.size()),
                                             nullptr, 0, 0);
        } else if (word == "sixel") {
            std::string answer;
            w >> answer;
            emutest::SetSixelParametersAccepted(answer != "refuse");
        } else if (word == "printer") {
            emutest::SetPrinterOpen(true);
        } else if (word == "softfont") {
            std::string result;
            w >> result;
            emutest::SetSoftFontLoadResult(result == "fail" ? 0 : 1);
        } else if (word == "cleargraphics") {
            emutest::GraphicsCalls().clear();
        } else if (word == "switch") {
            std::string type;
            w >> type;
            Switch(type);
        } else if (word == "ansinormal") {
            std::string fg, bg;
            w >> fg >> bg;
            emutest::SetAnsiNormalColors(static_cast<COLORREF>(std::stoul(fg, nullptr, 16)),
                                         static_cast<COLORREF>(std::stoul(bg, nullptr, 16)));
        } else if (word == "clearsent") {
            emutest::SentText().clear();
        } else if (word == "call") {
            Call(w);
        } else if (word == "cells") {
            int row, col;
            std::string hex, text;
            w >> row >> col >> hex;
            ASSERT_TRUE(Quoted(line, &text)) << Where();
            const WORD ext = static_cast<WORD>(std::stoul(hex, nullptr, 16));
            for (size_t i = 0; i < text.size(); ++i) {
                const BYTE c = static_cast<BYTE>(text[i]);
                Emu().Ring()->SetCell(CScreenCell{0, c, c, ext}, row, col + static_cast<int>(i));
            }
        } else if (word == "clear") {
            Emu();
            m_session->window.ops.clear();
        } else if (word == "expect") {
            Expect(line, w);
        } else {
            ADD_FAILURE() << Where() << ": unknown step " << word;
        }
    }

    // The factory's switch from the case's emulator to a built type; the
    // session then holds the new one.
    void Switch(const std::string& type) {
        Emu();
        int code = -1;
        for (int t = 0; t < EMU_TYPE_COUNT; ++t) {
            char name[16] = {};
            PREFERIO_LoadAppString(IDS_EMULATION_NAME_BASE + t, name, sizeof name);
            if (type == name) code = t;
        }
        ASSERT_GE(code, 0) << Where() << ": no emulation " << type;
        CEmulator* old = m_session->emulator.release();
        EMINIT_SwitchEmulation(code);
        if (g_pCurrentEmulator == old) {
            m_session->emulator.reset(old);
            ADD_FAILURE() << Where() << ": the switch to " << type << " did not happen";
            return;
        }
        emutest::SetIntSetting(EMUSET_EMULATION, code);
        m_session->emulator.reset(g_pCurrentEmulator);
        m_type = type;
    }

    void Call(std::istringstream& w) {
        std::string op;
        w >> op;
        std::vector<int> a;
        std::string tok;
        while (w >> tok) a.push_back(tok.size() == 3 && tok[0] == '\'' ? tok[1] : std::stoi(tok, nullptr, 0));
        a.resize(8, 0);
        CEmulator& e = Emu();
        if (op == "EraseInDisplay") e.EraseInDisplay(a[0], a[1]);
        else if (op == "EraseInLine") e.EraseInLine(a[0], a[1]);
        else if (op == "EraseChars") e.EraseChars(a[0], a[1], a[2], a[3]);
        else if (op == "EraseRect") e.EraseRect(a[0], a[1], a[2], a[3], a[4]);
        else if (op == "ScrollRegion") e.ScrollRegion(a[0]);
        else if (op == "ScrollPage") e.ScrollPage(a[0], a[1]);
        else if (op == "ScrollView") e.ScrollView(a[0], a[1]);
        else if (op == "ShiftLines") e.ShiftLines(a[0], a[1], a[2], a[3]);
        else if (op == "ShiftChars") e.ShiftChars(a[0], a[1], a[2], a[3], a[4], nullptr);
        else if (op == "Goto") e.SetCursorPos(a[0], a[1]);
        else if (op == "LineFeed") e.LineFeed();
        else if (op == "CarriageReturn") e.CarriageReturn();
        else if (op == "FillScreen") e.FillScreen(static_cast<BYTE>(a[0]));
        else if (op == "FillRect") e.FillRect(a[0], a[1], a[2], a[3], static_cast<BYTE>(a[4]));
        else if (op == "SelectPage") e.SelectPage(a[0]);
        else if (op == "HardReset") e.HardReset();
        else if (op == "SoftReset") e.SoftReset();
        else if (op == "ResetScreen") e.ResetScreen();
        else if (op == "CursorUp") e.CursorUp(a[0], -1);
        else if (op == "CursorDown") e.CursorDown(a[0], -1);
        else if (op == "CursorRight") e.CursorRight(a[0]);
        else if (op == "CursorLeft") e.CursorLeft(a[0]);
        else if (op == "TabForward") e.TabForward(a[0]);
        else if (op == "TabBackward") e.TabBackward(a[0]);
        else if (op == "Backspace") e.Backspace();
        else if (op == "FlushDisplay") e.FlushDisplay();
        else if (op == "SetLineSize") e.SetLineSize(a[0]);
        else if (op == "PostToHistory") e.PostToHistory(a[0]);
        else if (op == "RescanBlink") e.RescanBlink();
        else if (op == "SetRowsAndPages") e.SetRowsAndPages(a[0], a[1], a[2]);
        else if (op == "ApplyRowsSetting") e.ApplyRowsSetting();
        else if (op == "ExtAttr") {
            const CURSORPOS from{a[0], a[1]}, to{a[2], a[3]};
            e.SetExtAttrRange(&from, &to, a[4], a[5] != 0);
        }
        else if (op == "Designate") e.CharSets()->Designate(a[0], static_cast<CHARSETCODE>(a[1]));
        else if (emutest::AsciiCall(e, op, a)) {}
        else ADD_FAILURE() << Where() << ": unknown operation " << op;
    }

    void Expect(const std::string& line, std::istringstream& w) {
        std::string what;
        w >> what;
        CEmulator& e = Emu();
        if (what == "row" || what == "glyphs") {
            int row;
            std::string text;
            w >> row;
            ASSERT_TRUE(Quoted(line, &text)) << Where();
            const std::string got = what == "row" ? emutest::RowText(e, row) : emutest::RowGlyphs(e, row);
            EXPECT_EQ(got, text) << Where();
        } else if (what == "cursor") {
            int row, col;
            w >> row >> col;
            EXPECT_EQ(e.CursorRow(), row) << Where();
            EXPECT_EQ(e.CursorColumn(), col) << Where();
        } else if (what == "attr" || what == "ext") {
            int row, col;
            std::string hex;
            w >> row >> col >> hex;
            const CScreenCell* cell = e.Ring()->RowAt(row)->CellAt(col);
            ASSERT_NE(cell, nullptr) << Where();
            const int want = std::stoi(hex, nullptr, 16);
            EXPECT_EQ(what == "attr" ? cell->attr : cell->ext, want) << Where();
        } else if (what == "used") {
            int row, n;
            w >> row >> n;
            EXPECT_EQ(e.Ring()->RowAt(row)->m_used, n) << Where();
        } else if (what == "ops") {
            std::string rest;
            std::getline(w, rest);
            std::vector<std::string> want;
            std::istringstream parts(rest);
            std::string part;
            while (std::getline(parts, part, '|'))
                if (Trim(part) != "-" && !Trim(part).empty()) want.push_back(Trim(part));
            const auto got = m_session->window.Take();
            std::string gotText;
            for (const auto& g : got) gotText += (gotText.empty() ? "" : " | ") + g;
            EXPECT_EQ(got, want) << Where() << "\n  got: " << gotText;
        } else if (what == "sent") {
            std::string text;
            ASSERT_TRUE(Quoted(line, &text)) << Where();
            EXPECT_EQ(emutest::SentText(), text) << Where();
        } else if (what == "charsets") {
            // expect charsets G0 G1 G2 G3 GL GR (codes and indexes)
            int want[6];
            for (int& v : want) w >> v;
            const CCharSets* sets = Emu().CharSets();
            ASSERT_NE(sets, nullptr) << Where();
            const int got[6] = {sets->m_g[0], sets->m_g[1], sets->m_g[2], sets->m_g[3], sets->m_gl, sets->m_gr};
            EXPECT_TRUE(std::equal(want, want + 6, got))
                << Where() << ": " << got[0] << " " << got[1] << " " << got[2] << " " << got[3] << " " << got[4] << " "
                << got[5];
        } else if (what == "statusline") {
            // expect statusline none|indicator|host ["TEXT"]
            auto* vt = dynamic_cast<CVTEmulator*>(&Emu());
            ASSERT_NE(vt, nullptr) << Where();
            std::string kind;
            w >> kind;
            const int want = kind == "host" ? VTSTATUS_HOST : kind == "indicator" ? VTSTATUS_INDICATOR : VTSTATUS_NONE;
            EXPECT_EQ(vt->m_statusKind, want) << Where();
            CEmulator* status = want == VTSTATUS_HOST        ? static_cast<CEmulator*>(vt->m_pHostLine.get())
                              : want == VTSTATUS_INDICATOR ? static_cast<CEmulator*>(vt->m_pIndicatorLine.get())
                                                           : nullptr;
            EXPECT_EQ(status != nullptr, want != VTSTATUS_NONE) << Where();
            EXPECT_EQ(g_pCurrentEmulator != &Emu(), status && status == g_pCurrentEmulator)
                << Where() << ": current emulator";
            std::string text;
            if (status && Quoted(line, &text)) {
                EXPECT_EQ(emutest::RowText(*status, 0), text) << Where();
            }
        } else if (what == "softfont") {
            // expect softfont LOADS present|none ["LAST LOADED TEXT"]
            size_t loads;
            std::string state;
            w >> loads >> state;
            EXPECT_EQ(emutest::SoftFontLoads().size(), loads) << Where();
            EXPECT_EQ(Emu().m_pSoftFont != nullptr, state == "present") << Where();
            std::string last;
            if (Quoted(line, &last) && !emutest::SoftFontLoads().empty()) {
                EXPECT_EQ(emutest::SoftFontLoads().back(), last) << Where();
            }
        } else if (what == "history") {
            int n;
            w >> n;
            EXPECT_EQ(m_session->window.historyRows, n) << Where();
        } else if (what == "settext") {
            int id;
            std::string text;
            w >> id;
            ASSERT_TRUE(Quoted(line, &text)) << Where();
            EXPECT_EQ(emutest::TextSetting(id), text) << Where();
        } else if (what == "mode") {
            int index;
            std::string hex;
            w >> index >> hex;
            EXPECT_EQ(e.Modes(index), static_cast<DWORD>(std::stoul(hex, nullptr, 16))) << Where();
        } else if (what == "page") {
            int n;
            w >> n;
            EXPECT_EQ(e.m_pPageSet->m_current, n) << Where();
            EXPECT_EQ(e.Page(), e.m_pPageSet->Current()) << Where();
        } else if (what == "shown") {
            int first, last;
            w >> first >> last;
            EXPECT_EQ(e.m_firstShownRow, first) << Where();
            EXPECT_EQ(e.m_lastShownRow, last) << Where();
        } else if (what == "key" || what == "nokey") {
            int key;
            w >> key;
            const auto& keys = emutest::DefinedKeys();
            if (what == "nokey") {
                EXPECT_EQ(keys.count(key), 0u) << Where();
                return;
            }
            std::string text;
            ASSERT_TRUE(Quoted(line, &text)) << Where();
            ASSERT_EQ(keys.count(key), 1u) << Where();
            EXPECT_EQ(keys.at(key), text) << Where();
        } else if (what == "fkey" || what == "nofkey") {
            int key;
            w >> key;
            const auto& keys = emutest::FunctionKeys();
            if (what == "nofkey") {
                EXPECT_EQ(keys.count(key), 0u) << Where();
                return;
            }
            std::string text;
            ASSERT_TRUE(Quoted(line, &text)) << Where();
            ASSERT_EQ(keys.count(key), 1u) << Where();
            EXPECT_EQ(keys.at(key), text) << Where();
        } else if (what == "editkey" || what == "noeditkey") {
            std::string name;
            w >> name;
            const auto& keys = emutest::EditKeys();
            if (what == "noeditkey") {
                EXPECT_EQ(keys.count(name), 0u) << Where();
                return;
            }
            std::string text;
            ASSERT_TRUE(Quoted(line, &text)) << Where();
            ASSERT_EQ(keys.count(name), 1u) << Where() << ": " << name;
            EXPECT_EQ(keys.at(name), text) << Where();
        } else if (what == "group128") {
            int n;
            w >> n;
            EXPECT_EQ(emutest::KeyGroup128(), n) << Where();
        } else if (what == "keyclears") {
            int n;
            w >> n;
            EXPECT_EQ(emutest::KeyClears(), n) << Where();
        } else if (what == "printer") {
            std::string rest;
            std::getline(w, rest);
            std::vector<std::string> want;
            std::istringstream parts(rest);
            std::string part;
            while (std::getline(parts, part, '|'))
                if (Trim(part) != "-" && !Trim(part).empty()) want.push_back(Trim(part));
            EXPECT_EQ(emutest::PrinterLog(), want) << Where();
            emutest::PrinterLog().clear();
        } else if (what == "rendition") {
            std::string hex;
            w >> hex;
            EXPECT_EQ(e.m_pRendition->current.attr, std::stoi(hex, nullptr, 16)) << Where();
        } else if (what == "columns") {
            int n;
            w >> n;
            EXPECT_EQ(e.m_columns, n) << Where();
        } else if (what == "amode") {
            std::string hex;
            w >> hex;
            auto* ascii = dynamic_cast<CAsciiEmulator*>(&e);
            ASSERT_NE(ascii, nullptr) << Where();
            EXPECT_EQ(ascii->m_asciiModes, static_cast<DWORD>(std::stoul(hex, nullptr, 16))) << Where();
        } else if (what == "calls") {
            std::string rest;
            std::getline(w, rest);
            std::vector<std::string> want;
            std::istringstream parts(rest);
            std::string part;
            while (std::getline(parts, part, '|')) {
                std::string text;
                if (Quoted(Trim(part), &text)) want.push_back(text);
            }
            EXPECT_EQ(emutest::SentCalls(), want) << Where();
            emutest::SentCalls().clear();
        } else if (what == "graphics") {
            std::string rest;
            std::getline(w, rest);
            std::vector<std::string> want;
            std::istringstream parts(rest);
            std::string part;
            while (std::getline(parts, part, '|')) {
                std::string text;
                if (Quoted(Trim(part), &text)) want.push_back(text);
            }
            EXPECT_EQ(emutest::GraphicsCalls(), want) << Where();
            emutest::GraphicsCalls().clear();
        } else if (what == "regis") {
            int n;
            std::string text;
            w >> n;
            ASSERT_TRUE(Quoted(line, &text)) << Where();
            EXPECT_EQ(m_session->window.regisHandOvers, n) << Where();
            EXPECT_EQ(m_session->window.regisData, text) << Where();
        } else if (what == "sixel") {
            int n;
            std::string text;
            w >> n;
            ASSERT_TRUE(Quoted(line, &text)) << Where();
            ASSERT_EQ(static_cast<int>(emutest::SixelImages().size()), n) << Where();
            if (n > 0) {
                EXPECT_EQ(emutest::SixelImages().back(), text) << Where();
            }
        } else if (what == "terminaltype") {
            std::string text;
            ASSERT_TRUE(Quoted(line, &text)) << Where();
            EXPECT_EQ(emutest::TerminalType(), text) << Where();
        } else if (what == "beeps") {
            int n;
            w >> n;
            EXPECT_EQ(emutest::SimpleBeeps(), n) << Where();
        } else if (what == "setting") {
            int id, n;
            w >> id >> n;
            EXPECT_EQ(EMU_GetIntSetting(id), n) << Where();
        } else if (what == "rows") {
            int n;
            w >> n;
            EXPECT_EQ(e.m_rows, n) << Where();
            EXPECT_EQ(e.Page()->m_rows, n) << Where();
        } else if (what == "keygroup2") {
            int n;
            w >> n;
            EXPECT_EQ(emutest::KeyGroup2(), n) << Where();
        } else if (what == "colors") {
            std::string b0, b1;
            w >> b0 >> b1;
            EXPECT_EQ(e.m_pRendition->color[0], std::stoi(b0, nullptr, 16)) << Where();
            EXPECT_EQ(e.m_pRendition->color[1], std::stoi(b1, nullptr, 16)) << Where();
        } else if (what == "resolves") {
            int n;
            w >> n;
            EXPECT_EQ(emutest::ResolveDefaultCalls(), n) << Where();
        } else if (what == "region") {
            int top, bottom;
            w >> top >> bottom;
            EXPECT_EQ(e.Region()->top, top) << Where();
            EXPECT_EQ(e.Region()->bottom, bottom) << Where();
        } else {
            ADD_FAILURE() << Where() << ": unknown expectation " << what;
        }
    }

    std::string m_file;
    int m_line = 0;
    std::string m_case;
    std::string m_type = "CORE";
    std::unique_ptr<EmuSession> m_session;
};

std::vector<std::string> ScriptFiles() {
    std::vector<std::string> files;
    if (DIR* d = opendir(TV_EMULATION_SCRIPTS)) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".txt")
                files.push_back(std::string(TV_EMULATION_SCRIPTS) + "/" + name);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// One test over every script, so that a script added later runs without
// the test list being discovered again.
TEST(EmulatorScripts, EveryScriptPasses) {
    const auto files = ScriptFiles();
    ASSERT_FALSE(files.empty()) << "no scripts in " << TV_EMULATION_SCRIPTS;
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        emutest::ResetNeighbours();
        ScriptRun(file).Run();
    }
}

}  // namespace
