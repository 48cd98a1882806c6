// A flying hunter robot. A hunter control sets it up and activates it; it
// registers as an enemy and a web-shot target, takes web-shot hits and
// counted web-rush hits, crashes into the street when beaten, explodes and
// dies. Sixteen states run in eight slots: movement (0), fight (1), the
// weapon and web-shot target modules (2 to 4), sound (5), the grind-bounce
// module (6, while crashing) and the staged-event module (7).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Objects/GrindBounceFXModule.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/HunterBodyPart.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/HunterData.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/HunterInfo.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/Hunter_MissileModule.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/Hunter_ProjectileModule.h"
#include "Gamelogic/BaseVantor/Object/StagedEventModule.h"
#include "Gamelogic/Common/Audio/VariableSFX.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/CubicBezierHelper.h"
#include "Gamelogic/Main/Math/Curve.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class CarWaypointConnection;
class HeightMapHelper;
struct localNode;
struct ActionContext;
struct HitData;
struct WorldStreetsZone;

class Hunter : public BaseLogic, public HunterData {
public:
    enum Slot_e : uint32_t {
        SLOT_MOVE = 0,
        SLOT_FIGHT = 1,
        SLOT_MISSILE = 2,
        SLOT_PROJECTILE = 3,
        SLOT_WEBSHOT_TARGET = 4,
        SLOT_SOUND = 5,
        SLOT_GRIND_BOUNCE = 6,
        SLOT_STAGED_EVENT = 7,
        SLOT_COUNT = 8,
    };

    // Kinds of the loaded modules.
    enum ModuleKind_e : uint8_t { MODULE_WEBSHOT_TARGET = 0, MODULE_MISSILE = 1, MODULE_PROJECTILE = 2 };

    // Flag word.
    static constexpr uint32_t kFlagWebRushPhase = 0x1;
    static constexpr uint32_t kFlagVNWebRushMe = 0x2;
    static constexpr uint32_t kFlagPointsOwnFrame = 0x4;
    static constexpr uint32_t kFlagPointsFacingAway = 0x8;
    static constexpr uint32_t kFlagControlOnHunter = 0x10;
    static constexpr uint32_t kFlagAgainstTraffic = 0x20;
    static constexpr uint32_t kFlag40 = 0x40;
    static constexpr uint32_t kFlagIgnoreCollisions = 0x80;
    static constexpr uint32_t kFlagUsesWallNodes = 0x400;
    static constexpr uint32_t kFlagToHidePos = 0x800;
    static constexpr uint32_t kFlagToFleePos = 0x1000;
    static constexpr uint32_t kFlagUnavailable = 0x2000;
    static constexpr uint32_t kFlagPointOffered = 0x8000;
    static constexpr uint32_t kFlagShockWaveEnded = 0x10000;
    static constexpr uint32_t kFlagStagedEventRuns = 0x80000;
    static constexpr uint32_t kFlagExactStreets = 0x100000;
    static constexpr uint32_t kFlagRewardSelector = 0x200000;
    static constexpr uint32_t kFlagWebRushOvertime = 0x400000;
    static constexpr uint32_t kFlagSpotted = 0x800000;
    static constexpr uint32_t kFlagSetUp = 0x1000000;

    static constexpr uint32_t kMaxModules = 4;
    static constexpr uint32_t kCameraPairCount = 5;
    static constexpr uint32_t kBodyPartCount = 8;
    static constexpr uint32_t kTrailPointCount = 40;
    static constexpr uint32_t kWebShotHitKind = 9;
    static constexpr uint32_t kRewardWithSelector = 28;
    static constexpr uint32_t kRewardDefault = 29;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr int32_t kNoAttackSequence = -1;

    // Group mask and group id of the own object.
    static constexpr uint32_t kGroupMask = 0x106020;
    static constexpr uint32_t kGroupId = 15;

