// The data link's hand-off, the notifications the caller answers with the
// pumps, the window-less timers and the check-code report.
#include "snalink_internal.h"

namespace sna {

namespace {

void Raise(std::atomic<BYTE>& count) {
    // Counts stop at 255: past that a re-post is as good as any other.
    BYTE v = count.load();
    // A failed exchange reloads v with the current count, so the limit of 255 is tested again
    // before each retry.
    while (v < 255 && !count.compare_exchange_weak(v, static_cast<BYTE>(v + 1))) {
    }
}

// One message is re-posted per call, and the count drops only after PostMessageA accepts it. A
// failed post leaves the count alone for the next tick. The re-post carries wParam 0, whatever the
// first attempt carried.
void RepostFromTick(Link& l, std::atomic<BYTE>& count, UINT message) {
    if (count.load() == 0) return;
    if (PostMessageA(l.window, message, 0, 0)) {
        BYTE v = count.load();
        while (v > 0 && !count.compare_exchange_weak(v, static_cast<BYTE>(v - 1))) {
        }
    }
}

void ReportCheck(Link& l, BYTE* sb) {
    Report(l, SNACORE_CHECK, Get16(sb + SB_CHECK_CODE), sb[SB_CHECK_CLASS]);
    sb[SB_CHECK_PRESENT] = 0;
}

void SlowTimer(Link& l) {
    // SetTimer repeats until it is killed, so killing it here makes the slow timer fire once per
    // start.
    KillTimer(nullptr, l.slow);
    l.slow = 0;
    l.timersRunning = false;
    Session* s0 = Get(l, 0);
    for (int i = 0; i < kSessions; ++i) {
        Session* s = l.sessions[i];
        if (!s || !s->inUse || !s->sendPermission) continue;
        s->sendPermission = 0;
        const bool active = s->linkType == 1 ? l.activeLu[s->luAddress % 255] != 0 : true;
        DWORD b = 0;
        if (!active) {
            // For an inactive LU this value says whether session 0 has been activated; for an
            // active one it is the session's own lastB.
            b = s0 && s0->activation ? 1 : 0;
        } else {
            b = s->lastB;
        }
        Report(l, SNACORE_SLOW_TIMER, static_cast<DWORD>(i), active ? 1 : 0, b);
    }
}

void Tick(Link& l) {
    // Guards against a tick that arrives while an earlier one is still inside a data link or core
    // call.
    if (l.tickBusy) return;
    l.tickBusy = true;
    Session* s0 = Get(l, 0);
    const int type = s0 ? s0->linkType : l.linkType;
    if (BYTE* sb = l.sb[type]) {
        if (sb[SB_CHECK_PRESENT]) ReportCheck(l, sb);
        if (type == 0 && sb[SB_TIMER10] == 0) {
            if (sb[SB_TIMER9] != 1 && ++l.tickCount >= 18) {
                l.tickCount = 0;
                DL(l, 0, 26149);
            }
            if (sb[SB_TIMER11] == 0 && (Status(sb) & 0x80)) DL(l, 0, 26179);
        }
    }
    RepostFromTick(l, l.repost4106, WM_SNA_INBOUND);
    RepostFromTick(l, l.repost4107, WM_SNA_OUTBOUND);
    l.tickBusy = false;
}

}  // namespace

bool PostCounted(Link& l, UINT message, WPARAM wParam) {
    if (PostMessageA(l.window, message, wParam, 0)) return true;
    Raise(message == WM_SNA_OUTBOUND ? l.repost4107 : l.repost4106);
    return false;
}

void Post4106(Link& l, WPARAM wParam) { PostCounted(l, WM_SNA_INBOUND, wParam); }
void Post4107(Link& l, WPARAM wParam) { PostCounted(l, WM_SNA_OUTBOUND, wParam); }

void StartSlowTimer(Link& l, UINT ms) {
    if (l.slow) KillTimer(nullptr, l.slow);
    // With no window, SetTimer ignores the id passed in and returns a new one. The old timer must
    // therefore be killed first, and the new id kept for comm_TimerDFT to compare.
    l.slow = SetTimer(nullptr, 0, ms, comm_TimerDFT);
}

void StartTick(Link& l) {
    if (l.tick) KillTimer(nullptr, l.tick);
    l.tick = SetTimer(nullptr, 0, kTickMs, comm_TimerDFT);
}

void KillTimers(Link& l) {
    if (l.tick) KillTimer(nullptr, l.tick);
    if (l.slow) KillTimer(nullptr, l.slow);
    l.tick = l.slow = 0;
}

}  // namespace sna

using namespace sna;

int Do_Int(int link) {
    Link& l = L();
    BYTE* sb = l.sb[link == 1 ? 1 : 0];
    if (!sb) return 0;
    const BYTE s = Status(sb);
    const WPARAM w = static_cast<WPARAM>(link);
    // Bit 0x40 wins over 0x20. With both set, only the outbound message is posted and 0x20 stays
    // set for a later call.
    if (s & 0x40) {
        PostCounted(l, WM_SNA_OUTBOUND, w);
    } else if (s & 0x20) {
        ClearStatus(sb, 0x20);
        if (!PostMessageA(l.window, WM_SNA_STATUS, w, 0)) Raise(l.repost4106);
    } else {
        PostCounted(l, WM_SNA_INBOUND, w);
    }
    ClearStatus(sb, 0x40);
    return 0;
}

void CALLBACK comm_TimerDFT(HWND, UINT, UINT_PTR id, DWORD) {
    Link& l = L();
    if (l.stopped) return;
    // A stopped timer has id 0 in the link, so zero must not count as a match.
    if (id != 0 && id == l.slow) {
        SlowTimer(l);
        return;
    }
    if (id != 0 && id == l.tick) Tick(l);
}
