// The hero blown away by a shockwave: thrown from the shockwave's origin
// along a curved path against a wall, where it lands in a wall idle, or onto
// the ground, where it gets up. A lethal shockwave still throws the hero and
// hands it to death on arrival.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VNShockwaveHurtData.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

struct BaseArgs;

class VantorShockwaveHurt : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_AIR = 0,
        STATE_AIR_WALL = 1,
        STATE_GROUND = 2,
        STATE_GROUND_OUT = 3,
        STATE_COUNT = 4,
    };

    static constexpr uint32_t kModuleType = 41;
    static constexpr uint32_t kStateFlag = 0x408;
    static constexpr uint32_t kBlockName = 0x74A76C8B;
    static constexpr uint32_t kRayAngleCount = 5;
    static const float skfRaycastAngles[kRayAngleCount];
    static constexpr float kWallRayLength = 100.0f;
    static constexpr float kGroundThrowLength = 150.0f;
    static constexpr uint32_t kMaxPathPoints = 4;
    static constexpr uint32_t kMsgCameraPanToPoint = 0xEAC7FC21;

    // Payload of kMsgCameraPanToPoint.
    struct CameraPanToPoint_MsgData {
        BXVector3 mPoint;
        float mfAngle;
        float mfFirst;
        float mfSecond;
        float mfThird;
        float mfFourth;
    };

    VantorShockwaveHurt();
    ~VantorShockwaveHurt() override;

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t GetModuleType() const override;
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* data) override;
    uint32_t GetStateFlag() override { return kStateFlag; }

    // The hurt module's record of the shockwave that hit the hero.
    void SetShockwaveData(const VNShockwaveHurtData& data) { mData = data; }
    const VNShockwaveHurtData& GetShockwaveData() const { return mData; }

    // Looks for a wall away from the origin within reach of the rays cast
    // from start; else aims a ground throw. True when a wall was found.
    bool FindHurtWallDestination(const BXVector3& start);
    // The whole choice of the destination and of the throw kind, from the
    // hero's position and its reference bone; the state it starts.
    uint32_t ChooseDestination(const BXVector3& heroPos, const BXVector3& bonePos);
    void RayCastToFindGroundHurtPos();
    bool ValidateWallHurtPos() const;
    // The path points ({position, in-handle, out-handle}) from the start to
    // the destination; their count.
    uint32_t BuildGroundPath(BSplinePoint* points) const;
    uint32_t BuildWallPath(BSplinePoint* points) const;
    // Seconds the throw lasts for a path of that length, the animation
    // playing on the module's cue added.
    float CalculateHurtDuration(float length);

    const BXVector3& GetDestination() const { return mDestination; }
    const BXVector3& GetDestinationNormal() const { return mDestinationNormal; }
    bool IsWallFound() const { return mbWallFound != 0; }
    float GetDuration() const { return mfDuration; }

    // Shared by the path builders; +infinity while invalid.
    static BXVector3 smvInitialPos;
    static BXVector3 smvFirstHighPoint;
    static BXVector3 smvHighestMapPoint;

private:
    void EnterAirHurt(uint32_t previous);
    void UpdateAirHurt(float dt);
    void EnterAirHurtWall(uint32_t previous);
    void UpdateAirHurtWall(float dt);
    void EnterGroundHurt(uint32_t previous);
    void UpdateGroundHurt(float dt);
    void EnterGroundHurtOut(uint32_t previous);

    void ScanHeightMap(const BXVector3& from);
    static bool ProcessHeightMapGridCell(const BXVector3& cell);
    void CreateGroundSpline();
    void CreateWallHurtSpline();
    void CreateSpline(const BSplinePoint* points, uint32_t count);
    void KillSpline();
    void StartThrow();
    void UpdateThrow(float dt, uint32_t arrival);
    void PlayModuleAnim(ResourceHandle anim, uint32_t flags);
    float GetHealthRatio() const;
    void FaceOrigin(const BXVector3& position);

    const BaseArgs* mpBlock = nullptr;
    VNShockwaveHurtData mData;
    ResourceHandle mhAirAnim = kNoResourceHandle;
    ResourceHandle mhAirLoopAnim = kNoResourceHandle;
    ResourceHandle mhWallLandingAnim = kNoResourceHandle;
    ResourceHandle mhGetUpAnim = kNoResourceHandle;
    ResourceHandle mhOverlay = kNoResourceHandle;
    AnimTreeHelper mAnimTree;
    GameObjHandle mhSpline = kNoGameObjHandle;
    uint8_t mbHasSpline = 0;
    float mfDuration = 0.0f;
    float mfElapsed = 0.0f;
    BXVector3 mDestination;
    BXVector3 mDestinationNormal;
    uint32_t muiCamera = 0xFFFFFFFFu;
    BXVector3 mBonePos;
    uint8_t mbTransition = 0;
    uint8_t mbWallFound = 0;
};
