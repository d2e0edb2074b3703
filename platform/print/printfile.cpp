// "Print to file": the name of the file a document on the port FILE: goes
// to, asked with the save dialog.
#include "print/spool.h"

#include <platform/commdlg.h>
#include <platform/user.h>

#include <cstring>

namespace platform::print {

TV_INTERNAL bool AskPrintFileName(std::string& out) {
    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetActiveWindow();
    ofn.lpstrFilter = "Printer Files (*.prn)\0*.prn\0PDF Files (*.pdf)\0*.pdf\0All Files (*.*)\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = "Print To File";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameA(&ofn)) return false;
    out = file;
    return !out.empty();
}

}  // namespace platform::print
