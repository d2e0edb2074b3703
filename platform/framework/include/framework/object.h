// The root object with run-time class information.
//
// Every framework class that names itself derives from CObject and carries a
// CRuntimeClass: its name, size, schema, a creator for dynamic creation and
// its base class. Classes implemented with IMPLEMENT_DYNCREATE or
// IMPLEMENT_SERIAL register themselves in the process-wide class list, so an
// object can be made from its class name (CRuntimeClass::FromName) and read
// back from an archive.
//
// The virtual operations of CObject, in slot order: GetRuntimeClass, the
// destructor, Serialize, AssertValid, Dump.
#pragma once

#include <framework/afxdefs.h>

class CObject;
class CArchive;
class CDumpContext;

struct AFX_EXPORT CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;  // 0xFFFF for classes that are not serialisable
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass;  // the class list; kept by the framework

    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // Dynamic creation by class name: only registered classes with a creator.
    static CRuntimeClass* FromName(LPCSTR lpszClassName);
    static CObject* CreateObject(LPCSTR lpszClassName);

    // The archive form of a class reference: schema and name.
    void Store(CArchive& ar) const;
    static CRuntimeClass* Load(CArchive& ar, UINT* pwSchemaNum);
};

// Registers a class in the class list for the lifetime of its module.
struct AFX_EXPORT AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
    ~AFX_CLASSINIT();
    AFX_CLASSINIT(const AFX_CLASSINIT&) = delete;
    AFX_CLASSINIT& operator=(const AFX_CLASSINIT&) = delete;

private:
    CRuntimeClass* m_pClass;
};

class AFX_EXPORT CObject {
public:
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;

    static CRuntimeClass classCObject;
    static CRuntimeClass* GetThisClass() { return &classCObject; }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                         \
public:                                                     \
    static CRuntimeClass class##class_name;                 \
    static CRuntimeClass* GetThisClass() { return &class##class_name; } \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)  \
    DECLARE_DYNCREATE(class_name)   \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                          \
    CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class class_name)), \
                                                   wSchema,     pfnNew,                                      \
                                                   RUNTIME_CLASS(base_class_name), nullptr};                 \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                 \
    CObject* class_name::CreateObject() { return new class_name; }                      \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject) \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                              \
    CObject* class_name::CreateObject() { return new class_name; }                         \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject) \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));              \
    CArchive& operator>>(CArchive& ar, class_name*& pOb) {                                  \
        pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));           \
        return ar;                                                                          \
    }

// Marks a schema number as one an archive may read in any version the class
// accepts (the class then asks CArchive::GetObjectSchema).
#define VERSIONABLE_SCHEMA (0x80000000)

// Checked down-cast: null when the object is not of the class.
#define DYNAMIC_DOWNCAST(class_name, object) \
    (static_cast<class_name*>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), object)))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))

AFX_EXPORT CObject* AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);

// Walks the registered classes, the latest registered first, and gives the
// first one pfnMatch accepts (null when none does). pfnMatch may itself look
// classes up.
AFX_EXPORT CRuntimeClass* AfxFindRuntimeClass(BOOL (*pfnMatch)(const CRuntimeClass* pClass, void* pContext),
                                              void* pContext);

// Diagnostic output: text to a file, or to the debugger output when none.
class CFile;
class AFX_EXPORT CDumpContext {
public:
    explicit CDumpContext(CFile* pFile = nullptr);
    int GetDepth() const { return m_nDepth; }
    void SetDepth(int nNewDepth) { m_nDepth = nNewDepth; }
    CDumpContext& operator<<(LPCSTR lpsz);
    CDumpContext& operator<<(const void* lp);
    CDumpContext& operator<<(const CObject* pOb);
    CDumpContext& operator<<(const CObject& ob);
    CDumpContext& operator<<(BYTE by);
    CDumpContext& operator<<(WORD w);
    CDumpContext& operator<<(UINT u);
    CDumpContext& operator<<(LONG l);
    CDumpContext& operator<<(double d);
    void HexDump(LPCSTR lpszLine, BYTE* pby, int nBytes, int nWidth);
    void Flush();

private:
    CFile* m_pFile;
    int m_nDepth = 0;
};

AFX_EXPORT extern CDumpContext afxDump;
