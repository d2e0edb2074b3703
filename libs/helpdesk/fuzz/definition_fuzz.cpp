// A support-wizard definition from outside: the input is split at its first
// NUL into an ini definition file and a machine hive; both are loaded,
// checked, saved in both forms and loaded again.
#include <helpdesk/helpdesk.h>

#include "../../../fuzz/fuzz_drive.h"
#include "store.h"

#include <platform/win32.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives one fuzz input through the definition classes by two routes. LLVMFuzzerInitialize has to
// run first, since it fills g_drive and g_registry, which each later run uses to place its files.
// A run writes the ini text and the hive to disk, loads one Loaded from each and validates both.
// It then saves them to OUT.INI and to the registry leaf "Saved", and loads those results again.
// Only crashes and sanitizer reports count, because no loaded value is compared.
const char* kCommon = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\Quorvis\\2.00\\Desktop";
const char* kBase = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\Quorvis\\CurrentVersion\\Applications";

std::string g_drive;
std::string g_registry;

void WriteHostFile(const std::string& path, const std::string& bytes) {
    // A new file each time, so the store and the profile cache see a change.
    const std::string tmp = path + ".new";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // The bytes are written under the temporary name first, so the final path gets the complete
    // file in one step, replacing the previous input's.
    std::rename(tmp.c_str(), path.c_str());
}

struct Loaded {
    CWizData wiz;
    CCallNowData callNow;
    std::vector<std::unique_ptr<CAppData>> apps;
};

void LoadFile(Loaded& l, const char* file) {
    l.callNow.LoadFile(file);
    for (const CString& name : helpdesk::ReadList(helpdesk::ReadIni(file, "Applications", "AppsNames"))) {
        // Empty names are skipped and at most 8 applications are kept, which bounds the work: of
        // 20 usable names the first 8 are loaded.
        if (name.IsEmpty() || l.apps.size() >= 8) continue;
        l.apps.push_back(std::make_unique<CAppData>());
        l.apps.back()->SetAppName(name);
        l.apps.back()->LoadFile(file);
    }
    // Runs after the loop because the wizard is given the first loaded application, or null when
    // the list gave none.
    l.wiz.LoadFile(file, l.apps.empty() ? nullptr : l.apps.front().get());
}

void Check(Loaded& l) {
    CErrList errors;
    l.wiz.Validate(errors);
    // The registry route never fills apps, so there the flag is always true.
    l.callNow.Validate(errors, l.apps.empty());
    (void)errors.HasFatalErrors();
    (void)l.wiz.GetMailFromAddress();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_drive = tvfuzz::MakeDriveC("helpdesk_definition");
    g_registry = g_drive + "/registry";
    mkdir(g_registry.c_str(), 0700);
    // Set before any input runs; the final 1 replaces a value inherited from the environment.
    setenv("TARVIC_REGISTRY_DIR", g_registry.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t nul = bytes.find('\0');
    const std::string ini = bytes.substr(0, nul);
    // For "ab\0cd" the ini is "ab" and the hive "cd". Without a NUL the whole input is ini text
    // and the hive is empty; later NULs stay in the hive.
    const std::string hive = nul == std::string::npos ? std::string() : bytes.substr(nul + 1);
    WriteHostFile(g_drive + "/IN.INI", ini);
    WriteHostFile(g_registry + "/machine.reg", "TARVIC-REGISTRY 1\n" + hive);
    // Clears the previous input's output so that the reload below sees only this run's saves. A
    // missing file is no error here.
    std::remove((g_drive + "/OUT.INI").c_str());

    Loaded fromFile;
    LoadFile(fromFile, "C:\\IN.INI");
    Check(fromFile);
    Loaded fromRegistry;
    CAppData app;
    app.LoadRegistry(kCommon, kBase, "App");
    fromRegistry.wiz.LoadRegistry(kCommon, kBase, "App", &app);
    fromRegistry.callNow.LoadRegistry(kCommon, kBase, "App");
    Check(fromRegistry);

    fromFile.wiz.SaveFile("C:\\OUT.INI");
    fromFile.callNow.SaveFile("C:\\OUT.INI");
    for (auto& a : fromFile.apps) a->SaveFile("C:\\OUT.INI");
    fromRegistry.wiz.SaveRegistry(kCommon, kBase, "Saved");
    fromRegistry.callNow.SaveRegistry(kCommon, kBase, "Saved");

    Loaded again;
    LoadFile(again, "C:\\OUT.INI");
    Check(again);
    CWizData reloaded;
    reloaded.LoadRegistry(kCommon, kBase, "Saved", nullptr);
    return 0;
}
