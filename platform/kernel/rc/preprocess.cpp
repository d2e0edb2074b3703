// The preprocessor of resource scripts and their headers of ids: comments,
// line continuations, #include, #define (object- and function-like),
// #undef, #if/#ifdef/#ifndef/#elif/#else/#endif; #pragma is ignored.
#include "rc.h"

#include "kernel/resource_text.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace tvrc {

// Compares the text exactly, case included, unlike IsWord below.
bool Token::Is(Tok k, const char* t) const { return kind == k && text == t; }

// Keywords of the script match in any case, so "begin" and "BEGIN" are the same. Only identifiers
// qualify; a string with that text does not.
bool Token::IsWord(const char* word) const { return kind == Tok::Ident && strcasecmp(text.c_str(), word) == 0; }

namespace {

// Tells UTF-8 from code page text by the pattern of lead and continuation bytes. In code page 1252
// an é is the byte 0xE9, which as UTF-8 would announce two continuation bytes; a space after it
// breaks the pattern and the answer is false.
bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes that the lead byte announces, -1 if it cannot
        // start a character.
        const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // The added 1 keeps a plain ASCII byte from failing this test; for longer sequences the
        // last continuation byte must still lie inside s.
        if (n < 0 || i + static_cast<std::size_t>(n) >= s.size() + (n == 0 ? 1 : 0)) return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) >> 6) != 2) return false;
        i += static_cast<std::size_t>(n) + 1;
    }
    return true;
}

// Uses the shortest form for the code point: 0xE9 needs two bytes, 0xC0 | 3 = 0xC3 and 0x80 | 0x29
// = 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Scripts come as UTF-8, as UTF-16 with a byte-order mark, or in code page
// 1252; everything is UTF-8 from here on.
std::string ToUtf8(const std::string& raw) {
    // The UTF-16 mark is tested first, and only in its little-endian form.
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF && static_cast<unsigned char>(raw[1]) == 0xFE) {
        std::string out;
        for (std::size_t i = 2; i + 1 < raw.size(); i += 2) {
            std::uint32_t u = static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8);
            if (u >= 0xD800 && u < 0xDC00 && i + 3 < raw.size()) {
                const std::uint32_t lo =
                    static_cast<unsigned char>(raw[i + 2]) | (static_cast<unsigned char>(raw[i + 3]) << 8);
                // Joins a surrogate pair: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra step of i skips the second half.
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
            AppendUtf8(out, u);
        }
        return out;
    }
    std::string s = raw;
    // If the mark stayed, a "#" at the start of the first line would not be its first character
    // and the directive would be missed.
    if (s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
    if (ValidUtf8(s)) return s;
    std::string out;
    // Not valid UTF-8, so each byte is one character of the code page.
    for (char c : s) AppendUtf8(out, platform::kernel::resource_text::ToUtf16(static_cast<unsigned char>(c)));
    return out;
}

// Comments become blanks (newlines kept, so line numbers hold).
std::string StripComments(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '"') {
            out += s[i++];
            // Stopping at the line end limits the damage of a missing quote to its own line;
            // ReadString reports it later.
            while (i < s.size() && s[i] != '\n') {
                if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] != '\n') {
                    out += s[i++];
                    out += s[i++];
                    continue;
                }
                if (s[i] == '"') {
                    // A doubled quote is part of the text and does not close the literal.
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        out += "\"\"";
                        i += 2;
                        continue;
                    }
                    break;
                }
                out += s[i++];
            }
            if (i < s.size() && s[i] == '"') out += s[i++];
        } else if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (s.compare(i, 2, "/*") == 0) {
            i += 2;
            while (i < s.size() && s.compare(i, 2, "*/") != 0) {
                if (s[i] == '\n') out += '\n';
                ++i;
            }
            i += 2;
            out += ' ';
        } else {
            out += s[i++];
        }
    }
    return out;
}

// A line after joining continuations. number is that of its first physical line and ends up in
// error messages.
struct Line {
    std::string text;
    int number;
};