    // Messages taken.
    static constexpr uint32_t kMsgUpdateAfterPhysic = 0x4EBA063F;
    static constexpr uint32_t kMsgCameraStaging = 0xF3089D68;
    static constexpr uint32_t kMsgProjImpact = 0x74CA48B5;       // "ProjNotifyObjImpact"
    static constexpr uint32_t kMsgSpawnImpact = 0xC7AEB598;      // effect spawn record
    static constexpr uint32_t kMsgStartStagedEvent = 0x3F59485D; // u32 index
    static constexpr uint32_t kMsgShockWaveEnded = 0x66703D96;
    static constexpr uint32_t kMsgSet40 = 0xC6F57438;
    static constexpr uint32_t kMsgGetReward = 0xB4507AB3; // u32 out
    static constexpr uint32_t kMsgFireActions = 0x65324D5B;
    static constexpr uint32_t kMsgPassToModules = 0x2DE0D24C;
    static constexpr uint32_t kMsgByteQuery = 0x39EC92CB;   // u8 out, 0
    static constexpr uint32_t kMsgSightHeight = 0x7903849D; // f32 out
    static constexpr uint32_t kMsgAimPoint = 0x06377557;    // PositionHelper out
    static constexpr uint32_t kMsgPriority = 0x624EA0AC;    // u32 out
    static constexpr uint32_t kMsgPhysicContact = 101;
    static constexpr uint32_t kMsgRedirected16 = 16;
    // Messages sent.
    static constexpr uint32_t kMsgBusy = 0x2CD28710;          // u8 to the control
    static constexpr uint32_t kMsgDead = 0x6AB6D622;          // to the control
    static constexpr uint32_t kMsgInView = 0x6F18799C;        // to the control
    static constexpr uint32_t kMsgBeaten = 0x376B76F8;        // to the control
    static constexpr uint32_t kMsgDeactivated = 0x524C9DA5;   // to the own object
    static constexpr uint32_t kMsgGetHeroTarget = 0x8D22CB7A; // handle out, to the hero
    static constexpr uint32_t kMsgHeroMainModuleType = CameraWebRush::kMsgHeroGetMainModuleType; // u32 out
    // Attacks of the weapon modules, posted to the own object.
    static constexpr uint32_t kMsgStartAttack = Hunter_ProjectileModule::kMsgStart; // u32 attack number less one
    static constexpr uint32_t kMsgStopAttack = Hunter_ProjectileModule::kMsgStop;
    static constexpr uint32_t kMsgExpireAttack = Hunter_MissileModule::kMsgExpire;
    // The 4 s single-shot timer after a counted web-rush hit.
    static constexpr uint32_t kTimerUnavailable = 0x00BCB848;

    // Messages and actions handled without effect.
    static constexpr uint32_t kIgnoredMessages[] = {
        0, 18, 100, 102, 109, 131, 0x101813D2, 0x13E5F310, 0x146BECB1, 0x4264CD83, 0x4E6F957E, 0x86E69817, 0xDF2A21BD};
    static constexpr uint32_t kControlActions[] = {0x1950BA6B, 0x3B2628D9, 0x7E3A67AD,
                                                   0xBD953D7D, 0xCFDD9D12, 0xFDA6D845};

    // Timings.
    static constexpr float kfUnavailableTime = 4.0f;
    static constexpr float kfExplosionTime = 0.5f;
    static constexpr float kfDeadTime = 4.0f;
    static constexpr float kfCrashTime = 3.5f;
    // The current web-rush point is offered to a hero nearer than the first
    // and withdrawn from one farther than the second.
    static constexpr float kfOfferPointDistance = 45.0f;
    static constexpr float kfWithdrawPointDistance = 50.0f;
    static constexpr float kfShockWaveDelay = 30.0f;
    static constexpr float kfNoHitYet = 1000.0f;
    static constexpr float kfWebRushHitDrop = 40.0f;
    static constexpr float kfLowPointDepth = 10.0f;
    static constexpr float kfViewSphereRadius = 3.0f;
    static constexpr float kfSightHeight = 1.5f;
    static constexpr float kfStartTurnRate = 6.0f;
    static constexpr float kfStartSpeedLimit = 100.0f;
    static constexpr float kfMaxPacingOnVariantChange = -0.1f;
    static constexpr float kfMaxTurnRate = 8.0f;
    static constexpr float kfTurnRateGrowth = 8.0f;
    static constexpr float kfHeroDirectionBlend = 6.0f;
    // Preferred distance from the hero until the variants' curves drive it.
    static constexpr float kfDefaultEngagementDistance = 30.0f;

