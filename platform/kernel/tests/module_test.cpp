/*
 * Loads small sample libraries through the Win32 module calls and checks handles, reference
 * counts, error codes, entry routine events, string tables, raw resources and version blocks. The
 * samples record their entry routine calls in an environment variable, or in a log file when a
 * child process has to end before the record can be read. Since that record, the error mode and
 * the table of loaded modules belong to the whole process, the module fixture resets the first
 * two, and each test has to release the references it takes. Tests that need a process to start or
 * exit run it as a child and judge it by its exit code.
 */
#include <platform/kernel.h>

#include "kernel/hostpath.h"
#include "kernel/module_internal.h"

#include <tvtest/sandbox.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// These come from a library linked into the test program, so they can be called without
// LoadLibraryA or GetProcAddress and report what happened before the tests ran.
extern "C" int SampleLinkedAttachCount();
extern "C" bool SampleLinkedAttachedStatically();
extern "C" HINSTANCE SampleLinkedInstance();

using namespace platform::kernel;

namespace {

// Returns a copy, because a later entry routine may change the variable and leave a pointer from
// getenv stale. An unset variable reads as the empty string, meaning that nothing has run yet.
std::string Events(const char* var = "TVSAMPLE_EVENTS") {
    const char* v = std::getenv(var);
    return v ? v : "";
}

std::string ProgramHostPath() {
    char buf[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length; a failure
    // (-1) gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The Windows form of the folder the suite's libraries lie in.
std::string LibraryFolder() {
    const std::string p = WindowsPath(ProgramHostPath());
    return p.substr(0, p.find_last_of('\\'));
}

class Modules : public ::testing::Test {
protected:
    // Events pile up in the environment across tests, so expectations such as "attach;" hold only
    // from a cleared variable. The error mode is reset too, since a quiet mode left by one test
    // would hide the box another expects.
    void SetUp() override {
        unsetenv("TVSAMPLE_EVENTS");
        unsetenv("TVSAMPLEFAIL_EVENTS");
        SetErrorMode(0);
    }
};

using AddFn = int (*)(int, int);
using NameFn = const char* (*)();
using InstanceFn = HINSTANCE (*)();

}  // namespace

TEST_F(Modules, LoadsByDllNameBareNameAndFullPathAsOneModuleCountingReferences) {
    HMODULE a = LoadLibraryA("TVSAMPLE.DLL");
    ASSERT_NE(a, nullptr) << GetLastError();
    const auto value = reinterpret_cast<std::uintptr_t>(a);
    // Win16 style callers treat results up to 31 as error codes, so a real handle must lie above
    // them. It must also survive being stored in 32 bits.
    EXPECT_GT(value, 31u);
    EXPECT_LE(value, 0xffffffffu);
    // No extension and another case, yet the same module: a, b and c become three references to
    // one handle, so the entry routine runs once.
    HMODULE b = LoadLibraryA("tvsample");
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(a, path, sizeof path), 0u);
    EXPECT_EQ(std::string(path), LibraryFolder() + "\\libtvsample.so");
    HMODULE c = LoadLibraryA(path);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(Events(), "attach;");  // once, as a dynamic load

    auto instance = reinterpret_cast<InstanceFn>(GetProcAddress(a, "SampleInstance"));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance(), a);  // the entry routine got the module's own handle
    EXPECT_EQ(GetModuleHandleA("TVSAMPLE.DLL"), a);

    // Three loads need three frees. The first two merely lower the count, and the detach event
    // appears with the third.
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_EQ(Events(), "attach;");
    EXPECT_TRUE(FreeLibrary(c));
    EXPECT_EQ(Events(), "attach;detach;");
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleA("TVSAMPLE.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // The handle went stale with the last reference, so freeing it once more must be refused
    // rather than touch another module's count.
    EXPECT_FALSE(FreeLibrary(a));

    // A second load is a fresh start.
    HMODULE again = LoadLibraryA("TvSample.Dll");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Events(), "attach;detach;attach;");
    EXPECT_TRUE(FreeLibrary(again));
}

