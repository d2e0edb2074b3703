// The printer program's configuration file: any text loads (converting an
// old file's "Hosts" names where it is one) and saves without harm, and the
// saved file loads again.
#include "cancelmodal.h"
#include "fuzz_drive.h"
#include "hostprint.h"

#include <tvtoolbox.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// fontconfig keeps parts of its configuration, read once, beyond every
// pointer to them (the printer set-up's dialog draws text); that is the
// library's, not a leak of the configuration code.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string drive;
    if (drive.empty()) {
        drive = tvfuzz::MakeDriveC("hostprint_config");
        if (std::system(("mkdir -p '" + drive + "/HP'").c_str()) != 0) std::abort();
        // With no printer on the machine the default configuration asks for one.
        hostprintfuzz::CancelEveryModalDialog(nullptr);
        g_instance = GetModuleHandleA(nullptr);
        if (!PRT_AllocSession()) std::abort();
        PRT_SetWindowsVersionForTest(4 * 256, 2);
        // The hardware-access library stays loaded: the program loads and
        // frees it per call, and unloading an instrumented library leaves
        // the fuzzer counting into unmapped memory.
        DWORD lastError = 0;
        (void)TVLoadLibraryById(210, 1, TRUE, &lastError);
    }
    std::ofstream(drive + "/HP/F.CFG", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::remove((drive + "/HP/G.CFG").c_str());
    std::memset(&g_settings, 0, sizeof g_settings);
    PRT_SetField(g_session->configPath, "C:\\HP\\F.CFG");
    PRT_LoadConfig();
    PRT_SaveConfig("C:\\HP\\G.CFG");
    PRT_SetField(g_session->configPath, "C:\\HP\\G.CFG");
    PRT_LoadConfig();
    if (g_settings.devNames) GlobalFree(g_settings.devNames);
    g_settings.devNames = nullptr;
    return 0;
}