    // A point of the flight trace.
    struct TrailPoint {
        uint32_t mauiWords[6] = {};
    };

    struct LoadedModule {
        uint8_t mucKind = 0;
        uint8_t mucSlot = 0;
        BaseModule* mpModule = nullptr;
    };

    explicit Hunter(const BaseArgs* args);
    ~Hunter() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void Setup(const HunterInfo* info);
    void Activate();
    void Deactivate();
    void HandleHit(const HitData& hit);
    void CountWebRushHit();
    void StartStagedEvent(uint32_t index);

    uint32_t GetHunterFlags() const { return muiHunterFlags; }
    uint32_t GetDamage() const { return muiDamage; }
    uint32_t GetWebRushHits() const { return muiWebRushHits; }
    uint32_t GetModuleCount() const { return muiModuleCount; }
    uint32_t GetHunterIndex() const { return muiHunterIndex; }
    int32_t GetDifficultyIndex() const { return miDifficultyIndex; }
    uint32_t GetTrailIndex() const { return muiTrailIndex; }
    GameObjHandle GetControl() const { return mhControl; }
    const BXMatrix4& GetFrame() const { return mFrame; }
    float GetOutOfViewTime() const { return mfOutOfViewTime; }
    float GetInViewTime() const { return mfInViewTime; }
    float GetTurnRate() const { return mfTurnRate; }
    const BXVector3& GetHeroDirection() const { return mHeroDirection; }
    const StagedEventModule<Hunter>& GetStagedEventModule() const { return mStagedEvent; }
    const BXVector3& GetTargetPos() const { return mTargetPos; }
    const BXVector3& GetFlightVelocity() const { return mFlightVelocity; }
    float GetEngagementDistance() const { return mfEngagementDistance; }

    // The rules a candidate position is tested against, rebuilt every frame.
    struct PosRejectionCriteria {
        float mfDistance = 0.0f;
        float mfMinHeight = 0.0f;
        float mfMaxHeight = 0.0f;
        float mfMinDistance = 0.0f;
        float mfMaxDistance = 0.0f;
        float mfMiddleDistance = 0.0f;
        float mfMinDistanceSq = 0.0f;
        float mfMaxDistanceSq = 0.0f;
        BXVector3 mHunterPos;
        BXVector3 mPredictedVNPos;
        BXVector3 mVNPos;
        GameObjHandle mhCamera = kNoGameObjHandle;
        uint8_t mbCheckCameraCone = 0;
        uint8_t mbCheckHeightMapRay = 0;
        uint8_t mbCheckVisibilityRay = 0;
        int8_t mcRejectingRayResult = 1;
        uint8_t mbCheckPath = 0;
    };
    // Sent to the control so it can push hunters apart: the new position
    // and the velocity are adjusted in place, so the record is only sent.
    struct SeparationData {
        GameObjHandle mhHunter;
        BXVector3* mpPosition;
        float mfRadius;
        BXVector3* mpVelocity;
    };
    // Numbers of the position rules CheckPosValidity reports.
    enum PosRule_e : uint32_t {
        POS_VALID = 0,
        POS_RULE_HEIGHT = 1,
        POS_RULE_DISTANCE = 2,
        POS_RULE_FACING = 3,
        POS_RULE_PATH = 4,
        POS_RULE_CAMERA_CONE = 5,
        POS_RULE_HEIGHT_MAP_RAY = 6,
        POS_RULE_VISIBILITY_RAY = 7,
    };

