// Turns one bone of a composite object, a rotor, at a nominal speed. Web
// hits that are still active each cost a fixed amount of speed; at zero the
// rotor gets stuck and shakes for a while, then spins up again or dies. The
// speed as a ratio of the nominal one drives the rotor sound's parameter
// and a five-level ladder of action lists.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/Common/Audio/VariableSFX.h"
#include "Gamelogic/Main/Util/StaticArray.h"

namespace ParamDescBlocks {

// Read field by field at the offsets of the module.
struct CompositeObjectReactorArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0xFBF33D58;
};

} // namespace ParamDescBlocks

class CompositeObjectReactor : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectReactorArgs;

    enum State_e : uint32_t {
        STATE_SPINNING = 0,
        STATE_STUCK = 1,
        STATE_SPINUP = 2,
        STATE_DEAD = 3,
        STATE_COUNT = 4,
    };

    static constexpr uint32_t kMaxActiveHits = 20;
    static constexpr uint32_t kTopLevel = 4;
    // A hit counts when its code says it came from a web.
    static constexpr uint32_t kWebHitCode = 9;

    static constexpr uint32_t kMsgCountHit = 0xEA16B4F9;
    static constexpr uint32_t kMsgSetBlocked = 0x239CBC23; // u8
    static constexpr uint32_t kMsgSpinUp = 0x28A8944B;
    static constexpr uint32_t kMsgDie = 0x4B54BD53;
    static constexpr uint32_t kMsgGetBone = 0x63C605CB; // u32 out
    static constexpr uint32_t kActionSetBlocked = 0xA64B072B;
    static constexpr uint32_t kActionDie = 0xDE51476E;
    static constexpr uint32_t kActionSpinUp = 0x0D507591;
    // To the parent object.
    static constexpr uint32_t kMsgParentStuck = 0xF148A7E9;
    static constexpr uint32_t kMsgParentSpinUp = 0xB017CD02;
    static constexpr uint32_t kGroupCanBeHit = 0x20;

    // Argument fields.
    static constexpr size_t kArgNominalSpeed = 12;
    static constexpr size_t kArgLossPerHit = 16;
    static constexpr size_t kArgHitDuration = 20;
    static constexpr size_t kArgStuckTime = 24;
    static constexpr size_t kArgSpinUpTime = 28;
    static constexpr size_t kArgStopList = 32;
    static constexpr size_t kArgSpinUpList = 36;
    static constexpr size_t kArgSoundRecord = 40;
    static constexpr size_t kArgBackwardList = 44;
    static constexpr size_t kArgDeathList = 48;
    static constexpr size_t kArgBone = 52;
    static constexpr size_t kArgForwardTime = 56;
    static constexpr size_t kArgShakeSpeed = 60;
    static constexpr size_t kArgBackwardTime = 64;
    static constexpr size_t kArgHitList = 72;
    static constexpr size_t kArgLevel3List = 76;
    static constexpr size_t kArgLevel2List = 80;
    static constexpr size_t kArgLevel1List = 84;
    static constexpr size_t kArgLevel4List = 88;
    static constexpr size_t kArgThreshold1 = 112;
    static constexpr size_t kArgThreshold2 = 116;
    static constexpr size_t kArgThreshold3 = 120;
    static constexpr size_t kArgSpinUpAtActivation = 128;
    static constexpr size_t kArgNotifyParent = 132;

    explicit CompositeObjectReactor(const Args* args);
    ~CompositeObjectReactor() override;

    void OnModuleRegistered() override {}
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    float GetSpeed() const { return mfSpeed; }
    float GetRatio() const { return mfRatio; }
    uint32_t GetLevel() const { return muiLevel; }
    uint32_t GetActiveHitCount() const { return mActiveHits.GetCount(); }
    uint32_t GetBone() const { return muiBone; }
    const VariableSFX& GetSound() const { return mSound; }

private:
    void EnterSpinning(uint32_t previous);
    void UpdateSpinning(float dt);
    void EnterStuck(uint32_t previous);
    void UpdateStuck(float dt);
    void EnterSpinUp(uint32_t previous);
    void UpdateSpinUp(float dt);
    void EnterDead(uint32_t previous);

    void SetUpSound();
    void TurnBone(float dt);
    void HandleHit(bool withoutActions);
    void SetRatio(float ratio);
    void CheckTriggers();
    void EnterLevel(uint32_t level);
    void Fire(size_t list) const;
    void NotifyParent(uint32_t id) const;
    float Float(size_t offset) const;
    uint32_t Word(size_t offset) const;

    const Args* mpArgs;
    uint32_t muiBone;
    float mfSpeed = 0.0f;
    float mfStateTimer = 0.0f;
    float mfStuckTimer = 0.0f;
    uint8_t mucShakeForward = 1;
    uint8_t mucSoundStarted = 0;
    VariableSFX mSound;
    // Seconds each active hit stays active, 0 for ever.
    StaticArray<float, kMaxActiveHits> mActiveHits;
    float mfRatio = 0.0f;
    uint32_t muiLevel = 0;
    uint8_t mucBlocked = 0;
};

uint32_t CompositeObjectReactorCreate(uint8_t* buffer, const BaseArgs* args);
