// tvctlhost: hosts one control, made by its ProgID, in a window of its own.
//
//   tvctlhost PROGID [name=value ...] [--design] [--rect L,T,R,B] [--backcolor 0xBBGGRR] [--pages]
//             [--register MODULE]
// --register MODULE registers that server module (DllRegisterServer) first.
//
// The name=value pairs are the control's property bag; --design runs it with
// UserMode FALSE; --pages shows the control's property pages in a frame, as
// large as its largest page's template. The control is activated in place at
// the rectangle (and follows the window's size, keeping its left and top
// margins); its events
// are written to standard output as "event DISPID(args)". Closing the window
// closes the control (saving it when dirty) and writes the bag it saved as
// "saved name=value" lines.
#include <platform/present.h>
#include <tvcomtest/container.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

tvcomtest::Container* g_container = nullptr;
RECT g_place{16, 16, 336, 216};
size_t g_logged = 0;

void FlushEvents() {
    if (g_container == nullptr) {
        return;
    }
    for (; g_logged < g_container->eventLog.size(); ++g_logged) {
        std::printf("event %s\n", g_container->eventLog[g_logged].c_str());
    }
    std::fflush(stdout);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        if (g_container != nullptr && g_container->ControlWindow() != nullptr) {
            int width = LOWORD(lParam), height = HIWORD(lParam);
            RECT r = g_place;
            if (width > g_place.left && height > g_place.top) {
                r.right = width - g_place.left;
                r.bottom = height - g_place.top;
                if (r.right > r.left && r.bottom > r.top) {
                    g_container->Move(r);
                }
            }
        }
        return 0;
    case WM_CLOSE:
        if (g_container != nullptr) {
            g_container->Close(OLECLOSE_SAVEIFDIRTY);
        }
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// The control's default source interface: what it says of itself, else its
// class's description in its registered type library.
bool EventInterface(IOleObject* object, IID* iid) {
    void* p = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IProvideClassInfo2, &p))) {
        auto* info = static_cast<IProvideClassInfo2*>(p);
        HRESULT hr = info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, iid);
        info->Release();
        if (SUCCEEDED(hr)) {
            return true;
        }
    }
    CLSID clsid{};
    ITypeInfo* coclass = nullptr;
    if (FAILED(object->GetUserClassID(&clsid)) || FAILED(TvComClassTypeInfo(clsid, &coclass))) {
        return false;
    }
    bool found = SUCCEEDED(TvComDefaultSource(coclass, iid));
    coclass->Release();
    return found;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: tvctlhost PROGID [name=value ...] [--design] [--rect L,T,R,B] [--backcolor 0xBBGGRR] "
                 "[--pages] [--register MODULE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        return Usage();
    }
    const char* progid = argv[1];
    BOOL userMode = TRUE;
    bool pages = false;
    bool haveBackColor = false;
    OLE_COLOR backColor = 0;
    std::vector<std::pair<std::string, std::string>> bag;
    const char* registerModule = nullptr;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--register" && i + 1 < argc) {
            registerModule = argv[++i];
        } else if (a == "--design") {
            userMode = FALSE;
        } else if (a == "--pages") {
            pages = true;
        } else if (a == "--rect" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d,%d,%d,%d", &g_place.left, &g_place.top, &g_place.right,
                            &g_place.bottom) != 4 ||
                g_place.right <= g_place.left || g_place.bottom <= g_place.top) {
                return Usage();
            }
        } else if (a == "--backcolor" && i + 1 < argc) {
            backColor = static_cast<OLE_COLOR>(std::strtoul(argv[++i], nullptr, 0));
            haveBackColor = true;
        } else if (size_t eq = a.find('='); eq != std::string::npos && eq > 0) {
            bag.emplace_back(a.substr(0, eq), a.substr(eq + 1));
        } else {
            return Usage();
        }
    }

    if (FAILED(OleInitialize(nullptr))) {
        return 1;
    }
    platform::present::Start();
    // A server module registers itself first (DllRegisterServer), as an
    // installer would have done.
    if (registerModule != nullptr) {
        HMODULE module = LoadLibraryA(registerModule);
        auto reg = module != nullptr
                       ? reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module, "DllRegisterServer"))
                       : nullptr;
        HRESULT hr = reg != nullptr ? reg() : E_FAIL;
        if (module != nullptr) {
            FreeLibrary(module);
        }
        if (FAILED(hr)) {
            std::fprintf(stderr, "tvctlhost: %s does not register (0x%08X)\n", registerModule,
                         static_cast<unsigned>(hr));
            return 1;
        }
    }

    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = "TvCtlHostFrame";
    RegisterClassA(&wc);
    std::string title = std::string("tvctlhost - ") + progid;
    HWND frame = CreateWindowExA(0, "TvCtlHostFrame", title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 64, 48,
                                 g_place.right + 2 * 16 + 8, g_place.bottom + 2 * 16 + 32, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    int rc = 0;
    {
        tvcomtest::Container container(frame);
        g_container = &container;
        container.SetUserMode(userMode);
        if (haveBackColor) {
            container.SetBackColor(backColor);
        }
        HRESULT hr = container.Create(progid);
        if (FAILED(hr)) {
            std::fprintf(stderr, "tvctlhost: %s cannot be made (0x%08X)\n", progid, static_cast<unsigned>(hr));
            rc = 1;
        } else {
            for (auto& [name, value] : bag) {
                container.SetProperty(name, value);
            }
            if (!bag.empty() && FAILED(container.Load())) {
                std::fprintf(stderr, "tvctlhost: the control refused its properties\n");
            }
            IID events{};
            if (EventInterface(container.Object(), &events)) {
                container.Advise(events);
            }
            if (FAILED(container.Activate(g_place))) {
                std::fprintf(stderr, "tvctlhost: the control cannot be activated\n");
                rc = 1;
            } else if (pages && FAILED(container.ShowPages(POINT{8, 8}))) {
                std::fprintf(stderr, "tvctlhost: the control's pages cannot be shown\n");
            }
        }
        if (rc == 0) {
            ShowWindow(frame, SW_SHOW);
            UpdateWindow(frame);
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
                FlushEvents();
            }
            FlushEvents();
            if (container.saveObjectCalls > 0) {
                for (auto& [name, value] : bag) {
                    std::printf("saved %s=%s\n", name.c_str(), container.Property(name).c_str());
                }
            }
        } else if (IsWindow(frame)) {
            DestroyWindow(frame);
        }
        g_container = nullptr;
    }
    platform::present::Stop();
    OleUninitialize();
    return rc;
}