    // Wall nodes, shared by all hunters.
    enum WallLink_e : uint32_t {
        WALL_LINK_UP = 0,
        WALL_LINK_DOWN = 1,
        WALL_LINK_SIDE_PLUS = 2,
        WALL_LINK_SIDE_MINUS = 3,
        WALL_LINK_ACROSS = 4,
        WALL_LINK_COUNT = 5,
    };
    struct WallNode {
        BXVector3 mPosition;
        BXVector3 mNormal;
        WallNode* mapNeighbours[WALL_LINK_COUNT] = {};
        float mfRating = 0.0f;
        uint32_t muiStamp = 0;
        // Bit i while hunter index i holds the node on its path.
        uint32_t muiUserMask = 0;
    };
    static constexpr uint32_t kMaxWallNodes = 400;
    static constexpr uint32_t kWallNodeBuckets = 409;
    // The grid cell key of a position: two positions of one cell are one node.
    static uint32_t WallNodeKey(const BXVector3& position);
    static WallNode* FindWallNode(const BXVector3& position);
    // Null when the pool is full.
    static WallNode* AddWallNode(const BXVector3& position, const BXVector3& normal);
    static void ClearWallNodes();
    static uint32_t GetWallNodeCount() { return smuiWallNodeCount; }
    WallNode* GetNearestWallNode(const BXVector3& point, bool onlyGood) const;
    WallNode* GetFarestWallNode(const BXVector3& point, bool onlyGood) const;
    // The way from one node to another into the wall path, goal first; its
    // node count.
    uint32_t ComputeShortWay(WallNode* from, WallNode* to);
    const BaseArray<WallNode*>& GetWallPath() const { return mWallPath; }

    // Fight.
    // The hero is rushing at this hunter, or the web-rush phase runs.
    bool VNWebRushMe() const;
    // The web-rush point the next counted hit takes; none when all are taken.
    GameObjHandle CurrentWebRushPoint() const;
    void UpdateWebRushHotSpots(float dt);
    BXMatrix4 GetSafeWebRushBackFrame(const BXMatrix4& frame, float blend, bool useHeroBone) const;

    // Wall walking.
    // Once per engine frame for all hunters: a few probes grow the graph,
    // then the nodes are rated.
    void ExpandWallNodes(const PosRejectionCriteria& criteria);
    void RateWallNodes(const PosRejectionCriteria& criteria);
    static bool CheckMoveOnWall(const BXVector3& from, const BXVector3& offset, const BXVector3& normal,
                                BXVector3& position, BXVector3& normalOut);
    bool CheckMoveToWall(const BXVector3& from, const BXVector3& vector, const BXVector3& normal, BXVector3& position,
                         BXVector3& normalOut) const;
    bool FindBestWallPos(float dt, bool check);
    WallNode* GetCurrentWallNode() const { return mpCurrentWallNode; }
    WallNode* GetTargetWallNode() const { return mpTargetWallNode; }
    float GetWallTime() const { return mfWallTime; }
    uint8_t GetWallSubState() const { return mucWallSubState; }
    static uint32_t GetWallNodesUserCount() { return smuiWallNodesUserCount; }
    // The link of the neighbour that points back.
    static constexpr uint32_t skuiNewNeighborIndex[WALL_LINK_COUNT] = {1, 0, 3, 2, 4};

    // Fight pacing: true when the pacing wrapped.
    bool UpdateAttackSequence(float dt, const Curve& curve);
    int32_t GetAttackSequence() const { return miAttackSequence; }
    float GetFightPacing() const { return mfFightPacing; }
    void SetFightPacing(float pacing) { mfFightPacing = pacing; }
    void UpdateWeb();
    void DriveCamera(float dt);
    void StagedEventCamera();
    float GetCameraRoll() const { return mfCameraRoll; }
    float GetStagingWeight() const { return mfStagingWeight; }
    GameObjHandle GetShockWave() const { return mhShockWave; }
    uint8_t GetShockSubState() const { return mucShockSubState; }
    const BXVector3& GetSlamPoint() const { return mSlamPoint; }

