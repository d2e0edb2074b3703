// Checks a terminal window's picture against its text: the test driver gives
// a PNG of the frame's client area and the terminal view's own account of it
// ("cell W H origin X Y", the rows, "cursor R C"); each row is drawn again
// here, character by character at the reported cell size in the program's
// private face, and every cell's ink must be the picture's.
#pragma once

#include <platform/win32.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace tntest {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline bool ReadPng(const std::string& path, Picture* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->pixels.resize(static_cast<size_t>(out->width) * out->height);
    for (size_t i = 0; i < out->pixels.size(); ++i)
        out->pixels[i] = static_cast<std::uint32_t>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
    return true;
}

// The terminal view's account of what it shows.
struct TerminalText {
    int cellWidth = 0, cellHeight = 0, originX = 0, originY = 0;
    int cursorRow = -1, cursorColumn = -1;
    std::vector<std::string> rows;
};

inline bool ParseTerminalText(const std::string& text, TerminalText* out) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) ||
        std::sscanf(line.c_str(), "cell %d %d origin %d %d", &out->cellWidth, &out->cellHeight, &out->originX,
                    &out->originY) != 4) {
        return false;
    }
    while (std::getline(in, line)) {
        if (line.rfind("cursor ", 0) == 0) {
            std::sscanf(line.c_str(), "cursor %d %d", &out->cursorRow, &out->cursorColumn);
            break;
        }
        out->rows.push_back(line);
    }
    return out->cellWidth > 0 && out->cellHeight > 0 && !out->rows.empty();
}

// One cell's ink: '#' where a pixel is not the background, '.' where it is,
// a text line per pixel row.
template <class PixelAt>
std::string InkOf(int x0, int y0, int w, int h, std::uint32_t background, PixelAt at) {
    std::string ink;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) ink += at(x0 + x, y0 + y) == background ? '.' : '#';
        ink += '\n';
    }
    return ink;
}

inline std::uint32_t Rgb(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

// Empty when every cell of the picture (but the cursor's) shows its row's
// character at the reported cell size; else what differs first. `fontFile`
// is the program's private bitmap font.
inline std::string CompareCellsWithRows(const Picture& picture, const TerminalText& t, const std::string& fontFile,
                                        int columns) {
    if (AddFontResourceA(fontFile.c_str()) <= 0) return "the font " + fontFile + " could not be added";
    const int w = t.cellWidth, h = t.cellHeight;
    const int rows = static_cast<int>(t.rows.size());
    if (t.originX < 0 || t.originY < 0 || t.originX + columns * w > picture.width ||
        t.originY + rows * h > picture.height) {
        return "the reported cells lie outside the picture";
    }
    LOGFONTA lf{};
    lf.lfWidth = w;
    lf.lfHeight = h;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = OEM_CHARSET;
    lf.lfQuality = PROOF_QUALITY;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "Zarn");
    HFONT font = CreateFontIndirectA(&lf);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(w, h, 1, 32, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE a{};
    GetTextExtentPoint32A(dc, "A", 1, &a);
    std::string result;
    if (a.cx != w || tm.tmHeight != h) {
        result = "the face's cell is " + std::to_string(a.cx) + "x" + std::to_string(tm.tmHeight);
    }
    // The background is a blank cell's colour; the view draws text in the
    // plain rendition's two colours.
    const std::uint32_t background = picture.At(t.originX + (columns - 1) * w + w / 2, t.originY + rows * h - 1);
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    const std::uint32_t white = 0xFFFFFF;
    int inked = 0;
    for (int r = 0; r < rows && result.empty(); ++r) {
        for (int c = 0; c < columns && result.empty(); ++c) {
            if (r == t.cursorRow && c == t.cursorColumn) continue;
            const std::string& row = t.rows[static_cast<size_t>(r)];
            const char ch = c < static_cast<int>(row.size()) ? row[static_cast<size_t>(c)] : ' ';
            RECT cell{0, 0, w, h};
            ExtTextOutA(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &cell, &ch, 1, nullptr);
            const std::string expected =
                InkOf(0, 0, w, h, white, [&](int x, int y) { return Rgb(GetPixel(dc, x, y)); });
            const std::string shown = InkOf(t.originX + c * w, t.originY + r * h, w, h, background,
                                            [&](int x, int y) { return picture.At(x, y); });
            if (shown != expected) {
                result = "cell " + std::to_string(c) + "," + std::to_string(r) + " '" + std::string(1, ch) +
                         "' shows\n" + shown + "drawn\n" + expected;
            }
            if (ch != ' ') ++inked;
        }
    }
    if (result.empty() && inked == 0) result = "no row holds any text";
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteObject(font);
    RemoveFontResourceA(fontFile.c_str());
    return result;
}

// The private bitmap font beside the program.
inline std::string ProgramFontFile(const char* program) {
    std::string p = program;
    return p.substr(0, p.find_last_of('/') + 1) + "zarnfnt.FON";
}

}  // namespace tntest
