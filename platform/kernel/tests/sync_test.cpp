/*
 * Checks the Win32-style events, mutexes, semaphores and waits from three sides: threads of one
 * process, forked children, and helper programs started separately. Objects meet by name, so a
 * child opens what the parent created, reports through its exit code, and the parent then checks
 * the state left behind. Where a child must first reach a certain point, it sets a manual-reset
 * event that the parent waits for before it goes on. Later tests put a hand-made waitable object
 * and a plain descriptor into the same waits, to cover what is not an ordinary event, mutex or
 * semaphore.
 */
#include <platform/kernel.h>
#include <platform/sync.h>

#include "children.h"
#include "helperprocess.h"
#include "kernel/handles.h"
#include "kernel/waitable.h"

#include <tvtest/sandbox.h>

#include <atomic>
#include <sys/eventfd.h>
#include <gtest/gtest.h>
#include <thread>

using synctest::JoinChild;
using synctest::kPatience;
using synctest::StartChild;

namespace {

// Closes its handles at the end of a test.
struct Handles {
    ~Handles() {
        for (HANDLE h : list) CloseHandle(h);
    }
    // Passes the handle through unchanged, null included, so a call can be wrapped and its result
    // still tested. Tests read GetLastError() after this returns, so nothing here may set the last
    // error.
    HANDLE Add(HANDLE h) {
        if (h) list.push_back(h);
        return h;
    }
    std::vector<HANDLE> list;
};

}  // namespace

