// The layout of a type library blob (what tvodl writes and LoadTypeLib
// reads). All numbers little-endian; every offset is from the blob's start
// and is checked by the loader, as a module's file is outside input.
//
//   header     TlbHeader
//   types      TlbType[typeCount]                 at typesOffset
//   members    TlbMember[...]                     at each type's membersOffset
//   params     TlbParam[...]                      at each member's paramsOffset
//   strings    NUL-terminated code page 1252      at stringsOffset, stringsSize bytes
//
// A string field is an offset into the string area, or kTlbNoString.
// Version 1. A reader refuses other versions and other magic.
#pragma once

#include <cstdint>

namespace tlb {

constexpr char kMagic[4] = {'T', 'V', 'T', 'L'};
constexpr std::uint16_t kVersion = 1;
constexpr std::uint32_t kNoString = 0xFFFFFFFFu;

enum Kind : std::uint32_t {
    kEnum = 0,       // TKIND_ENUM: members are constants (memid holds the value)
    kDispatch = 4,   // TKIND_DISPATCH: members are properties and methods
    kCoclass = 5,    // TKIND_COCLASS: members are implemented interfaces (memid the type's index)
};

enum MemberKind : std::uint16_t {
    kConst = 0,      // an enum constant
    kProperty = 1,   // a dispinterface property
    kMethod = 2,     // a dispinterface method
    kImpl = 3,       // a coclass's interface
};

enum MemberFlags : std::uint32_t {
    kReadOnly = 0x1,       // a property that cannot be set
    kImplDefault = 0x1,    // IMPLTYPEFLAG_FDEFAULT
    kImplSource = 0x2,     // IMPLTYPEFLAG_FSOURCE
    kHidden = 0x40,
};

enum TypeFlags : std::uint32_t {
    kTypeControl = 0x20,   // TYPEFLAG_FCONTROL
    kTypeHidden = 0x10,    // TYPEFLAG_FHIDDEN
};

#pragma pack(push, 1)
struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

struct Header {
    char magic[4];
    std::uint16_t version;
    std::uint16_t reserved;
    Guid libid;
    std::uint16_t major;
    std::uint16_t minor;
    std::uint32_t lcid;
    std::uint32_t name;
    std::uint32_t helpString;
    std::uint32_t typeCount;
    std::uint32_t typesOffset;
    std::uint32_t stringsOffset;
    std::uint32_t stringsSize;
};

struct Type {
    std::uint32_t kind;
    Guid guid;
    std::uint32_t name;
    std::uint32_t helpString;
    std::uint32_t flags;
    std::uint32_t memberCount;
    std::uint32_t membersOffset;
};

struct Member {
    std::int32_t memid;       // dispid, constant value, or implemented type index
    std::uint32_t name;
    std::uint32_t helpString;
    std::uint16_t kind;       // MemberKind
    std::uint16_t vt;         // property type or result type (VT_EMPTY for void)
    std::uint32_t flags;
    std::uint32_t paramCount;
    std::uint32_t paramsOffset;
};

struct Param {
    std::uint32_t name;
    std::uint16_t vt;
    std::uint16_t flags;
};
#pragma pack(pop)

static_assert(sizeof(Guid) == 16);
static_assert(sizeof(Header) == 56);
static_assert(sizeof(Type) == 40);
static_assert(sizeof(Member) == 28);
static_assert(sizeof(Param) == 8);

}  // namespace tlb
