// The framework's window layer: command targets, windows and the application.
#pragma once

#include <framework/afx.h>
#include <framework/cmdtarget.h>
#include <framework/gdiobj.h>
#include <framework/menu.h>
#include <framework/winapp.h>
#include <framework/wnd.h>
