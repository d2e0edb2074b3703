/*
 * Decodes sixel data into pixel strips, one per band, and collects them in the SIXELIMAGE for
 * painting. SIXEL_BeginImage sets the start position and loads the colour registers,
 * SIXEL_ParseParameters sets the aspect and background mode, and SIXEL_DrawData then reads the
 * characters and calls bandDone after each strip. That callback may scroll the strips and change
 * image->y in the middle of a drawing, so the position is read back from the image after each
 * call.
 */
#include "sixel.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamps each percentage and rounds to the nearest of 0-255: 80 gives (20400 + 50) / 100 = 204.
std::uint32_t Percent(int r, int g, int b) {
    auto c = [](int p) { return static_cast<std::uint32_t>((std::clamp(p, 0, 100) * 255 + 50) / 100); };
    return (c(r) << 16) | (c(g) << 8) | c(b);
}

// The VT340's colour map (percent RGB).
constexpr int kVT340[16][3] = {{0, 0, 0},    {20, 20, 80}, {80, 13, 13}, {20, 80, 20}, {80, 20, 80}, {20, 80, 80},
                               {80, 80, 20}, {53, 53, 53}, {26, 26, 26}, {33, 33, 60}, {60, 26, 26}, {33, 60, 33},
                               {60, 33, 60}, {33, 60, 60}, {60, 60, 33}, {80, 80, 80}};

// Consumes the whole run of digits but stops adding them once n reaches 100000, so the result
// stays at or below 999999 and cannot overflow. Without digits it is 0.
int ReadNumber(const std::string& s, size_t& i) {
    long long n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (n < 100000) n = n * 10 + (s[i] - '0');
        ++i;
    }
    return static_cast<int>(n);
}

// A newer strip at the same place and at least as wide hides an older one.
void DropCovered(SIXELIMAGE* image) {
    // The newest strip is outside the range given to remove_if, so it is never dropped and this
    // reference holds while the others are tested. Earlier removals do shift its index.
    const SIXELSTRIP& last = image->strips.back();
    auto covered = [&](const SIXELSTRIP& s) {
        return &s != &last && s.y == last.y && s.x >= last.x && s.x + s.width <= last.x + last.width;
    };
    image->strips.erase(std::remove_if(image->strips.begin(), image->strips.end() - 1, covered),
                        image->strips.end() - 1);
}

}  // namespace

