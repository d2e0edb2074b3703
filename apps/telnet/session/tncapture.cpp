// The capture file.
#include "tncapture.h"

#include "tnemulator.h"
#include "tnframe.h"
#include "tnhost.h"
#include "tnsession.h"
#include "tnstrings.h"

#include <platform/internal/privatefile.h>
#include <platform/win32.h>
#include <platform/strings.h>
#include <platform/user.h>

#include <cstring>

namespace {

// An empty name means that no file is chosen: Write then drops its data, and a stop empties the
// name again.
char gCaptureFile[260];

bool Test(DWORD bits) { return TN_SessionFlags(nullptr, TNSF_TEST, bits) == 1; }

const char* Str(UINT id) {
    const char* text = TN_FindString(id);
    return text ? text : "";
}

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// A capture holds what the host showed, passwords typed in view among it:
// only its owner reads it.
void CreateEmpty(const char* path) {
    // Must come first: CreateFileA then empties the file made here instead of creating one with
    // ordinary access.
    platform::files::CreatePrivateFile(path);
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
}

void Append(const char* data, int length) {
    if (length <= 0) return;
    // Repeated for each write, because the file may have been removed since the last one and
    // OPEN_ALWAYS would create it anew.
    platform::files::CreatePrivateFile(gCaptureFile);
    HANDLE f = CreateFileA(gCaptureFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file that cannot be opened now is tried again by the next write.
    if (f == INVALID_HANDLE_VALUE) return;
    // OPEN_ALWAYS starts at offset 0, so without this seek each write would overwrite the
    // beginning of the capture.
    SetFilePointer(f, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(f, data, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(f);
}

// Returns 1 even when nothing is written, so callers cannot detect a lost line from the result.
int Write(int operation, int row, const char* text, int length) {
    if (!(Test(TNS_CONNECTED) || Test(TNS_CONNECTING)) || !gCaptureFile[0]) return 1;
    if (operation == 1) {
        char line[512];
        const int n = TNEMU_RowText(row, line, sizeof line);
        Append(line, n);
    } else if (text) {
        Append(text, length);
    }
    return 1;
}

}  // namespace

char* TNOTHERS_GetCaptureFileName() { return gCaptureFile; }

int TNOTHERS_SessionLog(HWND window, int operation, int row, const char* text, int mode) {
    // One of the capture flags must be set before any operation, opening included.
    if (!Test(TNS_CAPTURETEXT) && !Test(TNS_CAPTUREALL)) return 0;
    switch (operation) {
    case 0: {
        int append = 0;
        if (text && text[0]) {
            lstrcpynA(gCaptureFile, text, sizeof gCaptureFile);
            append = mode == 1;
        } else {
            if (!gCaptureFile[0]) lstrcpynA(gCaptureFile, Str(11116), sizeof gCaptureFile);
            // The dialog works on a copy, so what it puts there reaches gCaptureFile only once
            // accepted.
            char name[260];
            lstrcpynA(name, gCaptureFile, sizeof name);
            if (!TN_Frame().FILESPEC_GetFileName(window, name, 11109, 11110, 0, Str(10003), &append)) return 0;
            lstrcpynA(gCaptureFile, name, sizeof gCaptureFile);
        }
        if (!gCaptureFile[0]) return 0;
        // An existing file keeps its contents only when appending; otherwise it is emptied.
        if (!Exists(gCaptureFile) || !append) CreateEmpty(gCaptureFile);
        return 1;
    }
    case 1:
    case 2:
        return Write(operation, row, text, mode);
    case 3:
        if (mode != 3 && TN_Host().MessageBox(window, Str(10002), Str(10001), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 0;
        // A capture by rows still lacks the cursor's row, so it is written now, while the file
        // name is still set. A capture of all data leaves this out.
        if (!Test(TNS_CAPTUREALL)) Write(1, 0, nullptr, 0);
        gCaptureFile[0] = '\0';
        return 1;
    default:
        return 0;
    }
}