std::vector<Line> LogicalLines(const std::string& s) {
    std::vector<Line> lines;
    int number = 1;
    std::string cur;
    int start = 1;
    // The round at i == s.size() stores a last line that has no newline.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '\n') {
            // The carriage return goes first, or it would hide a backslash at the end of a CRLF
            // line.
            if (!cur.empty() && cur.back() == '\r') cur.pop_back();
            // A continued line keeps cur and start, so the next physical line is appended to it
            // while number still counts on. A backslash at the very end of the text has nothing to
            // join and stays.
            if (!cur.empty() && cur.back() == '\\' && i < s.size()) {
                cur.pop_back();
                ++number;
                continue;
            }
            lines.push_back({cur, start});
            cur.clear();
            ++number;
            start = number;
        } else {
            cur += s[i];
        }
    }
    return lines;
}

// Decodes one character and moves *i past it. It does not check the sequence again, as ToUtf8 has
// settled the encoding. If a sequence is cut short, *i can end up beyond the size, so callers must
// compare with < or >= and not with ==.
std::uint32_t DecodeUtf8At(const std::string& s, std::size_t* i) {
    const auto c = static_cast<unsigned char>(s[*i]);
    std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : 3;
    std::uint32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k <= n && *i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[*i + k]) & 0x3F);
    *i += n + 1;
    return cp;
}

// Code points above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which splits
// into 0xD800 + 0x3D and 0xDC00 + 0x200.
void PushUnit(std::u16string& out, std::uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

// A string literal from its opening quote; rc doubles a quote inside it
// and knows C's escapes. \x and octal escapes of a narrow string are code
// page 1252 bytes.
std::u16string ReadString(const std::string& s, std::size_t* i, bool wide, const std::string& where) {
    std::u16string out;
    // *i comes in at the opening quote, any L already skipped by Lex, and leaves just behind the
    // closing one.
    ++*i;  // opening quote
    while (true) {
        if (*i >= s.size()) throw Error(where + ": unterminated string");
        const char c = s[*i];
        if (c == '"') {
            if (*i + 1 < s.size() && s[*i + 1] == '"') {
                out += u'"';
                *i += 2;
                continue;
            }
            ++*i;
            return out;
        }
        if (c == '\\' && *i + 1 < s.size()) {
            const char e = s[*i + 1];
            *i += 2;
            switch (e) {
                case 'n': out += u'\n'; break;
                case 't': out += u'\t'; break;
                case 'r': out += u'\r'; break;
                case 'a': out += u'\a'; break;
                case 'b': out += u'\b'; break;
                case 'f': out += u'\f'; break;
                case 'v': out += u'\v'; break;
                case '\\': out += u'\\'; break;
                case '"': out += u'"'; break;
                case '\'': out += u'\''; break;
                case 'x':
                case 'X': {
                    std::uint32_t v = 0;
                    int digits = 0;
                    // The limit decides where the escape ends: "\x41B" is A followed by B in a
                    // narrow string, but the single unit 0x041B in a wide one.
                    const int maxDigits = wide ? 4 : 2;
                    while (*i < s.size() && digits < maxDigits && std::isxdigit(static_cast<unsigned char>(s[*i]))) {
                        v = v * 16 + static_cast<std::uint32_t>(std::stoi(std::string(1, s[*i]), nullptr, 16));
                        ++*i;
                        ++digits;
                    }
                    out += wide ? static_cast<char16_t>(v)
                                : static_cast<char16_t>(platform::kernel::resource_text::ToUtf16(static_cast<unsigned char>(v)));
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        std::uint32_t v = static_cast<std::uint32_t>(e - '0');
                        int digits = 1;
                        // The first digit is already in v, so at most two more are taken: \101 is
                        // 1 * 64 + 0 * 8 + 1 = 65, the letter A.
                        while (*i < s.size() && digits < 3 && s[*i] >= '0' && s[*i] <= '7') {
                            v = v * 8 + static_cast<std::uint32_t>(s[*i] - '0');
                            ++*i;
                            ++digits;
                        }
                        out += wide ? static_cast<char16_t>(v)
                                    : static_cast<char16_t>(
                                          platform::kernel::resource_text::ToUtf16(static_cast<unsigned char>(v)));
                    } else {
                        // An unknown escape keeps its backslash, so a file name like
                        // "res\icon.ico" comes through unchanged. Names where a known letter such
                        // as n or t follows the backslash need it doubled.
                        out += u'\\';
                        out += static_cast<char16_t>(static_cast<unsigned char>(e));
                    }
            }
            continue;
        }
        // Goes through the code point, so a character of several UTF-8 bytes is taken as one.
        PushUnit(out, DecodeUtf8At(s, i));
    }
}

// Splits one logical line into tokens, each marked with the file and line it came from. Parser
// errors rely on these marks, since the lines themselves are gone by then.
std::vector<Token> Lex(const std::string& s, const std::string& file, int line) {
    std::vector<Token> out;
    const std::string where = file + ":" + std::to_string(line);
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        Token t;
        t.file = file;
        t.line = line;
        // L is a prefix only when the quote follows at once; otherwise it starts an identifier
        // below.
        if ((c == 'L' || c == 'l') && i + 1 < s.size() && s[i + 1] == '"') {
            ++i;
            t.kind = Tok::WideString;
            t.str = ReadString(s, &i, true, where);
        } else if (c == '"') {
            t.kind = Tok::String;
            t.str = ReadString(s, &i, false, where);
        } else if (std::isdigit(c)) {
            t.kind = Tok::Number;
            std::size_t j = i;
            std::uint64_t v = 0;
            if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
                j = i + 2;
                while (j < s.size() && std::isxdigit(static_cast<unsigned char>(s[j]))) {
                    const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(s[j])));
                    v = v * 16 + static_cast<std::uint64_t>(d <= '9' ? d - '0' : d - 'a' + 10);
                    ++j;
                }
            } else {
                // A leading zero has no special meaning here: 010 is ten, not eight.
                while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
                    v = v * 10 + static_cast<std::uint64_t>(s[j] - '0');
                    ++j;
                }
            }
            // The suffix is part of the token. U changes nothing, while L sets isLong, which makes
            // the value four bytes wide in raw data.
            while (j < s.size() && std::strchr("lLuU", s[j])) {
                if (s[j] == 'l' || s[j] == 'L') t.isLong = true;
                ++j;
            }
            // Only the low 32 bits are kept: 0x1FFFFFFFF becomes 0xFFFFFFFF.
            t.value = static_cast<std::uint32_t>(v);
            t.text = s.substr(i, j - i);
            i = j;
        } else if (std::isalpha(c) || c == '_') {
            t.kind = Tok::Ident;
            std::size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
            t.text = s.substr(i, j - i);
            i = j;
        } else {
            t.kind = Tok::Punct;
            // Operators of two characters must be found before the single one is settled on, or
            // "<<" would reach the evaluator as two "<" tokens. Any other character becomes a
            // token by itself.
            static const char* const two[] = {"<<", ">>", "&&", "||", "==", "!=", "<=", ">="};
            t.text = std::string(1, s[i]);
            for (const char* op : two)
                if (s.compare(i, 2, op) == 0) t.text = op;
            i += t.text.size();
        }
        out.push_back(std::move(t));
    }
    return out;
}

