// The ordered lists of named, numbered objects (pages of a definition,
// fields of a page): insertion at a 1-based position, removal and moves by
// name without regard to case, positions kept 1, 2, 3 ... in list order.
#pragma once

#include <framework/collections.h>

namespace helpdesk {

// Keeps lists whose objects belong to the list and have names that differ by more than case. An
// object enters as a clone and leaves by deletion, so a caller keeps what it passed in but must
// not hold on to pointers to removed objects. A move is a removal followed by an insertion. The
// casts are unchecked: T must fit what the list holds.
template <class T>
T* FindNamed(const CObList& list, const CString& strName) {
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        T* p = static_cast<T*>(list.GetNext(pos));
        if (p->GetName().CompareNoCase(strName) == 0) return p;
    }
    return nullptr;
}

template <class T>
BOOL AddNamed(CObList& list, T* pGiven, int nPosition) {
    if (pGiven->GetName().IsEmpty()) return FALSE;
    POSITION insertAt = nullptr;
    int n = 1;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr; ++n) {
        POSITION here = pos;
        T* p = static_cast<T*>(list.GetNext(pos));
        // The count follows the list, not the stored numbers. Position 0, -1 or one past the end
        // finds no place, and the object is appended.
        if (n == nPosition && insertAt == nullptr) insertAt = here;
        // The walk goes on after the place is found, since a duplicate may come later; nothing has
        // changed yet when it is refused.
        if (p->GetName().CompareNoCase(pGiven->GetName()) == 0) return FALSE;
    }
    T* pCopy = pGiven->Clone();
    if (insertAt != nullptr) {
        pCopy->SetPosition(nPosition);
        // With A, B, C and a new X at 2, B becomes 3 and C becomes 4.
        for (POSITION pos = insertAt; pos != nullptr;) {
            T* p = static_cast<T*>(list.GetNext(pos));
            p->SetPosition(p->GetPosition() + 1);
        }
        list.InsertBefore(insertAt, pCopy);
    } else {
        pCopy->SetPosition(static_cast<int>(list.GetCount()) + 1);
        list.AddTail(pCopy);
    }
    return TRUE;
}

template <class T>
BOOL RemoveNamed(CObList& list, const CString& strName) {
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        POSITION here = pos;
        T* p = static_cast<T*>(list.GetNext(pos));
        if (p->GetName().CompareNoCase(strName) != 0) continue;
        list.RemoveAt(here);
        delete p;
        // pos already stands behind the removed object, so just the later ones move down by one.
        while (pos != nullptr) {
            T* q = static_cast<T*>(list.GetNext(pos));
            q->SetPosition(q->GetPosition() - 1);
        }
        return TRUE;
    }
    return FALSE;
}

template <class T>
BOOL MoveNamed(CObList& list, const CString& strName, int nPosition) {
    T* p = FindNamed<T>(list, strName);
    if (p == nullptr) return FALSE;
    // Cloned first because RemoveNamed deletes the object. The position counts in the shortened
    // list: A of A, B, C, D moved to 3 gives B, C, A, D.
    T* pCopy = p->Clone();
    RemoveNamed<T>(list, strName);
    BOOL bResult = AddNamed<T>(list, pCopy, nPosition);
    delete pCopy;
    return bResult;
}

template <class T>
void DeleteAll(CObList& list) {
    while (!list.IsEmpty()) delete static_cast<T*>(list.RemoveHead());
}

}  // namespace helpdesk
