// A frame of the program in the test's own process, started with a command
// line and destroyed after the test, for the tests of the frame's commands.
#pragma once

#include "../mainfrm.h"
#include "../session_calls.h"
#include "../tnapp.h"
#include "telnetprocess.h"

#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tntest {

class FrameFixture : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    std::unique_ptr<CTnApp> app;
    CMainFrame* frame = nullptr;
    std::string commandLine;

    // Without a configuration file of the test's own, the program's default
    // files of an earlier start are not read.
    void StartFrame(const std::string& line) {
        ::DeleteFileA("C:\\TELNET.CFG");
        UseSandboxInstallFolder();
        commandLine = line;
        app = std::make_unique<CTnApp>();
        app->m_lpCmdLine = commandLine.data();
        ASSERT_TRUE(app->InitInstance());
        drive.Idle();
        frame = MAINFRM_GetFrame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        if (frame != nullptr && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
        drive.Idle();
        MAINFRM_ReleaseCustMenu();
        if (app) app->CWinApp::OnIdle(1);
    }
};

}  // namespace tntest
