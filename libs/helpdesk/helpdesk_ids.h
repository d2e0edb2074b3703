// Resource ids of tvhelpdesk: dialog templates, controls, strings and the
// pages' picture.
#pragma once

// Numbers for resource lookups, which need to be unique only within one kind: 208 is both the
// dialog IDD_PAGE_INFO and the control IDC_ADD_FILES.
#define IDD_PAGE_ATTACH 132
#define IDD_PAGE_INFO 208
#define IDD_PAGE_TEXT 209
#define IDD_ONLINE_SESSION 210
#define IDD_MODIFY_ATTACH 211

#define IDC_PAGE_TEXT 201
#define IDC_PICTURE 202
// Equal to IDC_PAGE_TEXT; controls are looked up by number within one dialog, so the two must not
// share one.
#define IDC_ONLINE_YES 201
#define IDC_ONLINE_NO 203
#define IDC_SUMMARY 205
#define IDC_ADD_FILES 208
#define IDC_REMOVE_FILES 209
#define IDC_REMOVE_KEYS 210
#define IDC_MODIFY 1027
#define IDC_FILES_LIST 1028
#define IDC_KEYS_LIST 1029
#define IDC_STATIC_TEXT -1

#define IDB_PICTURE 202

#define IDS_FILES_HEAD 27
#define IDS_FILE_FOUND_DESCR 28
#define IDS_FILE_FOUND 29
#define IDS_KEYS_HEAD 30
#define IDS_KEY 31
#define IDS_FILE_MISSING 195
#define IDS_FILE_MISSING_DESCR 196
