// Stand-in: the multi-material manager's handle and request records, as the
// effect actions need them, until the manager itself is built.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

// Start an intro-loop-outro sequence on a material of a 3D object.
struct MultiMaterialsInfo {
    GameObjHandle mhObject;
    uint32_t muiMaterial;
    uint32_t muiIntro;
    uint32_t muiLoop;
    uint32_t muiOutro;
    // -100: endless.
    float mfLoopTime;
    uint32_t muiLooping;
};

// Stop looping the material's sequence and play its outro.
struct MultiMaterialsRemoveInfo {
    GameObjHandle mhObject;
    uint32_t muiMaterial;
};

class FXMultiMaterialsManagerStandIn {
public:
    static constexpr uint32_t kMsgAdd = 0xED5C9CE8;    // MultiMaterialsInfo
    static constexpr uint32_t kMsgRemove = 0x976A6DFD; // MultiMaterialsRemoveInfo

    static GameObjHandle GetHandle() { return smuiMyHandle; }

    // Set by the first manager made; tests set it by hand.
    static inline GameObjHandle smuiMyHandle = kNoGameObjHandle;
};
