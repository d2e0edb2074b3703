// Shift-JIS and EUC-JP convert through iconv; JIS and DEC kanji are EUC's
// code points with the high bits taken off (all of them for JIS, the second
// byte's for DEC), so every conversion goes through EUC.
#include <tvdbl.h>

#include <platform/module.h>

#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

// Turns the source text into EUC with Iconv or ToEuc, then into the wanted kind with Iconv or
// FromEuc, and Store copies the result out with its terminator. If that is too long, ever shorter
// runs of whole characters are converted again until one fits. The single-code call wraps its code
// as a two-byte string and takes the same path. Conversions need an object already stamped by
// TVDBL_Construct, and the JIS shift state passes from step to step and back to the caller.
TV_MODULE_ORDINALS({14, "TVDBL_Construct"}, {24, "TVDBL_ConvertString"}, {25, "TVDBL_ConvertChar"});

namespace {

constexpr DWORD kMagic = 0x4C424454;  // "TDBL"

// Converts with iconv; false when the text does not convert.
bool Iconv(const char* to, const char* from, const std::string& in, std::string* out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Four output bytes for each input byte plus eight: 3 bytes of text get 20.
    std::string buffer(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = buffer.data();
    size_t dstLeft = buffer.size();
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // Bad or incomplete input fails the whole text; `out` is then left untouched.
    if (rc == static_cast<size_t>(-1)) return false;
    buffer.resize(buffer.size() - dstLeft);
    *out = buffer;
    return true;
}

// One character of EUC text: its bytes and its JIS shift state.
struct EucChar {
    std::string bytes;
    int shift;
};

// Splits EUC text into characters.
bool SplitEuc(const std::string& euc, std::string::size_type* at, EucChar* c) {
    const auto b = static_cast<unsigned char>(euc[*at]);
    if (b < 0x80) {
        c->bytes = euc.substr(*at, 1);
        c->shift = TVDBL_SHIFT_ASCII;
        *at += 1;
        return true;
    }
    if (*at + 1 >= euc.size()) return false;
    if (b == 0x8E) {  // half-width katakana
        c->bytes = euc.substr(*at, 2);
        c->shift = TVDBL_SHIFT_KATAKANA;
    } else {
        c->bytes = euc.substr(*at, 2);
        c->shift = TVDBL_SHIFT_KANJI;
    }
    *at += 2;
    return true;
}

const char* ShiftEscape(int shift) {
    switch (shift) {
    case TVDBL_SHIFT_KANJI: return "\033$B";
    case TVDBL_SHIFT_KATAKANA: return "\033(I";
    case TVDBL_SHIFT_ROMAN: return "\033(J";
    default: return "\033(B";
    }
}

// EUC to JIS, DEC or back to itself, character by character.
std::string FromEuc(const std::string& euc, int kind, int shift, int* newShift) {
    std::string out;
    std::string::size_type at = 0;
    EucChar c;
    while (at < euc.size() && SplitEuc(euc, &at, &c)) {
        if (kind == TVDBL_JIS) {
            // ASCII characters stay in the Roman set if it is already active, so "A" needs no
            // escape there; after kanji it is preceded by ESC ( B.
            const int want = c.shift == TVDBL_SHIFT_ASCII && shift == TVDBL_SHIFT_ROMAN ? TVDBL_SHIFT_ROMAN : c.shift;
            if (want != shift) {
                out += ShiftEscape(want);
                shift = want;
            }
            if (c.shift == TVDBL_SHIFT_KANJI)
                out += {static_cast<char>(c.bytes[0] & 0x7F), static_cast<char>(c.bytes[1] & 0x7F)};
            else if (c.shift == TVDBL_SHIFT_KATAKANA)
                out += static_cast<char>(c.bytes[1] & 0x7F);
            else
                out += c.bytes;
        } else if (kind == TVDBL_DEC && c.shift == TVDBL_SHIFT_KANJI) {
            out += {c.bytes[0], static_cast<char>(c.bytes[1] & 0x7F)};
        } else {
            out += c.bytes;
        }
    }
    if (newShift) *newShift = shift;
    return out;
}

// JIS (with escapes) or DEC kanji to EUC.
std::string ToEuc(const std::string& in, int kind, int shift, int* newShift) {
    if (kind == TVDBL_EUC) return in;
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (kind == TVDBL_DEC) {
            // A pair needs both bytes present; a lone lead byte at the end is copied as it is. A4
            // 22 becomes A4 A2, while pairs led by 8E are already in EUC form.
            if ((b == 0x8E || b >= 0xA1) && i + 1 < in.size()) {
                if (b == 0x8E) {
                    out += in.substr(i, 2);
                    ++i;
                    continue;
                }
                out += {in[i], static_cast<char>(in[i + 1] | 0x80)};
                ++i;
            } else {
                out += in[i];
            }
            continue;
        }
        if (b == 0x1B && i + 2 < in.size()) {
            const std::string esc = in.substr(i, 3);
            // The loop's own increment skips the last byte of the escape, so each branch adds one
            // less than its length.
            if (esc == "\033$B" || esc == "\033$@") shift = TVDBL_SHIFT_KANJI, i += 2;
            else if (esc == "\033(B") shift = TVDBL_SHIFT_ASCII, i += 2;
            else if (esc == "\033(J" || esc == "\033(H") shift = TVDBL_SHIFT_ROMAN, i += 2;
            else if (esc == "\033(I") shift = TVDBL_SHIFT_KATAKANA, i += 2;
            else if (in.compare(i, 6, "\033&@\033$B") == 0) shift = TVDBL_SHIFT_KANJI, i += 5;
            else if (in.compare(i, 4, "\033$(D") == 0) shift = TVDBL_SHIFT_KANJI, i += 3;
            else out += in[i];
            continue;
        }
        // The range check lets spaces and control characters such as line ends through unchanged
        // even in kanji shift.
        if (shift == TVDBL_SHIFT_KANJI && b >= 0x21 && b <= 0x7E && i + 1 < in.size()) {
            out += {static_cast<char>(b | 0x80), static_cast<char>(in[i + 1] | 0x80)};
            ++i;
        } else if (shift == TVDBL_SHIFT_KATAKANA && b >= 0x21 && b <= 0x5F) {
            out += {static_cast<char>(0x8E), static_cast<char>(b | 0x80)};
        } else {
            out += in[i];
        }
    }
    if (newShift) *newShift = shift;
    return out;
}

// Copies whole characters of `text` into at most `capacity` bytes with the
// terminator; false when not all fitted.
bool Store(const std::string& text, char* destination, int capacity) {
    if (capacity <= 0) return false;
    // One byte is kept for the terminator, so capacity 4 takes three bytes of text.
    const size_t room = static_cast<size_t>(capacity) - 1;
    const size_t n = text.size() <= room ? text.size() : room;
    std::memcpy(destination, text.data(), n);
    destination[n] = 0;
    return n == text.size();
}

}  // namespace

