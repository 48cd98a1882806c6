// The hero's web rush: the main module that carries the hero from where it
// stands, hangs or flies to a chosen target along a path built for each
// rush, and hands it over to the module that fits the surface there. The
// selector hands it targets; chained targets arrive while it moves.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/Curve.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct AnimCueEnd_MsgData;
struct BaseArgs;
struct WebRushTransitionGhostData;
class VantorWebRushSelector;
class BXMatrix3;

class VantorWebRush : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_MOVEIN = 0,
        STATE_MOVE = 1,
        STATE_MOVEOUT = 2,
        STATE_LEDGERUN = 3,
        STATE_WALLRUN = 4,
        STATE_LAND = 5,
        STATE_CRAWLDETACH = 6,
        STATE_HACKWAIT = 7,
        STATE_COUNT = 8,
    };

    static constexpr uint32_t kModuleType = 3;
    static constexpr uint32_t kNoLandKind = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxMidMoves = 30;
    static constexpr uint32_t kRopeSlots = 5;
    static constexpr uint32_t kSelectFXCount = 3;

    // Start and end surfaces of a rush.
    static constexpr uint32_t kSurfaceGround = 0;
    static constexpr uint32_t kSurfaceWall = 1;
    static constexpr uint32_t kSurfaceWallIdle = 2;
    static constexpr uint32_t kSurfaceAir = 3;
    static constexpr uint32_t kSurfaceWallIdleLeft = 4;
    static constexpr uint32_t kSurfaceWallIdleRight = 5;
    static constexpr uint32_t kSurfaceCrawl = 6;
    static constexpr uint32_t kSurfaceLedge = 7;
    static constexpr uint32_t kSurfacePerch = 8;
    static constexpr uint32_t kSurfaceHighPerch = 9;
    static constexpr uint32_t kSurfaceWallToWallLeft = 10;
    static constexpr uint32_t kSurfaceWallToWallRight = 11;
    static constexpr uint32_t kSurfaceFallAway = 12;
    static constexpr uint32_t kSurfaceLedgeRunLeft = 13;
    static constexpr uint32_t kSurfaceLedgeRunRight = 14;
    static constexpr uint32_t kSurfaceInteraction = 15;

    // GetStateFlag: the rush's situation, and bits the hand-over adds.
    static constexpr uint32_t kStateFlagsActive = 0x8020;
    static constexpr uint32_t kStateFlagAlerting = 0x100000;
    static constexpr uint32_t kStateFlagCombatFollowUp = 0x40000;

    static constexpr float sfkWebRushOutMinDistance = 5.0f;
    // Out distance: 15 at this path length and beyond; short paths keep a
    // fixed or halved out.
    static constexpr float kfOutFullLength = 210.0f;
    static constexpr float kfOutMaxDistance = 15.0f;
    static constexpr float kfVeryShortRush = 3.0f;
    static constexpr float kfVeryShortOut = 1.0f;
    static constexpr float kfShortRushOutScale = 0.5f;
    // A path longer than this beyond the out distance is refused.
    static constexpr float kfMaxRushRest = 400.0f;
    // Channels of a travel's channel resource.
    static constexpr uint32_t kDistanceChannel = 0xD7F1064E;
    static constexpr uint32_t kHeightChannel = 0x836548E5;
    static constexpr float skfWebRopeMaxLength = 75.0f;
    static constexpr float skfMaxVel = 60.0f;
    static constexpr float skfMaxIndoorVel = 15.0f;
    static constexpr float kfDefaultWantedLandDistance = 1.5f;

    // Messages handled at any time.
    static constexpr uint32_t kMsgSpawnSplat = 0xB90E887B;       // none
    static constexpr uint32_t kMsgWantedLandDistance = 0xB9A03DD1; // f32
    static constexpr uint32_t kMsgTimerEvent = 5;                // word 0 = timer
    // Messages handled while active.
    static constexpr uint32_t kMsgPlaceAtEnd = 0xC6D5ACF9;       // none
    static constexpr uint32_t kMsgGetTargetObject = 0x8D22CB7A;  // u32 out
    static constexpr uint32_t kMsgGetDestination = 0xB796A648;   // CurrentDestinationGhost_MsgData
    static constexpr uint32_t kMsgFall = 0xF1CF28D8;             // none
    static constexpr uint32_t kMsgIsBusy = 0x172FBAC8;           // bool out
    static constexpr uint32_t kActionLandPoint = 0x3199649F;
    static constexpr uint32_t kEventCameraSetUp = 0x3506D91A;
    // Messages sent to targets.
    static constexpr uint32_t kMsgGetMovePos = 0xF3F18C8B;       // BXVector3 in/out
    static constexpr uint32_t kMsgNoLongerTarget = 0x548FCDD3;   // none
    static constexpr uint32_t kMsgLandAtOnce = 0x79D783DC;       // u8 out
    static constexpr uint32_t kMsgHopEnd = 0x8842DF5F;           // u8 out
    static constexpr uint32_t kMsgGetLookAt = 0x286B8520;        // BXVector3 out, preset infinite
    // The scripted listener's messages.
    static constexpr uint32_t kMsgCustomMoveIn = 0xB4B420C6;
    static constexpr uint32_t kMsgCustomMove = 0x0E302DEF;
    static constexpr uint32_t kMsgCustomMoveOut = 0x78378CD9;
    // Other messages sent.
    static constexpr uint32_t kMsgFarRushAway = 0x565E553F;      // none, to the hero
    static constexpr uint32_t kHeroShortWebRushAway = 0x97A41282;
    static constexpr uint32_t kRushCameraName = 0xE63392C4;

    // One travel of the rush: the In, a Mid or the Out.
    struct MoveInfo {
        int32_t iEntry = -1;
        float fDistance = 0.0f;
        uint32_t eSurface = 0;
        float fBlendTime = 0.0f;
        float fEndTime = 0.0f;
        float fRate = 1.0f;
        ResourceHandle hAnimCue = kNoResourceHandle;
        AnimChannelHelper Channels;
    };

    // The payload of the scripted listener's messages.
    struct CustomModule_MsgData {
        const WebRushGhost* mpGhost;
        BaseObject* mpModule;
    };

    // A double ray check's state over its tries: the side points that
    // blocked rays left ([0] near half of the path, [1] far half; infinite
    // = none) and how far out each side reaches.
    struct DoubleRayCheckCursor {
        explicit DoubleRayCheckCursor(float width);
        void RememberColision(BXVector3 base, BXVector3 target, BXVector3 hit, BXVector3 w, BXVector3 normal);

        PSRayIntersectionIn Ray;
        BXVector3 avSidePoint[2];
        float afWidth[2];
    };
    // Results of TryDoubleRayCheck.
    static constexpr uint32_t kDoubleRayDetour = 0;
    static constexpr uint32_t kDoubleRayRemembered = 1;
    static constexpr uint32_t kDoubleRayGiveUp = 2;

    VantorWebRush();
    ~VantorWebRush() override;

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* data) override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t GetStateFlag() override { return muiStateFlags; }
    void CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data) override;
    void DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args) override;

    uint32_t FindStartType(VantorModule* previous) const;
    // The out distance the target gets for a rush of that length.
    static float ComputeOutDistance(float length);
    // The fall's gravity after a rush left with that velocity, and the time
    // to its apex (capped).
    static float ComputeFallGravity(const BXVector3& exitVelocity, float* apexTime);

    // Target hand-over.
    void SetNextGhost(const WebRushGhost& ghost, bool allowChain, const BXVector3* cameraTarget, bool restart);
    void SwapGhostToNext();
    void ResetLastGhost() { mLastGhost.Invalidate(); }
    void SetWantedLandDistance(float distance) { mfWantedLandDistance = distance; }
    BXVector3 GetEndPos(const WebRushGhost& ghost) const;
    bool CheckCustomModule(uint32_t messageId);
    void UpdateSelectorAndCut(float dt);

    // Lengthens the path to p (an airborne continuation), then adds Mids
    // and a new Out for the added length.
    void AddMoveSpline(const BXVector3& p);
    void AddTravelsAndFixeOut();
    // Where a web shot from `from` toward `to` sticks: the first hit of a
    // wide ray beyond the hero, else `to`.
    BXVector3 FindWebAttachPt(const BXVector3& from, const BXVector3& to) const;
    float GetTotalTime() const { return mfTotalTime; }

    // Chained rushes: wall hops beside a far rush, detours around a blocked
    // line, the airborne lengthening and the per-frame cut toward the next
    // target.
    bool TryFindDynamicGhosts(WebRushTransitionGhostData& data) const;
    bool CheckCurveBall(const BXVector3& from, const BXVector3& base, const BXVector3& target,
                        const WebRushGhost* ghost, const BXMatrix3& ori, bool rayFirst, bool stackOnly);
    uint32_t TryDoubleRayCheck(DoubleRayCheckCursor& cursor, const BXVector3& base, const BXVector3& target,
                               const BXMatrix3& ori, bool retry, bool stackOnly);
    void CreateAirborneStackedGhost(BXVector3 point, BXVector3 base, bool stackOnly);
    bool CheckAirborneContinuity(const WebRushGhost& current, const WebRushGhost& next);
    bool CheckChangeDirection(BXVector3 a, BXVector3 b, uint8_t land) const;
    bool IsAllowNextMove(const BXVector3& v);
    // Whether the rush runs along the wall it starts on; steep when it runs
    // mostly up or down.
    bool CheckChangeWallToWall(bool* steep);
    const WebRushGhost& GetStackedGhost() const { return mStackedGhost; }
    uint32_t GetMidCount() const { return maMidMoves.GetCount(); }

    // The ghost the rush is heading for: the next one while pending, else
    // the final one of a chain, else the current target.
    const WebRushGhost& GetHeadingGhost() const;
    // The kind of the target the rush is landing on; none when not landing.
    uint32_t GetLandKind() const;

    const WebRushGhost& GetNextGhost() const { return mNextGhost; }
    const WebRushGhost& GetTargetGhost() const { return mTargetGhost; }
    const WebRushGhost& GetFinalGhost() const { return mFinalGhost; }
    const WebRushGhost& GetLastGhost() const { return mLastGhost; }
    bool IsNextPending() const { return mbNextPending != 0; }
    uint32_t GetStartType() const { return mInMove.eSurface; }
    uint32_t GetChainCount() const { return muiChainCount; }
    float GetWantedLandDistance() const { return mfWantedLandDistance; }
    const BXVector3& GetCameraTarget() const { return mvCameraTarget; }
    bool HasLanded() const { return mbLanded != 0; }
    uint32_t GetEndType() const { return mOutMove.eSurface; }

