// The hero falling into deep water: it sinks for a moment, then leaps out
// along a computed path to a landing place on solid ground, lands there and
// goes back to ground movement. The landing place comes from the module's
// parameter block (a placement object or a spline) or from the nearest
// navigation-mesh triangle; the path's shape comes from a walk over the
// terrain height map. The module drives the hero's water cameras itself.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;
struct NavMeshInformation;

class VantorFallInWater : public VantorModule {
public:
    enum States_e : uint32_t { STATE_INTRO = 0, STATE_OUTOFWATER = 1, STATE_OUTRO = 2, STATE_COUNT = 3 };

    static constexpr uint32_t kModuleType = 39;
    static constexpr uint32_t kStateFlag = 8;
    static constexpr uint32_t kDefaultBlockName = 0x1AA384D0;
    static constexpr uint32_t kNoBlockName = 0xFFFFFFFFu;
    // The environment contact report; its collision flags and contact point.
    static constexpr uint32_t kMsgEnvContact = 32;
    static constexpr uint32_t kContactFlagsOffset = 16;
    static constexpr uint32_t kContactPointOffset = 36;
    static constexpr uint32_t kCollisionFlagWater = 0x100000;
    // {u8}: give the camera back when the outro starts.
    static constexpr uint32_t kMsgReleaseCamera = 0x7F3E1BEA;
    // Action with the parameter-block name as its first word.
    static constexpr uint32_t kActionFallInWater = 0x61607E50;
    static constexpr uint32_t kEventOutroMayEnd = 0x06C6B6C3;
    static constexpr uint32_t kOutOfWaterFar = 0x20C1F03E;
    static constexpr uint32_t kOutroFar = 0xB97746CA;
    static constexpr uint32_t kOutOfWaterShort = 0x008BA5FC;
    static constexpr uint32_t kOutroShort = 0xC6C5B8B5;
    static constexpr uint32_t kIntro = 0x500C0478;
    static constexpr uint32_t kOwnLayer = 0xC5198C8B;
    static constexpr uint32_t kCameraIntro = 27;
    static constexpr uint32_t kCameraOutOfWater = 28;
    // The hero's group-mask bit taken away while in the water.
    static constexpr uint32_t kGroupMaskOutOfWater = 0x20;
    static constexpr uint32_t kMaxPathPoints = 4;
    // Parameter block fields.
    static constexpr uint32_t kIntroTimeOffset = 12;
    static constexpr uint32_t kRiseShortOffset = 16;
    static constexpr uint32_t kRiseFarOffset = 20;
    static constexpr uint32_t kEnterActionsOffset = 28;
    static constexpr uint32_t kLeaveActionsOffset = 32;
    static constexpr uint32_t kLandingObjectOffset = 36;
    static constexpr uint32_t kLandingSplineOffset = 40;
    static constexpr float skfDistToPlayShort = 50.0f;

    // The water entry point and the scratch of the height-map walk
    // (invalid: every component +infinity).
    static BXVector3 smvInWaterInitalPos;
    static BXVector3 smvHighestMapPoint;
    static BXVector3 smvFirstHighPoint;

    VantorFallInWater();
    ~VantorFallInWater() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    uint32_t GetModuleType() const override;
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* data) override;
    uint32_t GetStateFlag() override { return kStateFlag; }

    // The landing place from a triangle of the mesh (dropped onto what lies
    // under it); false for a triangle outside the mesh.
    bool SetWantedPosFromTriIndex(const NavMeshInformation& info, uint32_t tri);
    // Places the registered camera beside the entry point, looking at it.
    void SetWantedCameraPosition();
    // The height-map visitor: records the first cell more than 6 m above or
    // below the entry point and the highest cell; walks on.
    static bool ProcessHeightMapGridCell(const BXVector3& cell);
    // The path's points from entry to landing; walked: the height-map walk
    // answered true. Reads and adjusts the two high points. The count.
    static uint32_t BuildPathPoints(const BXVector3& entry, const BXVector3& landing, float rise, bool walked,
                                    BSplinePoint* points);

    const BXVector3& GetLandingPos() const { return mLandingPos; }
    bool IsShort() const { return mbShort != 0; }
    bool HasPath() const { return mbPathCreated != 0; }
    GameObjHandle GetPath() const { return mhPath; }
    float GetPathDuration() const { return mfPathDuration; }
    uint32_t GetCamera() const { return muiCamera; }
    uint32_t GetBlockName() const { return muiBlockName; }
    bool GetReleaseCamera() const { return mbReleaseCamera != 0; }
    bool GetOutroMayEnd() const { return mbOutroMayEnd != 0; }

private:
    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void ExitIntro(uint32_t next);
    void EnterOutOfWater(uint32_t previous);
    void UpdateOutOfWater(float dt);
    void EnterOutro(uint32_t previous);
    void UpdateOutro(float dt);

    void Enter(const BXVector3& entry);
    // The landing place from the block's spline or object; false when the
    // block names neither or what it names does not exist.
    bool FindLandingFromBlock();
    // The landing place from the nearest navigation-mesh triangle, with the
    // camera checks; false when no triangle is found.
    bool FindLandingFromNavMesh();
    bool CameraSeesNoHero() const;
    void GiveUp();
    void BuildPath();
    void KillPath();
    void ReleaseCamera();
    void PlayOwn(ResourceHandle anim, uint8_t transition, float blend, uint32_t lastWord);
    float GetIntroTime() const;
    ResourceHandle GetOutOfWaterAnim() const { return mbShort != 0 ? mhOutOfWaterShort : mhOutOfWaterFar; }
    ResourceHandle GetOutroAnim() const { return mbShort != 0 ? mhOutroShort : mhOutroFar; }
    BXVector3 GetHeroPos() const;
    void PlaceHero(const BXVector3& pos) const;

    const BaseArgs* mpBlock = nullptr;
    ResourceHandle mhOutOfWaterFar = kNoResourceHandle;
    ResourceHandle mhOutroFar = kNoResourceHandle;
    ResourceHandle mhOutOfWaterShort = kNoResourceHandle;
    ResourceHandle mhOutroShort = kNoResourceHandle;
    ResourceHandle mhIntro = kNoResourceHandle;
    AnimTreeHelper mAnimTree;
    GameObjHandle mhPath = kNoGameObjHandle;
    uint8_t mbPathCreated = 0;
    float mfPathDuration = 0.0f;
    uint32_t muiCamera = kNoGameObjHandle;
    uint32_t muiBlockName = kNoBlockName;
    BXVector3 mLandingPos;
    float mfTimer = 0.0f;
    uint8_t mbShort = 0;
    uint8_t mbOutroMayEnd = 0;
    uint8_t mbReleaseCamera = 0;
};
