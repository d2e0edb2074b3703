// Every exported member of the library runs with the library's module
// state: its strings, dialogs and bitmaps are found first.
#pragma once

#include <framework/afxdisp.h>
#include <helpdesk/wizard.h>

#define HELPDESK_STATE() CModuleStateScope helpdesk_state_scope_(HelpdeskApp()->m_hInstance)
