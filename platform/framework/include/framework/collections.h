// Collections: arrays, doubly linked lists and hash maps, as templates and
// as the named classes the suite's code uses (CStringArray, CObList,
// CMapStringToOb ...). Lists and maps iterate with a POSITION; a POSITION
// stays valid until its own element is removed.
//
// Collections of pointers do not own what they point to.
#pragma once

#include <framework/archive.h>
#include <framework/cstring.h>
#include <framework/object.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

// ---- element helpers -------------------------------------------------------

template <class TYPE>
inline void SerializeElement(CArchive& ar, TYPE& element) {
    // Works for an element type that CArchive can both << and >>. Arrays, lists and maps call this
    // for their elements, so a type with no archive operators needs its own overload before it can
    // be kept in one of them.
    if (ar.IsStoring()) {
        ar << element;
    } else {
        ar >> element;
    }
}
// Preferred over the general form for pointer elements, because it is the more specialised
// template. TYPE must derive from CObject: the pointer is passed as a CObject so that WriteObject
// records its class as well as its data.
template <class TYPE>
inline void SerializeElement(CArchive& ar, TYPE*& element) {
    if (ar.IsStoring()) {
        ar << static_cast<const CObject*>(element);
    } else {
        // Read through a CObject* because the archive can only hand back that type. The cast below
        // is not checked against the object's real class, so the archive must hold objects of
        // TYPE, or null, at this place.
        CObject* pOb = nullptr;
        ar >> pOb;
        element = static_cast<TYPE*>(pOb);
    }
}
inline void SerializeElement(CArchive& ar, void*& element) {
    // Raw pointers have no archive form; they are written as null.
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(0);
    } else {
        // The four bytes written for the pointer still have to be consumed, or each value after it
        // would be read from the wrong offset. The number itself is dropped and the element
        // becomes null.
        DWORD dw = 0;
        ar >> dw;
        element = nullptr;
    }
}

// Equality used by CList::Find and by the key search of CMap. It relies on the type's own ==, so
// for pointer elements it compares addresses, not the objects behind them.
template <class TYPE, class ARG_TYPE>
inline BOOL CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2) {
    return *pElement1 == *pElement2;
}

// Fallback for key types with no specialisation below. The shift drops the low four bits, so
// integral keys 0 to 15 all hash to 0; a type with small, dense values is better served by a
// specialisation that returns the value itself.
template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
    return static_cast<UINT>(static_cast<DWORD_PTR>(key) >> 4);
}
template <>
inline UINT HashKey<LPCSTR>(LPCSTR key) {
    // Each step multiplies by 33 and adds the byte: "AB" gives 65, then 65 * 33 + 66 = 2211, which
    // is bucket 1 in a table of 17. Overflow simply wraps, as UINT is unsigned. The BYTE cast
    // keeps characters above 127 from being added as negative numbers.
    UINT nHash = 0;
    if (key == nullptr) return 0;  // a null name is the empty one
    while (*key) nHash = (nHash << 5) + nHash + static_cast<BYTE>(*key++);
    return nHash;
}
// Goes through the LPCSTR form so that a CString and a plain C string with the same text get the
// same hash.
template <>
inline UINT HashKey<const CString&>(const CString& key) {
    return HashKey<LPCSTR>(key);
}
// Addresses of heap blocks are usually aligned, so their lowest bits say little. After the shift
// 0x1000 and 0x1010 become 0x100 and 0x101 and land in neighbouring buckets.
template <>
inline UINT HashKey<void*>(void* key) {
    return static_cast<UINT>(reinterpret_cast<DWORD_PTR>(key) >> 4);
}
// Small integer keys hash to themselves, so consecutive ids fall into consecutive buckets rather
// than sharing one as they would with the general form.
template <>
inline UINT HashKey<WORD>(WORD key) {
    return key;
}
template <>
inline UINT HashKey<UINT>(UINT key) {
    return key;
}
// A negative key wraps to a large unsigned value, -1 to 0xFFFFFFFF, so the modulo that picks a
// bucket can't give a negative index.
template <>
inline UINT HashKey<int>(int key) {
    return static_cast<UINT>(key);
}

