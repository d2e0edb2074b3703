// Desktop keys to virtual keys and PC scan codes.
#pragma once

#include <platform/types.h>

#include <SDL.h>

namespace platform::present {

struct KeyInfo {
    UINT vk = 0;
    UINT scan = 0;
    bool extended = false;
};

// False for keys the system has no virtual key for.
bool TranslateKey(SDL_Scancode code, KeyInfo& out);

// Code page 1252 of one Unicode character, 0 when it has none.
unsigned char ToCp1252(std::uint32_t ucs);

}  // namespace platform::present
