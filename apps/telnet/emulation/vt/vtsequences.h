// The operations the escape-sequence parsers call on a VT-family emulator
// when a sequence is complete. The common VT layer implements them; each
// reads its parameters from the parser's buffer.
#pragma once

#include <platform/types.h>

class CVTSequences {
public:
    virtual ~CVTSequences() = default;
    virtual void SaveCursor() = 0;
    virtual void RestoreCursor() = 0;
    virtual void KeypadModeSeq(BYTE final) = 0;
    virtual void IndexOrNextLine(bool index) = 0;
    virtual void ReverseIndex() = 0;
    virtual void InsertCharsSeq() = 0;
    virtual void CursorMoveSeq(BYTE final) = 0;
    virtual void CursorPositionSeq() = 0;
    virtual void EraseSeq(BYTE final) = 0;
    virtual void InsertDeleteLinesSeq(BYTE final) = 0;
    virtual void DeleteCharsSeq() = 0;
    virtual void EraseCharsSeq() = 0;
    virtual void DeviceReportSeq(BYTE final) = 0;
    virtual void ClearTabsSeq() = 0;
    virtual void SetResetModeSeq(BYTE final) = 0;
    virtual void MediaCopy() = 0;
    virtual void SelectRendition() = 0;
    virtual void SetMarginsSeq() = 0;
    virtual void SelectActiveStatusDisplay() = 0;
    virtual void SelectStatusDisplayType() = 0;
    virtual void LineFeedWithCapture() = 0;
};
