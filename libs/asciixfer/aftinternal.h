// What the library's files share: its module, its texts and the engine table.
#pragma once

#include <tvasciixfer.h>

#include <string>

namespace aft {

// The library's own module (string table, dialogs).
HMODULE Module();
// String `id` of the library ("" when it has none).
std::string Text(UINT id);
// Global memory: a zero-filled moveable block, locked for its life.
void* Allocate(size_t bytes);
void Release(void* block);

const AFT_ENGINES& Engines();

// 1 when a receive may go to `path`: "", the root, a mapped drive's root or
// an existing directory.
int TV_IsDirectoryPath(const char* path);

// String ids.
constexpr UINT kSectionName = 201;
constexpr UINT kTextBinary = 232;
constexpr UINT kTextText = 233;
constexpr UINT kChooseSendTitle = 10000;
constexpr UINT kSaveAsTitle = 10010;
constexpr UINT kDefaultExtension = 10020;
constexpr UINT kFileFilter = 10030;
constexpr UINT kLogSendStarted = 10040;
constexpr UINT kLogReceiveStarted = 10041;
constexpr UINT kLogCompleted = 10050;
constexpr UINT kSendCaption = 10061;
constexpr UINT kCannotOpen = 10062;
constexpr UINT kReceiveCaption = 10063;
constexpr UINT kInvalidPath = 10064;
constexpr UINT kOverwriteFirst = 10070;
constexpr UINT kOverwriteLast = 10075;

// The block of protocol `protocol` as its specific record.
template <typename Block>
Block* BlockAs(AFT_INSTANCE* h, int protocol) {
    return reinterpret_cast<Block*>(h->Blocks[protocol]);
}

}  // namespace aft