// functionLike is stored apart from params because "#define F() 1" has no parameters and still
// needs parentheses when used.
struct Macro {
    bool functionLike = false;
    std::vector<std::string> params;
    std::vector<Token> body;
};

// One open #if group. taken stays set once a branch was used, so that later #elif and #else
// branches are left out.
struct Conditional {
    bool active;       // this branch's lines count
    bool taken;        // some branch of the group was active
    bool outerActive;  // the group itself is inside active lines
};

// Walks the main file and, at each #include, the included one, and appends the expanded tokens to
// one list. Macros, open conditionals, tokens and dependencies are shared by all files, so a
// definition in a header holds for everything read after it.
class Preprocessor {
public:
    Preprocessor(const std::vector<std::string>& dirs, const std::map<std::string, std::string>& defines)
        : dirs_(dirs) {
        // The name is taken whole, so these macros are object-like. An empty value still defines
        // the name, which is enough for #ifdef.
        for (const auto& [name, value] : defines) macros_[name].body = Lex(value, "<command line>", 0);
    }

    void File(const std::string& path, int depth) {
        // Files are not remembered as already read, so a header that includes itself without a
        // guard would recurse until this limit.
        if (depth > 32) throw Error(path + ": includes nest too deeply");
        std::ifstream in(path, std::ios::binary);
        if (!in) throw Error("cannot read " + path);
        deps_.insert(path);
        std::stringstream ss;
        ss << in.rdbuf();
        // The order matters: comments are recognised in UTF-8 text and replaced before lines are
        // joined, with newlines kept for the numbering.
        const auto lines = LogicalLines(StripComments(ToUtf8(ss.str())));
        // Conditionals opened by the including file stay on the stack, so the check after the loop
        // compares with this depth and not with zero.
        const std::size_t condDepth = conds_.size();
        for (const auto& line : lines) Line(line, path, depth);
        if (conds_.size() != condDepth) throw Error(path + ": #if without #endif");
    }

