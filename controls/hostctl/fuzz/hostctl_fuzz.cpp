// Random Invoke calls on every member of the control and of its
// sub-objects, with the engine stand-in loaded, and the configuration
// version parsers over the same bytes: every answer a result code, no
// crash, no leak. Members that start programs, reach the network or write
// files at a path of the input's choosing are left out, and so is the
// font's face name.
#include <framework/afxctl.h>
#include <tvcomtest/container.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../cfgversion.h"
#include "fuzz_drive.h"

namespace {

struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t Byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    LONG Long() {
        LONG v = 0;
        for (int i = 0; i < 4; ++i) v = static_cast<LONG>((static_cast<ULONG>(v) << 8) | Byte());
        return v;
    }
};

bool LeftOut(const char* name) {
    for (const char* m : {"LaunchEXE", "CFGUpdateFromURL", "Connect", "Snapshot", "CaptureToFile", "CFGFileSave",
                          "CFGFileSaveAs", "SnapshotDlg", "CaptureToFileDlg", "FaceName"})
        if (std::strcmp(m, name) == 0) return true;
    return false;
}

std::vector<DISPID> Members(IDispatch* object) {
    std::vector<DISPID> ids;
    CAutomationTarget* target = AfxGetAutomationTarget(object);
    if (target == nullptr) return ids;
    target->EnumDispEntries(
        [](void* ctx, DISPID id, const AFX_DISPMAP_ENTRY& e) {
            if (!LeftOut(e.lpszName)) static_cast<std::vector<DISPID>*>(ctx)->push_back(id);
        },
        &ids);
    return ids;
}

tvcomtest::Container* Host() {
    static tvcomtest::Container* host = [] {
        // The registry (classes, the installation path) is the target's own too.
        const std::string drive = tvfuzz::MakeDriveC("hostctl_fuzz");
        setenv("XDG_CONFIG_HOME", (drive + "/config").c_str(), 1);
        OleInitialize(nullptr);
        // An installation folder with a configuration of two profiles.
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarvic\\TCPIP", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr);
        RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\TARVIC"), 10);
        RegCloseKey(key);
        CreateDirectoryA("C:\\TARVIC", nullptr);
        static const char kDemo[] =
            "; WWW_VERSION(1)\r\n[Connection]\r\nType=0\r\n[Profiles]\r\nCount=2\r\nProfile1=HOSTA\r\n"
            "Profile2=HOSTB\r\n[Profile HOSTA]\r\nType=0\r\nHost=127.0.0.1\r\n[Profile HOSTB]\r\nType=1\r\n";
        HANDLE f = CreateFileA("C:\\TARVIC\\demo.cfg", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        DWORD put = 0;
        WriteFile(f, kDemo, sizeof kDemo - 1, &put, nullptr);
        CloseHandle(f);
        HMODULE module = LoadLibraryA("tvhostctl.ocx");
        auto reg = module != nullptr ? reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module, "DllRegisterServer"))
                                     : nullptr;
        if (reg == nullptr || reg() != S_OK) std::abort();
        auto* c = new tvcomtest::Container;
        if (c->Create("tvhostctl.tvhostctlCtrl.1") != S_OK || c->Activate(RECT{0, 0, 320, 200}) != S_OK) std::abort();
        return c;
    }();
    return host;
}

// The object an input names: the control or one of its sub-objects (the
// caller's reference).
IDispatch* Pick(IDispatch* control, uint8_t which) {
    static const char* const kPaths[][2] = {
        {nullptr, nullptr},          {"Profiles", nullptr},       {"TerminalPref", nullptr},
        {"TerminalPref", "Font"},    {"TerminalPref", "ColorNames"}, {"TerminalPref", "HotSpot"},
        {"TerminalPref", "ButtonPad"}, {"Status", nullptr},       {"ClipBoard", nullptr},
        {"FileTransfer", nullptr},   {"CurrentConnection", nullptr}};
    const auto& path = kPaths[which % (sizeof kPaths / sizeof kPaths[0])];
    IDispatch* at = control;
    at->AddRef();
    for (const char* step : path) {
        if (step == nullptr || at == nullptr) break;
        COleDispatchDriver driver(at, FALSE);
        LPDISPATCH next = nullptr;
        driver.GetProperty(driver.GetDispID(step), VT_DISPATCH, &next);
        at->Release();
        at = next;
    }
    return at;
}

}  // namespace

// The system's font library keeps what it learns of each font asked for
// (the emulation window makes one for every size it is given) until the
// process ends: that is its cache, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        bool errorPage = false;
        hostctl::RemoteConfigVersion(reinterpret_cast<const char*>(data), size < 80 ? size : 80, &errorPage);
        hostctl::LocalConfigVersion(reinterpret_cast<const char*>(data), size);
    }
    IDispatch* control = Host()->Dispatch();
    {
        // Each input starts from the same configuration (a refused load
        // leaves the engine without one).
        COleDispatchDriver driver(control, FALSE);
        driver.InvokeHelper(driver.GetDispID("CFGFileLoad"), DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_BSTR, "demo.cfg");
    }
    Reader in{data, size};
    while (in.n > 0) {
        IDispatch* object = Pick(control, in.Byte());
        if (object == nullptr) continue;
        const std::vector<DISPID> ids = Members(object);
        if (ids.empty()) {
            object->Release();
            continue;
        }
        const DISPID id = ids[in.Byte() % ids.size()];
        static const WORD kFlags[] = {DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT,
                                      DISPATCH_METHOD | DISPATCH_PROPERTYGET};
        const WORD flags = kFlags[in.Byte() % 4];
        const UINT count = in.Byte() % 5;
        std::vector<VARIANT> args(count);
        for (VARIANT& a : args) {
            VariantInit(&a);
            switch (in.Byte() % 5) {
            case 0: a.vt = VT_I4, a.lVal = in.Long(); break;
            case 1: a.vt = VT_BOOL, a.boolVal = (in.Byte() & 1) ? VARIANT_TRUE : VARIANT_FALSE; break;
            case 2: a.vt = VT_R8, a.dblVal = static_cast<double>(in.Long()) / 7; break;
            case 3: {
                std::string text;
                for (uint8_t k = in.Byte() % 40; k > 0 && in.n > 0; --k) text.push_back(static_cast<char>(in.Byte()));
                a.vt = VT_BSTR;
                a.bstrVal = TvSysAllocStringA(text.c_str());
                break;
            }
            default: break;
            }
        }
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params{args.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr, count,
                          flags == DISPATCH_PROPERTYPUT && count > 0 ? 1u : 0u};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO info{};
        UINT argErr = 0;
        object->Invoke(id, IID_NULL, 0, flags, &params, flags == DISPATCH_PROPERTYPUT ? nullptr : &result, &info,
                       &argErr);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrHelpFile);
        VariantClear(&result);
        for (VARIANT& a : args) VariantClear(&a);
        object->Release();
    }
    return 0;
}
