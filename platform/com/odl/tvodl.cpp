// tvodl: compiles the object description a control needs (library
// attributes, enums, dispinterfaces with ids and help strings, a coclass
// with its default and source interfaces) into a type library blob
// (typelib_format.h) and a header of its GUIDs, enum constants and dispids.
//
//   tvodl -o out.tlb -h out.h [--depfile out.d] file.odl
//
// Errors name the file and line and write nothing.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <strings.h>

#include "typelib_format.h"

namespace {

struct Error {
    int line;
    std::string text;
};

struct Token {
    enum Kind { kEnd, kIdent, kNumber, kString, kPunct } kind = kEnd;
    std::string text;
    int line = 0;
};

class Lexer {
public:
    explicit Lexer(std::string text) : s_(std::move(text)) {}

    Token Next() {
        SkipSpace();
        Token t;
        t.line = line_;
        if (i_ >= s_.size()) {
            return t;
        }
        char c = s_[i_];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t b = i_;
            while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) {
                ++i_;
            }
            t.kind = Token::kIdent;
            t.text = s_.substr(b, i_ - b);
        } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && i_ + 1 < s_.size() &&
                                                                     std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
            size_t b = i_++;
            while (i_ < s_.size() && (std::isxdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == 'x' ||
                                      s_[i_] == 'X' || s_[i_] == '.')) {
                ++i_;
            }
            t.kind = Token::kNumber;
            t.text = s_.substr(b, i_ - b);
        } else if (c == '"') {
            ++i_;
            t.kind = Token::kString;
            while (i_ < s_.size() && s_[i_] != '"') {
                if (s_[i_] == '\n') {
                    throw Error{line_, "a string runs past its line"};
                }
                if (s_[i_] == '\\' && i_ + 1 < s_.size()) {
                    ++i_;
                    char e = s_[i_];
                    t.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    t.text += s_[i_];
                }
                ++i_;
            }
            if (i_ >= s_.size()) {
                throw Error{line_, "a string has no end"};
            }
            ++i_;
        } else {
            t.kind = Token::kPunct;
            t.text = std::string(1, c);
            ++i_;
        }
        return t;
    }

    // The raw text up to the next ')' (uuid(...) holds no tokens of ours).
    std::string RawUntilParen() {
        size_t b = i_;
        while (i_ < s_.size() && s_[i_] != ')' && s_[i_] != '\n') {
            ++i_;
        }
        return s_.substr(b, i_ - b);
    }

private:
    void SkipSpace() {
        for (;;) {
            while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) {
                if (s_[i_] == '\n') {
                    ++line_;
                    atLineStart_ = true;
                }
                ++i_;
            }
            if (i_ >= s_.size()) {
                return;
            }
            if (s_[i_] == '#' && atLineStart_) {  // #include, #define ... of the platform's headers
                while (i_ < s_.size() && s_[i_] != '\n') {
                    ++i_;
                }
                continue;
            }
            if (s_.compare(i_, 2, "//") == 0) {
                while (i_ < s_.size() && s_[i_] != '\n') {
                    ++i_;
                }
                continue;
            }
            if (s_.compare(i_, 2, "/*") == 0) {
                size_t e = s_.find("*/", i_ + 2);
                if (e == std::string::npos) {
                    throw Error{line_, "a comment has no end"};
                }
                for (size_t k = i_; k < e; ++k) {
                    line_ += s_[k] == '\n';
                }
                i_ = e + 2;
                continue;
            }
            atLineStart_ = false;
            return;
        }
    }

    std::string s_;
    size_t i_ = 0;
    int line_ = 1;
    bool atLineStart_ = true;
};

struct Attr {
    std::string name;
    std::string value;  // the raw or string argument
    bool hasValue = false;
};

struct Param {
    std::string name;
    std::uint16_t vt;
};

struct Member {
    std::string name, help;
    std::int32_t memid = 0;
    std::uint16_t kind = 0, vt = 0;
    std::uint32_t flags = 0;
    std::vector<Param> params;
    std::string implName;  // coclass members: the interface
    int line = 0;
};

struct Type {
    std::uint32_t kind = 0;
    tlb::Guid guid{};
    std::string name, help;
    std::uint32_t flags = 0;
    std::vector<Member> members;
};

