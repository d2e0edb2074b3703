// The session-name service between processes: the test executable started
// again as helpers that register, rename, release, exit or get killed.
#include "sections.h"
#include "snstest.h"

#include <platform/internal/loop.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace snstest;
namespace sns = tvsessnames;

namespace {

// Runs the test executable as both sides of the session-name service. A test starts the same
// program again with TV_SNS_* variables set, and a static initialiser that sees TV_SNS_MODE turns
// that process into a holder, a manager or a stress worker. Each helper opens a window, registers,
// sets a named event and then pumps messages until it is killed or told to exit. The tests wait
// for that event, find helper windows by title and compare what the service reports with what the
// helpers did.
constexpr char kHelperClass[] = "SnsHelperWindow";
constexpr UINT kCount = WM_USER + 1;    // sent to a manager helper: WM_SNS_CHANGED seen so far
constexpr UINT kExit = WM_USER + 2;     // posted: the helper ends without releasing
constexpr UINT kRelease = WM_USER + 3;  // sent: the helper releases its handles

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// ---- Helpers --------------------------------------------------------------------------

int g_seen = 0;
// Handles of a holder or stress helper, kept so that one kRelease message can let go of them. It
// has to be defined above g_helperRan, whose initialiser fills it.
std::vector<SNS_HANDLE> g_handles;

LRESULT CALLBACK HelperProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SNS_CHANGED:
        ++g_seen;
        return 0;
    case kCount:
        return g_seen;
    case kExit:
        std::exit(0);
    case kRelease:
        for (SNS_HANDLE& s : g_handles) SNS_DllRelease(&s);
        return 1;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

HWND HelperWindow(const std::string& title) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HelperProc;
    wc.lpszClassName = kHelperClass;
    RegisterClassA(&wc);
    return CreateWindowExA(0, kHelperClass, title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           nullptr, nullptr);
}

// Opens the event by name and does not create it, so the starting process must have made it before
// the launch; otherwise the helper ends with an error code.
bool SignalReady() {
    HANDLE ready = OpenEvent(EVENT_MODIFY_STATE, FALSE, Env("TV_SNS_READY").c_str());
    return ready && SetEvent(ready);
}

void Loop() {
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
}

// TV_SNS_REGISTER: "kind:name,kind:name..." registered with the helper's
// window; a name starting with '!' is registered with a value that is no
// window (a name without an entry).
int RunHolder() {
    HWND w = HelperWindow(Env("TV_SNS_HELPER"));
    if (!w) return 2;
    std::string spec = Env("TV_SNS_REGISTER");
    SNS_SESSION last{};
    std::size_t pos = 0;
    while (pos < spec.size()) {
        // Takes one item up to the next comma or the end. With "3:AB,2:!Q" the first pass gets
        // "3:AB" (kind 3, name "AB") and moves to position 5; the second gets "2:!Q" (kind 2, name
        // "Q", no window).
        std::size_t end = spec.find(',', pos);
        if (end == std::string::npos) end = spec.size();
        const std::string item = spec.substr(pos, end - pos);
        pos = end + 1;
        const int kind = std::atoi(item.c_str());
        std::string name = item.substr(item.find(':') + 1);
        bool noWindow = !name.empty() && name[0] == '!';
        if (noWindow) name.erase(0, 1);
        SNS_HANDLE h = nullptr;
        if (!SNS_DllInit(&h)) return 3;
        g_handles.push_back(h);
        SNS_SESSION s = Record(kind, name.c_str(), w);
        if (noWindow) s.window = 0x7654321;
        SNS_DllSetSession(&s, h);
        // Status 2 still passes, because case r8 of the ordering test expects a holder to report
        // it; anything higher ends the helper before it signals.
        if (s.status > 2) return 4;
        last = s;
    }
    // TV_SNS_REPORT: the window's title tells the outcome of the last one.
    if (!Env("TV_SNS_REPORT").empty())
        SetWindowTextA(w, (Env("TV_SNS_HELPER") + " " + std::to_string(last.status) + " " + last.shortName).c_str());
    // Signals only once the title is final, so a test that looks for "r2 1 AB" right after Start
    // cannot meet the old title.
    if (!SignalReady()) return 5;
    Loop();
    return 0;
}

