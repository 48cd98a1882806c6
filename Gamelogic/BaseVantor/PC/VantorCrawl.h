// The hero's main module for crawling on walls, ceilings and in low floor
// passages. While it runs it owns the hero's transform: every physics step
// it moves a probe sphere over the collision triangles under the stick,
// turns its crawl frame onto the surface reached, samples the surface
// around the hero for a smooth display frame and places the hero; every
// logic frame its current state walks the hero's check lists to leave.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;
struct SphereMoveOnColInputData;
struct SphereMoveOnColOutputData;

class VantorCrawl : public VantorModule {
public:
    enum VNCrawlStates_e : uint32_t {
        STATE_WALLIDLE = 0,
        STATE_WALLMOVE = 1,
        // Reserved: nothing requests it.
        STATE_WALLTOWALL = 2,
        STATE_WALLTOROOF = 3,
        STATE_WALLTOVAULTOVER = 4,
        STATE_WALLTOFLOOR = 5,
        STATE_WALLTOJUMP = 6,
        STATE_STANDUP = 7,
        STATE_AIRTOWALL = 8,
        STATE_WALLTOVENT = 9,
        STATE_COUNT = 10,
    };

    static constexpr uint32_t kModuleType = 8;
    static constexpr uint32_t kNoEntryState = 0xFFFF;
    static constexpr uint32_t kNoEnvironment = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    static constexpr uint32_t kParamBlockName = 0x0E566921;

    // GetStateFlag bits.
    static constexpr uint32_t kStateFlagAirborne = 0x8;
    static constexpr uint32_t kStateFlagWall = 0x80;
    static constexpr uint32_t kStateFlagCeiling = 0x100;

    // The crawl point lies this far above the surface; the hero object this
    // far below it along the display up.
    static constexpr float kfSurfaceOffset = 0.25f;
    static constexpr float kfHeroMass = 75.0f;
    static constexpr float kfCrawlExtraRadius = 0.5f;
    static constexpr uint32_t kBodyFlagCrawl = 0x100;
    static constexpr uint32_t kNoCREnvFlags = 0x1C2F;
    static constexpr uint32_t kObjColFlagFullBody = 0x40;
    static constexpr uint32_t kPrimFlagCrawl = 0x100;
    // Surface material flags.
    static constexpr uint32_t kSurfaceCrawlable = 0x800;
    static constexpr uint32_t kSurfaceDamaging = 0x10000;
    static constexpr uint32_t kSurfaceFloorCrawl = 0x2000000;

    // Messages handled whether or not the module is active.
    // Out: byte, the crawl point moved in the last physics step.
    static constexpr uint32_t kMsgIsMoving = 0x3FC77326;
    static constexpr uint32_t kMsgSplineSpeedFactor = 0x6387F56C;
    static constexpr uint32_t kMsgGetSmoothedFrontNormal = 0x460F9E09;
    static constexpr uint32_t kMsgNoOp = 0x58C2A1E4;
    static constexpr uint32_t kMsgGetFrontSampleNormal = 0x5E133341;
    static constexpr uint32_t kMsgGetAverageNormal = 0x6EAD96A3;
    static constexpr uint32_t kMsgGetSurfaceNormal = 0xED3906BB;
    static constexpr uint32_t kMsgSetFloorCrawlMode = 0xA6AAA79E;
    static constexpr uint32_t kMsgSetCamPoseWeight = 0xD0763B9A;
    static constexpr uint32_t kMsgForceDetach = 0xF1CF28D8;
    static constexpr uint32_t kMsgSetSplineMode = 0xFC4231D3;
    static constexpr uint32_t kMsgIsSplineModeCurrent = 0x096AC752;
    // Messages handled while active.
    static constexpr uint32_t kMsgReOrientCam = 0x983E1436;
    static constexpr uint32_t kMsgOwnsCamera = 0xB7260BDC;
    static constexpr uint32_t kMsgCueStartDone = 118;
    static constexpr uint32_t kMsgProceduralUpdate = 131;
    // The camera notice: {u32 a, u32 b} to the active camera.
    static constexpr uint32_t kMsgCameraNotice = 0x3FC77326;

    // Payload of kMsgReOrientCam.
    struct ReOrientCam_MsgData {
        BXVector3 mDirection;
        float mfAngle;
        uint8_t mbKeepUp;
        uint8_t mbUseDirection;
    };