struct Library {
    tlb::Guid libid{};
    std::uint16_t major = 1, minor = 0;
    std::uint32_t lcid = 0;
    std::string name, help;
    std::vector<Type> types;
};

const std::map<std::string, std::int32_t>& KnownIds() {
    static const std::map<std::string, std::int32_t> ids = {
        {"DISPID_VALUE", 0},          {"DISPID_UNKNOWN", -1},      {"DISPID_NEWENUM", -4},
        {"DISPID_BACKCOLOR", -501},   {"DISPID_BORDERCOLOR", -503}, {"DISPID_FONT", -512},
        {"DISPID_FORECOLOR", -513},   {"DISPID_ENABLED", -514},    {"DISPID_HWND", -515},
        {"DISPID_TEXT", -517},        {"DISPID_CAPTION", -518},    {"DISPID_REFRESH", -550},
        {"DISPID_DOCLICK", -551},     {"DISPID_ABOUTBOX", -552},   {"DISPID_CLICK", -600},
        {"DISPID_DBLCLICK", -601},    {"DISPID_KEYDOWN", -602},    {"DISPID_KEYPRESS", -603},
        {"DISPID_KEYUP", -604},       {"DISPID_MOUSEDOWN", -605},  {"DISPID_MOUSEMOVE", -606},
        {"DISPID_MOUSEUP", -607},     {"DISPID_ERROREVENT", -608},
    };
    return ids;
}

class Parser {
public:
    explicit Parser(std::string text) : lex_(std::move(text)) { Advance(); }

    Library Parse() {
        std::vector<Attr> attrs = MaybeAttrs();
        ExpectWord("library");
        lib_.name = Ident();
        for (const Attr& a : attrs) {
            if (a.name == "uuid") {
                lib_.libid = ParseGuid(a.value);
            } else if (a.name == "version") {
                ParseVersion(a.value, &lib_.major, &lib_.minor);
            } else if (a.name == "helpstring") {
                lib_.help = a.value;
            } else if (a.name == "lcid") {
                lib_.lcid = static_cast<std::uint32_t>(Number(a.value));
            }
        }
        if (lib_.libid.data1 == 0 && lib_.libid.data2 == 0) {
            Fail("the library has no uuid");
        }
        Expect("{");
        while (!Is("}")) {
            if (IsWord("importlib")) {
                Advance();
                Expect("(");
                // A file name, or the platform headers' name for one (STDOLE_TLB):
                // the standard types are built in either way.
                if (tok_.kind != Token::kString && tok_.kind != Token::kIdent) {
                    Fail("importlib takes a file name");
                }
                Advance();
                Expect(")");
                Expect(";");
                continue;
            }
            if (IsWord("typedef")) {
                ParseEnum();
                continue;
            }
            std::vector<Attr> ta = MaybeAttrs();
            if (IsWord("dispinterface")) {
                ParseDispinterface(ta);
            } else if (IsWord("coclass")) {
                ParseCoclass(ta);
            } else {
                Fail("expected dispinterface, coclass, typedef or importlib, not '" + tok_.text + "'");
            }
        }
        Advance();
        if (Is(";")) {
            Advance();
        }
        if (tok_.kind != Token::kEnd) {
            Fail("text after the library");
        }
        ResolveCoclasses();
        return lib_;
    }

private:
    void Advance() { tok_ = lex_.Next(); }
    bool Is(const char* p) const { return tok_.kind == Token::kPunct && tok_.text == p; }
    bool IsWord(const char* w) const { return tok_.kind == Token::kIdent && tok_.text == w; }
    [[noreturn]] void Fail(const std::string& why) const { throw Error{tok_.line, why}; }
    void Expect(const char* p) {
        if (!Is(p)) {
            Fail(std::string("expected '") + p + "', not '" + tok_.text + "'");
        }
        Advance();
    }
    void ExpectWord(const char* w) {
        if (!IsWord(w)) {
            Fail(std::string("expected ") + w + ", not '" + tok_.text + "'");
        }
        Advance();
    }
    std::string Ident() {
        if (tok_.kind != Token::kIdent) {
            Fail("expected a name, not '" + tok_.text + "'");
        }
        std::string s = tok_.text;
        Advance();
        return s;
    }

