// One photo subject: a thing in a loaded level that the photo mode can frame
// on the screen and match against the rules of the active photo challenges.
// A zone subject is framed from its zone objects, a box subject from two
// collision primitives of its object. The record holds its zones inline, so
// it is copied and posted byte for byte.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Util/InlineArray.h"

struct PhotoSubjectBaseData {
    static constexpr uint32_t kMaxZones = 4;
    static constexpr uint32_t kFrameWords = 5;
    static constexpr uint32_t kSpareWords = 2;
    static constexpr uint8_t kKindZone = 9;
    static constexpr uint8_t kNoIndex = 0xFF;

    // The zone objects outlining a zone subject; empty for other kinds.
    InlineArray<GameObjHandle, kMaxZones> mZones;
    // The photo mode's working space: the subject's frame on the screen
    // (minimum x, minimum y, maximum x, maximum y) in the first four.
    float mafFrame[kFrameWords] = {};
    uint8_t mbFlag = 0;
    GameObjHandle mhSubject = kNoGameObjHandle;
    // The frame's width and height are divided by these.
    float mfRatioX = 0.0f;
    float mfRatioY = 0.0f;
    uint32_t muiValueA = 0;
    uint32_t muiValueB = 0;
    uint32_t mauiSpare[kSpareWords] = {};
    uint16_t muiPackage = 0;
    uint8_t muiKind = 0;
    // Bone the subject is measured from.
    uint8_t muiBone = kNoIndex;
    // Collision primitives with the flags 0x200000 and 0x400000.
    uint8_t muiBox1 = kNoIndex;
    uint8_t muiBox2 = kNoIndex;
    uint8_t muiExtra = 0;
};
