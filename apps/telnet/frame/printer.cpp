// The printer object's jobs: opening the default printer or the one the
// print dialog gives, GDI documents and raw spooler jobs, page metrics and
// print fonts, the output buffer with its two renderers, printer-controller
// data and its exit sequence, ending and the delayed close.
#include "printer.h"

#include "session_calls.h"

#include "core/emulator.h"
#include "core/emumodes.h"
#include "view/selection.h"
#include "view/tnfont.h"

#include <framework/afxwin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Setting(UINT id) { return static_cast<int>(PORTING_GetInt(id)); }

std::string SettingText(UINT id) {
    const char* text = PORTING_SettingText(id);
    return text != nullptr ? text : "";
}

HWND MainWindow() {
    const TNSESSION* s = TN_GetSession();
    return s != nullptr ? s->mainWindow : nullptr;
}

// This session flag says that a job is receiving output. It is off while a finished document is
// merely kept open, and CloseJob does nothing unless it is set.
bool SessionPrinting() { return TN_SessionFlags(nullptr, TNSF_TEST, TNS_PRINTREDIRECT) != 0; }
void SetSessionPrinting(bool on) { TN_SessionFlags(nullptr, on ? TNSF_SET : TNSF_CLEAR, TNS_PRINTREDIRECT); }

void UpdateStatus() {
    if (HWND main = MainWindow(); main != nullptr && ::IsWindow(main)) TN_UpdateStatusMessage(main);
}

std::string LoadText(UINT id, const char* fallback) {
    char text[256] = "";
    if (::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text) <= 0) return fallback;
    return text;
}

// Strips spaces and tabs at both ends, and text made up of nothing else becomes empty.
std::string Trim(std::string s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// "device,driver,port" in its parts, each trimmed; fewer parts when the
// text has fewer commas.
std::vector<std::string> SplitPrinterText(const std::string& text) {
    std::vector<std::string> parts;
    size_t at = 0;
    // Two commas split the text and the rest stays whole, so "a,b,c,d" gives "a", "b" and "c,d".
    // Even an empty text gives one empty part, which is why callers may read parts[0] without a
    // check.
    while (parts.size() < 2) {
        const size_t comma = text.find(',', at);
        if (comma == std::string::npos) break;
        parts.push_back(Trim(text.substr(at, comma - at)));
        at = comma + 1;
    }
    parts.push_back(Trim(text.substr(at)));
    return parts;
}

// Character set of the print fonts from setting 66, matched exactly.
BYTE CharSetFromName(const std::string& name) {
    static const struct {
        const char* name;
        BYTE set;
    } kSets[] = {{"Greek", 161},    {"Turkish", 162},  {"Baltic", 186}, {"Central European", 238},
                 {"Cyrillic", 204}, {"Hebrew", 177},   {"Arabic", 178}};
    // An empty setting gives 0 and a name outside the table gives 255. The comparison is case
    // sensitive.
    if (name.empty()) return 0;
    for (const auto& s : kSets)
        if (name == s.name) return s.set;
    return 255;
}

}  // namespace

// Returns a reference to the one shared handle, so callers assign through it. Null means that no
// printing box is open.
HWND& TNPRINT_AbortBox() {
    static HWND box = nullptr;
    return box;
}

// Shared by the box, the abort procedure and the jobs. The box sets it, and BeginJob and
// OpenPrinterByDialog clear it, since a flag left set would make the abort procedure cancel the
// next document.
bool& TNPRINT_AbortFlag() {
    static bool flag = false;
    return flag;
}

CTermPrinterBase* TNPRINT_CurrentPrinter() {
    if (g_pCurrentEmulator == nullptr) return nullptr;
    // The cast gives null for a printer of another class, so callers have to test the result even
    // when an emulator exists.
    return dynamic_cast<CTermPrinterBase*>(g_pCurrentEmulator->Printer());
}

CTermPrinterBase::CTermPrinterBase(CEmulator* owner) : m_pOwner(owner) {
    m_face = SettingText(65);
    if (m_face.empty()) m_face = "Courier New";
    m_charSet = CharSetFromName(SettingText(66));
    ReadLinesSetting();
    m_pd.lStructSize = sizeof m_pd;
    m_pd.hwndOwner = MainWindow();
}

CTermPrinterBase::~CTermPrinterBase() {
    // Deleting the emulator ends what its printer has open.
    if (m_state & PRINTSTATE_KEPT) {
        // A kept job needs its timer stopped and its saved kind restored first, which EndKeptJob
        // does. An open job is forced to end, whatever its mode and kind.
        EndKeptJob();
    } else if (m_hDC != nullptr) {
        EndJobResult(PRINTJOBMODE_DEFAULT, 0, TRUE);
    }
    if (m_hSetupDC != nullptr) ::DeleteDC(m_hSetupDC);
    // The dialog record may hold the same DC as m_hSetupDC, and the comparison prevents deleting
    // it twice.
    if (m_pd.hDC != nullptr && m_pd.hDC != m_hSetupDC) ::DeleteDC(m_pd.hDC);
    if (m_pd.hDevMode != nullptr) ::GlobalFree(m_pd.hDevMode);
    if (m_pd.hDevNames != nullptr) ::GlobalFree(m_pd.hDevNames);
}

void CTermPrinterBase::ReplaceSetupDC(HDC dc) {
    if (dc == m_hSetupDC) return;
    // If the running job prints on the old setup DC, that DC is left alive here. CloseJob later
    // finds that m_hDC no longer equals m_hSetupDC and deletes it then.
    if (m_hSetupDC != nullptr && m_hSetupDC != m_hDC) ::DeleteDC(m_hSetupDC);
    m_hSetupDC = dc;
}

