// Resource ids of tvbarctl: the library font's height, character set and face.
#pragma once

#define IDS_BARCTL_FONT_HEIGHT 6000
#define IDS_BARCTL_FONT_CHARSET 6001
#define IDS_BARCTL_FONT_FACE 6002
