// String ids of tvtoolbox's own string table.
#pragma once

// Library-id table: base of the name kind plus the id.
#define IDS_LIBRARY_WIN16 40000
#define IDS_LIBRARY_WIN16_DEBUG 40500
#define IDS_LIBRARY_WIN32 41000
#define IDS_LIBRARY_WIN32_DEBUG 41500

// Toggle words of the profile utilities.
#define IDS_TOGGLE_YES 1100
#define IDS_TOGGLE_NO 1101
#define IDS_TOGGLE_ON 1102
#define IDS_TOGGLE_OFF 1103
#define IDS_TOGGLE_ZERO 1104
#define IDS_TOGGLE_ONE 1105
#define IDS_TOGGLE_FALSE 1106
#define IDS_TOGGLE_TRUE 1107

// Title of the error reporter's boxes.
#define IDS_ERROR_TITLE 1200

// The time-out dialog and its controls.
#define IDD_TIMEOUT "TVToutDlg"
#define IDC_TIMEOUT_BOX 1000
#define IDC_TIMEOUT_ABORT 1001
#define IDC_TIMEOUT_RETRY 1002
#define IDC_TIMEOUT_CHANGE 1003
#define IDC_TIMEOUT_LABEL 1004

// Title of the menu-command picker.
#define IDS_PICKER_TITLE 1300

// The program-item dialog.
#define IDD_PROGITEM "ID_ICONS"
#define IDC_ITEM_GROUP 101
#define IDC_ITEM_DESCRIPTION 102
#define IDC_ITEM_COMMAND 103
#define IDC_ITEM_ICON 104
#define IDD_CHANGEICON "SpecialDlgBox"
#define IDC_ICON_LIST 150
#define IDC_ICON_BROWSE 151
#define IDS_ICON_BROWSE_TITLE 1400
#define IDS_ICON_BROWSE_EXTENSION 1401
#define IDS_ICON_BROWSE_FILTER 1402
#define IDS_ITEM_DEFAULT_GROUP 235
#define IDS_ITEM_NOT_CREATED 240
#define IDS_ITEM_TITLE 241

// The extended directory chooser.
#define IDS_DIR_TITLE 3700
#define IDS_DIR_INVALID 3710
#define IDS_DIR_NO_PATH 3720
#define IDS_DIR_NO_DRIVE 3730
#define IDS_DIR_ASK_CREATE 3740
#define IDS_DIR_CANNOT_CREATE 3750
#define IDS_DIR_EXISTS 3760
#define IDS_DIR_CREATE 3765

// The save-as-icon dialog.
#define IDS_ICON_SAVE_TITLE 236
#define IDS_ICON_CHECKBOX 239
#define IDS_ICON_FILTER 321
