// The compound-file reader over any bytes, walked as the list box's Load
// walks a saved list: a named storage, its column count, then row storages
// with their counts and cell streams. A file on disk is outside input.
#include <platform/storage.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

IStorage* OpenStorage(IStorage* parent, const std::string& name) {
    OLECHAR w[64] = {};
    for (std::size_t i = 0; i < name.size() && i < 63; ++i) w[i] = static_cast<OLECHAR>(name[i]);
    IStorage* s = nullptr;
    parent->OpenStorage(w, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &s);
    return s;
}

void ReadStream(IStorage* parent, const std::string& name) {
    OLECHAR w[64] = {};
    for (std::size_t i = 0; i < name.size() && i < 63; ++i) w[i] = static_cast<OLECHAR>(name[i]);
    IStream* s = nullptr;
    if (FAILED(parent->OpenStream(w, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s))) return;
    char buffer[512];
    ULONG got = 0;
    while (SUCCEEDED(s->Read(buffer, sizeof buffer, &got)) && got > 0) {
    }
    STATSTG stat;
    if (SUCCEEDED(s->Stat(&stat, STATFLAG_DEFAULT))) CoTaskMemFree(stat.pwcsName);
    s->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IStorage* root = nullptr;
    if (FAILED(TvStgOpenStorageOnMemory(data, size, &root))) return 0;
    if (IStorage* list = OpenStorage(root, "List")) {
        ReadStream(list, "ColNum");
        for (int row = 0; row < 64; ++row) {
            IStorage* r = OpenStorage(list, "ROW" + std::to_string(row));
            if (r == nullptr) break;
            ReadStream(r, "n_mColomns");
            ReadStream(r, "n_dwData");
            for (int cell = 0; cell < 20; ++cell) ReadStream(r, "Cell" + std::to_string(cell));
            r->Release();
        }
        list->Release();
    }
    root->Release();
    return 0;
}