// Tests the device part by opening and closing the printer. The driver and port are not looked at,
// and the message box appears just when the caller asks for it.
bool CTermPrinterBase::TestPrinter(const char* text, bool message) {
    const std::vector<std::string> parts = SplitPrinterText(text != nullptr ? text : "");
    HANDLE printer = nullptr;
    std::string device = parts[0];
    if (!device.empty() && ::OpenPrinterA(device.data(), &printer, nullptr)) {
        ::ClosePrinter(printer);
        return true;
    }
    if (message) ReportCantOpen(device.c_str());
    return false;
}

void CTermPrinterBase::ReportCantOpen(const char* device) {
    char text[400];
    std::snprintf(text, sizeof text, "Can't open %s printer\r\nPlease check your Printer Settings", device);
    ::MessageBoxA(MainWindow(), text, "Telnet", MB_OK);
}

HGLOBAL CTermPrinterBase::BuildDevNames(const char* text) {
    // A text without all three parts would give offsets to parts that are
    // not there: the dialog then starts on the default printer.
    const std::string whole = text != nullptr ? text : "";
    const std::vector<std::string> parts = SplitPrinterText(whole);
    if (parts.size() < 3 || parts[0].empty() || parts[1].empty() || parts[2].empty()) return nullptr;
    // The 3 is for the terminators. For "Laser,winspool,LPT1:" the header takes 8 bytes, the
    // device starts at 8, the driver at 14 and the port at 23, and the block ends at 29, which is
    // 8 + 5 + 8 + 5 + 3. The caller owns the block and frees it with GlobalFree.
    const size_t size = sizeof(DEVNAMES) + parts[0].size() + parts[1].size() + parts[2].size() + 3;
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* names = block != nullptr ? static_cast<DEVNAMES*>(::GlobalLock(block)) : nullptr;
    if (names == nullptr) {
        if (block != nullptr) ::GlobalFree(block);
        return nullptr;
    }
    char* base = reinterpret_cast<char*>(names);
    WORD at = sizeof(DEVNAMES);
    // Copies one string with its terminator to the next free place and returns where it began,
    // which is the offset that DEVNAMES wants.
    auto put = [&](const std::string& part) {
        const WORD offset = at;
        std::memcpy(base + at, part.c_str(), part.size() + 1);
        at = static_cast<WORD>(at + part.size() + 1);
        return offset;
    };
    names->wDeviceOffset = put(parts[0]);
    names->wDriverOffset = put(parts[1]);
    names->wOutputOffset = put(parts[2]);
    names->wDefault = 0;
    ::GlobalUnlock(block);
    return block;
}

// ---- opening ------------------------------------------------------------------

HDC CTermPrinterBase::CreateDefaultPrinterDC() {
    std::string device, driver, port;
    const std::string chosen = SettingText(27);
    if (!chosen.empty()) {
        const std::vector<std::string> parts = SplitPrinterText(chosen);
        // CreateDCA below needs the driver and port as well, so a saved text with fewer than three
        // parts opens nothing.
        if (parts.size() < 3) return nullptr;
        if (!TestPrinter(chosen.c_str(), true)) return nullptr;
        device = parts[0], driver = parts[1], port = parts[2];
    } else {
        char text[512] = "";
        ::GetProfileStringA("windows", "device", ",,,", text, sizeof text);
        // Without a default printer the fallback ",,," splits into "", "" and ",". That passes the
        // count of three, and the empty device stops it below.
        const std::vector<std::string> parts = SplitPrinterText(text);
        if (parts.size() < 3) return nullptr;
        device = parts[0], driver = parts[1], port = parts[2];
    }
    if (device.empty() || port.empty()) return nullptr;
    // The record's old DC goes unless it is also the setup DC, which later jobs still use.
    if (m_pd.hDC != nullptr && m_pd.hDC != m_hSetupDC) ::DeleteDC(m_pd.hDC);
    m_pd.hDC = nullptr;
    HDC dc = ::CreateDCA(driver.c_str(), device.c_str(), port.c_str(), nullptr);
    if (dc == nullptr) ReportCantOpen(device.c_str());
    m_device = device;
    return dc;
}

// A DC chosen in Print Setup takes precedence over the saved or default printer. The order
// matters: raw mode is settled first because a raw job gets no print fonts, and the fonts come
// before StartJob because MeasurePage measures with them.
int CTermPrinterBase::OpenDefaultPrinter(int kind) {
    m_printToFile = false;
    if (m_hSetupDC != nullptr) {
        m_hDC = m_hSetupDC;
    } else {
        m_hDC = CreateDefaultPrinterDC();
        if (m_hDC == nullptr) return 0;
    }
    UpdateRawMode(kind);
    if (Setting(50) != 0 && !IsRaw()) PreparePrintFonts();
    if (!StartJob(1)) {
        CloseJob();
        return 0;
    }
    return 1;
}

