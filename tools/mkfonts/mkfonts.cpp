// mkfonts: makes the program's private terminal fonts from DejaVu Sans Mono.
// Each .FON file holds one monochrome bitmap face (character set 255) in
// every cell size the font dialog offers, the cell exact; line and block
// glyphs are drawn so that they join across cells.
//
//   mkfonts OUTDIR MONO.ttf [FALLBACK.ttf]
//
// writes OUTDIR/zarnfnt.FON ("Zarn"), zarnspl.FON ("ZarnSpecial") and
// zarnpc.FON ("ZarnPC"), and OUTDIR/tables.txt, the special and PC tables
// from which mkttf.py makes the TrueType pair.
#include "glyphtables.h"

#include "../../apps/telnet/frame/fontdlg.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace mkfonts {
namespace {

// A canvas of one byte per pixel, row by row from the top left. ink must hold w * h bytes before
// the first Set, which drops points outside the cell, so callers need no clipping of their own.
struct Cell {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> ink;  // w * h, 1 = ink
    void Set(int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < h) ink[static_cast<size_t>(y * w + x)] = 1;
    }
    // Both ends are inclusive, unlike Fill, whose x1 and y1 lie just outside the area.
    void HLine(int x0, int x1, int y) {
        for (int x = x0; x <= x1; ++x) Set(x, y);
    }
    void VLine(int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y) Set(x, y);
    }
    void Fill(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Set(x, y);
    }
};

// Box-drawing arms: left, right, up, down; 1 light, 2 double.
struct BoxArms {
    std::uint32_t code;
    std::uint8_t l, r, u, d;
};
// 0 means no arm: {0x2552, 0, 2, 0, 1} is a corner with a double arm to the right and a light one
// down.
constexpr BoxArms kBoxes[] = {
    {0x2500, 1, 1, 0, 0}, {0x2502, 0, 0, 1, 1}, {0x250C, 0, 1, 0, 1}, {0x2510, 1, 0, 0, 1}, {0x2514, 0, 1, 1, 0},
    {0x2518, 1, 0, 1, 0}, {0x251C, 0, 1, 1, 1}, {0x2524, 1, 0, 1, 1}, {0x252C, 1, 1, 0, 1}, {0x2534, 1, 1, 1, 0},
    {0x253C, 1, 1, 1, 1}, {0x2550, 2, 2, 0, 0}, {0x2551, 0, 0, 2, 2}, {0x2552, 0, 2, 0, 1}, {0x2553, 0, 1, 0, 2},
    {0x2554, 0, 2, 0, 2}, {0x2555, 2, 0, 0, 1}, {0x2556, 1, 0, 0, 2}, {0x2557, 2, 0, 0, 2}, {0x2558, 0, 2, 1, 0},
    {0x2559, 0, 1, 2, 0}, {0x255A, 0, 2, 2, 0}, {0x255B, 2, 0, 1, 0}, {0x255C, 1, 0, 2, 0}, {0x255D, 2, 0, 2, 0},
    {0x255E, 0, 2, 1, 1}, {0x255F, 0, 1, 2, 2}, {0x2560, 0, 2, 2, 2}, {0x2561, 2, 0, 1, 1}, {0x2562, 1, 0, 2, 2},
    {0x2563, 2, 0, 2, 2}, {0x2564, 2, 2, 0, 1}, {0x2565, 1, 1, 0, 2}, {0x2566, 2, 2, 0, 2}, {0x2567, 2, 2, 1, 0},
    {0x2568, 1, 1, 2, 0}, {0x2569, 2, 2, 2, 0}, {0x256A, 2, 2, 1, 1}, {0x256B, 1, 1, 2, 2}, {0x256C, 2, 2, 2, 2},
};

