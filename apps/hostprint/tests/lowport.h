// What the tests that connect the printer program share: a free loopback
// port below the system's ephemeral range (where the system itself would
// not hand it to another socket meanwhile), and the OK of "Connect To" in a
// running program.
#pragma once

#include <tvtest/program.h>

#include <chrono>
#include <string>
#include <thread>

std::string FreeDialogPort();
// The first free loopback port from `first` on.
std::string FreePortFrom(int first);

// Waits for "Connect To" in the program.
inline HWND WaitConnectTo(tvtest::ProgramProcess& program) {
    HWND connectTo = nullptr;
    for (int i = 0; i < 500 && !connectTo; ++i) {
        for (const auto& w : program.Remote().ListWindows())
            if (w.visible && w.title == "Connect To") connectTo = w.hwnd;
        if (!connectTo) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return connectTo;
}

// ... and takes its settings with OK.
inline HWND AnswerConnectTo(tvtest::ProgramProcess& program) {
    HWND connectTo = WaitConnectTo(program);
    if (connectTo) PostMessageA(connectTo, WM_COMMAND, IDOK, 0);
    return connectTo;
}
