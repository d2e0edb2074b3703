// tvipc: registered windows, request blocks between processes, and starting
// a program that shows a window.
//
// Each process that registers a window, or sends to another process, has a
// hidden agent window (class kAgentClass, titled with its pid). A request to
// a window of another process goes by WM_COPYDATA to that process's agent:
// an envelope and the block's bytes. The agent hands the target's window
// procedure a private copy of the block (at least TVIPC_MIN_COPY bytes, zero
// past what came), then sends the result and the block's bytes back to the
// caller's agent, again by WM_COPYDATA, before it answers. The caller waits in
// its send, so meanwhile it serves requests sent to it (A asks B, B's handler
// asks A ...).
#include "tvipc.h"
#include "tvipc_wire.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tvipc {
namespace {

constexpr char kAgentClass[] = "TvIpcAgent";

struct Pending {
    void* block = nullptr;
    std::uint32_t size = 0;
    bool done = false;
    LRESULT result = 0;
};

struct State {
    std::mutex mu;
    std::vector<HWND> registered;  // in order of registration
    HWND agent = nullptr;
    DWORD agentPid = 0;
    std::uint32_t nextRequest = 0;
    std::map<std::uint32_t, Pending*> pending;
};

State& S() {
    static auto* s = new State;
    return *s;
}

bool IsRegistered(HWND hwnd) {
    auto& s = S();
    std::lock_guard lk(s.mu);
    return std::find(s.registered.begin(), s.registered.end(), hwnd) != s.registered.end();
}

HWND FirstRegistered() {
    auto& s = S();
    std::lock_guard lk(s.mu);
    for (HWND h : s.registered)
        if (IsWindow(h)) return h;
    return nullptr;
}

bool Ours(HWND hwnd) {
    DWORD pid = 0;
    return IsWindow(hwnd) && GetWindowThreadProcessId(hwnd, &pid) && pid == GetCurrentProcessId();
}

// A request for one of our registered windows: the handler gets a private
// copy, the caller's agent gets the changed bytes and the result back.
LRESULT ServeRequest(HWND agent, const Envelope& e, const std::uint8_t* bytes) {
    HWND target = ToWindow(e.target);
    HWND caller = ToWindow(e.replyTo);
    if (!Ours(target) || !IsRegistered(target) || !IsWindow(caller)) return 0;
    // Requests are the programs' own messages: the window system's (below
    // WM_USER) take pointers, handles or structures the window would follow,
    // or close and destroy it, and no other process may send them.
    if (e.msg < WM_USER) return 0;
    std::vector<std::uint8_t> copy;
    if (e.hasBlock) {
        copy.assign(std::max<std::size_t>(e.blockSize, TVIPC_MIN_COPY), 0);
        std::memcpy(copy.data(), bytes, e.blockSize);
    }
    const LRESULT result =
        SendMessage(target, e.msg, static_cast<WPARAM>(e.wParam), e.hasBlock ? reinterpret_cast<LPARAM>(copy.data()) : 0);
    std::vector<std::uint8_t> reply = Pack(MakeReply(e, result), e.hasBlock ? copy.data() : nullptr);
    COPYDATASTRUCT cds{kMagic, static_cast<DWORD>(reply.size()), reply.data()};
    SendMessage(caller, WM_COPYDATA, reinterpret_cast<WPARAM>(agent), reinterpret_cast<LPARAM>(&cds));
    return 1;
}

// The answer to one of our requests: taken only when it is awaited and its
// size is the request's.
LRESULT TakeReply(const Envelope& e, const std::uint8_t* bytes) {
    auto& s = S();
    std::lock_guard lk(s.mu);
    auto it = s.pending.find(e.requestId);
    if (it == s.pending.end() || it->second->done) return 0;
    Pending& p = *it->second;
    if ((p.block != nullptr) != (e.hasBlock != 0) || (p.block && e.blockSize != p.size)) return 0;
    if (p.block) std::memcpy(p.block, bytes, p.size);
    p.result = static_cast<LRESULT>(e.result);
    p.done = true;
    return 1;
}

LRESULT CALLBACK AgentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_COPYDATA) return DefWindowProcA(h, msg, wp, lp);
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    Envelope e;
    const std::uint8_t* bytes = nullptr;
    if (!cds || cds->dwData != kMagic || !Unpack(cds->lpData, cds->cbData, e, bytes)) return 0;
    switch (e.kind) {
    case kRequest:
        return ServeRequest(h, e, bytes);
    case kReply:
        return TakeReply(e, bytes);
    case kQueryWindow:
        return static_cast<LRESULT>(FromWindow(FirstRegistered()));
    default:
        return 0;
    }
}

bool RegisterAgentClass() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = AgentProc;
        wc.lpszClassName = kAgentClass;
        return RegisterClassA(&wc) != 0;
    }();
    return registered;
}

thread_local HWND t_agent = nullptr;
thread_local DWORD t_agentPid = 0;

