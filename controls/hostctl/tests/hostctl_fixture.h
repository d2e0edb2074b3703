// The fixture of the control's tests: the control hosted in the
// platform's test container and driven by name through IDispatch, with the
// 3270 engine stand-in loaded beside it.
#pragma once

#include <framework/afxctl.h>
#include <gtest/gtest.h>
#include <platform/testing/driver.h>
#include <tvcomtest/container.h>

#include <platform/internal/loop.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostctl_odl.h"

namespace hostctltest {

// The versioned ProgID under which self-registration enters the control. The tests create the
// control by this name, so it has to match the registered key.
inline constexpr const char* kProgId = "tvhostctl.tvhostctlCtrl.1";

// Widens byte by byte, so the text is taken as Latin-1: 0xE9 becomes U+00E9. Without the cast to
// unsigned char a negative char would be sign-extended to 0xFFE9.
inline std::u16string Wide(const std::string& text) {
    std::u16string out;
    for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
}

// The reverse of Wide: it keeps the low byte of each unit. A null BSTR gives empty text, and going
// by SysStringLen keeps embedded nulls.
inline std::string Narrow(BSTR b) {
    std::string out;
    for (UINT i = 0; b != nullptr && i < SysStringLen(b); ++i) out += static_cast<char>(b[i]);
    return out;
}

// Calls the module's own entry point and returns its result. E_FAIL also stands for a module that
// does not load or lacks the export.
inline HRESULT SelfRegister(bool reg) {
    HMODULE h = LoadLibraryA("tvhostctl.ocx");
    if (h == nullptr) return E_FAIL;
    auto fn = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(h, reg ? "DllRegisterServer" : "DllUnregisterServer"));
    HRESULT hr = fn != nullptr ? fn() : E_FAIL;
    FreeLibrary(h);
    return hr;
}

// What one call by name left behind. scode and text come from the exception record and mean
// something when hr is DISP_E_EXCEPTION; result is the caller's to clear or to take over.
struct Outcome {
    HRESULT hr;
    SCODE scode;
    std::string text;
    VARIANT result;
};

