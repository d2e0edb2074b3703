// Saving and loading a large support-wizard definition (50 pages of 10
// fields, with attachments) through the registry store and an ini file.
// The store rewrites and syncs its hive file for every change, so a
// registry save is thousands of file rewrites.
#include <helpdesk/helpdesk.h>

#include <platform/win32.h>

#include <benchmark/benchmark.h>
#include <tvbench/sandbox.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Both roots go to each registry save and load: this one is the common key, kBase the parent of
// the application's own key, and "Bench" the leaf joined below it.
const char* kCommon = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\Quorvis\\2.00\\Desktop";
const char* kBase = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\Quorvis\\CurrentVersion\\Applications";

void Sandbox() { tvbench::Sandbox("helpdesk_bench"); }

// Builds the same content on each call, so the four benchmarks handle equal data. Pages 5, 10 and
// so on up to 50 carry attachments: 10 such pages with 100 files, next to 40 field pages with 400
// fields.
void Fill(CWizData& wiz) {
    for (int p = 1; p <= 50; ++p) {
        CString name;
        name.Format("Page %d", p);
        if (p % 5 == 0) {
            CPageDataAttach page;
            page.SetName(name);
            page.SetCaption("Attachments");
            for (int f = 0; f < 10; ++f) {
                CFileAttachment file(nullptr);
                CString n;
                n.Format("file%d_%d.cfg", p, f);
                file.SetName(n);
                file.SetDescription("Description of " + n);
                file.AddPath("<Windows Directory>");
                page.AddFile(&file);
            }
            wiz.AddPage(&page, -1);
            continue;
        }
        CPageDataInfo page;
        page.SetName(name);
        page.SetCaption("Fields");
        for (int f = 0; f < 10; ++f) {
            CFieldEdit field;
            CString n;
            n.Format("Field %d.%d", p, f);
            field.SetName(n);
            field.SetValue("some value");
            // The remainder is used as a flag: fields 1, 3, 5, 7 and 9 of a page become mandatory,
            // the even ones do not.
            field.SetMandatory(f % 2);
            page.AddField(&field, -1);
        }
        wiz.AddPage(&page, -1);
    }
}

void BM_SaveRegistry(benchmark::State& state) {
    Sandbox();
    CWizData wiz;
    Fill(wiz);
    // Filling the wizard stays outside the loop, so the time covers the save alone.
    for (auto _ : state) benchmark::DoNotOptimize(wiz.SaveRegistry(kCommon, kBase, "Bench"));
}

void BM_LoadRegistry(benchmark::State& state) {
    Sandbox();
    CWizData wiz;
    Fill(wiz);
    // The loads below need something to read, so one save is made before timing starts.
    wiz.SaveRegistry(kCommon, kBase, "Bench");
    for (auto _ : state) {
        // A new object per pass starts each load from an empty definition; its construction and
        // destruction are part of the measured time.
        CWizData back;
        benchmark::DoNotOptimize(back.LoadRegistry(kCommon, kBase, "Bench", nullptr));
    }
}

void BM_SaveFile(benchmark::State& state) {
    Sandbox();
    CWizData wiz;
    Fill(wiz);
    for (auto _ : state) benchmark::DoNotOptimize(wiz.SaveFile("C:\\BENCH.INI"));
}

void BM_LoadFile(benchmark::State& state) {
    Sandbox();
    CWizData wiz;
    Fill(wiz);
    wiz.SaveFile("C:\\BENCH.INI");
    for (auto _ : state) {
        CWizData back;
        benchmark::DoNotOptimize(back.LoadFile("C:\\BENCH.INI", nullptr));
    }
}

// A fixed iteration count keeps the library from choosing its own number of repeats. The saves run
// once and the loads three times.
BENCHMARK(BM_SaveRegistry)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadRegistry)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
