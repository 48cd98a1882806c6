#pragma once

// Text helpers of the game's file handling.
class StringUtil {
public:
    static constexpr unsigned int kuiMaxLength = 128;
    static constexpr unsigned int kuiBufferSize = kuiMaxLength + 1;

    // True when sub occurs in text; texts longer than kuiMaxLength are never
    // searched. On success, before (when given) receives the text ahead of
    // the first occurrence and after (when given) the text behind it; each
    // needs kuiBufferSize bytes.
    static bool IsSubStr(const char* sub, const char* text, char* before, char* after);
};