    // Moves the lists out, so it can be called only once, after File has returned.
    Preprocessed Result() { return {std::move(out_), std::move(deps_)}; }

private:
    // The top entry is enough: its active flag already includes the state of the groups around it.
    bool Active() const { return conds_.empty() || conds_.back().active; }

    // The type needs its full name here because this method, also called Line, hides it inside the
    // class.
    void Line(const ::tvrc::Line& line, const std::string& file, int depth) {
        std::size_t p = line.text.find_first_not_of(" \t");
        // Directives are handled even in inactive lines, or a nested #if and its #endif would not
        // be paired.
        if (p != std::string::npos && line.text[p] == '#') {
            Directive(line.text.substr(p + 1), file, line.number, depth);
            return;
        }
        if (!Active()) return;
        auto tokens = Lex(line.text, file, line.number);
        // Each line is expanded by itself, so the arguments of a macro call must close on the same
        // logical line.
        Expand(tokens, {}, &out_);
    }

    // Quoted names are looked for beside the including file first, then in the include folders;
    // names in angle brackets only in the latter. Returns an empty string if nothing matches, and
    // the caller decides whether that is an error.
    std::string FindInclude(const std::string& name, const std::string& from, bool angled) const {
        namespace fs = std::filesystem;
        std::vector<std::string> dirs;
        if (!angled) dirs.push_back(fs::path(from).parent_path().string());
        dirs.insert(dirs.end(), dirs_.begin(), dirs_.end());
        std::string n = name;
        for (char& c : n)
            if (c == '\\') c = '/';
        for (const auto& d : dirs) {
            // The parent path of a bare file name is empty, which here means the current folder.
            const fs::path candidate = fs::path(d.empty() ? "." : d) / n;
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
            // The scripts spell file names in any case.
            const fs::path folder = candidate.parent_path();
            for (const auto& e : fs::directory_iterator(folder, ec))
                if (strcasecmp(e.path().filename().c_str(), candidate.filename().c_str()) == 0)
                    return e.path().lexically_normal().string();
        }
        return {};
    }

