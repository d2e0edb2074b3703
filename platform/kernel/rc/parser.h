// The statement parser of tvrc. Each kind of resource statement has its own
// file (parse.cpp: the script and the simple kinds; version.cpp, dialog.cpp,
// menu.cpp); they share this class's token helpers.
#pragma once

#include "rc.h"

#include <array>

namespace tvrc {

class Parser {
public:
    Parser(const Preprocessed& pre, std::string baseDir, std::vector<std::string> includeDirs);
    Script Run();

    // Tokens.
    const Token& Peek(std::size_t ahead = 0) const;
    bool AtEnd() const { return pos_ >= t_.size(); }
    const Token& Next();
    bool AcceptPunct(const char* p);
    void ExpectPunct(const char* p);
    bool AcceptWord(const char* w);
    bool AtBlockStart() const;
    void ExpectBlockStart();
    bool AcceptBlockEnd();
    [[noreturn]] void Fail(const std::string& what) const;

    // Values.
    std::uint32_t Number();
    bool AtNumber() const;  // a number expression starts here
    // A style expression: "NOT x" clears x from `defaults`, anything else is
    // or-ed in.
    std::uint32_t Style(std::uint32_t defaults);
    std::u16string String();  // adjacent literals joined
    bool AtString() const;
    ResId NameOrId();
    void SkipMemoryOptions();

    // Files named by the script.
    std::vector<std::uint8_t> ReadFile(const std::u16string& name);

    void Add(ResId type, ResId name, std::vector<std::uint8_t> data);
    std::uint16_t Language() const { return lang_; }
    void SetLanguage(std::uint16_t l) { lang_ = l; }

    // Statements, each after its name and type keyword.
    void StringTable();
    void VersionInfo(const ResId& name);
    void Dialog(const ResId& name, bool extended);
    void Menu(const ResId& name, bool extended);
    void Accelerators(const ResId& name);
    void RawData(const ResId& type, const ResId& name);
    void Bitmap(const ResId& name);
    void IconOrCursor(const ResId& name, bool cursor);
    void Toolbar(const ResId& name);

    // Common statements of resource headers (LANGUAGE, VERSION,
    // CHARACTERISTICS); true when one was consumed.
    bool CommonOption();

private:
    std::vector<Token> t_;
    std::size_t pos_ = 0;
    std::string baseDir_;
    std::vector<std::string> includeDirs_;
    Script script_;
    std::uint16_t lang_ = 0x0409;
    std::uint16_t nextIconId_ = 1;
    // String tables: (language, block) -> 16 strings.
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::array<std::optional<std::u16string>, 16>> strings_;
};

inline ResId Id(std::uint16_t v) { return ResId{true, v, {}}; }

}  // namespace tvrc
