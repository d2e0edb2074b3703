// Random page buffers of the drawn kinds (characters and in-band codes with
// any lengths) through the page renderer into a print file: no crash, and
// every PDF passes qpdf's check.
#include "filejob.h"

#include <cstdint>

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const std::string out = hpfile::TempPath("fuzz_hostprint.pdf");
    static const bool check = std::system("command -v qpdf >/dev/null 2>&1") == 0;
    hpfile::Start();
    if (size < 1) return 0;
    // first byte: the kind and the limits; the rest is the page
    int kind = 1 + (data[0] & 1);
    if (!hpfile::OpenJob(kind, out)) return 0;
    g_fmt.lineLimit = data[0] >> 2;  // 0 counts as 1
    size_t n = std::min(size - 1, static_cast<size_t>(kPageBytes));
    std::memcpy(g_settings.pageBuffer->data, data + 1, n);
    g_settings.pageBuffer->writePos = static_cast<uint32_t>(offsetof(PRT_PAGEBUFFER, data) + n);
    g_fmt.outputPending = 1;
    PRT_ClosePrintJob(1);
    if (n > 0 && check && std::system(("qpdf --check '" + out + "' >/dev/null 2>&1").c_str()) != 0) std::abort();
    return 0;
}
