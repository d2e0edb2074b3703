// Resource ids of ctlsetup5250.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_OCXSETUP_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_STATUS 1001
// The About item of the system menu: a system command whose low four bits
// are clear, as the system keeps those for itself.
#define IDM_ABOUTBOX 0x0010
