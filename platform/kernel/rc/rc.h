// tvrc, the suite's resource compiler: reads a resource script (.rc) and
// writes a C++ source that carries the module's resources in the layouts
// Windows uses and declares them to the loader.
//
// Stages: the preprocessor turns files into tokens (#include, #define,
// #if...), the parser turns tokens into resources, the layout writers build
// each resource's bytes, the emitter writes the blob and the source.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tvrc {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Tok { Number, String, WideString, Ident, Punct, End };

struct Token {
    Tok kind = Tok::End;
    std::string text;             // identifier / punctuation as written
    std::u16string str;           // string literal contents
    std::uint32_t value = 0;      // number
    bool isLong = false;          // number with an L suffix
    std::string file;
    int line = 0;

    bool Is(Tok k, const char* t) const;
    bool IsWord(const char* word) const;  // identifier, case-insensitive
    std::string Where() const { return file + ":" + std::to_string(line); }
};

struct Preprocessed {
    std::vector<Token> tokens;
    std::set<std::string> dependencies;  // every file read
};

// Reads `file` and everything it includes. `includeDirs` are searched after
// the including file's folder; headers that cannot be found in angle
// brackets (the system's own) are skipped.
Preprocessed Preprocess(const std::string& file, const std::vector<std::string>& includeDirs,
                        const std::map<std::string, std::string>& defines);

// Evaluates a C expression (with rc's NOT) starting at tokens[*pos] and
// leaves *pos after it. Identifiers go to `ident`, which fails or gives a
// value. The expression ends at the first token that cannot continue it.
using IdentValue = std::function<std::uint32_t(const Token&)>;
std::int64_t EvalExpression(const std::vector<Token>& tokens, std::size_t* pos, const IdentValue& ident);

// The value of a constant that scripts use without defining it (window
// styles, control styles, version flags, virtual keys ...).
std::optional<std::uint32_t> BuiltinConstant(const std::string& name);

// A type or a name: an id, or an upper-case string.
struct ResId {
    bool isId = true;
    std::uint16_t id = 0;
    std::string name;
    bool operator<(const ResId& o) const {
        if (isId != o.isId) return isId;
        return isId ? id < o.id : name < o.name;
    }
    bool operator==(const ResId& o) const { return isId == o.isId && id == o.id && name == o.name; }
};

struct Resource {
    ResId type;
    ResId name;
    std::uint16_t language = 0x0409;
    std::vector<std::uint8_t> data;
};

struct Script {
    std::vector<Resource> resources;
    std::set<std::string> dependencies;
};

// Parses the tokens into resources; files named by the script are read
// relative to `baseDir` and then `includeDirs`.
Script Parse(const Preprocessed& pre, const std::string& baseDir, const std::vector<std::string>& includeDirs);

// The blob the loader reads (see platform/kernel/resource_format.h).
std::vector<std::uint8_t> BuildBlob(const std::vector<Resource>& resources);

// The C++ source that carries `blob` for the module.
std::string EmitSource(const std::vector<std::uint8_t>& blob, const std::string& scriptName);

// Text helpers.
std::u16string Utf16FromUtf8(const std::string& s);

// Byte writer for the binary layouts.
class Bytes {
public:
    void U8(std::uint8_t v) { b_.push_back(v); }
    void U16(std::uint32_t v) {
        b_.push_back(static_cast<std::uint8_t>(v));
        b_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(v & 0xffff);
        U16(v >> 16);
    }
    void Str16(const std::u16string& s) {  // zero-terminated UTF-16
        for (char16_t c : s) U16(c);
        U16(0);
    }
    void Raw(const std::vector<std::uint8_t>& v) { b_.insert(b_.end(), v.begin(), v.end()); }
    void Align(std::size_t n) {
        while (b_.size() % n) b_.push_back(0);
    }
    void Put16(std::size_t at, std::uint32_t v) {
        b_[at] = static_cast<std::uint8_t>(v);
        b_[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    std::size_t Size() const { return b_.size(); }
    std::vector<std::uint8_t>& Data() { return b_; }

private:
    std::vector<std::uint8_t> b_;
};

}  // namespace tvrc