// Returns false for a code outside kBoxes, so that Render can go on to the next source. Arms run
// from the cell's edge to its centre, which is the same in every cell of one size, so neighbours
// join.
bool DrawBox(std::uint32_t code, Cell& c) {
    for (const BoxArms& b : kBoxes) {
        if (b.code != code) continue;
        const int cx = (c.w - 1) / 2, cy = (c.h - 1) / 2;
        // Double lines lie one pixel either side of the centre line.
        auto horizontal = [&](int weight, int x0, int x1) {
            if (weight == 1) c.HLine(x0, x1, cy);
            if (weight == 2) c.HLine(x0, x1, cy - 1), c.HLine(x0, x1, cy + 1);
        };
        auto vertical = [&](int weight, int y0, int y1) {
            if (weight == 1) c.VLine(cx, y0, y1);
            if (weight == 2) c.VLine(cx - 1, y0, y1), c.VLine(cx + 1, y0, y1);
        };
        // An arm that meets a double line goes one pixel past the centre to reach the farther
        // stroke. For 0x2557 in an 8 by 16 cell (cx 3, cy 7) the left arm covers columns 0 to 4
        // and the lower arm starts at row 6, which closes the outer corner.
        const int reachH = (b.u == 2 || b.d == 2) ? 1 : 0;
        const int reachV = (b.l == 2 || b.r == 2) ? 1 : 0;
        horizontal(b.l, 0, cx + reachH);
        horizontal(b.r, cx - reachH, c.w - 1);
        vertical(b.u, 0, cy + reachV);
        vertical(b.d, cy - reachV, c.h - 1);
        return true;
    }
    return false;
}

bool DrawBlock(std::uint32_t code, Cell& c) {
    // Both halves use the same split, so they neither overlap nor leave a gap: at height 15 the
    // upper one takes rows 0 to 6, the lower one rows 7 to 14.
    const int hw = c.w / 2, hh = c.h / 2;
    switch (code) {
    case 0x2580: c.Fill(0, 0, c.w, hh); return true;
    case 0x2584: c.Fill(0, hh, c.w, c.h); return true;
    case 0x2588: c.Fill(0, 0, c.w, c.h); return true;
    case 0x258C: c.Fill(0, 0, hw, c.h); return true;
    case 0x2590: c.Fill(hw, 0, c.w, c.h); return true;
    case 0x25A0: c.Fill(c.w / 6, c.h / 3, c.w - c.w / 6, c.h - c.h / 4); return true;
    case 0x2591:
    case 0x2592:
    case 0x2593:
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // In each 2 by 2 square the three shades ink one, two and three pixels. The
                // pattern starts anew at each cell's corner, so it runs on evenly across cells
                // only where the cell's sides are even.
                const bool on = code == 0x2591   ? (x % 2 == 0 && y % 2 == 0)
                                : code == 0x2592 ? ((x + y) % 2 == 0)
                                                 : !(x % 2 == 1 && y % 2 == 1);
                if (on) c.Set(x, y);
            }
        return true;
    case 0x23BA:
    case 0x23BB:
    case 0x23BC:
    case 0x23BD: {
        // Scan lines 1, 3, 7 and 9 of the nine a cell has.
        const int scan = code == 0x23BA ? 1 : code == 0x23BB ? 3 : code == 0x23BC ? 7 : 9;
        c.HLine(0, c.w - 1, static_cast<int>(std::lround((scan - 1) * (c.h - 1) / 8.0)));
        return true;
    }
    default: return false;
    }
}

// Owns its faces but not the library, which must outlive it. The order of the files is the order
// of preference, and a file that doesn't open is left out.
class Renderer {
public:
    Renderer(FT_Library lib, const std::vector<std::string>& files) {
        for (const std::string& f : files) {
            FT_Face face = nullptr;
            if (FT_New_Face(lib, f.c_str(), 0, &face) == 0) m_faces.push_back(face);
        }
    }
    ~Renderer() {
        for (FT_Face f : m_faces) FT_Done_Face(f);
    }
    bool Ready() const { return !m_faces.empty(); }

