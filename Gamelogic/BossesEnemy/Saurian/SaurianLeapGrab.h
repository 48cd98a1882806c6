// The Saurian's leap grab: it leaps at the hero along a straight line
// driven by the leap animation, stopping 2.5 short of him. At the end it
// grabs him when he is still there and on a crawl surface; then both play a
// paired animation on the surface behind him, moved together, and the hero
// is given back to his ground move. Otherwise it flies on to the surface
// behind the target and leaps again from there, until it lands on the
// ground. While the immobilised move is armed, the end of any leap becomes
// event 20.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BossesEnemy/Saurian/Vantor_Saurian.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class Saurian;
struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;

class SaurianLeapGrab : public BaseModule {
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
    // Table entries of the Saurian's animations.
    static constexpr uint32_t kAnimLeap = 0;
    static constexpr uint32_t kAnimMissGround = 3;
    static constexpr uint32_t kAnimMissWall = 4;
    static constexpr uint32_t kAnimMissCeiling = 6;
    static constexpr uint32_t kAnimGrabWall = 7;
    static constexpr uint32_t kAnimGrabCeiling = 8;
    static constexpr uint32_t kAnimGrabGround = 9;
    static constexpr uint32_t kAnimHeroGrabWall = 10;
    static constexpr uint32_t kAnimHeroGrabCeiling = 11;
    static constexpr uint32_t kAnimHeroGrabGround = 12;
    static constexpr uint32_t kMotionChannel = 0xD9ABDACC;

    static constexpr uint32_t kMsgPostUpdateCamera = 0x176FE714;
    static constexpr uint32_t kCameraName = 0xE63392C4;
    static constexpr uint32_t kHeroHeadBone = 0xA710E6BB;
    static constexpr uint32_t kHeroCameraBone = 0x5284488D;
    static constexpr uint32_t kHeroRootBone = 0x0FEA0ACF;

    static constexpr float kfStopShort = 2.5f;
    static constexpr float kfDecideAtOnce = 0.1f;
    static constexpr float kfGrabReachSq = 4.0f;
    static constexpr float kfMissRay = 50.0f;
    static constexpr float kfGrabRay = 10.0f;
    static constexpr float kfCameraRayRadius = 0.1f;
    static constexpr uint32_t kCameraRayFilter = 3;
    // Normal heights that part walls from ground and ceilings.
    static constexpr float kfGroundNormalY = 0.6f;
    static constexpr float kfCeilingNormalY = -0.77f;
    static constexpr float kfMinLength = 0.000001f;
    static constexpr float kfBlend = 0.25f;

    SaurianLeapGrab();

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    // The surface a normal's height names.
    static Surface_e Classify(float normalY);

    BXVector3 GetTargetPos() const;
    StartAnims DetectStartOut();
    StartAnims DetectStartGrab();
    void ChangeToGrabOrOut();
    void FinishLeapGrab();
    void DeactivatePhysic();
    void PostUpdateCamera();

    Vantor_Saurian& GetHold() { return mHold; }
    const BXVector3& GetStart() const { return mStart; }
    const BXVector3& GetTarget() const { return mTarget; }
    const BXMatrix3& GetMoveOri() const { return mMoveOri; }
    bool HasLandedOnGround() const { return mbLandedOnGround != 0; }
    GameObjHandle GetCamera() const { return mhCamera; }

private:
    Saurian& Boss() const;
    float Progress();
    void EnterMoveIn(uint32_t previous);
    void UpdateMoveIn(float dt);
    void EnterMoveOut(uint32_t previous);
    void UpdateMoveOut(float dt);
    void EnterMoveToGrab(uint32_t previous);
    void UpdateMoveToGrab(float dt);
    void PlayBoss(ResourceHandle anim);
    // The ray behind the target: the surface met, its point and the frame
    // there; facing out of a wall when outward is set.
    Surface_e CastBehindTarget(float length, bool outward);
    void Stop();

    Vantor_Saurian mHold;
    AnimTreeHelper mBossAnims;
    AnimChannelHelper mChannel;
    int32_t miChannel = -1;
    uint32_t muiHeroBone = 0;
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
