/*
 * Implements text handling as free functions private to this file, which InitAPI stores in the
 * table that callers use. The 8-bit and 16-bit helpers accept null and then do nothing or give a
 * neutral result. Formatting runs from a variadic function to its va_list twin, then through the
 * text manager into a work buffer, and reaches the caller only if the whole text fits. The format
 * check compares a text with the expected specifiers twice, first as printf-style specifiers and
 * then as the text manager's special characters.
 */
#include "Engine/GameLogic/GLAPIString.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLFmtArgList.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Hud/HUDTxtChars.h"

// Starts null, and InitAPI does not set it, so it must be pointed at a table before anyone calls
// through it.
APIString* gpAPIString = nullptr;

namespace {

using WideTraits = std::char_traits<char16_t>;

// WStrUpper and WStrLower: the Latin-1 letters that have a case partner,
// 32 apart, except the multiplication and division signs.
constexpr char16_t kCaseStep = 32;
// The two ranges line up under the step: 192 + 32 = 224 and 221 + 32 = 253.
constexpr char16_t kUpperFirst = 192;
constexpr char16_t kUpperLast = 221;
// The signs are themselves 32 apart (215 + 32 = 247), so without the exclusions a change of case
// would turn one into the other.
constexpr char16_t kTimesSign = 215;
constexpr char16_t kLowerFirst = 224;
constexpr char16_t kLowerLast = 253;
constexpr char16_t kDivideSign = 247;

// UTF-8: the text manager's special characters are left out; no character
// is written unless four bytes remain.
constexpr char16_t kSpecialFirst = 0xE000;
constexpr char16_t kSpecialLast = 0xE00E;
// Three bytes for the longest character written here, plus one for the terminator.
constexpr uint32_t kUTF8Room = 4;
constexpr char16_t kOneByteEnd = 0x80;
constexpr char16_t kTwoByteEnd = 0x800;
constexpr unsigned kSixBits = 6;
constexpr unsigned kTwelveBits = 12;
constexpr uint8_t kLowSixMask = 0x3F;
constexpr uint8_t kLeadTwo = 0xC0;
constexpr uint8_t kLeadThree = 0xE0;
constexpr uint8_t kFollow = 0x80;

// --- 8-bit text ---------------------------------------------------------------------------

char* StrCpy(char* destination, const char* source)
{
    return destination != nullptr && source != nullptr ? std::strcpy(destination, source) : destination;
}

// As strncpy, a source of count characters or more leaves no terminator: "abcd" with count 4 fills
// four bytes and the caller must end the text.
char* StrnCpy(char* destination, const char* source, uint32_t count)
{
    return destination != nullptr && source != nullptr ? std::strncpy(destination, source, count) : destination;
}

int StrCmp(const char* a, const char* b)
{
    // A null on either side compares as equal, so 0 does not prove that both texts exist.
    return a != nullptr && b != nullptr ? std::strcmp(a, b) : 0;
}

uint32_t StrLen(const char* text)
{
    return text != nullptr ? uint32_t(std::strlen(text)) : 0;
}

// The names are the other way round on purpose: game code relies on it.
void StrUpper(char* text)
{
    // tolower is defined only for unsigned char values and EOF; without the cast, a byte of 0x80
    // or more would be passed as a negative number where char is signed.
    for (; text != nullptr && *text != 0; ++text)
        *text = char(std::tolower(static_cast<unsigned char>(*text)));
}

void StrLower(char* text)
{
    for (; text != nullptr && *text != 0; ++text)
        *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

// Null, text without a leading number and a real "0" all give 0, so the result cannot tell them
// apart.
int AtoI(const char* text)
{
    return text != nullptr ? std::atoi(text) : 0;
}

float AtoF(const char* text)
{
    return text != nullptr ? float(std::atof(text)) : 0.0f;
}

// The output has no capacity parameter, so the caller must provide room for the whole text and its
// terminator.
int VSPrintF(char* out, const char* format, va_list arguments)
{
    if (out == nullptr || format == nullptr)
        return 0;
    va_list copy;
    // Formatting uses up the list it reads. Working on a copy leaves the caller's own list where
    // it was.
    va_copy(copy, arguments);
    const int result = std::vsprintf(out, format, copy);
    va_end(copy);
    return result;
}

int SPrintF(char* out, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = VSPrintF(out, format, arguments);
    va_end(arguments);
    return result;
}

// --- 16-bit text --------------------------------------------------------------------------

char16_t* WStrCpy(char16_t* destination, const char16_t* source)
{
    // The extra character is the terminator, which length does not count. The two buffers must not
    // overlap.
    if (destination != nullptr && source != nullptr)
        WideTraits::copy(destination, source, WideTraits::length(source) + 1);
    return destination;
}

// As strncpy: at most count characters, the rest of count filled with 0.
char16_t* WStrnCpy(char16_t* destination, const char16_t* source, uint32_t count)
{
    if (destination == nullptr || source == nullptr)
        return destination;
    uint32_t i = 0;
    // The count is tested before the source is read, so a source without a terminator is fine if
    // it holds count characters. With count 5, "ab" gives a, b and three zeros; with count 2,
    // "abc" gives a and b and no terminator.
    for (; i < count && source[i] != 0; ++i)
        destination[i] = source[i];
    for (; i < count; ++i)
        destination[i] = 0;
    return destination;
}

int WStrCmp(const char16_t* a, const char16_t* b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    // Gives the difference of the first characters that differ, by code and not by any language's
    // order: "ab" against "abc" is 0 - 99 = -99.
    return int(*a) - int(*b);
}

uint32_t WStrLen(const char16_t* text)
{
    return text != nullptr ? uint32_t(WideTraits::length(text)) : 0;
}

// Unlike the 8-bit pair, the 16-bit pair does what its names say.
void WStrUpper(char16_t* text)
{
    for (; text != nullptr && *text != 0; ++text) {
        const char16_t c = *text;
        // 233 (é) becomes 201 (É). Code 255 (ÿ) lies outside the range and stays, as its capital
        // is not in Latin-1.
        if ((c >= u'a' && c <= u'z') || (c >= kLowerFirst && c <= kLowerLast && c != kDivideSign))
            *text = char16_t(c - kCaseStep);
    }
}

void WStrLower(char16_t* text)
{
    for (; text != nullptr && *text != 0; ++text) {
        const char16_t c = *text;
        if ((c >= u'A' && c <= u'Z') || (c >= kUpperFirst && c <= kUpperLast && c != kTimesSign))
            *text = char16_t(c + kCaseStep);
    }
}

// --- Formatting into caller buffers -------------------------------------------------------

// The formatted text with its terminator when it fits the capacity, and
// its count; 0 and out unchanged when it does not.
uint32_t CopyOut(char16_t* out, uint32_t capacity, const char16_t* text, uint32_t length)
{
    // Counts the terminator, so success is at least 1, even for an empty text, and 0 can only mean
    // failure. A text of 4 needs a capacity of 5.
    const uint32_t count = length + 1;
    if (count > capacity)
        return 0;
    WideTraits::copy(out, text, count);
    return count;
}

// Shared end of the functions that format a localised string. Capacity and result count 16-bit
// characters, not bytes.
uint32_t FormatInto(char16_t* out, uint32_t capacity, StringHandle string, uint32_t subString, bool narrowArgs,
                    va_list arguments)
{
    if (out == nullptr || gpHUDTxtMgrPtr == nullptr)
        return 0;
    GLFmtArgList list;
    // The arguments are collected before formatting, since the text manager takes the finished
    // list and not the va_list. Both calls must get the same string, sub-string and width flag, or
    // the list would not suit the text being formatted.
    list.Read(string, subString, narrowArgs, arguments);
    // Formatting goes to a buffer of fixed size first, so the caller's buffer stays untouched
    // until the full length is known.
    HUDTxtWork<char16_t> work(HUDTxtMgrBC::kFormatBufferChars);
    if (work.Get() == nullptr)
        return 0;
    const unsigned length = gpHUDTxtMgrPtr->FormatTextID(work.Get(), HUDTxtMgrBC::kFormatBufferChars, string, subString,
                                                         narrowArgs, false, list.Get(), nullptr);
    return CopyOut(out, capacity, work.Get(), length);
}

// Names for the narrowArgs flag. The W in a function name is no guide to it: FormatString passes
// kWideArgs, while FormatWString and its sub-string form pass kNarrowArgs.
constexpr bool kWideArgs = false;
constexpr bool kNarrowArgs = true;

uint32_t VFormatString(char16_t* out, uint32_t capacity, StringHandle string, va_list arguments)
{
    return FormatInto(out, capacity, string, 0, kWideArgs, arguments);
}

uint32_t FormatString(char16_t* out, uint32_t capacity, StringHandle string, ...)
{
    va_list arguments;
    va_start(arguments, string);
    const uint32_t result = VFormatString(out, capacity, string, arguments);
    va_end(arguments);
    return result;
}

uint32_t VFormatWString(char16_t* out, uint32_t capacity, StringHandle string, va_list arguments)
{
    return FormatInto(out, capacity, string, 0, kNarrowArgs, arguments);
}

uint32_t FormatWString(char16_t* out, uint32_t capacity, StringHandle string, ...)
{
    va_list arguments;
    va_start(arguments, string);
    const uint32_t result = VFormatWString(out, capacity, string, arguments);
    va_end(arguments);
    return result;
}

uint32_t VFormatWStringWithSubString(char16_t* out, uint32_t capacity, StringHandle string, uint32_t subString,
                                     va_list arguments)
{
    return FormatInto(out, capacity, string, subString, kNarrowArgs, arguments);
}

uint32_t FormatWStringWithSubString(char16_t* out, uint32_t capacity, StringHandle string, uint32_t subString, ...)
{
    // va_start must name the last fixed parameter, here subString and not string, or the arguments
    // would be read from the wrong place.
    va_list arguments;
    va_start(arguments, subString);
    const uint32_t result = VFormatWStringWithSubString(out, capacity, string, subString, arguments);
    va_end(arguments);
    return result;
}

uint32_t VFormatCharString(char16_t* out, uint32_t capacity, const char* format, va_list arguments)
{
    if (out == nullptr || format == nullptr || gpHUDTxtMgrPtr == nullptr)
        return 0;
    HUDTxtWork<char16_t> work(HUDTxtMgrBC::kFormatBufferChars);
    if (work.Get() == nullptr)
        return 0;
    // The format is passed directly and not by handle, so there is no string to look up and the
    // va_list goes straight in without a GLFmtArgList.
    const unsigned length =
        gpHUDTxtMgrPtr->FormatStrings(work.Get(), HUDTxtMgrBC::kFormatBufferChars, format, arguments);
    return CopyOut(out, capacity, work.Get(), length);
}

uint32_t FormatCharString(char16_t* out, uint32_t capacity, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const uint32_t result = VFormatCharString(out, capacity, format, arguments);
    va_end(arguments);
    return result;
}

// Copies only with room for one character more than the text; a missing
// string (packages answer an empty one) leaves an empty text, and nothing
// at all in a buffer of 0.
uint32_t GetUnformattedWString(char16_t* out, uint32_t capacity, StringHandle string)
{
    if (out == nullptr)
        return 0;
    const char16_t* text = HUDTxtMgrBC::GetLocalizedString(string, 0);
    if (text == nullptr || text[0] == 0) {
        if (capacity != 0)
            out[0] = 0;
        return 0;
    }
    const uint32_t count = uint32_t(WideTraits::length(text)) + 1;
    // Stricter than CopyOut: a text of three letters has a count of 4 and is refused at capacity
    // 4, accepted at 5. A refusal leaves the buffer as it was, while a missing string empties it,
    // though both return 0.
    if (capacity <= count)
        return 0;
    WideTraits::copy(out, text, count);
    return count;
}

// --- UTF-8 --------------------------------------------------------------------------------

// A buffer of 0 bytes gets nothing, not even the terminator.
void WideStringToUTF8(char* out, uint32_t capacity, const char16_t* text)
{
    if (out == nullptr || text == nullptr || capacity == 0)
        return;
    uint32_t written = 0;
    for (; *text != 0; ++text) {
        const char16_t c = *text;
        // Skipped ahead of the room test, so special characters neither take space nor end the
        // conversion.
        if (c >= kSpecialFirst && c <= kSpecialLast)
            continue;
        // Tested for the worst case whatever the character's size, so no character is cut in half.
        // A capacity of 6 holds three ASCII letters: the third starts at 2 (2 + 4 = 6), a fourth
        // would need 7.
        if (written + kUTF8Room > capacity)
            break;
        if (c < kOneByteEnd) {
            out[written++] = char(c);
        } else if (c < kTwoByteEnd) {
            // 0xE9 (é) gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out[written++] = char(kLeadTwo | c >> kSixBits);
            out[written++] = char(kFollow | (c & kLowSixMask));
        } else {
            // 0x20AC (the euro sign) gives 0xE2, 0x82, 0xAC: the top four bits, then six and six.
            out[written++] = char(kLeadThree | c >> kTwelveBits);
            out[written++] = char(kFollow | (c >> kSixBits & kLowSixMask));
            out[written++] = char(kFollow | (c & kLowSixMask));
        }
    }
    // There is room for this byte: each character had four bytes free and used at most three, and
    // a capacity of 0 has already returned.
    out[written] = 0;
}

// --- Format check -------------------------------------------------------------------------

bool IsLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The first letter from at, or the terminator.
unsigned FirstLetter(const char16_t* text, unsigned at)
{
    while (text[at] != 0 && !IsLetter(text[at]))
        ++at;
    return at;
}

// The next '%' from at, or the terminator.
unsigned NextPercent(const char16_t* text, unsigned at)
{
    while (text[at] != 0 && text[at] != u'%')
        ++at;
    return at;
}

// The text's specifiers against the expected ones, as written.
bool SpecifiersMatch(const char16_t* text, const char16_t* expected, bool strict)
{
    // i walks the text and j the expected specifiers, which stand back to back with no words
    // between them, as in "%d%s". Against that, "Hit %d of %s" matches.
    unsigned i = 0;
    unsigned j = 0;
    while (text[i] != 0) {
        if (text[i] != u'%') {
            ++i;
            continue;
        }
        // A doubled percent prints a percent sign and takes no argument, so it is not matched
        // against anything.
        if (text[i + 1] == u'%') {
            i += 2;
            continue;
        }
        // Also ends the check when the text has more specifiers than expected, as expected[j] is
        // then the terminator.
        if (expected[j] != u'%')
            return false;
        if (strict) {
            // Strict compares each character up to the next '%', so "%5d" fails against "%d". A
            // text that ends early fails on its terminator, which keeps m inside the text.
            unsigned k = j + 1;
            unsigned m = i + 1;
            for (; expected[k] != 0 && expected[k] != u'%'; ++k, ++m) {
                if (text[m] != expected[k])
                    return false;
            }
            i = m;
            j = k;
            continue;
        }
        // Loose compares only the first letter after '%', passing over flags, width and precision:
        // "%5d" and "%d" both give d.
        const unsigned m = FirstLetter(text, i + 1);
        const unsigned k = FirstLetter(expected, j + 1);
        if (text[m] == 0 || text[m] != expected[k])
            return false;
        i = m + 1;
        j = NextPercent(expected, k + 1);
    }
    // Anything left over means the text lacks a specifier that was expected.
    return expected[j] == 0;
}

// The special characters of the expected specifiers in the text, in order;
// with strict, one right after the other.
bool SpecialCharsMatch(const char16_t* text, const char16_t* expected, bool strict)
{
    unsigned count = 0;
    HUDTxtMgrBC::ConvertToSpecialCaracters(expected, count, nullptr);
    // The first call only counts. The count must be checked before the second call fills the fixed
    // array, and with none there is no first code to search for.
    if (count == 0 || count > GLAPIString::kMaxSpecialChars)
        return false;
    unsigned codes[GLAPIString::kMaxSpecialChars];
    HUDTxtMgrBC::ConvertToSpecialCaracters(expected, count, codes);
    for (unsigned start = 0; text[start] != 0; ++start) {
        if (text[start] != codes[0])
            continue;
        unsigned found = 1;
        for (unsigned i = start + 1; text[i] != 0 && found < count; ++i) {
            if (text[i] == codes[found])
                ++found;
            else if (strict)
                break;
        }
        if (found == count)
            return true;
        // Loose allows gaps, so if the codes cannot be found from the first match, a later start
        // with less text left cannot find them either. Strict goes on, since an unbroken run may
        // still come later.
        if (!strict)
            return false;
    }
    return false;
}

bool CheckStringFormat(const char16_t* text, const char16_t* expected, bool strict)
{
    if (text == nullptr || expected == nullptr)
        return false;
    // Either form is enough, so a text may carry printf-style specifiers or the special characters
    // that stand for them.
    return SpecifiersMatch(text, expected, strict) || SpecialCharsMatch(text, expected, strict);
}

uint32_t GenerateCRC(const char* text)
{
    return text != nullptr ? BUCRCGenerate(text) : 0;
}

} // namespace

// Slots are set by name, so the order here is free, and a function whose signature differs from
// its slot does not compile. A slot left out does compile, so each new one needs a line here.
void GLAPIString::InitAPI()
{
    mAPI.StrCpy = &StrCpy;
    mAPI.StrnCpy = &StrnCpy;
    mAPI.StrCmp = &StrCmp;
    mAPI.StrLen = &StrLen;
    mAPI.StrUpper = &StrUpper;
    mAPI.StrLower = &StrLower;
    mAPI.WStrCpy = &WStrCpy;
    mAPI.WStrnCpy = &WStrnCpy;
    mAPI.WStrCmp = &WStrCmp;
    mAPI.WStrLen = &WStrLen;
    mAPI.WStrUpper = &WStrUpper;
    mAPI.WStrLower = &WStrLower;
    mAPI.AtoI = &AtoI;
    mAPI.AtoF = &AtoF;
    mAPI.SPrintF = &SPrintF;
    mAPI.VSPrintF = &VSPrintF;
    mAPI.FormatString = &FormatString;
    mAPI.VFormatString = &VFormatString;
    mAPI.FormatWString = &FormatWString;
    mAPI.VFormatWString = &VFormatWString;
    mAPI.FormatCharString = &FormatCharString;
    mAPI.VFormatCharString = &VFormatCharString;
    mAPI.WideStringToUTF8 = &WideStringToUTF8;
    mAPI.CheckStringFormat = &CheckStringFormat;
    mAPI.GenerateCRC = &GenerateCRC;
    mAPI.GetUnformattedWString = &GetUnformattedWString;
    mAPI.FormatWStringWithSubString = &FormatWStringWithSubString;
    mAPI.VFormatWStringWithSubString = &VFormatWStringWithSubString;
}