    // Flight and positioning.
    void SetupPositionCriteria(PosRejectionCriteria& criteria) const;
    uint32_t CheckPosValidity(const BXVector3& position, const BXVector3& direction,
                              const PosRejectionCriteria& criteria) const;
    bool VisibilityRayCast(const BXVector3& from, const BXVector3& vector, BXVector3& hit, float radius) const;
    void CheckMoveCollision(const BXVector3& from, BXVector3& to);
    BXVector3 ComputeFlyPath(const BXVector3& target, bool allowZonePath);
    void ComputeFlyMove(const BXVector3& point, const BXVector3& lookAt, float distanceLeft, float dt);
    void ComputeUp(float dt);
    void ComputeBestStartPos(BXVector3& position) const;
    void ComputeZonePath(const BXVector3& from, const BXVector3& to);
    void FindBestFlyPos();
    bool FindHidePos();
    bool FindFleePos();
    bool FindSpawnPos();
    void UpdateTrace();
    void InitializePhysic();
    void InitializeColPrim(GameObjHandle object, bool own);
    void InitializeCacheProbe();
    void GetNearestCarWaypointConnection();
    void ComputeOnSplineNextPos(float distance, bool exact, BXVector3& position, BXVector3& tangent);
    CarWaypointConnection* GetBestConnectionInAxis(const BXVector3& axis);
    const CarWaypointConnection* GetCarConnection() const { return mpCarConnection; }
    BXVector3 GetPosOnTrace(const BXVector3& centre, float radius) const;
    uint32_t GetZonePathCount() const { return muiZonePathCount; }
    uint32_t GetHeightMapPathCount() const { return mHeightMapPath.GetCount(); }
    // Cost of a step of the height-map path search: the hunter keeps the
    // height it flies at unless the terrain is higher; user is the altitude
    // limit.
    static bool CanReachNodeFunction(localNode& from, localNode& to, const BXVector3& goal, float step, void* user);
    WorldStreetsZone* GetCurrentZone() const { return mpCurrentZone; }

    // A zone near the hero and the zone it was reached from.
    struct ZonePair {
        WorldStreetsZone* mpZone;
        WorldStreetsZone* mpParent;
    };
    static constexpr uint32_t kMaxListedZones = 255;
    static constexpr uint32_t kMaxZonePath = 200;
    static constexpr uint32_t kMaxHeightMapPath = 50;
    static constexpr uint32_t kTraceLength = 40;
    // The hero's street zone and the zones around it, refreshed when he
    // changes zone.
    static void UpdateHeroZone();

    const HunterBodyPart& GetBodyPart(uint32_t index) const;
    GameObjHandle GetEmitter() const { return mhEmitter; }
    const VariableSFX& GetFlySound() const { return mFlySound; }
    const VariableSFX& GetSecondSound() const { return mSecondSound; }
    const VariableSFX& GetImpactSound() const { return mImpactSound; }
    float GetSmoothedFlySpeed() const { return mfSmoothedFlySpeed; }

