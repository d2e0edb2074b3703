// The 3270 display's screen model and data stream: the commands W, EW, EWA,
// EAU, RB, RM, RMA and WSF (read partition query, outbound 3270DS,
// erase/reset), the orders SF, SFE, SBA, IC, PT, RA, EUA, SA, MF and GE,
// 12- and 14-bit addresses, field attributes with their modified-data tags,
// the keyboard lock and the attention keys.
#pragma once

#include "terminal.h"

#include <ebcdic.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hosteng {

class Ds3270 : public Terminal {
public:
    Ds3270();
    void Reset(int model, int codePage) override;
    int Rows() const override { return rows_; }
    int Columns() const override { return columns_; }
    std::string RowText(int row) const override;
    CellLook Look(int row, int column) const override;
    uint8_t HostColor(int row, int column) const override;
    uint8_t Highlight(int row, int column) const override;
    int CursorRow() const override { return cursor_ / columns_; }
    int CursorColumn() const override { return cursor_ % columns_; }
    void MoveCursor(int row, int column) override;
    void HostRecord(std::string_view record, std::vector<std::string>& replies) override;
    bool Key(const KeyEvent& key, std::vector<std::string>& out) override;
    bool KeyboardLocked() const override { return locked_ != Lock::None; }
    bool InsertMode() const { return insert_; }
    std::string OperatorLine() const override;
    std::string TerminalType(bool extended) const override;

    // AID values.
    static constexpr uint8_t kAidNone = 0x60, kAidEnter = 0x7D, kAidClear = 0x6D, kAidPA1 = 0x6C, kAidPA2 = 0x6E,
                             kAidPA3 = 0x6B, kAidStructuredField = 0x88;
    static uint8_t PfAid(int n);

    int Model() const { return model_; }
    int Size() const { return rows_ * columns_; }
    bool Formatted() const;

private:
    enum class Lock { None, System, Protected, Overflow };
    struct Cell {
        uint8_t ch = 0;       // EBCDIC
        uint8_t fa = 0;       // field attribute when isField
        bool isField = false;
        uint8_t color = 0;    // extended attributes (of the field, or of the character from SA)
        uint8_t highlight = 0;
    };

    void Write(std::string_view data, bool erase, bool alternate, std::vector<std::string>& replies);
    void StructuredFields(std::string_view data, std::vector<std::string>& replies);
    void ReadReply(uint8_t command, std::vector<std::string>& replies);
    std::string ReadBuffer() const;
    std::string ReadModified(bool all) const;
    std::string QueryReply() const;
    void EraseAllUnprotected();
    void ResizeFor(bool alternate);
    void Clear();

    int FieldOf(int address) const;  // address of the field attribute governing `address`, -1 unformatted
    bool Protected(int address) const;
    int NextUnprotected(int from) const;  // first data position of the next unprotected field, -1 none
    int FieldEnd(int fieldAddress) const;  // address of the next field attribute after it
    int Wrap(int address) const { return (address % Size() + Size()) % Size(); }
    void PutAddress(std::string& out, int address) const;
    static int DecodeAddress(uint8_t b1, uint8_t b2);
    uint8_t AidKey(const KeyEvent& key) const;
    void SendAid(uint8_t aid, std::vector<std::string>& out);
    bool TypeChar(uint8_t latin1);

    int model_ = 2;
    int rows_ = 24, columns_ = 80;
    int altRows_ = 24, altColumns_ = 80;
    std::vector<Cell> cells_;
    int cursor_ = 0;
    int address_ = 0;
    uint8_t aid_ = kAidNone;
    Lock locked_ = Lock::None;
    bool insert_ = false;
    bool alarm_ = false;
    uint8_t saColor_ = 0, saHighlight_ = 0;
    // The field attribute governing each address, rebuilt after a change of
    // the fields: painting and typing ask for it at every cell.
    mutable std::vector<int> fieldOf_;
    mutable bool fieldsDirty_ = true;
    ebcdic::CodePage cp_{37};
};

}  // namespace hosteng
