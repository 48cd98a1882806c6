// The typed argument list of a localised string, read from the C argument
// list of a variadic slot. Only the string's placeholders tell how many
// arguments the caller passed and of which kind, so the C list is read once,
// in placeholder order, exactly as the printer will consume it; the typed
// list then serves any number of consumers (every object of a walk).
#pragma once

#include <cstdarg>
#include <cstdint>

#include "Engine/Hud/HudFmtArg.h"
#include "Engine/Package/StringHandle.h"

class GLFmtArgList {
public:
    // At most this many arguments are read; placeholders past them print
    // nothing.
    static constexpr unsigned kMaxArgs = 32;

    GLFmtArgList() = default;
    GLFmtArgList(const GLFmtArgList&) = delete;
    GLFmtArgList& operator=(const GLFmtArgList&) = delete;

    // Reads the arguments that the sub-string of the handle asks for; none
    // when the string does not exist. narrowArgs: string placeholders take
    // narrow strings. The caller's list is left where it was.
    void Read(StringHandle handle, unsigned subString, bool narrowArgs, va_list args);
    // The same for a text already fetched.
    void ReadFor(const char16_t* format, bool narrowArgs, va_list args);

    // A fresh view of the list, for one consumer.
    HudFmtArgs Get() const { return HudFmtArgs(maArgs, muiCount); }
    unsigned GetCount() const { return muiCount; }

private:
    HudFmtArg maArgs[kMaxArgs];
    unsigned muiCount = 0;
};