int RunManager() {
    HWND w = HelperWindow("manager");
    SNS_HANDLE h = nullptr;
    if (!w || !SNS_DllInit(&h)) return 2;
    SNS_SESSION s = Record(6, "", w);
    SNS_DllSetSession(&s, h);
    if (s.status != 0 || !SignalReady()) return 3;
    Loop();
    return 0;
}

// Registers, renames and releases `rounds` times, checking after every step
// that the granted name looks up to its own window; keeps the last
// registration. TV_SNS_KILL_ROUND: killed inside the lock in that round.
int RunStress() {
    const int rounds = std::atoi(Env("TV_SNS_ROUNDS").c_str());
    const int killRound = Env("TV_SNS_KILL_ROUND").empty() ? -1 : std::atoi(Env("TV_SNS_KILL_ROUND").c_str());
    // Static so that the hook, a lambda without captures, can read them. Without TV_SNS_KILL_ROUND
    // the kill round is -1, which the counter never equals.
    static int round = 0;
    static int killAt = killRound;
    sns::SetLockHookForTest([] {
        if (round == killAt) raise(SIGKILL);
    });
    HWND w = HelperWindow(Env("TV_SNS_HELPER"));
    std::mt19937 rng(static_cast<unsigned>(getpid()));
    auto randomName = [&](char* out) {
        out[0] = static_cast<char>('A' + rng() % 2);  // few names: many collisions
        out[1] = static_cast<char>('A' + rng() % 4);
        out[2] = 0;
    };
    // Asks for the granted name back through the same handle and compares windows, so a name that
    // has also gone to another process shows up as a different window. A record without a name has
    // nothing to look up and passes.
    auto check = [&](SNS_HANDLE h, const SNS_SESSION& s) {
        if (!s.shortName[0]) return true;
        SNS_SESSION q = Record(3, s.shortName, nullptr);
        SNS_DllGetSession(&q, h);
        return q.status == 0 && q.window == s.window;
    };
    SNS_HANDLE h = nullptr;
    for (round = 0; round < rounds; ++round) {
        if (!SNS_DllInit(&h)) return 2;
        char name[3];
        randomName(name);
        SNS_SESSION s = Record(3, name, w);
        SNS_DllSetSession(&s, h);
        if (s.status > 1 || !check(h, s)) return 3;
        randomName(name);
        SNS_SESSION r = Record(3, name, w);
        SNS_DllSetSession(&r, h);
        if (r.status > 1 || !check(h, r)) return 4;
        // The last round leaves its registration in place, so each surviving worker ends with one
        // name for the test to count.
        if (round + 1 < rounds) SNS_DllRelease(&h);
    }
    g_handles.push_back(h);
    if (!SignalReady()) return 5;
    Loop();
    return 0;
}

// Runs during static initialisation, so a helper never gets as far as main and the test runner;
// _exit then leaves without static destructors or exit handlers. In the test process no mode is
// set and this just returns false.
[[maybe_unused]] const bool g_helperRan = [] {
    const std::string mode = Env("TV_SNS_MODE");
    if (mode == "hold") _exit(RunHolder());
    if (mode == "manager") _exit(RunManager());
    if (mode == "stress") _exit(RunStress());
    return false;
}();

// ---- The test's side ------------------------------------------------------------------

class SessionNamesAcrossProcesses : public ::testing::Test {
protected:
    void TearDown() override {
        for (pid_t p : pids_) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
        if (lister_) SNS_DllRelease(&lister_);
    }