// Shows the print dialog and opens what it returns. On success *kind holds what the user chose to
// print, and on failure 0 is returned and BeginJob clears the session flag. The device handles
// stay in m_pd until the next run or the destructor frees them.
int CTermPrinterBase::OpenPrinterByDialog(int* kind) {
    PRINTDLGA ask{};
    ask.lStructSize = sizeof ask;
    ask.hwndOwner = MainWindow();
    ask.Flags = PD_RETURNDEFAULT;
    ::PrintDlgA(&ask);
    // The handles of the previous run are freed before the new pair overwrites them, as nothing
    // else refers to them through the record.
    if (m_pd.hDevMode != nullptr) ::GlobalFree(m_pd.hDevMode);
    if (m_pd.hDevNames != nullptr) ::GlobalFree(m_pd.hDevNames);
    m_pd.hDevMode = ask.hDevMode;
    m_pd.hDevNames = ask.hDevNames;
    const std::string chosen = SettingText(27);
    std::string device;
    if (!chosen.empty()) {
        // The saved printer has to open before the dialog appears; otherwise the user gets the
        // message and the job does not start.
        if (!TestPrinter(chosen.c_str(), true)) return 0;
        if (HGLOBAL names = BuildDevNames(chosen.c_str())) {
            if (m_pd.hDevNames != nullptr) ::GlobalFree(m_pd.hDevNames);
            m_pd.hDevNames = names;
            device = SplitPrinterText(chosen)[0];
        }
    }
    if (m_pd.hDevMode != nullptr) {
        if (auto* dm = static_cast<DEVMODEA*>(::GlobalLock(m_pd.hDevMode))) {
            if (Setting(208) > 0) {
                dm->dmOrientation = static_cast<short>(Setting(208));
                dm->dmFields |= DM_ORIENTATION;
            }
            if (Setting(207) > 0) {
                dm->dmPaperSize = static_cast<short>(Setting(207));
                dm->dmFields |= DM_PAPERSIZE;
            }
            // The device mode is the default printer's: it now belongs to
            // the printer the settings name.
            if (!device.empty())
                lstrcpynA(reinterpret_cast<char*>(dm->dmDeviceName), device.c_str(), CCHDEVICENAME);
            ::GlobalUnlock(m_pd.hDevMode);
        }
    }
    m_pd.lStructSize = sizeof m_pd;
    m_pd.hwndOwner = MainWindow();
    m_pd.hInstance = AfxGetResourceHandle();
    m_pd.Flags = PD_RETURNDC | PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK;
    m_pd.lpfnPrintHook = TNPRINT_PrintDlgHook;
    m_pd.lpfnSetupHook = TNPRINT_SetupDlgHook;
    m_pd.nCopies = 1;
    m_pd.nMinPage = m_pd.nMaxPage = m_pd.nFromPage = m_pd.nToPage = 1;
    if (m_pd.hDC != nullptr && m_pd.hDC != m_hSetupDC) ::DeleteDC(m_pd.hDC);
    m_pd.hDC = nullptr;
    bool empty = true;
    if (CSelection* selection = m_pSelectionOverride != nullptr ? m_pSelectionOverride : WindowSelection()) {
        const RECT h = selection->GetHistoryRect(255), s = selection->GetScreenRect(255);
        empty = h.bottom <= h.top && s.bottom <= s.top;
    }
    m_noSelection = empty;
    // With nothing selected the selection button is disabled and the page range is preset, the
    // same state the hook sets up for its relabelled button.
    m_pd.Flags |= empty ? (PD_NOSELECTION | PD_PAGENUMS) : PD_SELECTION;
    TNPRINT_SetDialogPrinter(this);
    const BOOL ok = ::PrintDlgA(&m_pd);
    TNPRINT_SetDialogPrinter(nullptr);
    if (!ok || m_pd.hDC == nullptr) {
        CloseJob();
        return 0;
    }
    m_hDC = m_pd.hDC;
    m_device.clear();
    m_printToFile = (m_pd.Flags & PD_PRINTTOFILE) != 0;
    if (m_pd.hDevNames != nullptr) {
        if (auto* names = static_cast<const DEVNAMES*>(::GlobalLock(m_pd.hDevNames))) {
            m_device = reinterpret_cast<const char*>(names) + names->wDeviceOffset;
            ::GlobalUnlock(m_pd.hDevNames);
        }
    }
    // PD_SELECTION counts only when a selection really existed before the dialog. The page range
    // button, which the hook renames, means the screen, and what remains prints as PRINTJOB_ALL.
    if ((m_pd.Flags & PD_SELECTION) && !empty) {
        *kind = PRINTJOB_SELECTION;
    } else {
        *kind = (m_pd.Flags & PD_PAGENUMS) ? PRINTJOB_SCREEN : PRINTJOB_ALL;
    }
    // The main window waits while the abort box shows the progress.
    if (HWND main = MainWindow()) ::EnableWindow(main, FALSE);
    TNPRINT_AbortFlag() = false;
    const std::string boxName = LoadText(7922, "PRNABORT");
    TNPRINT_AbortBox() = ::CreateDialogParamA(AfxGetResourceHandle(), boxName.c_str(), MainWindow(),
                                             TNPRINT_AbortDlgProc, 0);
    if (TNPRINT_AbortBox() == nullptr) {
        // CloseJob enables the main window again when it closes the box. Without a box that would
        // not happen, so the window is enabled at once.
        if (HWND main = MainWindow()) ::EnableWindow(main, TRUE);
        TNDEBUG_Trace("The printing box \"%s\" could not be made", boxName.c_str());
    }
    ::SetAbortProc(m_hDC, TNPRINT_AbortProc);
    UpdateRawMode(*kind);
    if (Setting(50) != 0 && !IsRaw()) PreparePrintFonts();
    if (!StartJob(std::max<int>(m_pd.nCopies, 1))) {
        CloseJob();
        return 0;
    }
    return 1;
}

// Makes a document ready for output and records its mode and kind. It takes over a kept document,
// opens a new one when the session is not printing, or just changes mode and kind when a job is
// already running. *jobKind goes in as the wanted kind and comes back as the one the dialog chose.
BOOL CTermPrinterBase::BeginJob(int mode, int* jobKind) {
    int kind = jobKind != nullptr ? *jobKind : PRINTJOB_LINES;
    // A kept document of the other kind (raw or GDI) cannot take this job.
    if ((m_state & PRINTSTATE_KEPT) && ((Setting(30) != 0) != IsRaw())) EndKeptJob();
    if (m_state & PRINTSTATE_KEPT) {
        // The kept document goes on as this job, so its close timer must stop or it would end the
        // job in the middle. No dialog is shown on this path, even when the mode asks for one.
        if (HWND main = MainWindow()) ::KillTimer(main, IDT_PRINTCLOSE);
        m_state &= ~PRINTSTATE_KEPT;
        SetSessionPrinting(true);
        // A stop of an earlier job must not silence this one.
        TNPRINT_AbortFlag() = false;
    } else if (!SessionPrinting()) {
        SetSessionPrinting(true);
        TNPRINT_AbortFlag() = false;
        const int opened = mode == PRINTJOBMODE_DIALOG ? OpenPrinterByDialog(&kind) : OpenDefaultPrinter(kind);
        if (!opened) {
            SetSessionPrinting(false);
            return FALSE;
        }
        // Bit 1 of setting 22 puts an empty page in front of the job. State 2 marks that page as
        // ended, so the first text opens a new one.
        if ((Setting(22) & 1) && !IsRaw()) {
            ::StartPage(m_hDC);
            ::EndPage(m_hDC);
            m_pageState = 2;
        }
        m_outputCount = 0;
    }
    if (jobKind != nullptr) *jobKind = kind;
    m_jobMode = mode;
    m_jobKind = kind;
    UpdateStatus();
    return TRUE;
}

