// The registry's hive files: where they lie, how a process sees the other
// processes' changes, and how a change is written (docs/registry.md).
#pragma once

#include "kernel/registry_tree.h"

#include <platform/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform::kernel::registry {

enum class HiveKind { User, Machine, Users };

// Identity of a hive file as stat reports it; any difference means another
// process replaced the file.
struct FileStamp {
    std::uint64_t dev = 0, ino = 0, size = 0;
    std::int64_t mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

class TV_INTERNAL Hive {
public:
    explicit Hive(std::string path);

    const std::string& Path() const { return path_; }

    // Runs `read` on the hive as its file now holds it.
    LONG Read(const std::function<LONG(const RegNode& root)>& read);

    // Runs `change` under the hive's lock on the file's current content, so
    // only this change is applied to what other processes wrote. When it
    // succeeds and sets `changed`, the hive is written back atomically. A
    // change that fails must leave the tree as it found it, or set `changed`
    // so that the tree is read again.
    LONG Write(const std::function<LONG(RegNode& root, bool& changed)>& change);

    // While this thread has a batch open (BeginBatch), Write keeps the hive
    // and its file locked from the first change on and writes the file once,
    // when the batch ends (EndBatch).
    static void BeginBatch();
    // Writes every hive the batch changed and unlocks them; false when one
    // could not be written (its changes are then dropped from memory).
    static bool EndBatch();

    // When the hive file was last written (the time of reading when it does
    // not exist).
    FILETIME LastWriteTime();

private:
    void RefreshLocked();
    LONG SaveLocked();
    bool KeepDamagedCopyLocked();
    bool FinishBatchLocked();

    // Recursive: a thread that holds it for a batch still reads and writes.
    std::recursive_mutex lock_;
    int batchLockFd_ = -1;   // the file lock a batch holds
    bool inBatch_ = false;
    bool batchDirty_ = false;
    std::string path_;
    RegNode root_;
    FileStamp stamp_;
    bool loaded_ = false;
    bool present_ = false;  // the file existed at the last refresh
    bool damaged_ = false;  // the file at stamp_ could not be read or parsed
};

// The folder of the hive files: $TARVIC_REGISTRY_DIR, else
// $XDG_CONFIG_HOME/tarvic, else ~/.config/tarvic. Looked up on every call.
TV_INTERNAL std::string RegistryDir();

// The hive of that kind in the current registry folder.
TV_INTERNAL std::shared_ptr<Hive> HiveFor(HiveKind kind);

// Where the store's reports go (a damaged file, a failed write): one line
// each. Standard error by default; tests catch them here. Null restores the
// default.
TV_INTERNAL void SetRegistryReportHook(std::function<void(const std::string& line)> hook);

}  // namespace platform::kernel::registry