    std::int64_t Number(const std::string& text) const {
        auto known = KnownIds().find(text);
        if (known != KnownIds().end()) {
            return known->second;
        }
        if (text.empty()) {
            Fail("expected a number");
        }
        char* end = nullptr;
        long long v = std::strtoll(text.c_str(), &end, 0);
        if (end == nullptr || *end != '\0' || v < INT32_MIN || v > UINT32_MAX) {
            Fail("'" + text + "' is no number");
        }
        return v;
    }

    tlb::Guid ParseGuid(std::string text) const {
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
            text.pop_back();
        }
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
            text.erase(0, 1);
        }
        unsigned a, b, c, d[8];
        char tail;
        if (text.size() != 36 ||
            std::sscanf(text.c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &a, &b, &c, &d[0], &d[1], &d[2],
                        &d[3], &d[4], &d[5], &d[6], &d[7], &tail) != 11) {
            Fail("'" + text + "' is no uuid");
        }
        tlb::Guid g{a, static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(c), {}};
        for (int i = 0; i < 8; ++i) {
            g.data4[i] = static_cast<std::uint8_t>(d[i]);
        }
        return g;
    }

    void ParseVersion(const std::string& text, std::uint16_t* major, std::uint16_t* minor) const {
        unsigned a = 0, b = 0;
        char tail;
        int n = std::sscanf(text.c_str(), "%u.%u%c", &a, &b, &tail);
        if (n != 1 && n != 2) {
            Fail("'" + text + "' is no version");
        }
        if (a > 0xFFFF || b > 0xFFFF) {
            Fail("version numbers are 16-bit");
        }
        *major = static_cast<std::uint16_t>(a);
        *minor = static_cast<std::uint16_t>(b);
    }

    std::vector<Attr> MaybeAttrs() {
        std::vector<Attr> out;
        if (!Is("[")) {
            return out;
        }
        Advance();
        while (!Is("]")) {
            Attr a;
            a.name = Ident();
            if (Is("(")) {
                a.hasValue = true;
                if (a.name == "uuid") {
                    a.value = lex_.RawUntilParen();
                    Advance();
                } else {
                    Advance();
                    if (tok_.kind == Token::kString || tok_.kind == Token::kNumber || tok_.kind == Token::kIdent) {
                        a.value = tok_.text;
                        Advance();
                    }
                }
                Expect(")");
            }
            out.push_back(a);
            if (Is(",")) {
                Advance();
            } else if (!Is("]")) {
                Fail("expected ',' or ']' in the attributes");
            }
        }
        Advance();
        return out;
    }

    std::uint16_t ParseType() {
        std::string name = Ident();
        if (name == "unsigned") {
            name += " " + Ident();
        }
        bool pointer = false;
        if (Is("*")) {
            pointer = true;
            Advance();
        }
        static const std::map<std::string, std::uint16_t> types = {
            {"void", 0},       {"short", 2},        {"long", 3},      {"int", 3},       {"float", 4},
            {"double", 5},     {"CURRENCY", 6},     {"DATE", 7},      {"BSTR", 8},      {"SCODE", 10},
            {"boolean", 11},   {"VARIANT_BOOL", 11}, {"BOOL", 11},    {"VARIANT", 12},  {"BYTE", 17},
            {"unsigned char", 17}, {"OLE_COLOR", 3}, {"OLE_HANDLE", 3}, {"HRESULT", 25},
            {"OLE_XPOS_PIXELS", 3}, {"OLE_YPOS_PIXELS", 3}, {"OLE_XSIZE_PIXELS", 3}, {"OLE_YSIZE_PIXELS", 3},
        };
        static const std::map<std::string, std::uint16_t> pointers = {
            {"IDispatch", 9}, {"IUnknown", 13}, {"IFontDisp", 9}, {"IPictureDisp", 9},
        };
        if (pointer) {
            auto p = pointers.find(name);
            if (p == pointers.end()) {
                Fail("unknown pointer type '" + name + "*'");
            }
            return p->second;
        }
        auto t = types.find(name);
        if (t != types.end()) {
            return t->second;
        }
        if (enums_.count(name) != 0) {
            return 3;  // an enum is a long
        }
        Fail("unknown type '" + name + "'");
    }

    void ParseEnum() {
        Advance();  // typedef
        std::vector<Attr> attrs = MaybeAttrs();
        ExpectWord("enum");
        Type t;
        t.kind = tlb::kEnum;
        for (const Attr& a : attrs) {
            if (a.name == "uuid") {
                t.guid = ParseGuid(a.value);
            } else if (a.name == "helpstring") {
                t.help = a.value;
            }
        }
        if (tok_.kind == Token::kIdent) {
            Advance();  // the tag
        }
        Expect("{");
        std::int64_t next = 0;
        while (!Is("}")) {
            std::vector<Attr> ma = MaybeAttrs();
            Member m;
            m.kind = tlb::kConst;
            m.vt = 3;
            m.name = Ident();
            if (Is("=")) {
                Advance();
                if (tok_.kind != Token::kNumber) {
                    Fail("an enum value is a number");
                }
                next = Number(tok_.text);
                Advance();
            }
            m.memid = static_cast<std::int32_t>(next++);
            for (const Attr& a : ma) {
                if (a.name == "helpstring") {
                    m.help = a.value;
                }
            }
            t.members.push_back(m);
            if (Is(",")) {
                Advance();
            } else if (!Is("}")) {
                Fail("expected ',' or '}' in the enum");
            }
        }
        Advance();
        t.name = Ident();
        Expect(";");
        enums_[t.name] = true;
        lib_.types.push_back(t);
    }

    void TypeAttrs(Type& t, const std::vector<Attr>& attrs) {
        bool hasUuid = false;
        for (const Attr& a : attrs) {
            if (a.name == "uuid") {
                t.guid = ParseGuid(a.value);
                hasUuid = true;
            } else if (a.name == "helpstring") {
                t.help = a.value;
            } else if (a.name == "control") {
                t.flags |= tlb::kTypeControl;
            } else if (a.name == "hidden") {
                t.flags |= tlb::kTypeHidden;
            }
        }
        if (!hasUuid) {
            Fail(t.name + " has no uuid");
        }
    }

    void MemberAttrs(Member& m, const std::vector<Attr>& attrs) {
        bool hasId = false;
        for (const Attr& a : attrs) {
            if (a.name == "id") {
                m.memid = static_cast<std::int32_t>(Number(a.value));
                hasId = true;
            } else if (a.name == "helpstring") {
                m.help = a.value;
            } else if (a.name == "readonly") {
                m.flags |= tlb::kReadOnly;
            } else if (a.name == "hidden") {
                m.flags |= tlb::kHidden;
            }
        }
        if (!hasId) {
            Fail(m.name + " has no id");
        }
    }

    void ParseDispinterface(const std::vector<Attr>& attrs) {
        Advance();
        Type t;
        t.kind = tlb::kDispatch;
        t.name = Ident();
        TypeAttrs(t, attrs);
        Expect("{");
        ExpectWord("properties");
        Expect(":");
        while (!IsWord("methods")) {
            std::vector<Attr> ma = MaybeAttrs();
            Member m;
            m.kind = tlb::kProperty;
            m.vt = ParseType();
            m.name = Ident();
            Expect(";");
            MemberAttrs(m, ma);
            Add(t, m);
        }
        Advance();
        Expect(":");
        while (!Is("}")) {
            std::vector<Attr> ma = MaybeAttrs();
            Member m;
            m.kind = tlb::kMethod;
            m.vt = ParseType();
            m.name = Ident();
            Expect("(");
            if (IsWord("void")) {
                Advance();
            } else {
                while (!Is(")")) {
                    MaybeAttrs();
                    Param p;
                    p.vt = ParseType();
                    if (p.vt == 0) {
                        Fail("a parameter cannot be void");
                    }
                    p.name = Ident();
                    m.params.push_back(p);
                    if (Is(",")) {
                        Advance();
                    } else if (!Is(")")) {
                        Fail("expected ',' or ')' in the parameters");
                    }
                }
            }
            Expect(")");
            Expect(";");
            MemberAttrs(m, ma);
            Add(t, m);
        }
        Advance();
        Expect(";");
        lib_.types.push_back(t);
    }

    void Add(Type& t, const Member& m) {
        for (const Member& o : t.members) {
            if (o.memid == m.memid) {
                Fail(m.name + " has the id of " + o.name);
            }
            if (strcasecmp(o.name.c_str(), m.name.c_str()) == 0) {
                Fail(m.name + " is there twice");
            }
        }
        t.members.push_back(m);
    }

    void ParseCoclass(const std::vector<Attr>& attrs) {
        Advance();
        Type t;
        t.kind = tlb::kCoclass;
        t.name = Ident();
        TypeAttrs(t, attrs);
        Expect("{");
        while (!Is("}")) {
            std::vector<Attr> ma = MaybeAttrs();
            if (!IsWord("dispinterface") && !IsWord("interface")) {
                Fail("a coclass lists its interfaces");
            }
            Advance();
            Member m;
            m.kind = tlb::kImpl;
            m.implName = Ident();
            m.name = m.implName;
            Expect(";");
            for (const Attr& a : ma) {
                if (a.name == "default") {
                    m.flags |= tlb::kImplDefault;
                } else if (a.name == "source") {
                    m.flags |= tlb::kImplSource;
                }
            }
            m.line = tok_.line;
            t.members.push_back(m);
        }
        Advance();
        Expect(";");
        lib_.types.push_back(t);
    }

    void ResolveCoclasses() {
        for (Type& t : lib_.types) {
            if (t.kind != tlb::kCoclass) {
                continue;
            }
            for (Member& m : t.members) {
                bool found = false;
                for (size_t i = 0; i < lib_.types.size(); ++i) {
                    if (lib_.types[i].kind == tlb::kDispatch && lib_.types[i].name == m.implName) {
                        m.memid = static_cast<std::int32_t>(i);
                        found = true;
                    }
                }
                if (!found) {
                    throw Error{m.line, "coclass " + t.name + " names no dispinterface " + m.implName};
                }
            }
        }
    }

    Lexer lex_;
    Token tok_;
    Library lib_;
    std::map<std::string, bool> enums_;
};

