// Every module the build puts beside the programs carries the suite's version
// block, read the way the About box and the configuration naming read it.
#include <tvcore32.h>

#include <platform/module.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One built file together with the name under which its version block is looked up.
struct Module {
    std::string file;         // libtvcore32.so, emu-replay
    std::string windowsName;  // TVCORE32.DLL, EMU-REPLAY.EXE: the name the loader finds it by
    bool program = false;
};

// Goes by the content, not the name. A file that cannot be opened or has fewer than four bytes
// gives a short count and is no ELF file.
bool IsElf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return in.gcount() == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// The lambda takes unsigned char because toupper is undefined for negative values other than EOF,
// which a plain char can hold.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Asks the dynamic linker which loaded image holds TVVerQueryText and takes that image's folder,
// so the result does not depend on the current directory.
fs::path ModuleFolder() {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&TVVerQueryText), &info);
    return fs::path(info.dli_fname ? info.dli_fname : ".").parent_path();
}

// Reads one file name per line. A list that cannot be opened gives an empty set without an error,
// which is why the first test checks for a known entry before anything else.
std::set<std::string> Unversioned() {
    std::set<std::string> names;
    std::ifstream in(TV_UNVERSIONED_LIST);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.insert(line);
    return names;
}

// Collects the modules to check from the build folder, leaving out whatever the list exempts.
// Files that fit neither naming pattern are passed over, for example "libx.so.1", which does not
// end in ".so" and contains a dot.
std::vector<Module> BuiltModules() {
    const auto skip = Unversioned();
    std::vector<Module> modules;
    for (const auto& entry : fs::directory_iterator(ModuleFolder())) {
        if (!entry.is_regular_file() || !IsElf(entry.path())) continue;
        const std::string name = entry.path().filename().string();
        if (skip.count(name)) continue;
        Module m;
        m.file = name;
        if (name.starts_with("lib") && name.ends_with(".so")) {
            // Cuts three characters at each end: "libtvcore32.so" has 14, so 8 remain from
            // position 3 and give "TVCORE32.DLL".
            m.windowsName = Upper(name.substr(3, name.size() - 6)) + ".DLL";
        } else if ((entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none &&
                   name.find('.') == std::string::npos) {
            m.windowsName = Upper(name) + ".EXE";
            m.program = true;
        } else {
            continue;
        }
        modules.push_back(m);
    }
    return modules;
}

// The marker keeps an absent item apart from one that is present but empty.
std::string Item(const std::string& module, int item) {
    char text[256] = "";
    if (!TVVerQueryText(module.c_str(), item, text, sizeof text)) return "<missing>";
    return text;
}

// A loose check: a leading digit, then digits and dots. "1.0.1" passes, while "v1" and the
// "<missing>" marker fail.
bool LooksLikeVersion(const std::string& s) {
    return !s.empty() && std::isdigit(static_cast<unsigned char>(s.front())) &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) || c == '.'; });
}

TEST(VersionBlocks, EveryModuleNamesItselfAndTheProduct) {
    ASSERT_TRUE(Unversioned().count("core32_tests")) << "the build's list of modules without a block: "
                                                     << TV_UNVERSIONED_LIST;
    const auto modules = BuiltModules();
    const auto has = [&](const char* file) {
        return std::any_of(modules.begin(), modules.end(), [&](const Module& m) { return m.file == file; });
    };
    // The loop below would pass without checking anything if the folder scan found nothing, so
    // known libraries and at least one program must be present first.
    ASSERT_TRUE(has("libtvcore32.so") && has("libtvplatform.so") && has("libtvipcore.so"));
    ASSERT_TRUE(std::any_of(modules.begin(), modules.end(), [](const Module& m) { return m.program; }));

    // The core library's product name is the yardstick for all the others, so it must exist
    // itself; otherwise "<missing>" would equal "<missing>".
    const std::string product = Item("TVCORE32.DLL", 5);
    EXPECT_NE(product, "<missing>");
    for (const auto& m : modules) {
        // Adds the file name to each failure message inside the loop body.
        SCOPED_TRACE(m.file);
        const std::string& name = m.windowsName;
        EXPECT_TRUE(LooksLikeVersion(Item(name, 1))) << Item(name, 1);
        EXPECT_TRUE(LooksLikeVersion(Item(name, 2))) << Item(name, 2);
        EXPECT_EQ(Item(name, 3), "Tarvic");
        const std::string description = Item(name, 4);
        EXPECT_NE(description, "<missing>");
        EXPECT_EQ(Item(name, 5), product);
        EXPECT_NE(Item(name, 6).find("Tarvic"), std::string::npos) << Item(name, 6);
        // A library may go by another extension (a control is "NAME.OCX"), a
        // program is always "NAME.EXE".
        const std::string original = Item(name, 7);
        // Cuts at the last dot, so "TVCORE32.DLL" and "TVCORE32.OCX" share a stem.
        const std::string stem = name.substr(0, name.rfind('.'));
        EXPECT_EQ(original.substr(0, original.rfind('.')), stem) << original;
        if (m.program)
            EXPECT_EQ(original, name);
        else
            EXPECT_FALSE(original.ends_with(".EXE")) << original;
        for (int item = 8; item <= 10; ++item) EXPECT_NE(Item(name, item), "<missing>") << "item " << item;

        // Reads the same block again through the standard version functions. Each step needs the
        // one before it, so the steps assert instead of expect.
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeA(name.c_str(), &handle);
        ASSERT_GT(size, 0u);
        // The queries below return pointers into this buffer, not copies, so it must stay alive
        // and unchanged while they are used.
        std::vector<char> data(size);
        ASSERT_TRUE(GetFileVersionInfoA(name.c_str(), 0, size, data.data()));
        void* p = nullptr;
        UINT len = 0;
        // A lone backslash asks for the root block, which is the fixed, binary part of the version
        // data.
        ASSERT_TRUE(VerQueryValueA(data.data(), "\\", &p, &len));
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
        EXPECT_EQ(fixed->dwFileType, m.program ? 1u : 2u) << "application or library";
        char trademarks[128] = "";
        // The eight hex digits name the language and code page of the string table; a block built
        // with another pair would not be found here.
        EXPECT_GT(VerQueryValueA(data.data(), "\\StringFileInfo\\040904E4\\LegalTrademarks", &p, &len), 0);
        if (p) std::snprintf(trademarks, sizeof trademarks, "%s", static_cast<const char*>(p));
        EXPECT_NE(std::string(trademarks), "");
    }
}

// Pins the literal texts from the modules' settings, so a change there has to be made here too.
// For the outside library, item 2 is the shorter "1.0" and item 1 the full "1.0.1".
TEST(VersionBlocks, ModuleSettingsOverrideTheProductDefaults) {
    EXPECT_EQ(Item("TVCORE32.DLL", 4), "Common library");
    EXPECT_EQ(Item("TVIPCORE.DLL", 2), "1.0") << "an outside library keeps its own version";
    EXPECT_EQ(Item("TVIPCORE.DLL", 1), "1.0.1");
}

}  // namespace
