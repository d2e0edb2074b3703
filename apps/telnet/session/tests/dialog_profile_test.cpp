// A connection made from a profile chosen in the Connect dialog is written
// into a running recording after its connect line, once.
#include "testframe.h"

#include "ptrsdefs.h"
#include "tnconn.h"
#include "tnsession.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> gWritten;

int RecordConnect(DWORD, const char* host, int port) {
    gWritten.push_back("connect " + std::string(host) + " " + std::to_string(port));
    return 1;
}
int RecordAlias(DWORD, const char* profile, const char* host, const char* user, const char* emulation) {
    gWritten.push_back(std::string("profile ") + profile + " " + host + " " + user + " " + emulation);
    return 1;
}

class DialogProfile : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        saved_ = gRecorder;
        gRecorder.REC_WriteCONNTelnet = RecordConnect;
        gRecorder.REC_WriteAlias = RecordAlias;
        gWritten.clear();
        PORTING_SetSetting(TNSET_HOST, "work.example");
        const DWORD port = 2323;
        PORTING_SetSetting(TNSET_PORT, &port);
        session->recording = 1;
    }
    void TearDown() override {
        session->recording = 0;
        session->connection = nullptr;
        gRecorder = saved_;
        TN_SetDialogProfile(nullptr, nullptr, nullptr, nullptr);
        FrameTest::TearDown();
    }
    // A connect completing on a Telnet connection (whose check then fails,
    // which frees nothing of it).
    void Connected() {
        line = TNCONNECTION{};
        line.size = sizeof line;
        line.type = TNCT_TELNET;
        line.Check = [](HWND, TNCONNECTION*, int) { return 0; };
        session->connection = &line;
        TN_OnConnected(window);
    }
    TNCONNECTION line{};

private:
    TnRecorder saved_{};
};

TEST_F(DialogProfile, TheChosenProfileFollowsTheConnectOnceAndNoProfileWritesNone) {
    TN_SetDialogProfile("work", "work.example", "me", "VT220");
    Connected();
    Connected();
    EXPECT_EQ(gWritten, (std::vector<std::string>{"connect work.example 2323", "profile work work.example me VT220",
                                                  "connect work.example 2323"}));
    gWritten.clear();
    TN_SetDialogProfile("work", "work.example", "me", "VT220");
    TN_SetDialogProfile("", nullptr, nullptr, nullptr);
    Connected();
    EXPECT_EQ(gWritten, (std::vector<std::string>{"connect work.example 2323"}));
    // Without a recording the word is used up all the same.
    gWritten.clear();
    TN_SetDialogProfile("work", "work.example", "me", "VT220");
    session->recording = 0;
    Connected();
    session->recording = 1;
    Connected();
    EXPECT_EQ(gWritten, (std::vector<std::string>{"connect work.example 2323"}));
}

}  // namespace
