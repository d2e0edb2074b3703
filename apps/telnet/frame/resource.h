// Resource and command ids of the Telnet program's frame. The numbers are
// the ones the menu files, macros, other programs and the session layer use.
#pragma once

// Exit, Connect and Disconnect are the session layer's as well: its own
// constants stand once it is in the tree.
#ifdef RC_INVOKED
#define IDM_EXIT 204
#define IDM_CONNECT 250
#define IDM_DISCONNECT 251
#elif __has_include("tnconn.h")
#include "tnconn.h"
#else
#define IDM_EXIT 204
#define IDM_CONNECT 250
#define IDM_DISCONNECT 251
#endif

// Resources.
#define IDR_MAINFRAME 100
#define IDD_SESSION_TITLE 200
#define IDD_DISCONNECT 1000
#define IDD_RETRY_SEND 1700
#define IDR_POPUPMENU 110
#define IDR_DROPMENU 111
#define IDR_SOFTKEYS 112

// Strings.
#define IDS_APPNAME 3
#define IDS_HELPFILE 8
#define IDS_DISCONNECT 25
#define IDS_CONNECT 24
#define IDS_ABORT 34
#define IDS_SESSION_POPUP 35
#define IDS_WINDOW_SECTION 3228
#define IDS_CAPS 7807
#define IDS_NUM 7808
#define IDS_SESSION_TITLE_ITEM 7940
#define IDS_DEFAULT_TITLE 7943
#define IDS_MENU_CUSTOMIZATION 7946
#define IDS_START_RECORDING 7868
#define IDS_NAME_REFUSED 10016
#define IDS_MANAGER_SILENT 10018

// Controls of the dialogs.
#define IDC_TITLE_LABEL 201
#define IDC_TITLE_EDIT 202
#define IDC_USE_DEFAULT 203
#define IDC_DLG_HELP 150
#define IDC_DISCONNECT_TEXT 100
#define IDC_DISCONNECT_EXIT 101

// File menu.
#define IDM_CONFIG_NEW 200
#define IDM_CONFIG_OPEN 201
#define IDM_CONFIG_SAVE 202
#define IDM_CONFIG_SAVEAS 203
#define IDM_CAPTURE_TEXT 205
#define IDM_CAPTURE_ALL 206
#define IDM_PRINT_SCREEN 207
#define IDM_PRINT_SETUP 208
#define IDM_PRINT_AUTO 209
#define IDM_PRINT_CONTROL 210
#define IDM_SEND_FILE 211
#define IDM_RECEIVE_FILE 212
// Edit menu.
#define IDM_COPY 220
#define IDM_PASTE 221
#define IDM_CLEAR_PAGE 225
#define IDM_RESET_TERMINAL 226
#define IDM_CLEAR_HISTORY 227
#define IDM_SCREEN_TO_HISTORY 228
#define IDM_SELECT_TERMINAL 229
#define IDM_SELECT_HISTORY 230
#define IDM_SELECT_BOTH 231
#define IDM_COPY_OPTIONS 232
#define IDM_BLOCK_SELECT 308
#define IDM_BLOCK_PASTE 309
// Connection and session.
#define IDM_ABORT_DIAL 252
#define IDM_COMM_TYPE 261
#define IDM_SEND_AYT 290
#define IDM_SEND_BREAK 291
#define IDM_PAUSE_IO 292
#define IDM_WAIT_FOR_CALL 293
#define IDM_STOP_WAITING 294
#define IDM_HANGUP 295
#define IDM_SEND_BREAK_SERIAL 296
#define IDM_PAUSE_IO_SERIAL 297
#define IDM_NVT_MODE 298
#define IDM_BINARY_7BIT 400
// 401, line mode, is the keyboard's IDM_TELNET_OPTION.
#define IDM_EMU_FLAG_TOGGLE 402
#define IDM_EMU_FLAG_ON 800
#define IDM_EMU_FLAG_OFF 801
#define IDM_PLAYER_DISCONNECT 25213
#define IDM_SESSION_TITLE 340
#define IDM_DROP_SEND_FILE 600
// Script.
#define IDM_SCRIPT_NEW 310
#define IDM_SCRIPT_MODIFY 311
#define IDM_SCRIPT_EXECUTE 312
#define IDM_SCRIPT_DEBUG 313
#define IDM_RECORD 314
#define IDM_RECORD_PAUSE 315
#define IDM_INSERT_WAIT 317
#define IDM_SCRIPT_MRU_FIRST 319
#define IDM_SCRIPT_MRU_LAST 328
// View.
#define IDM_COLORS 262
#define IDM_FONTS 263
#define IDM_LOG_START 264
#define IDM_TOOLBAR 265
#define IDM_SMART_BUTTONS 266
#define IDM_STATUS_BAR 267
#define IDM_RESET_SIZE 269
#define IDM_LOG_PLAY 277
// Settings.
#define IDM_KEYBOARD 268
#define IDM_CONN_PROFILE 270
#define IDM_BUTTON_PAD 273
#define IDM_INTERNATIONAL 275
#define IDM_MENU_CUSTOMIZE 279
#define IDM_PREF_TERMINAL 280
#define IDM_PREF_ASYNC 281
#define IDM_SELECT_MODEM 282
#define IDM_PREF_HISTORY 283
#define IDM_PREF_PRINTER 284
#define IDM_PREF_TELNET 286
#define IDM_PREF_SEND 287
#define IDM_PREF_RECEIVE 288
#define IDM_TOOLBAR_DEFAULT 350
#define IDM_TOOLBAR_TIPS 351
// Help and programs.
#define IDM_HELP_CONTENTS 300
#define IDM_ABOUT 301
#define IDM_DIAG_TELNET 302
#define IDM_SESSION_MANAGER 303
#define IDM_DIAG_ASYNC 304
// Soft keys and notifications.
#define IDM_SOFTKEYS_FIRST 700
#define IDM_SOFTKEYS_LAST 704
#define IDM_RECORDER_KB 1074
#define IDM_KEYCFG_CLOSED 2601
#define IDM_TRACE_WINDOW 7000
#define IDM_NOTHING 278
#define IDM_NOTHING_2 5000
