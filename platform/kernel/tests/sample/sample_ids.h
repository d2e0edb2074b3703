// Ids of the sample modules' resources.
#define IDS_HELLO 1
#define IDS_SIXTEEN 16
#define IDS_ACCENTED 17
// The parentheses keep the sum, 41018, whole inside a larger expression.
#define IDS_LIBRARY_CONNAPI (41000 + 18)
#define IDS_LINKED 300
#define IDR_SAMPLEDATA 200
#define IDD_SAMPLE 100
#define IDC_NAME 1001
#define IDC_OPTION 1002
#define IDM_SAMPLE 101
// The resource layout tests spell 40001 and 40002 as plain numbers, so change both places
// together.
#define IDM_OPEN 40001
#define IDM_EXIT 40002
#define IDA_SAMPLE 102
#define IDB_TINY 400
#define IDI_TINY 401
#define IDC_TINY 402
#define IDM_SAMPLEEX 103
#define IDR_TOOLBAR 104
#define MFT_SEPARATOR 0x800
