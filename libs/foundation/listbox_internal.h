// What the list box's files share: the row object.
#pragma once

#include <foundation/tvlistbox.h>

#include <vector>

// One list item: a cell per column and the application's user-data word.
class CTVLBRow {
public:
    explicit CTVLBRow(int cells) : m_nCells(cells), m_pCells(static_cast<std::size_t>(cells > 0 ? cells : 0)) {}
    virtual ~CTVLBRow() = default;
    CTVLBCell* Cell(int column) {
        return column >= 0 && column < static_cast<int>(m_pCells.size()) ? &m_pCells[static_cast<std::size_t>(column)]
                                                                          : nullptr;
    }

    int m_nCells;
    std::vector<CTVLBCell> m_pCells;
    DWORD m_dwData = 0;
};

// A device context lent for a call: wrapped without the framework's
// temporary map (painting happens often), never released here.
class CBorrowedDC : public CDC {
public:
    explicit CBorrowedDC(HDC hdc) { m_hDC = m_hAttribDC = hdc; }
    ~CBorrowedDC() override { m_hDC = m_hAttribDC = nullptr; }
    CBorrowedDC(const CBorrowedDC&) = delete;
    CBorrowedDC& operator=(const CBorrowedDC&) = delete;
};
