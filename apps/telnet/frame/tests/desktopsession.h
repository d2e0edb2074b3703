// The telnet program on a private Xvfb, connected to the real Telnet server
// and typed into with xdotool, as a user at a desktop would.
#pragma once

#include "telnetprocess.h"

#include "peers.h"

#include <tvtest/sandbox.h>
#include <tvtest/xvfb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace tntest {

// Why a desktop session cannot run on this machine or in this build, or "".
inline std::string DesktopSessionMissing(std::initializer_list<const char*> tools) {
    for (const char* tool : tools)
        if (tvtest::FindProgram(tool).empty()) return std::string(tool) + " is not installed";
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) return "telnetd is not installed";
    return "";
}

class DesktopSession {
public:
    // The Telnet server with the test's login program, and the X server.
    ::testing::AssertionResult StartHost() {
        if (!server_.Start(WriteLoginProgram())) return ::testing::AssertionFailure() << "telnetd did not start";
        if (!x_.Start(tvtest::FindProgram("Xvfb"))) return ::testing::AssertionFailure() << "Xvfb did not start";
        return ::testing::AssertionSuccess();
    }

    // The program, started with `options` before the server's address, up to
    // the login prompt, with the pointer over its window: without a window
    // manager the keyboard follows the pointer.
    ::testing::AssertionResult StartProgram(std::vector<std::string> options = {}) {
        options.push_back("127.0.0.1");
        options.push_back(std::to_string(server_.port()));
        if (!telnet_.Start(options, x_.Display())) return ::testing::AssertionFailure() << "telnet did not start";
        frame_ = Remote().WaitForMainWindow();
        if (frame_ == nullptr) return ::testing::AssertionFailure() << "no main window";
        if (!Remote().WaitForText(frame_, "login:")) return ::testing::AssertionFailure() << Remote().Text(frame_);
        if (X("xdotool mousemove 500 400") != 0) return ::testing::AssertionFailure() << "xdotool failed";
        return ::testing::AssertionSuccess();
    }

    // Types the user and password the login program lets in, up to the
    // shell's prompt.
    ::testing::AssertionResult LogIn() {
        Line("alice");
        if (!Remote().WaitForText(frame_, "Password:")) return ::testing::AssertionFailure() << Remote().Text(frame_);
        Line("secret");
        if (!Remote().WaitForText(frame_, "\n$")) return ::testing::AssertionFailure() << Remote().Text(frame_);
        return ::testing::AssertionSuccess();
    }

    // Runs an X client on the session's display; answers its exit status.
    int X(const std::string& command) const { return std::system((Env() + command).c_str()); }
    std::string XOutput(const std::string& command) const { return tvtest::CommandOutput(Env() + command); }

    void Type(const std::string& text) const { X("xdotool type --delay 20 '" + text + "'"); }
    void Line(const std::string& text) const {
        Type(text);
        X("xdotool key Return");
    }

    std::string Env() const { return "DISPLAY=" + x_.Display() + " "; }
    const std::string& Display() const { return x_.Display(); }
    platform::testing::RemoteProgram& Remote() { return telnet_.Remote(); }
    TelnetProcess& Program() { return telnet_; }
    HWND Frame() const { return frame_; }

private:
    peers::TelnetServer server_;
    tvtest::Xvfb x_;
    TelnetProcess telnet_;
    HWND frame_ = nullptr;
};

}  // namespace tntest
