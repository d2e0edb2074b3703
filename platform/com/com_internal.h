// Between the parts of the COM floor.
#pragma once

#include <platform/com.h>

namespace tvcom {

// The class objects the floor holds itself (the category manager);
// REGDB_E_CLASSNOTREG for any other class.
HRESULT BuiltInClassObject(REFCLSID rclsid, REFIID riid, void** ppv);

}  // namespace tvcom
