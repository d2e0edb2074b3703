// Resource ids of tvuikit.
#pragma once

#define IDR_TOOLBAR_CONTEXT 129
#define IDC_TB_DRAG 1086
#define IDI_TB_NODROP 183

#define IDS_TB_BUTTON0 8100
// Dialogs, controls, icons, bitmaps and strings are numbered separately in a resource script, so a
// new id only has to be free among those of its own kind.
#define IDS_TB_BUTTONFMT 8101
#define IDS_TB_DELETE_ASK 8102
#define IDS_TB_RESTORE_ASK 8103

// The Menu Customization dialog: template, its controls and pictures.
#define IDD_MENU_CUST 149
#define IDC_MC_DEFAULT_FRAME 1077
#define IDC_MC_CURRENT_FRAME 1078
#define IDC_MC_OK 1032
#define IDC_MC_CANCEL 1034
#define IDC_MC_DEFAULT 1033
#define IDC_MC_PASSWORD 1087
#define IDC_MC_TIP 1001
#define IDC_MC_HELP 1054
#define IDC_MC_TREE_DEFAULT 1022
#define IDC_MC_TREE_CURRENT 1021
#define IDB_MC_ITEM 187
#define IDB_MC_SEPARATOR 174
#define IDB_MC_POPUP 166
#define IDB_MC_LINKS 195
// AddZephloDummy puts this text, behind a uid prefix, on the placeholder in the current copy.
#define IDS_MC_LINKS 62486
#define IDS_MC_NEW_POPUP 62487
#define IDS_MC_SEPARATOR 62488
#define IDS_MC_TMP_FAILED 62489
