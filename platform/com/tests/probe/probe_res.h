// Resource ids of the probe modules (read by the resource compiler too).
#pragma once
#define IDS_PROBE_TYPENAME 101
#define IDB_PROBE 201
