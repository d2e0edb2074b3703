// The escape-sequence parser base of the VT, VT52 and ANSI families: filters
// each received byte, executes C0 controls, collects sequences in its
// parameter buffer and calls the operation the final byte selects.
#pragma once

#include "core/parambuffer.h"

class CEmulator;
class CVTSequences;

// Parser state bits kept in the parameter buffer's state flags.
constexpr BYTE PSTATE_OPEN = 0x01;
constexpr BYTE PSTATE_DCS = 0x02;
constexpr BYTE PSTATE_DCS_ESC = 0x04;
constexpr BYTE PSTATE_JIS_REVISION = 0x08;

class CTermParser : public CParamBuffer {
public:
    // The sequence operations go to `sequences`; without one (the bare
    // root emulator) complete sequences other than the root's own do
    // nothing.
    CTermParser(CEmulator* emulator, CVTSequences* sequences);
    ~CTermParser() override = default;

    int PutByte(BYTE b, int isData) override;
    // A block of received bytes with the result of PutByte for each in
    // turn (non-zero when any answered non-zero). While the parser takes
    // runs, a run of plain printable bytes outside any sequence goes to the
    // emulator's PutRun in one step when no filter needs it byte by byte
    // (recorder, printer, double-byte host or Japanese system).
    int PutBytes(const BYTE* data, int count, int isData);
    void Reset() override {}
    virtual int DispatchByte(BYTE b);
    virtual int DoControl(BYTE b);
    virtual void DoEscape(BYTE b);
    virtual void DoCsi(BYTE b);
    virtual void DoDesignate(BYTE b);
    virtual void DoEscHash(BYTE b);
    virtual void DoJisDesignate(BYTE b);
    virtual void DoJisRevision(BYTE b);
    virtual void DoJisSingleByte(BYTE b);
    virtual void PutPrintable(BYTE b);
    virtual void StripHighBit(BYTE* b);
    virtual int ContinueSequence(BYTE b);
    virtual bool IsControl(BYTE b);

    bool IsSequenceOpen() const { return (m_stateFlags & PSTATE_OPEN) != 0; }


    typedef void (CTermParser::*StateRoutine)(BYTE);
    StateRoutine m_pState = nullptr;

    // The state routine of a DECUDK string (DCS Pc;Pl | ... ST): collects it
    // and, at the terminator, hands a well-formed one to the emulator.
    void CollectUdkString(BYTE b);
    // Opens a control string collected by the given routine.
    void BeginString(StateRoutine state);
    // Empties the buffer, clears the string flags and drops the routine.
    void EndString();

    CEmulator* m_pEmulator;
    CVTSequences* m_pSequences;
    // Set by an emulator whose printable path is the base's own (no parser
    // or emulator step of a family between the byte and PutChar); a family
    // that changes that path leaves it clear and gets every byte one by one.
    bool m_takesRuns = false;
    // Set by a family that keeps bit 7 of printable bytes outside national
    // replacement mode: its runs then hold 7-bit bytes only.
    bool m_runsKeepHighBit = false;
    // Kept by a family whose DispatchByte, DoControl and DoEscape take an
    // ESC outside any sequence and the "[" after it as the base's do, and
    // whose DoCsi hands CSI ... m to SelectRendition as the base's does:
    // the run path then takes those steps itself. A family that changes
    // any of them clears it.
    bool m_baseRenditionPath = true;
    // True when runs hold 7-bit bytes only (such a family outside national
    // replacement mode).
    bool SevenBitRuns() const;

protected:
    // True when the byte filters of PutByte would pass a printable byte on
    // unchanged to PutPrintable.
    bool RunsPossible() const;
    // True when neither the session recorder nor the printer takes bytes.
    bool FiltersIdle() const;
    // Opens a sequence with the routine for its next byte.
    void BeginSequence(StateRoutine state);
    // Completes or abandons the open sequence.
    void EndSequence();
    void AbandonSequence();
    // Collects a byte of the open sequence; past the cap the sequence is
    // abandoned and its remaining bytes are swallowed up to its final.
    bool Collect(BYTE b);
    void SwallowToFinal(BYTE b);
    void DoEscPercent(BYTE b);
};