// The calling thread's agent, made when it has none. Replies come to the
// thread that waits for them; the process's first agent (titled with the pid
// alone) is the one other processes find and send requests to.
HWND OwnAgent() {
    const DWORD pid = GetCurrentProcessId();
    if (t_agent && t_agentPid == pid && IsWindow(t_agent)) return t_agent;
    if (!RegisterAgentClass()) return nullptr;
    auto& s = S();
    bool first;
    {
        std::lock_guard lk(s.mu);
        first = !(s.agent && s.agentPid == pid && IsWindow(s.agent));
    }
    std::string title = std::to_string(pid);
    if (!first) title += "." + std::to_string(GetCurrentThreadId());
    HWND agent =
        CreateWindowExA(0, kAgentClass, title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    t_agent = agent;
    t_agentPid = pid;
    if (first && agent) {
        std::lock_guard lk(s.mu);
        s.agent = agent;
        s.agentPid = pid;
    }
    return agent;
}

HWND AgentOf(DWORD pid) { return FindWindowA(kAgentClass, std::to_string(pid).c_str()); }

// Serves what is sent to this thread for about `ms` milliseconds.
void ServeFor(int ms) {
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
}

struct FirstVisible {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindVisible(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<FirstVisible*>(lp);
    DWORD pid = 0;
    if (GetWindowThreadProcessId(h, &pid) && pid == f->pid && IsWindowVisible(h)) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}

HWND RegisteredWindowOf(DWORD pid) {
    HWND agent = AgentOf(pid);
    if (!agent) return nullptr;
    Envelope q = MakeQuery();
    std::vector<std::uint8_t> bytes = Pack(q, nullptr);
    COPYDATASTRUCT cds{kMagic, static_cast<DWORD>(bytes.size()), bytes.data()};
    const LRESULT r = SendMessageA(agent, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    HWND h = ToWindow(static_cast<std::uint32_t>(r));
    DWORD owner = 0;
    return h && IsWindow(h) && GetWindowThreadProcessId(h, &owner) && owner == pid ? h : nullptr;
}

}  // namespace
}  // namespace tvipc

using namespace tvipc;

BOOL WINAPI RegisterClient(HWND window) {
    if (!Ours(window)) return FALSE;
    if (!OwnAgent()) return FALSE;
    auto& s = S();
    std::lock_guard lk(s.mu);
    if (std::find(s.registered.begin(), s.registered.end(), window) == s.registered.end())
        s.registered.push_back(window);
    return TRUE;
}

BOOL WINAPI UnRegisterClient(HWND window) {
    auto& s = S();
    std::lock_guard lk(s.mu);
    auto it = std::find(s.registered.begin(), s.registered.end(), window);
    if (it == s.registered.end()) return FALSE;
    s.registered.erase(it);
    return TRUE;
}

BOOL WINAPI IPC_SendMessage(HWND window, UINT msg, WPARAM wParam, LPVOID block, LRESULT* result) {
    DWORD pid = 0;
    if (!IsWindow(window) || !GetWindowThreadProcessId(window, &pid)) return FALSE;
    if (pid == GetCurrentProcessId()) {
        if (!IsRegistered(window)) return FALSE;
        const LRESULT r = SendMessageA(window, msg, wParam, reinterpret_cast<LPARAM>(block));
        if (result) *result = r;
        return TRUE;
    }
    std::uint32_t size = 0;
    if (block) {
        std::memcpy(&size, block, sizeof size);
        if (size < sizeof size || size > TVIPC_MAX_BLOCK) return FALSE;
    }
    HWND agent = AgentOf(pid);
    HWND mine = OwnAgent();
    if (!agent || !mine) return FALSE;

    Pending p;
    p.block = block;
    p.size = size;
    auto& s = S();
    Envelope e;
    {
        std::lock_guard lk(s.mu);
        e = MakeRequest(++s.nextRequest, mine, window, msg, wParam, block ? size : 0, block != nullptr);
        s.pending[e.requestId] = &p;
    }
    std::vector<std::uint8_t> bytes = Pack(e, static_cast<const std::uint8_t*>(block));
    COPYDATASTRUCT cds{kMagic, static_cast<DWORD>(bytes.size()), bytes.data()};
    const LRESULT delivered = SendMessageA(agent, WM_COPYDATA, reinterpret_cast<WPARAM>(mine),
                                           reinterpret_cast<LPARAM>(&cds));
    {
        std::lock_guard lk(s.mu);
        s.pending.erase(e.requestId);
    }
    if (!delivered || !p.done) return FALSE;
    if (result) *result = p.result;
    return TRUE;
}

HWND WINAPI IPC_ExecuteProcess(LPCSTR commandLine, int show) {
    if (!commandLine || !*commandLine) return nullptr;
    std::string line = commandLine;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
    CloseHandle(pi.hThread);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto elapsed = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    HWND found = nullptr;
    long long visibleSince = -1;
    while (elapsed() < 5000) {
        if ((found = RegisteredWindowOf(pi.dwProcessId))) break;
        FirstVisible v{pi.dwProcessId, nullptr};
        EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&v));
        if (v.found) {
            // A program that registers usually shows its window first: give
            // it a moment before settling for the visible one.
            if (visibleSince < 0) visibleSince = elapsed();
            if (elapsed() - visibleSince >= 500) {
                found = v.found;
                break;
            }
        }
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
        ServeFor(10);
    }
    CloseHandle(pi.hProcess);
    return found;
}
