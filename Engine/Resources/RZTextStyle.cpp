/*
 * Reads a text style from one record of 32-bit words and holds a reference to the font it names.
 * The spacing getters choose between the style's own value and that font's.
 */
#include "Engine/Resources/RZTextStyle.h"

#include <bit>

#include "Engine/Resources/RZChunkData.h"
#include "Engine/Resources/RZFont.h"
#include "Engine/Resources/RZResourceMgr.h"

BUPool<RZTextStyle, 16> RZTextStyle::sPool;

namespace {

constexpr float kColourScale = 1.0f / 255.0f;
constexpr uint32_t kByteMask = 0xFF;

} // namespace

RZTextStyle::Colour RZTextStyle::ColourFromARGB(uint32_t argb)
{
    Colour colour;
    // For 0x80FF0000, red is 255 / 255 = 1, green and blue are 0, and alpha is 128 / 255, about
    // 0.5.
    colour.r = static_cast<float>(argb >> 16 & kByteMask) * kColourScale;
    colour.g = static_cast<float>(argb >> 8 & kByteMask) * kColourScale;
    colour.b = static_cast<float>(argb & kByteMask) * kColourScale;
    colour.a = static_cast<float>(argb >> 24 & kByteMask) * kColourScale;
    return colour;
}

// Words: 0 flags, 1 font, 2-3 values, 4 first colour, 5-6 the third and
// fourth layout values, 7-8 the first and second, 9 second colour, 10-11
// values, 12 space factor.
void RZTextStyle::Load(LDChunk& chunk, BUStream& stream)
{
    LDChunk record;
    if (!chunk.ReadSub(record, stream))
        return;
    const unsigned int words = record.GetVersion() == kShortVersion ? kWords - 1 : kWords;
    if (!RZFits(record, stream, words, 4))
        return;
    // Zeroed so that a short record, which lacks word 12, gives a space factor of 0.
    uint32_t word[kWords] = {};
    for (unsigned int i = 0; i < words; ++i)
        word[i] = stream.ReadInt32();
    if (stream.Fail())
        return;
    // Done only once every word has been read, so a failed load leaves the previous style and font
    // in place.
    Unload();
    muiStyleFlags = word[0] & kStyleFlagsKept;
    // The lookup adds a reference, which Unload gives back.
    mpFont = static_cast<RZFont*>(gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_FONT, word[1], false));
    mauiValues[0] = word[2];
    mauiValues[1] = word[3];
    mFirstColour = ColourFromARGB(word[4]);
    mafLayout[2] = std::bit_cast<float>(word[5]);
    mafLayout[3] = std::bit_cast<float>(word[6]);
    mafLayout[0] = std::bit_cast<float>(word[7]);
    mafLayout[1] = std::bit_cast<float>(word[8]);
    mSecondColour = ColourFromARGB(word[9]);
    mauiTrailing[0] = word[10];
    mauiTrailing[1] = word[11];
    mfSpaceFactor = std::bit_cast<float>(word[12]);
}

void RZTextStyle::Unload()
{
    if (mpFont != nullptr)
        mpFont->Release();
    mpFont = nullptr;
}

float RZTextStyle::GetCharSpacing() const
{
    // A style without a font falls back to its own value even when the flag is clear.
    if ((muiStyleFlags & kOwnSpacing) != 0 || mpFont == nullptr)
        return mafLayout[2];
    return mpFont->GetCharSpacing();
}

float RZTextStyle::GetSpaceWidth() const
{
    if ((muiStyleFlags & kOwnSpaceWidth) != 0 || mpFont == nullptr)
        return mafLayout[3];
    return mpFont->GetSpaceWidth();
}
