// The SNA layer's command entry: comm_SNA's table, the configuration, the
// binding of the data-link library and the start, stop and reset of a link.
#include "snalink_internal.h"

#include "tvtoolbox.h"

#include <platform/lateload.h>

#include <algorithm>

namespace sna {

namespace {

Link g_link;

constexpr char kLowLevelTrace[] = "lltrace.log";
constexpr char kTraceHeader[] = "Initialize Low level trace\r\n";

// Clears the handle, so freeing the same block twice does nothing. Detach relies on this when it
// goes over the sessions again after Stop.
void FreeBlock(HGLOBAL& memory) {
    if (!memory) return;
    GlobalUnlock(memory);
    GlobalFree(memory);
    memory = nullptr;
}

// Returns zeroed memory that stays locked until FreeBlock. The old handle is overwritten, so an
// earlier block has to be freed first. On failure both handle and pointer are null.
void* NewBlock(HGLOBAL& memory, std::size_t size) {
    memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, size);
    void* p = memory ? GlobalLock(memory) : nullptr;
    if (!p && memory) {
        GlobalFree(memory);
        memory = nullptr;
    }
    return p;
}

void FreeSession(Link& l, int i) {
    // The slots go first, because their handle is stored inside the session block.
    if (Session* s = l.sessions[i]) FreeBlock(s->slotMemory);
    FreeBlock(l.sessionMemory[i]);
    l.sessions[i] = nullptr;
}

// Empties or creates the file. FlushLowLevelTrace opens an existing file, so nothing is flushed
// without this.
void StartLowLevelTrace() {
    HANDLE f = CreateFileA(kLowLevelTrace, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD wrote = 0;
    WriteFile(f, kTraceHeader, sizeof kTraceHeader - 1, &wrote, nullptr);
    CloseHandle(f);
}

// The pending low-level trace, appended with CR LF.
void FlushLowLevelTrace(Link& l) {
    DL_TRACE_BLOCK* t = l.trace;
    // `start` and `write` are offsets from the beginning of the block. Equal values mean nothing
    // is pending, and a `write` beyond the block is refused before it is used as a length.
    if (!t || t->write <= t->start || t->write > sizeof *t) return;
    const DWORD n = t->write - t->start;
    HANDLE f = CreateFileA(kLowLevelTrace, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    SetFilePointer(f, 0, nullptr, FILE_END);
    DWORD wrote = 0;
    const BOOL ok = WriteFile(f, reinterpret_cast<BYTE*>(t) + t->start, n, &wrote, nullptr) &&
                    WriteFile(f, "\r\n", 2, &wrote, nullptr);
    CloseHandle(f);
    // Moves on only after both writes succeeded, so a failed flush leaves the same bytes pending.
    // With start 16 and write 80, 64 bytes are written and start becomes 80.
    if (ok) t->start = t->write;
}

// Resets settings and counters but leaves sessions, status blocks and loaded libraries alone; Stop
// releases those.
void Defaults(Link& l) {
    l.port = 0x2D0;
    l.segment = 0xCE00;
    l.frameSize = 521;
    l.frameCode = 8;
    l.llTrace = false;
    l.llcValue = 0;
    std::memset(l.llcParms, 0, sizeof l.llcParms);
    l.repost4106 = 0;
    l.repost4107 = 0;
    l.inboundBusy = l.outboundBusy = false;
    l.tickBusy = false;
    l.tickCount = 0;
    l.held = false;
    l.kind1Chain = l.shutcDeferred = false;
    l.kind1LuType = 3;
    l.current = 0;
    l.sfData = nullptr;
    l.sfTotal = l.sfPosition = 0;
    std::memset(l.activeLu, 0, sizeof l.activeLu);
    std::memset(l.ltAddresses, 0, sizeof l.ltAddresses);
}

// Sizes other than 2042 and 1033 share code 12, so 521 gives 12.
BYTE FrameCode(WORD size) { return size == 2042 ? 5 : size == 1033 ? 8 : 12; }

// Library and entry are stored together, and only when both were found. A library that is already
// loaded is kept as it is.
bool Bind(Link& l, int type) {
    if (l.library[type]) return l.entry[type] != nullptr;
    DWORD error = 0;
    HINSTANCE lib = TVLoadLibraryById(type == 0 ? TVLIBID_DFTLINK : TVLIBID_LLC, TVLIB_KIND_WIN32, TRUE, &error);
    if (!lib) return false;
    auto entry = reinterpret_cast<DLEntryProc>(GetProcAddress(lib, "DLEntry"));
    if (!entry) {
        FreeLibrary(lib);
        return false;
    }
    l.library[type] = lib;
    l.entry[type] = entry;
    return true;
}

// `a` is the LT index of session 0, `b` the window for the pump messages and `c` the library to
// load. Returns 1 only if that library is bound; without a configuration block the defaults are
// set and 0 is returned.
SHORT Configure(Link& l, DWORD a, DWORD b, DWORD c, const BYTE* cfg) {
    Defaults(l);
    Session* s0 = SetUp(l, 0);
    if (!s0 || !cfg) return 0;
    s0->ltIndex = static_cast<BYTE>(a);
    s0->inUse = 1;
    l.refreshLt = true;
    l.window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(b));
    s0->kind = cfg[SNACFG_KIND] == 1 ? 1 : 0;
    GiveSlots(s0, s0->kind == 1);
    l.llcValue = cfg[SNACFG_LLC_VALUE];
    s0->piuTrace = cfg[SNACFG_PIU_TRACE] != 0;
    l.llTrace = cfg[SNACFG_LL_TRACE] == 1;
    if (l.llTrace) StartLowLevelTrace();
    l.port = Get16(cfg + SNACFG_PORT);
    l.segment = Get16(cfg + SNACFG_SEGMENT);
    std::memcpy(l.llcParms, cfg + SNACFG_LLC_PARMS, sizeof l.llcParms);
    l.linkType = cfg[SNACFG_LINK_TYPE] == 1 ? 1 : 0;
    s0->linkType = static_cast<BYTE>(l.linkType);
    // An LLC value of 0 counts as not given and becomes 2; session 0 then takes the same value.
    if (l.linkType == 1 && l.llcValue == 0) l.llcValue = 2;
    s0->value = l.llcValue;
    l.frameSize = Get16(cfg + SNACFG_FRAME_SIZE);
    l.frameCode = FrameCode(l.frameSize);
    // The library is picked by `c`, while linkType, which the outbound pump uses, came from the
    // configuration.
    return Bind(l, c == 1 ? 1 : 0) ? 1 : 0;
}

// Builds the parameters for the open command. The block stays in the link until the next open, a
// failed open or Stop, so the returned pointer belongs to the link.
void* OpenBlock(Link& l, int type) {
    FreeBlock(l.openBlock[type]);
    Session* s0 = Get(l, 0);
    if (type == 0) {
        auto* p = static_cast<DL_OPEN_PARMS*>(NewBlock(l.openBlock[type], sizeof(DL_OPEN_PARMS)));
        if (!p) return nullptr;
        p->ioBase = l.port;
        p->segment = l.segment;
        // The LTs start with kind 2, the value a closed session also gets; only the one session 0
        // names receives its kind.
        for (int i = 0; i < 5; ++i) p->ltConfig[i] = 2;
        if (s0 && s0->ltIndex < 5) p->ltConfig[s0->ltIndex] = s0->kind;
        p->notifyWindow = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(l.window));
        return p;
    }
    auto* p = static_cast<BYTE*>(NewBlock(l.openBlock[type], SNALLC_SIZE));
    if (!p) return nullptr;
    Put16(p + SNALLC_KIND, s0 ? s0->kind : 0);
    p[SNALLC_VALUE] = l.llcValue;
    std::memcpy(p + SNALLC_PARMS, l.llcParms, sizeof l.llcParms);
    p[SNALLC_FRAME_CODE] = l.frameCode;
    Put16(p + SNALLC_FRAME_SIZE, l.frameSize);
    return p;
}

// Runs the link commands in order and gives up at the first required one that fails. It leaves the
// cleanup to StartLink, so a false return can mean a half-started link.
bool StartSteps(Link& l, int type) {
    void* block = nullptr;
    if (DL(l, type, 26117, 0, &block) != 0 || !block) return false;
    BYTE* sb = static_cast<BYTE*>(block);
    l.sb[type] = sb;
    // The block comes from the link library and may hold old contents, so it is cleared before any
    // flag in it is used.
    std::memset(sb, 0, kStatusBytes);
    l.trace = nullptr;
    if (type == 0 && l.llTrace) {
        void* t = nullptr;
        DL(l, type, 26118, 0, &t);
        if (t) {
            l.trace = static_cast<DL_TRACE_BLOCK*>(t);
            std::memset(l.trace, 0, sizeof *l.trace);
            l.trace->window = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(l.window));
            // Trace data starts at offset 16. With both offsets equal, a flush finds nothing until
            // `write` moves.
            l.trace->start = l.trace->write = 16;
            l.trace->on = 1;
        }
    }
    if (!l.reassembly) l.reassembly = static_cast<BYTE*>(NewBlock(l.reassemblyMemory, kReassembly));
    if (!l.reassembly) return false;
    void* open = OpenBlock(l, type);
    if (!open) return false;
    if (DL(l, type, 26128, 0, open) != 0) {
        FreeBlock(l.openBlock[type]);
        return false;
    }
    if (type == 1) sb[SB_MODE] = 0xFF;
    // The clearing above left 0 here, which would read as news for index 0.
    sb[SB_NEWS_LT] = 0xFF;
    DL(l, type, 26129, 0, sb);
    if (type == 0) {
        for (DWORD code : {26131u, 26182u, 26144u}) {
            if (DL(l, type, code) != 0) return false;
        }
    } else {
        if (DL(l, type, 26131) != 0) return false;
        if (DL(l, type, 26162) != 0) {
            Put16(sb + SB_CHECK_CODE, 0x1682);
            return false;
        }
    }
    // The timers start last, when the commands have succeeded and the status block is ready.
    if (type == 1) StartSlowTimer(l, 30000);
    StartTick(l);
    l.timersRunning = true;
    if (Session* s0 = Get(l, 0)) s0->sendPermission = 1;
    return true;
}