    // Shared by all hunters.
    static inline float smfCameraRotationX[kCameraPairCount] = {};
    static inline float smfCameraRotationY[kCameraPairCount] = {};
    static inline BXMatrix4 smVNFrame;
    static inline BXVector3 smvVNLinearVelocity;
    static inline float smfVNLinearSpeed = 0.0f;
    static inline GameObjHandle smhPhysicCache = kNoGameObjHandle;
    static inline WorldStreetsZone* smpHeroZone = nullptr;
    static inline BXVector3 smvLastValidHeroPos;
    static inline ZonePair smWorldStreetsZones[kMaxListedZones] = {};
    static inline uint32_t smuiWorldStreetsZoneCount = 0;
    static inline GameObjHandle smhCurrentVNWebRushTarget = kNoGameObjHandle;
    static inline GameObjHandle smhCamera = kNoGameObjHandle;
    static inline BXMatrix4 smCameraFrame;
    static inline GameObjHandle smhCameraFocusOnHunter = kNoGameObjHandle;
    static inline float smfDelayBeforeNextFGFAttack = 0.0f;
    static inline GameObjHandle smhFGFOwner = kNoGameObjHandle;
    static inline HeightMapHelper* smpHeightMapHelper = nullptr;
    static inline uint32_t smuiDataUpdateFrame = 0;
    static WallNode smWallNodes[kMaxWallNodes];
    static inline uint32_t smuiWallNodeCount = 0;
    static inline uint32_t smuiWallSearchStamp = 0;
    static inline uint32_t smuiWallNodesUpdateFrame = 0;
    static inline uint32_t smuiWallNodesUserCount = 0;
    static inline uint32_t smuiLastWallNodeIndex = 0;
    static inline uint32_t smuiLastWallNodeNeighborIndex = 0;
    static inline uint32_t smuiRateWallNodeIndex = 0;
    static inline uint32_t smuiWaitForCacheUpdateFrameCount = 0;
    // The camera angle pairs every activation starts from, in radians.
    static const float skfStartCameraRotationX[kCameraPairCount];
    static const float skfStartCameraRotationY[kCameraPairCount];
    // cos 25 degrees: the cone around the camera's forward axis in which a
    // hunter comes back into view.
    static const float skfInCameraCosCone;

private:
    void PreUpdateEnabled(float dt);
    void PostUpdateEnabled(float dt);
    void UpdateAfterPhysic();
    void EnterStreetCrash(uint32_t previous);
    void UpdateStreetCrash(float dt);
    void ExitStreetCrash(uint32_t next);
    void EnterExplosion(uint32_t previous);
    void UpdateExplosion(float dt);
    void ExitExplosion(uint32_t next);
    void EnterDead(uint32_t previous);
    void UpdateDead(float dt);
    void ExitDead(uint32_t next);
    void HideFromCameras();
    void ShowToCameras();
    void SetUpStates();
    void EnterFlyInFrontVN(uint32_t previous);
    void UpdateFlyInFrontVN(float dt);
    void ExitFlyInFrontVN(uint32_t next);
    void EnterFlight(uint32_t state, uint32_t flag);
    void ExitFlight(uint32_t state, uint32_t flag);
    void FlyAwayFromHero(const BXVector3& target, float dt);
    void EnterFlyToHidePos(uint32_t previous);
    void UpdateFlyToHidePos(float dt);
    void ExitFlyToHidePos(uint32_t next);
    void EnterFlyToFleePos(uint32_t previous);
    void UpdateFlyToFleePos(float dt);
    void ExitFlyToFleePos(uint32_t next);
    void EnterFlyFollowRoads(uint32_t previous);
    void UpdateFlyFollowRoads(float dt);
    void ExitFlyFollowRoads(uint32_t next);
    void TakeCarConnection(CarWaypointConnection* connection);
    static bool AddZone(WorldStreetsZone* zone, void* userData);
    // The street height map is published and holds a grid.
    static bool HasHeightMap();
    float HeightMapCellWidth() const;
    // The variant's curve i at x; 0 without the curve.
    float SampleVariantCurve(uint32_t i, float x) const;
    void UpdateEngagementDistance(float dt);
    bool ReuseHeightMapPath(const BXVector3& goal);
    void SetPos(const BXVector3& up, const BXVector3& at, const BXVector3& centre);

    // Body parts, motion trails, the emitter copy and the sounds.
    void InitializeBodyParts(const HunterInfo* info);
    void UpdateBodyParts(float dt);
    bool IsBodyPartObject(GameObjHandle object) const;
    void InitializeMotionTrail();
    void KillEmitter();
    void InitializeSFX();
    void EnterSFXFly(uint32_t previous);
    void UpdateSFXFly(float dt);
    void ExitSFXFly(uint32_t next);
    void EnterSFXGround(uint32_t previous);
    void ExitSFXGround(uint32_t next);

    // Wall walking.
    void ProbeWallLink(WallNode& node, uint32_t link);
    void EnterFlyToWall(uint32_t previous);
    void UpdateFlyToWall(float dt);
    void ExitFlyToWall(uint32_t next);
    void EnterWalkOnWall(uint32_t previous);
    void UpdateWalkOnWall(float dt);
    void ExitWalkOnWall(uint32_t next);
    void UpdateWallCrawl(float dt, BXVector3& position);
    void UpdateWallJump(float dt, BXVector3& position, BXVector3& up);
    bool SeedWallNode();
    void ChooseWallTarget();
    void CheckWallTime(float dt);
    uint32_t HeroMainModuleType() const;
    void AdvanceWallPath();

