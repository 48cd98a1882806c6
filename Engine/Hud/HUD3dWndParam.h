// The 3D parameter record exchanged with the engine API (object, scale,
// projection centre, reserved scale, field of view), and the record the
// window chunk's 3D attribute becomes: the same and the object's name hash.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct HUD3dWndParam {
    static constexpr uint32_t kTag = 0xC3D40007u;
    static constexpr uint32_t kSize = 40;

    uint32_t uiTag = kTag;
    uint32_t uiSize = kSize;
    GameObjHandle hObject = kNoGameObjHandle;
    float afScale[3] = {1.0f, 1.0f, 1.0f};
    // Where the projection's centre falls in the window, in fractions.
    float afCentre[2] = {0.5f, 0.5f};
    // Carried through records and copies; not read when drawing.
    float fReservedScale = 1.0f;
    // Radians; 0 is an orthographic projection.
    float fFov = 0.0f;
};

static_assert(sizeof(HUD3dWndParam) == HUD3dWndParam::kSize, "the record is read and written as it stands");

struct HUD3dWndLoadParam : HUD3dWndParam {
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    uint32_t uiObjectCRC = kNoName;
};

static_assert(sizeof(HUD3dWndLoadParam) == 44, "the load record is the record and a name hash");