    void Directive(const std::string& text, const std::string& file, int line, int depth) {
        const std::string where = file + ":" + std::to_string(line);
        std::size_t i = text.find_first_not_of(" \t");
        // A "#" alone on its line is allowed and does nothing.
        if (i == std::string::npos) return;
        std::size_t j = i;
        while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) ++j;
        const std::string name = text.substr(i, j - i);
        const std::string rest = text.substr(j);
        if (name == "if" || name == "ifdef" || name == "ifndef") {
            const bool outer = Active();
            bool value = false;
            // Inside inactive lines the condition is not even read, so an expression that would
            // not parse there raises no error.
            if (outer) {
                if (name == "if") {
                    value = Condition(rest, file, line);
                } else {
                    const auto toks = Lex(rest, file, line);
                    if (toks.empty() || toks[0].kind != Tok::Ident) throw Error(where + ": #" + name + " needs a name");
                    value = macros_.count(toks[0].text) != 0;
                    if (name == "ifndef") value = !value;
                }
            }
            // outer is kept because #elif and #else must not switch lines on when the group as a
            // whole is inactive.
            conds_.push_back({outer && value, outer && value, outer});
            return;
        }
        if (name == "elif") {
            if (conds_.empty()) throw Error(where + ": #elif without #if");
            auto& c = conds_.back();
            // The order of the tests matters: once a branch was taken, or in an inactive group,
            // the condition is not evaluated and cannot throw.
            const bool value = c.outerActive && !c.taken && Condition(rest, file, line);
            c.active = value;
            c.taken = c.taken || value;
            return;
        }
        if (name == "else") {
            if (conds_.empty()) throw Error(where + ": #else without #if");
            auto& c = conds_.back();
            c.active = c.outerActive && !c.taken;
            // Set even if this branch is inactive, so that an #elif after #else cannot become
            // active.
            c.taken = true;
            return;
        }
        if (name == "endif") {
            if (conds_.empty()) throw Error(where + ": #endif without #if");
            conds_.pop_back();
            return;
        }
        // The conditionals above must be seen everywhere; what follows has an effect only in
        // active lines.
        if (!Active()) return;
        if (name == "include") {
            std::size_t a = rest.find_first_of("\"<");
            if (a == std::string::npos) throw Error(where + ": #include needs a file name");
            const bool angled = rest[a] == '<';
            // The closing mark must match the opening one. The name is taken as written, without
            // macro expansion.
            const std::size_t b = rest.find(angled ? '>' : '"', a + 1);
            if (b == std::string::npos) throw Error(where + ": bad #include");
            const std::string inc = rest.substr(a + 1, b - a - 1);
            const std::string found = FindInclude(inc, file, angled);
            // A header in angle brackets that is not found is passed over silently. A quoted one
            // is passed over only if it is in the list of IsSystemHeader; any other is an error.
            if (found.empty()) {
                // The system's own headers (windows.h, winres.h, afxres.h ...)
                // only define what the builtin constants hold.
                if (angled || IsSystemHeader(inc)) return;
                throw Error(where + ": cannot find " + inc);
            }
            File(found, depth + 1);
            return;
        }
        if (name == "define") {
            std::size_t k = rest.find_first_not_of(" \t");
            if (k == std::string::npos) throw Error(where + ": #define needs a name");
            std::size_t e = k;
            while (e < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[e])) || rest[e] == '_')) ++e;
            Macro m;
            const std::string macroName = rest.substr(k, e - k);
            if (macroName.empty()) throw Error(where + ": bad #define");
            std::string body = rest.substr(e);
            // The parenthesis must touch the name: "#define A (1)" is an object with the body (1),
            // while "#define A(x) x" takes a parameter.
            if (!body.empty() && body[0] == '(') {
                m.functionLike = true;
                const std::size_t close = body.find(')');
                if (close == std::string::npos) throw Error(where + ": bad macro parameters");
                // Keeping only the identifiers drops the commas between the parameters.
                for (const auto& t : Lex(body.substr(1, close - 1), file, line))
                    if (t.kind == Tok::Ident) m.params.push_back(t.text);
                body = body.substr(close + 1);
            }
            m.body = Lex(body, file, line);
            // A second definition replaces the first without a message.
            macros_[macroName] = std::move(m);
            return;
        }
        if (name == "undef") {
            const auto toks = Lex(rest, file, line);
            if (!toks.empty()) macros_.erase(toks[0].text);
            return;
        }
        if (name == "error") throw Error(where + ": #error" + rest);
        // #pragma (code_page ...), #line and the like change nothing here.
    }

    static bool IsSystemHeader(const std::string& name) {
        static const char* const known[] = {"windows.h", "winres.h", "afxres.h", "winver.h", "commctrl.h",
                                            "winuser.h", "dde.h",    "winnt.h",  "afxres.rc", "ntverp.h"};
        // Only the last part of the path counts, so a folder in front of the name makes no
        // difference.
        std::string base = std::filesystem::path(name).filename().string();
        for (const char* k : known)
            if (strcasecmp(base.c_str(), k) == 0) return true;
        return false;
    }

    // Works in three steps: resolve defined(), expand macros, evaluate. Names that are still left
    // count as 0, as in C.
    bool Condition(const std::string& text, const std::string& file, int line) {
        auto toks = Lex(text, file, line);
        std::vector<Token> resolved;
        for (std::size_t i = 0; i < toks.size(); ++i) {
            // This must come before the expansion, which would replace the name being asked about
            // with its value.
            if (toks[i].Is(Tok::Ident, "defined")) {
                std::size_t k = i + 1;
                const bool paren = k < toks.size() && toks[k].Is(Tok::Punct, "(");
                if (paren) ++k;
                if (k >= toks.size() || toks[k].kind != Tok::Ident) throw Error(toks[i].Where() + ": bad defined()");
                Token n = toks[k];
                n.kind = Tok::Number;
                n.value = macros_.count(toks[k].text) ? 1 : 0;
                resolved.push_back(n);
                // Steps over the name and, if there was one, the closing parenthesis; the loop
                // adds the last step.
                i = k + (paren ? 1 : 0);
                continue;
            }
            resolved.push_back(toks[i]);
        }
        std::vector<Token> expanded;
        Expand(resolved, {}, &expanded);
        std::size_t pos = 0;
        const auto v = EvalExpression(expanded, &pos, [](const Token&) { return 0u; });
        // Anything behind a complete expression, as in "#if 1 2", is an error and not ignored.
        if (pos != expanded.size()) throw Error(file + ":" + std::to_string(line) + ": bad #if expression");
        return v != 0;
    }

    // Appends the expansion of in to out. active holds the macros being replaced at the moment; it
    // is passed by value, so each level of recursion has its own set.
    void Expand(const std::vector<Token>& in, std::set<std::string> active, std::vector<Token>* out) {
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Token& t = in[i];
            auto it = t.kind == Tok::Ident ? macros_.find(t.text) : macros_.end();
            // A macro is not replaced inside its own expansion, which ends recursion: with
            // "#define A A + 1" the text A gives A + 1.
            if (it == macros_.end() || active.count(t.text)) {
                out->push_back(t);
                continue;
            }
            const Macro& m = it->second;
            std::vector<Token> body;
            if (m.functionLike) {
                // The name of a function-like macro without a parenthesis behind it is an ordinary
                // identifier.
                if (i + 1 >= in.size() || !in[i + 1].Is(Tok::Punct, "(")) {
                    out->push_back(t);
                    continue;
                }
                // There is one argument from the start, so a call with empty parentheses passes a
                // single empty one.
                std::vector<std::vector<Token>> args(1);
                int level = 0;
                std::size_t k = i + 2;
                for (; k < in.size(); ++k) {
                    if (in[k].Is(Tok::Punct, "(")) ++level;
                    if (in[k].Is(Tok::Punct, ")")) {
                        if (level == 0) break;
                        --level;
                    }
                    // Only commas outside inner parentheses separate arguments: F(1, (2, 3)) has
                    // two.
                    if (level == 0 && in[k].Is(Tok::Punct, ",")) {
                        args.emplace_back();
                        continue;
                    }
                    args.back().push_back(in[k]);
                }
                if (k >= in.size()) throw Error(t.Where() + ": unterminated macro call");
                // Arguments go in as bare tokens, with no parentheses added: for a body x * x the
                // call with 1 + 2 gives 1 + 2 * 1 + 2 = 5, so macro bodies need their own.
                for (const auto& b : m.body) {
                    std::size_t p = 0;
                    while (p < m.params.size() && !(b.kind == Tok::Ident && b.text == m.params[p])) ++p;
                    if (p < m.params.size() && p < args.size())
                        body.insert(body.end(), args[p].begin(), args[p].end());
                    else
                        body.push_back(b);
                }
                // i now stands on the closing parenthesis, and the loop goes on behind it.
                i = k;
            } else {
                body = m.body;
            }
            // Replaced tokens take the place of the use, so an error points at the line in the
            // script and not at the #define.
            for (auto& b : body) {
                b.file = t.file;
                b.line = t.line;
            }
            active.insert(t.text);
            // The result is scanned again, as a body may contain other macros.
            Expand(body, active, out);
            active.erase(t.text);
        }
    }

    std::vector<std::string> dirs_;
    std::map<std::string, Macro> macros_;
    // Open #if groups of all files being read, the innermost last.
    std::vector<Conditional> conds_;
    std::vector<Token> out_;
    std::set<std::string> deps_;
};

}  // namespace

