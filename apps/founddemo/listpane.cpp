// The list pane of the demonstration program: the files of the folder the
// tree loaded last, in the foundation's multi-column list box.
#include "panes.h"

#include <platform/testing/remote.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const UINT gTestText = platform::testing::RemoteTextMessage();

// "Folder", or the extension's kind ("TXT file"), or "File".
CString KindOf(const WIN32_FIND_DATAA& data) {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "Folder";
    const char* dot = std::strrchr(data.cFileName, '.');
    if (dot == nullptr || dot == data.cFileName || dot[1] == '\0') return "File";
    CString kind = dot + 1;
    kind.MakeUpper();
    return kind + " file";
}

}  // namespace

BEGIN_MESSAGE_MAP(CShownList, CTVListBox)
    ON_REGISTERED_MESSAGE(gTestText, OnTestText)
END_MESSAGE_MAP()

void CFileList::ShowFolder(const CString& path) {
    m_folder = path;
    SetRedraw(FALSE);
    ResetContent();
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA(path + "\\*", &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0) continue;
            CString row;
            // Names that start with a percent sign are names, not cell kinds.
            row.Format("%%s%s\t%%d%u\t%s", data.cFileName, static_cast<unsigned>(data.nFileSizeLow),
                       static_cast<const char*>(KindOf(data)));
            AddString(row, GetCount(), 0);
        } while (::FindNextFileA(find, &data));
        ::FindClose(find);
    }
    SetRedraw(TRUE);
    Invalidate();
}

// The rows as the test driver reads them: one line a row, cells by tabs.
LRESULT CShownList::OnTestText(WPARAM, LPARAM lParam) {
    auto* answer = reinterpret_cast<platform::testing::RemoteTextAnswer*>(lParam);
    std::string text;
    for (int i = 0; i < GetCount(); ++i) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            if (c) text += '\t';
            text += GetString(i, c);
        }
        text += '\n';
    }
    const size_t n = std::min<size_t>(text.size(), answer->size > 0 ? answer->size - 1 : 0);
    std::memcpy(answer->buffer, text.data(), n);
    answer->buffer[n] = '\0';
    answer->length = static_cast<DWORD>(n);
    return 1;
}
