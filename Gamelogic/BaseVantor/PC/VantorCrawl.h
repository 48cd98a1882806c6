// The hero's main module for crawling on walls, ceilings and in low floor
// passages. While it runs it owns the hero's transform: every physics step
// it moves a probe sphere over the collision triangles under the stick,
// turns its crawl frame onto the surface reached, samples the surface
// around the hero for a smooth display frame and places the hero; every
// logic frame its current state walks the hero's check lists to leave.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/Helper/CrawlSplineInfo.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;
struct PSRayIntersectionOut;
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

    // The crawl's animation cues, by their place in the cue table. 21 to 28
    // are neither loaded nor used; 19 is loaded and not used.
    enum VNAnimHandles_e : uint32_t {
        ANIM_MOVE_TREE = 0,
        ANIM_IDLE_TREE = 1,
        ANIM_CYCLE_LEFT = 2,
        ANIM_CYCLE_RIGHT = 3,
        ANIM_CYCLE_LAYER_LEFT = 4,
        ANIM_CYCLE_LAYER_RIGHT = 5,
        ANIM_TURN_LEFT = 6,
        ANIM_TURN_RIGHT = 7,
        ANIM_TURN_BACK_LEFT = 8,
        ANIM_TURN_BACK_RIGHT = 9,
        ANIM_IDLE_ENTER_LEFT = 10,
        ANIM_IDLE_ENTER_RIGHT = 11,
        ANIM_STOP_LEFT = 12,
        ANIM_STOP_RIGHT = 13,
        ANIM_START = 14,
        ANIM_START_TURN = 15,
        ANIM_START_TURN_B = 16,
        ANIM_START_TURN_C = 17,
        ANIM_START_TURN_D = 18,
        ANIM_UNUSED = 19,
        ANIM_AIR_TO_WALL = 20,
        ANIM_JUMP_UP_SHORT = 29,
        ANIM_JUMP_UP = 30,
        ANIM_JUMP_DOWN_SHORT = 31,
        ANIM_JUMP_DOWN = 32,
        ANIM_CEILING_DROP = 33,
        ANIM_CLIMB_ROOF = 34,
        ANIM_ROOF_FOLLOW = 35,
        ANIM_ROOF_LAND = 36,
        ANIM_VAULT_IN = 37,
        ANIM_VAULT_OUT = 38,
        ANIM_VAULT_OUT_WALLIDLE = 39,
        ANIM_VAULT_IN_EDGE = 40,
        ANIM_VAULT_OUT_EDGE = 41,
        ANIM_TO_LEDGE = 42,
        ANIM_TO_LEDGE_EDGE = 43,
        ANIM_CLIMB_DOWN = 44,
        ANIM_FLOOR_FOLLOW = 45,
        ANIM_FLOOR_LAND = 46,
        ANIM_FROM_WALLIDLE_UP = 47,
        ANIM_FROM_WALLIDLE_DOWN = 48,
        ANIM_SPLINE_TO_WALLIDLE = 49,
        ANIM_VENT_ABOVE = 50,
        ANIM_VENT_RIGHT = 51,
        ANIM_VENT_BELOW = 52,
        ANIM_VENT_LEFT = 53,
        ANIM_SPLINE_TURN = 54,
        ANIM_WALK_TO_WALL = 55,
        ANIM_WALK_TO_WALL_FOLLOW = 56,
        ANIM_WALK_TO_WALL_IDLE = 57,
        ANIM_MOVE_LAYER_A = 58,
        ANIM_MOVE_LAYER_B = 59,
        ANIM_STAND_UP = 60,
        ANIM_COUNT = 61,
    };
    // Name ids of the cue table; 0 for the entries not loaded.
    static constexpr uint32_t kauiCueNames[ANIM_COUNT] = {
        0xAC8A9F9E, 0xDD5DDF04, 0x7D448BC4, 0x29624556, 0xA7163E83, 0xC100C3D0, 0xE9A9DBAD, 0x1D9871FA, 0xB188FF23,
        0x17C0FEF9, 0x65CC6518, 0xA61F5347, 0x25077DFA, 0x79BCD7F0, 0x6E968A1E, 0xA4467729, 0x82AD0CF7, 0xE67F44A2,
        0xC0943F7C, 0x4977800C, 0xB5C2117B, 0,          0,          0,          0,          0,          0,
        0,          0,          0xA7B032CA, 0xA32A03E0, 0x07829C6A, 0x0318AD40, 0xED4F5554, 0x7932344E, 0x5BAB1BB4,
        0x8F2B80C0, 0x79583F3E, 0xCF180F3D, 0xDCB251ED, 0xC5F9C9CC, 0x9C173DFB, 0xB4A45ECF, 0xBE0C80AD, 0x1B2D1D93,
        0xB856E008, 0x772B3180, 0xEAD72028, 0xB31022C1, 0xCF545292, 0x4A0F7315, 0x12424B40, 0x5CB6C60A, 0x79C5F2A6,
        0x5C537B47, 0x7BE0FB07, 0x754C71BB, 0x88FA3682, 0xD04798BC, 0x7B25E61D, 0x9B621BE7};
    static constexpr uint32_t kIdleLoopCueName = 0xBE57C330;
    static constexpr uint32_t kIntensityCurveName = 0xA52324B8;

    // Blenders of the hero's trees.
    static constexpr uint32_t kBlenderHero = 0xB37092DC;
    static constexpr uint32_t kBlenderCycle = 0xFD01AD0B;
    static constexpr uint32_t kBlenderCycleLayer = 0xBE7C1E43;
    static constexpr uint32_t kBlenderTurn = 0xF034859A;
    static constexpr uint32_t kBlenderTurnFade = 0xCA48D5D4;
    static constexpr uint32_t kBlenderIntensity = 0x0901EDDD;
    static constexpr uint32_t kBlenderCamPose = 0x415BB642;
    static constexpr uint32_t kBlenderLayerA = 0x0AFBE1AC;
    static constexpr uint32_t kBlenderLayerB = 0x9D325B4F;
    static constexpr uint32_t kBlenderIdle = 0xA96FFF26;

    // The record's bytes in the message.
    static constexpr uint32_t kuiSplineInfoBytes = 18;

    // The pose request of the crawl camera (kMsgUpdateCamAnim).
    struct CrawlCamUpdateData {
        float mfPitch;
        float mfYaw;
        BXVector3 mPos;
        BXMatrix3 mOri;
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
    // The main primitive's flag given away while the crawl follows a spline
    // or crawls on the floor.
    static constexpr uint32_t kPrimFlagSplineCollision = 0x1;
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
    // {CrawlSplineInfo}: a crawl spline starts the hero on it.
    static constexpr uint32_t kMsgStartSplineCrawl = 0x56E9C8CB;
    // From the spline turn camera: past its quarter, at half, at the end.
    static constexpr uint32_t kMsgTurnNotRevertible = 0x77CA6C7F;
    static constexpr uint32_t kMsgInvertSplineDirection = 0x7860876F;
    static constexpr uint32_t kMsgEndSplineTurn = 0xE9BFBA86;
    // Out: byte, the hero travels towards the spline's end.
    static constexpr uint32_t kMsgIsTowardsSplineEnd = 0xEB219355;
    // Messages handled while active.
    // A copy of the end record of a start cue, posted to self.
    static constexpr uint32_t kMsgIdleToCrawlEnd = 0xFA94DDAC;
    static constexpr uint32_t kMsgVaultOut = 0xBDCD806C;
    // {CrawlCamUpdateData}
    static constexpr uint32_t kMsgUpdateCamAnim = 0x1F7E3ECA;
    static constexpr uint32_t kMsgReOrientCam = 0x983E1436;
    static constexpr uint32_t kMsgOwnsCamera = 0xB7260BDC;
    static constexpr uint32_t kMsgCueStartDone = 118;
    static constexpr uint32_t kMsgProceduralUpdate = 131;
    // The camera notice: {u32 a, u32 b} to the active camera.
    static constexpr uint32_t kMsgCameraNotice = 0x3FC77326;
    // Posted to the hero on landing on a surface.
    static constexpr uint32_t kMsgLandedOnWall = 0xDA644DF8;
    // {u8, u8} to the spline the hero leaves.
    static constexpr uint32_t kMsgLeaveSpline = 0xC47142F8;
    // Posted once to the combat-table manager: the pursuers are shaken off.
    static constexpr uint32_t kMsgLoseAggro = 0x111E5F52;
    // {f32 duration; turn axis; turn direction} to the spline turn camera.
    static constexpr uint32_t kMsgTurnCamSetData = 0xA7751F4B;
    // To the crawl camera on a landing from wall idle facing down.
    static constexpr uint32_t kMsgCamFromWallIdle = 0x5167A7F5;
    static constexpr uint32_t kEventVaultOutAllowed = 0x06C6B6C3;
    static constexpr uint32_t kEventCrawlHandled = 0x5756E2EC;
    // Camera objects found by name among plain objects.
    static constexpr uint32_t kTransitionCameraName = 0x20033F12;
    static constexpr uint32_t kTurnCameraName = 0x4C28C2AA;
    // The camera object handed to the wall idle for the exit at a vent end.
    static constexpr uint32_t kVentExitCameraName = 0x0F74BE4C;
    // Vault kinds.
    static constexpr uint8_t kVaultPlain = 0;
    static constexpr uint8_t kVaultOverEdge = 1;
    static constexpr uint8_t kVaultIntoWallIdle = 2;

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
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* data) override;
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

    // Jump pressed where the crawl may not stay: detaches.
    bool CheckWallToJump(float dt);
    // Inside the crawl: WallMove while the stick asks for movement, WallIdle
    // once it rests. From another module: WallMove when the stick asks.
    bool CheckWallMove(float dt);
    // Leaves the surface: StandUp on a floor, WallToJump elsewhere; from the
    // wall idle the crawl is entered in WallToJump.
    void ForceDetach();

    // The entries (true: the crawl module or a crawl state was requested).
    // Walking into a grabbable wall long enough.
    bool CheckWalkToWall(float dt);
    // Airborne, pushing into a wall long enough.
    bool CheckWallStick(float dt);
    // The stick resting and the wall-idle input pressed.
    bool CheckWallIdle(float dt);
    // At the end of a crawlable surface: roof, floor, vault, ledge run or
    // wall idle.
    bool CheckWallToWalk(float dt);
    // The hero's pose becomes the crawl frame, turned onto the wall ahead
    // when he stands upright; cue kNoResourceHandle starts in WallIdle,
    // another one in AirToWall with that cue.
    void SetForceCrawl(bool switchNow, ResourceHandle cue);
    void HandleTeleport(const BXVector3& pos, const BXMatrix3* ori);
    // Set by combat while it dodges: the walk onto a wall needs no hold.
    void SetDodgeRollActive(bool on) { mbDodgeRollActive = on; }
    bool IsDodgeRollActive() const { return mbDodgeRollActive; }
    // The camera does not look away from a wall of this normal.
    bool IsCameraLookingWall(const BXVector3& normal) const;
    // The wall entry's normal and stick time as the ground move's lead-in
    // reads them.
    void SetStickTimeRatio(float ratio) { mfStateTimer = ratio / kfStickTimeScale; }
    const BXVector3& GetWallNormal() const { return mSurfaceNormal; }
    void SetWallNormal(const BXVector3& normal) { mSurfaceNormal = normal; }
    void SetStateTimer(float seconds) { mfStateTimer = seconds; }
    float GetStateTimer() const { return mfStateTimer; }

    // Input.
    // The stick with the crawl's response: x and the negated y, scaled to
    // the length 0.1 + 0.9 l^2 from l = 0.1 on; the length capped at 1.
    float GetAnalogInput(float& x, float& y);
    // The crawl direction of a spline (zero: no move); a preview changes
    // nothing on the crawl.
    BXVector3 GetWallCrawlFakeInputFromSpline(GameObjHandle spline, float* magnitude, bool preview, float* tOut);
    // A world offset as a direction on the surface.
    BXVector3 ConvertOffsetToInput(const BXVector3& offset) const;
    // Keeps crawling along keepDir over an edge when a surface lies behind
    // it; false while blocked or without one.
    bool TryKeepInput(const BXVector3& keepDir, const BXVector3& firstLeg, const BXVector3& corner,
                      const BXVector3& secondLeg);
    void UpdateClosestSpline();
    // The closest spline, else the wall-idle transition object near the
    // front probe.
    void RefreshMagnetTarget();
    // Turns dir to the magnet's pull when it points close enough to it.
    void UpdateMagnetInput(BXVector3& dir);
    const BXVector3& GetLastInput() const { return mLastInput; }
    const BXVector3& GetKeepInputDir() const { return mKeepInputDir; }
    float GetKeepTime() const { return mfKeepTime; }
    GameObjHandle GetClosestSpline() const { return mhClosestSpline; }
    GameObjHandle GetMagnetTarget() const { return mhMagnetTarget; }
    float GetMagnetFactor() const { return mfMagnetFactor; }
    const BXVector3& GetSplineInputDir() const { return mSplineInputDir; }
    const BXMatrix3& GetCamInputFrame() const { return mCamInputFrame; }
    void SetFrontProbePos(const BXVector3& pos) { mFrontProbePos = pos; }
    bool IsSplineFollowing() const { return mbSplineFollowing; }

    // Edges.
    // A hook-shaped probe: the first leg from start, the second and third
    // from the end of the one before, and a separate fallback ray.
    struct HookRayIn {
        uint32_t muiSurfaceFilter = 0;
        uint32_t muiSecondFilter = 0;
        BXVector3 mStart;
        BXVector3 mFirstLeg;
        const BXVector3* mpSecondLeg = nullptr;
        const BXVector3* mpThirdLeg = nullptr;
        const BXVector3* mpFallbackLeg = nullptr;
        const BXVector3* mpFallbackStart = nullptr;
    };
    enum HookRayCollisionHitTypes_e : uint32_t {
        HOOK_NONE = 0,
        HOOK_FIRST = 1,
        HOOK_SECOND = 2,
        HOOK_THIRD = 3,
        HOOK_FALLBACK = 4,
    };
    // Which leg hit first (the third also from 1.5 lower); out its hit.
    uint32_t CheckHookRayCollision(const HookRayIn& in, PSRayIntersectionOut& out) const;
    // The crawl point may be offered to the closest spline at an edge.
    bool OfferSurfacePosToSpline() const;
    // The climb the probe finds and its target; true when it was requested
    // (or another module took the hero).
    bool SetNextWallToWalkState(uint32_t type, const PSRayIntersectionOut& hit, const BXVector3& firstLeg,
                                const BXVector3& corner, const BXVector3& secondLeg);
    // The target of a climb of state type (and a vault's landing).
    bool FindNextWallToWalkPos(uint32_t type, const BXVector3& from, const BXVector3& hookHit, bool vault);
    // A ledge-run spline within 0.5 of point takes the hero with cue.
    bool CheckCrawlToLedgeRun(const BXVector3& point, ResourceHandle cue, bool wide);
    // A wall-idle transition object near the front probe (or within
    // radius of pos) gives a vault into the wall idle.
    bool CheckCrawlWallIdleTransitionObj();
    bool CheckCrawlWallIdleTransitionObj(const BXVector3& pos, float radius, const BXVector3& from,
                                         const BXVector3& facing);
    // From the wall idle: the vault into it near pos, facing away.
    bool CheckCrawlWallIdleTransition(const BXVector3& pos, const BXVector3& facing);
    void TriggerCrawlWallIdleTransition(const BXVector3& facing);
    uint8_t GetVaultKind() const { return mucVaultKind; }
    const BXVector3& GetVaultLandingPos() const { return mVaultLandingPos; }
    GameObjHandle GetWallIdleTransitionObj() const { return mhWallIdleTransitionObj; }

    // The spline and floor-crawl modes.
    bool IsFloorCrawlMode() const { return mbFloorCrawlMode; }
    bool IsSplineMode() const { return mbSplineMode; }
    void SetModes(bool floorCrawl, bool spline)
    {
        mbFloorCrawlMode = floorCrawl;
        mbSplineMode = spline;
    }
    // Spline mode on or off; touchCollision gives the main primitive's
    // collision flag 1 away or back.
    void SetSplineMode(bool on, bool touchCollision);
    void SetFloorCrawlMode(bool on);
    const CrawlSplineInfo& GetSplineInfo() const { return mSplineInfo; }
    bool IsTowardsEnd() const { return mbTowardsEnd; }
    bool IsSplineTurning() const { return mbSplineTurning; }
    bool IsTurnRevertible() const { return mbTurnRevertible; }
    float GetLoseAggroTimer() const { return mfLoseAggroTimer; }
    void SetSplineT(float t) { mfSplineT = t; }
    float GetSplineT() const { return mfSplineT; }
    // Frames the spline just taken (on) or lets the frame go (off); none at
    // level start.
    void RegisterSplineTransitionCam(bool on, const GameObjHandle* spline);
    // Inside the spline the frame goes at once on a short spline, after a
    // moment on a long one.
    void UpdateSplineTransitionCam(float dt);
    bool IsTransitionCamActive() const { return mbTransitionCamActive; }
    // Starts (on) or ends a turn-around on the spline; t: the parameter to
    // turn at, the nearest one of the crawl point when null.
    void SplineCam180(bool on, bool withCamera, const float* t);
    // The turn at the eased fraction of ratio (0..1).
    void UpdateSpline180At(float ratio);
    void UpdateSplineLoseAggro(float dt);
    // A spline this short or shorter is unusable: no step along it is
    // defined.
    static constexpr float kfMinSplineLength = 1e-6f;
    // Near enough to spline (within 1.45, strictly inside its ends); offset
    // gets pos minus the nearest point, nearStart whether it lies in the
    // first half whenever the distance holds.
    bool IsSplinePosValid(GameObjHandle spline, const BXVector3& pos, BXVector3* offset, bool* nearStart) const;
    // The closest spline takes the hero when pos (or otherPos) lies near
    // it: through a vent entry or an intro spline.
    bool CheckCrawlOnClosestSpline(const BXVector3& pos, const BXVector3* otherPos);
    // WallToVent at a vent end, else an intro spline onto the closest
    // spline; pos null: the hero's position.
    void TriggerSplineIn(GameObjHandle spline, const BXVector3* pos);
    // A three-node spline from the crawl point to beside spline.
    void GenerateIntroSpline(GameObjHandle spline, const BXVector3& offset);
    GameObjHandle GetIntroSpline() const { return mhIntroSpline; }
    float GetIntroSplineTime() const { return mfIntroSplineTime; }
    void UpdateIntroSplineFailCheck(float dt);
    // Leaving the spline at a vent end onto the wall above it, in the wall
    // idle; true when handed over.
    bool CheckCrawlSplineToWallIdle();
    // The wall idle's entry from a vent end is over: the spline hears it.
    void OnCrawlSplineToWallIdleTransitionEnd();

    void SetEntryState(uint32_t state) { muiEntryState = state; }
    void SetEntryCue(ResourceHandle cue) { muiEntryCue = cue; }
    ResourceHandle GetEntryCue() const { return muiEntryCue; }
    ResourceHandle GetNextCue() const { return muiNextCue; }
    ResourceHandle GetJumpCue() const { return muiJumpCue; }
    ResourceHandle GetCue(VNAnimHandles_e cue) const { return mauiCues[cue]; }
    bool IsJumpHeld() const { return mbJumpHeld; }
    bool IsLeftHandFront() const;
    bool GetLeftHandFront() const { return mbLeftHandFront; }
    const BXVector3& GetTransitionTarget() const { return mTransitionTarget; }
    const BXMatrix3& GetTransitionOri() const { return mTransitionOri; }
    void SetTransition(const BXVector3& target, const BXMatrix3& ori)
    {
        mTransitionTarget = target;
        mTransitionOri = ori;
    }
    void SetVault(uint8_t kind, const BXVector3& landing)
    {
        mucVaultKind = kind;
        mVaultLandingPos = landing;
    }
    bool IsVaultOutAllowed() const { return mbVaultOutAllowed; }
    bool IsProceduralUpdateAllowed() const { return mbAllowProceduralUpdate; }
    float GetCamPoseAngle() const { return mfCamPoseAngle; }
    // The vault's out cue, its root motion stretched to land on the vault's
    // landing point.
    void PlayVaultOverOut();
    void UpdateCamAnim(CrawlCamUpdateData& data);
    uint32_t GetEntryState() const { return muiEntryState; }
    const BXVector3& GetSurfacePos() const { return mSurfacePos; }
    const BXVector3& GetSurfaceNormal() const { return mSurfaceNormal; }
    const BXVector3& GetSurfaceFront() const { return mSurfaceFront; }
    const BXMatrix3& GetDisplayOri() const { return mDisplayOri; }
    const BXVector3& GetVelocity() const { return mVelocity; }
    // The root-motion scale that stretches a cue's final move-bone
    // coordinate to distance; 1 for a cue that does not move on that axis.
    static float RootMotionScale(float distance, float finalCoordinate);
    // The crawl's front on a wall of normal n for a stick direction taken
    // on the ground plane: the direction made perpendicular to n; a stick
    // straight into the wall (or straight out of it) has no such part and
    // means up the wall (or down it).
    static BXVector3 WallFrontFromStick(const BXVector3& stick, const BXVector3& n);
    bool IsNotCrawlable() const { return mbNotCrawlable; }
    void SetNotCrawlable(bool on) { mbNotCrawlable = on; }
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
    // The hero's bone for wall probes, by its place in his bone table.
    static constexpr uint32_t kProbeBone = 18;
    static constexpr uint32_t kCamAnimCount = 4;

    // One camera animation of the crawl camera's pose.
    struct AnimChannelData {
        AnimChannelHelper mHelper;
        float mfPitchThreshold = 0.0f;
        uint32_t muiChannelIndex = 0;
    };

    void EnterWallIdle(uint32_t previous);
    void UpdateWallIdle(float dt);
    void ExitWallIdle(uint32_t next);
    void EnterWallMove(uint32_t previous);
    void UpdateWallMove(float dt);
    void ExitWallMove(uint32_t next);
    void EnterWallToWall(uint32_t previous);
    void EnterWallToRoof(uint32_t previous);
    void ExitWallToRoof(uint32_t next);
    void EnterWallToVaultOver(uint32_t previous);
    void UpdateWallToVaultOver(float dt);
    void ExitWallToVaultOver(uint32_t next);
    void EnterWallToFloor(uint32_t previous);
    void UpdateWallToFloor(float dt);
    void EnterWallToJump(uint32_t previous);
    void UpdateWallToJump(float dt);
    void EnterStandUp(uint32_t previous);
    void EnterAirToWall(uint32_t previous);
    void UpdateAirToWall(float dt);
    void ExitAirToWall(uint32_t next);
    void EnterWallToVent(uint32_t previous);
    void UpdateWallToVent(float dt);
    void ExitWallToVent(uint32_t next);
    // The root motion drives the body (physics context 5), with the scale.
    void FollowRootMotion(const BXVector3& scale) const;
    void PlayAndMove(ResourceHandle cue, uint32_t flags, float blend, const BXVector3& pos, const BXMatrix3& ori);
    void RequestModule(VantorModule& module);
    // Hands the hero to the ground move's landing (moving or idle by the
    // stick).
    void TriggerLandTransition();
    bool IsCeiling() const;
    // Seconds of a cue's first animation; 0 without one.
    static float CueDuration(ResourceHandle cue);

    // Animation.
    void InitCrawlIdleTree();
    void InitCrawlMoveTree(bool playAndMove);
    void UpdateWallCrawlAnim(float dt);
    void UpdateTurnBlend(float dt);
    void UpdateIntenseBlend(float dt);
    void UpdateCamPoseBlend(float dt);
    bool PlayAnimWallIdle(AnimCueEnd_MsgData* end);
    void HandleIdleToCrawlAnimEnd(AnimCueEnd_MsgData* end);
    ResourceHandle CycleCue() const;
    bool IsCue(ResourceHandle cue, VNAnimHandles_e first, VNAnimHandles_e last) const;
    void RestartIntensity();

    // Splines and cameras.
    void StartSplineWallCrawl();
    // The kuiSplineInfoBytes record of kMsgStartSplineCrawl.
    void HandleStartSplineCrawl(const uint8_t* record);
    void KillIntroSpline();
    // Frames the vault into a wall idle looking along dir.
    void RegisterCrawlWallIdleTransitionCam(const BXVector3& dir);
    void InitCamAnims();
    void InterpolateChannels(const AnimChannelData& a, const AnimChannelData& b, float ratio, float weight,
                             BXVector3& pos, BXMatrix3& ori) const;
    uint32_t RegisterObjCamera(GameObjHandle camera, uint32_t priority, uint32_t layer) const;
    void ShowGhostLayer(bool shown) const;
    // The exits of WallIdle and WallMove on a ceiling; true when one fired.
    bool CheckCeilingExits(float dt);

    // Surface following.
    // The stick as a crawl direction on the surface and its magnitude.
    BXVector3 GetWallCrawlInput(float& magnitude);
    BXVector3 GetWallCrawlInputRelativeToCamOri(float& magnitude);
    BXVector3 GetKeepInput(float& magnitude) const;
    // Requests the crawl as the hero's main module unless death is current
    // or next; false when refused.
    bool RequestCrawl();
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

    const BaseArgs* mpParamBlock = nullptr;
    uint32_t muiEntryState = kNoEntryState;
    // The type of the module the crawl took over from (none when it started
    // on its own): a module handed by a level object may be gone meanwhile.
    uint32_t muiPreviousType = kNoModuleType;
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

    // Transitions and animation.
    ResourceHandle mauiCues[ANIM_COUNT];
    ResourceHandle muiIdleLoopCue = kNoResourceHandle;
    ResourceHandle muiIntensityCurve = kNoResourceHandle;
    ResourceHandle muiEntryCue = kNoResourceHandle;
    ResourceHandle muiNextCue = kNoResourceHandle;
    ResourceHandle muiIdleCue = kNoResourceHandle;
    ResourceHandle muiJumpCue = kNoResourceHandle;
    AnimTreeHelper mMoveTree;
    AnimTreeHelper mIdleTree;
    BXVector3 mTransitionTarget;
    BXMatrix3 mTransitionOri = BXMatrix3::sIdentity;
    BXVector3 mVaultLandingPos;
    uint8_t mucVaultKind = kVaultPlain;
    bool mbDetachedFromWallIdle = false;
    bool mbLeftHandFront = true;
    bool mbJumpHeld = false;
    bool mbVaultOutAllowed = false;
    bool mbRestartMoveTree = false;
    float mfIntensityTime = 0.0f;
    float mfCamPoseAngle = 0.0f;
    AnimChannelData maCamAnims[kCamAnimCount];

    // Splines.
    CrawlSplineInfo mSplineInfo;
    float mfSplineT = 0.0f;
    bool mbTowardsEnd = true;
    bool mbStartTowardsEnd = true;
    GameObjHandle mhIntroSpline = kNoGameObjHandle;
    float mfIntroSplineTime = 0.0f;
    GameObjHandle mhClosestSpline = kNoGameObjHandle;
    bool mbSplineTurning = false;
    bool mbTurnRevertible = false;
    BXVector3 mSavedFront;
    BXVector3 mTurnDir;
    BXVector3 mTurnAxis{0.0f, 1.0f, 0.0f};
    float mfTurnCooldown = 0.0f;
    float mfLoseAggroTimer = 0.0f;
    GameObjHandle mhTransitionCamera = kNoGameObjHandle;
    GameObjHandle mhTurnCamera = kNoGameObjHandle;
    GameObjHandle mhFloorCamera = kNoGameObjHandle;
    bool mbTransitionCamActive = false;
    float mfTransitionCamTime = 0.0f;

    // Input.
    BXVector3 mLastInput;
    BXVector3 mKeepInputDir = BXVector3::sInvalid;
    BXVector3 mKeepNormal;
    BXVector3 mKeepPos;
    float mfKeepTime = 0.0f;
    GameObjHandle mhMagnetTarget = kNoGameObjHandle;
    float mfMagnetFactor = 1.0f;
    bool mbSplineFollowing = false;

    // Entries and edges.
    bool mbDodgeRollActive = false;
    GameObjHandle mhWallIdleTransitionObj = kNoGameObjHandle;
};
