// A minimal control container for tests and tvctlhost: one control made by
// ProgID in a host window, its client and in-place site, ambient UserMode and
// BackColor, a property bag of name=value texts, an event log, SaveObject
// counted, activation at a rectangle, moving and closing.
#pragma once

#include <platform/com.h>

#include <map>
#include <string>
#include <vector>

namespace tvcomtest {

class Container {
public:
    // A host window of its own (hidden until Show), or the given parent.
    explicit Container(HWND hwndParent = nullptr);
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // Design mode is UserMode FALSE; a change is told to a made control.
    void SetUserMode(BOOL bUserMode);
    void SetBackColor(OLE_COLOR color);

    // Makes the control and gives it this container as its client site.
    HRESULT Create(LPCSTR progid);
    // The bag: texts by name (any case).
    void SetProperty(const std::string& name, const std::string& value) { bag_[Key(name)] = {name, value}; }
    std::string Property(const std::string& name) const;
    void ClearProperties() { bag_.clear(); }
    // Loads the control from the bag (IPersistPropertyBag), saves it back.
    HRESULT Load();
    HRESULT Save(BOOL bClearDirty = TRUE);
    // In-place activation at a rectangle of the host window; moving it.
    HRESULT Activate(const RECT& rect);
    HRESULT Move(const RECT& rect);
    // Listens to the control's events on `iid`: each is logged as
    // "dispid(arg,arg)", with its arguments kept too.
    HRESULT Advise(REFIID iid);
    HRESULT Unadvise();
    HRESULT Close(DWORD dwSaveOption);
    // The control's property pages in a frame window of their own, each at
    // `rect` of the frame; their titles; the frame and each page's window.
    HRESULT ShowPages(const RECT& rect);
    // The same with the pages at `at` of the frame, each as large as the
    // largest page says it is (its template in its own font), and the frame
    // large enough to hold them with the same margin around.
    HRESULT ShowPages(POINT at);
    HRESULT ApplyPages();
    void ClosePages();
    HWND PageFrame() const { return pageFrame_; }
    HWND PageWindow(size_t index) const;
    std::vector<std::string> pageTitles;
    int pageStatusChanges = 0;
    // Lets go of the control.
    void Release();

    HWND HostWindow() const { return host_; }
    HWND ControlWindow() const;
    IDispatch* Dispatch() const { return dispatch_; }
    IOleObject* Object() const { return object_; }

    int saveObjectCalls = 0;
    int inPlaceActivations = 0;
    std::vector<std::string> eventLog;
    std::vector<std::vector<VARIANT>> eventArgs;  // in declared order

private:
    HRESULT ShowPagesAt(RECT rect, bool ownSize);
    static std::string Key(const std::string& name);
    void TellAmbient(DISPID dispid);

    struct Site;
    struct Bag;
    struct Sink;
    struct PageSite;
    Site* site_;
    PageSite* pageSite_;
    HWND pageFrame_ = nullptr;
    std::vector<IPropertyPage*> pages_;
    Bag* bagObject_;
    Sink* sink_;

    HWND host_ = nullptr;
    bool ownHost_ = false;
    BOOL userMode_ = TRUE;
    OLE_COLOR backColor_ = static_cast<OLE_COLOR>(0x80000005u);  // the window colour
    RECT pos_{0, 0, 0, 0};
    IOleObject* object_ = nullptr;
    IDispatch* dispatch_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
    std::map<std::string, std::pair<std::string, std::string>> bag_;
};

}  // namespace tvcomtest