    VantorCrawl();
    ~VantorCrawl() override;

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandlePostAnimEvent(AnimEvent_MsgData*) override { return 0; }
    uint32_t HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t HandlePhysicUpdate(PSRedirector_Update_MsgData* data) override;
    uint32_t HandlePhysicPostUpdate(PSRedirector_Base_MsgData*) override { return 0; }
    uint32_t GetStateFlag() override;
    uint32_t GetAlternateState() override;

    // Four times the state timer: 1.0 after a quarter second.
    float GetStickTimeRatio() const;
    // Slows the crawl for the block's duration; nothing while slowed.
    void SetSlowed();
    bool IsSlowed() const { return mbSlowed; }
    uint32_t GetSlowedTimer() const { return muiSlowedTimer; }

    // The crawl frame taken from ori (rows right, up, front) at pos (the
    // hero's position when null); with switchNow the crawl is requested in
    // WallIdle unless it already runs.
    void SetForceCrawlWithOri(const BXMatrix3* ori, const BXVector3* pos, bool switchNow);

    // Stand-ins of the crawl entries until they land: the checks pass when
    // told to (requesting this module) and count their calls; SetForceCrawl
    // counts its calls; ForceDetach and HandleTeleport do nothing.
    bool CheckWalkToWall(float dt);
    bool CheckWallStick(float dt);
    bool CheckWallToJump(float dt);
    bool CheckWallMove(float dt);
    bool CheckWallIdle(float dt);
    bool CheckWallToWalk(float dt);
    void SetCheckResult(bool pass) { mbCheckResult = pass; }
    uint32_t GetCheckCalls() const { return muiCheckCalls; }
    void SetForceCrawl(bool on, uint32_t) { muiForceCrawls += on ? 1 : 0; }
    uint32_t GetForceCrawlCount() const { return muiForceCrawls; }
    void HandleTeleport(const BXVector3&) {}
    void ForceDetach() {}
    // Stand-in of the wall-stick entry's state: its wall normal and stick
    // time as the ground move's lead-in reads them.
    void SetStickTimeRatio(float ratio) { mfStateTimer = ratio / kfStickTimeScale; }
    const BXVector3& GetWallNormal() const { return mWallNormal; }
    void SetWallNormal(const BXVector3& normal) { mWallNormal = normal; }
    void SetStateTimer(float seconds) { mfStateTimer = seconds; }
    float GetStateTimer() const { return mfStateTimer; }
    // Stand-in of the spline and floor-crawl modes until they land: the
    // flags alone.
    bool IsFloorCrawlMode() const { return mbFloorCrawlMode; }
    bool IsSplineMode() const { return mbSplineMode; }
    void SetModes(bool floorCrawl, bool spline)
    {
        mbFloorCrawlMode = floorCrawl;
        mbSplineMode = spline;
    }

    void SetEntryState(uint32_t state) { muiEntryState = state; }
    uint32_t GetEntryState() const { return muiEntryState; }
    const BXVector3& GetSurfacePos() const { return mSurfacePos; }
    const BXVector3& GetSurfaceNormal() const { return mSurfaceNormal; }
    const BXVector3& GetSurfaceFront() const { return mSurfaceFront; }
    const BXMatrix3& GetDisplayOri() const { return mDisplayOri; }
    const BXVector3& GetVelocity() const { return mVelocity; }
    bool IsNotCrawlable() const { return mbNotCrawlable; }
    GameObjHandle GetCrawlCamera() const { return mhCrawlCamera; }
    // Sphere moves of the last physics step.
    // The most sphere moves one physics step makes.
    static constexpr uint32_t kuiMaxSphereMovesPerStep = 8;
    uint32_t GetSphereMoveCount() const { return muiSphereMoves; }
    // 0 when the velocity holds the unknown marker or is not finite.
    float GetForwardSpeed() const;

    // The surface following of one physics step of dt seconds.
    void PrePhyWallCrawl(float dt);

    // Hero mass 0 and the crawl's collision flags; DeInit gives them back.
    void InitCrawlCollision();
    void DeInitCrawlCollision();

private:
    static constexpr float kfStickTimeScale = 4.0f;

    void EnterWallIdle(uint32_t previous);
    void UpdateWallIdle(float dt);
    void ExitWallIdle(uint32_t next);
    void EnterWallMove(uint32_t previous);
    void UpdateWallMove(float dt);
    void ExitWallMove(uint32_t next);
    void EnterWallToWall(uint32_t previous);
    // The exits of WallIdle and WallMove on a ceiling.
    void CheckCeilingExits(float dt);

