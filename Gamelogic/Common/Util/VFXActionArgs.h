// Field offsets of the effect action records that level action lists fire
// at the effect manager, counted from the record start (the first 12 bytes
// are the common header). A name field of -1 marked "acting" means the
// object that fired the action.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"

namespace ParamDescBlocks {

struct FXKillObjActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0x08C47F6A;
    static constexpr size_t kObject = 12; // -1: acting
    static constexpr size_t kWithChildren = 16;
};

struct FXMoveObjActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0xF750B2D2;
    static constexpr size_t kObject = 12; // -1: acting
    // An array holding one FXPositionArgs.
    static constexpr size_t kPosition = 16;
};

// One further object of FXActivateObjActionArgs' list.
struct FXActivateObjEntryArgs : BaseArgs {
    static constexpr size_t kActivate = 12;
    static constexpr size_t kObject = 16;
    static constexpr uint32_t kSize = 20;
};

struct FXActivateObjActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0x81BC71C8;
    static constexpr size_t kActivate = 12;
    static constexpr size_t kObject = 16;
    // An array of FXActivateObjEntryArgs.
    static constexpr size_t kList = 20;
    // With kObject -1: the acting object is the main target.
    static constexpr size_t kUseActing = 24;
};

struct FXKillEmitterCopyActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0xF04E57E6;
    static constexpr size_t kGroupId = 12;
    static constexpr size_t kSource = 16; // an emitter
    static constexpr size_t kMatchInstance = 20;
    static constexpr size_t kInstance = 24; // -1: acting
    static constexpr size_t kRemove = 28;
};

// The records of the actions on the copies a template left on a parent.
struct FXSpawnedObjActionArgs : BaseArgs {
    static constexpr size_t kTemplate = 12;
    static constexpr size_t kParent = 16; // -1: acting
    static constexpr size_t kBone = 20;
};

struct FXKillSpawnedObjActionArgs : FXSpawnedObjActionArgs {
    static constexpr uint32_t kId = 0xD2CFD0CD;
    static constexpr size_t kRemove = 24;
};

struct FXDetachSpawnedObjActionArgs : FXSpawnedObjActionArgs {
    static constexpr uint32_t kId = 0x962DCFAB;
};

// Its template, parent and bone sit one word later than the others'.
struct FXKillSpawnedFXEmitterActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0x5D8758D5;
    static constexpr size_t kImmediate = 12;
    static constexpr size_t kTemplate = 16;
    static constexpr size_t kParent = 20;
    static constexpr size_t kBone = 24;
    // The copies get the record's first bytes, up to and with kImmediate.
    static constexpr uint32_t kPayloadSize = 16;
};

struct FXStopSpawnedFXEmitterActionArgs : FXSpawnedObjActionArgs {
    static constexpr uint32_t kId = 0xD15F8DEC;
};

struct FXStartSpawnedFXEmitterActionArgs : FXSpawnedObjActionArgs {
    static constexpr uint32_t kId = 0x440A8287;
};

struct FXActivateMotionTrailActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0x875F8595;
    static constexpr size_t kTrail = 12;
    static constexpr size_t kEnable = 16;
    static constexpr size_t kObject = 20; // a 3D object; -1: acting
    static constexpr size_t kPause = 24;
};

struct FXActivateMotionTrailsActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0x13281E9B;
    static constexpr size_t kObject = 12; // a 3D object; -1: acting
    static constexpr size_t kEnable = 16;
    static constexpr size_t kPause = 20;
};

// Offsets 12 to 75 are a decal record (FXDecalArgs) in place.
struct FXCreateDecalActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0x15C89FA3;
    static constexpr size_t kObject = 76; // -1: acting
};

struct FXCreateLayeredDecalActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0x5287040C;
    // A parameter-block resource whose block 0 holds the layers.
    static constexpr size_t kLayers = 12;
    static constexpr size_t kObject = 16; // -1: acting
    // The array of decal records inside block 0.
    static constexpr size_t kBlockLayers = 12;
};