// Starts the document in GDI or in the spooler and then measures the page. A raw job still has
// m_hDC, which serves for the page measures and as the sign that a job is open, while its bytes go
// to m_spooler.
int CTermPrinterBase::StartJob(int copies) {
    ReadLinesSetting();
    const std::string name = LoadText(7800, "Telnet");
    if (!IsRaw()) {
        DOCINFOA info{};
        info.cbSize = sizeof info;
        info.lpszDocName = name.c_str();
        info.lpszOutput = m_printToFile ? "FILE:" : nullptr;
        if (::StartDocA(m_hDC, &info) <= 0) return 0;
    } else {
        if (!::OpenPrinterA(m_device.data(), &m_spooler, nullptr)) {
            m_spooler = nullptr;
            return 0;
        }
        DOC_INFO_1A info{};
        // DOC_INFO_1A takes pointers to non-const text, hence the local copies of the name and the
        // type.
        std::string docName = name;
        char type[] = "RAW";
        info.pDocName = docName.data();
        info.pOutputFile = nullptr;
        info.pDatatype = type;
        if (::StartDocPrinterA(m_spooler, 1, reinterpret_cast<LPBYTE>(&info)) == 0) {
            ::ClosePrinter(m_spooler);
            m_spooler = nullptr;
            return 0;
        }
        // Each failure undoes the steps already taken in reverse order and leaves m_spooler null,
        // which FlushOutput and CloseJob test before using it.
        if (!::StartPagePrinter(m_spooler)) {
            ::EndDocPrinter(m_spooler);
            ::ClosePrinter(m_spooler);
            m_spooler = nullptr;
            return 0;
        }
    }
    m_pageState = 0;
    MeasurePage(copies);
    return 1;
}

void CTermPrinterBase::MeasurePage(int copies) {
    m_currentLine = 0;
    // Measures with the print font when one was made and otherwise with the font the DC already
    // has. The old font goes back afterwards.
    HGDIOBJ old = m_fonts[0] != nullptr ? ::SelectObject(m_hDC, m_fonts[0]) : nullptr;
    TEXTMETRICA tm{};
    ::GetTextMetricsA(m_hDC, &tm);
    // The minimum of 1 here and for the line height guards the divisions below when the metrics
    // come back as zero.
    m_charWidth = std::max<int>(tm.tmAveCharWidth, 1);
    m_lineHeight = std::max<int>(tm.tmHeight + tm.tmExternalLeading, 1);
    m_pageWidth = ::GetDeviceCaps(m_hDC, HORZRES);
    m_columns = m_pageWidth / m_charWidth;
    m_pageHeight = ::GetDeviceCaps(m_hDC, VERTRES);
    m_linesPerPage = m_pageHeight / m_lineHeight;
    if (old != nullptr) ::SelectObject(m_hDC, old);
    // A setting of 66 allows at most 65 lines. Text is drawn at (m_currentLine + 1) *
    // m_lineHeight, so the first line already starts one line height down.
    m_linesPerPage = std::min(m_linesPerPage, m_linesSetting - 1);
    // On a page of 3000 units with lines of 100, 30 lines fill it exactly and line index 29 would
    // start at 3000, on the bottom edge. One line less puts the last one at 2900.
    if (Setting(50) == 0 && m_linesPerPage * m_lineHeight == m_pageHeight) --m_linesPerPage;
    m_linesPerPage = std::max(m_linesPerPage, 1);
    m_x = 0;
    m_copies = std::max(copies, 1);
    ::SetTextAlign(m_hDC, TA_LEFT | TA_TOP);
    LoadTabStops();
}

void CTermPrinterBase::LoadTabStops() {
    std::string text = SettingText(23).substr(0, 131);
    m_tabCount = 0;
    size_t at = 0;
    while (at < text.size() && m_tabCount < 30) {
        const size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        const size_t end = text.find_first_of(" \t", start);
        const std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const int n = std::atoi(word.c_str());
        // Positions in the setting count from 1: with a character width of 10, "9 17" gives tab
        // stops at 80 and 160. Words that atoi turns into 0 or less are skipped.
        if (n > 0) m_tabs[m_tabCount++] = (n - 1) * m_charWidth;
        if (end == std::string::npos) break;
        at = end;
    }
}

// Replaces the stops from the setting with those of the given emulator page. When there is no page
// or no tab table, the present stops stay. Columns count from 0 here, so they need no subtraction.
void CTermPrinterBase::LoadPageTabStops(int page) {
    if (m_pOwner == nullptr || m_pOwner->m_pPageSet == nullptr) return;
    const CScreenPage* p = m_pOwner->m_pPageSet->Page(page);
    if (p == nullptr || p->m_pTabs == nullptr) return;
    m_tabCount = 0;
    for (int column = 0; column < TABSTOP_COLUMNS && m_tabCount < 30; ++column)
        if (p->m_pTabs->IsStop(column)) m_tabs[m_tabCount++] = column * m_charWidth;
}

// ---- fonts --------------------------------------------------------------------

void CTermPrinterBase::PreparePrintFonts() {
    FitFontSize();
    CreatePrintFonts();
}