TEST(NamedObjects, CreateOpensAnExistingNameAndSaysSo) {
    Handles h;
    // A stale error is planted first: the 0 expected below then shows that a successful creation
    // clears it, not that it was 0 all along.
    SetLastError(1234);
    HANDLE first = h.Add(CreateEvent(nullptr, TRUE, FALSE, "Rules.Event"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    HANDLE second = h.Add(CreateEvent(nullptr, FALSE, TRUE, "Rules.Event"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The second call opened the first event: its arguments were ignored.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    // Set through one handle and seen through the other: both refer to one state. The two waits in
    // a row then tell manual reset from the auto reset that the second call asked for.
    ASSERT_TRUE(SetEvent(first));
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // manual reset, as created

    // Both prefixes lead to the object that was created without one, so the prefix is not part of
    // what tells two names apart.
    HANDLE prefixed = h.Add(OpenEvent(EVENT_ALL_ACCESS, FALSE, "Global\\Rules.Event"));
    EXPECT_NE(prefixed, nullptr);
    HANDLE local = h.Add(CreateEvent(nullptr, TRUE, FALSE, "Local\\Rules.Event"));
    EXPECT_NE(local, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    // Names are case-sensitive, as kernel object names are.
    HANDLE other = h.Add(CreateEvent(nullptr, TRUE, FALSE, "RULES.EVENT"));
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(GetLastError(), 0u);

    // Unnamed objects are always new.
    h.Add(CreateMutex(nullptr, FALSE, nullptr));
    EXPECT_EQ(GetLastError(), 0u);
    h.Add(CreateMutex(nullptr, FALSE, ""));
    EXPECT_EQ(GetLastError(), 0u);
}

TEST(NamedObjects, OpenAndCreateErrors) {
    Handles h;
    h.Add(CreateMutex(nullptr, FALSE, "Errors.Mutex"));
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. They reach the
        // mutex above by its name, so it must stay open in h until the loop is done.
        HANDLE (*call)();
        DWORD error;
    } cases[] = {
        {"open missing mutex", [] { return OpenMutex(SYNCHRONIZE, FALSE, "Errors.Missing"); }, ERROR_FILE_NOT_FOUND},
        {"open missing event", [] { return OpenEvent(SYNCHRONIZE, FALSE, "Errors.Missing"); }, ERROR_FILE_NOT_FOUND},
        {"open missing semaphore", [] { return OpenSemaphore(SYNCHRONIZE, FALSE, "Errors.Missing"); },
         ERROR_FILE_NOT_FOUND},
        {"open missing mapping", [] { return OpenFileMapping(FILE_MAP_READ, FALSE, "Errors.Missing"); },
         ERROR_FILE_NOT_FOUND},
        {"event under a mutex's name", [] { return CreateEvent(nullptr, TRUE, FALSE, "Errors.Mutex"); },
         ERROR_INVALID_HANDLE},
        {"semaphore under a mutex's name", [] { return CreateSemaphore(nullptr, 1, 1, "Errors.Mutex"); },
         ERROR_INVALID_HANDLE},
        {"mapping under a mutex's name",
         [] { return CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "Errors.Mutex"); },
         ERROR_INVALID_HANDLE},
        {"open a mutex as an event", [] { return OpenEvent(SYNCHRONIZE, FALSE, "Errors.Mutex"); },
         ERROR_INVALID_HANDLE},
        {"open without a name", [] { return OpenMutex(SYNCHRONIZE, FALSE, nullptr); }, ERROR_INVALID_PARAMETER},
        {"semaphore initial above maximum", [] { return CreateSemaphore(nullptr, 2, 1, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"semaphore maximum 0", [] { return CreateSemaphore(nullptr, 0, 0, nullptr); }, ERROR_INVALID_PARAMETER},
        {"name too long", [] { return CreateMutex(nullptr, FALSE, std::string(300, 'n').c_str()); },
         ERROR_FILENAME_EXCED_RANGE},
    };
    for (const auto& c : cases) {
        // Several neighbouring cases expect the same code. Without this reset, a call that failed
        // without setting an error would pass on the code left by the case before it.
        SetLastError(0);
        HANDLE got = c.call();
        EXPECT_EQ(got, nullptr) << c.what;
        // An object created by mistake is closed at once, so that its name cannot change the
        // outcome of a later case.
        if (got) CloseHandle(got);
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST(NamedObjects, AnotherProcessOpensTheSameObject) {
    Handles h;
    HANDLE sem = h.Add(CreateSemaphore(nullptr, 0, 5, "Cross.Semaphore"));
    ASSERT_NE(sem, nullptr);
    // Each failing step has its own exit code, so the value of rc tells which one went wrong. The
    // child's own expectations could not be counted by the parent's test run.
    const int rc = tvtest::RunInChild([] {
        HANDLE s = CreateSemaphore(nullptr, 0, 5, "Cross.Semaphore");
        if (!s || GetLastError() != ERROR_ALREADY_EXISTS) return 1;
        LONG previous = -1;
        if (!ReleaseSemaphore(s, 2, &previous) || previous != 0) return 2;
        return CloseHandle(s) ? 0 : 3;
    });
    EXPECT_EQ(rc, 0);
    // The child raised the count from 0 to 2 and ended. Posts are not undone by the end of the
    // process that made them, so this release finds 2 and leaves 3, within the maximum of 5.
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(sem, 1, &previous));
    EXPECT_EQ(previous, 2);
}

TEST(Semaphore, CountsAndRefusesTooManyPosts) {
    Handles h;
    // Starts at 1 of at most 2. The first wait takes it to 0, the second finds nothing, and the
    // release of 2 fills it, reporting the 0 it found.
    HANDLE s = h.Add(CreateSemaphore(nullptr, 1, 2, nullptr));
    LONG previous = -1;
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    SetLastError(0);
    // One more would make 3 of 2, so the release is refused as a whole. The count stays at 2,
    // which the two successful waits at the end confirm.
    EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    // Adding 0 would fit even in a full semaphore: it is the argument itself that is refused, with
    // a different error from the one above.
    EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
}

TEST(Semaphore, ReleaseInAnotherProcessWakesAWaiter) {
    Handles h;
    HANDLE s = h.Add(CreateSemaphore(nullptr, 0, 1, "Wake.Semaphore"));
    HANDLE ready = h.Add(CreateEvent(nullptr, TRUE, FALSE, "Wake.Ready"));
    const pid_t child = StartChild([] {
        HANDLE cs = OpenSemaphore(SEMAPHORE_ALL_ACCESS, FALSE, "Wake.Semaphore");
        HANDLE r = OpenEvent(EVENT_ALL_ACCESS, FALSE, "Wake.Ready");
        if (!cs || !r) return 1;
        SetEvent(r);
        return WaitForSingleObject(cs, kPatience) == WAIT_OBJECT_0 ? 0 : 2;
    });
    // Passing this point means the child has opened both objects, so it cannot miss the
    // semaphore's name. A timeout here ends the test before the release.
    ASSERT_EQ(WaitForSingleObject(ready, kPatience), WAIT_OBJECT_0);
    usleep(20000);  // most likely blocked by now; either way it must get the count
    EXPECT_TRUE(ReleaseSemaphore(s, 1, nullptr));
    // The join has to come before the last wait, since the child's count returns through its end.
    // The maximum is 1, so the wait below can succeed only if that count really came back.
    EXPECT_EQ(JoinChild(child), 0);
    // The child ended holding the count it took: it is given back.
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
}

TEST(Semaphore, CountHeldByAKilledProcessComesBack) {
    Handles h;
    HANDLE s = h.Add(CreateSemaphore(nullptr, 1, 1, "Dead.Semaphore"));
    HANDLE held = h.Add(CreateEvent(nullptr, TRUE, FALSE, "Dead.SemHeld"));
    const pid_t child = StartChild([] {
        HANDLE cs = OpenSemaphore(SEMAPHORE_ALL_ACCESS, FALSE, "Dead.Semaphore");
        if (!cs || WaitForSingleObject(cs, kPatience) != WAIT_OBJECT_0) return 1;
        // Set only after the count was taken, so that the parent's wait of 0 ms must find the
        // semaphore empty. The child then stays in pause() and ends only by a signal.
        SetEvent(OpenEvent(EVENT_ALL_ACCESS, FALSE, "Dead.SemHeld"));
        pause();
        return 0;
    });
    // Stands before the first ASSERT, because a failing ASSERT leaves the test at once while the
    // child is still sitting in pause().
    synctest::ChildGuard guard{child};
    ASSERT_EQ(WaitForSingleObject(held, kPatience), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    kill(child, SIGKILL);
    // The wait has a time limit above 0 because kill() only sends the signal: the child may still
    // be alive when it returns.
    EXPECT_EQ(WaitForSingleObject(s, kPatience), WAIT_OBJECT_0);
    // A child ended by a signal is reported as 128 plus the signal's number, here 128 + 9 = 137,
    // which keeps it apart from the small exit codes the child returns itself.
    EXPECT_EQ(JoinChild(child), 128 + SIGKILL);
    // Given back once only, and never above the maximum.
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
}

TEST(Event, ManualAndAutoReset) {
    Handles h;
    HANDLE manual = h.Add(CreateEvent(nullptr, TRUE, TRUE, nullptr));
    HANDLE automatic = h.Add(CreateEvent(nullptr, FALSE, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(automatic));
    // The second set adds nothing: an event holds a state and not a count, so one wait uses up
    // both sets and the next one times out.
    EXPECT_TRUE(SetEvent(automatic));
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    // A pulse with nobody waiting leaves the event reset.
    EXPECT_TRUE(PulseEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    SetLastError(0);
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Event, PulseReleasesTheThreadsWaitingAtThatMoment) {
    Handles h;
    HANDLE e = h.Add(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            // A waiter that runs out of patience is not counted but still ends, so the joins below
            // return even when the pulses fail to reach it.
            if (WaitForSingleObject(e, kPatience) == WAIT_OBJECT_0) ++released;
        });
    }
    // Pulse until all three have been let through: a pulse only releases
    // threads already blocked.
    for (int i = 0; i < 1000 && released < 3; ++i) {
        // The event is reset again after each pulse, so a thread that begins to wait between two
        // pulses needs the next one. Up to 1000 rounds with 2 ms between them give slow threads
        // about two seconds or more to start.
        PulseEvent(e);
        usleep(2000);
    }
    for (auto& t : waiters) t.join();
    EXPECT_EQ(released, 3);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
}

TEST(Event, SetInAnotherProcessWakesAWaiter) {
    Handles h;
    HANDLE e = h.Add(CreateEvent(nullptr, FALSE, FALSE, "Wake.Event"));
    const pid_t child = StartChild([] {
        // Gives the parent time to block first, so that the set has to wake it. If the parent is
        // late, the event stays set until its wait, and the test still holds.
        usleep(20000);
        // The right to change the state is enough for SetEvent; the child does not ask for the
        // right to wait.
        HANDLE ce = OpenEvent(EVENT_MODIFY_STATE, FALSE, "Wake.Event");
        return ce && SetEvent(ce) ? 0 : 1;
    });
    EXPECT_EQ(WaitForSingleObject(e, kPatience), WAIT_OBJECT_0);
    EXPECT_EQ(JoinChild(child), 0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // auto reset
}

TEST(Wait, TimesOutAndReportsBadArguments) {
    Handles h;
    HANDLE e = h.Add(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e, 30), WAIT_TIMEOUT);
    HANDLE two[2] = {e, e};
    // The same handle twice is accepted when any one object will do; only the wait for all, at the
    // end of this test, refuses it.
    EXPECT_EQ(WaitForMultipleObjects(2, two, FALSE, 30), WAIT_TIMEOUT);

    SetLastError(0);
    // A number that no call gave out must be reported as a bad handle and not followed as a
    // pointer.
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x7654), 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A mapping is a valid handle of a kind that cannot be waited for, and it gives the same error
    // as a handle that does not exist.
    HANDLE mapping = h.Add(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, nullptr));
    EXPECT_EQ(WaitForSingleObject(mapping, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForMultipleObjects(0, two, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The array holds two handles while the count claims 65, so the count must be checked before
    // any handle is read.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, two, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WaitForMultipleObjects(2, two, TRUE, 0), WAIT_FAILED);  // the same object twice
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Wait, AnyGivesTheLowestSignalledIndex) {
    Handles h;
    HANDLE e[3];
    for (auto& x : e) x = h.Add(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    // Set in falling order on purpose: the answer 1 before 2 then follows the position in the list
    // and not the order of the sets. Each wait resets only the event it reports, so the other is
    // left for the next wait.
    SetEvent(e[2]);
    SetEvent(e[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_TIMEOUT);

    std::thread setter([&] {
        usleep(20000);
        SetEvent(e[0]);
    });
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, kPatience), WAIT_OBJECT_0);
    setter.join();
}

TEST(Wait, AllTakesEverythingAtOnceOrNothing) {
    Handles h;
    HANDLE sem = h.Add(CreateSemaphore(nullptr, 1, 1, nullptr));
    HANDLE ev = h.Add(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    HANDLE both[2] = {sem, ev};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    // The semaphore was not taken by the failed wait.
    LONG previous = -1;
    // The semaphore is full at 1 of 1, so a refused release is the proof: had the failed wait kept
    // the count, this release would have succeeded.
    EXPECT_FALSE(ReleaseSemaphore(sem, 1, &previous));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));

    std::thread setter([&] {
        usleep(20000);
        SetEvent(ev);
    });
    // Success for all objects is reported as WAIT_OBJECT_0, whichever came last. Both are taken
    // together, so the two single waits below find nothing.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, kPatience), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
}

TEST(Mutex, RecursiveOwnershipAndReleaseByOthers) {
    Handles h;
    // Creation gives this thread the first level of ownership and the wait below the second. Two
    // releases are therefore needed, and the third fails because nothing is owned any more.
    HANDLE m = h.Add(CreateMutex(nullptr, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    std::thread other([&] {
        // Ownership belongs to the thread and not to the process, so another thread can neither
        // take nor release the mutex, though it uses the same handle.
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
        SetLastError(0);
        EXPECT_FALSE(ReleaseMutex(m));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    });
    other.join();
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    std::thread taker([&] {
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
        // Released before the thread ends; otherwise the mutex would be left abandoned instead of
        // free.
        EXPECT_TRUE(ReleaseMutex(m));
    });
    taker.join();
}

TEST(Mutex, OwnerKilledMeansAbandonedNotAHang) {
    Handles h;
    HANDLE m = h.Add(CreateMutex(nullptr, FALSE, "Dead.Mutex"));
    HANDLE held = h.Add(CreateEvent(nullptr, TRUE, FALSE, "Dead.MutexHeld"));
    const pid_t child = StartChild([] {
        HANDLE cm = CreateMutex(nullptr, TRUE, "Dead.Mutex");  // exists: not owned by this call
        if (!cm || GetLastError() != ERROR_ALREADY_EXISTS) return 1;
        if (WaitForSingleObject(cm, kPatience) != WAIT_OBJECT_0) return 2;
        SetEvent(OpenEvent(EVENT_ALL_ACCESS, FALSE, "Dead.MutexHeld"));
        pause();
        return 0;
    });
    synctest::ChildGuard guard{child};
    ASSERT_EQ(WaitForSingleObject(held, kPatience), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
    kill(child, SIGKILL);
    // Not reaped yet: a zombie holds nothing.
    EXPECT_EQ(WaitForSingleObject(m, kPatience), WAIT_ABANDONED);
    EXPECT_EQ(JoinChild(child), 128 + SIGKILL);
    // Ours now, and no longer abandoned.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    // Two releases, since the abandoned wait gave ownership just as a normal one does and the wait
    // after it added a second level.
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    std::thread other([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); });
    other.join();  // that thread ended owning it
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    std::thread again([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); });
    again.join();
    // The first event is manual reset and still set by the dead child, so only the mutex is
    // special here. The result adds its position to WAIT_ABANDONED_0: index 1 gives
    // WAIT_ABANDONED_0 + 1.
    HANDLE list[2] = {held, m};
    EXPECT_EQ(WaitForMultipleObjects(2, list, TRUE, kPatience), WAIT_ABANDONED_0 + 1);
    EXPECT_TRUE(ReleaseMutex(m));
}

TEST(Mutex, AThreadThatEndsOwningItAbandonsItBeforeItsJoinReturns) {
    // The system may still list a joined thread for a moment; a wait that
    // gives up at once must not mistake it for the owner. Many rounds, as
    // that moment comes only now and then.
    Handles h;
    HANDLE taken = h.Add(CreateMutex(nullptr, FALSE, "Ended.Mutex"));
    ASSERT_NE(taken, nullptr);
    int abandoned = 0;
    constexpr int kRounds = 400;
    for (int i = 0; i < kRounds; ++i) {
        // Even rounds: owned by a wait; odd rounds: owned from its creation.
        HANDLE m = taken;
        std::thread owner([&] {
            if (i % 2 == 0) {
                EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
            } else {
                // Written through the reference into the round's own variable; the join below
                // makes the new handle visible to the main thread.
                m = CreateMutex(nullptr, TRUE, nullptr);
            }
        });
        owner.join();
        ASSERT_NE(m, nullptr);
        abandoned += WaitForSingleObject(m, 0) == WAIT_ABANDONED;
        // The abandoned wait made this thread the owner. Without the release, the owner thread of
        // the next even round could not take the shared mutex with its wait of 0 ms.
        ReleaseMutex(m);
        // Only the unnamed mutex of an odd round is closed here; the shared one belongs to h and
        // is needed in later rounds.
        if (m != taken) CloseHandle(m);
    }
    EXPECT_EQ(abandoned, kRounds);
}

TEST(Mutex, SeparateProcessKilledWhileOwningIt) {
    Handles h;
    HANDLE m = h.Add(CreateMutex(nullptr, FALSE, "Killed.Mutex"));
    HANDLE held = h.Add(CreateEvent(nullptr, TRUE, FALSE, "Killed.Held"));
    // The helper is told the names of the mutex and of the event. It inherits no handles that the
    // test relies on, so the two sides meet by name alone.
    const pid_t helper = synctest::StartHelper("hold-mutex Killed.Mutex Killed.Held");
    ASSERT_GT(helper, 0);
    synctest::ChildGuard guard{helper};
    ASSERT_EQ(WaitForSingleObject(held, kPatience), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 50), WAIT_TIMEOUT);
    // The kill comes from a second thread because this one has to be inside the wait when the
    // owner dies.
    std::thread killer([helper] {
        usleep(20000);
        kill(helper, SIGKILL);
    });
    // Blocked when the owner dies: woken by its end, not left hanging.
    EXPECT_EQ(WaitForSingleObject(m, kPatience), WAIT_ABANDONED);
    killer.join();
    EXPECT_EQ(JoinChild(helper), 128 + SIGKILL);
    EXPECT_TRUE(ReleaseMutex(m));
}

TEST(NamedObjects, LocksKeepSeparateProcessesFromLosingUpdates) {
    // A semaphore with a maximum of 1 admits one holder at a time just as a mutex does, so both
    // kinds must protect the same counter. The kind is part of each name, which keeps the two
    // passes apart.
    for (const char* kind : {"mutex", "semaphore"}) {
        Handles h;
        const std::string tag = kind;
        HANDLE map = h.Add(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, ("Locked.Map." + tag).c_str()));
        HANDLE lock = h.Add(tag == "mutex" ? CreateMutex(nullptr, FALSE, ("Locked." + tag).c_str())
                                           : CreateSemaphore(nullptr, 1, 1, ("Locked." + tag).c_str()));
        // Manual reset, so that a single set starts all three helpers, including one that reaches
        // its wait only after the set.
        HANDLE go = h.Add(CreateEvent(nullptr, TRUE, FALSE, ("Locked.Go." + tag).c_str()));
        ASSERT_TRUE(map && lock && go);
        constexpr int kRounds = 300;
        const std::string action = "locked-count Locked.Map." + tag + " " + tag + " Locked." + tag + " " +
                                   std::to_string(kRounds) + " Locked.Go." + tag;
        pid_t helpers[3];
        for (pid_t& p : helpers) {
            p = synctest::StartHelper(action);
            ASSERT_GT(p, 0);
        }
        SetEvent(go);
        for (pid_t p : helpers) EXPECT_EQ(JoinChild(p), 0) << kind;
        auto* counter = static_cast<LONG*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0));
        ASSERT_NE(counter, nullptr);
        // Three helpers with 300 rounds each must give 900. Two that read the same old value would
        // both write the same new one, and the sum would fall short.
        EXPECT_EQ(*counter, 3 * kRounds) << kind;
        UnmapViewOfFile(counter);
    }
}

TEST(NamedObjects, ForkedChildClosingAnInheritedHandleLeavesTheParentsObject) {
    // Kept out of Handles because the close in the child and the close in the parent are
    // themselves what is tested here.
    HANDLE e = CreateEvent(nullptr, TRUE, TRUE, "Inherited.Event");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(tvtest::RunInChild([e] {
        if (WaitForSingleObject(e, 0) != WAIT_OBJECT_0) return 1;  // the child can use it
        return CloseHandle(e) ? 0 : 2;
    }), 0);
    // Opening by name proves that the object still counts the parent as a holder after the child
    // closed its inherited copy.
    HANDLE again = OpenEvent(SYNCHRONIZE, FALSE, "Inherited.Event");
    EXPECT_NE(again, nullptr);
    CloseHandle(again);
    CloseHandle(e);
}

TEST(Event, PulseOfAnAutoResetEventReleasesOneWaiter) {
    Handles h;
    HANDLE e = h.Add(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    HANDLE done = h.Add(CreateSemaphore(nullptr, 0, 2, nullptr));
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&] {
            if (WaitForSingleObject(e, kPatience) == WAIT_OBJECT_0) ++released;
            // Posted after the counter is raised, so whoever gets through done already sees the
            // new value of released. It is posted after a timeout too, which is why the tests
            // check released as well.
            ReleaseSemaphore(done, 1, nullptr);
        });
    }
    // Pulse until one is through (a pulse finds no waiter while the threads
    // are still starting); the other stays blocked until set. Each pulse
    // waits generously for its waiter to report, so a slow machine never
    // pulses again behind a waiter that was already let through.
    bool through = false;
    for (int i = 0; i < 50 && !through; ++i) {
        PulseEvent(e);
        through = WaitForSingleObject(done, 500) == WAIT_OBJECT_0;
    }
    EXPECT_TRUE(through);
    // Time for a second waiter to show itself if the pulse had wrongly let both through.
    usleep(20000);
    EXPECT_EQ(released, 1);
    SetEvent(e);
    EXPECT_EQ(WaitForSingleObject(done, kPatience), WAIT_OBJECT_0);
    for (auto& t : waiters) t.join();
    EXPECT_EQ(released, 2);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
}

TEST(Wait, SixtyFourObjects) {
    Handles h;
    HANDLE list[MAXIMUM_WAIT_OBJECTS];
    for (auto& x : list) x = h.Add(CreateEvent(nullptr, TRUE, TRUE, nullptr));
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, list, TRUE, 0), WAIT_OBJECT_0);
    // The events are manual reset, so the successful wait for all left each of them set; they must
    // be cleared before the next wait can block.
    for (auto& x : list) ResetEvent(x);
    std::thread setter([&] {
        usleep(20000);
        // Setting only the last one, index 63, shows that the full list is watched and not just
        // its beginning.
        SetEvent(list[MAXIMUM_WAIT_OBJECTS - 1]);
    });
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, list, FALSE, kPatience),
              WAIT_OBJECT_0 + MAXIMUM_WAIT_OBJECTS - 1);
    setter.join();
}

