// The current connection of the control: one automation object per
// connection type, whose properties mirror the engine's connection record.
// Setting a property changes only the object; Store copies it into the
// record before the engine connects, shows its dialog or writes a
// temporary configuration, and Load copies the record back after every
// connection-state change.
#pragma once

#include <framework/afxdisp.h>
#include <displayinterface.h>

#include <cstddef>
#include <cstdint>

class CTN32AtxCtrl;

// The properties every type has (BaseConn). The control owns the object;
// its final release does nothing.
class CTN32Connection : public CCmdTarget, public CAutomationTarget {
public:
    CTN32Connection(CTN32AtxCtrl* owner, LONG type);
    ~CTN32Connection() override = default;
    void OnFinalRelease() override {}

    LONG Type() const { return m_type; }
    // The engine's code for this type (the u16 at the record's start).
    uint16_t EngineCode() const;

    // Record to properties, and back. A type runs the base's first.
    virtual void Load(const hosteng::DataBlock3270& block);
    virtual void Store(hosteng::DataBlock3270& block);

protected:
    void Raise(LONG code);

    CTN32AtxCtrl* m_owner;

private:
    CString GetTitle() { return m_title; }
    void SetTitle(LPCSTR title);
    CString GetHLLAPIShortName();
    void SetHLLAPIShortName(LPCSTR name);
    LONG GetModel() { return m_model; }
    void SetModel(LONG model);

    LONG m_type;
    BOOL m_graphicsProgramSymbol = FALSE;
    BOOL m_graphicsEnable = FALSE;
    BOOL m_graphicsApa = FALSE;
    BOOL m_graphicsUseMouse = FALSE;
    BOOL m_titleUseDefault = FALSE;
    CString m_title;
    LONG m_hostFontWidth = 0;
    LONG m_hostFontHeight = 0;
    char m_shortName = 0;
    LONG m_model = 2;

    DECLARE_DISPATCH_MAP()
};

// A connection object of `type` (CONNTYPES 1 to 6), or null for any other
// type or when it cannot be made.
CTN32Connection* MakeConnection(CTN32AtxCtrl* owner, LONG type);

// Texts in the engine's records: read up to the zero or the field's end,
// written cut to what the field holds with its zero.
CString ReadRecordText(const char* field, size_t size);
void WriteRecordText(char* field, size_t size, LPCSTR text);
