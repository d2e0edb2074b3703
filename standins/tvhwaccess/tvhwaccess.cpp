// The hardware-access library over a simulated coax adapter: eight byte
// registers at the configured port base, an 8 KB window whose multi-byte
// values are big-endian, and a controller model that answers the host's
// attentions with the events a cluster controller would post.
#include "tvhwaccess.h"
#include "tvhwsim.h"

#include "snahostwire.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

namespace {

constexpr char kStateFile[] = "TVHWACCESS.INI";
constexpr char kSection[] = "Adapter";
// Once the log holds this many records, later ones are dropped, so the oldest are kept.
constexpr std::size_t kLogCap = 200000;
// Exclusive end for frames taken from the host side of the window; events written into the window
// are bounded by the window size instead.
constexpr std::uint16_t kFrameEnd = 0x1FB0;

// All state of the one simulated adapter, guarded by its lock. The lock is recursive so that a
// thread holding it through tvhwsim::Lock can still call the port and test functions.
struct Adapter {
    std::recursive_mutex lock;
    bool paramsLoaded = false;
    TVHW_PARAMS params{TVHW_DEFAULT_PORT, TVHW_DEFAULT_MEMORY, 0};
    tvhwsim::LinkConfig config;
    std::uint8_t window[TVHW_WINDOW_SIZE] = {};
    bool mapped = false;
    bool present = true;  // the last mapping asked for the adapter's own port and address
    // Bit 0 says an event was posted; the host clears bits by writing them as ones.
    std::uint8_t isr = 0;
    // Bit 0 is clear here, so nothing is posted until the host writes a control value that has it,
    // such as 0x83.
    std::uint8_t control = 0x82;
    std::uint8_t page = 0;
    std::uint8_t reg6 = 0;
    bool resetSeen = false;
    bool busyStuck = false;
    bool held = false;
    std::deque<tvhwsim::Event> queue;
    // Stays set after the host clears the status bit, and blocks the next event until it is
    // acknowledged, reset or, for the codes of NoAck, passed over.
    std::optional<tvhwsim::Event> posted;
    std::vector<tvhwsim::Record> log;
    // The scripted host behind the adapter, when TVHWACCESS.INI names its
    // socket: it sends the frames and events, and takes each frame sent.
    char hostSocket[MAX_PATH] = {};
    int host = -1;
    snawire::Reader hostReader;
    bool hostLinkUp = false;   // the host's link up has come
    bool awaitingLinkUp = false;  // the host ran the adapter before it
    // LT of the latest request to send, put in front of the outbound frame because the frame's own
    // header does not carry it.
    std::uint8_t rtsLt = 0;
};

// Made at first use and freed when the library unloads: a caller that
// loads and frees the library for each call would otherwise leave one
// adapter behind each time.
Adapter* g_adapter = nullptr;
std::mutex g_adapterMade;

Adapter& A() {
    // This mutex covers only making and freeing the adapter; callers then take the adapter's own
    // lock for its state.
    std::lock_guard g(g_adapterMade);
    if (!g_adapter) g_adapter = new Adapter;
    return *g_adapter;
}

void LoadParams(Adapter& a) {
    // The file is read once; Reset clears the flag to have it read again.
    if (a.paramsLoaded) return;
    a.paramsLoaded = true;
    a.params.ioPort = GetPrivateProfileIntA(kSection, "IoPort", TVHW_DEFAULT_PORT, kStateFile);
    a.params.memAddress = GetPrivateProfileIntA(kSection, "MemAddress", TVHW_DEFAULT_MEMORY, kStateFile);
    a.params.param3 = GetPrivateProfileIntA(kSection, "Param3", 0, kStateFile);
    GetPrivateProfileStringA(kSection, "HostSocket", "", a.hostSocket, sizeof a.hostSocket, kStateFile);
}

void Note(Adapter& a, tvhwsim::Record r) {
    if (a.log.size() < kLogCap) a.log.push_back(std::move(r));
}

void Put16(std::uint8_t* w, std::size_t at, std::uint16_t v) {
    // Both bytes must fit: a value at 0x1FFF is not written at all, rather than by half.
    if (at + 1 >= TVHW_WINDOW_SIZE) return;
    w[at] = static_cast<std::uint8_t>(v >> 8);
    w[at + 1] = static_cast<std::uint8_t>(v);
}

// Does no range check; callers pass 0x40 or an offset they have already bounded.
std::uint16_t Get16(const std::uint8_t* w, std::size_t at) {
    return static_cast<std::uint16_t>(w[at] << 8 | w[at + 1]);
}

bool NoAck(std::uint8_t code) { return code == 4 || code == 5 || code == 9; }

void PostNext(Adapter& a) {
    // Four things hold an event back: a test's hold, an event still posted, an empty queue, and
    // control bit 0 being clear. Callers can therefore call this after any change without checking
    // first.
    if (a.held || a.posted || a.queue.empty() || !(a.control & 0x01)) return;
    tvhwsim::Event e = std::move(a.queue.front());
    a.queue.pop_front();
    std::uint8_t* w = a.window;
    // Also the place where TakeOutboundFrame later looks for the frame, so a grant's offset tells
    // the host where to put it.
    Put16(w, 0x40, e.offset);
    w[0x42] = e.lt;
    w[0x44] = e.code;
    w[0x46] = e.qualifier;
    w[0x47] = e.check47;
    w[0x48] = e.check48;
    if (e.code == 3) {
        const std::size_t p = e.offset;
        if (p + 4 <= TVHW_WINDOW_SIZE) {
            // The length goes in as given, even when it disagrees with the data, while the copy
            // below is cut at the window's end. At offset 0x1FFC the header just fits and no data
            // is copied.
            Put16(w, p, e.length);
            w[p + 2] = e.flag;
            w[p + 3] = 0;
            const std::size_t n = std::min(e.data.size(), TVHW_WINDOW_SIZE - (p + 4));
            if (n != 0) std::memcpy(w + p + 4, e.data.data(), n);
        }
    }
    // Applied after the standard fields, so a poke can override any of them.
    for (auto [at, v] : e.pokes) {
        if (at < TVHW_WINDOW_SIZE) w[at] = v;
    }
    Note(a, {tvhwsim::Rec::Event, 0, 0, {e.code, e.lt, e.qualifier}});
    a.isr |= 0x01;
    // Moved last, since the lines above still read the event.
    a.posted = std::move(e);
}

// A frame the host left at P for the controller (flag 0xC0), taken once.
void TakeOutboundFrame(Adapter& a) {
    const std::uint16_t p = Get16(a.window, 0x40);
    // Offsets below 0x50 would overlap the control bytes the two sides exchange. The sums are done
    // in int, so a large offset or length cannot wrap past the limit.
    if (p < 0x50 || p + 4 > kFrameEnd) return;
    const std::uint16_t len = Get16(a.window, p);
    if (a.window[p + 2] != 0xC0 || len < 4 || p + len > kFrameEnd) return;
    std::vector<std::uint8_t> frame(a.window + p, a.window + p + len);
    if (a.host >= 0) {
        // One LT byte replaces the 4-byte header: a frame of 14 becomes a unit of 11, the LT and
        // 10 data bytes. A frame of just 4 sends the LT alone.
        std::vector<std::uint8_t> unit(frame.size() - 3);
        unit[0] = a.rtsLt;
        std::memcpy(unit.data() + 1, frame.data() + 4, frame.size() - 4);
        snawire::Send(a.host, snawire::kFrame, unit);
    }
    Note(a, {tvhwsim::Rec::FrameOut, 0, 0, std::move(frame)});
    // Wiping the flag keeps the acknowledgement of the code 10 event below, which also looks for a
    // frame, from taking this one twice.
    std::memset(a.window + p, 0, 4);
    tvhwsim::Event done;
    done.code = 10;
    done.offset = p;
    // Goes to the front so the host learns its frame was taken before it sees other waiting
    // events; Attention posts it on its way out.
    a.queue.push_front(done);
}

// Handles the acknowledgement first, then the command, then posts. One attention can thus carry
// both, and the freed slot is filled before it returns.
void Attention(Adapter& a) {
    std::uint8_t* w = a.window;
    if (w[0x01] == 1) {
        Note(a, {tvhwsim::Rec::Ack, 0, 0, {w[0x02], w[0x03]}});
        w[0x01] = 0;
        // Must be worked out before the reset below. Only acknowledging a grant (8) or a completed
        // send (10) can leave a frame to take, so a host may chain frames by leaving the next one
        // before it acknowledges code 10.
        const bool wasSend = a.posted && (a.posted->code == 8 || a.posted->code == 10);
        a.posted.reset();
        if (wasSend) TakeOutboundFrame(a);
    }
    if (w[0x00] == 1 || w[0x00] == 0xFF) {
        Note(a, {tvhwsim::Rec::Command, 0, 0, {w[0x00], w[0x06], w[0x07], w[0x08], w[0x09], w[0x0A], w[0x0B]}});
        const bool close = w[0x00] == 0xFF;
        // Cleared so that the next attention does not run the same command again.
        w[0x00] = 0;
        if (!close && w[0x07] == 0x22) {
            a.rtsLt = w[0x06];
            tvhwsim::Event grant;
            grant.code = 8;
            grant.lt = w[0x06];
            grant.offset = 0x50;
            // The grant takes its turn behind events already queued, unlike the completion of a
            // send.
            a.queue.push_back(grant);
        }
    }
    PostNext(a);
}

void LinkUp(Adapter& a) {
    // With a scripted host connected, the run is only remembered here; HostMessage calls this
    // again once the host's link up has brought the configuration.
    if (a.host >= 0 && !a.hostLinkUp) {
        a.awaitingLinkUp = true;
        return;
    }
    a.awaitingLinkUp = false;
    std::uint8_t* w = a.window;
    w[0x51] = a.config.mode;
    w[0x7F] = a.config.attribute;
    Put16(w, 0x52, a.config.startStatus);
    std::memcpy(w + 0x54, a.config.addresses, 5);
    if (a.config.startStatus == 0 && a.config.postLinkUp) {
        tvhwsim::Event up;
        up.code = 2;
        up.qualifier = 16;
        // Put in front so that events queued before the run are seen only after link up.
        a.queue.push_front(up);
    }
    PostNext(a);
}

// One message of the host: a frame or an event queued, or the link set-up.
void HostMessage(Adapter& a, const snawire::Message& m) {
    // A message of the wrong size is dropped without a trace, before anything is queued.
    const auto& b = m.bytes;
    tvhwsim::Event e;
    switch (m.type) {
    case snawire::kFrame:
        if (b.size() < 2) return;
        e.code = 3;
        e.lt = b[0];
        e.flag = b[1];
        e.data.assign(b.begin() + 2, b.end());
        // Counts the 4-byte header: a message of 12 bytes has an LT, a flag and 10 data bytes, and
        // gives 14.
        e.length = static_cast<std::uint16_t>(e.data.size() + 4);
        break;
    case snawire::kLtStatus:
        if (b.size() != 2) return;
        e.code = 6;
        e.lt = b[0];
        e.qualifier = b[1];
        break;
    case snawire::kCheck:
        if (b.size() != 3) return;
        e.code = 2;
        e.qualifier = b[0];
        e.check47 = b[1];
        e.check48 = b[2];
        break;
    case snawire::kIdentify:
        if (b.size() != 10) return;
        e.code = 2;
        e.qualifier = 32;
        // The ten bytes land at 0x82 to 0x8B when the event is posted, not now, so they cannot
        // change under an event the host is still reading.
        for (std::uint16_t i = 0; i < 10; ++i) e.pokes.push_back({static_cast<std::uint16_t>(0x82 + i), b[i]});
        break;
    case snawire::kLinkUp:
        if (b.size() != 7) return;
        a.config.mode = b[0];
        a.config.attribute = b[1];
        std::memcpy(a.config.addresses, b.data() + 2, 5);
        a.hostLinkUp = true;
        // Completes a run that came first; otherwise the set-up just waits for the host's run. No
        // event is queued from here, as LinkUp makes its own.
        if (a.awaitingLinkUp) LinkUp(a);
        return;
    default: return;
    }
    a.queue.push_back(std::move(e));
}

// What the host has sent, taken while the adapter has room for it (the
// socket holds the rest back).
void PollHost(Adapter& a) {
    if (a.host < 0) return;
    snawire::Message m;
    while (a.queue.size() < 8) {
        // Messages already buffered are used up before the socket is read again.
        if (!a.hostReader.Next(&m)) {
            if (!a.hostReader.Fill(a.host, 0)) {
                snawire::Close(a.host);
                a.host = -1;
            }
            if (a.host < 0 || !a.hostReader.Next(&m)) break;
        }
        // A hello carries nothing to queue; it only marks the end of the set-up in ConnectHost.
        if (m.type != snawire::kHello) HostMessage(a, m);
    }
    PostNext(a);
}

void Disconnect(Adapter& a) {
    snawire::Close(a.host);
    a.host = -1;
    // Drops any partly received message, so the next connection starts at a message boundary.
    a.hostReader = snawire::Reader{};
    a.hostLinkUp = a.awaitingLinkUp = false;
}

// Connects to the host named in the state file and takes its set-up up to
// its hello; false when a host is named and cannot be reached.
bool ConnectHost(Adapter& a) {
    // Without a named host the adapter works alone, which counts as success. A second mapping
    // keeps the open connection.
    if (!a.hostSocket[0] || a.host >= 0) return true;
    a.host = snawire::Connect(a.hostSocket);
    if (a.host < 0) return false;
    snawire::Send(a.host, snawire::kHello, {0});
    snawire::Message m;
    for (int i = 0; i < 100; ++i) {
        bool ready = false;
        while (a.hostReader.Next(&m)) {
            if (m.type == snawire::kHello) {
                ready = true;
                break;
            }
            // Set-up sent ahead of the hello is applied here, so the link configuration is usually
            // in place before the host program runs the adapter.
            HostMessage(a, m);
        }
        if (ready || !a.hostReader.Fill(a.host, 50)) break;
    }
    // Only a failed connection fails the mapping; a hello that does not come within the rounds
    // above does not.
    return true;
}

bool AtAdapter(Adapter& a, DWORD port, DWORD* offset) {
    LoadParams(a);
    // Accepts the eight registers only: at base 0x2D0, port 0x2D7 gives offset 7 and 0x2D8 is
    // refused.
    if (!a.present || port < a.params.ioPort || port > a.params.ioPort + 7) return false;
    *offset = port - a.params.ioPort;
    return true;
}

BOOL WINAPI HwAccessMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) {
        std::lock_guard g(g_adapterMade);
        // The socket is a plain descriptor that deleting the adapter would not close. Clearing the
        // pointer afterwards lets a later call make a new adapter.
        if (g_adapter) Disconnect(*g_adapter);
        delete g_adapter;
        g_adapter = nullptr;
    }
    return TRUE;
}

}  // namespace