void CTermPrinterBase::ReadLinesSetting() {
    m_linesSetting = Setting(57);
    // The upper limit matches the range of the number box in the advanced dialog. A value outside
    // 1 to 200 becomes 66.
    if (m_linesSetting <= 0 || m_linesSetting > 200) m_linesSetting = 66;
}

void CTermPrinterBase::FitFontSize() {
    // The fonts are made before the document starts: they fit this job's
    // lines per page, not the last job's.
    ReadLinesSetting();
    // Zero means that no size fits, and CreatePrintFonts then makes no fonts.
    m_fittedHeight = m_fittedWidth = 0;
    const int pageWidth = ::GetDeviceCaps(m_hDC, HORZRES);
    const int pageHeight = ::GetDeviceCaps(m_hDC, VERTRES);
    const int columns = m_pOwner != nullptr && m_pOwner->Page() != nullptr ? m_pOwner->Page()->m_columns : 80;
    // One line more than the setting, since drawing starts one line height below the top edge.
    const int target = m_linesSetting + 1;
    LOGFONTA lf{};
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = m_charSet;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = FF_MODERN | FIXED_PITCH;
    lstrcpynA(lf.lfFaceName, m_face.c_str(), LF_FACESIZE);
    m_logFont = lf;
    // Makes a trial font of height h and checks that the page's columns fit across and that the
    // target lines stay below the page height. The font is taken out of the DC before it is
    // deleted, and *width receives the average width.
    auto fits = [&](int h, int* width) {
        lf.lfHeight = -h;
        lf.lfWidth = 0;
        HFONT font = ::CreateFontIndirectA(&lf);
        if (font == nullptr) return false;
        HGDIOBJ old = ::SelectObject(m_hDC, font);
        TEXTMETRICA tm{};
        ::GetTextMetricsA(m_hDC, &tm);
        ::SelectObject(m_hDC, old);
        ::DeleteObject(font);
        *width = tm.tmAveCharWidth;
        return pageWidth >= tm.tmAveCharWidth * columns && (tm.tmHeight + tm.tmExternalLeading) * target < pageHeight;
    };
    int h = pageHeight / target;
    int step = h / 2;
    int width = 0;
    // Steps down in shrinking steps until a height fits, then climbs one unit at a time to the
    // largest that still does. A page 6600 high with 67 target lines starts at 98 and, while
    // nothing fits, goes on to 49, 25, 13, 7 and 4.
    while (h > 0 && step > 0) {
        if (fits(h, &width)) {
            int next = 0;
            while (fits(h + 1, &next)) {
                ++h;
                width = next;
            }
            m_fittedHeight = h;
            m_fittedWidth = width;
            return;
        }
        h -= step;
        step /= 2;
    }
}

void CTermPrinterBase::CreatePrintFonts() {
    if (m_fittedHeight <= 0) return;
    LOGFONTA lf = m_logFont;
    lf.lfHeight = -m_fittedHeight;
    lf.lfWidth = m_fittedWidth;
    lf.lfCharSet = m_charSet;
    auto make = [&](int slot, const char* face, bool bold, bool underline) {
        lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
        lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        lf.lfUnderline = underline ? 1 : 0;
        m_fonts[slot] = ::CreateFontIndirectA(&lf);
    };
    // Four slots per face, ordered so that bit 1 of the offset is bold and bit 2 is underline.
    // DrawOverstrikeLine relies on this order when it uses its flags as the slot number.
    auto set = [&](int base, const char* face) {
        make(base, face, false, false);
        make(base + 1, face, true, false);
        make(base + 2, face, false, true);
        make(base + 3, face, true, true);
    };
    set(0, m_face.c_str());
    if (TNFONT_PrivateTrueTypeLoaded()) {
        set(4, LoadText(9007, TNFONT_FACE_TV_SPECIAL).c_str());
        set(8, LoadText(9008, TNFONT_FACE_TV_PC).c_str());
    }
}

void CTermPrinterBase::DeletePrintFonts() {
    for (int slot = 0; slot < PRINTFONT_SLOTS; ++slot) {
        if (m_prevFonts[slot] != nullptr && m_hDC != nullptr) ::SelectObject(m_hDC, m_prevFonts[slot]);
        m_prevFonts[slot] = nullptr;
    }
    // A font that is still selected in a DC cannot be deleted properly, so a stock font takes its
    // place first.
    if (m_hDC != nullptr) ::SelectObject(m_hDC, ::GetStockObject(SYSTEM_FONT));
    for (HFONT& font : m_fonts) {
        if (font != nullptr) ::DeleteObject(font);
        font = nullptr;
    }
}

int CTermPrinterBase::SelectSlot(int slot) {
    // A slot out of range or without a font falls back to slot 0. If that is missing too, -1 is
    // returned and RestoreSlot ignores it. The slot really used is returned because the previous
    // font is stored under that number.
    if (slot < 0 || slot >= PRINTFONT_SLOTS || m_fonts[slot] == nullptr) slot = 0;
    if (m_fonts[slot] == nullptr) return -1;
    m_prevFonts[slot] = static_cast<HFONT>(::SelectObject(m_hDC, m_fonts[slot]));
    return slot;
}

void CTermPrinterBase::RestoreSlot(int slot) {
    if (slot < 0 || m_prevFonts[slot] == nullptr) return;
    ::SelectObject(m_hDC, m_prevFonts[slot]);
    m_prevFonts[slot] = nullptr;
}

// ---- pages and output ------------------------------------------------------------

void CTermPrinterBase::StartPageIfNone() {
    // m_pageState is 0 before the first page, 1 while a page is open and 2 after one has ended.
    // Pages open when text needs them, so a line end or form feed at the end of a job does not
    // open a page by itself.
    if (m_hDC == nullptr || IsRaw() || m_pageState == 1) return;
    ::StartPage(m_hDC);
    m_pageState = 1;
    if (m_fonts[0] != nullptr) ::SelectObject(m_hDC, m_fonts[0]);
    ::SetTextColor(m_hDC, RGB(0, 0, 0));
    ::SetBkColor(m_hDC, RGB(255, 255, 255));
    ::SetBkMode(m_hDC, TRANSPARENT);
}

