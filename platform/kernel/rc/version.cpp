// VERSIONINFO: the VS_VERSIONINFO tree. Every node is wLength,
// wValueLength, wType (1 text, 0 binary), its UTF-16 key, padding to 32
// bits, its value, and its children, each starting on 32 bits.
#include "parser.h"

namespace tvrc {
namespace {

// Turns a version statement into one binary resource. The fixed options fill a table of 32-bit
// words that becomes the root node's value, then the block body is parsed recursively into a tree
// of nodes. Only when the tree is complete does a second recursive pass write it, parents before
// children. A node's value length is set during parsing, while its total length is patched in
// after its children are written.
struct VNode {
    std::u16string key;
    bool text = true;
    std::vector<std::uint8_t> value;
    std::uint16_t valueLength = 0;  // in WCHARs for text, in bytes otherwise
    std::vector<VNode> children;
};

void Write(Bytes& b, const VNode& n) {
    b.Align(4);
    const std::size_t start = b.Size();
    // Holds the place of the total length, which is unknown until the children are out.
    b.U16(0);
    b.U16(n.valueLength);
    b.U16(n.text ? 1 : 0);
    b.Str16(n.key);
    b.Align(4);
    b.Raw(n.value);
    for (const auto& c : n.children) Write(b, c);
    // Takes in the children and the padding between them, but not padding after the node, which
    // the next sibling adds. Key "A" with text "10" gives 6 + 4 bytes, 2 of padding and 6 of
    // value: 18.
    const std::size_t length = b.Size() - start;
    if (length > 0xFFFF) throw Error("version information too large");
    b.Put16(start, static_cast<std::uint32_t>(length));
}

}  // namespace

void Parser::VersionInfo(const ResId& name) {
    std::uint32_t fixed[13] = {0xFEEF04BD, 0x00010000, 0, 0, 0, 0, 0x3F, 0, 0x40004, 0, 0, 0, 0};
    // Parts left out stay zero: 1,2 gives 0x00010002 and 0, while 1,2,3,4 gives 0x00010002 and
    // 0x00030004.
    auto pair = [this](std::uint32_t* ms, std::uint32_t* ls) {
        std::uint32_t v[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            v[i] = Number() & 0xFFFF;
            if (!AcceptPunct(",")) break;
        }
        *ms = (v[0] << 16) | v[1];
        *ls = (v[2] << 16) | v[3];
    };
    // Options may come in any order and a repeated one overwrites the earlier. Anything else goes
    // to CommonOption, whose false result ends the loop.
    for (bool more = true; more;) {
        if (AcceptWord("FILEVERSION"))
            pair(&fixed[2], &fixed[3]);
        else if (AcceptWord("PRODUCTVERSION"))
            pair(&fixed[4], &fixed[5]);
        else if (AcceptWord("FILEFLAGSMASK"))
            fixed[6] = Number();
        else if (AcceptWord("FILEFLAGS"))
            fixed[7] = Number();
        else if (AcceptWord("FILEOS"))
            fixed[8] = Number();
        else if (AcceptWord("FILETYPE"))
            fixed[9] = Number();
        else if (AcceptWord("FILESUBTYPE"))
            fixed[10] = Number();
        else
            more = CommonOption();
    }
    VNode root;
    root.key = u"VS_VERSION_INFO";
    root.text = false;
    Bytes value;
    for (std::uint32_t v : fixed) value.U32(v);
    root.value = std::move(value.Data());
    // 13 words of 4 bytes; keep it in step with the table.
    root.valueLength = 52;

    // BLOCK "key" BEGIN ... END and VALUE "key", values.
    std::function<void(VNode&)> body = [&](VNode& parent) {
        ExpectBlockStart();
        while (!AcceptBlockEnd()) {
            if (AcceptWord("BLOCK")) {
                VNode block;
                block.key = String();
                body(block);
                parent.children.push_back(std::move(block));
            } else if (AcceptWord("VALUE")) {
                VNode v;
                v.key = String();
                AcceptPunct(",");
                if (AtString()) {
                    // Text: "1.0\0" and "1.0" are the same value.
                    std::u16string s = String();
                    while (AcceptPunct(",") && AtString()) s += String();
                    while (!s.empty() && s.back() == 0) s.pop_back();
                    Bytes b;
                    b.Str16(s);
                    v.value = std::move(b.Data());
                    // Counts characters and the terminator, not bytes: "1.0" gives 4 although it
                    // takes 8 bytes.
                    v.valueLength = static_cast<std::uint16_t>(s.size() + 1);
                } else {
                    Bytes b;
                    do {
                        // Read before Number() consumes the token, since the suffix decides
                        // between 4 and 2 bytes.
                        const bool isLong = Peek().isLong;
                        const std::uint32_t n = Number();
                        if (isLong)
                            b.U32(n);
                        else
                            b.U16(n);
                    } while (AcceptPunct(","));
                    v.text = false;
                    // Must come before the move, which takes the bytes away from the writer.
                    v.valueLength = static_cast<std::uint16_t>(b.Size());
                    v.value = std::move(b.Data());
                }
                parent.children.push_back(std::move(v));
            } else {
                Fail("BLOCK or VALUE expected");
            }
        }
    };
    body(root);
    Bytes out;
    Write(out, root);
    Add(Id(16), name, std::move(out.Data()));
}

}  // namespace tvrc
