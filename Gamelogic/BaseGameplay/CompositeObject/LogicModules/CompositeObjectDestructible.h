// Makes a composite object breakable: hits lower its hit points, crossing a
// stage threshold breaks the current geometry into debris, swaps in the
// next geometry and fires the stage's actions, and at zero the object
// explodes (sound, deactivation, children and collisions off). Whether it
// was destroyed is kept across checkpoints.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/BaseGameplay/Objects/ReminderModule.h"

class CompositeObject;
struct HitData;

namespace ParamDescBlocks {

struct CompositeObjectDestructibleStageArgs : BaseArgs {
    uint32_t muiThreshold;
    GLArgBlockArray<GLActionArgs> mActions;
};

struct CompositeObjectDestructibleArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0x4BB519D8;

    uint32_t muiDeactivateOwner;
    GLArgArray<uint32_t> mImmuneHitTypes;
    uint32_t muiChildrenFollow;
    float mfDebrisValue;
    GLArgBlockArray<CompositeObjectDestructibleStageArgs> mStages;
    uint32_t muiHitPoints;
    uint32_t muiCombatTarget;
    uint32_t muiHeroDamage;
    uint32_t muiCollisionsOff;
    uint32_t muiReminder;
};

} // namespace ParamDescBlocks

class CompositeObjectDestructible : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectDestructibleArgs;

    enum State_e : uint32_t {
        STATE_EXPLODED = 0,
        STATE_COUNT = 1,
    };

    static constexpr uint32_t kMsgSetGeometry = 0xEBB59BD9; // ResourceHandle
    static constexpr uint32_t kMsgExplodeNow = 0x63909B0D;
    static constexpr uint32_t kMsgExploded = 0x2D6F054E; // posted to itself
    static constexpr uint32_t kActionExplode = 0x1391BD1B;
    static constexpr uint32_t kSoundBlock = 0xC425764F;
    static constexpr uint32_t kGroupCanBeHit = 0x20;
    static constexpr uint32_t kSavedDestroyed = 0xFFFFFFFFu;
    static constexpr uint32_t kSavedStanding = 0;
    // At most this many stages break for one loss.
    static constexpr uint32_t kMaxStages = 32;
    // The push of a hit: this much per point of damage, up to the cap.
    static constexpr float kfImpulsePerDamage = 15.0f;
    static constexpr float kfMaxImpulse = 30000.0f;
    static constexpr uint32_t kImpulseMode = 2;
    static constexpr uint32_t kSoundPriority = 255;

    // The reminder's set-up.
    static constexpr uint32_t kReminderMessage = 0xFFED253E;
    static constexpr uint32_t kReminderObject = 0x76A91B16;
    static constexpr float kfReminderDelay = 49.0f;

    explicit CompositeObjectDestructible(const Args* args);

    void OnModuleRegistered() override {}
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint32_t GetHitPoints() const { return muiRemaining; }
    const ReminderModule& GetReminder() const { return mReminder; }

private:
    void OnHit(const HitData& hit);
    void NextDestructionStage(uint32_t lost, bool forced);
    void AddHitImpulse(const HitData& hit);
    void EnterExploded(uint32_t previous);
    void ReleaseCombatTarget();
    void SetChildrenActive(bool on);
    void PlayExplosionSound();
    bool IsImmune(uint32_t type) const;
    bool IsExplodedOrAboutTo() const;
    CompositeObject* Owner() const;
    uint32_t Field(size_t offset) const;
    uint32_t Restore(uint8_t*& cursor);
    uint32_t Save(uint8_t*& cursor);

    const Args* mpArgs;
    uint32_t muiRemaining = 0;
    ReminderModule mReminder;
    GameObjHandle mhSelf;
};

uint32_t CompositeObjectDestructibleCreate(uint8_t* buffer, const BaseArgs* args);