class Writer {
public:
    std::vector<std::uint8_t> Blob(const Library& lib) {
        // Sizes first: header, types, members, params; then the strings.
        size_t members = 0, params = 0;
        for (const Type& t : lib.types) {
            members += t.members.size();
            for (const Member& m : t.members) {
                params += m.params.size();
            }
        }
        size_t typesAt = sizeof(tlb::Header);
        size_t membersAt = typesAt + lib.types.size() * sizeof(tlb::Type);
        size_t paramsAt = membersAt + members * sizeof(tlb::Member);
        size_t stringsAt = paramsAt + params * sizeof(tlb::Param);

        tlb::Header h{};
        std::memcpy(h.magic, tlb::kMagic, 4);
        h.version = tlb::kVersion;
        h.libid = lib.libid;
        h.major = lib.major;
        h.minor = lib.minor;
        h.lcid = lib.lcid;
        h.name = Str(lib.name);
        h.helpString = Str(lib.help);
        h.typeCount = static_cast<std::uint32_t>(lib.types.size());
        h.typesOffset = static_cast<std::uint32_t>(typesAt);

        std::vector<tlb::Type> types;
        std::vector<tlb::Member> mems;
        std::vector<tlb::Param> pars;
        for (const Type& t : lib.types) {
            tlb::Type r{};
            r.kind = t.kind;
            r.guid = t.guid;
            r.name = Str(t.name);
            r.helpString = Str(t.help);
            r.flags = t.flags;
            r.memberCount = static_cast<std::uint32_t>(t.members.size());
            r.membersOffset = static_cast<std::uint32_t>(membersAt + mems.size() * sizeof(tlb::Member));
            types.push_back(r);
            for (const Member& m : t.members) {
                tlb::Member mr{};
                mr.memid = m.memid;
                mr.name = Str(m.name);
                mr.helpString = Str(m.help);
                mr.kind = m.kind;
                mr.vt = m.vt;
                mr.flags = m.flags;
                mr.paramCount = static_cast<std::uint32_t>(m.params.size());
                mr.paramsOffset = static_cast<std::uint32_t>(paramsAt + pars.size() * sizeof(tlb::Param));
                mems.push_back(mr);
                for (const Param& p : m.params) {
                    pars.push_back({Str(p.name), p.vt, 0});
                }
            }
        }
        h.stringsOffset = static_cast<std::uint32_t>(stringsAt);
        h.stringsSize = static_cast<std::uint32_t>(strings_.size());

        std::vector<std::uint8_t> out(stringsAt + strings_.size());
        std::memcpy(out.data(), &h, sizeof h);
        if (!types.empty()) {
            std::memcpy(out.data() + typesAt, types.data(), types.size() * sizeof(tlb::Type));
        }
        if (!mems.empty()) {
            std::memcpy(out.data() + membersAt, mems.data(), mems.size() * sizeof(tlb::Member));
        }
        if (!pars.empty()) {
            std::memcpy(out.data() + paramsAt, pars.data(), pars.size() * sizeof(tlb::Param));
        }
        std::memcpy(out.data() + stringsAt, strings_.data(), strings_.size());
        return out;
    }

private:
    std::uint32_t Str(const std::string& s) {
        if (s.empty()) {
            return tlb::kNoString;
        }
        auto it = offsets_.find(s);
        if (it != offsets_.end()) {
            return it->second;
        }
        auto at = static_cast<std::uint32_t>(strings_.size());
        strings_ += s;
        strings_ += '\0';
        offsets_[s] = at;
        return at;
    }

