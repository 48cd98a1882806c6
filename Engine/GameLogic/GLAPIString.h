// The String family of the engine API (28 slots): null-safe wrappers of the
// C string functions for 8-bit and 16-bit text, localised strings formatted
// into caller buffers, 16-bit text to UTF-8, a check of format specifiers,
// and the engine's name hash. 16-bit text is char16_t throughout.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/Package/StringHandle.h"

// clang-format off
#define APIString_SLOTS(S)                                                                                             \
    S(char*, StrCpy, (char*, const char*))                                                                           \
    S(char*, StrnCpy, (char*, const char*, uint32_t))                                                                \
    S(int, StrCmp, (const char*, const char*))                                                                       \
    S(uint32_t, StrLen, (const char*))                                                                               \
    S(void, StrUpper, (char*))                                                                                       \
    S(void, StrLower, (char*))                                                                                       \
    S(char16_t*, WStrCpy, (char16_t*, const char16_t*))                                                              \
    S(char16_t*, WStrnCpy, (char16_t*, const char16_t*, uint32_t))                                                   \
    S(int, WStrCmp, (const char16_t*, const char16_t*))                                                              \
    S(uint32_t, WStrLen, (const char16_t*))                                                                          \
    S(void, WStrUpper, (char16_t*))                                                                                  \
    S(void, WStrLower, (char16_t*))                                                                                  \
    S(int, AtoI, (const char*))                                                                                      \
    S(float, AtoF, (const char*))                                                                                    \
    S(int, SPrintF, (char*, const char*, ...))                                                                       \
    S(int, VSPrintF, (char*, const char*, va_list))                                                                  \
    S(uint32_t, FormatString, (char16_t*, uint32_t, StringHandle, ...))                                              \
    S(uint32_t, VFormatString, (char16_t*, uint32_t, StringHandle, va_list))                                         \
    S(uint32_t, FormatWString, (char16_t*, uint32_t, StringHandle, ...))                                             \
    S(uint32_t, VFormatWString, (char16_t*, uint32_t, StringHandle, va_list))                                        \
    S(uint32_t, FormatCharString, (char16_t*, uint32_t, const char*, ...))                                           \
    S(uint32_t, VFormatCharString, (char16_t*, uint32_t, const char*, va_list))                                      \
    S(void, WideStringToUTF8, (char*, uint32_t, const char16_t*))                                                    \
    S(bool, CheckStringFormat, (const char16_t*, const char16_t*, bool))                                             \
    S(uint32_t, GenerateCRC, (const char*))                                                                          \
    S(uint32_t, GetUnformattedWString, (char16_t*, uint32_t, StringHandle))                                          \
    S(uint32_t, FormatWStringWithSubString, (char16_t*, uint32_t, StringHandle, uint32_t, ...))                      \
    S(uint32_t, VFormatWStringWithSubString, (char16_t*, uint32_t, StringHandle, uint32_t, va_list))
// clang-format on
GLAPI_DECLARE_TABLE(APIString, APIString_SLOTS)

inline constexpr char APIStringName[] = "String";

// Gives the text slots their family name and table. Each formatting slot has a twin with a V in
// front that takes a va_list, for callers that are variadic themselves. For the slots that fill a
// 16-bit buffer, the capacity counts characters and the result includes the terminator: a
// formatted "Hello" returns 6, and 0 means that no text was delivered. WideStringToUTF8 differs on
// both points, as its capacity is in bytes and it returns nothing, so a shortened text is not
// reported.
class GLAPIString : public GLBaseAPI_t<APIString, APIStringName> {
public:
    // Kept by hand beside the slot list so that the assertion below can compare the two. Adding a
    // slot means three changes together: the entry in the list, this number, and the assignment in
    // InitAPI. The compiler insists on the second but does not notice when the third is forgotten.
    static constexpr unsigned kPlatformSlotCount = 28;
    static_assert(APIString::kSlotCount == kPlatformSlotCount);

    // CheckStringFormat compares at most this many specifiers by their
    // special characters.
    static constexpr unsigned kMaxSpecialChars = 11;

    // Stores the address of one function in each of the 28 slots of the inherited mAPI. It
    // allocates nothing and reads no other state, so calling it again just writes the same
    // addresses.
    void InitAPI() override;
};

// The way in for callers, as the functions behind the slots are private to their source file. It
// is null until set, so code that runs early must not call through it.
extern APIString* gpAPIString;
