// A file's resource section: the walk of a module file's ELF section table
// to its resource section (GetFileVersionInfo of a file that is not
// loaded), the directory walk of FindResource and the version tree walk of
// VerQueryValue must stay inside what they were given.
#include <platform/kernel.h>

#include "kernel/module_internal.h"

#include "fuzz_drive.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace platform::kernel;

namespace {

void Query(std::vector<std::uint8_t>& block) {
    static const char* const queries[] = {
        "\\",
        "\\VarFileInfo\\Translation",
        "\\StringFileInfo\\040904E4\\FileVersion",
        "\\StringFileInfo\\040904E4\\ProductVersion",
        "\\StringFileInfo\\040904E4",
        "\\StringFileInfo",
        "\\\\x\\\\",
    };
    for (const char* q : queries) {
        LPVOID p = nullptr;
        UINT len = 0;
        if (!VerQueryValueA(block.data(), q, &p, &len)) continue;
        const auto* b = static_cast<const std::uint8_t*>(p);
        if (b < block.data() || b + len > block.data() + block.size()) std::abort();
        volatile std::uint8_t sink = 0;
        for (UINT i = 0; i < len; ++i) sink = sink ^ b[i];
    }
}

std::string gModule;

// The input as a module file on disk, read as GetFileVersionInfo reads one.
void FromFile(const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(gModule.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    DWORD handle = 0;
    const DWORD need = GetFileVersionInfoSizeA("C:\\MODULE.DLL", &handle);
    if (need == 0 || need > (64u << 20)) return;
    std::vector<std::uint8_t> block(need);
    if (!GetFileVersionInfoA("C:\\MODULE.DLL", handle, need, block.data())) return;
    Query(block);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gModule = tvfuzz::MakeDriveC("fuzz_versioninfo") + "/MODULE.DLL";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FromFile(data, size);
    const std::vector<std::uint8_t> section(data, data + size);
    for (const auto& v : SectionBlobs(section)) {
        for (std::uint32_t i = 0; i < v.Count(); ++i) {
            const rsrc::Entry* e = v.EntryAt(i);
            if (e->type & rsrc::kNamedBit) (void)v.Name(e->type).size();
            if (e->name & rsrc::kNamedBit) (void)v.Name(e->name).size();
            const auto bytes = v.Data(*e);
            if (!bytes.empty() && !v.Contains(&bytes.back())) std::abort();
        }
    }
    std::vector<std::uint8_t> raw;
    if (FindVersionResource(section, &raw)) {
        auto block = MakeVersionBlock(raw);
        Query(block);
    }
    // The input as a version resource by itself.
    auto block = MakeVersionBlock(section);
    Query(block);
    return 0;
}
