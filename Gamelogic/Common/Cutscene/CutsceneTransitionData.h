// A fade through the transition screen: fade-in, hold and fade-out times,
// three colour and style words and an alpha. Read from words 3 to 9 of a
// parameter block (or of an animation event's record).
#pragma once

#include <cstdint>

struct BaseArgs;

struct CutsceneTransitionData {
    static constexpr float kDefaultAlpha = 1.0f;

    float mfFadeIn = 0.0f;
    float mfHold = 0.0f;
    float mfFadeOut = 0.0f;
    uint32_t mauiStyle[3] = {};
    float mfAlpha = kDefaultAlpha;

    // From the record's words 3 to 9; fields the record does not hold keep
    // their defaults.
    static CutsceneTransitionData FromRecord(const BaseArgs* record);

    float GetTotalTime() const { return mfFadeIn + mfHold + mfFadeOut; }
};
