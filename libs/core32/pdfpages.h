// Pages of plain text written as a PDF file: the file printer the log window
// prints to until the platform has printer device contexts. Coordinates are
// points from the top-left corner of the page; text is code page 1252 in a
// fixed-pitch face, so that line breaking can count characters.
#pragma once

#include <platform/types.h>

#include <string>
#include <vector>

class TV_INTERNAL PdfTextPages {
public:
    static constexpr int kPageWidth = 612;   // US Letter
    static constexpr int kPageHeight = 792;
    static constexpr int kMargin = 36;
    static constexpr int kFontSize = 10;
    static constexpr int kCharWidth = 6;     // the face advances 0.6 em
    static constexpr int kLineHeight = 12;   // font height plus leading

    void StartPage();
    void EndPage();
    void Text(int x, int y, const std::string& text);
    int Pages() const { return static_cast<int>(pages_.size()); }
    // The whole document; false when the file cannot be written.
    bool Save(const std::string& hostPath) const;
    std::string Document() const;

private:
    std::vector<std::string> pages_;  // content streams
    bool open_ = false;
};
