// Compound files (structured storage): a file holding storages and
// streams, in the format other tools read (version 3, 512-byte sectors,
// small streams in the mini stream).
//
// Every storage and stream is read-write, exclusive and direct: what is
// written belongs to the file, and the file on disk is brought up to date
// once, when the last storage or stream of it is released (or at Commit),
// so that saving many small streams does not rewrite its tables each time.
// A file being read is taken as hostile: every chain, size and directory
// link is checked, and a file that breaks one is refused whole.
#pragma once

#include <platform/com.h>

#define STGM_READ 0x00000000
#define STGM_WRITE 0x00000001
#define STGM_READWRITE 0x00000002
#define STGM_SHARE_DENY_NONE 0x00000040
#define STGM_SHARE_DENY_READ 0x00000030
#define STGM_SHARE_DENY_WRITE 0x00000020
#define STGM_SHARE_EXCLUSIVE 0x00000010
#define STGM_DIRECT 0x00000000
#define STGM_TRANSACTED 0x00010000
#define STGM_CREATE 0x00001000
#define STGM_FAILIFTHERE 0x00000000

#define STGTY_STORAGE 1
#define STGTY_ROOT 5
#define STGC_DEFAULT 0

#define STG_E_FILENOTFOUND TVCOM_HR(0x80030002u)
#define STG_E_PATHNOTFOUND TVCOM_HR(0x80030003u)
#define STG_E_ACCESSDENIED TVCOM_HR(0x80030005u)
#define STG_E_INSUFFICIENTMEMORY TVCOM_HR(0x80030008u)
#define STG_E_WRITEFAULT TVCOM_HR(0x8003001Du)
#define STG_E_FILEALREADYEXISTS TVCOM_HR(0x80030050u)
#define STG_E_INVALIDNAME TVCOM_HR(0x800300FCu)
#define STG_E_INVALIDFLAG TVCOM_HR(0x800300FFu)
#define STG_E_DOCFILECORRUPT TVCOM_HR(0x80030109u)
#define STG_E_REVERTED TVCOM_HR(0x80030102u)

TV_DEFINE_GUID(IID_IStorage, 0x0000000B, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

typedef LPOLESTR* SNB;
struct IEnumSTATSTG;

struct IStorage : IUnknown {
    virtual HRESULT CreateStream(LPCOLESTR pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2, IStream** ppstm) = 0;
    virtual HRESULT OpenStream(LPCOLESTR pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2, IStream** ppstm) = 0;
    virtual HRESULT CreateStorage(LPCOLESTR pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2, IStorage** ppstg) = 0;
    virtual HRESULT OpenStorage(LPCOLESTR pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude, DWORD reserved,
                                IStorage** ppstg) = 0;
    virtual HRESULT CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* pstgDest) = 0;
    virtual HRESULT MoveElementTo(LPCOLESTR pwcsName, IStorage* pstgDest, LPCOLESTR pwcsNewName, DWORD grfFlags) = 0;
    virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** ppenum) = 0;
    virtual HRESULT DestroyElement(LPCOLESTR pwcsName) = 0;
    virtual HRESULT RenameElement(LPCOLESTR pwcsOldName, LPCOLESTR pwcsNewName) = 0;
    virtual HRESULT SetElementTimes(LPCOLESTR pwcsName, const FILETIME* pctime, const FILETIME* patime,
                                    const FILETIME* pmtime) = 0;
    virtual HRESULT SetClass(REFCLSID clsid) = 0;
    virtual HRESULT SetStateBits(DWORD grfStateBits, DWORD grfMask) = 0;
    virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
};
typedef IStorage* LPSTORAGE;

// A new compound file (STGM_CREATE replaces one that exists; without it an
// existing file gives STG_E_FILEALREADYEXISTS).
STDAPI StgCreateDocfile(LPCOLESTR pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen);
// An existing one: STG_E_FILENOTFOUND when it is missing,
// STG_E_FILEALREADYEXISTS when it is no compound file, STG_E_DOCFILECORRUPT
// when its tables do not hold together.
STDAPI StgOpenStorage(LPCOLESTR pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude, DWORD reserved,
                      IStorage** ppstgOpen);
STDAPI StgIsStorageFile(LPCOLESTR pwcsName);

// Our own: a read-only compound file over a copy of `size` bytes, checked
// as StgOpenStorage checks a file (the fuzz target's way in).
TVCOM_API HRESULT TvStgOpenStorageOnMemory(const void* data, size_t size, IStorage** ppstgOpen);
