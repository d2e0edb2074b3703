// Profile-file parser: any bytes parse, give the same bytes back, and every
// name listed can be found; an edit reads back as written and survives a
// second parse.
#include "kernel/profileparse.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using platform::kernel::profile::Document;
using platform::kernel::profile::ParseProfileInt;
using platform::kernel::profile::Trim;
using platform::kernel::profile::Unquote;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Document doc = Document::Parse(bytes);
    Check(doc.Serialize() == bytes);

    const auto sections = doc.SectionNames();
    for (const auto& section : sections) {
        Check(doc.HasSection(section));
        for (const auto& key : doc.KeyNames(section)) {
            const auto found = doc.Find(section, key);
            Check(found.found);
            (void)ParseProfileInt(Unquote(found.value));
        }
        (void)doc.SectionEntries(section);
    }

    // A value made of the input's last bytes, without what cannot be in one line.
    std::string value;
    for (std::size_t i = size > 16 ? size - 16 : 0; i < size; ++i)
        if (bytes[i] != '\0' && bytes[i] != '\r' && bytes[i] != '\n') value += bytes[i];
    const std::string section = sections.empty() ? std::string("Fuzz") : sections.front();

    doc.SetValue(section, "FuzzKey", value);
    Check(doc.Find(section, "fuzzkey").value == Trim(value));
    const Document again = Document::Parse(doc.Serialize());
    Check(again.Find(section, "FUZZKEY").value == Trim(value));
    Check(again.Serialize() == doc.Serialize());

    doc.DeleteKey(section, "FuzzKey");
    Check(!doc.Find(section, "FuzzKey").found);
    doc.ReplaceSection(section, {"a=1", "b=2"});
    Check(doc.Find(section, "b").value == "2");
    doc.DeleteSection(section);
    Check(!doc.HasSection(section));
    Check(!Document::Parse(doc.Serialize()).HasSection(section));
    return 0;
}