// Gives a test OLE, a registered control and a container that is still empty. The test creates the
// control itself, so it can first set the registry, the design mode or the engine's settings.
class HostCtl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, OleInitialize(nullptr));
        ASSERT_EQ(S_OK, SelfRegister(true));
        container = std::make_unique<tvcomtest::Container>();
    }
    void TearDown() override {
        // The order matters: the container lets go of the control, then the unused module can be
        // unloaded, and both need OLE still initialized.
        container.reset();
        CoFreeUnusedLibraries();
        OleUninitialize();
    }

    // Calls a member of the control by name with arguments in declared order.
    Outcome Call(const std::string& name, std::vector<VARIANT> args = {}, WORD flags = DISPATCH_METHOD) {
        return CallOn(container->Dispatch(), name, std::move(args), flags);
    }
    // The same on any object.
    static Outcome CallOn(IDispatch* target, const std::string& name, std::vector<VARIANT> args = {},
                          WORD flags = DISPATCH_METHOD) {
        Outcome out{E_FAIL, 0, {}, {}};
        VariantInit(&out.result);
        std::u16string wname = Wide(name);
        LPOLESTR names[1] = {reinterpret_cast<LPOLESTR>(wname.data())};
        DISPID id = 0;
        out.hr = target->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        if (FAILED(out.hr)) return out;
        // DISPPARAMS takes its arguments last first, so a call with (path, flag) is passed as
        // [flag, path].
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        // A property put has to name its value DISPID_PROPERTYPUT and gets no result pointer. A
        // method or a property get passes no named argument.
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS p = {reversed.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                        static_cast<UINT>(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
        EXCEPINFO info{};
        out.hr = target->Invoke(id, IID_NULL, 0, flags, &p,
                                               flags == DISPATCH_PROPERTYPUT ? nullptr : &out.result, &info, nullptr);
        out.scode = info.scode;
        out.text = Narrow(info.bstrDescription);
        // The caller of Invoke owns these three strings. The description was copied into text
        // above, and SysFreeString accepts null when nothing was raised.
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrHelpFile);
        // reversed holds plain copies of the same VARIANTs, so just args is cleared; clearing both
        // would free each string twice.
        for (auto& a : args) VariantClear(&a);
        return out;
    }
    // CallOn frees this string when it clears its arguments, so the VARIANT must not be used again
    // after the call.
    static VARIANT Str(const std::string& s) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        std::u16string w = Wide(s);
        v.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(w.c_str()));
        return v;
    }
    static VARIANT Bool(bool b) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BOOL;
        // VARIANT_TRUE is -1, so a C++ bool has to be translated and cannot be stored as it is.
        v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
    }
    static VARIANT Long(LONG n) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = n;
        return v;
    }
    void ExpectRaises(const Outcome& o, SCODE code, const char* text) {
        EXPECT_EQ(DISP_E_EXCEPTION, o.hr);
        EXPECT_EQ(code, o.scode);
        EXPECT_EQ(text, o.text);
    }
    void SetInstallPath(const std::string& path) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarvic\\TCPIP", 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        // The size of REG_SZ data includes the terminating null, hence the + 1.
        RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>(path.size() + 1));
        RegCloseKey(key);
    }
    void StartRunMode() {
        ASSERT_EQ(S_OK, container->Create(kProgId));
        ASSERT_EQ(S_OK, container->Activate(RECT{0, 0, 640, 400}));
    }

    // A property of the control that is an object (the caller's reference).
    IDispatch* Object(const std::string& name) {
        Outcome o = Call(name, {}, DISPATCH_PROPERTYGET);
        EXPECT_EQ(S_OK, o.hr) << name;
        // The result is not cleared, because its reference is the one handed to the caller.
        return o.result.vt == VT_DISPATCH ? o.result.pdispVal : nullptr;
    }
    static Outcome Get(IDispatch* on, const std::string& name) { return CallOn(on, name, {}, DISPATCH_PROPERTYGET); }
    static Outcome Put(IDispatch* on, const std::string& name, VARIANT value) {
        return CallOn(on, name, {value}, DISPATCH_PROPERTYPUT);
    }
    static LONG GetLong(IDispatch* on, const std::string& name) {
        Outcome o = Get(on, name);
        EXPECT_EQ(S_OK, o.hr) << name;
        VARIANT v;
        VariantInit(&v);
        // The conversion lets BOOL and the smaller integer types be read as a LONG too;
        // VARIANT_TRUE arrives as -1.
        VariantChangeType(&v, &o.result, 0, VT_I4);
        VariantClear(&o.result);
        return v.lVal;
    }
    static std::string GetText(IDispatch* on, const std::string& name) {
        Outcome o = Get(on, name);
        EXPECT_EQ(S_OK, o.hr) << name;
        // The marker text makes a property of the wrong type fail a comparison, where an empty
        // string might pass for a real value.
        std::string text = o.result.vt == VT_BSTR ? Narrow(o.result.bstrVal) : "<not text>";
        VariantClear(&o.result);
        return text;
    }
    // Pumps the loop with `drive` (made before the control: a driver
    // destroys every window when it goes) until `done` or the seconds are up.
    static bool Pump(platform::testing::Driver& drive, const std::function<bool()>& done, int seconds = 20) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            drive.Idle();
            // The condition is tested after the queued messages have run and before the deadline,
            // so it is tested at least once and a success in the last pass still counts.
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            platform::loop::PollDescriptors(50);
        }
    }

    std::unique_ptr<tvcomtest::Container> container;
};

inline void SetEngineSetting(const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tarvic\\Standins\\tv3270eng", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// Reads at most 255 bytes. "<missing>" tells a file that cannot be opened from an empty one.
inline std::string ReadText(const char* path) {
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buffer[256] = {};
    DWORD got = 0;
    ReadFile(h, buffer, sizeof buffer - 1, &got, nullptr);
    CloseHandle(h);
    return std::string(buffer, got);
}

// CREATE_ALWAYS empties an existing file first. The bytes are written as they stand, so a caller
// who wants CRLF line ends puts them in the text.
inline void WriteFileText(const char* path, const std::string& text) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD put = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
    CloseHandle(h);
}

}  // namespace hostctltest
