// Filling a two-column "TVListBox" with 1,000 rows the way the dialogs do
// (column 0 at row = count, column 1 at the same row), and re-sorting it by
// the second column: time and the comparisons the list box asked for.
#include "tvctrls.h"

#include <platform/win32.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

long g_comparisons = 0;

LRESULT CALLBACK OwnerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMPAREITEM || message == WM_MEASUREITEM || message == WM_DRAWITEM) {
        if (message == WM_COMPAREITEM) ++g_comparisons;
        return ::SendMessageA(::GetDlgItem(hWnd, static_cast<int>(wParam)), message, wParam, lParam);
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

HWND Owner() {
    static HWND owner = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &OwnerProc;
        wc.lpszClassName = "ListBenchOwner";
        ::RegisterClassA(&wc);
        return ::CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
    }();
    return owner;
}

HWND NewList() {
    return ::CreateWindowExA(0, "TVListBox", "Type\tName",
                             WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_VSCROLL | LBS_NOTIFY | LBS_SORT |
                                 LBS_OWNERDRAWFIXED | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT,
                             0, 0, 300, 200, Owner(), reinterpret_cast<HMENU>(211), nullptr, nullptr);
}

void Fill(HWND list, int rows) {
    for (int i = 0; i < rows; ++i) {
        // Types repeat, names are scattered: the second key decides often.
        std::string type = i % 3 == 0 ? "Telnet" : (i % 3 == 1 ? "Serial" : "Modem");
        std::string name = "host" + std::to_string((i * 7919) % rows);
        TVLBAddString(list, i, 0, type.c_str());
        TVLBAddString(list, i, 1, name.c_str());
    }
}

void BM_AddRows(benchmark::State& state) {
    long comparisons = 0;
    for (auto _ : state) {
        HWND list = NewList();
        g_comparisons = 0;
        Fill(list, static_cast<int>(state.range(0)));
        comparisons = g_comparisons;
        state.PauseTiming();
        ::DestroyWindow(list);
        state.ResumeTiming();
    }
    state.counters["comparisons"] = static_cast<double>(comparisons);
}
BENCHMARK(BM_AddRows)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same rows as a dialog fills them: drawing switched off, the list
// emptied, the rows added, the widths set and drawing switched back on.
void BM_AddRowsRedrawOff(benchmark::State& state) {
    HWND list = NewList();
    for (auto _ : state) {
        ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        TVLBEmpty(list);
        Fill(list, static_cast<int>(state.range(0)));
        int widths[2] = {60, 240};
        ::SendMessageA(list, 1127, 2, reinterpret_cast<LPARAM>(widths));
        ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    }
    ::DestroyWindow(list);
}
BENCHMARK(BM_AddRowsRedrawOff)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Resort(benchmark::State& state) {
    HWND list = NewList();
    Fill(list, static_cast<int>(state.range(0)));
    int position = 0;
    long comparisons = 0;
    for (auto _ : state) {
        g_comparisons = 0;
        position ^= 1;
        TVLBResort(list, position);
        comparisons = g_comparisons;
    }
    state.counters["comparisons"] = static_cast<double>(comparisons);
    ::DestroyWindow(list);
}
BENCHMARK(BM_Resort)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
