// Hit points and animated reactions for a composite object: every hit plays
// a hurt or hit animation, costs hit points and fires the hit actions, and
// crossing a life threshold fires that threshold's actions. Nothing breaks
// and nothing is saved.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

namespace ParamDescBlocks {

struct CompositeObjectHittableThresholdArgs : BaseArgs {
    uint32_t muiThreshold;
    GLArgBlockArray<GLActionArgs> mActions;
};

struct CompositeObjectHittableArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0xA1A1E465;

    uint32_t muiHitPoints;
    GLArgBlockArray<GLActionArgs> mHitActions;
    GLArgBlockArray<CompositeObjectHittableThresholdArgs> mThresholds;
    uint32_t muiHurtAnim;
    uint32_t muiHitAnim;
    uint32_t muiIdleAnim;
    uint32_t muiSetUpTreeAtActivation;
};

} // namespace ParamDescBlocks

class CompositeObjectHittable : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectHittableArgs;

    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_UNUSED = 1,
        STATE_HURT = 2,
        STATE_COUNT = 3,
    };

    static constexpr uint32_t kActionEnable = 0xBE4650ED;
    static constexpr uint32_t kActionDisable = 0x3B20E25C;
    static constexpr uint32_t kGroupCanBeHit = 0x20;
    // At most this many thresholds fire for one hit.
    static constexpr uint32_t kMaxThresholds = 32;
    static constexpr float kfHurtTime = 1.0f;

    // Cues, and the tree the module's own object plays.
    static constexpr uint32_t kCueHurt = 0x203EE6B1;
    static constexpr uint32_t kCueHit = 0x54D50381;
    static constexpr uint32_t kCueTree = 0x5E26D394;
    static constexpr uint32_t kTreeAnim = 0xA1A1E465;

    explicit CompositeObjectHittable(const Args* args);

    void OnModuleRegistered() override {}
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint32_t GetHitPoints() const { return muiHitPoints; }
    bool IsHurt() const { return mucHurt != 0; }
    uint32_t GetTimer() const { return muiTimer; }

private:
    void EnterIdle(uint32_t previous);
    void EnterHurt(uint32_t previous);
    void OnHit(int32_t damage);
    void HandleLifeLost(uint32_t lost);
    void FireList(const GLArgBlockArray<GLActionArgs>& list) const;
    bool HasAnyAnim() const;
    void SetUpTree();
    void PlayAnim(uint32_t cue, ResourceHandle anim, uint32_t mode, uint8_t transition, float blend);
    uint32_t Field(size_t offset) const;

    const Args* mpArgs;
    ResourceHandle muiHurtAnim;
    ResourceHandle muiHitAnim;
    ResourceHandle muiIdleAnim;
    AnimTreeHelper mAnimTree;
    uint32_t muiTimer;
    uint8_t mucHurt = 0;
    uint32_t muiHitPoints;
};

uint32_t CompositeObjectHittableCreate(uint8_t* buffer, const BaseArgs* args);
