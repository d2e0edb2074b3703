// The configuration-file commands on real files: save as with the
// connection profiles carried over, the save question, new and open.
#include "testhost.h"

#include "tncfg.h"
#include "tnframe.h"

#include <platform/win32.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// These tests run the configuration commands against files in the sandbox and then read the files
// and settings back. Names for "save as" come from the host double's fileNameAnswer, while open
// dialogs and the save question are answered by AskingFrame, which ConfigCommands installs.
// UseConfigFile names the current file without loading it, so a test that needs a changed
// configuration sets TNOPT_MODIFIED itself before the command. Sections and Value read the results
// through the Windows profile functions, independently of the code under test.
class AskingFrame : public TnFrame {
public:
    int AskQuestion(HWND, const char* text, const char*, UINT) override {
        questions.push_back(text != nullptr ? text : "");
        return answer;
    }
    int TVGetOpenFileName(HWND, char* name, int size, const char*, const char*, const char*) override {
        // An empty name plays the cancelled dialog; the caller's buffer is not touched.
        if (chosen.empty()) return 0;
        lstrcpynA(name, chosen.c_str(), size);
        return 1;
    }
    std::vector<std::string> questions;
    int answer = IDYES;
    std::string chosen;
};

std::vector<std::string> Sections(const char* file) {
    // One megabyte, zero-filled, so the walk below also ends at once when no section was found.
    std::vector<char> names(1 << 20);
    ::GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), file);
    std::vector<std::string> out;
    // The names lie end to end, each with its own terminator, and an empty one closes the list.
    // For "Hosts" and "Mine" the pointer moves on by 6, then by 5, and stops.
    for (const char* n = names.data(); *n != '\0'; n += std::strlen(n) + 1) out.emplace_back(n);
    return out;
}

// A missing file, section or key all read as an empty string, so an empty result does not tell
// which was absent.
std::string Value(const char* file, const char* section, const char* key) {
    char value[512] = "";
    ::GetPrivateProfileStringA(section, key, "", value, sizeof value, file);
    return value;
}

class ConfigCommands : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // Follows the base set-up, and TearDown undoes the two in the opposite order.
        previousFrame_ = TN_SetFrame(&frame);
    }
    void TearDown() override {
        TN_SetFrame(previousFrame_);
        SessionTest::TearDown();
    }
    AskingFrame frame;

private:
    TnFrame* previousFrame_ = nullptr;
};

TEST_F(ConfigCommands, SaveAsANewNameCopiesEveryProfileSectionAndEverySerialLine) {
    // Serial_Hosts comes last on purpose: the first loop appends its lines to whichever section is
    // open at the end.
    std::string text = "[Hosts]\r\nhome=h.example,23\r\n[Hosts_Rlogin]\r\nhome=r.example,513\r\n"
                       "[Host initiated file transfer]\r\nZmodem=Yes\r\n[Serial_Hosts]\r\n";
    // Sixty serial profiles: their names alone are far more than 512 bytes.
    for (int i = 0; i < 60; ++i) text += "serial line profile number " + std::to_string(i) + "=COM2\r\n";
    // Each profile also gets a section of its own with a distinct rate, 1200 for number 0 up to
    // 1259 for number 59, so a mixed-up copy would show. The names alone come to 1730 characters:
    // ten of 28 and fifty of 29.
    for (int i = 0; i < 60; ++i) {
        text += "[#SERIAL#serial line profile number " + std::to_string(i) + "]\r\nBaud=" + std::to_string(1200 + i) +
                "\r\n";
    }
    UseConfigFile("OLD.CFG", text.c_str());
    ::DeleteFileA("C:\\TEST\\NEW.CFG");
    // The target was deleted just above, so whatever is found in it later was written by this
    // save.
    host.fileNameAnswer = "C:\\TEST\\NEW.CFG";
    ASSERT_EQ(TNCFG_SaveConfigurationAs(nullptr, 1), 1);
    EXPECT_STREQ(PORTING_SettingText(TNSET_CONFIGFILE), "C:\\TEST\\NEW.CFG");
    const char* made = "C:\\TEST\\NEW.CFG";
    EXPECT_EQ(Value(made, "Hosts", "home"), "h.example,23");
    EXPECT_EQ(Value(made, "Hosts_Rlogin", "home"), "r.example,513");
    EXPECT_EQ(Value(made, "Host initiated file transfer", "Zmodem"), "Yes");
    int serial = 0;
    // rfind with position 0 matches only at the start, so this counts the profiles' own sections
    // and leaves out Serial_Hosts.
    for (const std::string& s : Sections(made)) serial += s.rfind("#SERIAL#", 0) == 0 ? 1 : 0;
    EXPECT_EQ(serial, 60);
    EXPECT_EQ(Value(made, "#SERIAL#serial line profile number 59", "Baud"), "1259");
}

