// A recording page: the text drawn on one device context, each piece with
// the font it was drawn in, while the printer draws its page as usual.
#pragma once

#include <platform/win32.h>

#include <string>
#include <vector>

namespace tntest {

struct RecordedText {
    std::string text;
    HFONT font;
    int x, y;
};

// Records the text output of every DC until Stop; Take hands over what
// was drawn so far.
void RecordPageText();
void StopRecordingPageText();
std::vector<RecordedText> TakeRecordedText();

}  // namespace tntest
