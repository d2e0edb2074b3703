// The support-wizard library's classes.
#pragma once

#include <helpdesk/appdata.h>
#include <helpdesk/attach.h>
#include <helpdesk/callnow.h>
#include <helpdesk/errlist.h>
#include <helpdesk/fields.h>
#include <helpdesk/pages.h>
#include <helpdesk/wizard.h>
