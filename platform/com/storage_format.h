// The compound file's layout, read and written as a whole: the tree of
// storages and streams in memory, and the bytes of a file.
#pragma once

#include <platform/storage.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tvcom::storage {

// Names order as the format orders siblings: shorter first, then by their
// upper-case characters.
struct NameLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    }
};

std::u16string UpperName(const std::u16string& name);

struct Node {
    std::u16string name;
    BYTE type = STGTY_STORAGE;  // STGTY_STORAGE, STGTY_STREAM or STGTY_ROOT
    CLSID clsid = {};
    DWORD stateBits = 0;
    std::vector<BYTE> data;  // a stream's bytes
    std::map<std::u16string, std::shared_ptr<Node>, NameLess> children;  // by UpperName
    int opened = 0;  // streams and storages of this element now open
};

// The tree of a file's bytes; S_OK, STG_E_FILEALREADYEXISTS (not a
// compound file) or STG_E_DOCFILECORRUPT.
HRESULT Parse(const BYTE* bytes, std::size_t size, std::shared_ptr<Node>& root);
// The bytes of a file holding the tree (version 3, 512-byte sectors).
std::vector<BYTE> Serialize(const Node& root);

}  // namespace tvcom::storage
