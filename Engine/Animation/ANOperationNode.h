// One animation call recorded during the animation update, replayed after
// it: the operation, its arguments, copies of its parameter record and of
// the array that record points to, the object, and the cue or blender it
// selects.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

enum ANOperations_e : uint8_t {
    ANOP_TREE_INITIALIZE_FROM_RESOURCE_ID = 1,
    ANOP_ANIM_CUE_PLAY = 2,
    ANOP_ANIM_CUE_STOP = 3,
    ANOP_ANIM_CUE_PAUSE = 4,
    ANOP_ANIM_CUE_SET_ADD_FACTOR = 5,
    ANOP_ANIM_CUE_SET_TIME = 6,
    ANOP_ANIM_CUE_SET_SPEED = 7,
    ANOP_BLENDER_SET_UPDATE_CHILDREN = 8,
    ANOP_BLENDER_SET_MOVE_CHILDREN = 9,
    ANOP_BLENDER_SET_BLEND_MODE = 10,
    ANOP_BLENDER_SET_FADE = 11,
    ANOP_ANIM_CUE_SET_ADD_FADE = 12,
    ANOP_ANIM_CUE_CHANGE_FLAGS = 13,
    ANOP_ANIM_CUE_UPDATE_TARGET = 14,
    ANOP_ANIM_CUE_ALL_STOP = 15,
    ANOP_ANIM_CUE_ALL_SET_SPEED = 16,
};

struct ANOperationNode {
    static constexpr uint32_t kNoSelector = 0xFFFFFFFFu;

    uint8_t mucCode = 0;
    uint32_t muiIntArg = 0;
    uint32_t muiZero = 0;
    float mfFloatArg = 0.0f;
    void* mpParams = nullptr;
    void* mpArray = nullptr;
    GameObjHandle muiObject = 0;
    uint32_t muiSelectorTag = kNoSelector;
    uint32_t muiSelectorTree = 0;
    uint32_t muiSelectorName = 0;
};