private:
    void EnterMoveIn(uint32_t previous);
    void UpdateMoveIn(float dt);
    void ExitMoveIn(uint32_t next);
    void EnterMove(uint32_t previous);
    void UpdateMove(float dt);
    void ExitMove(uint32_t next);
    void EnterMoveOut(uint32_t previous);
    void UpdateMoveOut(float dt);
    void ExitMoveOut(uint32_t next);
    void EnterLand(uint32_t previous);
    void UpdateLand(float dt);
    void ExitLand(uint32_t next);
    void EnterLedgeRun(uint32_t previous);
    void UpdateLedgeRun(float dt);
    void ExitLedgeRun(uint32_t next);
    void EnterWallRun(uint32_t previous);
    void UpdateWallRun(float dt);
    void ExitWallRun(uint32_t next);
    void EnterCrawlDetach(uint32_t previous);
    void EnterHACKWait(uint32_t previous);
    void UpdateHACKWait(float dt);

    void MoveChangeToNextState();
    void MoveOutChangeToNextState();
    void GoToState(uint32_t state);
    void RestartMoveIn();
    void SendAlerts(const WebRushGhost& target);
    void StopCombatStreakTimer();
    // A hop toward a far target: the dynamic search and the manager, in an
    // order the generator picks.
    bool FindChainHop(const WebRushGhost& far, WebRushGhost& hop) const;
    void SetUpCamera(const WebRushGhost& target);
    // The rush camera toward target (side, easing gain, land type, roll).
    void InitMoveCam(const BXVector3* target, bool side, float angle, uint8_t land, bool ceiling);
    // The default set-up from the land type of the ghost heading for.
    void InitMoveCam(bool useNext, bool ceiling);
    void InitMoveCamToward(bool useNext, bool ceiling);
    void RequestModule();
    void TellNoLongerTarget(const WebRushGhost& ghost) const;
    static bool HasLiveObject(const WebRushGhost& ghost);
    VantorWebRushSelector* Selector() const;
    void SetSelectorReleased();
    void SetPhysicContext(uint32_t context) const;
    void StopHero() const;
    void KillRopes();

    // Travels: the In, the Mids and the Out chosen from the move block.
    bool SelectInAndAllTravels(bool bounce, uint32_t fromState);
    void SelectOut(float t, float distance);
    bool FillMove(MoveInfo& move, uint32_t table, int32_t row, float rest) const;
    float AppendMids(float rest, float time);
    float GetPositionByTime(float t) const;
    float GetLocalPositionByTime(const MoveInfo& move, float t) const;
    float GetHeigthByTime(float t) const;
    float GetLocalHeightByTime(const MoveInfo& move, float t) const;

    // The travels' animations and the frame the In starts from.
    void GetStartOri(BXVector3& pos, BXMatrix3& ori);
    void PlayMoveStartAnim();
    void PlayMoveAnim(const MoveInfo& move);
    void PlayOutAnim();
    void PlayTravel(const MoveInfo& move, uint32_t flags, float start);

    // The path along which the travels move the hero.
    float UpdateMoveInfo(float dt);
    void CreateMoveSpline(const BXVector3* startTangent);
    float GetSplineLength() const;
    void CheckClearance(const BXVector3& from, const BXVector3& to);

    // Landing, chains and effects (stand-ins until they land).
    uint32_t FindEndType(const WebRushGhost& ghost) const;
    void TransitionToFall(uint32_t surface);
    // The rush's speed over a short window around now, capped.
    float ComputeExitSpeed() const;
    bool CheckWebRushInteraction();
    bool OnLandEvent();
    void PlayLanding();
    // The landing cue's progress; a landing without an animation is done.
    float GetLandingProgress() const;
    // Hands the hero to the module that fits the end surface.
    void HandOverSurface(uint32_t surface);
    void TransitionToWall();
    // The In of a ledge run to the target end; no Mids, no Out.
    void InitLedgeRunIn();
    // A wall run whose wall ends starts the rush again toward its target.
    void CheckWallRunPath();
    // The crawl-detach cue for the hero's pose and the way to the next
    // target, and the orientation the detach starts from.
    uint32_t ChooseCrawlDetachCue(const BXVector3& toNext, BXMatrix3& ori) const;
    void GetPerchOri(BXMatrix3& ori) const;
    void EnableWebRushCollisions(bool on);
    void KillWebRushFX();
    // The selection emitter templates named by the effect block.
    void InitSelectFX();
    // The selection effects at the target (its end, normal and front).
    void StartSelectionAppliedFX(const WebRushGhost& target);
    // The web splat of a rope slot at the target, and its removal.
    void SpawnWebSplatObj(uint32_t slot);
    void KillWebSplatObj(uint32_t slot);
    void KillWebSplats();
    // Where a rope thrown at the target ends before it is searched or cut.
    BXVector3 ChooseRopeEnd(const ParamDescBlocks::StartWebRopeArgs& args) const;

    const BaseArgs* mpEffectParams = nullptr;
    float mfCutRatio = 0.0f;
    uint8_t mbSelectorReleased = 0;
    uint32_t muiWaitFrames = 0;
    GameObjHandle mhRushCamera = kNoGameObjHandle;
    GameObjHandle mahWebRopes[kRopeSlots];
    GameObjHandle mahWebSplats[kRopeSlots];
    const BaseArgs* mpMoveParams = nullptr;
    MoveInfo mInMove;
    StaticArray<MoveInfo, kMaxMidMoves> maMidMoves;
    MoveInfo mOutMove;
    uint32_t muiMidIndex = 0;
    float mfElevation = 0.0f;
    uint8_t mbPlayNextMid = 0;
    float mfTravelStart = 0.0f;
    float mfElapsed = 0.0f;
    float mfTotalTime = 0.0f;
    uint8_t mbNextPending = 0;
    WebRushGhost mNextGhost;
    WebRushGhost mPreviousGhost;
    WebRushGhost mTargetGhost;
    GameObjHandle mhRushSpline = kNoGameObjHandle;
    WebRushGhost mStackedGhost;
    uint8_t mbChainCamera = 0;
    uint8_t mbStackedChain = 0;
    float mfWantedLandDistance = kfDefaultWantedLandDistance;
    PositionHelper mActionLandPoint;
    uint8_t mbActionLandPointSet = 0;
    BXVector3 mvExitVelocity;
    WebRushGhost mLastGhost;
    uint32_t muiStateFlags = kStateFlagsActive;
    BXVector3 mvCameraTarget;
    float mfTravelled = 0.0f;
    ResourceHandle mhStartCue = kNoResourceHandle;
    uint32_t mhSelectLockTimer = kNoGameObjHandle;
    GameObjHandle mhLedgeSpline = kNoGameObjHandle;
    float mfLedgeFrom = 0.0f;
    float mfLedgeTo = 0.0f;
    // The wall plane of a wall run: normal, then distance.
    float mvWallPlane[4] = {};
    ResourceHandle mhDetachCue = kNoResourceHandle;
    WebRushGhost mFinalGhost;
    uint32_t muiChainCount = 0;
    uint8_t mbUseFinalGhost = 0;
    uint8_t mbFromStagedEvent = 0;
    uint8_t mbLanded = 0;
    float mfOutStartDistance = 0.0f;
    float mfYawDelta = 0.0f;
    float mfHeightOffset = 0.0f;
    uint8_t mbAimAtNext = 0;
    uint8_t mbOwnsSpline = 0;
    // Sampled over the rush progress for the camera holder's second cue.
    Curve mProgressCurve;
    float mfCurveValue = 0.0f;
    BXVector3 mvLandOffset;
    uint8_t mbInteractAfterLand = 0;
    int32_t miLandingEntry = -1;
    // Selection emitters: the template named by the effect block and the
    // emitter spawned from it.
    struct SelectFX {
        GameObjHandle mhTemplate = kNoGameObjHandle;
        GameObjHandle mhInstance = kNoGameObjHandle;
    };
    SelectFX mSelectFX[kSelectFXCount];
};
