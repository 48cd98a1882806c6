// Typed arguments for the placeholders of localised strings. Strings are
// package data, so the printer never trusts them to say how many arguments
// there are or of which kind: each argument carries its kind and the list
// its length. Callers build a list with HudFmtArgList(args...).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct HudFmtArg {
    enum Kind : uint8_t {
        kInteger,
        kReal,
        kWide,
        kNarrow,
    };

    Kind meKind = kInteger;
    union {
        int64_t miInteger = 0;
        double mdReal;
        const char16_t* mpWide;
        const char* mpNarrow;
    };

    HudFmtArg() = default;
    HudFmtArg(int value) : meKind(kInteger), miInteger(value) {}
    HudFmtArg(unsigned value) : meKind(kInteger), miInteger(value) {}
    HudFmtArg(long value) : meKind(kInteger), miInteger(value) {}
    HudFmtArg(unsigned long value) : meKind(kInteger), miInteger(static_cast<int64_t>(value)) {}
    HudFmtArg(double value) : meKind(kReal), mdReal(value) {}
    HudFmtArg(float value) : meKind(kReal), mdReal(value) {}
    HudFmtArg(const char16_t* value) : meKind(kWide), mpWide(value) {}
    HudFmtArg(const char* value) : meKind(kNarrow), mpNarrow(value) {}
};

// A view of an argument array and how much of it the printer has taken.
class HudFmtArgs {
public:
    HudFmtArgs() = default;
    HudFmtArgs(const HudFmtArg* args, unsigned count) : mpArgs(args), muiCount(args != nullptr ? count : 0) {}
    template <std::size_t N>
    HudFmtArgs(const std::array<HudFmtArg, N>& args) : mpArgs(args.data()), muiCount(N)
    {
    }

    // The next argument, or null when none is left.
    const HudFmtArg* Next() { return muiNext < muiCount ? &mpArgs[muiNext++] : nullptr; }
    unsigned GetCount() const { return muiCount; }
    unsigned GetTaken() const { return muiNext; }

private:
    const HudFmtArg* mpArgs = nullptr;
    unsigned muiCount = 0;
    unsigned muiNext = 0;
};

template <class... T>
std::array<HudFmtArg, sizeof...(T)> HudFmtArgList(T... args)
{
    return {HudFmtArg(args)...};
}
