/*
 * Carries typed text to the host, to the local screen or to both. SendText copies the text, lets
 * GetSendMode choose the route, and collects bytes through PutOutputChar, which also echoes and
 * expands carriage returns. Its flush step sends what was collected, passing it through CJisSender
 * first when the double-byte language is Japanese. The shift state and a waiting lead byte live
 * outside CJisSender, so they carry over from one flush to the next.
 */
#include "keyoutput.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "emulator.h"
#include "neighbours/dbcs.h"
#include "neighbours/keyboard.h"
#include "neighbours/session.h"
#include "neighbours/settings.h"

void CKeyOutput::SendKeyText(const BYTE* text, int length, const TVKEYRECORD*, int a, int b) {
    KEYBOARD_SendKeyText(reinterpret_cast<const char*>(text), length, a, b);
}

void CKeyOutput::SendKeyRecord(const TVKEYRECORD* key) {
    if (!key || !key->text) return;
    SendKeyText(reinterpret_cast<const BYTE*>(key->text), key->length, key, 0, 0);
}

// Can store two bytes for one, as a carriage return gains a line feed in new-line mode; SendText
// sizes its buffer for that. In MODE_DBCS_HOST the plain echo is held back, and for Japanese the
// flush in SendText echoes the converted bytes it sends.
void CEmulator::PutOutputChar(BYTE c, BYTE* buffer, int* count, bool echo) {
    if (echo && !(Modes(0) & MODE_DBCS_HOST)) ParseHostChar(c, 0);
    buffer[(*count)++] = c;
    if (c == '\r' && IsNewLineMode()) {
        buffer[(*count)++] = '\n';
        if (echo) ParseHostChar('\n', 1);
    }
}

namespace {

// The Japanese host conversion of outgoing bytes: JIS shifts with their
// escape sequences, or the plain conversion of the host encoding.
class CJisSender {
public:
    explicit CJisSender(CEmulator* e) : m_e(e) {
        const int encoding = EMU_GetIntSetting(EMUSET_HOST_ENCODING);
        m_jis = encoding >= 1 && encoding <= 4;
        m_encoding = encoding;
        m_soSi = EMU_GetIntSetting(EMUSET_JIS_SENDING) != 0;
    }

    // Shift state 0 stands for double-byte text, 1 for ASCII and 2 for half-width katakana. A
    // shift sequence goes out just when the state changes: from state 1 with encoding 2, an ASCII
    // letter goes without one, then a lead byte puts out ESC $ B and waits for its second byte.
    void Byte(BYTE c, std::string* out) {
        char in[3] = {0, 0, 0};
        char conv[8] = {};
        // A lead byte came before, so this byte completes the pair whatever its value, and both
        // are converted together.
        if (m_e->m_dbcsSendState == 1) {
            in[0] = m_e->m_dbcsSendBytes[0];
            in[1] = static_cast<char>(c);
            m_e->m_dbcsSendState = 0;
            DBCS_ConvertString(in, conv, sizeof conv, 0);
            out->append(conv, std::strlen(conv));
            return;
        }
        const int state = DBCS_GetSendShiftState();
        if (DBCS_IsLeadByte(c)) {
            m_e->m_dbcsSendState = 1;
            m_e->m_dbcsSendBytes[0] = static_cast<char>(c);
            if (m_jis && state != 0) {
                DBCS_SetSendShiftState(0);
                out->append(KanjiIn());
            }
            return;
        }
        if (c < 0x80) {
            if (m_jis && state != 1) {
                DBCS_SetSendShiftState(1);
                // The one-byte shift replaces the escape sequence just between ASCII and katakana;
                // coming from double-byte text, the full escape is needed.
                out->append(m_soSi && state == 2 ? "\x0F" : "\033(B");
            }
            Plain(c, out);
            return;
        }
        if (c >= 0xA1 && c <= 0xDF) {
            if (m_jis && state != 2) {
                DBCS_SetSendShiftState(2);
                out->append(m_soSi && state == 1 ? "\x0E" : "\033(I");
            }
            Plain(c, out);
        }
    }

private:
    void Plain(BYTE c, std::string* out) {
        if (m_soSi) {
            out->push_back(static_cast<char>(c));
            return;
        }
        char in[2] = {static_cast<char>(c), 0};
        char conv[8] = {};
        DBCS_ConvertString(in, conv, sizeof conv, 0);
        out->append(conv, std::strlen(conv));
    }
    // Valid for encodings 1 to 4, which is what m_jis guards before the call.
    std::string KanjiIn() const {
        static constexpr const char* kIn[] = {"\033$@", "\033$B", "\033&@\033$B", "\033$(D"};
        return kIn[m_encoding - 1];
    }

