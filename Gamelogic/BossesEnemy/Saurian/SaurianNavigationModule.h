// The Saurian's movement: no path finding, only one rule. Head straight for
// the hero, but never leave the arena circle the fight sets for the phase;
// stop one unit short of the target, always turn to face it, and keep the
// body pressed to the ground. It plays the idle and move animations, and
// while the immobilised move is armed it asks for the Saurian's event 20 on
// every update.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/BaseEnemyNavigationModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class PathfindingModule;
class VelocityObstacleAvoidance;

class SaurianNavigationModule : public BaseEnemyNavigationModule {
public:
    enum States_e : uint32_t {
        STATE_NAVIGATION = 0,
        STATE_COUNT = 1,
    };
    static constexpr uint32_t kLayerCount = 1;
    // The Saurian's animation layer.
    static constexpr uint32_t kSaurianLayer = 0x4E7D63B4;
    static constexpr uint32_t kMsgHoldMovement = 0xD8848FB5;
    static constexpr uint32_t kMsgReleaseMovement = 0xEE2DF904;
    // Roles in the enemy's animation list.
    static constexpr uint32_t kAnimKindIdle = 71;
    // The immobilised move's armed bit in its flags byte.
    static constexpr uint8_t kImmobilizedArmed = 0x10;

    static constexpr float kfRunSpeed = 5.0f;
    static constexpr float kfTurnFactor = 6.2831855f;
    // How far short of the target the Saurian stops.
    static constexpr float kfStopDistance = 1.0f;
    static constexpr float kfPushDown = 8.0f;
    static constexpr float kfGroundProbeRadius = 0.25f;
    static constexpr float kfGroundProbeLift = 1.0f;
    static constexpr float kfGroundProbeLength = 2.0f;
    // A probe that hits within this share of its length finds the feet on
    // the ground.
    static constexpr float kfGroundedFraction = 0.01f;
    static constexpr float kfOnTargetSq = 0.001f;
    static constexpr float kfMinLength = 0.000001f;
    static constexpr float kfAnimBlend = 0.2f;

    // The wanted place and frame.
    struct Wanted {
        BXVector3 mPos;
        BXMatrix3 mOri;
    };

    SaurianNavigationModule(PathfindingModule& pathfinding, VelocityObstacleAvoidance& avoidance);

    using BaseEnemyNavigationModule::Init;
    void Init(const BaseArgs& anims, unsigned int count) override;
    void ChangeAnims(const BaseArgs&, unsigned int) override {}
    void SetParams(const BaseArgs&) override {}
    bool IsDoneMoving() override { return false; }
    void MoveToPos(const BXVector3&) override {}
    void SwitchAnimHelper(AnimTreeHelper) override {}
    void SetAnimCue(unsigned int) override {}

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData&) override {}

    void SetArenaSize(const BXVector3& centre, float radius);
    // The immobilised move's flags byte, read for its armed bit; none until
    // the Saurian names it.
    void WatchImmobilizedFlags(const uint8_t* flags) { mpImmobilizedFlags = flags; }

    // The hero pulled into the arena, and the place one unit short of it on
    // the Saurian's side, facing it.
    static BXVector3 ArenaTarget(const BXVector3& hero, const BXVector3& centre, float radius);
    static Wanted GetWantedPosAndOri(const BXVector3& pos, const BXVector3& front, const BXVector3& hero,
                                     const BXVector3& centre, float radius);

    const BXVector3& GetArenaCentre() const { return mArenaCentre; }
    float GetArenaRadius() const { return mfArenaRadius; }
    ResourceHandle GetIdleAnim() const { return mhIdleAnim; }
    ResourceHandle GetMoveAnim() const { return mhMoveAnim; }
    bool IsHeld() const { return mbHeld != 0; }

private:
    void EnterNavigation(uint32_t previous);
    void UpdateNavigation(float dt);
    void StopVelocity();
    // True when the downward probe finds ground right under the feet.
    bool IsOnGround(const BXVector3& pos) const;
    bool AttackForbidsNavigation() const;
    bool IsImmobilizedArmed() const;
    void PlayAnim(ResourceHandle anim);

    AnimTreeHelper mSaurianAnims;
    BXVector3 mArenaCentre{0.0f, 0.0f, 0.0f};
    float mfArenaRadius = 0.0f;
    ResourceHandle mhIdleAnim = kNoResourceHandle;
    ResourceHandle mhMoveAnim = kNoResourceHandle;
    uint8_t mbHeld = 0;
    const uint8_t* mpImmobilizedFlags = nullptr;
};
