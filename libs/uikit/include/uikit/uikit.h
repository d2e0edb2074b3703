// Everything a frame embeds from tvuikit.
#pragma once

#include <uikit/custmenu.h>
#include <uikit/custstatusbar.h>
#include <uikit/docktoolbar.h>
