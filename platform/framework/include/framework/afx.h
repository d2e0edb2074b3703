// The framework's foundation: objects, strings, exceptions, files, archives,
// collections, times and the geometry classes.
#pragma once

#include <framework/afxdefs.h>
#include <framework/archive.h>
#include <framework/collections.h>
#include <framework/cstring.h>
#include <framework/ctime.h>
#include <framework/exception.h>
#include <framework/file.h>
#include <framework/geometry.h>
#include <framework/object.h>
#include <framework/resources.h>
#include <framework/extdll.h>
