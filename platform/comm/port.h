// A serial port: the kernel object behind a handle that CreateFile gave for
// "COMn". Its settings, time-outs and modem lines live here; the device
// calls go through tty.h, the far end's lines of a pseudo-terminal through
// linestate.h.
#pragma once

#include <platform/comm.h>
#include <platform/kernel.h>

#include "comm/linestate.h"
#include "comm/tty.h"
#include "kernel/fileobject.h"

#include <mutex>
#include <string>

namespace platform::comm {

// Where port n lies: the device, and the line-state socket of a
// pseudo-terminal ("" for none). `device` is "" when the port is unmapped.
struct PortPlace {
    std::string device;
    std::string lines;
};
TV_INTERNAL PortPlace PlaceOfPort(int number);

// The port number of a CreateFile name ("COM3", "\\.\COM12", "com1:"), or 0.
TV_INTERNAL int PortNumberOfName(const char* name);

class TV_INTERNAL CommPort : public platform::kernel::IoObject {
public:
    CommPort(int fd, int number);
    ~CommPort() override;

    // Connects the line-state link and puts the line in its opening state.
    bool Start(const PortPlace& place);

    bool Read(void* buffer, DWORD count, DWORD* done, LPOVERLAPPED overlapped) override;
    bool Write(const void* buffer, DWORD count, DWORD* done, LPOVERLAPPED overlapped) override;
    bool Flush() override;
    DWORD FileType() const override { return FILE_TYPE_CHAR; }
    bool OnClose() override;

    bool GetState(DCB* dcb);
    bool SetState(const DCB& dcb);
    bool Setup(DWORD in, DWORD out);
    void GetTimeouts(COMMTIMEOUTS* t);
    void SetTimeouts(const COMMTIMEOUTS& t);
    bool Escape(DWORD function);
    bool ModemStatus(DWORD* status);
    bool Purge(DWORD flags);
    bool ClearError(DWORD* errors, COMSTAT* stat);
    bool TransmitChar(char c);
    void SetMask(DWORD mask);
    DWORD Mask();
    bool WaitEvent(DWORD* events);
    bool EnableNotification(HANDLE self, HWND hwnd);

private:
    // Under mu_.
    DWORD ModemBits();
    void SetDtrLocked(bool on);
    void SetRtsLocked(bool on);
    void SetBreakLocked(bool on);
    void TellLine();
    bool OutputHeld();
    bool Gone(int err);
    void Rearm();
    void EndNotification();

    std::mutex mu_;
    int fd_;
    int number_;
    DCB dcb_{};
    COMMTIMEOUTS timeouts_{};
    LineLink link_;
    bool hasLink_ = false;
    bool modemDevice_ = false;  // TIOCMGET works: a real device
    bool dtr_ = false, rts_ = false, break_ = false;
    bool vanished_ = false;
    tty::Counts counts_{};
    DWORD mask_ = 0;
    unsigned maskGeneration_ = 0;
    DWORD lastModem_ = 0;  // as the notices last saw the lines
    DWORD waitModem_ = 0;  // as WaitCommEvent last saw them
    // Notification
    HWND notifyWindow_ = nullptr;
    HANDLE self_ = nullptr;
    DWORD notifyThread_ = 0;
    int dataReg_ = 0;
    int lineReg_ = 0;
    bool dataTold_ = false;
};

}  // namespace platform::comm