    // Starts a helper and waits until it is ready; its pid.
    pid_t Start(const std::string& mode, const std::string& id, std::vector<std::string> env = {}) {
        const std::string event = "sns-ready-" + id;
        // Manual-reset and created before the launch, so the helper can open it and a signal given
        // before the wait begins is not lost. Helpers running together need different ids, as the
        // id names the event.
        HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, event.c_str());
        env.push_back("TV_SNS_MODE=" + mode);
        env.push_back("TV_SNS_HELPER=" + id);
        env.push_back("TV_SNS_READY=" + event);
        pid_t pid = tvtest::StartSelf(env);
        pids_.push_back(pid);
        EXPECT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0) << id;
        CloseHandle(ready);
        return pid;
    }

    void Kill(pid_t pid) {
        kill(pid, SIGKILL);
        // Waits for the end, so the caller may rely on the process being gone. Taking the pid off
        // the list keeps TearDown from signalling a number the system may have reused.
        waitpid(pid, nullptr, 0);
        std::erase(pids_, pid);
    }

    SNS_HANDLE Lister() {
        if (!lister_) SNS_DllInit(&lister_);
        return lister_;
    }

    // Drains this thread's messages before each check and gives up after 500 rounds. The extra
    // check at the end still counts a condition met during the final poll.
    static bool PumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 500; ++i) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            if (done()) return true;
            platform::loop::PollDescriptors(10);
        }
        return done();
    }

    std::vector<pid_t> pids_;
    SNS_HANDLE lister_ = nullptr;
};

TEST_F(SessionNamesAcrossProcesses, ManagerInAnotherProcessHearsEachChangeOnce) {
    Start("manager", "m");
    HWND manager = FindWindowA(kHelperClass, "manager");
    ASSERT_TRUE(manager);
    auto count = [&] { return SendMessageA(manager, kCount, 0, 0); };
    ASSERT_TRUE(PumpUntil([&] { return count() == 1; }));  // its own registration

    HWND w = MakeWindow(), w2 = MakeWindow();
    SNS_HANDLE h = nullptr;
    SNS_DllInit(&h);
    SNS_SESSION s = Record(3, "AA", w);
    SNS_DllSetSession(&s, h);
    EXPECT_TRUE(PumpUntil([&] { return count() == 2; }));
    SNS_DllSetSession(&s, h);  // unchanged: nothing posted
    SNS_SESSION moved = Record(3, "AA", w2);
    SNS_DllSetSession(&moved, h);
    EXPECT_TRUE(PumpUntil([&] { return count() >= 3; }));
    SNS_DllRelease(&h);
    // Posts from one process arrive in order: the release's comes last.
    EXPECT_TRUE(PumpUntil([&] { return count() >= 4; }));
    // Expected notices: 1 for the manager itself, 2 for AA, 3 for the move to w2, 4 for the
    // release. Had the unchanged registration posted one too, the total would be 5, which the
    // checks with >= let through to here.
    EXPECT_EQ(count(), 4);
    DestroyWindow(w);
    DestroyWindow(w2);
}

TEST_F(SessionNamesAcrossProcesses, ProcessesGetNamesInOrderAndFindEachOther) {
    // Sessions of this process hold AC..AP; each row is a program of its own.
    std::vector<SNS_HANDLE> mine;
    std::vector<HWND> windows;
    for (int i = 0; i < 14; ++i) {
        char name[3] = {'A', static_cast<char>('C' + i), 0};
        SNS_HANDLE h = nullptr;
        SNS_DllInit(&h);
        windows.push_back(MakeWindow());
        SNS_SESSION s = Record(3, name, windows.back());
        SNS_DllSetSession(&s, h);
        ASSERT_STREQ(s.shortName, name);
        mine.push_back(h);
    }
    struct Case {
        const char* id;
        const char* spec;
        const char* outcome;  // status and granted name
    };
    // AC to AP are held by this process. r1 gets AA; r2 asks for AA and gets the next free pair,
    // AB; r3 finds AQ free; r4 asks for AA, finds everything up to AQ taken and gets AR. Kinds 1
    // and 2 draw on the same letters, so r6 cannot have the A of r5 and gets B.
    const Case cases[] = {
        {"r1", "3:AA", "0 AA"}, {"r2", "3:AA", "1 AB"}, {"r3", "3:AQ", "0 AQ"}, {"r4", "3:AA", "1 AR"},
        {"r5", "1:A", "0 A"},   {"r6", "2:A", "1 B"},   {"r7", "2:C", "0 C"},   {"r8", "0:AZ", "2 AZ"},
    };
    for (const Case& c : cases) {
        Start("hold", c.id, {std::string("TV_SNS_REGISTER=") + c.spec, "TV_SNS_REPORT=1"});
        EXPECT_TRUE(FindWindowA(kHelperClass, (std::string(c.id) + " " + c.outcome).c_str())) << c.id;
    }
    // Each finds the others by name and by window.
    HWND r1 = FindWindowA(kHelperClass, "r1 0 AA");
    SNS_SESSION q = Record(3, "AA", nullptr);
    SNS_DllGetSession(&q, Lister());
    EXPECT_EQ(q.status, 0);
    EXPECT_EQ(ToHwnd(q.window), r1);
    q = Record(3, "", FindWindowA(kHelperClass, "r4 1 AR"));
    SNS_DllGetSession(&q, Lister());
    EXPECT_EQ(q.status, 0);
    EXPECT_STREQ(q.shortName, "AR");
    q = Record(2, "", FindWindowA(kHelperClass, "r6 1 B"));
    SNS_DllGetSession(&q, Lister());
    EXPECT_STREQ(q.shortName, "B");
    for (SNS_HANDLE& h : mine) SNS_DllRelease(&h);
    for (HWND w : windows) DestroyWindow(w);
}