// The entry point: one Preprocessor handles the whole include tree, starting at depth 0.
Preprocessed Preprocess(const std::string& file, const std::vector<std::string>& includeDirs,
                        const std::map<std::string, std::string>& defines) {
    Preprocessor p(includeDirs, defines);
    p.File(file, 0);
    return p.Result();
}

std::u16string Utf16FromUtf8(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) PushUnit(out, DecodeUtf8At(s, &i));
    return out;
}

// ---------------------------------------------------------------------------
// Expressions.

namespace {

// A recursive evaluator over a token list it does not own. pos belongs to the caller and stays
// behind the last token used, so the caller can go on from there or see that something is left
// over.
struct Evaluator {
    const std::vector<Token>& t;
    std::size_t* pos;
    const IdentValue& ident;

    const Token* Peek() const { return *pos < t.size() ? &t[*pos] : nullptr; }

    bool PeekOp(const char* op) const {
        const Token* p = Peek();
        return p && p->Is(Tok::Punct, op);
    }

    // Reads one operand with its prefix signs. The signs call Primary again, so they bind tighter
    // than any binary operator: -2 + 3 is 1.
    std::int64_t Primary() {
        const Token* p = Peek();
        if (!p) throw Error("expression expected at the end of the script");
        if (p->kind == Tok::Number) {
            ++*pos;
            return p->value;
        }
        if (p->Is(Tok::Punct, "(")) {
            ++*pos;
            const auto v = Binary(0);
            if (!PeekOp(")")) throw Error(p->Where() + ": ')' expected");
            ++*pos;
            return v;
        }
        if (p->Is(Tok::Punct, "-")) {
            ++*pos;
            return -Primary();
        }
        if (p->Is(Tok::Punct, "+")) {
            ++*pos;
            return Primary();
        }
        if (p->Is(Tok::Punct, "~") || p->IsWord("NOT")) {
            ++*pos;
            // Cut to 32 bits so that ~0 is 0xFFFFFFFF; in the 64-bit type it would be -1 and
            // compare as less than zero.
            return static_cast<std::uint32_t>(~Primary());
        }
        if (p->Is(Tok::Punct, "!")) {
            ++*pos;
            return !Primary();
        }
        if (p->kind == Tok::Ident) {
            ++*pos;
            // The caller decides what a name means: #if counts it as 0, while the parser looks up
            // builtin constants and throws for others.
            return ident(*p);
        }
        throw Error(p->Where() + ": number expected, found '" + p->text + "'");
    }

