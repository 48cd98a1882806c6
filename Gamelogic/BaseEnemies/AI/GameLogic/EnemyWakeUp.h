// What an enemy does when it first notices the hero: it looks at him for a
// delay that grows with the distance he was seen at, then becomes aware of
// him or, when he has meanwhile vanished, stands confused. An aware enemy
// with squad mates may warn them once per squad, pointing its lamp at a hero
// out of reach or waving a signal at a far one. It also forgets the hero
// and starts a scan when he escapes by web rush.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/BaseGameplay/Helper/AimHelper.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BaseEnemy;

class EnemyWakeUp : public BaseEnemyModule {
public:
    enum State_e : uint32_t {
        STATE_WAKING_UP = 0,
        STATE_CONFUSED = 1,
        STATE_ALERT_SIGNAL_ANIM_TAKEN = 2,
        STATE_POINTING = 3,
        STATE_SIGNALING = 4,
        STATE_COUNT = 5,
    };
    enum Anim_e : uint32_t {
        ANIM_SIGNALING,
        ANIM_WAKING_UP,
        ANIM_WAKING_UP_NEXT,
        ANIM_CONFUSED,
        ANIM_POINTING,
        ANIM_AIM,
        ANIM_AIM_A,
        ANIM_AIM_B,
        ANIM_AIM_C,
        ANIM_AIM_D,
        ANIM_COUNT,
    };

    static constexpr uint32_t kMsgSquadAware = 0xA26B0AE3;
    static constexpr uint32_t kMsgHeroLost = 0xF5856B15;
    static constexpr uint32_t kMsgSquadSignal = 0x0917D492;
    static constexpr uint32_t kMsgEndEvent = 0x4AC7F675; // byte event
    static constexpr uint32_t kMsgHeroSpotted = 0xDDEFD44E;
    // Squad flag bit: a squad mate plays the alert signal.
    static constexpr uint8_t kSquadSignalTaken = 0x4;
    static constexpr float kfSignalRangeSq = 81.0f;
    static constexpr float kfPointingTime = 1.5f;

    EnemyWakeUp();

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    void InitAnimHandle() override;

    void DoWakeUp();
    void HandleHeroWebRushAway();
    void HandleHeroShortWebRushAway();
    void LookAtHero();

    void EnterWakingUp(uint32_t previous);
    void UpdateWakingUp(float dt);
    void EnterConfused(uint32_t previous);
    void UpdateConfused(float dt);
    void ExitAlertSignalAnimTaken(uint32_t next);
    void EnterPointing(uint32_t previous);
    void UpdatePointing(float dt);
    void ExitPointing(uint32_t next);
    void EnterSignaling(uint32_t previous);
    void UpdateSignaling(float dt);

    MoveHelper mMove;
    AnimTreeHelper mAnimHelper;
    float mfWakeUpTimer = 0.0f;
    // Written by the detection; a sneak attack makes it 1 s.
    float mfWakeUpDelay = 0.0f;
    ResourceHandle mahAnims[ANIM_COUNT];
    AimHelper mAim;
    float mafAimAngles[2] = {};
    float mafAimTargetAngles[2] = {};
    bool mbWakeUpAnimDone = false;
    float mfPointingTimer = 0.0f;
    BXVector3 mvHeroLookPoint;

private:
    BaseEnemy& Enemy() const;
    bool IsActiveIn(uint32_t state) const;
    void EndWakeUp();
    void WakeUpOnce();
    void RunSquadSignal();
    void SetSquadSignal(bool on);
    void PlayOn(uint32_t cue, ResourceHandle anim, uint32_t flags, float speed);
};