// ---- arrays -----------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;
    ~CArray() override = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    // The last valid index, which is -1 for an empty array; loops that run up to and including it
    // therefore do nothing.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
        if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
        // A negative size counts as 0. Elements added by growing are copies of TYPE(), so numbers
        // start at 0 and pointers at null; shrinking destroys the elements at the end.
        m_data.resize(static_cast<size_t>(std::max<INT_PTR>(nNewSize, 0)), TYPE());
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    // None of the index accessors checks its range: nIndex must be from 0 to GetSize() - 1.
    // SetAtGrow is the one to use for writing past the end.
    const TYPE& GetAt(INT_PTR nIndex) const { return m_data[static_cast<size_t>(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_data[static_cast<size_t>(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[static_cast<size_t>(nIndex)] = newElement; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[static_cast<size_t>(nIndex)]; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[static_cast<size_t>(nIndex)]; }
    // The elements are contiguous, but the pointer, like a reference from GetAt or ElementAt,
    // lasts only until a call that reallocates or shifts them, such as Add, InsertAt, SetSize or
    // RemoveAt.
    const TYPE* GetData() const { return m_data.data(); }
    TYPE* GetData() { return m_data.data(); }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

    // Writing past the end fills the gap with default elements: with 2 elements, index 5 makes the
    // size 6 and leaves 2, 3 and 4 as TYPE(). A negative index is ignored without notice.
    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
        if (nIndex < 0) return;
        if (nIndex >= GetSize()) SetSize(nIndex + 1);
        m_data[static_cast<size_t>(nIndex)] = newElement;
    }
    INT_PTR Add(ARG_TYPE newElement) {
        m_data.push_back(newElement);
        return GetSize() - 1;
    }
    // Returns the index of the first element appended, which is the old size, whereas Add returns
    // the index of the element it added.
    INT_PTR Append(const CArray& src) {
        INT_PTR nOldSize = GetSize();
        m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        return nOldSize;
    }
    void Copy(const CArray& src) {
        if (this != &src) m_data = src.m_data;
    }
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1) {
        if (nIndex < 0 || nCount <= 0) return;
        TYPE copy = newElement;  // the element may live in this array
        // An index past the end first grows the array up to it: inserting 2 copies at 5 into 3
        // elements makes the size 5, then puts the copies at 5 and 6 for a final size of 7.
        if (nIndex > GetSize()) SetSize(nIndex);
        m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), copy);
    }
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray) {
        if (nStartIndex < 0 || pNewArray == nullptr) return;
        // Copied first because pNewArray may be this very array, and growing or inserting would
        // then move the source range while it is being read.
        std::vector<TYPE> copy = pNewArray->m_data;
        if (nStartIndex > GetSize()) SetSize(nStartIndex);
        m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
        if (nIndex < 0 || nCount <= 0 || nIndex >= GetSize()) return;
        // Clamped so that a count reaching past the end removes just what is there: with 5
        // elements, RemoveAt(3, 10) ends at 5 and removes 3 and 4.
        INT_PTR nEnd = std::min(GetSize(), nIndex + nCount);
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nEnd);
    }

    // The count goes first and the elements follow in index order. Storing shares the loop at the
    // bottom, while loading returns from its own branch. A count that can't be read leaves the old
    // contents alone; a later failure leaves the elements read so far, so the caller has to check
    // the archive's error.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteCount(m_data.size());
        } else {
            DWORD_PTR nCount = ar.ReadCount();
            if (!ar.IsOK()) return;
            RemoveAll();
            // Grown element by element: a corrupt count runs into the end of
            // the archive instead of allocating what it claims.
            for (DWORD_PTR i = 0; i < nCount && ar.IsOK(); ++i) {
                TYPE element{};
                SerializeElement(ar, element);
                // The check is repeated after the read because a failed read leaves the element at
                // a default or partial value, which must not enter the array.
                if (ar.IsOK()) m_data.push_back(std::move(element));
            }
            return;
        }
        for (TYPE& element : m_data) SerializeElement(ar, element);
    }

protected:
    std::vector<TYPE> m_data;
    INT_PTR m_nGrowBy = 0;
};