    // Fight.
    void EnterFightCatAndMouse(uint32_t previous);
    void UpdateFightCatAndMouse(float dt);
    void ExitFightCatAndMouse(uint32_t next);
    bool TryShockWave();
    void EnterFightVNOnMe(uint32_t previous);
    void UpdateFightVNOnMe(float dt);
    void ExitFightVNOnMe(uint32_t next);
    void EnterShockWave(uint32_t previous);
    void UpdateShockWave(float dt);
    void ExitShockWave(uint32_t next);
    void CircleSlamPoint(float dt);
    void EnterFlyToShockWave(uint32_t previous);
    void UpdateFlyToShockWave(float dt);
    void ExitFlyToShockWave(uint32_t next);
    bool IsControlBusy() const;
    void PostSelf(uint32_t id, const void* data, uint32_t size) const;
    void UpdateCameraRoll(float dt, bool& inView);
    void UpdateCameraFocus(bool inView);
    void FocusCamera();
    BXMatrix4 HeroBoneFrame(uint32_t bone) const;
    float VariantFloat(size_t offset, float fallback) const;

    // identifier: the hunter's place among the control's hunters.
    void LoadModules(uint32_t identifier);
    template <class Module, class Args>
    Module* AddModule(uint8_t kind, uint8_t slot, const Args* args);
    void DestroyModules();
    uint32_t HandleRedirected(void* data);
    uint32_t HandleRelay(uint32_t id, const ActionContext* context);
    void HandleProjNotifyObjImpact(const void* collision);
    void HideBodyParts(const ActionContext* context);
    void PlayRelayAnimation(const ActionContext* context);
    void SetDifficulty(const ActionContext* context);

    static void ResetSharedData();
    // Hero and camera data, once per engine frame for all hunters.
    void RefreshSharedData(float dt);
    void UpdateVNData();
    void UpdateCameraView(float dt);
    void UpdateTurnRate(float dt);
    void SmoothHeroDirection(float dt);
    void GetPos(float dt);
    void SelectVariant();
    // The variant of the difficulty index; past the last variant, the last.
    const BaseArgs* VariantOf(int32_t index) const;
    void PlayAnimation(uint32_t resourceName, uint32_t flags, float blend, uint32_t transition);
    // The animation named at the argument offset, blended in.
    void PlayArgAnimation(size_t offset);
    void ClaimFreeCameraPair();
    void ReleaseCameraFocus();
    void SetBodyPartsActive(bool on);
    void SetWebRushPointsActive(bool on);
    static void SetWebRushPointActive(GameObjHandle point, bool on);
    void PlayBaseAnimation();
    BXMatrix4 WebRushPointFrame(float dt) const;
    void PlaceOnNearestRoad();
    static uint32_t WallNodeIndex(const WallNode* node);
    bool IsWallNodeFree(const WallNode& node) const;
    uint32_t OwnWallBit() const;
    WallNode* PickWallNode(const BXVector3& point, bool onlyGood, bool farthest) const;
    void ReleaseWallPath();
    void SetCrashPhysics(bool on);

    void FireList(size_t offset) const;
    void FireStateActions(uint32_t state, size_t which) const;
    void NotifyControl(uint32_t id) const;
    void NotifyBusy(uint8_t busy) const;
    uint32_t Arg(size_t offset) const;
    uint32_t VariantField(size_t offset, uint32_t fallback) const;
    uint32_t RewardId() const;
    uint32_t StagedEventCount() const;