struct FXPlayMatAnimActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0x5B65D6FC;
    static constexpr size_t kObject = 12; // -1: acting
    static constexpr size_t kFlags = 16;
    static constexpr size_t kAnimation = 20;
    static constexpr size_t kMaterial = 24;
};

struct FXStopMatAnimActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0xDEEECB9C;
    static constexpr size_t kObject = 12; // -1: acting
    static constexpr size_t kMaterial = 16;
};

struct FXSetMatAnimTimeScaleActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0x43ABC8AD;
    static constexpr size_t kScale = 12;  // 0: nothing
    static constexpr size_t kObject = 16; // -1: acting
    static constexpr size_t kMaterial = 20;
};

struct FXSetMatColorActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0x33751EDF;
    static constexpr size_t kColor = 12;  // four floats
    static constexpr size_t kObject = 28; // a 3D object; -1: acting
};

struct FXSwapMatActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0x6277D0A8;
    static constexpr size_t kMaterialA = 12;
    static constexpr size_t kMaterialB = 16;
    static constexpr size_t kObject = 20; // -1: acting
};

struct FXStartEnvMatAnimActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0x6A2B3231;
    static constexpr size_t kFlags = 12;
    static constexpr size_t kEnvironment = 16;
    static constexpr size_t kMaterial = 20;
    static constexpr size_t kAnimation = 24;
};

struct FXStopEnvMatAnimActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0x0687D594;
    static constexpr size_t kEnvironment = 12;
    static constexpr size_t kMaterial = 16;
};

struct FXEnvSwapMatActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0x9A7CD11B;
    static constexpr size_t kMaterialA = 12;
    static constexpr size_t kMaterialB = 16;
    static constexpr size_t kEnvironment = 20; // -1: nothing
};

struct FXSetTimeScaleActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0xA8695FB4;
    static constexpr size_t kScale = 12;
    // Passed on as the request's priority word.
    static constexpr size_t kPriority = 16;
    static constexpr size_t kSlowMotion = 20;
    static constexpr size_t kDuration = 24;
    static constexpr size_t kBlendIn = 28;
    static constexpr size_t kBlendOut = 32;
};

struct FXStartCamShakeActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0xCABE91D4;
    static constexpr size_t kFirst = 12;
    static constexpr size_t kSecond = 16;
    static constexpr size_t kThird = 20;
    static constexpr size_t kFourth = 24;
};

struct FXStopCamShakeActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0xB2BA9ABA;
    static constexpr size_t kFirst = 12;
    static constexpr size_t kSecond = 16;
    static constexpr size_t kThird = 20;
};

struct FXStartCamShakeByDistanceActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0x3A2C82F1;
    static constexpr size_t kSource = 12; // -1: the player's object
    static constexpr size_t kTarget = 16; // -1: acting
    static constexpr size_t kValue20 = 20;
    static constexpr size_t kValue24 = 24;
    static constexpr size_t kValue28 = 28;
    static constexpr size_t kValue32 = 32;
    static constexpr size_t kValue36 = 36;
    static constexpr size_t kValue40 = 40;
    static constexpr size_t kValue44 = 44;
    static constexpr size_t kSourceBone = 48;
    static constexpr size_t kTargetBone = 52;
    static constexpr size_t kValue56 = 56;
};

struct FXStartMultiMaterialActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0xBCC05FA8;
    static constexpr size_t kUseActing = 12;
    static constexpr size_t kObject = 16; // a 3D object
    static constexpr size_t kAnimationA = 20;
    static constexpr size_t kAnimationB = 24;
    static constexpr size_t kAnimationC = 28;
    static constexpr size_t kMaterial = 32;
    static constexpr size_t kValue = 36; // 0: kDefaultValue
    static constexpr float kDefaultValue = -100.0f;
};

struct FXStopMultiMaterialActionArgs : BaseArgs {
    static constexpr uint32_t kId = 0xC4C454C6;
    static constexpr size_t kObject = 12; // a 3D object
    static constexpr size_t kUseActing = 16;
    static constexpr size_t kMaterial = 20;
};

} // namespace ParamDescBlocks
