// What the COM floor's tests share: the apartment, the probe module's
// registration, wide texts and a sink that records the events it hears.
#pragma once

#include <framework/afxctl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "probe_ids.h"

namespace comtest {

// TARVIC_REGISTRY_DIR wins whenever it is set, even to an empty text. Without it XDG_CONFIG_HOME
// must be set, since a std::string cannot be built from a null pointer.
inline std::string HiveFile() {
    const char* dir = std::getenv("TARVIC_REGISTRY_DIR");
    std::string folder = dir != nullptr ? dir : std::string(std::getenv("XDG_CONFIG_HOME")) + "/tarvic";
    return folder + "/machine.reg";
}

// Widens byte by byte, so it suits ASCII and Latin-1 but not UTF-8 sequences. The step through
// unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
inline std::u16string Wide(const char* text) {
    std::u16string out;
    for (; *text != '\0'; ++text) {
        out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    }
    return out;
}

// Lends out the string's own buffer: the pointer holds only while s lives and is not resized.
inline LPOLESTR W(std::u16string& s) { return reinterpret_cast<LPOLESTR>(s.data()); }

// SysStringLen gives 0 for a null BSTR, so null reads as an empty text. Each unit keeps only its
// low byte.
inline std::string Text(BSTR b) {
    std::string out;
    for (UINT i = 0; i < SysStringLen(b); ++i) {
        out += static_cast<char>(b[i]);
    }
    return out;
}

// Runs the module's DllRegisterServer (or DllUnregisterServer).
inline HRESULT SelfRegister(const char* module, bool reg) {
    HMODULE h = LoadLibraryA(module);
    if (h == nullptr) {
        return E_FAIL;
    }
    auto fn = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(h, reg ? "DllRegisterServer" : "DllUnregisterServer"));
    HRESULT hr = fn != nullptr ? fn() : E_FAIL;
    // Only after the call, because fn points into the module.
    FreeLibrary(h);
    return hr;
}

class Apartment : public ::testing::Test {
protected:
    // S_FALSE, the answer on a thread already initialised, fails here too.
    void SetUp() override { ASSERT_EQ(S_OK, OleInitialize(nullptr)); }
    void TearDown() override {
        CoFreeUnusedLibraries();
        OleUninitialize();
    }
};

// A sink that records what it hears: the dispid and each argument (given
// last to first, as Invoke takes them) in call order.
class RecordingSink : public IDispatch {
public:
    struct Event {
        DISPID id;
        std::vector<VARIANT> args;  // in declared order
    };
    std::vector<Event> events;
    // Starts at the owner's own reference. Release never deletes, so a sink can stand on the
    // stack.
    ULONG refs = 1;

    ~RecordingSink() {
        for (auto& e : events) {
            for (auto& v : e.args) {
                VariantClear(&v);
            }
        }
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, DIID_ComProbeEvents)) {
            *ppv = static_cast<IDispatch*>(this);
            ++refs;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
        Event e{id, {}};
        // With two arguments i runs 1, 0, which puts the first declared one first; with none the
        // body is skipped.
        for (UINT i = p->cArgs; i-- > 0;) {
            VARIANT v;
            VariantInit(&v);
            // A deep copy: the caller keeps its arguments and may free their strings after Invoke.
            // The destructor clears these copies.
            VariantCopy(&v, &p->rgvarg[i]);
            e.args.push_back(v);
        }
        events.push_back(std::move(e));
        return S_OK;
    }
};

}  // namespace comtest