TEST_F(SessionNamesAcrossProcesses, WithEveryHolderGoneTheSectionsStartAfresh) {
    const pid_t pid = Start("hold", "h1", {"TV_SNS_REGISTER=1:C,3:AB,2:!Q"});
    SNS_HANDLE l = Lister();
    // The free letters: C and Q are missing, held with kinds 1 and 2. The words checked next show
    // these kinds at the letters' positions, 2 for C and 16 for Q.
    EXPECT_EQ(ListText(l, 1, 1), "ABDEFGHIJKLMNOPRSTUVWXYZ");
    EXPECT_EQ(TerminalWord(l, 2), 1);
    EXPECT_EQ(TerminalWord(l, 16), 2);  // "Q": claimed, though its window is none
    EXPECT_EQ(ListText(l, 3, 6), "AB");
    HWND w = FindWindowA(kHelperClass, "h1");
    ASSERT_TRUE(w);
    PostMessageA(w, kExit, 0, 0);  // ends without releasing
    int status = -1;
    // The exit must be complete before the lists are read again. The pid is reaped here, so it
    // also has to leave the list that TearDown kills from.
    waitpid(pid, &status, 0);
    std::erase(pids_, pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(ListText(l, 1, 1), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    std::int16_t words[26];
    List(l, 0, 3, words);
    for (std::int16_t v : words) EXPECT_EQ(v, 0);
    // ListText gives "\x7f" when no answer is written, so an empty text proves that a list came
    // back without names.
    EXPECT_EQ(ListText(l, 3, 6), "");
    EXPECT_EQ(ListText(l, 3, 5), "AA");
}

TEST_F(SessionNamesAcrossProcesses, KilledHoldersNameGoesToTheNextAsker) {
    const pid_t pid = Start("hold", "k1", {"TV_SNS_REGISTER=3:AA", "TARVIC_WINDOW_TAG=40"});
    HWND old = FindWindowA(kHelperClass, "k1");
    ASSERT_TRUE(old);
    EXPECT_EQ(ListText(Lister(), 3, 6), "AA");
    Kill(pid);

    HWND mine = MakeWindow();
    SNS_HANDLE h = nullptr;
    SNS_DllInit(&h);
    SNS_SESSION s = Record(3, "AA", mine);
    SNS_DllSetSession(&s, h);
    EXPECT_EQ(s.status, 0);
    EXPECT_STREQ(s.shortName, "AA");
    SNS_SESSION q = Record(3, "", old);
    SNS_DllGetSession(&q, h);
    EXPECT_EQ(q.status, 4);

    // The killed holder's handle stays no window, even once another process has its tag.
    Start("hold", "k2", {"TV_SNS_REGISTER=3:AB", "TARVIC_WINDOW_TAG=40"});
    HWND next = FindWindowA(kHelperClass, "k2");
    ASSERT_TRUE(next);
    // Both helpers got the same tag, so the bits from 24 upwards agree. That gives the next checks
    // their point: a handle judged by its tag alone would pass as a window again.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(next) >> 24, reinterpret_cast<std::uintptr_t>(old) >> 24);
    EXPECT_FALSE(IsWindow(old));
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(old, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SNS_DllRelease(&h);
    DestroyWindow(mine);
}

TEST_F(SessionNamesAcrossProcesses, ManyProcessesRegisteringAtOnceKeepTheTablesConsistent) {
    constexpr int kHelpers = 8;
    // One more is killed while it holds the lock; the others must not wait for it.
    std::vector<std::thread> starters;
    std::vector<std::string> ids;
    for (int i = 0; i < kHelpers; ++i) ids.push_back("s" + std::to_string(i));
    // Start would wait for each helper in turn. Here the events are made first and the workers
    // launched without waiting, so that their rounds overlap.
    std::vector<HANDLE> events;
    for (const std::string& id : ids) events.push_back(CreateEvent(nullptr, TRUE, FALSE, ("sns-ready-" + id).c_str()));
    for (const std::string& id : ids)
        pids_.push_back(tvtest::StartSelf({"TV_SNS_MODE=stress", "TV_SNS_HELPER=" + id, "TV_SNS_READY=sns-ready-" + id,
                                           "TV_SNS_ROUNDS=200"}));
    // Kept out of pids_, because it is reaped just below and TearDown must not signal its pid
    // afterwards.
    const pid_t victim = tvtest::StartSelf({"TV_SNS_MODE=stress", "TV_SNS_HELPER=victim", "TV_SNS_READY=sns-ready-v",
                                            "TV_SNS_ROUNDS=200", "TV_SNS_KILL_ROUND=20"});
    int victimStatus = 0;
    waitpid(victim, &victimStatus, 0);
    EXPECT_TRUE(WIFSIGNALED(victimStatus));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(WaitForSingleObject(events[i], 120000), WAIT_OBJECT_0) << ids[i];
        CloseHandle(events[i]);
    }
    for (pid_t p : pids_) {
        int status = 0;
        // With WNOHANG, 0 means the child is still running; a worker whose own check failed would
        // have exited with its code.
        EXPECT_EQ(waitpid(p, &status, WNOHANG), 0) << "a helper ended early, status " << status;
    }

    // A scan clears whatever the killed one left; then read the sections as they are.
    std::vector<std::uint32_t> wins(121);
    List(Lister(), 0, 2, wins.data());
    HANDLE pm = OpenFileMapping(FILE_MAP_READ, FALSE, sns::kTelnNames);
    HANDLE cm = OpenFileMapping(FILE_MAP_READ, FALSE, sns::kClients);
    ASSERT_TRUE(pm && cm);
    auto* pool = static_cast<const std::uint8_t*>(MapViewOfFile(pm, FILE_MAP_READ, 0, 0, sns::kTelnNamesSize));
    auto* entries = static_cast<const sns::ClientEntry*>(MapViewOfFile(cm, FILE_MAP_READ, 0, 0, sns::kClientsSize));
    ASSERT_TRUE(pool && entries);
    std::multiset<std::string> names;
    int live = 0;
    for (int i = 0; i < sns::kEntries; ++i) {
        if (!entries[i].window) continue;
        ++live;
        EXPECT_TRUE(IsWindow(ToHwnd(entries[i].window)));
        names.insert(std::string(entries[i].shortName, strnlen(entries[i].shortName, 5)));
    }
    EXPECT_EQ(live, kHelpers);
    for (const std::string& n : names) EXPECT_EQ(names.count(n), 1u) << n;
    int taken = 0;
    for (int i = 0; i < sns::kPairs; ++i) {
        if (pool[i] != sns::kTaken) continue;
        ++taken;
        // Turns the table index into its pair: 0 is AA, 27 is BB, 28 is BC. Each taken mark must
        // match exactly one live entry; with both totals equal to kHelpers, no mark lacks a holder
        // and no holder lacks a mark.
        const char n[3] = {static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26), 0};
        EXPECT_EQ(names.count(n), 1u) << n;
    }
    EXPECT_EQ(taken, kHelpers);
    UnmapViewOfFile(pool);
    UnmapViewOfFile(entries);
    CloseHandle(pm);
    CloseHandle(cm);
}

}  // namespace