TEST(NamedObjects, CloseOfTheLastHandleEndsTheObject) {
    HANDLE e = CreateEvent(nullptr, TRUE, TRUE, "Life.Event");
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), e, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_TRUE(CloseHandle(e));
    HANDLE again = OpenEvent(SYNCHRONIZE, FALSE, "Life.Event");
    EXPECT_NE(again, nullptr);
    // Must be closed before the check below: as long as this handle is open, the name would still
    // be found after copy is closed.
    CloseHandle(again);
    EXPECT_TRUE(CloseHandle(copy));
    EXPECT_EQ(OpenEvent(SYNCHRONIZE, FALSE, "Life.Event"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Created unset where the first event was set. The timeout below therefore shows a new object
    // and not the old state under the same name.
    HANDLE fresh = CreateEvent(nullptr, TRUE, FALSE, "Life.Event");
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);
    CloseHandle(fresh);
}

TEST(NamedObjects, AKilledHoldersObjectIsGone) {
    const int rc = tvtest::RunInChild([] {
        HANDLE e = CreateEvent(nullptr, TRUE, TRUE, "Life.Orphan");
        return e ? 0 : 1;  // ends without closing
    });
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(OpenEvent(SYNCHRONIZE, FALSE, "Life.Orphan"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

namespace {

// Stands in for objects kept outside the registry (process handles): one
// announces itself through a descriptor, the other only by its state.
class OutsideObject : public platform::kernel::Waitable {
public:
    // A value of -1 stands for no descriptor, and the destructor and Finish() both test for it
    // before they use it.
    explicit OutsideObject(bool withFd) : fd_(withFd ? eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC) : -1) {}
    ~OutsideObject() override {
        if (fd_ >= 0) close(fd_);
    }
    platform::kernel::WaitState Probe(std::uint32_t) override {
        return done_ ? platform::kernel::WaitState::Signalled : platform::kernel::WaitState::NotSignalled;
    }
    // Taking the object changes nothing, so once finished it stays signalled. The second wait in
    // the test below depends on that.
    void Acquire(std::uint32_t) override {}
    int PollFd() const override { return fd_; }
    void Finish() {
        // The state is set before the descriptor is written. The other way round, a waiter woken
        // by the descriptor could probe the object, find it not signalled and go back to sleep.
        done_ = true;
        if (fd_ >= 0) {
            const std::uint64_t one = 1;
            EXPECT_EQ(write(fd_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
        }
    }

private:
    int fd_;
    std::atomic<bool> done_{false};
};

}  // namespace

TEST(Wait, ObjectsOutsideTheRegistryTakePartInWaits) {
    // With a descriptor, the wait can be woken by it. Without one, nothing announces the change,
    // so a wait already under way has to look at the state again by itself.
    for (bool withFd : {true, false}) {
        auto outside = std::make_shared<OutsideObject>(withFd);
        HANDLE h = platform::kernel::InsertHandle(outside);
        HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        HANDLE list[2] = {e, h};
        EXPECT_EQ(WaitForMultipleObjects(2, list, FALSE, 0), WAIT_TIMEOUT);
        std::thread finisher([&] {
            usleep(20000);
            outside->Finish();
        });
        EXPECT_EQ(WaitForMultipleObjects(2, list, FALSE, kPatience), WAIT_OBJECT_0 + 1) << withFd;
        finisher.join();
        // The outside object is still signalled, so setting the event completes the pair and the
        // wait for all succeeds without blocking.
        SetEvent(e);
        EXPECT_EQ(WaitForMultipleObjects(2, list, TRUE, 0), WAIT_OBJECT_0);
        CloseHandle(e);
        CloseHandle(h);
    }
}

TEST(Wait, ExtraDescriptorsEndTheWaitAfterTheObjects) {
    // What the message loop builds its wait for messages and objects on.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    pollfd input{pipeFds[0], POLLIN, 0};
    EXPECT_EQ(platform::kernel::WaitForObjects(1, &e, false, 0, &input, 1), WAIT_TIMEOUT);
    std::thread writer([&] {
        usleep(20000);
        EXPECT_EQ(write(pipeFds[1], "m", 1), 1);
    });
    // A ready descriptor is numbered after the objects: with one object, the first descriptor
    // gives WAIT_OBJECT_0 + 1.
    EXPECT_EQ(platform::kernel::WaitForObjects(1, &e, false, kPatience, &input, 1), WAIT_OBJECT_0 + 1);
    EXPECT_TRUE(input.revents & POLLIN);
    writer.join();
    SetEvent(e);
    // The byte is still unread, so the pipe and the event are both ready, and the object wins. In
    // the next call there are no objects, so the same descriptor moves up to WAIT_OBJECT_0.
    EXPECT_EQ(platform::kernel::WaitForObjects(1, &e, false, kPatience, &input, 1), WAIT_OBJECT_0);
    EXPECT_EQ(platform::kernel::WaitForObjects(0, nullptr, false, kPatience, &input, 1), WAIT_OBJECT_0);
    CloseHandle(e);
    close(pipeFds[0]);
    close(pipeFds[1]);
}