TV_MODULE_ENTRY(HwAccessMain);

BYTE VavaZizavInput(DWORD port) {
    Adapter& a = A();
    std::lock_guard g(a.lock);
    DWORD off = 0;
    if (!AtAdapter(a, port, &off)) return 0xFF;
    BYTE v = 0;
    switch (off) {
    case 0:
        PollHost(a);
        // These events need no acknowledgement. For code 4, one read shows bit 0, the host writes
        // 1 to clear it, and the next read drops the event, posts its successor and already
        // returns that one's bit.
        if (a.posted && NoAck(a.posted->code) && !(a.isr & 0x01)) {
            a.posted.reset();
            PostNext(a);
        }
        v = a.isr;
        break;
    // Bit 0x10 comes from the test's setting alone, whatever the host last wrote.
    case 4: v = static_cast<BYTE>((a.control & ~0x10) | (a.busyStuck ? 0x10 : 0)); break;
    case 6: v = a.reg6; break;
    case 7: v = a.page; break;
    default: v = 0; break;
    }
    if (off != 4) Note(a, {tvhwsim::Rec::PortIn, port, v, {}});
    return v;
}

void VavaZizavOutput(DWORD port, BYTE value) {
    Adapter& a = A();
    std::lock_guard g(a.lock);
    DWORD off = 0;
    if (!AtAdapter(a, port, &off)) return;
    Note(a, {tvhwsim::Rec::PortOut, port, value, {}});
    switch (off) {
    case 0:
        if (value == 0xFF) {
            // Arms the next 0x83 to bring the link up. The posted event is lost, but queued ones
            // survive the reset.
            a.resetSeen = true;
            a.isr = 0;
            a.posted.reset();
        } else {
            // Each one bit written clears that status bit: status 1 and value 1 leave 0. The event
            // itself stays posted.
            a.isr &= static_cast<std::uint8_t>(~value);
        }
        break;
    case 4:
        // An attention is not stored as the control value, so the run state and its bit 0 stay as
        // they were.
        if (value == 0x93) {
            Attention(a);
        } else {
            a.control = value;
            // Only the first 0x83 after a reset brings the link up; repeating it just stores the
            // value.
            if (value == 0x83 && a.resetSeen) {
                a.resetSeen = false;
                LinkUp(a);
            }
        }
        break;
    case 6: a.reg6 = value; break;
    case 7: a.page = value; break;
    default: break;
    }
}