TEST_F(Modules, BindsByNameAndByOrdinal) {
    HMODULE h = LoadLibraryA("TVSAMPLE.DLL");
    ASSERT_NE(h, nullptr);
    auto byName = reinterpret_cast<AddFn>(GetProcAddress(h, "SampleAdd"));
    // MAKEINTRESOURCE puts a small number in place of the name pointer, which GetProcAddress reads
    // as an ordinal. In the sample's table 1 is SampleAdd and 2 is the function returning its
    // name.
    auto byOrdinal = reinterpret_cast<AddFn>(GetProcAddress(h, MAKEINTRESOURCE(1)));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, byOrdinal);
    EXPECT_EQ(byOrdinal(2, 3), 5);
    auto name = reinterpret_cast<NameFn>(GetProcAddress(h, MAKEINTRESOURCE(2)));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name(), "tvsample");

    struct Case {
        LPCSTR proc;
        const char* what;
    };
    // Plain dlsym on a handle also searches the library's dependencies, so the last two names
    // would be found that way. GetProcAddress must answer for the module's own exports alone.
    const Case missing[] = {
        {"SampleNoSuchExport", "unknown name"},
        {MAKEINTRESOURCE(3), "ordinal not in the table"},
        {MAKEINTRESOURCE(9), "ordinal of a name the module lacks"},
        {MAKEINTRESOURCE(0), "ordinal 0"},
        {"SampleDepOnly", "exported only by a dependency"},
        {"malloc", "exported only by the C library"},
    };
    for (const auto& c : missing) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(h, c.proc), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << c.what;
    }
    // The dependency is there all the same: the sample calls into it.
    auto callsDep = reinterpret_cast<int (*)()>(GetProcAddress(h, "SampleCallsDep"));
    ASSERT_NE(callsDep, nullptr);
    EXPECT_EQ(callsDep(), 43);
    EXPECT_TRUE(FreeLibrary(h));

    SetLastError(0);
    // A handle that belongs to no module gives a different error from a missing export, so callers
    // can tell the two apart.
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x7654320), "SampleAdd"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Modules, DependenciesAreModulesOfTheProcessToo) {
    HMODULE h = LoadLibraryA("TVSAMPLE.DLL");
    ASSERT_NE(h, nullptr);
    // The dependency came in with the sample, without a LoadLibraryA of its own, and still has its
    // own handle. Exports stay apart in both directions: each module answers for its own names.
    HMODULE dep = GetModuleHandleA("TVSAMPLEDEP.DLL");
    ASSERT_NE(dep, nullptr);
    EXPECT_NE(dep, h);
    EXPECT_NE(GetProcAddress(dep, "SampleDepOnly"), nullptr);
    EXPECT_EQ(GetProcAddress(dep, "SampleAdd"), nullptr);
    EXPECT_TRUE(FreeLibrary(h));
}

// Makes 4 * 40 = 160 load and free pairs that overlap at random. Overlapping loads share one
// start, so the number of attach events can lie anywhere from 1 to 160; what must hold is that
// detaches match them and the module is gone at the end.
TEST_F(Modules, LoadAndFreeFromSeveralThreadsKeepTheCountsRight) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                HMODULE h = LoadLibraryA("TVSAMPLE.DLL");
                auto add = reinterpret_cast<AddFn>(GetProcAddress(h, MAKEINTRESOURCE(1)));
                char text[32];
                // Uses both the code and the resources while other threads load and free, so a
                // module unmapped too early shows up here. 21 is the length of "Hello from the
                // sample".
                if (!h || !add || add(i, 1) != i + 1 || LoadStringA(h, 1, text, sizeof text) != 21) ++failures;
                if (!FreeLibrary(h)) ++failures;
            }
        });
    }
    // All threads must be done before the events are read, as getenv may not run beside a change
    // of the environment.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(GetModuleHandleA("TVSAMPLE.DLL"), nullptr);
    const std::string events = Events();
    // With a semicolon on both sides "attach" can't match the end of "thread-attach". The search
    // resumes one character on, so a closing semicolon also opens the next event:
    // ";attach;attach;" matches at 0 and 7 and counts 2.
    const std::string framed = ";" + events;
    auto count = [&](const std::string& event) {
        std::size_t n = 0;
        for (std::size_t p = framed.find(";" + event + ";"); p != std::string::npos;
             p = framed.find(";" + event + ";", p + 1))
            ++n;
        return n;
    };
    const std::size_t attaches = count("attach");
    const std::size_t detaches = count("detach");
    EXPECT_EQ(attaches, detaches);
    EXPECT_GE(attaches, 1u);
    EXPECT_EQ(events.find("alone"), std::string::npos);
}