    // Drawn shapes come before the faces, since a font's own line glyphs need not fill the cell
    // exactly. After them the first face that has the character supplies it; if none does, the
    // cell stays blank.
    Cell Render(std::uint32_t code, int w, int h) {
        Cell c{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w * h), 0)};
        if (code == 0 || code == 0x20 || code == 0xA0) return c;
        if (DrawBox(code, c) || DrawBlock(code, c)) return c;
        for (FT_Face face : m_faces) {
            const FT_UInt gi = FT_Get_Char_Index(face, code);
            if (gi == 0) continue;
            // The em that fits both the cell's height (ascender to
            // descender) and its width (the face's advance).
            const double upem = face->units_per_EM;
            const double line = (face->ascender - face->descender) / upem;
            const double advance = face->max_advance_width / upem;
            // For a face with a line of 1.2 em and an advance of 0.6 em, an 8 by 18 cell allows
            // min(15, 13.3), so 13 pixels; rounding down keeps the advance within the cell.
            const double em = std::min(h / line, w / advance);
            const int ppem = std::max(1, static_cast<int>(std::floor(em)));
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem));
            if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
            const FT_Bitmap& b = face->glyph->bitmap;
            const int ascent = static_cast<int>(std::lround(face->ascender * ppem / upem));
            const int descent = static_cast<int>(std::lround(-face->descender * ppem / upem));
            // Spare rows are shared above and below: ascent 12 and descent 3 in 18 rows put the
            // baseline at 1 + 12 = 13.
            const int baseline = (h - (ascent + descent)) / 2 + ascent;
            const int x0 = face->glyph->bitmap_left + (w - static_cast<int>(std::lround(advance * ppem))) / 2;
            const int y0 = baseline - face->glyph->bitmap_top;
            // The mono bitmap packs eight pixels to a byte, leftmost in the high bit, with pitch
            // bytes to a row.
            for (int y = 0; y < static_cast<int>(b.rows); ++y)
                for (int x = 0; x < static_cast<int>(b.width); ++x)
                    if ((b.buffer[y * b.pitch + (x >> 3)] >> (7 - (x & 7))) & 1) c.Set(x0 + x, y0 + y);
            return c;
        }
        return c;
    }

private:
    std::vector<FT_Face> m_faces;
};

