// Host advisory locks (open file description locks) behind Windows sharing
// modes and byte-range locks. OFD locks belong to one open of a file, so two
// handles of one process conflict with each other as two Windows handles do.
#pragma once

#include <platform/types.h>

#include <cstdint>

namespace platform::kernel {

// Windows byte-range locks live below kShareBase; the bytes from kShareBase
// on stand for the sharing state of every open handle of the file: a handle
// holds a shared lock on the access byte of each right it has and on the
// deny byte of each right it does not share.
constexpr std::int64_t kShareBase = INT64_MAX - 16;
constexpr int kAccessReadByte = 0;
constexpr int kAccessWriteByte = 1;
constexpr int kAccessDeleteByte = 2;
constexpr int kDenyReadByte = 3;
constexpr int kDenyWriteByte = 4;
constexpr int kDenyDeleteByte = 5;

// True when another open of the file holds a lock on share byte `index`.
TV_INTERNAL bool ShareByteHeld(int fd, int index);

// Takes the share bytes of a new handle and checks it against the others;
// false (nothing left held) on a sharing violation. The bytes are taken
// before the check, so of two conflicting opens racing each other at least
// one fails.
TV_INTERNAL bool TakeShareLocks(int fd, bool read, bool write, bool del, DWORD share);

// One host lock call on [start, start + length) of `fd`: type F_RDLCK,
// F_WRLCK or F_UNLCK; `wait` blocks until it can be had.
TV_INTERNAL bool HostLock(int fd, short type, std::int64_t start, std::int64_t length, bool wait);

// True when another open holds a lock on the range that conflicts with a
// lock of `type`.
TV_INTERNAL bool HostLockConflicts(int fd, short type, std::int64_t start, std::int64_t length);

}  // namespace platform::kernel