// Needs a library bound by Configure. A failed start ends in Stop, which unloads the library
// again, so Configure has to run before the next attempt.
SHORT StartLink(Link& l, int type) {
    if (!l.entry[type]) return 0;
    l.stopped = false;
    l.inboundBusy = l.outboundBusy = false;
    if (StartSteps(l, type)) return 1;
    l.stopped = true;
    // Has to come before Stop, which drops the pointer to the status block.
    if (l.sb[type]) ClearStatus(l.sb[type], 0xFF);
    Stop(l);
    return 0;
}

SHORT ResetLink(Link& l, int type) {
    // Set first, so that a pump message still in the queue returns at once.
    l.stopped = true;
    if (BYTE* sb = l.sb[type]) {
        ClearStatus(sb, 0xFF);
        int tries = 0;
        for (;;) {
            // The status is cleared again before each try, which DLRetry would not do. If all
            // tries fail the core is told, and the link is stopped all the same.
            ClearStatus(sb, 0xFF);
            if (DL(l, type, 26130) != 0xFFFF) break;
            if (++tries >= kTries) {
                Report(l, SNACORE_LINK_FAILED, 0, 225);
                break;
            }
        }
    }
    Stop(l);
    return 0;
}

// The slow timer runs on the LLC link only, and only if the session has the send permission. The
// result is the link's own answer to the command.
SHORT StartTimers(Link& l, int session, int type) {
    Session* s = Get(l, session);
    if (type == 1 && s && s->sendPermission) StartSlowTimer(l, 30000);
    StartTick(l);
    l.timersRunning = true;
    return static_cast<SHORT>(DL(l, type, 26165));
}

