// The multi-column list box at size: SortByCol of 10,000 rows of 5 columns
// (time and comparisons), a paint of 50 visible rows, and Save and Load of
// the 10,000 rows to a compound file (time and file size).
#include <foundation/tvlistbox.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Measures sorting, painting, saving and loading on one shared list, which List builds and fills
// on first use. The benchmarks change that list in place, so each one starts from the order and
// content the one before it left. main destroys the host window, and the list with it, and then
// deletes the file.
constexpr int kRows = 10000;
const char* kFile = "C:\\BENCHLIST.STG";

class CountingList : public CTVListBox {
public:
    long long compares = 0;
    // Counts the call and leaves the answer to the base class, so the order is the real one.
    int CompareItem(LPCOMPAREITEMSTRUCT p) override {
        ++compares;
        return CTVListBox::CompareItem(p);
    }
};

struct ListSetup {
    CWnd host;
    CountingList list;
    ListSetup() {
        host.CreateEx(0, AfxRegisterWndClass(0), "Bench", WS_POPUP | WS_VISIBLE, 0, 0, 600, 900, nullptr, nullptr);
        list.Create(WS_VISIBLE | LBS_SORT, CRect(0, 0, 600, 900), &host, 1, "Name\tSize\tKind\tOwner\tDate");
        list.SetRedraw(FALSE);
        char row[160];
        // 7919 shares no factor with 10000, so k takes each value from 0 to 9999 once: 0, 7919,
        // 5838 and so on.
        for (int i = 0; i < kRows; ++i) {
            // Rows in an order unlike either sort column's.
            const int k = (i * 7919) % kRows;
            // The doubled percent signs leave a literal %d or %l in front of the number: k = 7919
            // gives "%d93003" as the size and "%l20007919" as the date.
            std::snprintf(row, sizeof row, "file%05d.txt\t%%d%d\tTXT file\towner%03d\t%%l%d", k, (k * 37) % 100000, k % 500,
                          20000000 + k);
            list.AddString(row, list.GetCount(), 0);
        }
        list.SetRedraw(TRUE);
    }
};

ListSetup& List() {
    static ListSetup setup;
    return setup;
}

void BM_SortByCol(benchmark::State& state) {
    ListSetup& s = List();
    int column = 1;
    long long compares = 0;
    for (auto _ : state) {
        s.list.compares = 0;
        s.list.SortByCol(column);
        // Overwritten on each pass, so the counter shows the last sort only.
        compares = s.list.compares;
        // Switching between columns 1 and 0 keeps a pass from sorting rows that are already in
        // order.
        column = column == 1 ? 0 : 1;
    }
    state.counters["rows"] = s.list.GetCount();
    state.counters["comparisons"] = static_cast<double>(compares);
}

void BM_Paint50Rows(benchmark::State& state) {
    ListSetup& s = List();
    CRect item;
    s.list.GetItemRect(0, &item);
    for (auto _ : state) {
        s.list.Invalidate();
        // Paints at once; Invalidate alone would only mark the area, and the loop would time no
        // drawing.
        s.list.UpdateWindow();
    }
    CRect client;
    s.list.GetClientRect(&client);
    state.counters["rows shown"] = item.Height() > 0 ? client.Height() / item.Height() : 0;
}

void BM_Save(benchmark::State& state) {
    ListSetup& s = List();
    for (auto _ : state) {
        LONG code = 0;
        if (!s.list.Save(kFile, "Bench", code)) state.SkipWithError("Save failed");
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExA(kFile, GetFileExInfoStandard, &data);
    state.counters["file bytes"] = static_cast<double>(data.nFileSizeLow);
}

void BM_Load(benchmark::State& state) {
    ListSetup& s = List();
    LONG code = 0;
    // Written here so that the benchmark also works when a filter leaves BM_Save out.
    s.list.Save(kFile, "Bench", code);
    for (auto _ : state) {
        if (!s.list.Load(kFile, "Bench", code)) state.SkipWithError("Load failed");
    }
    state.counters["rows"] = s.list.GetCount();
}

BENCHMARK(BM_SortByCol)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint50Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    List().host.DestroyWindow();
    ::DeleteFileA(kFile);
    return 0;
}
