// Resource ids of tvuikit.
#pragma once

#define IDR_TOOLBAR_CONTEXT 129
#define IDC_TB_DRAG 1086
#define IDI_TB_NODROP 183

#define IDS_TB_BUTTON0 8100
#define IDS_TB_BUTTONFMT 8101
#define IDS_TB_DELETE_ASK 8102
#define IDS_TB_RESTORE_ASK 8103
