// Stand-in: the HUD and string slots of the engine API that the input tags
// use (GLAPIHUD::TextWndSetTagValue and FindStringFromCRC,
// GLAPIString::FormatWString), until those families fill their tables. Tag
// values and string look-ups go to a test's hooks; formatting a text without
// arguments copies it.
#pragma once

#include <cstdint>

class HUDTextStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void TextWndSetTagValue(const char16_t*, const char16_t*) {}
        virtual const char16_t* FindStringFromCRC(uint32_t) { return nullptr; }
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void TextWndSetTagValue(const char16_t* tag, const char16_t* value)
    {
        if (spHooks != nullptr)
            spHooks->TextWndSetTagValue(tag, value);
    }

    // The localised string; null when there is none.
    static const char16_t* FindStringFromCRC(uint32_t id)
    {
        return spHooks != nullptr ? spHooks->FindStringFromCRC(id) : nullptr;
    }

    // The format into out (units with the terminator), cut to fit; a null
    // format gives an empty text.
    static void FormatWString(char16_t* out, uint32_t units, const char16_t* format)
    {
        if (units == 0)
            return;
        uint32_t at = 0;
        for (; format != nullptr && format[at] != 0 && at + 1 < units; ++at)
            out[at] = format[at];
        out[at] = 0;
    }

private:
    static inline Hooks* spHooks = nullptr;
};