// decl is itself a macro, DECLARE_SERIAL or DECLARE_DYNAMIC, and is applied to the new class name.
// This gives each named class its own runtime class, which a template instance alone wouldn't
// have.
#define TV_DECLARE_ARRAY_CLASS(class_name, TYPE, ARG_TYPE, decl) \
    class AFX_EXPORT class_name : public CArray<TYPE, ARG_TYPE> { \
        decl(class_name)                                         \
    };

TV_DECLARE_ARRAY_CLASS(CByteArray, BYTE, BYTE, DECLARE_SERIAL)
TV_DECLARE_ARRAY_CLASS(CWordArray, WORD, WORD, DECLARE_SERIAL)
TV_DECLARE_ARRAY_CLASS(CDWordArray, DWORD, DWORD, DECLARE_SERIAL)
TV_DECLARE_ARRAY_CLASS(CUIntArray, UINT, UINT, DECLARE_DYNAMIC)
TV_DECLARE_ARRAY_CLASS(CPtrArray, void*, void*, DECLARE_DYNAMIC)
TV_DECLARE_ARRAY_CLASS(CObArray, CObject*, CObject*, DECLARE_SERIAL)

class AFX_EXPORT CStringArray : public CArray<CString, const CString&> {
    DECLARE_SERIAL(CStringArray)
public:
    using CArray<CString, const CString&>::Add;
    using CArray<CString, const CString&>::SetAt;
    using CArray<CString, const CString&>::SetAtGrow;
    using CArray<CString, const CString&>::InsertAt;
    // The explicit CString selects the base overload brought in by the using declarations. Without
    // those the base Add would be hidden, the CString would convert back to LPCSTR and this
    // function would call itself without end. The three overloads below depend on the same thing.
    INT_PTR Add(LPCSTR newElement) { return Add(CString(newElement)); }
    void SetAt(INT_PTR nIndex, LPCSTR newElement) { SetAt(nIndex, CString(newElement)); }
    void SetAtGrow(INT_PTR nIndex, LPCSTR newElement) { SetAtGrow(nIndex, CString(newElement)); }
    void InsertAt(INT_PTR nIndex, LPCSTR newElement, INT_PTR nCount = 1) {
        InsertAt(nIndex, CString(newElement), nCount);
    }
};

// ---- lists ------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
protected:
    // A POSITION is the address of the node itself, seen through its __POSITION base. Nodes don't
    // move when others are added or removed, which is why a POSITION survives changes elsewhere in
    // the list.
    struct CNode : __POSITION {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };
    // A null POSITION stays null through the cast; the insert functions rely on that to recognise
    // "no position".
    static CNode* Node(POSITION pos) { return static_cast<CNode*>(pos); }