int VavaZizavMapMemory(const TVHW_MAPREQ* request, void** window) {
    if (!request || !window) return 1;
    Adapter& a = A();
    std::lock_guard g(a.lock);
    LoadParams(a);
    // A request for another port or address is not an error: the window is still handed out, but
    // the ports fall silent until a matching request.
    a.present = request->ioPort == a.params.ioPort && request->physAddress == a.params.memAddress;
    if (a.present && !ConnectHost(a)) return 1;
    a.mapped = true;
    *window = a.window;
    return 0;
}

void VavaZizavUnMapMemory(void) {
    Adapter& a = A();
    std::lock_guard g(a.lock);
    a.mapped = false;
    // The window's memory belongs to the adapter and is not freed here, so a later mapping returns
    // the same address with its contents.
    Disconnect(a);
}

int VavaZizavGetParams(TVHW_PARAMS* params) {
    if (!params) return 1;
    Adapter& a = A();
    std::lock_guard g(a.lock);
    LoadParams(a);
    *params = a.params;
    return 0;
}

int VavaZizavSetParams(const TVHW_PARAMS* params) {
    if (!params) return 1;
    Adapter& a = A();
    std::lock_guard g(a.lock);
    // Room for the longest DWORD, 4294967295, which is ten digits and the terminator.
    char text[16];
    const std::pair<const char*, DWORD> keys[] = {
        {"IoPort", params->ioPort}, {"MemAddress", params->memAddress}, {"Param3", params->param3}};
    for (auto [key, value] : keys) {
        wsprintfA(text, "%lu", static_cast<unsigned long>(value));
        if (!WritePrivateProfileStringA(kSection, key, text, kStateFile)) return 1;
    }
    // Reached only when all three keys were written, so a failed write leaves the values in use
    // unchanged.
    a.params = *params;
    a.paramsLoaded = true;
    return 0;
}

