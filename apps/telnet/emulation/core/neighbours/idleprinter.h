// A printer that takes nothing: no device, no job (kind -1). Emulators get
// it where the program has no printer to give them.
#pragma once

#include "printer.h"

class CIdlePrinter : public CAsciiTermPrinter {
public:
    int GetJobKind() const override { return PRINTJOB_NONE; }
    int GetModeWord() const override { return 0; }
    BOOL BeginJob(int, int*) override { return FALSE; }
    void EndJob(int, int*, BOOL) override {}
    void EndJobOrDelayClose(int) override {}
    void ForceNewPage() override {}
    void PrintScreenCommand(int) override {}
    void PrintAllPages() override {}
    void PrintLine(int, int, int, int, int, int, const WORD*, int, int) override {}
    BOOL PrintControllerChar(BYTE, BYTE) override { return FALSE; }
    void SetEndString(const char*, int, int) override {}
    void PrintPages(int, int, BOOL, BOOL) override {}
};