void CTermPrinterBase::EndPageIfStarted() {
    if (m_hDC == nullptr || IsRaw() || m_pageState != 1) return;
    ::EndPage(m_hDC);
    m_pageState = 2;
}

void CTermPrinterBase::NextPage(int copyNumber, WORD* pageNumber) {
    EndPageIfStarted();
    // A copy number of 0 means that no progress is shown, and the page number then stays
    // unchanged.
    if (copyNumber != 0 && pageNumber != nullptr) {
        ++*pageNumber;
        ShowAbortNumber(1005, *pageNumber);
        ShowAbortNumber(1006, copyNumber);
    }
}

void CTermPrinterBase::LineBreakCheck(int copyNumber, WORD* pageNumber) {
    // The break happens before the next line is drawn, not after the last one, so output that
    // exactly fills a page gets no empty page behind it.
    if (m_currentLine >= m_linesPerPage) {
        m_currentLine = 0;
        NextPage(copyNumber, pageNumber);
        StartPageIfNone();
    }
    if (m_currentLine == 0) StartPageIfNone();
}

void CTermPrinterBase::NewLine() {
    // With 65 lines per page the index runs from 0 to 64. A line end at 64 closes the page and
    // returns to 0, and the next text opens a new page.
    if (m_currentLine < m_linesPerPage - 1) {
        ++m_currentLine;
        if (m_x >= m_charWidth) m_x -= m_charWidth;
        return;
    }
    m_currentLine = 0;
    EndPageIfStarted();
    m_x = 0;
}

void CTermPrinterBase::ForceNewPage() {
    // Puts the line count at the limit, so the next LineBreakCheck ends the page. Nothing is ended
    // here.
    if (m_hDC != nullptr) m_currentLine = m_linesPerPage;
}

void CTermPrinterBase::PutOutputByte(BYTE b) {
    // A full buffer is written out before the new byte is stored, so the index stays inside
    // m_output.
    if (m_outputCount >= static_cast<int>(sizeof m_output)) FlushOutput();
    m_output[m_outputCount++] = b;
}

void CTermPrinterBase::PutOutputText(const char* text, int length) {
    for (int i = 0; i < length; ++i) PutOutputByte(static_cast<BYTE>(text[i]));
}

void CTermPrinterBase::FlushOutput() {
    if (m_outputCount == 0) return;
    // Raw bytes go unchanged to the spooler. In a GDI job setting 50 chooses the renderer, and a
    // job without a DC just drops the bytes. The count returns to zero in each case, so nothing is
    // printed twice.
    if (IsRaw()) {
        DWORD written = 0;
        if (m_spooler != nullptr) ::WritePrinter(m_spooler, m_output, static_cast<DWORD>(m_outputCount), &written);
    } else if (m_hDC != nullptr) {
        if (Setting(50) == 0) {
            RenderPlain(m_output, m_outputCount);
        } else {
            RenderOverstrike(m_output, m_outputCount);
        }
    }
    std::memset(m_output, 0, sizeof m_output);
    m_outputCount = 0;
}

void CTermPrinterBase::DrawText(int x, const char* text, int length) {
    ::TabbedTextOutA(m_hDC, x, (m_currentLine + 1) * m_lineHeight, text, length, m_tabCount, m_tabs, x);
}

void CTermPrinterBase::RenderPlain(const BYTE* data, int length) {
    auto text = [&](const char* p, int n) {
        StartPageIfNone();
        while (n > 0) {
            // Room is counted in average character widths, and a piece is limited to that and to
            // 255 characters.
            int room = (m_pageWidth - m_x) / m_charWidth;
            if (room < 1) {
                m_x = 0;
                room = std::max(m_pageWidth / m_charWidth, 1);
            }
            const int piece = std::min({n, room, 255});
            ::TabbedTextOutA(m_hDC, m_x, (m_currentLine + 1) * m_lineHeight, p, piece, m_tabCount, m_tabs, m_x);
            m_x += piece * m_charWidth;
            if (m_pageWidth - m_x < m_charWidth) m_x = 0;
            p += piece;
            n -= piece;
        }
    };
    int start = 0;
    // The loop runs one step past the end so that text after the last control byte is drawn too.
    // For "AB\nC" the first two letters are drawn at index 2 and the C at index 4, where the loop
    // ends.
    for (int i = 0; i <= length; ++i) {
        const BYTE b = i < length ? data[i] : 0;
        const bool control = i < length && (b == '\r' || b == '\n' || b == '\v' || b == '\f');
        if (!control && i < length) continue;
        if (i > start) text(reinterpret_cast<const char*>(data + start), i - start);
        start = i + 1;
        if (!control) break;
        switch (b) {
        case '\r': m_x = 0; break;
        case '\n':
            m_x = 0;
            NewLine();
            break;
        // A vertical tab moves down without the return to the left edge that a line feed makes.
        case '\v': NewLine(); break;
        default:
            EndPageIfStarted();
            m_x = 0;
            m_currentLine = 0;
            break;
        }
    }
}

void CTermPrinterBase::RenderOverstrike(const BYTE* data, int length) {
    std::string line;
    for (int i = 0; i < length; ++i) {
        const BYTE b = data[i];
        // A carriage return stays in the collected line, because DrawOverstrikeLine needs it to
        // see which characters were struck over others. Text beyond 1000 bytes of a line is
        // dropped.
        if (b != '\n' && b != '\v' && b != '\f') {
            if (line.size() < 1000) line.push_back(static_cast<char>(b));
            continue;
        }
        DrawOverstrikeLine(line.data(), static_cast<int>(line.size()));
        line.clear();
        if (b == '\n') {
            m_x = 0;
            NewLine();
        } else if (b == '\v') {
            NewLine();
        } else {
            EndPageIfStarted();
            m_x = 0;
            m_currentLine = 0;
        }
    }
    // A tail without a line end is drawn now and m_x keeps where it stopped, so the next flush
    // goes on from there.
    if (!line.empty()) DrawOverstrikeLine(line.data(), static_cast<int>(line.size()));
}

