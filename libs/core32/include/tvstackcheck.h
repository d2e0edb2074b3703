// The stack-window check that every library needing the stack program carries
// in its own load and unload: find the program's window and, when it is not
// there, load the common library by its file name (its first load in the
// system starts the program).
//
// Header-only on purpose: each library keeps a check of its own (its own
// instance, attached flag and library handle) without being linked against
// the common library, which it must be able to load itself.
#pragma once

#include <platform/win32.h>

namespace tvstack {

inline constexpr char kStackWindowClass[] = "ZarnClass";
inline constexpr char kCommonLibrary[] = "TVCORE32.DLL";

class StackWindowCheck {
public:
    explicit constexpr StackWindowCheck(const char* library = kCommonLibrary) : library_(library) {}

    // The stack program's window: null when no instance is remembered, the
    // remembered window while attached, else a fresh look-up.
    HWND Find() {
        if (!instance_) return nullptr;
        if (attached_) return window_;
        HWND found = FindWindowA(kStackWindowClass, nullptr);
        window_ = found && IsWindow(found) ? found : nullptr;
        return window_;
    }

    // FALSE when attached already, for a null instance, or when the common
    // library had to be loaded and could not be.
    BOOL Attach(HINSTANCE instance) {
        if (attached_ || !instance) return FALSE;
        instance_ = instance;
        if (Find()) {
            attached_ = true;
            return TRUE;
        }
        if (!core_) {
            // A library that cannot be found is the caller's to report.
            UINT mode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
            core_ = LoadLibraryA(library_);
            SetErrorMode(mode);
            if (!core_) return FALSE;
        }
        if (Find()) attached_ = true;
        return TRUE;
    }

    // TRUE when the stack window is there at the moment of the unload. The
    // common library is freed whenever the attach loaded it, attached or not,
    // so that no reference to it outlives the caller.
    BOOL Detach() {
        if (core_) {
            FreeLibrary(core_);
            core_ = nullptr;
        }
        if (!attached_ || !instance_) return FALSE;
        attached_ = false;
        return Find() ? TRUE : FALSE;
    }

    // Whether the attach loaded the common library and holds it.
    bool HoldsCommonLibrary() const { return core_ != nullptr; }

private:
    const char* library_;
    HINSTANCE instance_ = nullptr;
    bool attached_ = false;
    HMODULE core_ = nullptr;
    HWND window_ = nullptr;
};

}  // namespace tvstack
