// Outside libraries that only some commands need (printing, files by URL)
// are loaded when first called, not with the floor: linked, they and what
// they pull in (TLS, Kerberos, service discovery: some thirty libraries)
// would be loaded, relocated and initialised by every program at start and
// held all its life, though most sessions never print.
//
// A source that calls such a library includes its late_*.h header instead
// of the library's own: that includes the library's headers and makes each
// function's name stand for TV_LATE_CALL(LIBRARY, NAME), the function looked
// up in the library on first use with the type its header declares, so calls
// read as they would linked.
#pragma once

namespace platform::late {

enum class Library { Cups, Cairo, Curl };

// The function `name` of `library`, loaded on first use. A library that
// cannot be loaded is reported and ends the program, as the loader would
// have refused to start it were the library linked.
void* Symbol(Library library, const char* name);

}  // namespace platform::late

// Each call site keeps its own pointer: one look-up, then a plain indirect
// call. `name` is not expanded again inside its own replacement, so it names
// the header's declaration here.
#define TV_LATE_CALL(library, name)                                                                          \
    (*[] {                                                                                                    \
        static const auto fn = reinterpret_cast<decltype(&::name)>(                                            \
            ::platform::late::Symbol(::platform::late::Library::library, #name));                             \
        return fn;                                                                                            \
    }())
