// The key output of an emulator: what the keyboard hands over on its way to
// CEmulator::SendText. The VT emulations replace it by the compose-aware
// CComposeKeyOutput.
#pragma once

#include <platform/types.h>

class CEmulator;
struct TVKEYRECORD;

class CKeyOutput {
public:
    explicit CKeyOutput(CEmulator* owner) : m_pOwner(owner) {}
    virtual ~CKeyOutput() = default;
    CKeyOutput(const CKeyOutput&) = delete;
    CKeyOutput& operator=(const CKeyOutput&) = delete;

    virtual void SendKeyText(const BYTE* text, int length, const TVKEYRECORD* key, int a, int b);
    virtual void SendKeyRecord(const TVKEYRECORD* key);

    CEmulator* m_pOwner;
};

// Send modes of CEmulator::GetSendMode.
constexpr int SENDMODE_ECHO_ONLY = 0;
constexpr int SENDMODE_BY_MODES = 1;
constexpr int SENDMODE_SEND_ONLY = 2;

// The byte a key text carries for a break when 8-bit keyboard codes are on.
constexpr BYTE KEYCODE_BREAK = 253;