// A pump: the re-post first, else the processing unless it is running.
SHORT Pump(Link& l, bool inbound, int type) {
    if (l.stopped) return 0;
    std::atomic<BYTE>& count = inbound ? l.repost4106 : l.repost4107;
    const UINT message = inbound ? WM_SNA_INBOUND : WM_SNA_OUTBOUND;
    SHORT result = 0;
    // One counted re-post is turned into a message per call. The count goes down only if posting
    // worked, so a full message queue loses nothing. The function returns 1 when a message was
    // posted, and processing follows either way.
    if (count.load() > 0) {
        const BOOL ok = PostMessageA(l.window, message, inbound ? type : 0, 0);
        if (ok) count.fetch_sub(1);
        result = ok ? 1 : 0;
    }
    bool& busy = inbound ? l.inboundBusy : l.outboundBusy;
    // A call that arrives while the same direction is being processed is posted for later, so
    // Inbound and Outbound do not run inside themselves. The two directions have separate flags
    // and do not block each other.
    if (busy) {
        PostCounted(l, message, 0);
        return result;
    }
    busy = true;
    if (inbound) {
        Inbound(l, type);
    } else {
        Outbound(l);
    }
    busy = false;
    return result;
}

}  // namespace

Link& L() { return g_link; }

// An unbound link answers 0xFFFF, the same value DLRetry takes as a failure, so callers need no
// separate test.
WORD DL(Link& l, int type, DWORD code, DWORD value, void* pointer) {
    l.lastCommand = code;
    DLEntryProc entry = l.entry[type & 1];
    return entry ? entry(code, value, pointer, 0) : 0xFFFF;
}

