/*
 * Lets the test executable act as a second process that works on named objects a test has made.
 * StartHelper passes the action in TV_SYNC_HELPER, and in the new process the initialiser of
 * helperRan hands it to Run and exits with the result before main is reached.
 */
#include "helperprocess.h"

#include <platform/kernel.h>
#include <platform/sync.h>
#include <tvtest/sandbox.h>

#include <cstdlib>
#include <sched.h>
#include <sstream>
#include <unistd.h>
#include <vector>


namespace synctest {
namespace {

// Milliseconds a wait may last, so a helper whose partner fails ends with an error instead of
// hanging.
constexpr DWORD kPatience = 10000;

// Words are split at white space, so object names cannot contain blanks. Returns 0 for success, 1
// for a failed set-up, 2 for an unknown verb, 3 for a lock not obtained and 4 for one not
// released.
int Run(const std::string& action) {
    std::istringstream in(action);
    std::string verb;
    in >> verb;
    if (verb == "count") {
        std::string map, go;
        int rounds = 0;
        in >> map >> rounds >> go;
        HANDLE m = OpenFileMapping(FILE_MAP_WRITE, FALSE, map.c_str());
        HANDLE g = OpenEvent(SYNCHRONIZE, FALSE, go.c_str());
        auto* counter = m ? static_cast<LONG*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, sizeof(LONG))) : nullptr;
        // Waiting only after everything is open lets several helpers start together and overlap.
        if (!counter || !g || WaitForSingleObject(g, kPatience) != WAIT_OBJECT_0) return 1;
        for (int i = 0; i < rounds; ++i) InterlockedIncrement(counter);
        return 0;
    }
    if (verb == "locked-count") {
        // A plain read-modify-write of a shared counter under a named mutex
        // or semaphore: a lost update shows a lock that let two in.
        std::string map, kind, lock, go;
        int rounds = 0;
        in >> map >> kind >> lock >> rounds >> go;
        HANDLE m = OpenFileMapping(FILE_MAP_WRITE, FALSE, map.c_str());
        HANDLE g = OpenEvent(SYNCHRONIZE, FALSE, go.c_str());
        HANDLE l = kind == "mutex" ? OpenMutex(SYNCHRONIZE, FALSE, lock.c_str())
                                   : OpenSemaphore(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, lock.c_str());
        // volatile makes each round load and store the shared memory; keeping others out is left
        // to the lock.
        auto* counter = m ? static_cast<volatile LONG*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, sizeof(LONG))) : nullptr;
        if (!counter || !g || !l || WaitForSingleObject(g, kPatience) != WAIT_OBJECT_0) return 1;
        for (int i = 0; i < rounds; ++i) {
            if (WaitForSingleObject(l, kPatience) != WAIT_OBJECT_0) return 3;
            const LONG value = *counter;
            if (i % 16 == 0) sched_yield();  // give the others a chance to barge in
            *counter = value + 1;
            const BOOL released = kind == "mutex" ? ReleaseMutex(l) : ReleaseSemaphore(l, 1, nullptr);
            if (!released) return 4;
        }
        return 0;
    }
    if (verb == "hold-mutex") {
        std::string mutex, event;
        in >> mutex >> event;
        HANDLE m = OpenMutex(SYNCHRONIZE, FALSE, mutex.c_str());
        HANDLE e = OpenEvent(EVENT_MODIFY_STATE, FALSE, event.c_str());
        if (!m || !e || WaitForSingleObject(m, kPatience) != WAIT_OBJECT_0 || !SetEvent(e)) return 1;
        // The event was set once the mutex was owned. The mutex is never released, so it stays
        // held until a signal ends the process.
        for (;;) pause();
    }
    if (verb == "add-atom") {
        std::string name;
        in >> name;
        // String atoms start at 0xC000 and failure gives 0.
        return GlobalAddAtom(name.c_str()) >= 0xC000 ? 0 : 1;  // ends without deleting it
    }
    if (verb == "attach") {
        GlobalFindAtom("nothing");
        std::exit(0);  // a normal end, with its exit handlers
    }
    return 2;
}

// Runs before main when the executable was started as a helper.
[[maybe_unused]] const bool helperRan = [] {
    // _exit skips exit handlers, as static initialisation may still be unfinished here.
    if (const char* action = std::getenv("TV_SYNC_HELPER")) _exit(Run(action));
    return false;
}();

}  // namespace

pid_t StartHelper(const std::string& action, const std::string& extraEnv) {
    std::vector<std::string> env;
    if (!extraEnv.empty()) env.push_back(extraEnv);
    env.push_back("TV_SYNC_HELPER=" + action);
    return tvtest::StartSelf(env);
}

}  // namespace synctest
