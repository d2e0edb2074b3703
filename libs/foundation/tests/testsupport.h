// What the foundation tests share: host paths of Windows names, profile
// files read back by python3's configparser, and a manager whose protected
// operations and dialogs a test reaches.
#pragma once

#include <foundation/trait.h>

#include <tvtest/sandbox.h>
#include <tvtest/xvfb.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace foundtest {

// C:\A\B as the sandbox's host path.
inline std::string HostPath(const std::string& windows) {
    std::string rest = windows.substr(2);
    for (char& c : rest) {
        if (c == '\\') c = '/';
    }
    return tvtest::DriveC() + rest;
}

// Removes the files of drive C (its folders stay, as the system's own
// folder must), so a test that reads configuration files starts from none,
// as it does in a process of its own, whatever the tests before it in the
// same process wrote.
inline void FreshDriveC() {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tvtest::DriveC(), error))
        if (!entry.is_directory(error)) files.push_back(entry.path());
    for (const auto& file : files) std::filesystem::remove(file, error);
}

// The value as configparser reads it ('=' the only delimiter, keys as
// written); "<none>" when the file lacks it.
inline std::string Ini(const std::string& windowsPath, const std::string& section, const std::string& key) {
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser(delimiters=('=',),interpolation=None,strict=False)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1])\n"
        "print(c.get(sys.argv[2],sys.argv[3],fallback='<none>'),end='')\n";
    return tvtest::CommandOutput("python3 -c \"" + script + "\" '" + HostPath(windowsPath) + "' '" + section + "' '" + key + "'");
}

// The value as the profile calls read it; "<none>" when absent.
inline std::string Stored(const char* file, const char* section, const char* entry) {
    char buffer[512] = "";
    ::GetPrivateProfileStringA(section, entry, "<none>", buffer, sizeof buffer, file);
    return buffer;
}

class Manager : public TraitManager {
public:
    explicit Manager(WORD active = 1) : TraitManager(active) {}
    using TraitManager::Read;
    using TraitManager::Reset;
    using TraitManager::Write;
    using TraitManager::WriteBack;

    // What the dialogs answer: a file name, or 2 for cancel.
    CString openName = "default.cfg";
    int openAnswer = 1;
    int askAnswer = 6;
    int asked = 0;

protected:
    int DoOpenDialog(CString& name) override {
        name = openName;
        return openAnswer;
    }
    int DoAskSaveMessageBox() override {
        ++asked;
        return askAnswer;
    }
};

}  // namespace foundtest
