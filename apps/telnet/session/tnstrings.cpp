/*
 * Turns a numeric string id into its fixed text. The search runs through the constant table below
 * first and, when the id is not there, goes on in the session table through TN_FindSessionString,
 * so callers need one function for both. The texts are literals: a returned pointer stays valid
 * while the program runs and must be neither freed nor written to. An id that neither table holds
 * gives null.
 */
#include "tnstrings.h"

namespace {

struct StringEntry {
    UINT id;
    const char* text;
};

// The names from 3063 to 3077 stand in the order of the EMULATION enum, so 3063 plus the index is
// the id: EMU_VT100 is 4, and 3067 holds "VT100". A new emulation has to keep both in step.
constexpr StringEntry kStrings[] = {
    {3, "Telnet"},
    {8, "TELNET.HLP"},
    {158, "%s DLL could not be loaded, rc = %d"},
    {3031, "TELNET.CFG"},
    {3032, "TELNET"},
    {3063, "ANSI"}, {3064, "ANSI-BBS"}, {3065, "ANSI-SCO"}, {3066, "AT386"}, {3067, "VT100"},
    {3068, "VT220"}, {3069, "VT320"}, {3070, "VT340"}, {3071, "VT420"}, {3072, "VT52"},
    {3073, "TVI950"}, {3074, "TVI955"}, {3075, "WYSE50"}, {3076, "WYSE60"}, {3077, "TTY"},
    {3180, "On"}, {3181, "Off"}, {3182, "Yes"}, {3183, "No"},
    {3285, "Backspace"}, {3286, "Delete"},
    {3323, "Version"},
    {3330, "Black"}, {3331, "Blue"}, {3332, "Green"}, {3333, "Cyan"}, {3334, "Red"}, {3335, "Magenta"},
    {3336, "Brown"}, {3337, "White"}, {3338, "Grey"}, {3339, "Blue Intensified"},
    {3340, "Green Intensified"}, {3341, "Cyan Intensified"}, {3342, "Red Intensified"},
    {3343, "Magenta Intensified"}, {3344, "Yellow Intensified"}, {3345, "White Intensified"},
    {3346, "Normal"}, {3347, "History Normal"},
    {3430, "Normal"}, {3431, "Bold"}, {3432, "Reverse"}, {3433, "Bold Reverse"}, {3434, "Half Intensity"},
    {3435, "Reverse Half Intensity"}, {3436, "History Normal"}, {3437, "History Bold"},
    {3438, "History Reverse"}, {3439, "History Bold Reverse"}, {3440, "History Half Intensity"},
    {3441, "History Reverse Half Intensity"},
    {3530, "Normal"}, {3531, "Bold"}, {3532, "Reverse"}, {3533, "Bold Reverse"}, {3534, "Half Intensity"},
    {3535, "Reverse Half Intensity"}, {3536, "History Normal"}, {3537, "History Bold"},
    {3538, "History Reverse"}, {3539, "History Bold Reverse"}, {3540, "History Half Intensity"},
    {3541, "History Reverse Half Intensity"},
    {3542, "VT340 Color 0"}, {3543, "VT340 Color 1"}, {3544, "VT340 Color 2"}, {3545, "VT340 Color 3"},
    {3546, "VT340 Color 4"}, {3547, "VT340 Color 5"}, {3548, "VT340 Color 6"}, {3549, "VT340 Color 7"},
    {3550, "VT340 Color 8"}, {3551, "VT340 Color 9"}, {3552, "VT340 Color 10"}, {3553, "VT340 Color 11"},
    {3554, "VT340 Color 12"}, {3555, "VT340 Color 13"}, {3556, "VT340 Color 14"}, {3557, "VT340 Color 15"},
    {5130, "Rlogin"},
    {7800, "Telnet"},
    {7888, "WRPT"}, {7889, "PROT"}, {7890, "*"}, {7891, "C"}, {7892, "BLK"}, {7893, "HDX"}, {7894, "FDX"},
    {7900, "Hosts"},
    {7901, "Serial_Hosts"},
    {7904, "COM"},
    {7907, "\033[?62;1;2;6;7;8;9c"},
    {7908, "\033[>1;0;0c"},
    {7909, "\033/Z"},
    {7910, "\033[?1;0c"},
    {7913, "\033[?63;1;2;6;7;8;9;11;14;17c"},
    {7914, "\033[>24;0;0c"},
    {7928, "Hosts_Rlogin"},
    {7947, "You cannot save changes to the configuration file, check for write permission!"},
    {9207, "Telnet"},
    {9208, "Async"},
    {9210, "Rlogin"},
    {10011, "You might have opened an invalid Telnet configuration file.\nDo you want to continue ?"},
    {10012, "Configuration file doesn't belong to Telnet.\nDo you want to continue ?"},
};

}  // namespace

const char* TN_FindString(UINT id) {
    // The search is linear and ends at the first match, so the entries need no sorting, but an id
    // used twice would show only its first text. An id present here also hides the same id in the
    // session table.
    for (const auto& entry : kStrings) {
        if (entry.id == id) return entry.text;
    }
    return TN_FindSessionString(id);
}
