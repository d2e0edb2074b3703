// The 5250 display's screen model and data stream, behind the TN5250
// record header: Clear Unit, Write To Display (orders SOH, SBA, SF, IC, MC,
// RA, EA, TD), Read Input Fields, Read MDT Fields, Read Immediate, Read
// Screen, Write Error Code, Save and Restore Screen; the AID keys Enter,
// F1-F24, Roll Up and Down, Clear, Help and Print.
#pragma once

#include "terminal.h"

#include <ebcdic.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hosteng {

class Ds5250 : public Terminal {
public:
    Ds5250();
    void Reset(int model, int codePage) override;
    int Rows() const override { return kRows; }
    int Columns() const override { return kColumns; }
    std::string RowText(int row) const override;
    CellLook Look(int row, int column) const override;
    uint8_t Highlight(int row, int column) const override;
    int CursorRow() const override { return cursor_ / kColumns; }
    int CursorColumn() const override { return cursor_ % kColumns; }
    void MoveCursor(int row, int column) override;
    void HostRecord(std::string_view record, std::vector<std::string>& replies) override;
    bool Key(const KeyEvent& key, std::vector<std::string>& out) override;
    bool KeyboardLocked() const override { return locked_ || error_; }
    std::string OperatorLine() const override;
    std::string TerminalType(bool) const override { return "IBM-3179-2"; }

    static constexpr int kRows = 24, kColumns = 80;
    static constexpr uint8_t kAidEnter = 0xF1, kAidRollUp = 0xF5, kAidRollDown = 0xF4, kAidClear = 0xBD,
                             kAidHelp = 0xF3, kAidPrint = 0xF6;
    static uint8_t FunctionAid(int n);
    // The record header for data to the host.
    static std::string Header(size_t dataLength, uint8_t opcode);

private:
    struct Field {
        int start = 0;  // first data position
        int length = 0;
        uint8_t ffw1 = 0, ffw2 = 0;
        uint8_t attribute = 0x20;
        bool input = false;
        bool modified = false;
        bool Bypass() const { return (ffw1 & 0x20) != 0; }
    };
    enum class Read { None, InputFields, MdtFields };

    void Commands(std::string_view data, std::vector<std::string>& replies);
    size_t WriteToDisplay(std::string_view data, size_t at, bool errorLine);
    void ClearUnit();
    std::string FieldData(bool modifiedOnly) const;
    std::string SaveScreen() const;
    std::string InputRecord(uint8_t aid, bool withFields) const;
    int FieldAt(int address) const;  // index of the input field holding `address`, -1 none
    uint8_t AttributeOf(int address) const;  // the display attribute that governs the cell
    int NextField(int from) const;
    bool Put(int address, uint8_t ch);

    std::vector<uint8_t> cells_;  // EBCDIC; 0x20-0x3F are display attributes
    std::vector<Field> fields_;
    int cursor_ = 0;
    int address_ = 0;
    int pendingCursor_ = -1;
    bool locked_ = true;
    bool error_ = false;
    std::string errorText_;
    Read read_ = Read::MdtFields;
    ebcdic::CodePage cp_{37};
};

}  // namespace hosteng