// Rebuilds a line struck several times as one image with a flag byte per column, then draws it in
// runs of equal flags. Flag 1 is bold and 2 is underline: "AB\rAB" becomes a bold AB drawn once,
// and "AB\r__" an underlined AB.
void CTermPrinterBase::DrawOverstrikeLine(const char* line, int length) {
    if (m_x < 0 || m_pageWidth - m_x < m_charWidth) return;
    StartPageIfNone();
    constexpr int kWidth = 1000;
    std::string image(kWidth, ' ');
    std::vector<BYTE> flags(kWidth, 0);
    int column = 0, used = 0;
    for (int i = 0; i < length; ++i) {
        const char c = line[i];
        if (c == '\t') {
            int next = -1;
            for (int t = 0; t < m_tabCount; ++t) {
                const int stop = m_tabs[t] / m_charWidth;
                if (stop > column) {
                    next = stop;
                    break;
                }
            }
            // Past the last tab stop a tab moves on by one column.
            column = next >= 0 ? next : column + 1;
        } else if (c == '\r') {
            if (i == 0) m_x = 0;
            column = 0;
        } else {
            // Columns are clamped to kWidth, which is one past the arrays, so this test has to
            // come before they are indexed.
            if (column >= kWidth) continue;
            if (c == '_') {
                flags[column] |= 2;
            } else if (c != ' ') {
                if (image[column] == c) {
                    flags[column] |= 1;
                } else {
                    // When two different characters meet in a column, the later one replaces the
                    // earlier.
                    image[column] = c;
                }
            }
            ++column;
        }
        column = std::min(column, kWidth);
        used = std::max(used, column);
    }
    // Blanks after a bold character become bold as well, so that bold words and the gaps between
    // them stay in one run and are drawn together.
    for (int i = 1; i < used; ++i)
        if (image[i] == ' ' && (flags[i - 1] & 1)) flags[i] |= 1;
    int start = 0;
    while (start < used) {
        int end = start;
        while (end < used && flags[end] == flags[start]) ++end;
        const int fit = (m_pageWidth - m_x) / m_charWidth;
        const int n = std::min(end - start, fit);
        if (n <= 0) {
            m_x = (end - start) * m_charWidth;
            break;
        }
        const int slot = SelectSlot(flags[start]);
        ::TextOutA(m_hDC, m_x, (m_currentLine + 1) * m_lineHeight, image.data() + start, n);
        SIZE size{};
        ::GetTextExtentPoint32A(m_hDC, image.data() + start, n, &size);
        // The text is measured while its font is still selected, since m_x has to advance by the
        // width really drawn, and bold may differ from normal.
        RestoreSlot(slot);
        m_x += size.cx;
        if (m_x > m_pageWidth || m_x < 0) m_x = 0;
        start = end;
    }
}

// ---- printer controller ---------------------------------------------------------

void CTermPrinterBase::SetExitSequence(const char* text, int length, int kind) {
    // One byte of the buffer is kept for the terminator, and a longer sequence is cut. A new
    // sequence starts with no partial match and forgets the bytes held for the old one.
    m_exitLength = std::clamp(length, 0, static_cast<int>(sizeof m_exit) - 1);
    if (text != nullptr) std::memcpy(m_exit, text, static_cast<size_t>(m_exitLength));
    m_exit[m_exitLength] = '\0';
    m_exitKind = kind;
    m_match = 0;
    m_heldCount = 0;
}

void CTermPrinterBase::UpdateRawMode(int) {
    if (Setting(30) != 0) {
        m_state |= PRINTSTATE_RAW;
    } else {
        m_state &= ~PRINTSTATE_RAW;
    }
}

BOOL CTermPrinterBase::PrintControllerChar(BYTE received, BYTE translated) {
    return PrintControllerByte(received, translated);
}

// Compares the received byte with the exit sequence and prints the translated one. Bytes that may
// begin the sequence are held back. With the sequence "ABC", the input "ABX" holds A and B, then
// prints all three when X breaks the match. TRUE means that the byte was put into the output.
BOOL CTermPrinterBase::PrintControllerByte(BYTE b, BYTE translated) {
    if (m_hDC == nullptr || (m_state & PRINTSTATE_KEPT)) return FALSE;
    if (!IsRaw() && (b == 0 || b == 17 || b == 19)) return FALSE;
    auto putHeld = [&] {
        for (int i = 0; i < m_heldCount; ++i) PutOutputByte(static_cast<BYTE>(m_held[i]));
        m_heldCount = 0;
    };
    for (;;) {
        if (m_exitLength > 0 && b == static_cast<BYTE>(m_exit[m_match])) {
            if (m_match + 1 < m_exitLength) {
                m_held[m_heldCount++] = static_cast<char>(b);
                ++m_match;
                return FALSE;
            }
            m_match = 0;
            // The sequence ends the job just when it was set for this kind of job; in another kind
            // it is ordinary data and is printed in full.
            if (m_exitKind == m_jobKind) {
                m_heldCount = 0;
                EndJobOrDelayClose(m_jobKind);
                return FALSE;
            }
            putHeld();
            PutOutputByte(b);
            return TRUE;
        }
        if (m_match == 0) break;
        // The byte broke a partial match: what was held is data, and the
        // byte itself may begin the sequence again.
        m_match = 0;
        putHeld();
    }
    putHeld();
    PutOutputByte(translated != 0 ? translated : b);
    return TRUE;
}

// ---- ending ---------------------------------------------------------------------