    LoadedModule maModules[kMaxModules];
    uint32_t muiModuleCount = 0;
    WorldStreetsZone* mpCurrentZone = nullptr;
    float mfLastDt = 0.0f;
    uint32_t muiHunterFlags = 0;
    int32_t miDifficultyIndex = 0;
    const BaseArgs* mpVariant = nullptr;
    uint32_t muiHunterIndex = 0;
    GameObjHandle mhSelf = kNoGameObjHandle;
    BXMatrix4 mFrame;
    float mfOutOfViewTime = 0.0f;
    float mfInViewTime = 0.0f;
    BXVector3 mViewDirection;
    float mfTotalTime = 0.0f;
    uint32_t muiFrameCount = 0;
    float mfStateTime = 0.0f;
    BXVector3 mLowPoint;
    BXVector3 mLowPointVelocity;
    BXVector3 mFlightVelocity;
    float mfTurnRate = 0.0f;
    BXVector3 mHeroDirection;
    float mfSpeedLimit = 0.0f;
    float mfFightPacing = 0.0f;
    int32_t miAttackSequence = kNoAttackSequence;
    float mfAttackTimer = 0.0f;
    GameObjHandle mahWebRushPoints[HunterInfo::kMaxWebRushPoints] = {};
    uint32_t muiWebRushPointCount = 0;
    GrindBounceFXModule mGrindBounce;
    WebshotTargetModule mWebshotTarget;
    HunterBodyPart maBodyParts[kBodyPartCount];
    GameObjHandle mhEmitter = kNoGameObjHandle;
    VariableSFX mFlySound;
    VariableSFX mSecondSound;
    VariableSFX mImpactSound;
    float mfSecondSoundCooldown = 0.0f;
    float mfSmoothedFlySpeed = 0.0f;
    TrailPoint maTrailPoints[kTrailPointCount];
    uint32_t muiDamage = 0;
    float mfTimeSinceHit = kfNoHitYet;
    uint8_t mbWasHit = 0;
    uint32_t muiWebRushHits = 0;
    GameObjHandle mhImpactEffect = kNoGameObjHandle;
    GameObjHandle mhControl = kNoGameObjHandle;
    uint32_t muiTrailIndex = 0;
    StagedEventModule<Hunter> mStagedEvent;
    uint8_t mucCrashStep = 0;
    // The position rules of this frame.
    PosRejectionCriteria mCriteria;
    // Wall walking.
    WallNode* mpCurrentWallNode = nullptr;
    WallNode* mpTargetWallNode = nullptr;
    float mfWallTime = 0.0f;
    uint8_t mucWallSubState = 0;
    float mfWallSubStateTime = 0.0f;
    BXVector3 mWallNormal;
    BXVector3 mWallVelocity;
    BXVector3 mWallBlendStart;
    // Fight.
    Curve mAttackCurve;
    float mfFightTime = 0.0f;
    uint8_t mucFightSubState = 0;
    uint8_t mucShockSubState = 0;
    float mfShockHiddenTime = 0.0f;
    float mfShockTotalTime = 0.0f;
    float mfShockAngle = 0.0f;
    GameObjHandle mhShockWave = kNoGameObjHandle;
    BXVector3 mSlamPoint;
    float mfCameraRoll = 0.0f;
    // Camera staging: weight and the staged frame of the hero's camera bone.
    float mfStagingWeight = 0.0f;
    BXMatrix4 mStagingFrame;
    BXVector3 mStagingCameraPos;
    BXVector3 mStagingLookAt;
    BXVector3 mStagingReference;
    BXVector3 mStagingOffset;
    StaticArray<WallNode*, kMaxWallNodes> mWallPath;
    // The wall-node map: the first node of each bucket and the next of each
    // node, as index plus one (0 for none).
    static inline uint16_t smauiWallBuckets[kWallNodeBuckets] = {};
    static inline uint16_t smauiWallNextInBucket[kMaxWallNodes] = {};
    uint32_t muiSavedRenderCamMask = 0;
    uint8_t mbHiddenFromCameras = 0;
    // Flight.
    float mfEngagementDistance = 0.0f;
    float mfAltitudeLimit = 0.0f;
    float mfDistanceLeft = 0.0f;
    BXVector3 mTargetPos;
    BXVector3 mReferenceDirection;
    BXVector3 mLastContactNormal;
    float mfWebRushBlend = 0.0f;
    // Height-map path, goal first.
    StaticArray<BXVector3, kMaxHeightMapPath> mHeightMapPath;
    BXVector3 mLastValidStreetPos;
    WorldStreetsZone* mpDestinationZone = nullptr;
    BXVector3 mDestinationStreetPos;
    WorldStreetsZone* mapZonePath[kMaxZonePath] = {};
    uint32_t muiZonePathCount = 0;
    float mfZonePathLength = 0.0f;
    BXVector3 maTrace[kTraceLength];
    uint32_t muiTraceIndex = 0;
    CarWaypointConnection* mpCarConnection = nullptr;
    float mfCarConnectionT = 0.0f;
    CubicBezierHelper mCarConnectionBezier;
    ResourceHandle mahVariantCurves[kVariantCurveCount] = {kNoResourceHandle, kNoResourceHandle, kNoResourceHandle};
};

BaseObject* GLInstanciateHunter(const BaseArgs* args, uint32_t* first, uint32_t* second);
