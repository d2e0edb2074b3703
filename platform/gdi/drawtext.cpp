// DrawText: lines, word breaks, alignment, tabs, '&' prefixes, ellipses.
#include "gdi/font.h"
#include "gdi/objects.h"
#include "gdi/raster.h"

#include <cstring>
#include <string>

namespace platform::gdi {
TV_INTERNAL BOOL DrawTextLine(Dc& dc, int x, int y, UINT options, const RECT* rect, const char* str, UINT n,
                              const INT* dx);
TV_INTERNAL int TextWidth(Dc& dc, const char* s, int n);
TV_INTERNAL FontFace* DcFace(Dc& dc);
}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

// The underline index counts characters of the stripped text, not of the caller's string, and -1
// means none.
struct Line {
    std::string text;
    int underline = -1;  // index of the prefixed character
};

// Removes '&' prefixes: "&&" is a literal '&', "&x" underlines x.
Line StripPrefix(const std::string& s, UINT format) {
    Line line;
    if (format & DT_NOPREFIX) {
        line.text = s;
        return line;
    }
    // A lone '&' at the very end is dropped, and when several characters are prefixed the last one
    // wins. "&Save && E&xit" becomes "Save & Exit" with underline 8, the x. DT_HIDEPREFIX still
    // removes the marks but records no underline.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
            if (s[i] != '&' && !(format & DT_HIDEPREFIX)) line.underline = static_cast<int>(line.text.size());
        } else if (s[i] == '&') {
            continue;
        }
        line.text.push_back(s[i]);
    }
    return line;
}