public:
    explicit CList(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    ~CList() override { RemoveAll(); }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // The list must not be empty: neither the head and tail accessors nor RemoveHead and
    // RemoveTail test for a missing node, so callers check IsEmpty first.
    TYPE& GetHead() { return m_pNodeHead->data; }
    const TYPE& GetHead() const { return m_pNodeHead->data; }
    TYPE& GetTail() { return m_pNodeTail->data; }
    const TYPE& GetTail() const { return m_pNodeTail->data; }

    TYPE RemoveHead() {
        CNode* pOld = m_pNodeHead;
        // The value is copied out before its node is deleted. In a list of pointers only the node
        // goes away; the object pointed to passes to the caller untouched.
        TYPE value = pOld->data;
        FreeNode(pOld);
        return value;
    }
    TYPE RemoveTail() {
        CNode* pOld = m_pNodeTail;
        TYPE value = pOld->data;
        FreeNode(pOld);
        return value;
    }
    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(m_pNodeHead, newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(m_pNodeTail, newElement); }
    void AddHead(CList* pNewList) {
        // Walks the source backwards so that its order is kept: adding the list A, B in front of C
        // inserts B, then A, and gives A, B, C. The source list keeps its own nodes.
        for (POSITION pos = pNewList->GetTailPosition(); pos != nullptr;) AddHead(pNewList->GetPrev(pos));
    }
    void AddTail(CList* pNewList) {
        for (POSITION pos = pNewList->GetHeadPosition(); pos != nullptr;) AddTail(pNewList->GetNext(pos));
    }
    void RemoveAll() {
        CNode* p = m_pNodeHead;
        while (p != nullptr) {
            CNode* pNext = p->pNext;
            delete p;
            p = pNext;
        }
        m_pNodeHead = m_pNodeTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return m_pNodeHead; }
    POSITION GetTailPosition() const { return m_pNodeTail; }
    // Returns the element at the position and moves the position on, to null after the last one.
    // The position must not be null on entry. To remove elements during a walk, keep a copy of the
    // position before this call and remove that copy afterwards; the advanced position remains
    // valid.
    TYPE& GetNext(POSITION& rPosition) {
        CNode* p = Node(rPosition);
        rPosition = p->pNext;
        return p->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const {
        CNode* p = Node(rPosition);
        rPosition = p->pNext;
        return p->data;
    }
    TYPE& GetPrev(POSITION& rPosition) {
        CNode* p = Node(rPosition);
        rPosition = p->pPrev;
        return p->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const {
        CNode* p = Node(rPosition);
        rPosition = p->pPrev;
        return p->data;
    }
    TYPE& GetAt(POSITION position) { return Node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
    void RemoveAt(POSITION position) { FreeNode(Node(position)); }

    // A null position inserts at the head (InsertBefore) or tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
        CNode* pOld = Node(position);
        // The node starts with its links already set for insertion before pOld; with no pOld both
        // links are null and the branch below fills in the one that matters. In an empty list the
        // new node becomes both head and tail.
        CNode* pNew = new CNode{{}, pOld, pOld ? pOld->pPrev : nullptr, newElement};
        if (pOld == nullptr) {
            pNew->pNext = m_pNodeHead;
            if (m_pNodeHead) m_pNodeHead->pPrev = pNew; else m_pNodeTail = pNew;
            m_pNodeHead = pNew;
        } else {
            if (pOld->pPrev) pOld->pPrev->pNext = pNew; else m_pNodeHead = pNew;
            pOld->pPrev = pNew;
        }
        ++m_nCount;
        return pNew;
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
        CNode* pOld = Node(position);
        // Mirror image of InsertBefore: the new node takes over pOld's successor before pOld is
        // relinked. AddTail on an empty list passes a null tail, so the first branch sets head and
        // tail to the same node.
        CNode* pNew = new CNode{{}, pOld ? pOld->pNext : nullptr, pOld, newElement};
        if (pOld == nullptr) {
            pNew->pPrev = m_pNodeTail;
            if (m_pNodeTail) m_pNodeTail->pNext = pNew; else m_pNodeHead = pNew;
            m_pNodeTail = pNew;
        } else {
            if (pOld->pNext) pOld->pNext->pPrev = pNew; else m_pNodeTail = pNew;
            pOld->pNext = pNew;
        }
        ++m_nCount;
        return pNew;
    }

    // The first match after startAfter (from the head when null).
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
        // The search begins behind startAfter, so passing the last result back in finds the next
        // match instead of the same node again.
        CNode* p = startAfter ? Node(startAfter)->pNext : m_pNodeHead;
        for (; p != nullptr; p = p->pNext) {
            if (CompareElements<TYPE, TYPE>(&p->data, &searchValue)) return p;
        }
        return nullptr;
    }
    // Walks from the head, so the cost grows with nIndex; a loop over the whole list should use
    // GetNext. An index outside 0 to GetCount() - 1 gives null.
    POSITION FindIndex(INT_PTR nIndex) const {
        if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
        CNode* p = m_pNodeHead;
        while (nIndex-- > 0) p = p->pNext;
        return p;
    }

    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
            for (CNode* p = m_pNodeHead; p != nullptr; p = p->pNext) SerializeElement(ar, p->data);
        } else {
            // Loading appends to whatever the list already holds, unlike CArray, which clears
            // itself first. Empty the list beforehand if the archive's contents should replace it.
            DWORD_PTR nCount = ar.ReadCount();
            for (DWORD_PTR i = 0; i < nCount && ar.IsOK(); ++i) {
                TYPE element{};
                SerializeElement(ar, element);
                if (ar.IsOK()) AddTail(element);
            }
        }
    }