    std::string strings_;
    std::map<std::string, std::uint32_t> offsets_;
};

std::string GuidArgs(const tlb::Guid& g) {
    char b[160];
    std::snprintf(b, sizeof b, "0x%08X, 0x%04X, 0x%04X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X",
                  g.data1, g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5],
                  g.data4[6], g.data4[7]);
    return b;
}

std::string Header(const Library& lib, const std::string& source) {
    std::ostringstream h;
    h << "// Made by tvodl from " << source << "; do not edit.\n#pragma once\n\n#include <platform/com.h>\n\n";
    h << "TV_DEFINE_GUID(LIBID_" << lib.name << ", " << GuidArgs(lib.libid) << ");\n";
    for (const Type& t : lib.types) {
        if (t.kind == tlb::kDispatch) {
            h << "TV_DEFINE_GUID(DIID_" << t.name << ", " << GuidArgs(t.guid) << ");\n";
        } else if (t.kind == tlb::kCoclass) {
            h << "TV_DEFINE_GUID(CLSID_" << t.name << ", " << GuidArgs(t.guid) << ");\n";
        }
    }
    for (const Type& t : lib.types) {
        if (t.kind == tlb::kEnum) {
            h << "\nenum " << t.name << " {\n";
            for (const Member& m : t.members) {
                h << "    " << m.name << " = " << m.memid << ",\n";
            }
            h << "};\n";
        } else if (t.kind == tlb::kDispatch) {
            h << "\n";
            for (const Member& m : t.members) {
                h << "inline constexpr DISPID DISPID_" << t.name << "_" << m.name << " = " << m.memid << ";\n";
            }
        }
    }
    return h.str();
}

