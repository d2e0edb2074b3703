// The framework's window layer: command targets, windows, drawing, the
// application, documents and views, dialogs, bars, splitters and sheets.
#pragma once

#include <framework/afx.h>
#include <framework/cmdtarget.h>
#include <framework/gdiobj.h>
#include <framework/menu.h>
#include <framework/winapp.h>
#include <framework/wnd.h>
#include <framework/docview.h>
#include <framework/dialog.h>
#include <framework/docking.h>
#include <framework/propsheet.h>
#include <framework/splitter.h>
#include <framework/statusbar.h>
