// A recording engine for the front end's tests: every slot the frame calls
// is noted in one log (with the emulation window's messages and commands,
// and the links library's offers, so that their order shows), answering as
// the test says.
#pragma once

#include "engine.h"

#include <displayinterface.h>
#include <framework/afxwin.h>

#include <functional>
#include <string>
#include <vector>

namespace httest {

struct Recorder {
    std::vector<std::string> log;
    // Answers.
    BOOL openResult = TRUE;
    BOOL queryCloseResult = TRUE;
    BOOL sessionReady = TRUE;
    bool bindCustomMenu = false;  // AttachFrame binds the custom menu to menu 128, as the engines do
    HWND modelessDialog = nullptr;
    LRESULT privateMessageResult = 0x55;
    std::string sessionText = "TERM A";
    RECT storedPlace = {40, 30, 540, 430};  // x, y, right, bottom
    // What the frame gave.
    std::string openLine;
    BOOL openFramed = -1, openPopup = -1;
    hosteng::DisplayEventSink* sink = nullptr;
    CWnd* emulation = nullptr;
    int slot55Calls = 0, slot60Calls = 0;
    int clearCalls = 0, freeCalls = 0;
    std::function<void()> onEmulationDestroy;
    std::vector<BYTE> block;

    void Note(const std::string& line) { log.push_back(line); }
    int Count(const std::string& line) const;
    // Position of the first entry that starts with `prefix`, -1 when none.
    int Find(const std::string& prefix) const;
};

Recorder& Rec();
void ResetRecorder();

// The loader that hands out the recording engine, and one that finds none.
extern const HT_ENGINELOADER kRecordingLoader;
extern const HT_ENGINELOADER kMissingLoader;

}  // namespace httest