bool WriteFile(const std::string& path, const std::string& data) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        f.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!f) {
            return false;
        }
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, header, depfile, input;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "-o" || a == "-h" || a == "--depfile") && i + 1 < argc) {
            (a == "-o" ? out : a == "-h" ? header : depfile) = argv[++i];
        } else if (!a.empty() && a[0] != '-' && input.empty()) {
            input = a;
        } else {
            std::fprintf(stderr, "usage: tvodl -o out.tlb -h out.h [--depfile out.d] file.odl\n");
            return 2;
        }
    }
    if (out.empty() || input.empty()) {
        std::fprintf(stderr, "usage: tvodl -o out.tlb -h out.h [--depfile out.d] file.odl\n");
        return 2;
    }
    std::ifstream f(input, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
        return 1;
    }
    std::stringstream text;
    text << f.rdbuf();
    Library lib;
    try {
        lib = Parser(text.str()).Parse();
    } catch (const Error& e) {
        std::fprintf(stderr, "%s(%d): error: %s\n", input.c_str(), e.line, e.text.c_str());
        return 1;
    }
    std::vector<std::uint8_t> blob = Writer().Blob(lib);
    std::string name = input.substr(input.find_last_of('/') + 1);
    if (!WriteFile(out, std::string(blob.begin(), blob.end())) ||
        (!header.empty() && !WriteFile(header, Header(lib, name))) ||
        (!depfile.empty() && !WriteFile(depfile, out + ": " + input + "\n"))) {
        std::fprintf(stderr, "tvodl: cannot write the output\n");
        return 1;
    }
    return 0;
}
