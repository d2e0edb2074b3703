// Colour values and their text forms.
#include <foundation/colors.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The one colour known by name. Its value is black: files hold hex digits,
// so no stored text depends on it.
const ColorTable::Entry kNamedColors[] = {{"Black", 0x00000000}};
const ColorTable kColorTable = {kNamedColors, static_cast<int>(sizeof kNamedColors / sizeof kNamedColors[0])};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

const ColorTable& ColorRef::mColorTable = kColorTable;

ColorRef::ColorRef(const char* text) {
    if (text == nullptr) return;
    for (int i = 0; i < mColorTable.count; ++i) {
        if (std::strcmp(mColorTable.entries[i].name, text) == 0) {
            mValue = mColorTable.entries[i].value;
            return;
        }
    }
    const char* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    unsigned long long value = 0;
    for (int digit; (digit = HexDigit(*p)) >= 0; ++p) {
        // Too many digits stand for the largest value.
        value = value > 0xFFFFFFFFull ? value : value * 16 + static_cast<unsigned>(digit);
    }
    // A word that only starts with hex digits ("black") is no number.
    if (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) value = 0;
    mValue = value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value);
}

ColorRef::operator CString() const {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(mValue));
    return text;
}

ColorAtt::ColorAtt(const char* text) {
    if (text == nullptr) return;
    std::string copy = text;
    int field = 0;
    for (size_t pos = 0; field < 2;) {
        pos = copy.find_first_not_of(" ,\t", pos);
        if (pos == std::string::npos) break;
        size_t end = copy.find_first_of(" ,\t", pos);
        std::string piece = copy.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        (field++ == 0 ? mFg : mBg) = ColorRef(piece.c_str());
        if (end == std::string::npos) break;
        pos = end;
    }
}

ColorAtt::operator CString() const { return CString(mFg) + ", " + CString(mBg); }