int CTermPrinterBase::EndJobResult(int mode, int kind, BOOL force) {
    if (m_hDC == nullptr) return 0;
    if (m_state & PRINTSTATE_KEPT) {
        FlushOutput();
        return 1;
    }
    if ((mode != m_jobMode || kind != m_jobKind) && !force) return 0;
    FlushOutput();
    const bool ownerFormFeed = m_pOwner != nullptr && m_pOwner->m_pModes != nullptr &&
                               (m_pOwner->Modes(0) & MODE_DECPFF) != 0;
    // The owner's mode or bit 2 of setting 22 adds an empty page after the job. An aborted or raw
    // job gets none.
    if ((ownerFormFeed || (Setting(22) & 2)) && !Aborted() && !IsRaw()) {
        if (m_currentLine > 0) EndPageIfStarted();
        m_pageState = 0;
        StartPageIfNone();
        EndPageIfStarted();
        m_currentLine = 0;
    }
    CloseJob();
    // Cleared after CloseJob, which still needs to know whether to end a spooler document or a GDI
    // one.
    m_state &= ~PRINTSTATE_RAW;
    m_outputCount = 0;
    m_jobMode = PRINTJOBMODE_NONE;
    m_jobKind = PRINTJOB_NONE;
    SetSessionPrinting(false);
    UpdateStatus();
    return 1;
}

void CTermPrinterBase::CloseJob() {
    // Without the session flag nothing is closed, which is why EndKeptJob sets the flag again
    // before it ends a kept document.
    if (!SessionPrinting()) return;
    HWND& box = TNPRINT_AbortBox();
    auto closeBox = [&] {
        // After an abort the box has already destroyed itself and enabled the main window, so
        // there is nothing left to do here.
        if (box != nullptr && !Aborted()) {
            ::DestroyWindow(box);
            box = nullptr;
            if (HWND main = MainWindow()) ::EnableWindow(main, TRUE);
        }
    };
    if (m_hDC != nullptr) {
        if (m_currentLine > 0 || m_pageState == 1) EndPageIfStarted();
        if (IsRaw()) {
            if (m_spooler != nullptr) {
                ::EndPagePrinter(m_spooler);
                ::EndDocPrinter(m_spooler);
                ::ClosePrinter(m_spooler);
            }
            m_spooler = nullptr;
        } else {
            ::EndDoc(m_hDC);
        }
        closeBox();
        DeletePrintFonts();
        // The setup DC outlives the job, because OpenDefaultPrinter uses it again. Other DCs
        // belong to the job and are deleted, and m_pd must not keep such a handle.
        if (m_hDC != m_hSetupDC) {
            ::DeleteDC(m_hDC);
            if (m_pd.hDC == m_hDC) m_pd.hDC = nullptr;
        } else {
            m_pd.hDC = nullptr;
        }
    } else {
        closeBox();
    }
    m_hDC = nullptr;
    m_pageState = 0;
    m_currentLine = 0;
}

// Returns false when the job should close at once. A delay of 5 starts a timer of 5000
// milliseconds, while a negative delay starts none and leaves the document open until something
// else ends it.
bool CTermPrinterBase::StartDelayedClose() {
    if (m_state & PRINTSTATE_KEPT) return true;
    const int delay = Setting(42);
    if (delay == 0) return false;
    if (delay > 0) {
        if (HWND main = MainWindow()) ::SetTimer(main, IDT_PRINTCLOSE, static_cast<UINT>(delay) * 1000u, nullptr);
    }
    return true;
}

void CTermPrinterBase::EndJobOrDelayClose(int kind) {
    if (m_hDC == nullptr) return;
    if (StartDelayedClose()) {
        // Between jobs the document stays open, but the session no longer counts as printing and
        // the kind is saved for EndKeptJob. A following BeginJob may continue the document.
        m_state |= PRINTSTATE_KEPT;
        m_savedKind = kind;
        m_jobKind = PRINTJOB_NONE;
        SetSessionPrinting(false);
        UpdateStatus();
        return;
    }
    EndJobResult(PRINTJOBMODE_DEFAULT, kind, FALSE);
}

void CTermPrinterBase::EndKeptJob() {
    if (HWND main = MainWindow()) ::KillTimer(main, IDT_PRINTCLOSE);
    // The kept flag has to go first, because EndJobResult would otherwise flush and return without
    // closing.
    m_state &= ~PRINTSTATE_KEPT;
    SetSessionPrinting(true);
    m_jobKind = m_savedKind;
    EndJobResult(PRINTJOBMODE_DEFAULT, m_savedKind, TRUE);
}

void CTermPrinterBase::CloseDelayedJob() {
    if (m_state & PRINTSTATE_KEPT) EndKeptJob();
}

void CTermPrinterBase::OnDelayedCloseTimer() {
    if (m_state & PRINTSTATE_KEPT) {
        // A timer that fires when nothing is kept is stale and is stopped, as it would keep firing
        // otherwise.
        EndKeptJob();
    } else if (HWND main = MainWindow()) {
        ::KillTimer(main, IDT_PRINTCLOSE);
    }
}

void TNPRINT_OnDelayedCloseTimer(HWND frame) {
    if (CTermPrinterBase* printer = TNPRINT_CurrentPrinter()) {
        printer->OnDelayedCloseTimer();
    } else if (frame != nullptr) {
        ::KillTimer(frame, IDT_PRINTCLOSE);
    }
}

// ---- the emulations' makers ---------------------------------------------------------

CTermPrinter* TNPRINT_CreateTermPrinter(CEmulator* owner) { return new CTermPrinterBase(owner); }
CTermPrinter* TNPRINT_CreateVtTermPrinter(CEmulator* owner) { return new CVtTermPrinter(owner); }
CTermPrinter* TNPRINT_CreateVtGraphicsPrinter(CEmulator* owner) { return new CVtGraphicsPrinter(owner); }
