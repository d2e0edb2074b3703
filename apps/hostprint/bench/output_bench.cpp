// The printer program's drawn pages: milliseconds and PDF bytes per full
// Monospace page (66 lines of 132 columns, the font fitted to the page) into
// a print file, the pause before each page apart; and a 100-page job through
// a private cupsd's cups-pdf queue as one CUPS job (when run as root).
#include "../fuzz/filejob.h"

#include <platform/testing/cupsd.h>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <string>

namespace {

void WritePage(int page) {
    for (int line = 0; line < 66; ++line) {
        std::string text = "page " + std::to_string(page) + " line " + std::to_string(line) + " ";
        text.resize(132, static_cast<char>('A' + line % 26));
        for (char c : text) PRT_PutChar(static_cast<unsigned char>(c));
        PRT_NewLine();
    }
}

void MonospacePages(benchmark::State& state) {
    hpfile::Start();
    const int pages = static_cast<int>(state.range(0));
    std::string out = hpfile::TempPath("bench_hostprint.pdf");
    double bytes = 0, ms = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!hpfile::OpenJob(1, out)) {
            state.SkipWithError("no print job");
            return;
        }
        for (int p = 0; p < pages; ++p) WritePage(p);
        PRT_ClosePrintJob(1);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        struct stat st{};
        stat(out.c_str(), &st);
        bytes = static_cast<double>(st.st_size);
    }
    state.counters["ms_per_page"] = ms / (static_cast<double>(pages) * static_cast<double>(state.iterations()));
    state.counters["pdf_bytes_per_page"] = bytes / pages;
    state.counters["pause_ms_per_page"] = 50;  // the wait before each page, not in the figures above
}
BENCHMARK(MonospacePages)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void HundredPagesToCupsPdf(benchmark::State& state) {
    if (!tvtest::PrivateCupsd::PdfAvailable()) {
        state.SkipWithError("cups-pdf needs a server run as root");
        return;
    }
    hpfile::Start();
    tvtest::PrivateCupsd cupsd;
    if (!cupsd.Start() || !cupsd.AddPdfQueue("hpbench", true)) {
        state.SkipWithError("the private cupsd did not start");
        return;
    }
    hpfile::UsePrinter("hpbench", "CUPS:");
    size_t jobs = 0;
    for (auto _ : state) {
        if (!hpfile::OpenJob(1, "")) {
            state.SkipWithError("no print job");
            return;
        }
        for (int p = 0; p < 100; ++p) WritePage(p);
        PRT_ClosePrintJob(1);
        state.PauseTiming();
        cupsd.WaitIdle(120000);
        jobs = cupsd.Jobs("completed").size();
        state.ResumeTiming();
    }
    state.counters["cups_jobs_per_run"] = static_cast<double>(jobs) / state.iterations();
    hpfile::UsePrinter(TV_FILE_PRINTER_NAME, TV_FILE_PRINTER_PORT);
}
BENCHMARK(HundredPagesToCupsPdf)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
