// The library's utility functions: messages and strings from its own string
// table, opening a file with a message per failure cause, the program's
// folder, the field scanner and the height text lines need.
#include "foundation_ids.h"
#include "foundation_internal.h"

#include <framework/filedialog.h>
#include <framework/resources.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// The library's module is the resource module for the call, and the
// previous one comes back after it.
class LibraryResources {
public:
    // The previous handle is remembered before the switch. Without a library module nothing is
    // switched, and the destructor merely sets the same handle again.
    LibraryResources() : m_previous(AfxGetResourceHandle()) {
        if (FoundationModule() != nullptr) AfxSetResourceHandle(FoundationModule());
    }
    ~LibraryResources() { AfxSetResourceHandle(m_previous); }
    // A copy would restore the handle a second time, possibly after someone else had changed it.
    LibraryResources(const LibraryResources&) = delete;
    LibraryResources& operator=(const LibraryResources&) = delete;

private:
    HINSTANCE m_previous;
};

// Runs of these count as one gap, since NextField skips them all: "1, 2" has two fields.
bool IsFieldSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n'; }

// The next field of the text, cut off behind it; null when there is none.
char* NextField(char*& cursor) {
    while (*cursor != '\0' && IsFieldSeparator(*cursor)) ++cursor;
    if (*cursor == '\0') return nullptr;
    char* start = cursor;
    while (*cursor != '\0' && !IsFieldSeparator(*cursor)) ++cursor;
    // Overwrites the separator to end the field and moves behind it. At the end of the text the
    // cursor stays on the terminator, so the next call returns null.
    if (*cursor != '\0') *cursor++ = '\0';
    return start;
}

long long Clamp(long long value, long long low, long long high) { return value < low ? low : value > high ? high : value; }

}  // namespace

int LibraryMessageBox(UINT stringId, UINT style, UINT helpId) {
    CString text;
    LibraryLoadString(text, stringId);
    return LibraryMessageBox(text, style, helpId);
}

// The guard lives until the box is closed, so the library's module stays the resource module while
// it is shown.
int LibraryMessageBox(const char* text, UINT style, UINT helpId) {
    LibraryResources resources;
    return AfxMessageBox(text != nullptr ? text : "", style, helpId);
}

BOOL LibraryLoadString(CString& text, UINT stringId) {
    LibraryResources resources;
    char buffer[1024] = "";
    // The guard above must come first, as the handle is asked for here. Text beyond 1023
    // characters is cut off.
    int n = ::LoadStringA(AfxGetResourceHandle(), stringId, buffer, sizeof buffer);
    // Also assigned on failure, so the caller gets an empty text with FALSE, not its old content.
    text = CString(buffer, n > 0 ? n : 0);
    return n > 0;
}

BOOL OpenFileOrReport(CFile& file, const char* path, UINT openFlags, CFileException* error) {
    CFileException own;
    // With no record from the caller the local one is used, so the cause is known either way.
    CFileException* record = error != nullptr ? error : &own;
    if (file.Open(path, openFlags, record)) return TRUE;
    // The message strings lie in order of the cause: a cause of 2 takes the base id plus 2. Causes
    // outside this range return FALSE without a message.
    if (record->m_cause >= CFileException::generic && record->m_cause <= CFileException::endOfFile) {
        LibraryMessageBox(IDS_FOUND_FILE_ERROR_BASE + static_cast<UINT>(record->m_cause), MB_ICONEXCLAMATION);
    }
    return FALSE;
}

