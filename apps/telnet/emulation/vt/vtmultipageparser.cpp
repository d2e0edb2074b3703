/*
 * Collects parameter and intermediate bytes, then hands the page and panning finals to the
 * multi-page emulator and all other finals to the VT320 parser.
 */
#include "vtmultipageparser.h"

#include "vtmultipage.h"

CVTMultiPageParser::CVTMultiPageParser(CVTMultiPageEmulator* emulator)
    : CVT320Parser(emulator), m_pMultiPage(emulator) {}

void CVTMultiPageParser::DoCsi(BYTE b) {
    if (b >= 32 && b <= 63) {
        Collect(b);
        return;
    }
    switch (b) {
    case 'P':
    case 'Q':
    case 'R':
    case 'U':
    case 'V':
    case 'S':
    case 'T':
        break;
    default:
        CVT320Parser::DoCsi(b);
        return;
    }
    Terminate();
    EndSequence();
    // The last collected byte separates two uses of P: after a space it selects a page, otherwise
    // it deletes characters.
    const BYTE last = Length() > 0 ? Data()[Length() - 1] : 0;
    if (b == 'P' && last != ' ')
        m_pMultiPage->DeleteCharsSeq();
    else if (b == 'S' || b == 'T')
        m_pMultiPage->PanSeq(b);
    else
        m_pMultiPage->PageMoveSeq(b);
}

void CVTMultiPageParser::DiscardString(BYTE b) {
    if (StringByte(b) == STRING_END) EndString();
}