TEST_F(Modules, MissingModuleFailsQuietlyAndCallerRestoresErrorMode) {
    std::vector<std::string> boxes;
    // The hook takes the place of the system's error box and notes the name it would show. It
    // refers to the local vector, so the previous hook must be put back before the test returns.
    auto previousHook = SetOpenFileErrorHook([&](const std::string& name, DWORD) { boxes.push_back(name); });

    // The way the suite's quiet loader calls it: quiet mode around the load.
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    // SetErrorMode replaces the whole mode and returns the old one, which is why the caller can
    // restore SEM_NOGPFAULTERRORBOX exactly.
    const UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("TVNOSUCH.DLL"), nullptr);
    // Read before the mode is restored, so that the call in between can't disturb the load's
    // error.
    const DWORD error = GetLastError();
    SetErrorMode(previous);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetErrorMode(), static_cast<UINT>(SEM_NOGPFAULTERRORBOX));
    EXPECT_TRUE(boxes.empty());

    SetErrorMode(SEM_FAILCRITICALERRORS);
    EXPECT_EQ(LoadLibraryA("TVNOSUCH.DLL"), nullptr);
    EXPECT_TRUE(boxes.empty());

    // Not quiet: the system's box would be shown.
    SetErrorMode(0);
    EXPECT_EQ(LoadLibraryA("TVNOSUCH.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "TVNOSUCH.DLL");

    SetErrorMode(SEM_NOOPENFILEERRORBOX);
    // An empty name, a bare extension, a missing folder and a network path all end in the same
    // error as an unknown name.
    for (const char* name : {"", ".DLL", "C:\\NOWHERE\\TVNOSUCH.DLL", "\\\\server\\share\\x.dll"}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << name;
    }
    SetOpenFileErrorHook(previousHook);
}

TEST_F(Modules, NeverLoadsByNameFromTheCurrentFolder) {
    const std::string folder = tvtest::SandboxDir() + "/cwd";
    std::filesystem::create_directories(folder);
    // The copy gets a name that exists nowhere else, so a successful load by bare name could only
    // have come from the current folder.
    std::filesystem::copy_file(ProgramHostPath().substr(0, ProgramHostPath().find_last_of('/')) + "/libtvsampledep.so",
                               folder + "/libtvcwdonly.so");
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    SetErrorMode(SEM_NOOPENFILEERRORBOX);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("TVCWDONLY.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // The host's own file name must not open a way round the rule either.
    EXPECT_EQ(LoadLibraryA("libtvcwdonly.so"), nullptr);
    // Named by its full path it is loaded.
    HMODULE h = LoadLibraryA(WindowsPath(folder + "/libtvcwdonly.so").c_str());
    EXPECT_NE(h, nullptr);
    EXPECT_NE(GetProcAddress(h, "SampleDepOnly"), nullptr);
    EXPECT_TRUE(FreeLibrary(h));
    // The current folder belongs to the process; left changed, it would carry over into the tests
    // that follow.
    std::filesystem::current_path(old);
}

// TvResolveModulePath reports the path without loading anything. A full path to an existing file
// wins; if that file is missing, the base name is looked up among the suite's libraries, and the
// extension doesn't matter, as "tvsample.ocx" shows.
TEST_F(Modules, ResolvedPathIsWhatLoadLibraryWouldLoad) {
    const std::string sample = LibraryFolder() + "\\libtvsample.so";
    const std::string own = tvtest::SandboxDir() + "/own/libtvcopy.so";
    std::filesystem::create_directories(tvtest::SandboxDir() + "/own");
    std::filesystem::copy_file(ProgramHostPath().substr(0, ProgramHostPath().find_last_of('/')) + "/libtvsampledep.so",
                               own);
    struct Case {
        std::string name;
        std::string expected;  // "" when nothing would load
    } cases[] = {
        {"TVSAMPLE.DLL", sample},
        {"tvsample.ocx", sample},
        // A Windows folder without the file: the suite's module of that name.
        {"C:\\WINDOWS\\SYSTEM\\tvsample.dll", sample},
        {WindowsPath(own), WindowsPath(own)},
        {"C:\\WINDOWS\\NOSUCHLIB.DLL", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        char buffer[MAX_PATH] = "x";
        SetLastError(0);
        const DWORD n = TvResolveModulePath(c.name.c_str(), buffer, sizeof buffer);
        // On 0 the buffer is not looked at, since its contents are not part of what is checked for
        // a failure.
        EXPECT_EQ(std::string(n ? buffer : ""), c.expected) << c.name;
        EXPECT_EQ(n, c.expected.size()) << c.name;
        if (c.expected.empty()) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << c.name;
        }
    }
    char tiny[4];
    // Same rule as GetModuleFileNameA: when the path doesn't fit, the result is the buffer size,
    // here 4, and the buffer holds 3 characters and the terminator.
    EXPECT_EQ(TvResolveModulePath("TVSAMPLE.DLL", tiny, sizeof tiny), sizeof tiny);
    EXPECT_EQ(std::string(tiny), sample.substr(0, 3));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// An entry routine that refuses to start still gets its detach call, and the module is then
// unloaded, so no handle or reference is left for the caller to release.
TEST_F(Modules, FailingStartUpFailsTheLoadAndUnloads) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("TVSAMPLEFAIL.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(Events("TVSAMPLEFAIL_EVENTS"), "attach;detach;");
    EXPECT_EQ(GetModuleHandleA("TVSAMPLEFAIL.DLL"), nullptr);
}

TEST_F(Modules, LibraryWithAnUnresolvedImportIsProcNotFound) {
    SetLastError(0);
    // The file is found but can't be bound, so the error names a missing procedure, not a missing
    // module.
    EXPECT_EQ(LoadLibraryA("TVSAMPLEIMPORT.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

TEST_F(Modules, FileThatIsNoLibraryIsBadFormat) {
    const std::string file = tvtest::SandboxDir() + "/junk.dll";
    // The file exists, so this must not be reported as not found. The leading "MZ" of a Windows
    // program doesn't make it loadable.
    tvtest::WriteHostFile(file, "MZ this is no library");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(WindowsPath(file).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

TEST_F(Modules, LibraryLinkedAtBuildTimeStartedWithTheProcess) {
    EXPECT_EQ(SampleLinkedAttachCount(), 1);
    EXPECT_TRUE(SampleLinkedAttachedStatically());
    HMODULE h = GetModuleHandleA("TVSAMPLELINKED.DLL");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h, SampleLinkedInstance());
    EXPECT_EQ(GetModuleHandleA("tvsamplelinked"), h);
    char text[64];
    EXPECT_EQ(LoadStringA(h, 300, text, sizeof text), 20);
    EXPECT_STREQ(text, "Linked at build time");
    // Loading it counts a reference but never starts it again; freeing it
    // leaves it loaded.
    EXPECT_EQ(LoadLibraryA("TVSAMPLELINKED.DLL"), h);
    // Two frees against one load: both succeed, but the reference from the program's own linking
    // is not given up, so the handle stays valid and no second attach is counted.
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(GetModuleHandleA("TVSAMPLELINKED.DLL"), h);
    EXPECT_EQ(SampleLinkedAttachCount(), 1);
}

TEST_F(Modules, ProgramStartRunsTheEntryRoutinesBeforeMain) {
    const std::string program = ProgramHostPath().substr(0, ProgramHostPath().find_last_of('/')) + "/tvsamplestart";
    // The checks are made inside the started program and reach this test as its exit code. execv
    // returns only on failure, so 127 means the program could not be started at all.
    const int rc = tvtest::RunInChild([&] {
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        execv(program.c_str(), argv);
        return 127;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(Modules, ProgramIsTheNullModule) {
    HMODULE program = GetModuleHandleA(nullptr);
    // 0x00400000 is the customary load address of a Windows program, which some code expects as
    // the program's instance handle.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(program), 0x00400000u);
    EXPECT_EQ(GetModuleHandleA("platform_kernel_tests.exe"), program);
    const std::string expected = WindowsPath(ProgramHostPath());
    char path[MAX_PATH];
    // The returned length leaves out the terminator.
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof path), expected.size());
    EXPECT_EQ(path, expected);
    EXPECT_EQ(GetModuleFileNameA(program, path, sizeof path), expected.size());
    char text[64];
    EXPECT_GT(LoadStringA(nullptr, 1, text, sizeof text), 0);
    EXPECT_STREQ(text, "Hello from the program");
    // Two scripts filling one block of sixteen ids: each string is found.
    EXPECT_GT(LoadStringA(nullptr, 2, text, sizeof text), 0);
    EXPECT_STREQ(text, "Hello from the second script");
    EXPECT_EQ(LoadStringA(nullptr, 3, text, sizeof text), 0);
}

// The size includes the terminator. With len + 1 the path just fits; with len the last character
// is cut, the result is the size itself and the error is set. A result equal to the size therefore
// means a truncated path.
TEST_F(Modules, ModuleFileNameTruncatesAsTheSystemDoes) {
    const std::string full = WindowsPath(ProgramHostPath());
    const DWORD len = static_cast<DWORD>(full.size());
    struct Case {
        DWORD size;
        DWORD result;
        std::string text;
        DWORD error;
    };
    const Case cases[] = {
        {len + 5, len, full, 0},
        {len + 1, len, full, 0},
        {len, len, full.substr(0, len - 1), ERROR_INSUFFICIENT_BUFFER},
        {4, 4, full.substr(0, 3), ERROR_INSUFFICIENT_BUFFER},
        {1, 1, "", ERROR_INSUFFICIENT_BUFFER},
    };
    for (const auto& c : cases) {
        // Eight spare bytes of '#' lie behind the size passed in, so a write one past the end
        // shows at buf[c.size].
        std::string buf(c.size + 8, '#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameA(nullptr, buf.data(), c.size), c.result) << c.size;
        EXPECT_STREQ(buf.c_str(), c.text.c_str()) << c.size;
        EXPECT_EQ(buf[c.size], '#') << "wrote past the buffer, size " << c.size;
        EXPECT_EQ(GetLastError(), c.error) << c.size;
    }
    char one = '#';
    SetLastError(0);
    // With size 0 there is no room even for a terminator, so the byte must stay as it was.
    EXPECT_EQ(GetModuleFileNameA(nullptr, &one, 0), 0u);
    EXPECT_EQ(one, '#');
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x7654320), &one, 1), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// A data-file load maps the resources but doesn't run the entry routine, offers no exports and
// stays hidden from GetModuleHandleA. It holds its own handle and count, apart from a real load of
// the same library made later.
TEST_F(Modules, DataFilesGiveResourcesAndRunNothing) {
    HMODULE data = LoadLibraryExA("TVSAMPLE.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Events(), "");
    char text[64];
    EXPECT_EQ(LoadStringA(data, 1, text, sizeof text), 21);
    HRSRC res = FindResourceA(data, MAKEINTRESOURCE(200), RT_RCDATA);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(SizeofResource(data, res), 8u);
    // The resource is 01 02 01 02 03 04 'a' 'b', so index 6 is the first letter after six bytes of
    // numbers.
    EXPECT_EQ(static_cast<const char*>(LockResource(LoadResource(data, res)))[6], 'a');
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(data, "SampleAdd"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetModuleHandleA("TVSAMPLE.DLL"), nullptr);

    // Loading it for real is another module, which starts.
    HMODULE real = LoadLibraryA("TVSAMPLE.DLL");
    ASSERT_NE(real, nullptr);
    EXPECT_NE(real, data);
    EXPECT_EQ(Events(), "attach;");
    // A data-file load of a loaded module is that module.
    EXPECT_EQ(LoadLibraryExA("TVSAMPLE.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE), real);
    EXPECT_TRUE(FreeLibrary(real));
    EXPECT_TRUE(FreeLibrary(real));
    EXPECT_EQ(Events(), "attach;detach;");
    EXPECT_TRUE(FreeLibrary(data));
    EXPECT_FALSE(FreeLibrary(data));
}

TEST_F(Modules, ProgramFilesOpenAsDataFiles) {
    // A copy of this program: its resources, read from the file.
    const std::string copy = tvtest::SandboxDir() + "/copy.exe";
    std::filesystem::copy_file(ProgramHostPath(), copy);
    HMODULE h = LoadLibraryExA(WindowsPath(copy).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(h, nullptr);
    // The copy has the same contents as the running program but is a separate module, so its
    // resources must be read through its own handle.
    EXPECT_NE(h, GetModuleHandleA(nullptr));
    HRSRC res = FindResourceA(h, "COMPOSETBL", RT_RCDATA);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(SizeofResource(h, res), 9u);
    char text[64];
    EXPECT_EQ(LoadStringA(h, 1, text, sizeof text), 22);
    EXPECT_TRUE(FreeLibrary(h));

    const std::string junk = tvtest::SandboxDir() + "/junk.dat";
    tvtest::WriteHostFile(junk, "no module at all");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExA(WindowsPath(junk).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

// With DONT_RESOLVE_DLL_REFERENCES the exports can be looked up but the entry routine waits. The
// later LoadLibraryA returns the same handle with a second reference and runs the start that was
// put off; detach follows once both references are gone.
TEST_F(Modules, UnresolvedLoadStartsOnItsFirstRealLoad) {
    HMODULE image = LoadLibraryExA("TVSAMPLE.DLL", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Events(), "");
    EXPECT_NE(GetProcAddress(image, "SampleAdd"), nullptr);
    HMODULE real = LoadLibraryA("TVSAMPLE.DLL");
    EXPECT_EQ(real, image);
    EXPECT_EQ(Events(), "attach;");
    EXPECT_TRUE(FreeLibrary(real));
    EXPECT_TRUE(FreeLibrary(image));
    EXPECT_EQ(Events(), "attach;detach;");
}

TEST_F(Modules, ThreadNotificationsReachAttachedModulesUnlessDisabled) {
    HMODULE h = LoadLibraryA("TVSAMPLE.DLL");
    ASSERT_NE(h, nullptr);
    // These calls stand for a thread's start and end, so the notifications can be checked without
    // creating one.
    NotifyModulesThreadAttach();
    NotifyModulesThreadDetach();
    EXPECT_EQ(Events(), "attach;thread-attach;thread-detach;");
    // After this the attach notification leaves no event, while the module itself stays loaded.
    EXPECT_TRUE(DisableThreadLibraryCalls(h));
    NotifyModulesThreadAttach();
    EXPECT_EQ(Events(), "attach;thread-attach;thread-detach;");
    EXPECT_TRUE(FreeLibrary(h));
}

// The library is deliberately not freed. At process exit its routine is told so, which the sample
// records as "detach-exit" instead of the "detach" of a FreeLibrary. The child's environment dies
// with it, hence the log file.
TEST_F(Modules, StillLoadedModulesDetachWhenTheProcessEnds) {
    const std::string log = tvtest::SandboxDir() + "/exit.log";
    const int rc = tvtest::RunInChild([&] {
        setenv("TVSAMPLE_LOG", log.c_str(), 1);
        if (!LoadLibraryA("TVSAMPLE.DLL")) return 3;
        // std::exit runs the exit handlers and destructors of the process; _exit would skip them.
        std::exit(0);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(tvtest::ReadHostFile(log), "attach;detach-exit;");
}

// The first load starts the dependency, then the library. Freeing ends the library alone, so the
// second load adds "lib-attach" without another "dep-attach". At exit the order is reversed: the
// library ends while its dependency is still running. Codes 3, 4 and 5 tell which step failed.
TEST_F(Modules, DependenciesStartFirstAndEndLast) {
    const std::string log = tvtest::SandboxDir() + "/order.log";
    const int rc = tvtest::RunInChild([&] {
        setenv("TVSAMPLE_LOG", log.c_str(), 1);
        HMODULE h = LoadLibraryA("TVSAMPLEORDER.DLL");
        if (!h) return 3;
        // The dependency stays for the life of the process.
        if (!FreeLibrary(h) || !GetModuleHandleA("TVSAMPLEORDERDEP.DLL")) return 4;
        h = LoadLibraryA("TVSAMPLEORDER.DLL");
        std::exit(h ? 0 : 5);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(tvtest::ReadHostFile(log),
              "dep-attach;lib-attach;lib-detach;lib-attach;lib-detach-static;dep-detach-static;");
}

// ---------------------------------------------------------------------------
// String tables.

TEST(Strings, LoadStringCopiesAndTruncatesAsTheSystemDoes) {
    HMODULE h = LoadLibraryA("TVSAMPLE.DLL");
    ASSERT_NE(h, nullptr);
    struct Case {
        UINT id;
        int size;
        int result;
        const char* text;
    };
    // The size includes the terminator and the result doesn't: size 21 yields 20 characters.
    // Strings are stored in blocks of sixteen, so ids 0 to 15 share the first block and 16 opens
    // the second. Id 2 is thus an empty slot beside id 1, while id 41052 has no block at all; both
    // give 0 and an empty string.
    const Case cases[] = {
        {1, 64, 21, "Hello from the sample"},
        {1, 22, 21, "Hello from the sample"},  // exactly fits with its terminator
        {1, 21, 20, "Hello from the sampl"},
        {1, 6, 5, "Hello"},
        {1, 1, 0, ""},
        {16, 64, 12, "Second block"},
        {17, 64, 15, "Caf\xe9 \x80 \"quoted\""},
        {41018, 64, 13, "TVCONNAPI.DLL"},
        {2, 64, 0, ""},      // a hole in a block that exists
        {41052, 64, 0, ""},  // a block that does not exist
    };
    for (const auto& c : cases) {
        std::string buf(c.size + 4, '#');
        EXPECT_EQ(LoadStringA(h, c.id, buf.data(), c.size), c.result) << c.id << "/" << c.size;
        EXPECT_STREQ(buf.c_str(), c.text) << c.id << "/" << c.size;
        EXPECT_EQ(buf[c.size], '#') << c.id << "/" << c.size;
    }
    char untouched = '#';
    // Size 0 writes nothing in the ANSI call. In the wide call below it means something else: the
    // buffer argument receives a pointer to the string inside the resource, and the result is its
    // length.
    EXPECT_EQ(LoadStringA(h, 1, &untouched, 0), 0);
    EXPECT_EQ(untouched, '#');

    const WCHAR* inPlace = nullptr;
    EXPECT_EQ(LoadStringW(h, 1, reinterpret_cast<LPWSTR>(&inPlace), 0), 21);
    ASSERT_NE(inPlace, nullptr);
    EXPECT_EQ(inPlace[0], 'H');
    WCHAR wide[6];
    // Six places hold "Caf\xe9 " and the terminator at index 5. The accented letter is 0xE9 both
    // in Windows-1252 and in UTF-16.
    EXPECT_EQ(LoadStringW(h, 17, wide, 6), 5);
    EXPECT_EQ(wide[3], 0xE9);
    EXPECT_EQ(wide[5 - 0], 0);
    EXPECT_TRUE(FreeLibrary(h));
}

TEST(Strings, OtherModulesHaveTheirOwnTables) {
    char text[64];
    EXPECT_EQ(LoadStringA(GetModuleHandleA("TVSAMPLELINKED.DLL"), 1, text, sizeof text), 0);
    EXPECT_EQ(LoadStringA(GetModuleHandleA(nullptr), 300, text, sizeof text), 0);
    EXPECT_EQ(LoadStringA(reinterpret_cast<HINSTANCE>(0x7654320), 1, text, sizeof text), 0);
    // A failed lookup leaves an empty string, not the previous contents.
    EXPECT_STREQ(text, "");
}

// ---------------------------------------------------------------------------
// Raw resources.

TEST(Resources, FindByIdByNameAndByNumberText) {
    HMODULE h = LoadLibraryA("TVSAMPLE.DLL");
    ASSERT_NE(h, nullptr);
    HRSRC byId = FindResourceA(h, MAKEINTRESOURCE(200), RT_RCDATA);
    ASSERT_NE(byId, nullptr);
    // A name that starts with '#' is read as a decimal id, so "#200" equals MAKEINTRESOURCE(200),
    // and "#10" equals RT_RCDATA, whose number is 10.
    EXPECT_EQ(FindResourceA(h, "#200", RT_RCDATA), byId);
    EXPECT_EQ(FindResourceA(h, "#200", "#10"), byId);
    EXPECT_EQ(SizeofResource(h, byId), 8u);
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(h, byId)));
    ASSERT_NE(data, nullptr);
    const unsigned char expected[] = {0x01, 0x02, 0x01, 0x02, 0x03, 0x04, 'a', 'b'};
    EXPECT_EQ(std::memcmp(data, expected, sizeof expected), 0);
    // FreeResource returns FALSE for success, an inheritance from 16-bit Windows.
    EXPECT_FALSE(FreeResource(LoadResource(h, byId)));
    EXPECT_TRUE(FreeLibrary(h));

    HMODULE program = GetModuleHandleA(nullptr);
    // Names are matched without regard to case, and a null module means the program.
    // FindResourceExA takes the type before the name, the reverse of FindResourceA; 1033 is
    // 0x0409, US English.
    HRSRC named = FindResourceA(nullptr, "composetbl", RT_RCDATA);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(FindResourceA(program, "ComposeTbl", MAKEINTRESOURCE(10)), named);
    EXPECT_EQ(FindResourceExA(program, RT_RCDATA, "COMPOSETBL", 1033), named);
    ASSERT_EQ(SizeofResource(nullptr, named), 9u);
    const auto* table = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, named)));
    // Three entries of three bytes, the last one all zero. The literal is split because \xe0
    // followed directly by 'e' would be read as one longer hex escape.
    EXPECT_EQ(std::memcmp(table, "a`\xe0" "e'\xe9" "\0\0\0", 9), 0);
}

TEST(Resources, MissingTypeNameOrLanguageSetTheirErrors) {
    struct Case {
        LPCSTR name;
        LPCSTR type;
        WORD lang;
        DWORD error;
    };
    // The search goes by type, then name, then language, and the error tells at which step it
    // stopped. The text "RCDATA" is a named type of its own, not the numbered RT_RCDATA, so it
    // fails at the first step.
    const Case cases[] = {
        {MAKEINTRESOURCE(1), RT_HTML, 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"NOSUCH", RT_RCDATA, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"#201", RT_RCDATA, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"COMPOSETBL", RT_RCDATA, 0x040C, ERROR_RESOURCE_LANG_NOT_FOUND},
        {"COMPOSETBL", "RCDATA", 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(FindResourceExA(nullptr, c.type, c.name, c.lang), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    SetLastError(0);
    EXPECT_EQ(FindResourceA(GetModuleHandleA("TVSAMPLELINKED.DLL"), "COMPOSETBL", RT_RCDATA), nullptr);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST(Resources, LanguagesOfOneNameAreKeptApart) {
    HRSRC english = FindResourceExA(nullptr, RT_DIALOG, MAKEINTRESOURCE(100), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    // MAKELANGID(0x07, 0x01) is 0x0407, German. The plain FindResourceA below names no language
    // and gets the English dialog.
    HRSRC german = FindResourceExA(nullptr, RT_DIALOG, MAKEINTRESOURCE(100), MAKELANGID(0x07, 0x01));
    ASSERT_NE(english, nullptr);
    ASSERT_NE(german, nullptr);
    EXPECT_NE(english, german);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(100), RT_DIALOG), english);
}

// ---------------------------------------------------------------------------
// Version information.

namespace {

// Load has to succeed before Text is called, since Text searches the loaded bytes. VerQueryValueA
// hands out pointers into the queried block, so data must outlive them.
struct VersionBlock {
    std::vector<unsigned char> data;
    bool Load(const std::string& file) {
        // Starts at 77 so that the check below proves the call wrote the 0.
        DWORD handle = 77;
        const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
        EXPECT_EQ(handle, 0u);
        if (size == 0) return false;
        data.assign(size, 0);
        return GetFileVersionInfoA(file.c_str(), 0, size, data.data());
    }
    std::string Text(const std::string& query) {
        LPVOID p = nullptr;
        UINT len = 0;
        if (!VerQueryValueA(data.data(), query.c_str(), &p, &len)) return "<none>";
        return static_cast<const char*>(p);
    }
};

}  // namespace

TEST(Version, QueriesFixedInfoTranslationAndStrings) {
    HMODULE h = LoadLibraryA("TVSAMPLE.DLL");
    ASSERT_NE(h, nullptr);
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(h, path, sizeof path), 0u);
    VersionBlock v;
    ASSERT_TRUE(v.Load(path));

    LPVOID p = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(v.data.data(), "\\", &p, &len));
    ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    // Each half packs two numbers into its high and low words: 0x00010002 and 0x00030004 make
    // 1.2.3.4.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00050006u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00070008u);
    EXPECT_EQ(fixed->dwFileOS, VOS_NT_WINDOWS32);
    EXPECT_EQ(fixed->dwFileType, VFT_DLL);

    ASSERT_TRUE(VerQueryValueA(v.data.data(), "\\VarFileInfo\\Translation", &p, &len));
    ASSERT_EQ(len, 4u);
    const auto* translation = static_cast<const WORD*>(p);
    // Language 0x0409 and code page 1252, which is 0x04E4, together form the block name 040904E4
    // used in the string queries. Those keys are matched without regard to case.
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1252);

    struct Case {
        const char* query;
        const char* text;
    };
    const Case cases[] = {
        {"\\StringFileInfo\\040904E4\\FileVersion", "1.2.3.4"},
        {"\\StringFileInfo\\040904E4\\ProductVersion", "5.6.7.8"},
        {"\\StringFileInfo\\040904e4\\companyname", "Tarvic"},
        {"\\StringFileInfo\\040904E4\\OriginalFilename", "TVSAMPLE.DLL"},
        {"\\StringFileInfo\\040904E4\\LegalCopyright", "\xa9 Tarvic"},
        {"\\StringFileInfo\\040904E4\\Comments", ""},
        {"\\StringFileInfo\\040904E4\\LegalTrademarks", "<none>"},
        {"\\StringFileInfo\\040904E4", "<none>"},  // a bare block has no value
        {"\\StringFileInfo\\040704B0\\FileVersion", "<none>"},
    };
    for (const auto& c : cases) EXPECT_EQ(v.Text(c.query), c.text) << c.query;
    // Every value keeps its own copy.
    ASSERT_TRUE(VerQueryValueA(v.data.data(), "\\StringFileInfo\\040904E4\\FileVersion", &p, &len));
    LPVOID q = nullptr;
    ASSERT_TRUE(VerQueryValueA(v.data.data(), "\\StringFileInfo\\040904E4\\ProductVersion", &q, &len));
    EXPECT_STREQ(static_cast<const char*>(p), "1.2.3.4");
    EXPECT_EQ(len, 8u);  // characters with the terminator
    EXPECT_TRUE(FreeLibrary(h));
}

TEST(Version, ReadsFilesThatAreNotLoaded) {
    // Proves something only if earlier tests gave back their references; the closing check then
    // shows that reading the version left no module behind.
    ASSERT_EQ(GetModuleHandleA("TVSAMPLE.DLL"), nullptr);
    VersionBlock v;
    ASSERT_TRUE(v.Load("TVSAMPLE.DLL"));
    EXPECT_EQ(v.Text("\\StringFileInfo\\040904E4\\OriginalFilename"), "TVSAMPLE.DLL");
    EXPECT_EQ(GetModuleHandleA("TVSAMPLE.DLL"), nullptr);
}

TEST(Version, FilesWithoutVersionInformation) {
    struct Case {
        std::string file;
        DWORD error;
    };
    const std::string junk = tvtest::SandboxDir() + "/junk.bin";
    tvtest::WriteHostFile(junk, std::string(100, 'x'));
    // The errors tell three cases apart: a file without resources, or no library at all; resources
    // without a version entry; and no such file.
    const Case cases[] = {
        {"TVSAMPLEFAIL.DLL", ERROR_RESOURCE_DATA_NOT_FOUND},  // no resources at all
        {"TVSAMPLELINKED.DLL", ERROR_RESOURCE_TYPE_NOT_FOUND},  // resources, no version
        {WindowsPath(junk), ERROR_RESOURCE_DATA_NOT_FOUND},
        {"C:\\NOWHERE\\NOTHING.DLL", ERROR_FILE_NOT_FOUND},
        {"TVNOSUCH.DLL", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        DWORD handle = 0;
        EXPECT_EQ(GetFileVersionInfoSizeA(c.file.c_str(), &handle), 0u) << c.file;
        EXPECT_EQ(GetLastError(), c.error) << c.file;
    }
}
