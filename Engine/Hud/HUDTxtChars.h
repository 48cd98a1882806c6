// The text manager's character codes, string-handle fields and scratch
// blocks, shared by its formatting and layout files.
#pragma once

#include <cstdint>

#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Package/StringHandle.h"

namespace HUDTxtChars {

// Markup.
inline constexpr char16_t kPushColour = 0xE002;
inline constexpr unsigned kPushColourParams = 4;
inline constexpr char16_t kPopColour = 0xE003;
inline constexpr char16_t kPushAlternate = 0xE004;
inline constexpr char16_t kPopAlternate = 0xE005;
inline constexpr char16_t kRaise = 0xE00C;
inline constexpr char16_t kRaiseByFont = 0xE00D;
// Placeholders.
inline constexpr char16_t kPlaceChar = 0xE006;
inline constexpr char16_t kPlaceString = 0xE007;
inline constexpr char16_t kPlaceInt = 0xE008;
inline constexpr char16_t kPlaceFloat = 0xE009;
inline constexpr char16_t kPlaceFloatWidth = 0xE00A;
inline constexpr char16_t kPlaceNarrowString = 0xE00B;
inline constexpr char16_t kPlaceZeroInt = 0xE00F;
inline constexpr char16_t kPlaceWidthInt = 0xE010;
inline constexpr char16_t kPlaceZeroFloat = 0xE011;
inline constexpr char16_t kPlaceStringHandle = 0xE012;

// Whether a character is a placeholder, and whether the character after it
// is its width and precision rather than text.
inline bool IsPlaceholder(char16_t c)
{
    return (c >= kPlaceChar && c <= kPlaceNarrowString) || (c >= kPlaceZeroInt && c <= kPlaceStringHandle);
}

inline bool TakesParameter(char16_t c)
{
    return c == kPlaceFloatWidth || c == kPlaceZeroInt || c == kPlaceWidthInt || c == kPlaceZeroFloat;
}

// Characters of the private-use area a printed character never becomes.
inline constexpr char16_t kPrivateFirst = 0xE000;
inline constexpr char16_t kPrivateLast = 0xF8FF;
inline constexpr char16_t kTagMark = u'\\';
inline constexpr char16_t kTab = u'\t';
inline constexpr char16_t kNewline = u'\n';
inline constexpr char16_t kSpace = u' ';

// String handles: 0 and -1 none, below this a global string, from it a
// package string (package bits 20+, table 16-19, index 0-15).
inline constexpr StringHandle kNoString = 0xFFFFFFFFu;
inline constexpr StringHandle kFirstPackageString = 0x100000;
inline constexpr unsigned kPackageShift = 20;
inline constexpr unsigned kTableShift = 16;
inline constexpr uint32_t kTableMask = 0xF;
inline constexpr uint32_t kIndexMask = 0xFFFF;

inline bool IsPackageString(StringHandle handle)
{
    return handle >= kFirstPackageString && handle != kNoString;
}

// Whether a character (other than the parameters of U+E002 and U+E004,
// counted with their markup) produces a glyph record.
inline bool ProducesGlyph(char16_t c)
{
    if (c == kTab || c == kNewline || c == kSpace || c == 0)
        return false;
    if (c >= kPushColour && c <= 0xE00D)
        return false;
    return !(c >= kPlaceZeroInt && c <= kPlaceStringHandle);
}

} // namespace HUDTxtChars

// A block of the calling thread's work buffer, given back when it goes out
// of scope (blocks are taken and given back in reverse order).
template <class T>
class HUDTxtWork {
public:
    explicit HUDTxtWork(unsigned count)
        : mWork(MTThreadMgr::GetThreadData()->mWorkBuffer), muiBytes(count * sizeof(T)),
          mpBlock(static_cast<T*>(mWork.Get(muiBytes)))
    {
    }
    ~HUDTxtWork() { mWork.Free(muiBytes, mpBlock, 1); }
    HUDTxtWork(const HUDTxtWork&) = delete;
    HUDTxtWork& operator=(const HUDTxtWork&) = delete;

    T* Get() const { return mpBlock; }

private:
    MMWorkBuffer& mWork;
    unsigned muiBytes;
    T* mpBlock;
};
