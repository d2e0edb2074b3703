// Resource ids of the probe modules (read by the resource compiler too).
#pragma once
#define IDS_PROBE_TYPENAME 101
#define IDB_PROBE 201
#define IDS_PROBE_PAGE 102
#define IDD_PROBE_PAGE 301
#define IDC_PROBE_COUNT 1001
