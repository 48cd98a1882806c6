/*
 * Finds the first occurrence of one text in another and splits the text around it.
 */
#include "Gamelogic/Main/Util/StringUtil.h"

#include <cstring>

bool StringUtil::IsSubStr(const char* sub, const char* text, char* before, char* after)
{
    const size_t textLength = std::strlen(text);
    const size_t subLength = std::strlen(sub);
    // Also keeps the unsigned subtraction in the loop bound from wrapping.
    if (textLength > kuiMaxLength || subLength > kuiMaxLength || textLength < subLength)
        return false;

    char window[kuiBufferSize];
    size_t at = 0;
    bool found = false;
    for (; at <= textLength - subLength; ++at) {
        std::memcpy(window, text + at, subLength);
        // strcmp needs the terminator.
        window[subLength] = 0;
        if (std::strcmp(window, sub) == 0) {
            found = true;
            break;
        }
    }
    if (!found)
        return false;

    // "cd" in "abcde" is found at 2, giving "ab" before and "e" after.
    if (before != nullptr) {
        std::memcpy(before, text, at);
        before[at] = 0;
    }
    if (after != nullptr) {
        const size_t rest = textLength - subLength - at;
        std::memcpy(after, text + at + subLength, rest);
        after[rest] = 0;
    }
    return true;
}
