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
    // Frame flags.
    static constexpr uint8_t kFlagInFrame = 0x1;
    static constexpr uint8_t kFlagFullyVisible = 0x2;
    static constexpr uint8_t kFlagReported = 0x4;
    static constexpr uint8_t kFlagWellFramed = 0x8;
    static constexpr uint8_t kKindZone = 9;
    static constexpr uint8_t kNoIndex = 0xFF;

    // The zone objects outlining a zone subject; empty for other kinds.
    InlineArray<GameObjHandle, kMaxZones> mZones;
    // The photo mode's working space: the subject's frame on the screen
    // (minimum x, minimum y, maximum x, maximum y) in the first four, then
    // the squared distance of its nearest point from the camera lens.
    float mafFrame[kFrameWords] = {};
    // Frame flags (kFlag...); the reported bit belongs to the subject.
    uint8_t mbFlag = 0;
    GameObjHandle mhSubject = kNoGameObjHandle;
    // The frame's width and height are divided by these: the screen share
    // that counts as big enough.
    float mfRatioX = 0.0f;
    float mfRatioY = 0.0f;
    // The visible share needed to count as fully visible, and the reach,
    // stored as the bits of floats.
    uint32_t muiValueA = 0;
    uint32_t muiValueB = 0;
    // Written by the photo mode: the visible share, and the squared distance
    // of the frame's centre from the screen's.
    float mfVisibility = 0.0f;
    float mfCentreDistance = 0.0f;
    uint16_t muiPackage = 0;
    uint8_t muiKind = 0;
    // Bone the subject is measured from.
    uint8_t muiBone = kNoIndex;
    // Collision primitives with the flags 0x200000 (the box tested for
    // visibility) and 0x400000 (the box that gives the frame).
    uint8_t muiBox1 = kNoIndex;
    uint8_t muiBox2 = kNoIndex;
    // Fully visible in the previous judged frame.
    uint8_t mbWasFullyVisible = 0;
};