// Stores the low byte first, whatever the machine's own order. The vector must already reach past
// at + 1, as nothing grows here.
void Put16(std::vector<std::uint8_t>& v, size_t at, unsigned value) {
    v[at] = static_cast<std::uint8_t>(value & 0xFF);
    v[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& v, size_t at, unsigned value) {
    Put16(v, at, value & 0xFFFF);
    Put16(v, at + 2, value >> 16);
}

// One FNT resource (version 2): header, character table, the glyphs column
// by column of eight pixels, the face name.
std::vector<std::uint8_t> MakeFnt(const std::string& faceName, int w, int h, const GlyphTable& table,
                                  Renderer& renderer) {
    constexpr size_t kHeader = 118;
    constexpr int kFirst = 0, kLast = 255;
    const int columns = (w + 7) / 8;
    const size_t glyphBytes = static_cast<size_t>(columns * h);
    // Characters 0 to 255 and a closing entry make 257 entries of 4 bytes, so the glyphs start at
    // 118 + 1028 = 1146.
    const size_t tableSize = static_cast<size_t>(kLast - kFirst + 2) * 4;
    const size_t bitsOffset = kHeader + tableSize;
    const size_t faceOffset = bitsOffset + glyphBytes * 256;
    std::vector<std::uint8_t> f(faceOffset + faceName.size() + 1, 0);
    const int ascent = h - std::max(1, h / 5);
    Put16(f, 0, 0x0200);
    Put32(f, 2, static_cast<unsigned>(f.size()));
    const char copyright[] = "Made from DejaVu Sans Mono";
    std::memcpy(&f[6], copyright, sizeof copyright - 1);
    Put16(f, 66, 0);                                           // raster
    // Pixels become points at 96 dots per inch: a height of 16 gives 12.
    Put16(f, 68, static_cast<unsigned>(std::lround(h * 72.0 / 96)));  // points
    Put16(f, 70, 96);
    Put16(f, 72, 96);
    Put16(f, 74, static_cast<unsigned>(ascent));
    Put16(f, 76, 0);
    Put16(f, 78, 0);
    Put16(f, 83, 400);
    f[85] = 255;  // character set
    Put16(f, 86, static_cast<unsigned>(w));
    Put16(f, 88, static_cast<unsigned>(h));
    f[90] = 0x30;  // modern, fixed pitch (bit 0 clear)
    Put16(f, 91, static_cast<unsigned>(w));
    Put16(f, 93, static_cast<unsigned>(w));
    f[95] = kFirst;
    f[96] = kLast;
    f[97] = 0x20 - kFirst;  // default character: blank
    f[98] = 0x20 - kFirst;  // break character
    Put16(f, 99, static_cast<unsigned>(columns * 256));
    Put32(f, 105, static_cast<unsigned>(faceOffset));
    Put32(f, 113, static_cast<unsigned>(bitsOffset));
    // The loop runs one past kLast for the closing entry the format wants; min points it at the
    // last glyph, so its offset stays inside the data.
    for (int ch = kFirst; ch <= kLast + 1; ++ch) {
        const size_t entry = kHeader + static_cast<size_t>(ch - kFirst) * 4;
        const int glyph = std::min(ch, kLast);
        Put16(f, entry, static_cast<unsigned>(w));
        // The offset field has 16 bits. The last glyph starts at 1146 + 255 * glyphBytes, so
        // columns * h must not exceed 252 for every offset to fit.
        Put16(f, entry + 2, static_cast<unsigned>(bitsOffset + glyphBytes * static_cast<size_t>(glyph - kFirst)));
    }
    for (int ch = kFirst; ch <= kLast; ++ch) {
        const Cell c = renderer.Render(table[static_cast<size_t>(ch)], w, h);
        const size_t base = bitsOffset + glyphBytes * static_cast<size_t>(ch - kFirst);
        for (int col = 0; col < columns; ++col)
            for (int y = 0; y < h; ++y) {
                std::uint8_t byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = col * 8 + bit;
                    // In a cell 10 wide, x = 9 is bit 1 of column 1 and sets 0x40. The test x < w
                    // leaves the padding bits blank and keeps the index within its row.
                    if (x < w && c.ink[static_cast<size_t>(y * w + x)]) byte |= static_cast<std::uint8_t>(0x80 >> bit);
                }
                f[base + static_cast<size_t>(col * h + y)] = byte;
            }
    }
    std::memcpy(&f[faceOffset], faceName.c_str(), faceName.size());
    return f;
}

// The container: a DOS stub, then a Windows executable header whose
// resource table lists the fonts.
std::vector<std::uint8_t> MakeFon(const std::string& moduleName, const std::vector<std::vector<std::uint8_t>>& fonts) {
    // Resource positions and lengths are stored in units of 1 << kShift, 16 bytes, so each font
    // must start and end on such a boundary.
    constexpr unsigned kShift = 4;
    constexpr size_t kNe = 0x40;
    constexpr size_t kNeHeader = 0x40;
    const size_t resTable = kNe + kNeHeader;
    const size_t resTableSize = 2 + 8 + fonts.size() * 12 + 2;
    const size_t names = resTable + resTableSize;
    // A length byte, the name, a 2-byte ordinal and a closing zero; the ordinal and the closing
    // byte keep the zeros of the fill.
    const size_t namesSize = 1 + moduleName.size() + 2 + 1;
    size_t data = (names + namesSize + 15) & ~size_t{15};
    std::vector<std::uint8_t> out(data, 0);
    out[0] = 'M';
    out[1] = 'Z';
    // The value at 0x3C leads from the DOS header to the second header. The table offsets at 0x24
    // and 0x26 count from that second header, hence the subtraction of kNe.
    Put32(out, 0x3C, kNe);
    out[kNe] = 'N';
    out[kNe + 1] = 'E';
    Put16(out, kNe + 0x24, static_cast<unsigned>(resTable - kNe));
    Put16(out, kNe + 0x26, static_cast<unsigned>(names - kNe));
    Put16(out, kNe + 0x32, kShift);
    out[kNe + 0x36] = 2;  // Windows
    Put16(out, resTable, kShift);
    // The high bit marks a type given as a number instead of a name. The ids written below follow
    // the same rule, so the first font has id 1.
    Put16(out, resTable + 2, 0x8008);  // fonts
    Put16(out, resTable + 4, static_cast<unsigned>(fonts.size()));
    size_t entry = resTable + 10;
    for (size_t i = 0; i < fonts.size(); ++i, entry += 12) {
        const size_t at = out.size();
        // A "Zarn" font of 8 by 16 has 1146 + 4096 + 5 = 5247 bytes; it is padded to 5248 and
        // listed as 328 units.
        const size_t padded = (fonts[i].size() + 15) & ~size_t{15};
        out.insert(out.end(), fonts[i].begin(), fonts[i].end());
        out.resize(at + padded, 0);
        Put16(out, entry, static_cast<unsigned>(at >> kShift));
        Put16(out, entry + 2, static_cast<unsigned>(padded >> kShift));
        Put16(out, entry + 4, 0x1C30);  // moveable, pure, discardable
        Put16(out, entry + 6, static_cast<unsigned>(0x8001 + i));
    }
    out[names] = static_cast<std::uint8_t>(moduleName.size());
    std::memcpy(&out[names + 1], moduleName.c_str(), moduleName.size());
    return out;
}

}  // namespace
}  // namespace mkfonts

