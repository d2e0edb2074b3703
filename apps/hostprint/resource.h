// Resource ids of the 3270 printer program.
#pragma once

// Numeric ids that tie the program's code to its strings, dialogs, controls, menu commands and
// window messages. The strings and controls are looked up by number at run time, so a value
// changed here must change in the resources too.
#define IDS_NO_CONNECTION 39
#define IDS_COAX_CUT_OPEN 58
#define IDS_FOREIGN_CONFIG 63
#define IDS_TITLE 501
#define IDS_UNTITLED 504
#define IDS_HELPFILE 509
// Used as a printf format: PRT_ErrorBox fills in the number of a string that could not be loaded.
#define IDS_CONN_ERROR 810
#define IDS_YES 816
#define IDS_NO 817
#define IDS_EXIT 863
#define IDS_NO_PRINTER 870
#define IDS_NOT_OURS 5404
#define IDS_READ_ONLY 60100
#define IDS_ALIAS_PREFIX 6000

#define IDD_CONN_TYPE_LIST 100
// PRT_UpdateTitle reads this control from the main dialog to build the caption.
#define IDC_RESOURCE_TEXT 1004

#define IDC_DISCONNECT 101
#define IDC_DISCONNECT_EXIT 102

// Main dialog controls.
#define IDC_PA1 22
#define IDC_PA2 23
#define IDC_FF 24
#define IDC_HOLD 25
#define IDC_BASE 26
#define IDC_RESUME 97
#define IDC_ICON_FRAME 99
#define IDC_HOST_GROUP 1000
#define IDC_PROFILE_TEXT 1003
#define IDC_BIND_TEXT 1006
#define IDC_PAGES_TEXT 1009
#define IDC_JOB_TEXT 1011
#define IDC_IDLE_TEXT 1013
#define IDC_LAST_LABEL 1019
#define IDC_STATUSBAR 200
#define IDC_STATUSPANE 201

// Commands of the main dialog.
#define CMD_NEW 10
#define CMD_OPEN 11
#define CMD_SAVE 12
#define CMD_SAVE_AS 13
#define CMD_PRINT_SETUP 15
#define CMD_PRINT_TO_FILE 16
#define CMD_EXIT 20
#define CMD_LOG 21
#define CMD_SOUND 27
#define CMD_PREFERENCES 33
#define CMD_PROFILES 39
#define CMD_STATUS_BAR 40
#define CMD_INTERNATIONAL 41
#define CMD_CONNECT 50
#define CMD_HELP 91
#define CMD_ABOUT 92
#define CMD_LAYOUT 98
#define CMD_DRAW_ICON 99

// Connection-manager messages.
#define WM_CMGR_ATTACH 4524
#define WM_CMGR_CLOSE 4525
#define WM_CMGR_STATE 4526
#define WM_CMGR_INFO 4527
