/*
 * Filters outgoing key text for compose requests. Ordinary runs go straight to the keyboard
 * sender; after a request, the next two codes are collected and replaced by one byte, either as
 * two hexadecimal digits or through the compose table. The state lives in the object, so a request
 * and its two codes may arrive in separate calls.
 */
#include "composekeyoutput.h"

#include "neighbours/keyboard.h"

namespace {
constexpr BYTE kEsc = 0x1B;

bool IsRequestAt(const BYTE* p, int n) { return n >= 2 && p[0] == COMPOSE_REQUEST_1 && p[1] == COMPOSE_REQUEST_2; }

// Hexadecimal value of a compose code: keypad codes 10-15 or '0'-'9'.
int HexValue(BYTE code) {
    // Letters are not digits here; 10 to 15 come only from the keypad translation in SendKeyText.
    if (code >= 10 && code <= 15) return code;
    if (code >= '0' && code <= '9') return code - '0';
    return -1;
}

void SendByte(BYTE b) {
    const char c = static_cast<char>(b);
    KEYBOARD_SendKeyText(&c, 1, 0, 0);
}
}  // namespace

const COMPOSEENTRY* CComposeKeyOutput::LoadTable() { return g_composeTable; }

bool CComposeKeyOutput::Lookup(BYTE* result) const {
    // An entry with a zero first or second code ends the table. Either typing order matches.
    for (const COMPOSEENTRY* e = LoadTable(); e->first && e->second; ++e) {
        if ((e->first == m_pending[0] && e->second == m_pending[1]) ||
            (e->first == m_pending[1] && e->second == m_pending[0])) {
            *result = e->result;
            return true;
        }
    }
    return false;
}

// The second code completes the pair. Hexadecimal is tried before the table, so '4' and '1' send 4
// * 16 + 1 = 0x41. A pair that matches neither sends nothing, and composing ends in each case.
void CComposeKeyOutput::AddComposeChar(BYTE code) {
    m_pending[m_pendingCount++] = code;
    if (m_pendingCount < 2) return;
    const int hi = HexValue(m_pending[0]);
    const int lo = HexValue(m_pending[1]);
    if (hi >= 0 && lo >= 0) {
        SendByte(static_cast<BYTE>(hi * 16 + lo));
    } else {
        BYTE result = 0;
        if (Lookup(&result)) SendByte(result);
    }
    CancelCompose();
    m_pendingCount = 0;
}

void CComposeKeyOutput::SendKeyText(const BYTE* text, int length, const TVKEYRECORD* key, int, int) {
    const BYTE* p = text;
    int n = length;
    // Sends up to the next request and returns whether text remains, which then starts with that
    // request.
    auto sendPlainly = [&]() -> bool {
        int run = 0;
        while (run < n && !IsRequestAt(p + run, n - run)) ++run;
        if (run > 0) KEYBOARD_SendKeyText(reinterpret_cast<const char*>(p), run, 0, 0);
        p += run;
        n -= run;
        return n > 0;
    };
    while (n > 0) {
        if (!m_composing) {
            if (IsRequestAt(p, n)) {
                StartCompose();
                p += 2;
                n -= 2;
                continue;
            }
            if (!sendPlainly()) return;
            continue;
        }
        const BYTE c = p[0];
        // Tab and line ends abort the compose and are sent themselves; a code already collected is
        // dropped.
        if (c == '\t' || c == '\r' || c == '\n') {
            CancelCompose();
            if (!sendPlainly()) return;
            continue;
        }
        if (c == kEsc && n >= 3 && p[1] == 'O') {
            const BYTE third = p[2];
            BYTE code = 0;
            // Keypad sequences ESC O P to ESC O S become 10 to 13; with 'm' as 14 and 'l' as 15
            // they supply the upper hexadecimal digits.
            if (third >= 'P' && third <= 'S') code = static_cast<BYTE>(10 + third - 'P');
            if (third == 'm') code = 14;
            if (third == 'l') code = 15;
            if (code == 0) {
                CancelCompose();
                if (!sendPlainly()) return;
                continue;
            }
            AddComposeChar(code);
            p += 3;
            n -= 3;
            continue;
        }
        BYTE code = c;
        // The key record is applied only to the first byte of the text.
        if (p == text && key) {
            if (c == '-' && key->terminalKey == TERMKEY_KEYPAD_MINUS) code = 14;
            if (c == ',' && key->terminalKey == TERMKEY_KEYPAD_COMMA) code = 15;
        }
        AddComposeChar(code);
        ++p;
        --n;
    }
}
