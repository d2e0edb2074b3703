// Arbitrary bytes drawn as text in every character set into a printer DC's
// document written to a file: printing must neither crash nor write a PDF
// that qpdf finds broken.
#include <platform/print.h>
#include <platform/win32.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr BYTE kCharSets[] = {ANSI_CHARSET, DEFAULT_CHARSET, SYMBOL_CHARSET, 161, 162, 163, 177,
                              178,          186,             204,            222, 238, OEM_CHARSET};

std::string OutputPath() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_print.pdf";
}

}  // namespace

// fontconfig keeps parts of its configuration, read once, beyond every
// pointer to them; that is the library's, not a leak of printing.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const std::string out = OutputPath();
    static const bool check = std::system("command -v qpdf >/dev/null 2>&1") == 0;
    static HDC dc = CreateDCA(nullptr, TV_FILE_PRINTER_NAME, TV_FILE_PRINTER_PORT, nullptr);
    if (!dc || size == 0) return 0;
    DOCINFOA di{sizeof di, "fuzz", out.c_str(), nullptr, 0};
    if (StartDocA(dc, &di) <= 0) return 0;
    StartPage(dc);
    const char* text = reinterpret_cast<const char*>(data);
    int y = 0;
    for (BYTE charset : kCharSets) {
        HFONT font = CreateFontA(-60 - (data[0] % 40), 0, 0, 0, (data[0] & 1) ? FW_BOLD : FW_NORMAL, 0, data[0] & 2, 0,
                                 charset, 0, 0, 0, FIXED_PITCH | FF_MODERN, (data[0] & 4) ? "Arial" : "Courier New");
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, (data[0] & 8) ? OPAQUE : TRANSPARENT);
        TextOutA(dc, 100, y += 100, text, static_cast<int>(size));
        RECT r{100, y, 3000, y + 80};
        ExtTextOutA(dc, 100, y += 100, ETO_OPAQUE | ETO_CLIPPED, &r, text, static_cast<UINT>(size), nullptr);
        INT tabs[] = {400};
        TabbedTextOutA(dc, 100, y += 100, text, static_cast<int>(size), 1, tabs, 100);
        SelectObject(dc, old);
        DeleteObject(font);
    }
    EndPage(dc);
    if (EndDoc(dc) > 0 && check && std::system(("qpdf --check '" + out + "' >/dev/null 2>&1").c_str()) != 0) std::abort();
    return 0;
}
