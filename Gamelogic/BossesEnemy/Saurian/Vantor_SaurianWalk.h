// The hero on the immobilised Saurian's back: the player only chooses to
// walk or to stand; a walk goes slowly, in a straight line, toward the
// phase-2 goal, and standing turns the hero to face it again. Handed over
// by the mash module when the hero leaps onto the back; the boss side
// replaces it when the fight moves on.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"

class Saurian;
struct AnimCueEnd_MsgData;
struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;

class Vantor_SaurianWalk : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_IDLE = 0,
        STATE_WALK = 1,
        STATE_COUNT = 2,
    };
    static constexpr uint32_t kModuleType = 46;
    static constexpr uint32_t kStateFlag = VantorModule::kStateFlagOnGround;
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kMainLayer = 0;
    // Table entries of the hero's animations.
    static constexpr uint32_t kAnimIdle = 46;
    static constexpr uint32_t kAnimWalk = 47;
    static constexpr float kfBlend = 0.25f;
    // The stick's forward axis as the hero reads it.
    static constexpr uint32_t kInputMoveY = 52;
    static constexpr uint32_t kInputMask = 0x80;
    // Pushed forward beyond this, the hero walks.
    static constexpr float kfWalkThreshold = -0.25f;
    static constexpr float kfSpeed = 1.5f;
    // Within this squared distance one step lands on the target.
    static constexpr float kfSnapDistanceSq = 0.1f;
    static constexpr float kfMinLength = 0.000001f;

    Vantor_SaurianWalk();

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t GetStateFlag() override { return kStateFlag; }
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData*) override { return 0; }
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;

    // Called by the mash module before the hand-over.
    void Init(GameObjHandle boss, Saurian* owner);
    void HandToHero();

    GameObjHandle GetBossHandle() const { return mhBoss; }
    GameObjHandle GetTarget() const { return mhTarget; }
    GameObjHandle GetCamera() const { return mhCamera; }

private:
    void EnterIdle(uint32_t previous);
    void UpdateIdle(float dt);
    void EnterWalk(uint32_t previous);
    void UpdateWalk(float dt);
    static float ReadStick();
    ResourceHandle Anim(uint32_t index) const;

    GameObjHandle mhBoss = kNoGameObjHandle;
    Saurian* mpBoss = nullptr;
    uint32_t muiSavedColFlags = 0;
    GameObjHandle mhTarget = kNoGameObjHandle;
    GameObjHandle mhCamera = kNoGameObjHandle;
};
