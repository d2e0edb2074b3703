// Resource ids of the control module (read by the resource compiler too).
#pragma once
#define IDS_TVHOSTCTL 1
#define IDS_TVHOSTCTL_PPG 2
#define IDS_TVHOSTCTL_PPG_CAPTION 100
#define IDS_CANT_LOAD 101
#define IDS_CANT_CREATE_WINDOW 102
#define IDB_TVHOSTCTL 1
#define IDB_DESIGN 203
#define IDD_PROPPAGE_TVHOSTCTL 100