// Repeats at once, without a pause, while the answer is 0xFFFF. Any other value ends the loop,
// even one that is not 0. After kTries failures the core gets a report and the caller gets 0xFFFF.
WORD DLRetry(Link& l, int type, DWORD code, DWORD value, void* pointer, DWORD session) {
    WORD r = 0xFFFF;
    for (int i = 0; i < kTries; ++i) {
        r = DL(l, type, code, value, pointer);
        if (r != 0xFFFF) return r;
    }
    Report(l, SNACORE_LINK_FAILED, session & 0xFF, 225);
    return r;
}

// Does not create anything: null means a number out of range or a session not set up.
Session* Get(Link& l, int session) {
    if (session < 0 || session >= kSessions) return nullptr;
    return l.sessions[session];
}

// Gives a session the values it has before a BIND arrives. The default BIND has 0x90 in byte 3,
// which makes FmdRh use 0x90, and 0 in byte 6, which means no send pacing. Partner 1 directs units
// to the SSCP, and 0xFF turns the deferred pacing count off.
void ResetSession(Session* s) {
    static constexpr BYTE kBind[13] = {0x03, 0x03, 0xB1, 0x90, 0x30, 0x80, 0x00, 0x01, 0x88, 0x89, 0x01, 0x00, 0x02};
    std::memcpy(s->bind, kBind, sizeof kBind);
    s->pacingWindow = 0;
    s->luType = 2;
    s->seqNormal = s->seqExpedited = 1;
    s->dataTraffic = 0;
    s->activation = 1;
    s->direction = s->bracket = 0;
    s->partner = 1;
    s->lastB = 1;
    s->deferredPacing = 0xFF;
}

// Creates the session on first use. An existing one is returned unchanged, so its earlier state
// carries over.
Session* SetUp(Link& l, int session) {
    if (session < 0 || session >= kSessions) return nullptr;
    if (!l.sessions[session]) {
        auto* s = static_cast<Session*>(NewBlock(l.sessionMemory[session], sizeof(Session)));
        if (!s) return nullptr;
        ResetSession(s);
        l.sessions[session] = s;
    }
    return l.sessions[session];
}

// Slots, once given, stay until the session is freed, even if its kind changes. If the memory is
// not to be had, slots stays null, which the release code checks for.
void GiveSlots(Session* s, bool kind1) {
    if (!kind1 || s->slots) return;
    s->slots = static_cast<Slot*>(NewBlock(s->slotMemory, sizeof(Slot) * kSlots));
    s->readIndex = s->writeIndex = s->kept = 0;
}

// Index into the per-LT arrays of the status block. Session 7 on LT 2 gives 2 on coax, but 7 on
// the other link if the arrays reach that far. -1 means that there is no valid place and the
// arrays must not be touched.
int LtIndex(const Link& l, const Session* s, int session) {
    if (!s) return -1;
    if (s->linkType == 0) return s->ltIndex <= 4 ? s->ltIndex : -1;
    (void)l;
    return session >= 0 && session < kLtArray ? session : -1;
}

int Report(Link& l, DWORD code, DWORD session, DWORD a, DWORD b, DWORD c, ULONG_PTR d, ULONG_PTR data) {
    return l.report ? l.report(code, session, a, b, c, d, data) : 0;
}

void TraceUnit(Link& l, DWORD code, int session, const BYTE* record) {
    Session* s = Get(l, session);
    if (!s || !s->piuTrace || !l.traceEntry || !record) return;
    // The stored length leaves out the five bytes in front, so a unit of length 20 is traced as 25
    // bytes.
    l.traceEntry(code, static_cast<DWORD>(session), 0, 0, Get16(record + 3) + 5u, record);
}

// Releases what the link holds except the core library, which Detach frees. Session pointers
// obtained earlier are invalid afterwards.
void Stop(Link& l) {
    // The timers go first, before the sessions and libraries are released.
    KillTimers(l);
    l.timersRunning = false;
    if (Session* s0 = Get(l, 0)) s0->sendPermission = 0;
    std::memset(l.activeLu, 0, sizeof l.activeLu);
    std::memset(l.ltAddresses, 0, sizeof l.ltAddresses);
    for (int i = 0; i < kSessions; ++i) FreeSession(l, i);
    for (int t = 0; t < 2; ++t) {
        FreeBlock(l.openBlock[t]);
        if (l.library[t]) FreeLibrary(l.library[t]);
        l.library[t] = nullptr;
        l.entry[t] = nullptr;
        // The status block was handed out by the link library, so the pointer is dropped with the
        // library and not freed here.
        l.sb[t] = nullptr;
    }
    l.trace = nullptr;
    FreeBlock(l.reassemblyMemory);
    l.reassembly = nullptr;
    l.held = false;
}

}  // namespace sna