    CEmulator* m_e;
    bool m_jis;
    int m_encoding;
    bool m_soSi;
};

}  // namespace

void CEmulator::SendText(const char* text, int length, int local, int b) {
    if (!text || length <= 0) return;
    // GetSendMode receives writable text and a length it may change, so the copy has twice the
    // room and n is held to that size afterwards.
    std::string copy(static_cast<size_t>(length) * 2, '\0');
    std::memcpy(copy.data(), text, static_cast<size_t>(length));
    int n = length;
    const int mode = GetSendMode(local, b, copy.data(), &n);
    n = std::min(n, static_cast<int>(copy.size()));
    bool echo = false, send = false;
    switch (mode) {
    case SENDMODE_ECHO_ONLY:
        echo = true;
        break;
    case SENDMODE_BY_MODES:
        echo = IsLocalEcho() != FALSE;
        send = IsBlockMode() == FALSE;
        break;
    default:
        send = true;
        break;
    }
    std::string buffer(static_cast<size_t>(n) * 2 + 10, '\0');
    BYTE* out = reinterpret_cast<BYTE*>(buffer.data());
    int count = 0;
    // Without this setting KEYCODE_BREAK is handled as an ordinary byte.
    const bool breakCode = EMU_GetIntSetting(EMUSET_USE_8BIT_KEYBOARD) != 0;
    HWND wnd = TN_GetMainWindow();
    auto flush = [&]() {
        if (!send || count == 0) return;
        const DBCSSTATE* dbcs = DBCS_GetState();
        if (dbcs && dbcs->enabled && dbcs->language == DBCSLANG_JAPANESE) {
            CJisSender jis(this);
            std::string converted;
            for (int i = 0; i < count; ++i) jis.Byte(out[i], &converted);
            if (echo)
                for (char c : converted) ParseHostChar(static_cast<BYTE>(c), 0);
            if (!converted.empty())
                TN_SendToHost(wnd, reinterpret_cast<const BYTE*>(converted.data()), static_cast<int>(converted.size()));
        } else {
            TN_SendToHost(wnd, out, count);
        }
    };
    bool sent = false;
    for (int i = 0; i < n; ++i) {
        const BYTE c = static_cast<BYTE>(copy[static_cast<size_t>(i)]);
        if (c == KEYCODE_BREAK && breakCode) {
            // The text typed before the break goes out first, then the break,
            // then the rest, in the order the user typed them.
            if (send && count > 0) sent = true;
            flush();
            // Emptied after the flush so that the bytes before the break are not sent again with
            // the rest.
            count = 0;
            TN_SendBreak(wnd);
            continue;
        }
        PutOutputChar(c, out, &count, echo);
    }
    if (echo) ParseHostChar(255, 0);
    if (send && count > 0) {
        flush();
        sent = true;
    }
    // Text that did not go to the host, such as echo-only text, is still traced when tracing is
    // on.
    if (!sent) {
        if (TN_SessionFlags(wnd, 2, TNSTATE_TRACE)) TNDEBUG_TraceKeyboard(copy.data(), n);
        PostDisplayOp(DOP_FLUSH);
    }
}
