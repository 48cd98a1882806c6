/*
 * Turns an argument record into the timings, style words and alpha of a screen fade, reading each
 * field at a fixed byte offset.
 */
#include "Gamelogic/Common/Cutscene/CutsceneTransitionData.h"

#include "Engine/GameLogic/BaseArgs.h"

namespace {

// Word 3 of the record (its first field after the header) onwards.
constexpr size_t kFadeInOffset = 12;
constexpr size_t kHoldOffset = 16;
constexpr size_t kFadeOutOffset = 20;
constexpr size_t kStyleOffset = 24;
constexpr size_t kAlphaOffset = 36;

} // namespace

CutsceneTransitionData CutsceneTransitionData::FromRecord(const BaseArgs* record)
{
    CutsceneTransitionData data;
    // Without a record the result is a fade of zero length with alpha 1.
    if (record == nullptr)
        return data;
    data.mfFadeIn = record->ReadField<float>(kFadeInOffset, data.mfFadeIn);
    data.mfHold = record->ReadField<float>(kHoldOffset, data.mfHold);
    data.mfFadeOut = record->ReadField<float>(kFadeOutOffset, data.mfFadeOut);
    // Reads the words at 24, 28 and 32, which end just before the alpha at 36.
    for (uint32_t i = 0; i < 3; ++i)
        data.mauiStyle[i] = record->ReadField<uint32_t>(kStyleOffset + i * sizeof(uint32_t), 0);
    data.mfAlpha = record->ReadField<float>(kAlphaOffset, data.mfAlpha);
    return data;
}
