// The trait manager of a program with a user interface: its file name is the
// application's profile file, the main window's title shows it, and New,
// Open, Save As and the question to save get the common file dialogs and a
// message box.
#pragma once

#include <foundation/trait.h>

class AFX_EXT_CLASS CTVTraitManager : public TraitManager {
public:
    explicit CTVTraitManager(WORD active = 1);
    ~CTVTraitManager() override;

    // The default configuration file beside the program, by its full path,
    // when it exists; else empty (untitled).
    CString GetFileName() override;
    void SetFileName(const char* name) override;

protected:
    int DoOpenDialog(CString& name) override;
    int DoAskSaveMessageBox() override;
    int DoSaveAsDialog(CString& name) override;

    // The traits together with the application's own configuration.
    void Read();
    void Write();

private:
    void PointProfile();
    void Retitle();
};
