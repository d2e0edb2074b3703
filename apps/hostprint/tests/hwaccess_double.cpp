// A coax adapter for the tests, in place of the hardware-access library: its
// three parameter words live in a state file named by HOSTPRINT_HW_STATE;
// HOSTPRINT_HW_FAIL makes every call fail.
#include <tvhwaccess.h>

#include <cstdio>
#include <cstdlib>

namespace {
bool Failing() { return std::getenv("HOSTPRINT_HW_FAIL") != nullptr; }
const char* StateFile() { return std::getenv("HOSTPRINT_HW_STATE"); }
}  // namespace

int VavaZizavGetParams(TVHW_PARAMS* p) {
    if (Failing() || !StateFile()) return 1;
    FILE* f = std::fopen(StateFile(), "r");
    if (!f) return 1;
    unsigned a = 0, b = 0, c = 0;
    int n = std::fscanf(f, "%x %x %x", &a, &b, &c);
    std::fclose(f);
    if (n != 3) return 1;
    *p = {a, b, c};
    return 0;
}

int VavaZizavSetParams(const TVHW_PARAMS* p) {
    if (Failing() || !StateFile()) return 1;
    FILE* f = std::fopen(StateFile(), "w");
    if (!f) return 1;
    std::fprintf(f, "%x %x %x\n", p->ioPort, p->memAddress, p->param3);
    std::fclose(f);
    return 0;
}

int VavaZizavInstall(void) { return 0; }
int VavaZizavUnInstall(void) { return 0; }
