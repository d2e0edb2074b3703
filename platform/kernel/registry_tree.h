// The in-memory form of one registry hive and its text file format
// (docs/registry.md). Names are compared case-insensitively in code page
// 1252 and keep the case they were created with.
#pragma once

#include <platform/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::kernel::registry {

// The name folded for comparison: letters of code page 1252 upper-cased.
TV_INTERNAL std::string FoldName(std::string_view name);

// Keys nest at most this deep below a hive's root, as on Windows.
constexpr std::size_t kMaxKeyDepth = 512;

struct RegValue {
    std::string name;  // empty for the key's default value
    DWORD type = 0;
    std::string data;  // the bytes exactly as set
};

struct TV_INTERNAL RegNode {
    std::string name;
    std::string keyClass;
    // Identity of the key within this process: a handle remembers it, so a
    // key deleted and created again under the same name is not the key the
    // handle was opened on. Kept across reloads for keys that survive.
    std::uint64_t id = 0;
    std::map<std::string, std::unique_ptr<RegNode>> subkeys;  // by folded name: enumeration order
    std::vector<RegValue> values;                              // in creation order

    RegNode* Child(std::string_view name) const;
    RegNode& AddChild(std::string_view name);  // the existing child when there is one
    const RegValue* FindValue(std::string_view name) const;
    RegValue* FindValue(std::string_view name);
    bool RemoveValue(std::string_view name);
    void SetValue(std::string_view name, DWORD type, std::string data);
};

// A fresh identity for a key created in this process.
TV_INTERNAL std::uint64_t NewKeyId();

// Gives every key of `fresh` the identity of the key at the same path in
// `old`, and a new identity to keys that `old` does not have.
TV_INTERNAL void AdoptIds(RegNode& fresh, const RegNode& old);

// Text form of a hive. ParseHive fills `root` and returns true, or returns
// false with `error` describing the first fault (line number included) and
// `root` emptied. Every input is safe to parse.
TV_INTERNAL std::string SerializeHive(const RegNode& root);
TV_INTERNAL bool ParseHive(std::string_view text, RegNode& root, std::string& error);

}  // namespace platform::kernel::registry
