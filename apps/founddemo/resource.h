// Resource and command ids of the foundation demonstration program.
#pragma once

// Numbers that tie the program's resources, commands and child windows to the code; the command
// ids run from 32770 to 32783, and founddemo_test.cpp repeats those of the log and the larger
// font, so a change here has to be made there too.
#define IDR_MAINFRAME 128
#define IDB_NEW 1
#define IDB_OPEN 2
#define IDB_SAVE 3
#define IDB_LOG 4

#define IDS_COLOR_TEXT 100
#define IDS_COLOR_BACKGROUND 101
#define IDS_STATUS_READY 102

#define ID_CFG_NEW 32770
#define ID_CFG_OPEN 32771
#define ID_CFG_SAVE 32772
#define ID_CFG_SAVEAS 32773
#define ID_APP_QUIT 32774
#define ID_VIEW_LOG 32775
#define ID_VIEW_LARGER_FONT 32776
#define ID_LOG_CLOSED 101

#define IDC_DEMO_STATE 1001

#define ID_NET_CONNECT 32777
#define ID_NET_LISTEN 32778
#define ID_VIEW_HIDE_FILES 32779
#define IDD_NET_CONNECT 200
#define IDD_NET_LISTEN 201
#define IDC_NET_HOST 1010
#define IDC_NET_PORT 1011
#define IDC_DEMO_TREE 1002
#define IDC_DEMO_BUSY 1003
#define IDC_DEMO_FILES 1004
#define ID_LIST_SAVE 32780
#define ID_LIST_LOAD 32781
#define ID_LIST_PRINT 32782
#define ID_VIEW_TRADE 32783
