// What tvipc's agents send each other inside WM_COPYDATA: an envelope and,
// for requests and replies, the block's bytes. Any process of the user may
// send an agent anything, so every field is checked before it is used.
#pragma once

#include "tvipc.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace tvipc {

constexpr std::uint32_t kMagic = 0x43504954;  // "TIPC"; also COPYDATASTRUCT::dwData
enum : std::uint32_t { kRequest = 1, kReply = 2, kQueryWindow = 3 };

struct Envelope {
    std::uint32_t magic;
    std::uint32_t kind;
    std::uint32_t requestId;
    std::uint32_t replyTo;  // the caller's agent
    std::uint32_t target;   // the registered window
    std::uint32_t msg;
    std::uint64_t wParam;
    std::int64_t result;    // replies
    std::uint32_t blockSize;
    std::uint32_t hasBlock;
};
static_assert(sizeof(Envelope) == 48);

inline HWND ToWindow(std::uint32_t v) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(v)); }
inline std::uint32_t FromWindow(HWND h) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)); }

inline Envelope MakeRequest(std::uint32_t id, HWND replyTo, HWND target, UINT msg, WPARAM wParam,
                            std::uint32_t size, bool hasBlock) {
    Envelope e{};
    e.magic = kMagic;
    e.kind = kRequest;
    e.requestId = id;
    e.replyTo = FromWindow(replyTo);
    e.target = FromWindow(target);
    e.msg = msg;
    e.wParam = wParam;
    e.blockSize = hasBlock ? size : 0;
    e.hasBlock = hasBlock ? 1 : 0;
    return e;
}

inline Envelope MakeReply(const Envelope& request, LRESULT result) {
    Envelope e = request;
    e.kind = kReply;
    e.result = result;
    return e;
}

inline Envelope MakeQuery() {
    Envelope e{};
    e.magic = kMagic;
    e.kind = kQueryWindow;
    return e;
}

inline std::vector<std::uint8_t> Pack(const Envelope& e, const std::uint8_t* block) {
    std::vector<std::uint8_t> out(sizeof e + (block ? e.blockSize : 0));
    std::memcpy(out.data(), &e, sizeof e);
    if (block && e.blockSize) std::memcpy(out.data() + sizeof e, block, e.blockSize);
    return out;
}

// Checks an envelope: magic, kind, sizes that match what came, a block that
// request's block that starts with its own size. `bytes` points at the block within `data`.
inline bool Unpack(const void* data, std::size_t size, Envelope& e, const std::uint8_t*& bytes) {
    if (!data || size < sizeof e) return false;
    std::memcpy(&e, data, sizeof e);
    if (e.magic != kMagic || e.kind < kRequest || e.kind > kQueryWindow) return false;
    if (e.kind == kQueryWindow) return size == sizeof e;
    if (e.hasBlock > 1 || (!e.hasBlock && e.blockSize)) return false;
    if (e.hasBlock && (e.blockSize < sizeof(std::uint32_t) || e.blockSize > TVIPC_MAX_BLOCK)) return false;
    if (size != sizeof e + e.blockSize) return false;
    bytes = static_cast<const std::uint8_t*>(data) + sizeof e;
    if (e.hasBlock && e.kind == kRequest) {  // a handler may have changed its copy's word
        std::uint32_t word;
        std::memcpy(&word, bytes, sizeof word);
        if (word != e.blockSize) return false;
    }
    return true;
}

}  // namespace tvipc
