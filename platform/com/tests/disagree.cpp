// A dispatch map that disagrees with the probe's type library in each way
// the check tells apart.
#include <framework/afxdisp.h>

namespace {

class CDisagreeing : public CCmdTarget, public CAutomationTarget {
public:
    CDisagreeing() { EnableAutomation(); }
    LONG m_count = 0;
    LONG m_fire = 0;
    LONG Add4(LONG a, LONG, LONG) { return a; }
    void Extra() {}
    DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(CDisagreeing, CAutomationTarget)
    DISP_PROPERTY_ID(CDisagreeing, "Count", 2, m_count, VT_I4)
    DISP_FUNCTION_ID(CDisagreeing, "Add4", 4, Add4, VT_I4, VTS_I4 VTS_I4 VTS_I4)
    DISP_FUNCTION_ID(CDisagreeing, "Extra", 50, Extra, VT_EMPTY, VTS_NONE)
    DISP_PROPERTY_ID(CDisagreeing, "Fire", 6, m_fire, VT_I4)
END_DISPATCH_MAP()

}  // namespace

CAutomationTarget* MakeDisagreeingTarget() { return new CDisagreeing; }
