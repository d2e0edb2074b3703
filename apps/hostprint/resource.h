// Resource ids of the 3270 printer program.
#pragma once

#define IDS_NO_CONNECTION 39
#define IDS_COAX_CUT_OPEN 58
#define IDS_FOREIGN_CONFIG 63
#define IDS_TITLE 501
#define IDS_UNTITLED 504
#define IDS_HELPFILE 509
#define IDS_CONN_ERROR 810
#define IDS_YES 816
#define IDS_NO 817
#define IDS_EXIT 863
#define IDS_NO_PRINTER 870
#define IDS_NOT_OURS 5404
#define IDS_READ_ONLY 60100
#define IDS_ALIAS_PREFIX 6000

#define IDD_CONN_TYPE_LIST 100
#define IDC_RESOURCE_TEXT 1004