TEST_F(ConfigCommands, SaveAsTheNamedFileWritesItInPlace) {
    UseConfigFile("SAME.CFG", "[Mine]\r\nKept=1\r\n");
    // Differs from the current name only in case. If the two were taken for different files and
    // the target replaced, the Kept line would be lost.
    host.fileNameAnswer = "c:\\test\\same.cfg";
    ASSERT_EQ(TNCFG_SaveConfigurationAs(nullptr, 1), 1);
    EXPECT_EQ(Value("C:\\TEST\\SAME.CFG", "Mine", "Kept"), "1") << "not deleted first";
    // An empty answer makes the double report a cancelled dialog; the name from the save before
    // must then survive, in the spelling that was typed.
    host.fileNameAnswer.clear();
    EXPECT_EQ(TNCFG_SaveConfigurationAs(nullptr, 1), 0) << "cancelled";
    EXPECT_STREQ(PORTING_SettingText(TNSET_CONFIGFILE), "c:\\test\\same.cfg");
}

TEST_F(ConfigCommands, WithoutAskSaveChangedSettingsAreSavedWithoutAQuestion) {
    UseConfigFile("QUIET.CFG", "[TELNET]\r\n");
    PORTING_SetSetting(TNSET_HOST, "saved.example");
    // Marks the configuration as changed, so there is something to save; the file itself has no
    // AskSave line.
    PREFERIO_SetOption(TNOPT_MODIFIED);
    ASSERT_EQ(TNCFG_NewConfiguration(nullptr), 1);
    EXPECT_TRUE(frame.questions.empty());
    EXPECT_NE(tvtest::ReadHostFile(tvtest::DriveC() + "/TEST/QUIET.CFG").find("saved.example"), std::string::npos);
    EXPECT_STREQ(PORTING_SettingText(TNSET_CONFIGFILE), "") << "new names no file";
    EXPECT_TRUE(Modified()) << "and counts as changed";
}

TEST_F(ConfigCommands, AskSaveYesAsksWithTheFilesNameAndWithoutAFileOnlyANameIsAsked) {
    UseConfigFile("ASK.CFG", "[TELNET]\r\nAskSave=Yes\r\n");
    PREFERIO_ReadSettings(nullptr);
    PORTING_SetSetting(TNSET_CONFIGFILE, "");
    PREFERIO_SetOption(TNOPT_MODIFIED);
    // Would make any question asked here return 0, as the second half shows, so the 1 expected
    // below also tells that none was put.
    frame.answer = IDCANCEL;
    // With no file named, "AskSave" cannot be read: the default saves, so
    // only a name is asked for (cancelled: nothing saved, the caller goes on).
    EXPECT_EQ(TNCFG_AskSaveChanges(nullptr), 1);
    EXPECT_TRUE(frame.questions.empty());
    // The host's name answer is still empty, which cancels the dialog, but the request is counted.
    EXPECT_EQ(host.fileNameQuestions, 1);

    // Passing no text keeps the contents written at the start, including AskSave=Yes.
    UseConfigFile("ASK.CFG");
    // Set again so that the second half does not depend on what the first call left behind.
    PREFERIO_SetOption(TNOPT_MODIFIED);
    EXPECT_EQ(TNCFG_AskSaveChanges(nullptr), 0) << "cancel stops the caller";
    ASSERT_EQ(frame.questions.size(), 1u);
    EXPECT_EQ(frame.questions[0], "Save changes to file:\nC:\\TEST\\ASK.CFG");
    frame.answer = IDNO;
    EXPECT_EQ(TNCFG_AskSaveChanges(nullptr), 1);
    // The count runs over the whole test: this 1 is the request from the first half, and none was
    // added.
    EXPECT_EQ(host.fileNameQuestions, 1) << "a named file is not asked for";
}

TEST_F(ConfigCommands, OpenAdoptsTheChosenFileAndARefusedOneKeepsTheOld) {
    UseConfigFile("FIRST.CFG", "[TELNET]\r\nHost=first.example\r\n");
    tvtest::WriteHostFile(tvtest::DriveC() + "/TEST/SECOND.CFG", "[TELNET]\r\nHost=second.example\r\n");
    frame.chosen = "C:\\TEST\\SECOND.CFG";
    ASSERT_EQ(TNCFG_OpenConfiguration(nullptr), 1);
    EXPECT_STREQ(PORTING_SettingText(TNSET_CONFIGFILE), "C:\\TEST\\SECOND.CFG");
    EXPECT_STREQ(PORTING_SettingText(TNSET_HOST), "second.example");
    // Turns the next open into a cancelled one, after which the second file must still be the
    // current one.
    frame.chosen.clear();
    EXPECT_EQ(TNCFG_OpenConfiguration(nullptr), 0);
    EXPECT_STREQ(PORTING_SettingText(TNSET_CONFIGFILE), "C:\\TEST\\SECOND.CFG");
    // A dropped file is adopted without the dialog, once.
    lstrcpynA(TNCFG_DroppedFile(), "C:\\TEST\\FIRST.CFG", 260);
    // The chosen name is still empty, so going through the dialog would return 0 as it did above;
    // success shows that the dropped name was used.
    ASSERT_EQ(TNCFG_OpenConfiguration(nullptr), 1);
    EXPECT_STREQ(PORTING_SettingText(TNSET_HOST), "first.example");
    // The name is used up by the open, so it cannot be picked up again by a later one.
    EXPECT_EQ(TNCFG_DroppedFile()[0], '\0');
}

}  // namespace