protected:
    // Unlinks and deletes one node. A missing neighbour means the node was at that end, so the
    // head or tail pointer is moved instead. The node must belong to this list, or another list's
    // links would change along with this one's count.
    void FreeNode(CNode* p) {
        if (p->pPrev) p->pPrev->pNext = p->pNext; else m_pNodeHead = p->pNext;
        if (p->pNext) p->pNext->pPrev = p->pPrev; else m_pNodeTail = p->pPrev;
        delete p;
        --m_nCount;
    }

    // Head and tail are either both null, with a count of 0, or both set, with a null pPrev at the
    // head and a null pNext at the tail.
    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
};

// Objects loaded from an archive are referred to by the list but not deleted by it, not even in
// RemoveAll or the destructor; whoever owns the list's contents has to delete them.
class AFX_EXPORT CObList : public CList<CObject*, CObject*> {
    DECLARE_SERIAL(CObList)
public:
    explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

class AFX_EXPORT CPtrList : public CList<void*, void*> {
    DECLARE_DYNAMIC(CPtrList)
public:
    explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

class AFX_EXPORT CStringList : public CList<CString, const CString&> {
    DECLARE_SERIAL(CStringList)
public:
    explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
    using CList<CString, const CString&>::AddHead;
    using CList<CString, const CString&>::AddTail;
    using CList<CString, const CString&>::Find;
    // As in CStringArray, the explicit CString and the using declarations lead to the base
    // overload and keep this from calling itself.
    POSITION AddHead(LPCSTR newElement) { return AddHead(CString(newElement)); }
    POSITION AddTail(LPCSTR newElement) { return AddTail(CString(newElement)); }
    POSITION Find(LPCSTR searchValue, POSITION startAfter = nullptr) const {
        return Find(CString(searchValue), startAfter);
    }
};

// ---- maps -------------------------------------------------------------------

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
protected:
    // One entry in a bucket's singly linked chain. The full hash is kept so that a search can skip
    // unequal keys cheaply and GetNextAssoc can find the entry's bucket without hashing again.
    struct CAssoc : __POSITION {
        CAssoc* pNext;
        UINT nHashValue;
        KEY key;
        VALUE value;
    };

public:
    typedef KEY BASE_KEY;
    typedef ARG_KEY BASE_ARG_KEY;
    typedef VALUE BASE_VALUE;
    typedef ARG_VALUE BASE_ARG_VALUE;

    explicit CMap(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    ~CMap() override { RemoveAll(); }
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }
    // Takes effect while the map is empty.
    void InitHashTable(UINT hashSize, BOOL = TRUE) {
        // The bucket of an entry depends on the table size, so the size can't change under
        // existing entries; the call is then ignored. Clearing the table makes the next insertion
        // allocate it with the new size.
        if (m_nCount == 0 && hashSize > 0) {
            m_table.clear();
            m_nHashTableSize = hashSize;
        }
    }