    // Surface following.
    // The stick as a crawl direction on the surface and its magnitude.
    BXVector3 GetWallCrawlInput(float& magnitude);
    void UpdateWallPos(float dt, const BXVector3& move, const BXVector3& inputDir, float magnitude);
    void UpdateWallOri(float dt);
    void UpdateNotCrawlableRotation(uint32_t result, uint32_t sphere, const SphereMoveOnColInputData& input,
                                    const SphereMoveOnColOutputData& output);
    bool UpdateSliding(BXVector3& dir, float& magnitude);
    void UpdateWallLook(float dt);
    void UpdateWallNormal(float dt);
    void UpdateWallDetection();
    void CheckDamageSurface(const BXVector3& pos, const BXVector3& normal);
    void ApplySurfaceMaterial(const SphereMoveOnColOutputData& output);
    void SwitchFloorCrawl(uint32_t contactFlags);
    uint32_t MoveSphere(SphereMoveOnColInputData& input, SphereMoveOnColOutputData& output);
    void FillSampleInput(SphereMoveOnColInputData& input) const;
    void ResetSampleNormals(const BXVector3& normal);
    void UpdateCamera(bool a, bool b) const;
    void RequestFall();
    uint32_t CurrentState() const { return GetCurrentState(kExecutingSlot); }

    bool Passed();

    const BaseArgs* mpParamBlock = nullptr;
    uint32_t muiEntryState = kNoEntryState;
    VantorModule* mpPreviousModule = nullptr;
    GameObjHandle mhCrawlCamera = kNoGameObjHandle;
    uint32_t muiSlowedTimer = kNoTimer;
    bool mbSlowed = false;

    BXVector3 mSurfacePos;
    BXVector3 mSurfaceNormal{0.0f, 1.0f, 0.0f};
    BXVector3 mSurfaceFront{0.0f, 0.0f, 1.0f};
    BXVector3 mWantedFront{0.0f, 0.0f, 1.0f};
    BXMatrix3 mDisplayOri = BXMatrix3::sIdentity;
    BXVector3 mEnterNormal{0.0f, 1.0f, 0.0f};
    BXVector3 mVelocity;
    float mfStateTimer = 0.0f;
    bool mbNotCrawlable = false;
    uint32_t muiSurfaceFlags = 0;
    uint32_t mhDamageEnvironment = kNoEnvironment;
    uint32_t muiDamagePrimitive = 0;
    BXVector3 mDamageContact;
    bool mbPhysicsStepDone = false;
    bool mbAllowProceduralUpdate = false;
    bool mbBlockedThisStep = false;
    bool mbFirstUpdate = false;
    bool mbFloorCrawlMode = false;
    bool mbSplineMode = false;
    float mfSplineSpeedFactor = 1.0f;
    float mfCamPoseWeight = 0.0f;
    uint32_t muiStateFlag = kStateFlagWall;
    // The camera input frame; zero while unset.
    BXMatrix3 mCamInputFrame = BXMatrix3::sZero;
    // Valid while a crawl spline drives the hero.
    BXVector3 mSplineInputDir = BXVector3::sInvalid;

    BXVector3 mFrontProbePos = BXVector3::sInvalid;
    BXVector3 mFrontSampleNormal{0.0f, 1.0f, 0.0f};
    BXVector3 mBackSampleNormal{0.0f, 1.0f, 0.0f};
    BXVector3 mAverageNormal{0.0f, 1.0f, 0.0f};
    BXVector3 mSmoothedFrontNormal{0.0f, 1.0f, 0.0f};
    BXVector3 mSmoothedBackNormal{0.0f, 1.0f, 0.0f};
    BXVector3 mVisualNormal{0.0f, 1.0f, 0.0f};
    float mfLookAngle = 0.0f;
    float mfLookBlend = 0.0f;
    BXVector3 mBlockNormal = BXVector3::sInvalid;
    BXVector3 mSlideDir = BXVector3::sInvalid;
    float mfBlockTimer = 0.0f;
    uint32_t muiSphereMoves = 0;

    // Stand-in state of the entries.
    bool mbCheckResult = false;
    uint32_t muiCheckCalls = 0;
    uint32_t muiForceCrawls = 0;
    BXVector3 mWallNormal = BXVector3::sInvalid;
};