    static int Precedence(const std::string& op) {
        static const std::pair<const char*, int> table[] = {
            {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5},  {"==", 6}, {"!=", 6}, {"<", 7},  {">", 7},
            {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9},  {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10},
        };
        for (const auto& [o, p] : table)
            if (op == o) return p;
        // A token such as "," or ")" has no precedence, and that is how an expression finds its
        // end.
        return -1;
    }

    // Precedence climbing: takes operators of at least minPrec and leaves weaker ones to the
    // caller further up.
    std::int64_t Binary(int minPrec) {
        auto lhs = Primary();
        while (true) {
            const Token* p = Peek();
            if (!p || p->kind != Tok::Punct) return lhs;
            const int prec = Precedence(p->text);
            if (prec < 0 || prec < minPrec) return lhs;
            const std::string op = p->text;
            ++*pos;
            // prec + 1 makes operators of equal rank group from the left: in 10 - 4 - 3 the right
            // side is only 4, giving 6 and then 3. Stronger ones are still taken in, so 2 + 3 * 4
            // is 14. The right side is evaluated for && and || too, whatever the left side is.
            const auto rhs = Binary(prec + 1);
            if (op == "||") lhs = lhs || rhs;
            else if (op == "&&") lhs = lhs && rhs;
            else if (op == "|") lhs = lhs | rhs;
            else if (op == "^") lhs = lhs ^ rhs;
            else if (op == "&") lhs = lhs & rhs;
            else if (op == "==") lhs = lhs == rhs;
            else if (op == "!=") lhs = lhs != rhs;
            else if (op == "<") lhs = lhs < rhs;
            else if (op == ">") lhs = lhs > rhs;
            else if (op == "<=") lhs = lhs <= rhs;
            else if (op == ">=") lhs = lhs >= rhs;
            else if (op == "<<") lhs = lhs << (rhs & 31);
            else if (op == ">>") lhs = lhs >> (rhs & 31);
            else if (op == "+") lhs = lhs + rhs;
            else if (op == "-") lhs = lhs - rhs;
            else if (op == "*") lhs = lhs * rhs;
            else if (op == "/" || op == "%") {
                // Checked for both operators, since / and % by zero are undefined in C++.
                if (rhs == 0) throw Error(p->Where() + ": division by zero");
                lhs = op == "/" ? lhs / rhs : lhs % rhs;
            }
        }
    }
};

}  // namespace

// Reads one expression from *pos on and does not demand that the list ends there. Callers for
// which the rest matters compare *pos with the size themselves, as Condition and Style do.
std::int64_t EvalExpression(const std::vector<Token>& tokens, std::size_t* pos, const IdentValue& ident) {
    Evaluator e{tokens, pos, ident};
    return e.Binary(0);
}

}  // namespace tvrc