using namespace sna;

SHORT comm_SNA(DWORD code, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, ULONG_PTR data) {
    Link& l = L();
    // The core is bound by the entry routine: without it, a host that loaded
    // the library itself has not had it attached yet.
    if (!l.core) TvModuleAttachPending();
    const int session = static_cast<int>(a);
    // Only the low word selects the command; the high word is ignored.
    switch (static_cast<WORD>(code)) {
    case SNA_FLUSH_TRACE: FlushLowLevelTrace(l); return 0;
    case SNA_CONFIGURE: return Configure(l, a, b, c, reinterpret_cast<const BYTE*>(data));
    case SNA_LLC_SESSION:
        // Without data the address is 0, which lets LlcSession choose a free LU.
        return LlcSession(l, session, b, c == 1, d, e, data ? *reinterpret_cast<const BYTE*>(data) : 0);
    case SNA_COAX_START: return CoaxStart(l, session, b, c, d, e);
    case SNA_COAX_END: return CoaxEnd(l, session, b);
    case SNA_START_LINK: return StartLink(l, a == 1 ? 1 : 0);
    case SNA_START_TIMERS: return StartTimers(l, session, c == 1 ? 1 : 0);
    case SNA_RELEASE: return Release(l, session, static_cast<int>(c));
    case SNA_ENTER: return Enter(l, session, b, c);
    case SNA_TOGGLE_PARTNER: return TogglePartner(l, session);
    case SNA_SIGNAL: return Signal(l, session);
    case SNA_CLEAR_FLAGS: return ClearFlags(l, session);
    case SNA_ATTENTION: return Attention(l, session);
    case SNA_STRUCTURED: return Structured(l, session, reinterpret_cast<const BYTE*>(data));
    case SNA_INBOUND_PUMP: return Pump(l, true, a == 1 ? 1 : 0);
    case SNA_OUTBOUND_PUMP: return Pump(l, false, l.linkType);
    case SNA_PIU_TRACE:
        if (Session* s = Get(l, session)) s->piuTrace = c != 0;
        return 0;
    case SNA_STOP_TIMERS:
        KillTimers(l);
        l.timersRunning = false;
        // Later pump messages go to the window passed here.
        l.window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(b));
        return 0;
    case SNA_RESET: return ResetLink(l, a == 1 ? 1 : 0);
    case SNA_UNBIND: return UnbindRequest(l, session);
    default: return 0;
    }
}

namespace {

using ReportProc = SNACORE_REPORT;

BOOL Attach(HINSTANCE instance) {
    Link& l = L();
    if (!l.stack.Attach(instance)) return FALSE;
    // Keeps Windows from showing its file-open error box if the core is missing; the previous mode
    // is restored right after the load.
    UINT mode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    l.core = LoadLibraryA("TVSNACORE.DLL");
    SetErrorMode(mode);
    if (l.core) {
        l.report = reinterpret_cast<ReportProc>(GetProcAddress(l.core, MAKEINTRESOURCE(20)));
        l.traceEntry = reinterpret_cast<SNACORE_TRACE>(GetProcAddress(l.core, MAKEINTRESOURCE(21)));
    }
    // Both entries are required. If either is missing, everything done so far is undone and the
    // library refuses to load.
    if (!l.report || !l.traceEntry) {
        if (l.core) FreeLibrary(l.core);
        l.core = nullptr;
        l.report = nullptr;
        l.traceEntry = nullptr;
        l.stack.Detach();
        return FALSE;
    }
    return TRUE;
}

void Detach() {
    Link& l = L();
    // Turns the pumps away before Stop takes down what they work on. The core is freed last, after
    // the link and its timers are gone.
    l.stopped = true;
    Stop(l);
    for (int i = 0; i < kSessions; ++i) FreeSession(l, i);
    if (l.core) FreeLibrary(l.core);
    l.core = nullptr;
    l.report = nullptr;
    l.traceEntry = nullptr;
    l.stack.Detach();
}

BOOL WINAPI SnaLinkMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) return Attach(instance);
    if (reason == DLL_PROCESS_DETACH) Detach();
    return TRUE;
}

}  // namespace

TV_MODULE_ENTRY(SnaLinkMain);
TV_MODULE_ORDINALS({2, "comm_SNA"}, {3, "comm_TimerDFT"}, {4, "Do_Int"});
