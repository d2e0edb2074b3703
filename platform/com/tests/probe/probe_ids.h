// The test control's classes, interfaces and dispids, shared by the probe
// modules and the tests.
#pragma once

#include <platform/com.h>

#include "probe_res.h"

TV_DEFINE_GUID(CLSID_ComProbe, 0x6B1D3A10, 0x52C4, 0x4E8A, 0x9C, 0x11, 0x2F, 0x70, 0x41, 0x00, 0xA1, 0x01);
TV_DEFINE_GUID(CLSID_ComProbeBare, 0x6B1D3A10, 0x52C4, 0x4E8A, 0x9C, 0x11, 0x2F, 0x70, 0x41, 0x00, 0xA1, 0x02);
TV_DEFINE_GUID(LIBID_ComProbe, 0x6B1D3A10, 0x52C4, 0x4E8A, 0x9C, 0x11, 0x2F, 0x70, 0x41, 0x00, 0xA1, 0x03);
TV_DEFINE_GUID(DIID_ComProbeEvents, 0x6B1D3A10, 0x52C4, 0x4E8A, 0x9C, 0x11, 0x2F, 0x70, 0x41, 0x00, 0xA1, 0x04);

TV_DEFINE_GUID(CLSID_ComProbeHost, 0x6B1D3A10, 0x52C4, 0x4E8A, 0x9C, 0x11, 0x2F, 0x70, 0x41, 0x00, 0xA1, 0x07);  // its coclass: ComProbeHostCtl

TV_DEFINE_GUID(CLSID_ComProbePage, 0x6B1D3A10, 0x52C4, 0x4E8A, 0x9C, 0x11, 0x2F, 0x70, 0x41, 0x00, 0xA1, 0x09);

#define PROBE_PROGID "TvComProbe.ProbeCtrl.1"
#define PROBE_HOST_PROGID "TvComProbe.HostCtrl.1"
#define PROBE_BARE_PROGID "TvComProbe.BareCtrl.1"
#define PROBE_MISCSTATUS 0x00020191u

// Dispids: the control's own entries in map order, then the base class's.
enum {
    dispidCount = 1,       // persistent long property (a member variable)
    dispidReadOnly = 2,    // read-only long
    dispidText = 3,        // text property
    dispidAdd4 = 4,        // long Add4(long, long, long, long)
    dispidRaise = 5,       // raises 1001
    dispidFire = 6,        // fires the event
    dispidFlag = 7,        // BOOL property
    dispidBaseValue = 0x10001,  // the base class's first entry
    dispidBaseName = 0x10002,
};
enum { eventidChanged = 1 };  // Changed(long, BSTR)
#define PROBE_RAISE_TEXT "Probe refused the call"

// The hosted control's dispids (its own map).
enum {
    hostidCount = 1,     // persistent long; setting it makes the control dirty
    hostidCaption = 2,   // persistent text
    hostidUserMode = 3,  // read-only: the ambient UserMode the control sees
    hostidFire = 4,
    hostidFlag = 5,      // persistent BOOL
};
