// A double of the services around the session layer: message boxes are
// recorded and answered from a queue, the list box and the window live in
// memory, libraries may be refused.
#pragma once

#include "porting.h"
#include "preferio.h"
#include "tnhost.h"

#include <platform/errors.h>
#include <platform/strings.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

// This double lets session code run without a user, a screen or a real list box.
// SessionTest::SetUp installs a TestHost through TN_SetHost, and code that asks the host for a
// service then reaches the overrides here. A test sets some fields beforehand to steer the answers
// and reads others afterwards to see what was requested. Library loading, export lookup and the
// writable check fall through to TnHost unless a field says otherwise. TearDown puts the previous
// host back, because the double lives only as long as its fixture.
struct MessageBoxCall {
    std::string text;
    std::string caption;
    UINT type;
};

class TestHost : public TnHost {
public:
    int MessageBox(HWND, const char* text, const char* caption, UINT type) override {
        boxes.push_back({text ? text : "", caption ? caption : "", type});
        // With nothing queued the answer is IDOK, so a test queues answers only as far as it needs
        // them. With IDNO and IDYES queued, three boxes get IDNO, IDYES and IDOK.
        if (answers.empty()) return IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void GetScreenSize(int* width, int* height) override {
        *width = screenWidth;
        *height = screenHeight;
    }
    void MoveWindow(HWND, int x, int y, int width, int height) override {
        moved = true;
        // Stored as edges, not as a size: x 10 with width 100 gives a right edge of 110.
        movedTo = {x, y, x + width, y + height};
    }
    bool GetRestoredWindowRect(HWND, RECT* rect) override {
        *rect = restoredRect;
        return true;
    }
    bool TNCFG_AskFileName(HWND, char* path, int size) override {
        // Counted before the answer is examined, so a cancelled question counts too.
        ++fileNameQuestions;
        if (fileNameAnswer.empty()) return false;
        lstrcpynA(path, fileNameAnswer.c_str(), size);
        return true;
    }
    bool TV_IsWritable(const char* path) override { return !readOnly && TnHost::TV_IsWritable(path); }
    // An exact, case-sensitive match on the bare name; with a folder in front of it the answer is
    // false.
    bool TV_IsFileExistsEx(const char* name) override { return playerPresent && std::string(name) == "tvplayer.exe"; }
    void TVCfgGetName(const char*, const char*, const char* defaultName, char* path, int size) override {
        lstrcpynA(path, registryPath.empty() ? defaultName : registryPath.c_str(), size);
    }
    void TVCfgWriteName(const char*, const char* path) override { registryWritten = path; }
    int BPButtonPadIsFlag(HWND, int flag) override { return flag == 2 && padShown ? 1 : 0; }
    void BPGetConfiguration(HWND, const char*, const char* suffix, int mode, int shown) override {
        padCalls.push_back({suffix, mode, shown});
    }
    void PSMGR_SetSplitHistory(int on) override { splitHistory = on; }

    void TVLBAddString(HWND, int row, int column, const char* text) override {
        // Grows the list on demand: writing row 3 of an empty list makes four rows, the first
        // three without cells.
        if (row >= static_cast<int>(rows.size())) rows.resize(static_cast<size_t>(row) + 1);
        rows[static_cast<size_t>(row)][column] = text;
    }
    int TVLBRowCount(HWND) override { return static_cast<int>(rows.size()); }
    void TVLBResort(HWND, int column) override {
        // Ignores case and keeps equal rows in their earlier order. Each row compared must have
        // the column, since at() throws for a missing cell.
        std::stable_sort(rows.begin(), rows.end(),
                         [column](auto& a, auto& b) { return lstrcmpiA(a.at(column).c_str(), b.at(column).c_str()) < 0; });
    }
    int TVLBGetSelection(HWND) override { return selection; }
    int TVLBGetCellData(HWND, int row, int column, char* buffer) override {
        // Covers the -1 that stands for no selection; the buffer is then left untouched. A valid
        // row without that column returns 1 and empty text.
        if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
        std::strcpy(buffer, rows[static_cast<size_t>(row)][column].c_str());
        return 1;
    }

    HMODULE TVLoadLibraryById(int id, DWORD* error) override {
        // Counts attempts, including those refused just below.
        ++loads[id];
        for (int missing : missingLibraries) {
            if (missing == id) {
                *error = ERROR_MOD_NOT_FOUND;
                return nullptr;
            }
        }
        return TnHost::TVLoadLibraryById(id, error);
    }
    void* GetProcAddress(HMODULE module, const char* name) override {
        // Checked ahead of the replacements, so a name that is both hidden and replaced is not
        // found.
        if (hiddenExport == name) return nullptr;
        if (auto it = replacedExports.find(name); it != replacedExports.end()) return it->second;
        return TnHost::GetProcAddress(module, name);
    }
    void FreeLibrary(HMODULE module) override {
        // Refused loads show up in loads but hand out no module, so allow for them when comparing
        // loads with frees.
        ++frees;
        TnHost::FreeLibrary(module);
    }

    struct PadCall {
        std::string suffix;
        int mode;
        int shown;
    };

    std::vector<MessageBoxCall> boxes;
    std::deque<int> answers;
    int screenWidth = 1024, screenHeight = 768;
    bool moved = false;
    RECT movedTo{};
    RECT restoredRect{};
    int fileNameQuestions = 0;
    std::string fileNameAnswer;
    bool readOnly = false;
    bool playerPresent = false;
    std::string registryPath;
    std::string registryWritten;
    bool padShown = false;
    std::vector<PadCall> padCalls;
    // Lets a test tell "not called" from a call that passed 0.
    int splitHistory = -1;
    std::vector<std::map<int, std::string>> rows;
    int selection = -1;
    std::map<int, int> loads;
    std::vector<int> missingLibraries;
    std::string hiddenExport;
    // Exports served by the test instead of the library.
    std::map<std::string, void*> replacedExports;
    int frees = 0;
};

// Each test starts from a fresh store with the defaults and the double in
// place, and a configuration file path on drive C of the sandbox.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        PORTING_ResetStore();
        // Installed before PORTING_InitAppName, so that any host service it asks for is answered
        // by the double.
        previous_ = TN_SetHost(&host);
        ASSERT_EQ(PORTING_InitAppName(nullptr), 1);
        PREFERIO_ClearOption(TNOPT_MODIFIED);
    }
    void TearDown() override {
        // The double is a member of this fixture and must not stay installed after it is
        // destroyed.
        TN_SetHost(previous_);
        PORTING_ResetStore();
    }
    // Names `name` on drive C as the configuration file, optionally with
    // `text` as its contents; returns the host path.
    std::string UseConfigFile(const std::string& name, const char* text = nullptr) {
        // One file under two names: "ASK.CFG" is /TEST/ASK.CFG below the sandbox's drive folder
        // for host functions and C:\TEST\ASK.CFG for the session code.
        const std::string hostPath = tvtest::DriveC() + "/TEST/" + name;
        // Without text only a neighbouring .folder file is written, so an existing file of that
        // name keeps its contents and can be named again later.
        if (text) tvtest::WriteHostFile(hostPath, text);
        else tvtest::WriteHostFile(tvtest::DriveC() + "/TEST/.folder", "");
        const std::string windowsPath = "C:\\TEST\\" + name;
        // Sets the name in the record only; the file's settings are not read here.
        lstrcpynA(PORTING_Record().configFile, windowsPath.c_str(), sizeof PORTING_Record().configFile);
        return hostPath;
    }
    static bool Modified() { return PREFERIO_TestOption(TNOPT_MODIFIED) == 1; }

    TestHost host;

private:
    TnHost* previous_ = nullptr;
};