TVDBLOBJECT* TVDBL_Construct(TVDBLOBJECT* object) {
    if (!object) return nullptr;
    object->magic = kMagic;
    object->converted = 0;
    return object;
}

int TVDBL_ConvertString(TVDBLOBJECT* object, const char* source, char* destination, int capacity, int fromKind,
                        int toKind, int shift, int* newShift, int) {
    if (!object || object->magic != kMagic || !source || !destination || capacity <= 0) return -1;
    if (newShift) *newShift = shift;
    std::string euc;
    const std::string in = source;
    int state = shift;
    if (fromKind == TVDBL_SJIS) {
        // Text that iconv rejects is handed back unconverted, and `converted` does not count it.
        if (!Iconv("EUC-JP", "SHIFT_JIS", in, &euc)) return Store(in, destination, capacity) ? static_cast<int>(in.size()) : -1;
    } else {
        euc = ToEuc(in, fromKind, shift, &state);
    }
    // The EUC text's character boundaries, so a result too long for the
    // destination is cut back to whole characters.
    std::vector<std::string::size_type> ends;
    for (std::string::size_type at = 0; at < euc.size();) {
        EucChar c;
        if (!SplitEuc(euc, &at, &c)) break;
        // Offset just past this character, so ends[k - 1] is the length of the first k characters.
        ends.push_back(at);
    }
    // With a Shift-JIS source the caller's shift describes the output. With other sources ToEuc
    // has already used it for the input, so the output starts in ASCII.
    const int startShift = fromKind == TVDBL_SJIS ? shift : TVDBL_SHIFT_ASCII;
    auto convert = [&](const std::string& text, int* endShift) {
        std::string out;
        if (toKind == TVDBL_SJIS) {
            if (!Iconv("SHIFT_JIS", "EUC-JP", text, &out)) out = text;
            *endShift = state;
        } else {
            out = FromEuc(text, toKind, startShift, endShift);
        }
        return out;
    };
    int endShift = state;
    std::string out = convert(euc, &endShift);
    ++object->converted;
    if (!Store(out, destination, capacity)) {
        // The first k characters, fewer until they fit.
        for (size_t k = ends.size(); k-- > 0;) {
            // Each try converts from the start again, since escapes change both the length and the
            // final shift. Two kanji to JIS from ASCII take 3 + 4 = 7 bytes; with capacity 6 the
            // first alone takes 5 and fits. At k = 0 the text is empty, which fits in any
            // capacity.
            out = convert(euc.substr(0, k ? ends[k - 1] : 0), &endShift);
            if (out.size() < static_cast<size_t>(capacity)) break;
        }
        Store(out, destination, capacity);
        if (newShift) *newShift = endShift;
        return -1;
    }
    if (newShift) *newShift = endShift;
    return static_cast<int>(out.size());
}

WORD TVDBL_ConvertChar(TVDBLOBJECT* object, WORD code, int kind) {
    if (!object || object->magic != kMagic) return 0;
    const char sjis[3] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0};
    char out[16] = {};
    // Starting in kanji shift keeps an escape out of JIS output, so the code's two bytes come
    // first: 82A0 gives 2422.
    int shift = TVDBL_SHIFT_KANJI;
    // Catches failure (-1) as well as empty or one-byte results; a code with a zero lead byte
    // makes an empty string and so returns 0.
    if (TVDBL_ConvertString(object, sjis, out, sizeof out, TVDBL_SJIS, kind, shift, &shift, 0) < 2) return 0;
    return static_cast<WORD>((static_cast<BYTE>(out[0]) << 8) | static_cast<BYTE>(out[1]));
}

