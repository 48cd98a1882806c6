// The game's holder of one cue play record, built from the play's values in
// one expression; the record's two fixed words keep their defaults.
#pragma once

#include <cstdint>

#include "Engine/Animation/ANParamRecords.h"

struct AnimCuePlay : AnimCuePlayParams {
    AnimCuePlay(ResourceHandle resource, uint32_t flags = 0, uint8_t transition = 0, float transitionDuration = 0.0f,
                float startTime = 0.0f, float speed = 1.0f, float weight = 1.0f,
                uint32_t lastWord = kDefaultTransitionFlags)
    {
        muiFlags = flags;
        muiCue = resource;
        mfStartTime = startTime;
        mfSpeed = speed;
        mfWeight = weight;
        mucTransition = transition;
        mfTransitionTime = transitionDuration;
        muiTransitionFlags = lastWord;
    }
};
static_assert(sizeof(AnimCuePlay) == sizeof(AnimCuePlayParams));
