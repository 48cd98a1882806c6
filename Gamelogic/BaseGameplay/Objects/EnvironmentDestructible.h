// A breakable piece of static scenery whose collision lives in a collision
// material of a level environment (a fence, crates drawn as environment).
// Destroyed or exploded, it breaks its model into chunks, switches the
// material's collisions off and hides; a level respawn puts it back unless
// it was already broken at the last checkpoint.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLAPIPackage.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class EnvironmentDestructible : public BaseLogic {
public:
    // Construction arguments.
    static constexpr uint32_t kArgCollisionMaterial = 12;
    static constexpr uint32_t kArgExplodeEffect = 16; // link to {header, template name, bone name}
    static constexpr uint32_t kArgEnvironmentName = 20;
    static constexpr uint32_t kEffectTemplate = 12;
    static constexpr uint32_t kEffectBone = 16;

    static constexpr uint32_t kNoMaterial = 0xFFFFFFFFu;
    static constexpr uint32_t kGroupMask = 0x102000;
    static constexpr uint32_t kMaterialCollides = 1;
    static constexpr uint32_t kAllFlags = 0xFFFFFFFFu;
    static constexpr uint32_t kMsgDestroy = 0x430F7861u;
    static constexpr uint32_t kMsgExplode = 0x6B36D297u;
    static constexpr uint32_t kMsgCheckpointReached = 0x5D3D2690u;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310u;
    // To the section's level control: {0x80000001, u32 chunks made}.
    static constexpr uint32_t kMsgBroken = 0x92247594u;
    static constexpr uint32_t kBrokenSender = 0x80000001u;
    static constexpr float kBreakStrength = 10.0f;

    struct Broken_MsgData {
        uint32_t muiObject;
        uint32_t muiChunkCount;
    };

    explicit EnvironmentDestructible(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    void Explode(bool withEffect);

    bool IsBrokenAtCheckpoint() const { return mbBrokenAtCheckpoint; }
    uint32_t GetMaterialIndex() const { return muiMaterialIndex; }

private:
    void StartEffect();

    EnvironmentHandle mhEnvironment;
    uint32_t muiMaterialIndex = kNoMaterial;
    bool mbBrokenAtCheckpoint = false;
};
