/*
 * Runs one terminal session for a host program: settings live in a block of memory reached through
 * view_, a Winsock connection feeds a Telnet client, and a terminal model holds the screen.
 * Network events arrive as messages at a hidden window; OnSocket gives the bytes to the Telnet
 * client, whose record callback leads to HostRecord, and replies leave through SendRecords and
 * SendBytes. Keys go from KeyTyped through the terminal model to the same sending path. Open has
 * to come before ConnectHost, because it starts Winsock and makes the hidden window. Many results
 * pass through Answer, where a registry value can replace them.
 */
#include "engine.h"

#include "emuwnd.h"

#include <ebcdic.h>

#include <platform/internal/privatefile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hosteng {

namespace {

LRESULT CALLBACK SocketWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The pointer is stored only after CreateWindowExA returns, so messages sent during creation
    // find null here and take the default handling.
    auto* engine = reinterpret_cast<Engine*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (engine != nullptr) {
        if (msg == kSocketMessage) {
            engine->OnSocket(wParam, lParam);
            return 0;
        }
        if (msg == kConnectAtStartMessage) {
            engine->ConnectHost();
            return 0;
        }
        if (msg == WM_TIMER) {
            engine->OnTimer(wParam);
            return 0;
        }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::string KeyPath(const char* engineName) { return std::string("Software\\Tarvic\\Standins\\") + engineName; }

// *out counts only when the result is true: a short value of another type can be copied into it
// before the type check turns it down. A value longer than four bytes fails the query itself.
bool ReadDword(const char* engineName, const char* value, DWORD* out) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(engineName).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = sizeof(DWORD);
    const bool ok = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_DWORD;
    RegCloseKey(key);
    return ok;
}

// A missing key, a missing value, another type or text too long for the buffer all give an empty
// string, which callers take as not set.
std::string ReadText(const char* engineName, const char* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(engineName).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
    char buf[MAX_PATH] = {};
    // One byte is held back because registry strings need not carry their terminator; the last
    // byte of the zeroed buffer then ends the text.
    DWORD type = 0, size = sizeof buf - 1;
    std::string out;
    if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
        out = buf;
    RegCloseKey(key);
    return out;
}

// Cuts the text to fit and always terminates it; size must be at least 1, or size - 1 wraps round.
// With size 4, "USA" fits exactly: three characters and the zero. Bytes after the terminator keep
// their old contents.
void CopyText(char* to, size_t size, const std::string& from) {
    const size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

struct DefaultColor {
    const char* name;
    COLORREF fg, bg;
};
// The order matters: the constructor numbers the entries from 1, so Normal is colour 1 and
// Selection is colour 6. A new entry belongs at the end, or the ids after it shift.
constexpr DefaultColor kDefaultColors[] = {
    {"Normal", RGB(0, 255, 0), RGB(0, 0, 0)},          {"Intensified", RGB(255, 255, 255), RGB(0, 0, 0)},
    {"Input", RGB(0, 255, 255), RGB(0, 0, 0)},         {"Operator line", RGB(0, 200, 255), RGB(0, 0, 0)},
    {"Cursor", RGB(255, 255, 255), RGB(0, 0, 0)},      {"Selection", RGB(0, 0, 0), RGB(192, 192, 192)},
};
}  // namespace

// Only a nonzero DWORD refuses the load; an absent value, or one of another type, lets it go
// ahead.
bool Engine::LoadRefused(const char* engineName) {
    DWORD v = 0;
    return ReadDword(engineName, "RefuseLoad", &v) && v != 0;
}

// The engine keeps the view's pointers and writes through them for as long as it lives, so the
// memory behind them must outlast it. view.connection may not be null, since SetDefaults fills it
// without a check.
Engine::Engine(const EngineTraits& traits, BlockView view, std::unique_ptr<Terminal> terminal)
    : traits_(traits), view_(view), terminal_(std::move(terminal)) {
    // Read before anything else, because Log drops every line while this path is empty.
    logFile_ = ReadText(traits_.name, "LogFile");
    int id = 1;
    for (const DefaultColor& d : kDefaultColors) {
        ColorEntry e{};
        CopyText(e.name, sizeof e.name, d.name);
        e.colorId = id++;
        // The default pair is kept beside the current one; SetColor changes only the current pair.
        e.foreground = e.defaultForeground = d.fg;
        e.background = e.defaultBackground = d.bg;
        colors_.push_back(e);
    }
    SetDefaults();
}

Engine::~Engine() {
    // The host may be going too: it hears nothing more.
    sink_ = nullptr;
    // The order counts from here: CloseSocket still needs the hidden window to cancel
    // notifications and may repaint the emulation window, so both windows go after it and Winsock
    // is released last.
    CloseSocket(false);
    if (window_ != nullptr) window_->DestroyWindow();
    if (socketWindow_ != nullptr) DestroyWindow(socketWindow_);
    if (wsaStarted_) WSACleanup();
}

// The file is opened, extended and closed for each line, so it is complete up to the last line,
// and the sharing flags let other programs read or write it meanwhile. Failures are ignored:
// logging does not change what the engine does.
void Engine::Log(const std::string& line) {
    if (logFile_.empty()) return;
    HANDLE f = CreateFileA(logFile_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    SetFilePointer(f, 0, nullptr, FILE_END);
    const std::string text = std::string(traits_.name) + ": " + line + "\n";
    DWORD written = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
}

// Lets the registry stand in for a result: a DWORD named "Slot" plus the number, such as Slot55,
// replaces the value passed in. It is read afresh on each call, so a change counts from the next
// call on. Callers that do their work first have already done it when a 0 turns their result into
// a failure.
int Engine::Answer(int slot, int value) const {
    DWORD v = 0;
    const std::string name = "Slot" + std::to_string(slot);
    if (ReadDword(traits_.name, name.c_str(), &v)) return static_cast<int>(v);
    return value;
}

// Shows nothing: the request is logged and counts as accepted unless the registry says otherwise.
BOOL Engine::Dialog(int slot, const char* what) {
    Log(std::string("slot ") + std::to_string(slot) + ": " + what);
    return Answer(slot, 1);
}

void Engine::SetDefaults() {
    ConnectionRecord& c = *view_.connection;
    // Fields not set below end up zero, which among other things leaves the host name empty, so
    // ConnectHost refuses until one is given.
    std::memset(&c, 0, sizeof c);
    // Set for the 5250 engine too: ConnectHost accepts no other type, and traits_.tn5250 picks the
    // protocol details later.
    c.connectionType = kConnTN3270;
    c.model = static_cast<int16_t>(traits_.defaultModel);
    c.port = 23;
    c.useTN3270E = traits_.tn5250 ? 0 : 1;
    c.extendedDataStream = 1;
    c.titleUseDefault = 1;
    c.coaxVariant = 0;
    // The connection record is required, but the other parts of the view are optional, hence a
    // null check for each.
    if (view_.frame != nullptr) {
        view_.frame[0] = 40;
        view_.frame[1] = 40;
        view_.frame[2] = 800;
        view_.frame[3] = 600;
    }
    if (view_.countryAlias != nullptr) CopyText(view_.countryAlias, 4, "USA");
    if (view_.statusBarShown != nullptr) *view_.statusBarShown = 1;
    if (view_.buttonPadShown != nullptr) *view_.buttonPadShown = 0;
    if (view_.saveFlag != nullptr) *view_.saveFlag = 1;
    if (view_.font != nullptr) {
        std::memset(view_.font, 0, sizeof *view_.font);
        // A positive height asks GDI for a cell height of 16 units; a negative one would mean the
        // character height without the internal leading.
        view_.font->lfHeight = 16;
        view_.font->lfWeight = FW_NORMAL;
        CopyText(view_.font->lfFaceName, sizeof view_.font->lfFaceName, "Courier New");
    }
    profiles_.clear();
}

// May be called again: Winsock and the hidden window are set up once and kept. Settings are
// applied in layers, first the configuration file and then the host and port from the command
// line, so the command line wins.
BOOL Engine::Open(HWND host, const char* commandLine, BOOL framed, BOOL popup) {
    Log(std::string("Open \"") + (commandLine ? commandLine : "") + "\"");
    // Comes first, so a refused Open leaves the engine as it was.
    if (!Answer(kSlotOpen, 1)) return FALSE;
    host_ = host;
    popup_ = popup != 0;
    (void)framed;
    if (!wsaStarted_) {
        WSADATA wsa;
        // The flag records success only, so a failed start is tried again at the next Open and the
        // destructor calls WSACleanup only to match a start that worked.
        wsaStarted_ = WSAStartup(MAKEWORD(1, 1), &wsa) == 0;
    }
    if (socketWindow_ == nullptr) {
        // A class per engine: with both engines in one process each keeps
        // its own window procedure.
        const std::string socketClass = std::string("HostEngineSocket.") + traits_.name;
        WNDCLASSA wc{};
        wc.lpfnWndProc = SocketWindowProc;
        wc.lpszClassName = socketClass.c_str();
        // The result is not checked, because a second engine of the same name finds the class
        // already registered and can use it as it is.
        RegisterClassA(&wc);
        // Made without WS_VISIBLE and with no size: it exists to receive socket messages, timers
        // and the posted connect request.
        socketWindow_ =
            CreateWindowExA(0, socketClass.c_str(), "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        // From here on SocketWindowProc can reach the engine; without this the socket and timer
        // messages would go to the default procedure.
        SetWindowLongPtrA(socketWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    const CommandLine line = ParseCommandLine(commandLine);
    connectAtStart_ = false;
    if (!line.configFile.empty()) ReadConfiguration(line.configFile.c_str());
    if (!line.host.empty()) {
        CopyText(view_.connection->hostName, sizeof view_.connection->hostName, line.host);
        view_.connection->connectionType = kConnTN3270;
        // A port of 0 means none was given, so the one from the file, or the default 23, stays.
        if (line.port != 0) view_.connection->port = static_cast<uint16_t>(line.port);
        connectAtStart_ = true;
    }
    // The block is usable whatever the file held: defaults stand in.
    *view_.configurationLoaded = 1;
    CopyText(view_.sessionText, 256, std::string(traits_.program) + " " + view_.connection->hostName);
    UpdateTitle();
    terminal_->Reset(view_.connection->model, ebcdic::CodePageOfCountry(view_.countryAlias));
    opened_ = true;
    // Posted rather than called, so connecting starts from the message loop once Open has
    // returned. State changes then reach a sink that the host sets right after Open.
    if (connectAtStart_ && view_.connection->hostName[0]) PostMessageA(socketWindow_, kConnectAtStartMessage, 0, 0);
    return TRUE;
}

BOOL Engine::QueryClose(HWND) { return Answer(kSlotQueryClose, 1); }

// There is one emulation window at most: while it exists a further call returns it and ignores the
// new parent and rectangle. Without a parent it becomes a top-level window even when popup mode is
// off.
CWnd* Engine::CreateEmulationWindow(CWnd* parent, BOOL framed, const RECT* rect) {
    (void)framed;
    if (window_ != nullptr) return window_;
    RECT r = rect != nullptr ? *rect : RECT{0, 0, 640, 480};
    window_ = EmulationWindow::Make(this, parent, popup_ || parent == nullptr, r);
    return window_;
}

// window_ is not cleared here; EmulationWindowGone does that and also tells the sink.
void Engine::DestroyEmulationWindow() {
    if (window_ != nullptr) window_->DestroyWindow();
}

void Engine::EmulationWindowGone() {
    // Cleared before the sink is told, so a sink that calls back into the engine no longer finds
    // the dead window.
    window_ = nullptr;
    if (sink_ != nullptr) sink_->EmulationWindowDestroyed();
}

void Engine::AttachFrame(CFrameWnd* frame, CTVCustDockToolBar* toolBar, CTVCustStatusBar* statusBar,
                         CCustMenu* menu) {
    Log(std::string("AttachFrame") + (frame ? " frame" : "") + (toolBar ? " toolbar" : "") +
        (statusBar ? " statusbar" : "") + (menu ? " menu" : ""));
    AttachBars(frame, toolBar, statusBar, menu);
}

// Ready means opened with a configuration in place, not connected. A failed LoadConfiguration
// clears the flag and so makes an open session not ready.
BOOL Engine::IsSessionReady() { return Answer(kSlotIsSessionReady, opened_ && *view_.configurationLoaded ? 1 : 0); }

// Null is accepted and stops the events, since each use of sink_ checks it. The sink is stored
// even when the registry turns the answer into 0.
BOOL Engine::SetEventSink(DisplayEventSink* sink) {
    sink_ = sink;
    return Answer(kSlotSetEventSink, 1);
}

void Engine::FireState(int state) {
    Log("state " + std::to_string(state));
    if (sink_ != nullptr) sink_->ConnectionStateChanged(state);
}

// --- connection

BOOL Engine::ConnectHost() {
    const ConnectionRecord& c = *view_.connection;
    if (c.connectionType != kConnTN3270) {
        // Coax adapters, gateways and 802.2 links have no driver here.
        Log("ConnectHost: connection type " + std::to_string(c.connectionType) + " not available");
        return FALSE;
    }
    if (!Answer(kSlotConnectHost, 1)) return FALSE;
    // One connection at a time: a second call while a socket exists fails and leaves the running
    // session alone.
    if (socket_ != INVALID_SOCKET || c.hostName[0] == 0) return FALSE;
    // A reconnect that is still waiting would otherwise fire later, although this call takes its
    // place.
    KillTimer(socketWindow_, kReconnectTimer);
    // An earlier DisconnectHost set this flag; clearing it lets automatic reconnecting work again.
    userDisconnect_ = false;
    StartConnect();
    return socket_ != INVALID_SOCKET;
}

// Both ConnectHost and the reconnect timer come here. socket_ is set only once the connect has
// begun, so after an early return it is still INVALID_SOCKET, which is how ConnectHost tells
// failure.
void Engine::StartConnect() {
    const ConnectionRecord& c = *view_.connection;
    // The field may be filled to its last byte with no terminator, so the length is bounded by the
    // field size.
    std::string host(c.hostName, strnlen(c.hostName, sizeof c.hostName));
    // A dotted address is used directly; anything else goes to the name lookup, which blocks the
    // thread until it is answered.
    ULONG addr = inet_addr(host.c_str());
    if (addr == INADDR_NONE) {
        hostent* he = gethostbyname(host.c_str());
        if (he == nullptr || he->h_addr_list == nullptr || he->h_addr_list[0] == nullptr) {
            Log("cannot find host " + host);
            FireState(kStateDisconnected);
            return;
        }
        std::memcpy(&addr, he->h_addr_list[0], sizeof addr);
    }
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return;
    // This also makes the socket non-blocking, so connect normally reports WSAEWOULDBLOCK, which
    // is not a failure; the outcome arrives later as FD_CONNECT.
    WSAAsyncSelect(s, socketWindow_, kSocketMessage, FD_CONNECT | FD_READ | FD_CLOSE);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(c.port ? c.port : 23);
    to.sin_addr.s_addr = addr;
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) {
        closesocket(s);
        Log("connect failed");
        FireState(kStateDisconnected);
        return;
    }
    socket_ = s;
    negotiated_ = false;
    // The client of the previous connection is kept until now because CloseSocket may have run
    // inside one of its callbacks.
    retiredTelnet_.reset();
    tnclient::Settings settings;
    // Models 2 to 5 are accepted; a stored 0 or 7, for example, falls back to the engine's default
    // model.
    const int model = c.model >= 2 && c.model <= 5 ? c.model : traits_.defaultModel;
    terminal_->Reset(model, ebcdic::CodePageOfCountry(view_.countryAlias));
    const std::string device(c.deviceName, strnlen(c.deviceName, sizeof c.deviceName));
    if (traits_.tn5250) {
        settings.terminalType = terminal_->TerminalType(false);
        settings.newEnviron = true;
        settings.devName = device;
    } else {
        settings.tn3270e = c.useTN3270E != 0;
        settings.terminalType = terminal_->TerminalType(false);
        settings.deviceType = terminal_->TerminalType(true);
        settings.deviceName = device;
    }
    tnclient::Client::Callbacks cb;
    // The callbacks hold a bare pointer to the engine, which owns the client, so the client must
    // not be handed to anything that outlives the engine.
    cb.send = [this](std::string_view bytes) { SendBytes(bytes); };
    cb.record = [this](std::string_view record) { HostRecord(record); };
    cb.log = [this](const std::string& line) { Log(line); };
    cb.negotiated = [this] {
        // Set before the state is fired, so that Connected state handlers and the operator line
        // already see a finished negotiation. An open TCP connection alone does not count as
        // connected.
        negotiated_ = true;
        FireState(kStateConnected);
        ScreenChanged();
    };
    telnet_ = std::make_unique<tnclient::Client>(settings, cb);
    CopyText(view_.sessionText, 256, std::string(traits_.program) + " " + host);
    UpdateTitle();
    // Fired last, when socket, client and title are in place, because the sink may call back into
    // the engine.
    FireState(kStateConnecting);
}

// The caption of the host's frame (and of a popup emulation window): the
// record's own title, or the program and the host. A host window inside
// another (the control's) is left alone: its caption is the container's.
void Engine::UpdateTitle() {
    const ConnectionRecord& c = *view_.connection;
    const std::string host(c.hostName, strnlen(c.hostName, sizeof c.hostName));
    std::string title(c.title, strnlen(c.title, sizeof c.title));
    // The record's own title is used only when it is wanted and not blank. Otherwise the caption
    // is the program name, followed by " - " and the host when there is one.
    if (c.titleUseDefault || title.empty())
        title = std::string(traits_.program) + (host.empty() ? "" : " - " + host);
    for (HWND w : {host_, window_ != nullptr ? window_->GetSafeHwnd() : nullptr}) {
        if (w != nullptr && IsWindow(w) && !(GetWindowLongA(w, GWL_STYLE) & WS_CHILD)) SetWindowTextA(w, title.c_str());
    }
}

// Returns once everything is handed to Winsock or the connection is given up, so a slow host can
// hold up the calling thread.
void Engine::SendBytes(std::string_view bytes) {
    if (socket_ == INVALID_SOCKET) return;
    size_t done = 0;
    int waits = 0;
    while (done < bytes.size()) {
        // send may take only part: if it accepts 600 of 1000 bytes, done becomes 600 and the next
        // round offers the remaining 400.
        const int n = send(socket_, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
        if (n == SOCKET_ERROR) {
            // The peer reads slowly: wait for room rather than drop a record,
            // but not for ever; a host that takes nothing for ten seconds
            // is treated as gone (the close comes through the loop, not
            // from inside the Telnet client that is sending).
            if (WSAGetLastError() == WSAEWOULDBLOCK && ++waits <= 10) {
                fd_set w;
                FD_ZERO(&w);
                FD_SET(socket_, &w);
                // Each wait lasts at most one second. The counter covers the whole call and is not
                // reset by progress, so the eleventh full buffer ends the connection.
                timeval tv{1, 0};
                ::select(socket_ + 1, nullptr, &w, nullptr, &tv);
                continue;
            }
            Log("send failed: the connection ends");
            // Shaped like a real close notification for this socket, so OnSocket cleans up the
            // same way as when the host closes.
            PostMessageA(socketWindow_, kSocketMessage, static_cast<WPARAM>(socket_),
                         WSAMAKESELECTREPLY(FD_CLOSE, WSAECONNRESET));
            return;
        }
        done += static_cast<size_t>(n);
    }
}

void Engine::OnSocket(WPARAM wParam, LPARAM lParam) {
    // Messages already queued for a closed socket can still arrive; the comparison drops them so
    // they cannot disturb a newer connection.
    if (static_cast<SOCKET>(wParam) != socket_) return;
    const WORD event = WSAGETSELECTEVENT(lParam);
    const WORD error = WSAGETSELECTERROR(lParam);
    if (event == FD_CONNECT) {
        if (error != 0) {
            Log("connect refused");
            // Closed without notifying, because the connection was never made: the sink gets a
            // single kStateDisconnected and no kStateDisconnecting.
            CloseSocket(false);
            FireState(kStateDisconnected);
            Disconnected();
        }
        return;
    }
    if (event == FD_READ) {
        char buf[16384];
        // One read per message is enough: Winsock posts FD_READ again after recv if data is left.
        // An end of stream or an error is ignored here and left to FD_CLOSE.
        const int n = recv(socket_, buf, sizeof buf, 0);
        if (n > 0 && telnet_) telnet_->Receive(reinterpret_cast<const uint8_t*>(buf), static_cast<size_t>(n));
        return;
    }
    if (event == FD_CLOSE) {
        Log("host closed the connection");
        CloseSocket(true);
        Disconnected();
    }
}

// Decides what follows a lost connection. A disconnect by the user stops everything, and exit on
// disconnect takes precedence over reconnecting when both are set.
void Engine::Disconnected() {
    const ConnectionRecord& c = *view_.connection;
    if (userDisconnect_) return;
    if (c.exitOnDisconnect) {
        HWND top = host_ != nullptr ? GetAncestor(host_, GA_ROOT) : nullptr;
        Log("exit on disconnect");
        // Posted, not sent, so the host closes from its own message loop after the socket handling
        // has returned.
        if (top != nullptr) PostMessageA(top, WM_CLOSE, 0, 0);
        else PostQuitMessage(0);
        return;
    }
    // Waits two seconds. A refused attempt comes back here through OnSocket and sets the timer
    // again, so the tries go on until one succeeds or the user disconnects.
    if (c.autoReconnect) SetTimer(socketWindow_, kReconnectTimer, 2000, nullptr);
}

void Engine::OnTimer(UINT_PTR id) {
    if (id != kReconnectTimer) return;
    // Windows timers repeat, so this one is stopped at its first tick to make it fire once.
    KillTimer(socketWindow_, kReconnectTimer);
    if (socket_ == INVALID_SOCKET && !userDisconnect_) {
        Log("reconnecting");
        StartConnect();
    }
}

// Closing twice does nothing the second time. The fields are reset before any state is fired, so a
// sink that calls back in finds the engine already disconnected.
void Engine::CloseSocket(bool notify) {
    if (socket_ == INVALID_SOCKET) return;
    // Ends the notifications for this socket; what is already in the queue is filtered out by
    // OnSocket.
    WSAAsyncSelect(socket_, socketWindow_, 0, 0);
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
    negotiated_ = false;
    // The client is set aside rather than destroyed, since this can be reached from one of its own
    // callbacks. telnet_ becomes null, which stops SendRecords and further receiving.
    retiredTelnet_ = std::move(telnet_);
    if (notify) {
        FireState(kStateDisconnecting);
        FireState(kStateDisconnected);
    }
    ScreenChanged();
}

// The flag stays set until the next ConnectHost and holds back both the timer and Disconnected.
// Without an open socket no state is fired. freeResources is only logged.
void Engine::DisconnectHost(BOOL freeResources) {
    Log(std::string("DisconnectHost") + (freeResources ? " free" : ""));
    userDisconnect_ = true;
    KillTimer(socketWindow_, kReconnectTimer);
    CloseSocket(true);
}

// The terminal model applies the record first and replies go out before the capture and the
// repaint, so the host does not wait for the file or the screen.
void Engine::HostRecord(std::string_view record) {
    std::vector<std::string> replies;
    terminal_->HostRecord(record, replies);
    SendRecords(replies);
    if (!captureFile_.empty()) Capture();
    ScreenChanged();
}

void Engine::SendRecords(const std::vector<std::string>& records) {
    if (!telnet_) return;
    // A failed send posts its close instead of closing at once, so telnet_ stays valid throughout
    // this loop.
    for (const std::string& r : records) telnet_->SendRecord(r);
}

std::string Engine::OperatorLine() const {
    std::string line = terminal_->OperatorLine();
    // Both prefixes are 15 characters long, so the terminal's own text starts in the same column
    // in either state.
    if (socket_ == INVALID_SOCKET) line = "Disconnected   " + line;
    else if (!negotiated_) line = "Connecting     " + line;
    return line;
}

// The window is repainted on each call, but the sink hears of the operator line only when its text
// differs from the last one sent.
void Engine::ScreenChanged() {
    if (window_ != nullptr) window_->Repaint();
    const std::string line = OperatorLine();
    if (line != lastOperatorLine_) {
        lastOperatorLine_ = line;
        if (sink_ != nullptr) sink_->StatusLineText(line.c_str());
    }
}

void Engine::KeyTyped(const KeyEvent& key) {
    std::vector<std::string> out;
    // The key acts on the terminal model even without a host. Only the records it produces are
    // dropped then, so local typing still shows.
    const bool changed = terminal_->Key(key, out);
    if (!out.empty()) {
        if (Connected()) SendRecords(out);
        else Log("key with no host: record dropped");
    }
    if (changed || !out.empty()) ScreenChanged();
}

void Engine::CellClicked(int row, int column) {
    terminal_->MoveCursor(row, column);
    ScreenChanged();
    if (sink_ != nullptr) sink_->Activate(TRUE);
}

void Engine::SelectionDone(const RECT& cells) {
    // The corners are inclusive cell positions, left and right being columns, top and bottom rows.
    // The block is updated before the sink is told, so the sink can read the new selection there.
    if (view_.selection != nullptr) *view_.selection = cells;
    if (sink_ != nullptr) sink_->SelectionMade();
}

// Null leaves the present selection as it is rather than clearing it.
void Engine::SetSelection(const RECT* rect) {
    if (rect == nullptr) return;
    SelectionDone(*rect);
    if (window_ != nullptr) window_->Repaint();
}

// Rows keep their trailing blanks and end in a bare line feed, unlike WriteRows, which trims them
// and writes CR LF for files.
std::string Engine::ScreenText() const {
    std::string out;
    for (int r = 0; r < terminal_->Rows(); ++r) {
        out += terminal_->RowText(r);
        out += '\n';
    }
    return out;
}

// --- files

void Engine::WriteRows(HANDLE file) const {
    std::string text;
    for (int r = 0; r < terminal_->Rows(); ++r) {
        std::string row = terminal_->RowText(r);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        text += row + "\r\n";
    }
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Without append an existing file is emptied first. The screen is already written when Answer is
// asked, so a registry 0 reports failure but leaves the file.
BOOL Engine::TakeSnapshot(const char* path, BOOL append) {
    if (path == nullptr || !*path) return FALSE;
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return FALSE;
    if (append) SetFilePointer(f, 0, nullptr, FILE_END);
    WriteRows(f);
    CloseHandle(f);
    return Answer(kSlotTakeSnapshot, 1);
}

BOOL Engine::StartFileCapture(const char* path) {
    if (path == nullptr || !*path) return FALSE;
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return FALSE;
    // The capture opens with the screen as it stands now; after that HostRecord adds the whole
    // screen again for each record received.
    WriteRows(f);
    CloseHandle(f);
    // Setting the path is what switches capturing on. It is done only after the file could be
    // created, and a later call with another path replaces it.
    captureFile_ = path;
    return Answer(kSlotStartFileCapture, 1);
}

void Engine::Capture() {
    HANDLE f = CreateFileA(captureFile_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        // A file that can no longer be opened ends the capture for good, so later records do not
        // keep trying.
        captureFile_.clear();
        return;
    }
    SetFilePointer(f, 0, nullptr, FILE_END);
    WriteRows(f);
    CloseHandle(f);
}

// Returns the block whether or not the file could be read; the caller has to look at the
// configurationLoaded flag for the outcome.
void* Engine::LoadConfiguration(const char* path) {
    const bool ok = path != nullptr && ReadConfiguration(path);
    *view_.configurationLoaded = ok ? 1 : 0;
    return view_.block;
}

BOOL Engine::SaveConfiguration() {
    const char* path = view_.configFile;
    if (path == nullptr || !*path) return FALSE;
    return WriteConfiguration(path, false, nullptr);
}

BOOL Engine::SaveConfigurationAs(const char* path) {
    if (path == nullptr || !*path) return FALSE;
    if (!WriteConfiguration(path, false, nullptr)) return FALSE;
    // The new name is taken over only after the write worked, so a failed save leaves
    // SaveConfiguration pointing at the old file.
    CopyText(view_.configFile, 256, path);
    return TRUE;
}

// The caller's buffer must hold 256 bytes including the terminator. If the configuration cannot be
// written, the temporary file is deleted again.
BOOL Engine::WriteTemporaryConfiguration(const RECT* popupRect, char* path) {
    if (path == nullptr) return FALSE;
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    if (!GetTempPathA(sizeof folder, folder)) return FALSE;
    // A fresh name, then the file made for the user alone before anything
    // (a host name, a device name) is written into it.
    if (!GetTempFileNameA(folder, "tve", 0, name)) return FALSE;
    // With 0 as its number GetTempFileNameA creates the file as well as the name, so that file is
    // removed to make way for the private one.
    DeleteFileA(name);
    if (!platform::files::CreatePrivateFile(name)) return FALSE;
    if (!WriteConfiguration(name, true, popupRect)) {
        DeleteFileA(name);
        return FALSE;
    }
    if (std::strlen(name) >= 256) return FALSE;
    std::strcpy(path, name);
    return Answer(kSlotWriteTemporaryConfiguration, 1);
}

// --- settings

void Engine::ResetConnection() {
    ConnectionRecord& c = *view_.connection;
    const ConnectionRecord old = c;
    std::memset(&c, 0, sizeof c);
    c.connectionType = old.connectionType;
    c.model = old.model;
    c.port = 23;
    c.useTN3270E = old.useTN3270E;
    c.titleUseDefault = 1;
}

// Takes exactly three ASCII letters and checks them all before writing, so a bad alias leaves the
// old one whole. The terminal picks up the matching code page at its next reset, in Open or
// StartConnect.
BOOL Engine::SetCountryAlias(const char* alias) {
    if (alias == nullptr || std::strlen(alias) != 3) return FALSE;
    for (int i = 0; i < 3; ++i)
        if (!((alias[i] >= 'A' && alias[i] <= 'Z') || (alias[i] >= 'a' && alias[i] <= 'z'))) return FALSE;
    if (view_.countryAlias != nullptr) {
        // Clearing bit 0x20 turns lower case into upper case, 'g' (0x67) into 'G' (0x47). It holds
        // only for letters, which the check above makes sure of.
        for (int i = 0; i < 3; ++i) view_.countryAlias[i] = static_cast<char>(alias[i] & ~0x20);
        view_.countryAlias[3] = 0;
    }
    return Answer(kSlotSetCountryAlias, 1);
}

void Engine::ShowStatusBar(BOOL show) {
    if (view_.statusBarShown != nullptr) *view_.statusBarShown = show ? 1 : 0;
    if (window_ != nullptr) window_->Repaint();
}

void Engine::ShowButtonPad(BOOL show) {
    if (view_.buttonPadShown != nullptr) *view_.buttonPadShown = show ? 1 : 0;
}

BOOL Engine::ApplyPreferences() {
    if (window_ != nullptr) window_->FontChanged();
    return Answer(kSlotApplyPreferences, 1);
}

void Engine::SetGraphicCopy(BOOL on) { Log(std::string("graphic copy ") + (on ? "on" : "off") + ": not available"); }

void Engine::SetFont(const LOGFONTA* font, BOOL adjust) {
    if (font == nullptr) return;
    if (view_.font != nullptr) *view_.font = *font;
    if (view_.fontAdjust != nullptr) *view_.fontAdjust = adjust ? 1 : 0;
    if (window_ != nullptr) window_->FontChanged();
}

// Opens no dialog: the result is 1 with a connection and 2 without one, unless the registry sets
// another.
int Engine::FileTransferSendDialog() { return Answer(kSlotFileTransferSendDialog, Connected() ? 1 : 2); }
int Engine::FileTransferReceiveDialog() { return Answer(kSlotFileTransferReceiveDialog, Connected() ? 1 : 2); }

int Engine::GetColorCount() { return Answer(kSlotGetColorCount, static_cast<int>(colors_.size())); }

// Finds the entry by id and changes only its current colours; name and defaults stay. An unknown
// id returns FALSE and adds nothing.
BOOL Engine::SetColor(const ColorEntry* color) {
    if (color == nullptr) return FALSE;
    for (ColorEntry& e : colors_)
        if (e.colorId == color->colorId) {
            e.foreground = color->foreground;
            e.background = color->background;
            if (window_ != nullptr) window_->Repaint();
            return TRUE;
        }
    return FALSE;
}

// Fills at most maximum entries and returns how many. With the six built-in colours, a maximum of
// 4 gives the first four and a maximum of 10 gives six; bad arguments give -1.
int Engine::GetColors(ColorEntry* entries, int maximum) {
    if (entries == nullptr || maximum < 0) return -1;
    int n = 0;
    for (; n < maximum && n < static_cast<int>(colors_.size()); ++n) entries[n] = colors_[static_cast<size_t>(n)];
    // A test setting may claim more than was filled in (a host must not
    // read past what it asked for).
    return Answer(kSlotGetColors, n);
}

COLORREF Engine::Color(int id, bool background) const {
    for (const ColorEntry& e : colors_)
        if (e.colorId == id) return background ? e.background : e.foreground;
    // An unknown id still gives a readable pair, green on black, the same as the built-in Normal
    // colour.
    return background ? RGB(0, 0, 0) : RGB(0, 255, 0);
}

// The same slot has two meanings, chosen by the engine's traits. In the dialog case the result is
// fixed and the registry is not asked.
LRESULT Engine::Slot55() {
    if (traits_.slot55IsModelessDialog) return 0;  // no modeless dialog open
    return Answer(kSlot55, static_cast<int>(profiles_.size()));
}

int Engine::GetProfiles(ProfileEntry* entries, int maximum) {
    if (entries == nullptr || maximum < 0) return -1;
    int n = 0;
    for (; n < maximum && n < static_cast<int>(profiles_.size()); ++n) {
        // Cleared first, so that bytes after a short name do not carry over what the caller's
        // array held.
        std::memset(&entries[n], 0, sizeof entries[n]);
        entries[n].connectionType = profiles_[static_cast<size_t>(n)].connection.connectionType;
        CopyText(entries[n].name, sizeof entries[n].name, profiles_[static_cast<size_t>(n)].name);
    }
    return Answer(kSlotGetProfiles, n);
}

void Engine::SetProfileBased(BOOL on) { view_.connection->profileBased = on ? 1 : 0; }

// Copies the stored record to the caller's memory and leaves it untouched when no name matches.
BOOL Engine::LoadProfile(const char* name, ConnectionRecord* connection) {
    if (name == nullptr || connection == nullptr) return FALSE;
    for (const Profile& p : profiles_)
        if (p.name == name) {
            *connection = p.connection;
            return TRUE;
        }
    return FALSE;
}

// --- clipboard

BOOL Engine::SelectWholeScreen() {
    // The corners are inclusive, so an 80 by 24 screen gives 0, 0, 79, 23.
    RECT all{0, 0, terminal_->Columns() - 1, terminal_->Rows() - 1};
    SelectionDone(all);
    if (window_ != nullptr) window_->Repaint();
    return TRUE;
}

BOOL Engine::CopySelection() {
    RECT sel{0, 0, terminal_->Columns() - 1, terminal_->Rows() - 1};
    // A selection counts only if it spans more than one cell in some direction; an empty one or a
    // single cell copies the whole screen.
    if (view_.selection != nullptr && (view_.selection->right > view_.selection->left ||
                                       view_.selection->bottom > view_.selection->top))
        sel = *view_.selection;
    std::string text;
    for (int r = sel.top; r <= sel.bottom && r < terminal_->Rows(); ++r) {
        std::string row = terminal_->RowText(r);
        const int left = std::max<int>(0, sel.left);
        const int right = std::min<int>(terminal_->Columns() - 1, sel.right);
        // Both ends are included: columns 10 to 14 give 14 - 10 + 1 = 5 characters. A range that
        // lies wholly outside the screen gives an empty line.
        std::string part = left <= right ? row.substr(static_cast<size_t>(left), static_cast<size_t>(right - left + 1)) : "";
        while (!part.empty() && part.back() == ' ') part.pop_back();
        text += part + "\r\n";
    }
    // The clipboard needs a real window as owner for SetClipboardData to work after
    // EmptyClipboard, so the hidden window steps in when there is no emulation window.
    HWND owner = window_ != nullptr ? window_->GetSafeHwnd() : socketWindow_;
    if (!OpenClipboard(owner)) return FALSE;
    EmptyClipboard();
    // Clipboard memory must be movable, and CF_TEXT ends at a zero byte, hence the extra one.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (mem != nullptr) {
        char* p = static_cast<char*>(GlobalLock(mem));
        std::memcpy(p, text.c_str(), text.size() + 1);
        GlobalUnlock(mem);
        // Once this succeeds the block belongs to the system, which is why it is not freed here.
        SetClipboardData(CF_TEXT, mem);
    }
    CloseClipboard();
    return mem != nullptr;
}

BOOL Engine::PasteClipboard() {
    HWND owner = window_ != nullptr ? window_->GetSafeHwnd() : socketWindow_;
    if (!OpenClipboard(owner)) return FALSE;
    std::string text;
    HANDLE mem = GetClipboardData(CF_TEXT);
    if (mem != nullptr) {
        const char* p = static_cast<const char*>(GlobalLock(mem));
        // Copied while the clipboard is open, because the memory belongs to the clipboard and may
        // not be used after it is closed.
        if (p != nullptr) text = p;
        GlobalUnlock(mem);
    }
    CloseClipboard();
    // The text is typed into the terminal key by key. Dropping CR makes a CR LF pair one Newline,
    // and control characters other than tab and line feed are skipped. The casts keep bytes from
    // 0x80 up positive, so 0xE9 counts as 233 and is not taken for a control character.
    for (char c : text) {
        KeyEvent k;
        if (c == '\r') continue;
        if (c == '\n') k.kind = KeyKind::Newline;
        else if (c == '\t') k.kind = KeyKind::Tab;
        else if (static_cast<uint8_t>(c) < 0x20) continue;
        else k.ch = static_cast<uint8_t>(c);
        std::vector<std::string> out;
        // Records the terminal produces here are not sent: pasting fills the screen model and
        // transmits nothing to the host.
        terminal_->Key(k, out);
    }
    ScreenChanged();
    return !text.empty();
}

}  // namespace hosteng
