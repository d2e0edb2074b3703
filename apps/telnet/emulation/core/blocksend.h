// The block-send part of an emulator. The root makes the base: its flag word
// (the protect mask) is 0, so a cell is protected exactly when its extended
// protected bit is set; the block-mode emulation extends it.
#pragma once

#include "screencell.h"

class CEmulator;

// Protect mask bits of the flag word.
constexpr DWORD BLOCK_PROTECT_ALL = 0x1;
constexpr DWORD BLOCK_PROTECT_REVERSE = 0x2;
constexpr DWORD BLOCK_PROTECT_BOLD = 0x4;
constexpr DWORD BLOCK_PROTECT_BLINK = 0x8;
constexpr DWORD BLOCK_PROTECT_UNDERLINE = 0x10;
constexpr DWORD BLOCK_PROTECT_INVISIBLE = 0x20;

class CBlockSend {
public:
    explicit CBlockSend(CEmulator* owner) : m_pOwner(owner) {}
    virtual ~CBlockSend() = default;

    bool IsProtectedCell(const CScreenCell* cell) const;
    bool RowHasProtected(int row, int column) const;

    DWORD m_flags = 0;
    CEmulator* m_pOwner;
};
