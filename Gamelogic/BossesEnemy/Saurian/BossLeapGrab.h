// A boss's leap grab: the boss leaps at the hero along a straight line
// driven by the leap animation, stopping 2.5 short of him. At the end it
// grabs him when he is still there; both then play a paired animation on
// the surface behind him, moved together, and the hero is given back to his
// ground move. Otherwise the boss flies on to the surface behind the target
// and leaps again from there, until it lands on the ground. The hero is held
// meanwhile by the boss-held module the leap grab owns. Each boss says where
// it aims, when it may grab, how far it looks behind a miss, its animations,
// and how the pair is placed.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BaseEnemy;
class Vantor_BossHold;
struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;

class BossLeapGrab : public BaseModule {
public:
    enum States_e : uint32_t {
        STATE_MOVE_IN = 0,
        STATE_MOVE_OUT = 1,
        STATE_MOVE_TO_GRAB = 2,
        STATE_COUNT = 3,
    };
    // What a leap's end meets behind its target.
    enum Surface_e : uint8_t {
        SURFACE_NONE = 0,
        SURFACE_WALL = 1,
        SURFACE_GROUND = 2,
        SURFACE_CEILING = 3,
    };
    // The animations of a leap's end: the boss's, the hero's and the motion
    // channel resource (-1 when none).
    struct StartAnims {
        ResourceHandle mhBoss;
        ResourceHandle mhHero;
        ResourceHandle mhChannel;
    };

    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kBossLayer = 0x4E7D63B4;
    static constexpr uint32_t kHeroLayer = 0xB37092DC;
    static constexpr uint32_t kMotionChannel = 0xD9ABDACC;
    static constexpr uint32_t kCameraName = 0xE63392C4;
    static constexpr uint32_t kHeroRootBone = 0x0FEA0ACF;
    // The leap's end event of the boss.
    static constexpr uint32_t kEventLeapGrab = 18;

    static constexpr float kfStopShort = 2.5f;
    static constexpr float kfDecideAtOnce = 0.1f;
    static constexpr float kfGrabReachSq = 4.0f;
    static constexpr float kfGrabRay = 10.0f;
    // Normal heights that part walls from ground and ceilings.
    static constexpr float kfGroundNormalY = 0.6f;
    static constexpr float kfCeilingNormalY = -0.77f;
    static constexpr float kfMinLength = 0.000001f;
    static constexpr float kfBlend = 0.25f;

    BossLeapGrab();

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;

    // The surface a normal's height names.
    static Surface_e Classify(float normalY);

    StartAnims DetectStartOut();
    StartAnims DetectStartGrab();
    void ChangeToGrabOrOut();
    void FinishLeapGrab();
    void DeactivatePhysic();

    const BXVector3& GetStart() const { return mStart; }
    const BXVector3& GetTarget() const { return mTarget; }
    const BXMatrix3& GetMoveOri() const { return mMoveOri; }
    bool HasLandedOnGround() const { return mbLandedOnGround != 0; }
    GameObjHandle GetCamera() const { return mhCamera; }

protected:
    BaseEnemy& Boss() const;
    // The hero's first bone, where the leap aims at him.
    static BXVector3 HeroTargetBonePos();

    virtual Vantor_BossHold& Hold() = 0;
    virtual void InitHold() = 0;
    virtual BXVector3 GetTargetPos() const = 0;
    // A boss may call a leap off at its end instead of deciding; the module
    // stops, then CallOffLeap runs.
    virtual bool IsLeapCalledOff() const { return false; }
    virtual void CallOffLeap() {}
    // The hero may be grabbed: he is still where the leap aimed.
    virtual bool MayGrab(bool heroStill) const { return heroStill; }
    virtual float MissRayLength() const = 0;
    virtual ResourceHandle LeapAnim() const = 0;
    virtual StartAnims MissAnims(Surface_e surface) const = 0;
    virtual StartAnims GrabAnims(Surface_e surface) const = 0;
    virtual void OnLeapStep() {}
    virtual void OnGrabStart() {}
    // Puts the boss and the hero at the grab's point for this step.
    virtual void PlaceGrab(const BXVector3& pos) = 0;
    void PlacePair(const BXVector3& pos) const;
    static void StopMoving(GameObjHandle object);

private:
    float Progress();
    void EnterMoveIn(uint32_t previous);
    void UpdateMoveIn(float dt);
    void EnterMoveOut(uint32_t previous);
    void UpdateMoveOut(float dt);
    void EnterMoveToGrab(uint32_t previous);
    void UpdateMoveToGrab(float dt);
    void PlayBoss(ResourceHandle anim);
    void RegisterCamera();
    // The ray behind the target: the surface met, its point and the frame
    // there; facing out of a wall when outward is set.
    Surface_e CastBehindTarget(float length, bool outward);
    void Stop();

    AnimTreeHelper mBossAnims;
    AnimChannelHelper mChannel;
    int32_t miChannel = -1;
    GameObjHandle mhCamera = kNoGameObjHandle;
    uint32_t muiSavedContext = 0;
    float mfSavedFriction = 0.0f;
    BXVector3 mStart;
    BXMatrix3 mMoveOri;
    BXVector3 mTarget;
    uint8_t mbLandedOnGround = 0;
    BXVector3 mChannelFirst;
    BXVector3 mChannelLast;
};