std::uint32_t SIXEL_HlsToRgb(int hue, int lightness, int saturation) {
    // Turns the hue so that red is 0, as the formula below expects: 120 becomes 0, and 0 becomes
    // 240. Adding 360 before fmod brings negative hues into range.
    const double h = std::fmod((hue + 240) % 360 + 360.0, 360.0) / 360.0;
    const double l = std::clamp(lightness, 0, 100) / 100.0, s = std::clamp(saturation, 0, 100) / 100.0;
    auto channel = [](double p, double q, double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    double r = l, g = l, b = l;
    if (s > 0) {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        r = channel(p, q, h + 1.0 / 3);
        g = channel(p, q, h);
        b = channel(p, q, h - 1.0 / 3);
    }
    auto c = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return (c(r) << 16) | (c(g) << 8) | c(b);
}

void SIXEL_BeginImage(SIXELIMAGE* image, int cursorColumn, int cursorRow, int columns, int rows) {
    if (image->strips.empty()) {
        image->aspect = 2;
        image->background = 0;
    }
    // The division comes first, giving whole units per cell: 132 columns make 6 units, so column
    // 10 starts at 60. StripCell divides by the same unit to get back to the cell.
    image->x = columns > 0 ? SIXEL_SPACE_WIDTH / columns * cursorColumn : 0;
    image->y = rows > 0 ? SIXEL_SPACE_HEIGHT / rows * cursorRow : 0;
    for (int i = 0; i < 16; ++i) image->registers[i] = Percent(kVT340[i][0], kVT340[i][1], kVT340[i][2]);
    for (int i = 16; i < SIXEL_REGISTERS; ++i) image->registers[i] = 0;
}

// Of the first parameter the last digit counts, which keeps p1 within the ten entries of kAspect;
// of the second, the first digit counts and must be at most 2. Anything after the second semicolon
// is ignored. "7;1;0" gives aspect 1 and background 1. A refusal leaves the image unchanged, since
// the fields are set only at the end.
int SIXEL_ParseParameters(SIXELIMAGE* image, const char* text) {
    if (!image || !text) return 0;
    int p1 = 0, p2 = 0, semicolons = 0;
    bool p2Read = false;
    for (const char* p = text; *p && semicolons < 2; ++p) {
        if (*p == ';') {
            ++semicolons;
        } else if (*p < '0' || *p > '9') {
            return 0;
        } else if (semicolons == 0) {
            p1 = *p - '0';
        } else if (semicolons == 1 && !p2Read) {
            p2 = *p - '0';
            p2Read = true;
            if (p2 > 2) return 0;
        }
    }
    static constexpr int kAspect[10] = {2, 2, 5, 3, 3, 2, 2, 1, 1, 1};
    image->aspect = kAspect[p1];
    image->background = p2 == 1 ? 1 : 0;
    return 1;
}

int SIXEL_DrawData(SIXELIMAGE* image, const std::string& dataIn, std::uint32_t foreground, std::uint32_t background,
                   SixelBandDone bandDone, void* context) {
    if (!image) return 0;
    // The parser may refill its buffer while the bands are handed on: the
    // drawing reads its own copy.
    const std::string data = dataIn;
    const int x0 = image->x;
    int y = image->y;
    std::uint32_t ink = foreground;
    size_t i = 0;
    while (i < data.size()) {
        SIXELSTRIP strip;
        strip.aspect = image->aspect;
        strip.background = image->background;
        strip.x = x0;
        strip.y = y;
        std::fill(strip.pixels.begin(), strip.pixels.end(), background);
        int counter = 0, widest = 0;
        bool nextBand = false;
        // Draws one sixel count times; the lowest bit is the top row. '?' has value 0 and only
        // advances, while '~' has 63 and fills all six rows. counter runs from x0 and goes on past
        // the right edge, where nothing is stored.
        auto put = [&](int value, int count) {
            for (int c = 0; c < count && counter < SIXEL_SPACE_WIDTH; ++c, ++counter) {
                const int column = x0 + counter;
                if (column < 0 || column >= SIXEL_SPACE_WIDTH) continue;
                for (int bit = 0; bit < SIXEL_BAND; ++bit)
                    if (value & (1 << bit)) strip.pixels[static_cast<size_t>(bit * SIXEL_SPACE_WIDTH + column)] = ink;
            }
            widest = std::max(widest, counter);
        };
        while (i < data.size() && !nextBand) {
            const char c = data[i++];
            if (c == '-') {
                nextBand = true;
            } else if (c == '$') {
                // Another pass over the same band, drawn into the same strip.
                counter = 0;
            } else if (c == '!') {
                const int count = std::min(ReadNumber(data, i), SIXEL_SPACE_WIDTH);
                // A character outside the sixel range is not consumed here, so the main loop still
                // handles it.
                if (i < data.size() && data[i] >= '?' && data[i] <= '~') put(data[i++] - 63, count);
            } else if (c == '#') {
                const int reg = ReadNumber(data, i);
                int values[4] = {0, 0, 0, 0};
                int n = 0;
                while (n < 4 && i < data.size() && data[i] == ';') {
                    ++i;
                    values[n++] = ReadNumber(data, i);
                }
                // The parameters have been read by now, so an unknown register is skipped whole
                // and the ink stays as it was.
                if (reg >= SIXEL_REGISTERS) continue;
                if (n >= 4 && values[0] == 1) image->registers[reg] = SIXEL_HlsToRgb(values[1], values[2], values[3]);
                if (n >= 4 && values[0] == 2) image->registers[reg] = Percent(values[1], values[2], values[3]);
                // Selecting also follows a definition: "#5;2;100;0;0" sets register 5 to 0xFF0000
                // and draws with it. Pixels already drawn keep their colour, because strips store
                // RGB values and not register numbers.
                ink = image->registers[reg];
            } else if (c >= '?' && c <= '~') {
                put(c - 63, 1);
            }
            // Raster attributes and other characters below "?" are skipped.
        }
        strip.width = widest;
        image->strips.push_back(std::move(strip));
        DropCovered(image);
        image->x = x0;
        image->y = y;
        // After a false answer the image must not be touched: BandDone also answers false when the
        // image was freed while it ran.
        if (bandDone && !bandDone(context, image, static_cast<int>(image->strips.size()) - 1)) return 0;
        // Picks up a scroll made by the callback. On 24 rows, a band at 476 ends at 482 and is
        // moved up one row of 20 units to 456, so the next band starts at 462.
        y = image->y;
        if (nextBand) y += SIXEL_BAND;
    }
    image->y = y;
    return 1;
}

// Leaves image->y alone; BandDone sets it from the last strip afterwards. The list may end up
// empty, and the TVREGCONTEXT overload then frees the image.
void SIXEL_ScrollImages(SIXELIMAGE* image, int lines, int rows) {
    if (!image || rows <= 0) return;
    const int shift = lines * SIXEL_SPACE_HEIGHT / rows;
    for (SIXELSTRIP& s : image->strips) s.y -= shift;
    image->strips.erase(std::remove_if(image->strips.begin(), image->strips.end(),
                                       [](const SIXELSTRIP& s) { return s.y + s.height < 0; }),
                        image->strips.end());
}
