// The connection trace: record lines of the trace file (66 characters and
// CR LF), the entry written after each APPC verb, the module report, the
// start on a given path, and the play back reader of such files. Exported
// for the library's tests only.
#pragma once

#include "appcsession.h"

#include <cstddef>
#include <string>

namespace appclink::trace {

constexpr std::size_t kLineWidth = 66;
constexpr std::size_t kRecordSize = kLineWidth + 2;
constexpr std::size_t kCommentWidth = 64;

// One record: `line` cut or padded with blanks to 66 characters, CR LF.
TV_INTERNAL std::string Record(const std::string& line);
// "; " and 64 characters of `text` per record; an empty text gives "; ".
TV_INTERNAL std::string CommentRecords(const std::string& text);
// The two ways a text reaches the file, never as a format of its own:
// "%s at %s" (with the time hh:mm:ss) and "%s ".
TV_INTERNAL std::string TimedText(const std::string& text, const std::string& time);
TV_INTERNAL std::string PlainText(const std::string& text);
// The character a data byte shows as in a dump line.
TV_INTERNAL char DumpChar(unsigned char byte, bool ascii);
// A packet: its "send(...)"/"recv(...)" header and a dump line per 16 bytes.
TV_INTERNAL std::string PacketRecords(bool sent, DWORD socket, const BYTE* data, std::size_t length, const std::string& time,
                          WORD serial, bool ascii);

// The time and date as the trace writes them: hh:mm:ss and mm/dd/yy.
TV_INTERNAL std::string TimeNow();
TV_INTERNAL std::string DateNow();

// Verbs whose entry the trace writes.
enum class Verb {
    Allocate,
    SendData,
    ReceiveImmediate,
    Deallocate,
    PrepareToReceive,
    Confirmed,
    RqsToSend,
    SendNoData,
    TpStarted,
    TpEnded
};
// A verb's return codes as the WinAPPC verb block stores them.
struct ReturnCodes {
    bool winAppc = false;
    BYTE primary[2] = {};
    BYTE secondary[4] = {};
};
// The entry of one verb; it first keeps the conversation state at 3202.
TV_INTERNAL std::string VerbEntry(APPC_SESSION& r, Verb verb, const ReturnCodes& codes, const std::string& time);
// The module report (date, module versions, the operating system).
TV_INTERNAL std::string VersionReport(const APPC_SESSION& r, const std::string& date, const std::string& time);

// Appends records to the trace file when the disk trace is on: opened,
// positioned at its end, written and closed for each call. A short write
// asks Abort, Retry or Ignore per record. False when nothing was written.
TV_INTERNAL bool WriteToDisk(APPC_SESSION& r, HWND owner, const std::string& records);
// Appends records to the trace window as plain text when the window trace
// is on and the session has the trace window; from another thread than the
// window's they are queued and posted to it.
TV_INTERNAL void WriteToWindow(APPC_SESSION& r, const std::string& records);
// Both: wherever the trace is on.
TV_INTERNAL void Write(APPC_SESSION& r, HWND owner, const std::string& records);
// Writes a verb entry wherever the trace is on.
TV_INTERNAL void TraceVerb(APPC_SESSION& r, HWND owner, Verb verb, const ReturnCodes& codes = {});

// A start on the path the caller put at 60: 2950 when the file could be
// created (emptied) and the disk trace is on with the module report, 2951
// after the box that says why not.
TV_INTERNAL UINT StartOnPath(APPC_SESSION& r, HWND owner);

// Reads a trace file in blocks of 512 bytes, one line at a time: control
// characters end a line and are skipped between lines, a line is cut at 68
// characters and padded with blanks; an all-blank line is the end.
class TV_INTERNAL Reader {
public:
    explicit Reader(HANDLE file) : file_(file) {}
    // False at the end.
    bool Line(std::string& line);
    void Rewind();
    // Where the next line begins, and back to such a place.
    DWORD Mark() const { return base_ + static_cast<DWORD>(at_); }
    void SeekTo(DWORD mark);

private:
    int Byte();
    HANDLE file_;
    char block_[512] = {};
    std::size_t fill_ = 0, at_ = 0;
    DWORD base_ = 0, next_ = 0;  // file offsets of the block and of the one after it
    bool ended_ = false;
};

// One packet of a trace file.
struct Packet {
    bool received = false;
    DWORD socket = 0;
    DWORD length = 0;
    std::string time;
    DWORD serial = 0;
    std::size_t decoded = 0;  // bytes decoded into the buffer
};
// Reads a packet header line; false when the line is none.
TV_INTERNAL bool ParseHeader(const std::string& line, Packet& packet);
// Decodes a dump line's hex pairs into `buffer` from `at`, never past
// `size`; answers the new position, or size + 1 when more pairs came than
// the buffer holds.
TV_INTERNAL std::size_t DecodeDump(const std::string& line, BYTE* buffer, std::size_t at, std::size_t size);
// The data code a "What" comment names (0 for none).
TV_INTERNAL WORD WhatCode(const std::string& comment);

// What one play back step hands on.
struct StepSink {
    void (*list)(void* context, const std::string& line) = nullptr;  // a line for the list
    void (*reset)(void* context) = nullptr;                          // an "Allocate" comment
    void (*received)(void* context, APPC_SESSION& r) = nullptr;      // a received packet, in the record
    void* context = nullptr;
};
enum class StepResult { Handed, End };
// Reads up to and including the next received packet with a serial not
// above `lastPacket`: comments and sent packets are only listed. A received
// packet's bytes go into the cleared receive buffer, its length at 12 and
// 27836. A packet longer than the buffer ends the file there.
TV_INTERNAL StepResult Step(Reader& reader, APPC_SESSION& r, DWORD lastPacket, const StepSink& sink);
// The same into the data-stream library: received packets go to
// ProcessLuLuData, an allocation to ProcessDataInit; lines go to the
// listing's `list`.
TV_INTERNAL StepResult PlayStep(Reader& reader, APPC_SESSION& r, DWORD lastPacket, const StepSink& listing);

// Puts the reader where the packets from serial `first` on begin (with the
// comments that lead up to the first of them); false when the file holds no
// packet at or after it.
TV_INTERNAL bool SeekFirst(Reader& reader, DWORD first);

// The trace window (tracewindow.cpp): one per process, made from this
// library's dialog 1900 on first use and kept until it is destroyed.
TV_INTERNAL HWND OpenTraceWindow(HWND owner);
TV_INTERNAL HWND TraceWindow();
TV_INTERNAL int TraceWindowLines();

// The trace dialogs (tracedialogs.cpp). True while one is open.
TV_INTERNAL bool DialogOpen();
struct ModeChoice {
    bool disk = false, window = false, playback = false;
};
// The "Log mode" dialog, showing `choice`: false on Cancel. Play back can be
// chosen only when `playBackFree`, the window trace at start only when
// `windowFree`, after play back is cleared again only when `noWindowTrace`.
TV_INTERNAL bool ChooseModes(HWND owner, ModeChoice& choice, bool playBackFree, bool windowFree, bool noWindowTrace);
// The "Packets Interval" dialog into the record's first and last packet:
// false when play back is to be off.
TV_INTERNAL bool ChooseInterval(HWND owner, APPC_SESSION& r);
// "Save Debug File": the chosen file is created (emptied) and becomes the
// trace path; false when none was chosen or it could not be created.
TV_INTERNAL bool ChooseTraceFile(HWND owner, APPC_SESSION& r);
// "Load Play Back File" into the record's play back file (27848); an open
// one is used again without asking. False when none could be opened.
TV_INTERNAL bool ChoosePlayBackFile(HWND owner, APPC_SESSION& r);

}  // namespace appclink::trace

namespace appclink {
struct Session;
// A trace start without a path: the dialogs, for session 0 of the process.
void RunLogModes(Session& s);
// The play back window (playwindow.cpp), owned by the session window and
// kept at 3232, over the record's play back file; null when it could not
// be made.
TV_INTERNAL HWND OpenPlayBack(Session& s);
// Ends a play back: the status (146 by command 113, 152 by Close) through
// ProcessStatus, the last request = the request code, the file closed,
// the window destroyed, play back off.
TV_INTERNAL void EndPlayBack(Session& s, WORD status);
// A disconnect before a play back, with the trace as it is: request 7 and a
// deallocation, reported disconnected when it ended the conversation, else
// status 16; 27988 cleared.
TV_INTERNAL void DisconnectForPlayBack(Session& s);
constexpr UINT kPlayBackEndCommand = 113;
constexpr WORD kPlayBackEndedByRequest = 146;
constexpr WORD kPlayBackClosed = 152;
}  // namespace appclink