int main(int argc, char** argv) {
    using namespace mkfonts;
    if (argc < 3) {
        std::fprintf(stderr, "usage: mkfonts OUTDIR MONO.ttf [FALLBACK.ttf]\n");
        return 2;
    }
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return 1;
    std::vector<std::string> files{argv[2]};
    if (argc > 3) files.emplace_back(argv[3]);
    int rc = 0;
    {
        // The enclosing block ends before FT_Done_FreeType below, so the renderer frees its faces
        // while the library still exists. On the early return it holds no faces, so its destructor
        // has nothing to free.
        Renderer renderer(lib, files);
        if (!renderer.Ready()) {
            std::fprintf(stderr, "mkfonts: cannot read %s\n", argv[2]);
            FT_Done_FreeType(lib);
            return 1;
        }
        struct Output {
            const char* file;
            const char* face;
            GlyphTable table;
        };
        const Output outputs[] = {{"zarnfnt.FON", "Zarn", ZarnTable()},
                                  {"zarnspl.FON", "ZarnSpecial", ZarnSpecialTable()},
                                  {"zarnpc.FON", "ZarnPC", Cp437Table()}};
        for (const Output& o : outputs) {
            std::vector<std::vector<std::uint8_t>> fonts;
            for (const FONTDLGCELL& cell : g_fontDlgCells)
                fonts.push_back(MakeFnt(o.face, cell.width, cell.height, o.table, renderer));
            const std::vector<std::uint8_t> fon = MakeFon(o.face, fonts);
            const std::string path = std::string(argv[1]) + "/" + o.file;
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(fon.data()), static_cast<std::streamsize>(fon.size()));
            // A failed open is caught here too, since writing to a failed stream does nothing. The
            // loop goes on to the next file, and rc carries the failure to the exit code.
            if (!out) {
                std::fprintf(stderr, "mkfonts: cannot write %s\n", path.c_str());
                rc = 1;
            }
        }
    }
    FT_Done_FreeType(lib);
    std::ofstream tables(std::string(argv[1]) + "/tables.txt");
    const std::pair<const char*, GlyphTable> named[] = {{"special", ZarnSpecialTable()}, {"pc", Cp437Table()}};
    for (const auto& [name, table] : named) {
        tables << name << "\n";
        for (size_t i = 0; i < table.size(); ++i) {
            char hex[12];
            // Sixteen codes go on a line; at most eight digits, the separator and the ending zero
            // take 10 of the 12 bytes.
            std::snprintf(hex, sizeof hex, "%X%c", static_cast<unsigned>(table[i]), i % 16 == 15 ? '\n' : ' ');
            tables << hex;
        }
    }
    return tables ? rc : 1;
}