int VavaZizavInstall(void) { return 0; }
int VavaZizavUnInstall(void) { return 0; }

namespace tvhwsim {

void Reset(const LinkConfig& config) {
    Adapter& a = A();
    std::lock_guard g(a.lock);
    // Cleared before LoadParams, which would otherwise skip the file. The mapped flag is left as
    // it was, and since the host is disconnected, a new mapping is needed to connect again.
    a.paramsLoaded = false;
    Disconnect(a);
    LoadParams(a);
    a.config = config;
    std::memset(a.window, 0, sizeof a.window);
    a.isr = 0;
    a.control = 0x82;
    a.page = 0;
    a.reg6 = 0;
    a.resetSeen = false;
    a.busyStuck = false;
    a.held = false;
    a.present = true;
    a.queue.clear();
    a.posted.reset();
    a.log.clear();
}

void SetLinkConfig(const LinkConfig& config) {
    Adapter& a = A();
    std::lock_guard g(a.lock);
    // Takes effect at the next link up; nothing in the window changes now, and a link up from a
    // scripted host overwrites it.
    a.config = config;
}

void Queue(const Event& event) {
    Adapter& a = A();
    std::lock_guard g(a.lock);
    a.queue.push_back(event);
    // Posts at once if the adapter is running and nothing is posted; otherwise the event waits.
    PostNext(a);
}

void QueueFrame(std::uint8_t lt, const std::vector<std::uint8_t>& data, std::uint8_t flag) {
    Event e;
    e.code = 3;
    e.lt = lt;
    e.flag = flag;
    e.length = static_cast<std::uint16_t>(data.size() + 4);
    e.data = data;
    Queue(e);
}

void QueueLtStatus(std::uint8_t lt, std::uint8_t status) {
    Event e;
    e.code = 6;
    e.lt = lt;
    e.qualifier = status;
    Queue(e);
}

void SetBusyStuck(bool stuck) {
    Adapter& a = A();
    std::lock_guard g(a.lock);
    a.busyStuck = stuck;
}

void Hold(bool held) {
    Adapter& a = A();
    std::lock_guard g(a.lock);
    a.held = held;
    // Does nothing while held. An event posted before the hold stays posted.
    PostNext(a);
}

std::vector<Record> Log() {
    Adapter& a = A();
    std::lock_guard g(a.lock);
    // Returns a copy, so the caller can walk it while the adapter goes on logging.
    return a.log;
}

void ClearLog() {
    Adapter& a = A();
    std::lock_guard g(a.lock);
    a.log.clear();
}

std::size_t Pending() {
    Adapter& a = A();
    std::lock_guard g(a.lock);
    return a.queue.size() + (a.posted ? 1 : 0);
}

std::uint8_t* Window() {
    Adapter& a = A();
    std::lock_guard g(a.lock);
    // The lock is released on return, so hold Lock while reading through the pointer if another
    // thread may be using the adapter.
    return a.mapped ? a.window : nullptr;
}

bool Mapped() {
    Adapter& a = A();
    std::lock_guard g(a.lock);
    return a.mapped;
}

// Pair each call with Unlock on the same thread; until then other threads wait in every port
// access.
void Lock() { A().lock.lock(); }
void Unlock() { A().lock.unlock(); }

}  // namespace tvhwsim
