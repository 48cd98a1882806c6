// The physics parameter block of a composite object (on the game object or
// on its geometry), its embedded damper table, and the shared physics
// settings block those objects choose their body settings from by physics
// type. All are read in place from package data.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"

namespace Enums {
// The physics type that selects an entry of the shared settings block.
enum ObjectPhysicType_e : uint32_t {};
} // namespace Enums

namespace ParamDescBlocks {

struct CompositeObjectDamperEntryArgs : BaseArgs {
    uint32_t muiGroupId;
    float mfDamping;
    // 1: the damper reply's flag is set.
    uint32_t muiMode;
};

struct CompositeObjectDamperTableArgs : BaseArgs {
    GLArgBlockArray<CompositeObjectDamperEntryArgs> mEntries;
    uint32_t muiEnabled;
    float mfDefaultDamping;
};

struct CompositeObjectPhysicParamsArgs : BaseArgs {
    // CRC-32 of "COMPOSITEOBJECTPHYSICPARAMS".
    static constexpr uint32_t kTypeId = 0x9C7079C5;
    static constexpr uint32_t kNoPrimitive = 0xFFFFFFFF;

    // Primitives to switch on; empty: all of them.
    GLArgArray<uint32_t> mPrimitives;
    uint32_t muiNamedPrimitive;
    uint32_t muiKeyPrimitive;
    Enums::ObjectPhysicType_e meType;
    // Bit numbers added to every primitive.
    GLArgArray<uint32_t> mDisableBits;
    GLArgArray<uint32_t> mObjectBits;
    GLArgArray<uint32_t> mEnvironmentBits;
    // Offset of the damper table, counted from this field.
    uint16_t muiDamperTableOffset;
    uint16_t muiPadding;
    uint32_t muiCollideEnvironment;
    uint32_t muiCollideObjects;
    uint32_t muiBodyFlag8;

    // The embedded damper table; null when it does not lie inside the block.
    const CompositeObjectDamperTableArgs* GetDamperTable() const;
};
// Fields sit where the data puts them: the block ends with byte 52's word.
static_assert(sizeof(CompositeObjectPhysicParamsArgs) == 56);

// One physics type's body settings, named by the field each one feeds.
struct CompositeObjectPhysicSettingsArgs : BaseArgs {
    // Set: body flags 0x82 rather than 0x80.
    uint32_t muiExtraBodyFlag;
    float mfFriction;
    float mfAngularDamping;
    float mfMass;
    float mfLinearDamping;
    float mfRestitutionYield;
    float mfRestitution;
    float mfLinearSleepSpeed;
    float mfAngularSleepSpeed;
    float mfTimeToSleep;
    // Spin of a debris chunk thrown off: minimum, maximum, degrees per second.
    float mafSpinRange[2];
    float mafGravity[3];
    // 1: the body never sleeps.
    uint32_t muiNeverSleeps;
};
// The never-sleeps word is the record's last, at byte 72.
static_assert(sizeof(CompositeObjectPhysicSettingsArgs) == 76);

struct CompositeObjectPhysicSettingsEntryArgs : BaseArgs {
    Enums::ObjectPhysicType_e meType;
    // Offset of the settings record, counted from this field.
    uint16_t muiSettingsOffset;
    uint16_t muiPadding;
};

struct CompositeObjectPhysicSettingsBlockArgs : BaseArgs {
    GLArgBlockArray<CompositeObjectPhysicSettingsEntryArgs> mEntries;
};

} // namespace ParamDescBlocks