    // On FALSE rValue is left as it was, and nothing is added to the map.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
        UINT nHash = 0;
        CAssoc* pAssoc = GetAssocAt(key, nHash);
        if (pAssoc == nullptr) return FALSE;
        rValue = pAssoc->value;
        return TRUE;
    }
    // A missing key is inserted with a default value, so even reading through this operator can
    // grow the map; use Lookup to test for a key. The reference stays valid until that entry is
    // removed, as entries are never moved.
    VALUE& operator[](ARG_KEY key) {
        UINT nHash = 0;
        CAssoc* pAssoc = GetAssocAt(key, nHash);
        if (pAssoc == nullptr) {
            // The bucket table is allocated at the first insertion, so an unused map costs no
            // table. The functions that index it directly check for an empty table first.
            if (m_table.empty()) m_table.assign(m_nHashTableSize, nullptr);
            // The new entry goes in front of its bucket's chain. GetAssocAt has already set nHash,
            // even though it found nothing, so the key isn't hashed a second time.
            pAssoc = new CAssoc{{}, m_table[nHash % m_nHashTableSize], nHash, KEY(key), VALUE()};
            m_table[nHash % m_nHashTableSize] = pAssoc;
            ++m_nCount;
        }
        return pAssoc->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key) {
        if (m_table.empty()) return FALSE;
        UINT nHash = HashKey<ARG_KEY>(key);
        // Converts the argument to the stored key type once for the whole search. For an LPCSTR
        // key this makes a temporary CString that lives as long as the reference.
        const KEY& k = key;
        // ppPrev addresses the link that leads to the current entry, either the bucket head or the
        // previous entry's pNext, so unlinking needs no special case for the first entry.
        CAssoc** ppPrev = &m_table[nHash % m_nHashTableSize];
        for (CAssoc* p = *ppPrev; p != nullptr; ppPrev = &p->pNext, p = p->pNext) {
            if (p->nHashValue == nHash && CompareElements<KEY, KEY>(&p->key, &k)) {
                *ppPrev = p->pNext;
                delete p;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll() {
        for (CAssoc*& head : m_table) {
            while (head != nullptr) {
                CAssoc* pNext = head->pNext;
                delete head;
                head = pNext;
            }
        }
        // The size is kept in m_nHashTableSize, so the map can be filled again and will allocate
        // the same number of buckets.
        m_table.clear();
        m_nCount = 0;
    }

    // The marker only says that there is something to visit; the first entry is looked up by
    // GetNextAssoc. An empty map gives null, so the usual loop on a non-null position doesn't run.
    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
        // The start marker is no node: it is never cast to one.
        CAssoc* pAssoc =
            rNextPosition == BEFORE_START_POSITION ? FirstFrom(0) : static_cast<CAssoc*>(rNextPosition);
        rKey = pAssoc->key;
        rValue = pAssoc->value;
        CAssoc* pNext = pAssoc->pNext;
        // At the end of a chain the walk goes on with the next occupied bucket: after the last
        // entry of bucket 1 it searches from 2. After bucket 16 of 17 the search starts at 17 and
        // gives null. The successor is settled before returning, so the entry just delivered may
        // be removed without upsetting the walk.
        if (pNext == nullptr) pNext = FirstFrom(pAssoc->nHashValue % m_nHashTableSize + 1);
        rNextPosition = pNext;
    }

    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
            // Entries are written in bucket order, not in the order they were added, so nothing
            // should depend on their sequence in the archive.
            for (CAssoc* head : m_table) {
                for (CAssoc* p = head; p != nullptr; p = p->pNext) {
                    SerializeElement(ar, p->key);
                    SerializeElement(ar, p->value);
                }
            }
        } else {
            DWORD_PTR nCount = ar.ReadCount();
            for (DWORD_PTR i = 0; i < nCount && ar.IsOK(); ++i) {
                KEY key{};
                VALUE value{};
                SerializeElement(ar, key);
                SerializeElement(ar, value);
                // Goes through SetAt, so loaded entries join those already in the map and an equal
                // key has its value replaced. The final count can therefore be smaller than the
                // old count plus nCount.
                if (ar.IsOK()) SetAt(key, value);
            }
        }
    }

protected:
    // Shared search of Lookup and operator[]. Keys that compare equal must also have equal hashes:
    // the hash picks the bucket and is compared before the key, so otherwise an existing entry
    // would be missed.
    CAssoc* GetAssocAt(ARG_KEY key, UINT& nHash) const {
        nHash = HashKey<ARG_KEY>(key);
        if (m_table.empty()) return nullptr;
        const KEY& k = key;
        for (CAssoc* p = m_table[nHash % m_nHashTableSize]; p != nullptr; p = p->pNext) {
            if (p->nHashValue == nHash && CompareElements<KEY, KEY>(&p->key, &k)) return p;
        }
        return nullptr;
    }
    // The first entry at or after a bucket, or null when none is left. A start beyond the table,
    // or a table not yet allocated, needs no special handling as the loop just doesn't run.
    CAssoc* FirstFrom(UINT nBucket) const {
        for (UINT n = nBucket; n < m_table.size(); ++n) {
            if (m_table[n] != nullptr) return m_table[n];
        }
        return nullptr;
    }

    std::vector<CAssoc*> m_table;
    // The table doesn't grow with the map, so chains get longer as entries are added: 1700 entries
    // average 100 per bucket. Call InitHashTable before filling a large map.
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
};