// Replaces tabs with spaces, measuring the text built so far. The caller must pass a tabWidth of
// at least 1, because it is used as a divisor.
std::string ExpandTabs(const std::string& s, Dc& dc, int tabWidth) {
    std::string out;
    for (char ch : s) {
        if (ch != '\t') {
            out.push_back(ch);
            continue;
        }
        int w = TextWidth(dc, out.data(), static_cast<int>(out.size()));
        // Text that already ends on a stop moves on to the next one: at width 40 with 40-pixel
        // tabs the target is 80. Whole spaces are then added until the target is reached or
        // passed.
        int target = (w / tabWidth + 1) * tabWidth;
        // The minimum of 1 guarantees that the loop below advances even if a space measures zero.
        int space = std::max(1, TextWidth(dc, " ", 1));
        while (w < target) {
            out.push_back(' ');
            w += space;
        }
    }
    return out;
}

}  // namespace

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rc, UINT format) {
    // The lock is held to the end because the DC's text alignment is changed temporarily while
    // drawing.
    Guard g(GdiLock());
    auto dcp = LookupDc(hdc);
    if (!dcp || !text || !rc) return 0;
    Dc& dc = *dcp;
    FontFace* f = DcFace(dc);
    if (!f) return 0;
    // A negative count means the text is NUL-terminated; otherwise exactly count bytes are taken.
    std::string all = count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count));
    int lineHeight = f->tm.tmHeight + ((format & DT_EXTERNALLEADING) ? f->tm.tmExternalLeading : 0);
    int tabChars = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
    int tabWidth = std::max(1, tabChars) * std::max<LONG>(1, f->tm.tmAveCharWidth);
    // The tab size occupies the same bits as flags such as DT_NOCLIP, DT_CALCRECT and DT_NOPREFIX.
    // Clearing them keeps the tests below from reading the number as flags.
    if (format & DT_TABSTOP) format &= ~0xFF00u;
    int maxWidth = rc->right - rc->left;

    std::vector<std::string> raw;
    // Line breaks are removed without a replacement, so "a", newline, "b" is drawn as "ab".
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char ch : all)
            if (ch != '\r' && ch != '\n') one.push_back(ch);
        raw.push_back(one);
    } else {
        std::string cur;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] == '\r' || all[i] == '\n') {
                raw.push_back(cur);
                cur.clear();
                // A CR LF pair counts as one break. The text after the last break is always
                // pushed, so even empty text produces one line.
                if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
            } else {
                cur.push_back(all[i]);
            }
        }
        raw.push_back(cur);
    }

    std::vector<Line> lines;
    for (const std::string& r : raw) {
        Line l = StripPrefix(r, format);
        if (format & DT_EXPANDTABS) l.text = ExpandTabs(l.text, dc, tabWidth);
        auto width = [&](const std::string& s) { return TextWidth(dc, s.data(), static_cast<int>(s.size())); };
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && width(l.text) > maxWidth) {
            // Break at spaces; a word wider than the line stays whole.
            std::string rest = l.text;
            int underline = l.underline;
            while (!rest.empty()) {
                size_t cut = rest.size();
                // Finds the last space whose preceding text still fits, falling back to the first
                // space, then to the whole rest. If seven characters fit, "aaa bbb ccc" is cut at
                // 7 and leaves "ccc". Every pass consumes either a space or all that remains, so
                // the loop ends.
                if (width(rest) > maxWidth) {
                    size_t lastSpace = std::string::npos;
                    for (size_t i = 0; i < rest.size(); ++i) {
                        if (rest[i] == ' ') {
                            if (width(rest.substr(0, i)) <= maxWidth)
                                lastSpace = i;
                            else
                                break;
                        }
                    }
                    cut = lastSpace == std::string::npos ? rest.find(' ') : lastSpace;
                    if (cut == std::string::npos) cut = rest.size();
                }
                Line piece;
                piece.text = rest.substr(0, cut);
                if (underline >= 0 && underline < static_cast<int>(cut)) piece.underline = underline;
                lines.push_back(piece);
                size_t skip = cut;
                while (skip < rest.size() && rest[skip] == ' ') ++skip;
                // Rebases the underline onto the remaining text: index 8 becomes 0 after skipping
                // 8 characters. Once its piece has been emitted it goes negative, so later pieces
                // don't pick it up.
                underline -= static_cast<int>(skip);
                rest = rest.substr(skip);
            }
            // An empty line gets here only when the rectangle has negative width. The loop above
            // adds nothing for it, so it is pushed here to keep its height.
            if (l.text.empty()) lines.push_back(l);
        } else {
            lines.push_back(l);
        }
    }
    // Characters are dropped from the end until the text fits together with the dots. If the dots
    // alone are too wide, they are still what remains.
    if ((format & DT_END_ELLIPSIS) && lines.size() == 1 && TextWidth(dc, lines[0].text.data(), static_cast<int>(lines[0].text.size())) > maxWidth) {
        std::string& s = lines[0].text;
        while (!s.empty() && TextWidth(dc, (s + "...").data(), static_cast<int>(s.size() + 3)) > maxWidth) s.pop_back();
        s += "...";
        if ((format & DT_MODIFYSTRING) && count != 0) {
            // The caller's buffer is only rewritten when it asked for it and it fits.
            size_t room = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
            // With a negative count the terminating NUL is copied too, which fits because the
            // buffer holds strlen + 1 bytes. With an explicit count no terminator is written.
            if (s.size() <= room) std::memcpy(const_cast<char*>(text), s.c_str(), s.size() + (count < 0 ? 1 : 0));
        }
    }

    int total = lineHeight * static_cast<int>(lines.size());
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, TextWidth(dc, l.text.data(), static_cast<int>(l.text.size())));
    // Measuring returns before anything is drawn and changes only the right and bottom edges.
    if (format & DT_CALCRECT) {
        if (format & DT_SINGLELINE) {
            rc->right = rc->left + widest;
            rc->bottom = rc->top + lineHeight;
        } else {
            rc->right = rc->left + widest;
            rc->bottom = rc->top + total;
        }
        return total;
    }
    int y = rc->top;
    // Vertical placement applies to single-line text alone. With top 10, bottom 50 and a line
    // height of 16, centring gives y = 10 + (40 - 16) / 2 = 22.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rc->top + (rc->bottom - rc->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = rc->bottom - lineHeight;
    }
    UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    UINT savedAlign = dc.s.textAlign;
    // The positions computed below are the top left corner of each line, whatever alignment the DC
    // has set. The saved value is put back after the loop, so an early return added in between
    // would have to restore it too.
    dc.s.textAlign = TA_LEFT | TA_TOP;
    for (const Line& l : lines) {
        {
            int w = TextWidth(dc, l.text.data(), static_cast<int>(l.text.size()));
            int x = rc->left;
            // Text wider than the rectangle gives a negative offset, so it overhangs both sides
            // equally.
            if (format & DT_CENTER) x = rc->left + (maxWidth - w) / 2;
            else if (format & DT_RIGHT) x = rc->right - w;
            DrawTextLine(dc, x, y, options, rc, l.text.data(), static_cast<UINT>(l.text.size()), nullptr);
            if (l.underline >= 0 && l.underline < static_cast<int>(l.text.size())) {
                // The mark starts after the width of the text before the prefixed character and is
                // as wide as that character alone.
                int ux = x + TextWidth(dc, l.text.data(), l.underline);
                int uw = TextWidth(dc, l.text.data() + l.underline, 1);
                Canvas c;
                if (MakeCanvas(dc, c)) {
                    POINT a = ToSurface(dc, c, ux, y + f->tm.tmAscent + 1);
                    std::uint32_t fg = DevicePixel(dc, dc.s.textColor);
                    RECT clip = RectToSurface(dc, c, *rc);
                    // Both the row and the rectangle are in surface coordinates here, so they can
                    // be compared directly. A row outside the rectangle is skipped unless
                    // DT_NOCLIP is set.
                    if ((a.y >= clip.top && a.y < clip.bottom) || (format & DT_NOCLIP))
                        ForSpan(c, a.y, a.x, a.x + uw, [&](std::uint32_t* row, int s0, int s1) {
                            std::fill(row + s0, row + s1, fg);
                        });
                }
            }
        }
        y += lineHeight;
    }
    dc.s.textAlign = savedAlign;
    // y is now just below the last line, so the result includes the gap above the text. In the
    // centring example it is 38 - 10 = 28, not the line height of 16.
    if (format & (DT_VCENTER | DT_BOTTOM)) return (y - rc->top);
    return total;
}
