// The key output of the VT emulations: watches outgoing key text for a
// compose request (0xF0 0x01) and replaces the two characters that follow
// by the byte they compose to.
#pragma once

#include "composetable.h"
#include "keyoutput.h"

// The two bytes of a compose request in a key text.
constexpr BYTE COMPOSE_REQUEST_1 = 0xF0;
constexpr BYTE COMPOSE_REQUEST_2 = 0x01;

class CComposeKeyOutput : public CKeyOutput {
public:
    explicit CComposeKeyOutput(CEmulator* owner) : CKeyOutput(owner) {}

    void SendKeyText(const BYTE* text, int length, const TVKEYRECORD* key, int a, int b) override;

    void StartCompose() {
        m_composing = 1;
        m_pendingCount = 0;
    }
    void CancelCompose() { m_composing = 0; }
    void AddComposeChar(BYTE code);
    bool Lookup(BYTE* result) const;
    static const COMPOSEENTRY* LoadTable();

    int m_composing = 0;
    int m_pendingCount = 0;
    BYTE m_pending[2] = {0, 0};
};