#define TV_DECLARE_MAP_CLASS(class_name, KEY, ARG_KEY, VALUE, ARG_VALUE, decl)         \
    class AFX_EXPORT class_name : public CMap<KEY, ARG_KEY, VALUE, ARG_VALUE> {         \
        decl(class_name)                                                                 \
    public:                                                                              \
        explicit class_name(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}               \
    };

// The maps with a void* key or value are declared DYNAMIC, because raw pointers have no archive
// form; the others can be written to an archive as objects.
TV_DECLARE_MAP_CLASS(CMapWordToPtr, WORD, WORD, void*, void*, DECLARE_DYNAMIC)
TV_DECLARE_MAP_CLASS(CMapWordToOb, WORD, WORD, CObject*, CObject*, DECLARE_SERIAL)
TV_DECLARE_MAP_CLASS(CMapPtrToWord, void*, void*, WORD, WORD, DECLARE_DYNAMIC)
TV_DECLARE_MAP_CLASS(CMapPtrToPtr, void*, void*, void*, void*, DECLARE_DYNAMIC)
TV_DECLARE_MAP_CLASS(CMapStringToPtr, CString, LPCSTR, void*, void*, DECLARE_DYNAMIC)
TV_DECLARE_MAP_CLASS(CMapStringToOb, CString, LPCSTR, CObject*, CObject*, DECLARE_SERIAL)
TV_DECLARE_MAP_CLASS(CMapStringToString, CString, LPCSTR, CString, LPCSTR, DECLARE_SERIAL)

// ---- typed pointer collections ------------------------------------------------
// A collection of CObject* or void* whose members give and take the element's
// own pointer type. The base does the work; only the types change.

template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
public:
    TYPE GetAt(INT_PTR nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
    // Views the stored slot itself as a TYPE, so that assignment through the result changes the
    // array. The address is not adjusted as a static_cast would do, so the CObject base must lie
    // at the very start of the class TYPE points to.
    TYPE& ElementAt(INT_PTR nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex)); }
    void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
    void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
    INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
    INT_PTR Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
    void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
    void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1) {
        BASE_CLASS::InsertAt(nIndex, newElement, nCount);
    }
    void InsertAt(INT_PTR nStartIndex, CTypedPtrArray* pNewArray) { BASE_CLASS::InsertAt(nStartIndex, pNewArray); }
    TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
public:
    explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    // The non-const accessors return a reference to the stored pointer, for replacing it in place,
    // under the same layout condition as in CTypedPtrArray. The const ones convert and return a
    // copy of the pointer.
    TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
    void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
    TYPE& GetNext(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(rPosition)); }
    TYPE GetNext(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition)); }
    TYPE& GetPrev(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE GetPrev(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
    POSITION InsertBefore(POSITION position, TYPE newElement) { return BASE_CLASS::InsertBefore(position, newElement); }
    POSITION InsertAfter(POSITION position, TYPE newElement) { return BASE_CLASS::InsertAfter(position, newElement); }
    POSITION Find(TYPE searchValue, POSITION startAfter = nullptr) const {
        return BASE_CLASS::Find(searchValue, startAfter);
    }
};

template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
public:
    explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    BOOL Lookup(KEY key, VALUE& rValue) const {
        // The base fills a variable of its own value type, so the result passes through a
        // temporary. rValue is assigned only when the key was found.
        typename BASE_CLASS::BASE_VALUE value{};
        if (!BASE_CLASS::Lookup(key, value)) return FALSE;
        rValue = static_cast<VALUE>(value);
        return TRUE;
    }
    // Inherits the insertion of missing keys: reading an unknown key adds it with a null pointer.
    VALUE& operator[](KEY key) { return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key)); }
    void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
    void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const {
        // The base's key and value types may differ from KEY and VALUE, so both are received in
        // the base's types and converted afterwards. The position is advanced by the base and must
        // not be null on entry.
        typename BASE_CLASS::BASE_KEY key{};
        typename BASE_CLASS::BASE_VALUE value{};
        BASE_CLASS::GetNextAssoc(rPosition, key, value);
        rKey = static_cast<KEY>(key);
        rValue = static_cast<VALUE>(value);
    }

};