// The buffer must hold MAX_PATH characters. The early returns leave it untouched, so callers pass
// it in empty and take empty as failure. Success also changes the current directory of the whole
// process.
void ChangeToModuleFolder(char* folder) {
    if (folder == nullptr) return;
    char path[MAX_PATH] = "";
    CWinApp* app = AfxGetApp();
    DWORD n = ::GetModuleFileNameA(app != nullptr ? app->m_hInstance : nullptr, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut off.
    if (n == 0 || n >= MAX_PATH) return;
    char* slash = std::strrchr(path, '\\');
    if (slash == nullptr) return;
    *slash = '\0';
    std::strcpy(folder, path);
    if (!::SetCurrentDirectoryA(folder)) folder[0] = '\0';
}

// Cuts `text` up in place, so it must be writable. Returns how many targets were stored, or -1 for
// null arguments. "7,-1" with "%u,%d,%d" stores 7 and -1, returns 2 and leaves the third target
// alone. Text between conversions in the format is ignored.
int ScanFields(char* text, const char* format, ...) {
    if (text == nullptr || format == nullptr) return -1;
    va_list args;
    va_start(args, format);
    char* cursor = text;
    int stored = 0;
    for (const char* f = format; *f != '\0'; ++f) {
        if (*f != '%') continue;
        bool isLong = false;
        char conversion = '\0';
        // Skips widths and other characters up to the conversion letter, noting an `l` on the way.
        for (++f; *f != '\0'; ++f) {
            if (*f == 'l') isLong = true;
            if (std::strchr("cdius", *f) != nullptr) {
                conversion = *f;
                break;
            }
        }
        if (conversion == '\0') break;
        char* field = NextField(cursor);
        if (field == nullptr) break;
        long long value = std::strtoll(field, nullptr, 10);
        switch (conversion) {
            case 'c':
                *va_arg(args, char*) = field[0];
                break;
            // Hands out a pointer into `text`, valid only as long as that buffer.
            case 's':
                *va_arg(args, char**) = field;
                break;
            case 'u':
                // As the unsigned conversions read it: negatives wrap.
                value = Clamp(value, INT_MIN, UINT_MAX);
                if (isLong) {
                    *va_arg(args, ULONG*) = static_cast<ULONG>(value);
                } else {
                    *va_arg(args, UINT*) = static_cast<UINT>(value);
                }
                break;
            default:
                // Out of range numbers stop at the limit: 3000000000 becomes 2147483647.
                value = Clamp(value, INT_MIN, INT_MAX);
                if (isLong) {
                    *va_arg(args, LONG*) = static_cast<LONG>(value);
                } else {
                    *va_arg(args, int*) = static_cast<int>(value);
                }
                break;
        }
        ++stored;
    }
    va_end(args);
    return stored;
}

namespace foundation {

CString NameBehindLastBackslash(const CString& path) {
    int slash = path.ReverseFind('\\');
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString ProposedSaveName(const CWinApp& app) {
    CString profile = app.m_pszProfileName != nullptr ? app.m_pszProfileName : "";
    if (profile.IsEmpty()) {
        CString name;
        name.Format("%s.CFG", app.m_pszExeName != nullptr ? app.m_pszExeName : "");
        return name;
    }
    int slash = profile.ReverseFind('\\');
    // Only the file name is proposed; the dialog gets its folder separately.
    return slash <= 0 ? profile : profile.Mid(slash + 1);
}

namespace {

const char kFilter[] = "Cfg files (*.CFG)|*.CFG||";
constexpr DWORD kFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

}  // namespace

// `path` changes only on IDOK. The folder buffer must outlive DoModal, as the dialog structure
// only points to it.
int ConfigOpenDialog(const char* title, CString& path) {
    char folder[MAX_PATH] = "";
    ChangeToModuleFolder(folder);
    CFileDialog dialog(TRUE, nullptr, "*.CFG", kFlags, kFilter);
    dialog.m_ofn.lpstrTitle = title;
    dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK) return IDCANCEL;
    path = dialog.GetPathName();
    return IDOK;
}

int ConfigSaveDialog(CString& path) {
    char folder[MAX_PATH] = "";
    CString proposed = ProposedSaveName(*AfxGetApp());
    ChangeToModuleFolder(folder);
    CFileDialog dialog(FALSE, nullptr, proposed, kFlags, kFilter);
    dialog.m_ofn.lpstrTitle = "Save configuration As...";
    dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK) return IDCANCEL;
    CString chosen = dialog.GetPathName();
    CFile file;
    // Creating the file now shows that it can be written, and empties an existing one before the
    // caller writes its settings. On failure the user has seen the message and the caller gets
    // IDCANCEL.
    if (!OpenFileOrReport(file, chosen, CFile::modeCreate | CFile::modeWrite, nullptr)) return IDCANCEL;
    file.Close();
    path = chosen;
    return IDOK;
}

}  // namespace foundation

namespace foundation {

// Draws a sample in black on white in memory and looks for the lowest inked row, because glyphs
// may reach below the cell height the font reports. Returns the larger of the two, or 0 without a
// memory DC.
int LineHeight(HDC dc, HFONT font) {
    HDC mem = ::CreateCompatibleDC(dc);
    if (mem == nullptr) return 0;
    HGDIOBJ oldFont = ::SelectObject(mem, font != nullptr ? font : ::GetCurrentObject(dc, OBJ_FONT));
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(mem, &tm);
    const char sample[] = "_gjpqy|";
    SIZE extent = {0, 0};
    ::GetTextExtentPoint32A(mem, sample, static_cast<int>(sizeof sample - 1), &extent);
    // Room below the cell for whatever reaches past it.
    const int width = std::max<int>(1, extent.cx), height = std::max<int>(1, 2 * tm.tmHeight);
    // Made from `dc`: a fresh memory DC holds a monochrome bitmap, and one compatible with it
    // would be monochrome too.
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, width, height);
    // The old objects are kept to be selected back, as a bitmap must not be deleted while
    // selected.
    HGDIOBJ oldBitmap = ::SelectObject(mem, bitmap);
    RECT all = {0, 0, width, height};
    ::FillRect(mem, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetBkMode(mem, TRANSPARENT);
    ::SetTextColor(mem, RGB(0, 0, 0));
    ::SetTextAlign(mem, TA_TOP | TA_LEFT);
    ::TextOutA(mem, 0, 0, sample, static_cast<int>(sizeof sample - 1));
    int bottom = 0;
    // From the bottom up, so the first inked row ends the search. With a cell height of 16, rows
    // 31 to 0 are searched; ink in row 17 gives 18.
    for (int y = height - 1; y >= 0 && bottom == 0; --y) {
        for (int x = 0; x < width; ++x) {
            // The mask also turns CLR_INVALID into white, so a pixel that can't be read counts as
            // blank.
            if ((::GetPixel(mem, x, y) & 0xFFFFFF) != 0xFFFFFF) {
                bottom = y + 1;
                break;
            }
        }
    }
    ::SelectObject(mem, oldBitmap);
    ::DeleteObject(bitmap);
    ::SelectObject(mem, oldFont);
    ::DeleteDC(mem);
    return std::max<int>(tm.tmHeight, bottom);
}

}  // namespace foundation
