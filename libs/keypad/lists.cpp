// The name lists: doubly linked lists of texts, one current list at a time.
#include "keypad_internal.h"

#include <cstring>

namespace {

// Keeps a pad's texts in linked lists and works on whichever list was selected last. That
// selection is one pointer shared by the whole library, so a caller selects a list and then adds,
// finds, moves or deletes in it; delete_list, ListDup, LookUp and RemoveEntry select the list they
// are given and leave it selected. Each list also remembers a current entry, which a successful
// search sets and which get_string, modify_string and the relative moves then use. Nodes own
// private copies of their texts.
BPLIST* g_current = nullptr;

// Null gives an empty string, so a node built by add_elem never has a null text.
char* Copy(const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    char* p = new char[n + 1];
    if (n) std::memcpy(p, text, n);
    p[n] = '\0';
    return p;
}

void Unlink(BPLIST* list, BPNODE* node) {
    if (node->prev) node->prev->next = node->next;
    else list->first = node->next;
    if (node->next) node->next->prev = node->prev;
    else list->last = node->prev;
    // Has to run before the node is freed. The next entry becomes current, or the previous one at
    // the end: deleting c from a, b, c moves to b, and deleting a sole entry leaves null.
    if (list->current == node) list->current = node->next ? node->next : node->prev;
    --list->count;
    delete[] node->text;
    delete node;
}

}  // namespace

void init_list(BPLIST* list) {
    if (list) *list = BPLIST{};
}

int* switch_to_list(BPLIST* list) {
    g_current = list;
    return list ? &list->count : nullptr;
}

void add_elem(LPCSTR text, int keyNum, BPstruct*) {
    if (!g_current) return;
    auto* node = new BPNODE{keyNum, Copy(text), nullptr, g_current->last};
    if (g_current->last) g_current->last->next = node;
    else g_current->first = node;
    g_current->last = node;
    g_current->current = node;
    ++g_current->count;
}

// A hit also becomes the current entry; a miss leaves the old one, so test the result before
// calling get_string.
int find_elem(int keyNum) {
    if (!g_current) return 0;
    for (BPNODE* n = g_current->first; n; n = n->next)
        if (n->keyNum == keyNum) {
            g_current->current = n;
            return 1;
        }
    return 0;
}

int is_present(int keyNum) { return find_elem(keyNum); }

int is_string_present(LPCSTR name) {
    if (!g_current || !name || !*name) return 0;
    size_t n = std::strlen(name);
    for (BPNODE* node = g_current->first; node; node = node->next) {
        const char* t = node->text;
        if (!t || !*t) continue;
        // The name must fill the whole key, ignoring case: "A1" finds "a1=Copy" but not
        // "A10=Copy", where t[2] is '0'.
        if (std::strlen(t) > n && t[n] == '=' && _strnicmp(t, name, n) == 0) {
            g_current->current = node;
            return 1;
        }
    }
    return 0;
}

void delete_elem(LPCSTR text) {
    // Exactly the named entry: the whole text, or the key of a "key=value"
    // entry. A prefix would take "abcd=..." for "abc" or "A10=..." for "A1".
    if (!g_current || !text || !*text) return;
    size_t n = std::strlen(text);
    for (BPNODE* node = g_current->first; node; node = node->next) {
        const char* t = node->text;
        if (!t || !*t) continue;
        // The last test serves RemoveEntry, which passes the key with its "=": for "A1=" against
        // "A1=Copy", t[3] is 'C', but text[2] is '='.
        if (_strnicmp(t, text, n) == 0 && (t[n] == '\0' || t[n] == '=' || text[n - 1] == '=')) {
            Unlink(g_current, node);
            return;
        }
    }
}

void delete_list(BPLIST* list) {
    g_current = list;
    if (!list) return;
    for (BPNODE* n = list->first; n;) {
        BPNODE* next = n->next;
        delete[] n->text;
        delete n;
        n = next;
    }
    *list = BPLIST{};
}

// The old text is freed before the new one is copied, so text must not point into the current
// entry, as a get_string result does.
void modify_string(BPstruct*, LPCSTR text) {
    if (!g_current || !g_current->current) return;
    delete[] g_current->current->text;
    g_current->current->text = Copy(text);
}

LPCSTR get_string(void) { return g_current && g_current->current ? g_current->current->text : ""; }
int get_keyNum(void) { return g_current && g_current->current ? g_current->current->keyNum : 0; }
BPNODE* get_next(void) { return g_current && g_current->current ? g_current->current->next : nullptr; }
BPNODE* get_prev(void) { return g_current && g_current->current ? g_current->current->prev : nullptr; }

// Null, past either end or in an empty list, leaves the current entry where it is and gives 0.
static int MoveTo(BPNODE* node) {
    if (!node) return 0;
    g_current->current = node;
    return 1;
}
int to_head(void) { return g_current ? MoveTo(g_current->first) : 0; }
int to_tail(void) { return g_current ? MoveTo(g_current->last) : 0; }
int to_next(void) { return g_current && g_current->current ? MoveTo(g_current->current->next) : 0; }
int to_prev(void) { return g_current && g_current->current ? MoveTo(g_current->current->prev) : 0; }
int get_count(void) { return g_current ? g_current->count : 0; }
// True when the list has entries, whatever the name says: callers test it so.
int is_list_empty(void) { return g_current && g_current->count > 0 ? 1 : 0; }

// Keys 3, 7 and 5 give 8; an empty list, or one filled by ListDup with its zero keys, gives 1.
int generate_unique_key(void) {
    int largest = 0;
    if (g_current)
        for (BPNODE* n = g_current->first; n; n = n->next) largest = n->keyNum > largest ? n->keyNum : largest;
    return largest + 1;
}

void ListDup(BPNODE* first, BPLIST* destination, BPstruct* bp) {
    switch_to_list(destination);
    for (BPNODE* n = first; n; n = n->next) add_elem(n->text, 0, bp);
}

namespace tvkeypad {

std::string EntryKey(const char* entry) {
    const char* eq = entry ? std::strchr(entry, '=') : nullptr;
    return eq ? std::string(entry, eq) : std::string(entry ? entry : "");
}

// Only the first "=" splits: "F1=a=b" gives "a=b". An entry without one is all key and has an
// empty value.
std::string EntryValue(const char* entry) {
    const char* eq = entry ? std::strchr(entry, '=') : nullptr;
    return eq ? std::string(eq + 1) : std::string();
}

bool LookUp(BPLIST* list, const std::string& key, std::string* value) {
    switch_to_list(list);
    if (!is_string_present(key.c_str())) return false;
    if (value) *value = EntryValue(get_string());
    return true;
}

void RemoveEntry(BPLIST* list, const std::string& key) {
    switch_to_list(list);
    delete_elem((key + "=").c_str());
}

}  // namespace tvkeypad
