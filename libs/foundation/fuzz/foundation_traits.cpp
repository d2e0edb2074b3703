// Arbitrary profile texts for every trait type's Read (through the manager's
// cache, as a configuration file would give them), the colour texts and the
// field scanner.
#include <foundation/traitstream.h>
#include <foundation/tvwinapp.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct Fixture {
    CWinApp app{"FuzzTraits"};
    TraitManager manager;
    Fixture() { app.m_pszProfileName = ""; }
};

template <typename T>
void ReadAs(TraitManager& manager, const std::string& text) {
    manager.Cache().SetString("S", "E", text.c_str());
    T trait;
    trait.Create("S", "E", 0);
    trait.Read();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string cut = text.substr(0, text.find('\0'));
    TraitManager& manager = fixture.manager;
    ReadAs<TraitInt>(manager, cut);
    ReadAs<TraitString>(manager, cut);
    ReadAs<TraitLogFont>(manager, cut);
    ReadAs<TraitPoint>(manager, cut);
    ReadAs<TraitRect>(manager, cut);
    ReadAs<TraitColor>(manager, cut);
    // A placement's sub-entries read the same text.
    for (const char* sub : {"E:MinPos", "E:MaxPos", "E:NormalPos"}) manager.Cache().SetString("S", sub, cut.c_str());
    ReadAs<TraitWindowPlacement>(manager, cut);
    // A stream whose count and class numbers are the text.
    manager.Cache().SetString("S", "E:Number", cut.c_str());
    manager.Cache().SetString("S", "E1:CLSID", cut.c_str());
    {
        TraitIStream in;
        in.Create("S", "E", 0);
        in.Read();
        for (int i = 0; i < 4; ++i) delete in.Next();
    }
    ColorRef color(cut.c_str());
    ColorAtt pair(cut.c_str());
    (void)CString(color);
    (void)CString(pair);
    std::string scanned = cut;
    int a = 0, b = 0;
    unsigned u = 0;
    char c = 0;
    char* s = nullptr;
    LONG l = 0;
    ScanFields(scanned.data(), "%d %i %u %c %s %ld", &a, &b, &u, &c, &s, &l);
    manager.Cache().RemoveAll();
    return 0;
}
