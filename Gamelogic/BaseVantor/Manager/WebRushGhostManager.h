// The level's web-rush ghost manager: knows every level object that can be
// a web-rush target, in one table per loaded package plus its own table of
// objects that register while they live, and answers the hero's requests
// for targets. The tables, screen zones and limits are statics, read
// directly by the contextual ghost manager and the hero.
#pragma once

#include <cstdint>
#include <limits>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/Manager/GhostCamera.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/BaseVantor/Manager/WebRushInteractiveObject.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct ActionContext;
struct BaseArgs;
struct CurrentDestinationGhost_MsgData;
struct PSRayIntersectionOut;
struct WebRushGetCenterGhost_MsgData;
struct WebRushGhostParams;
struct WebRushGhostRequestData;
struct WebRushTransitionGhostData;

class WebRushGhostManager : public BaseLogic {
public:
    static constexpr uint32_t kOwnCapacity = 512;
    static constexpr uint32_t kMaxTables = 15;
    static constexpr uint32_t kMaxPossible = 15;
    static constexpr uint32_t kMaxCombatProviders = 2;
    static constexpr uint32_t kNoCandidate = 0xFFFFFFFFu;
    // The package whose table always has room for every slot.
    static constexpr uint32_t kFullPackage = 131;
    static constexpr uint32_t kPackageMask = 0xFFFF;

    // CRC-32 of the upper-cased class name.
    static constexpr uint32_t kGroupId = 0xD20D1426;
    // Receives the level's section-ready broadcast.
    static constexpr uint32_t kGroupMask = 0x80000;
    static constexpr const char* kScriptedClassName = "WebRushScripted";

    // Ray filters of the ground and line-of-sight tests: object query
    // word, surface flags of the transition search and of the ground test.
    static constexpr uint32_t kRayObjectFilter = 0x1000042;
    static constexpr uint32_t kRaySurfaceFilter = 1;

    // Objects named by level data.
    static constexpr uint32_t kLevelManagerName = 0xC90D06A3;
    static constexpr uint32_t kContextualManagerName = 0x69EC5579;
    static constexpr uint32_t kLevelObjectName = 0xE5F420E5;
    static constexpr uint32_t kHeroName = 0xEC133359;
    static constexpr uint32_t kHeroBoneName = 0x0FEA0ACF;

    // The rush limits, outdoors and indoors.
    static constexpr uint32_t kLimitBlockTypeId = 0x72149FF2;
    static constexpr uint32_t kOutdoorLimitsName = 0x0E75F8D1;
    static constexpr uint32_t kIndoorLimitsName = 0x24B0CD33;
    static constexpr size_t kLimitMaxDistance = 0x0C;
    static constexpr size_t kLimitMinDistance = 0x10;
    static constexpr size_t kLimitConeAngle = 0x14;
    static constexpr size_t kLimitReach = 0x18;
    static constexpr size_t kLimitConeAngle2 = 0x1C;
    static constexpr size_t kLimitBackDistance = 0x20;
    // The player context word while the hero is indoors.
    static constexpr uint32_t kIndoorContext = 1;

    // Messages the manager handles.
    static constexpr uint32_t kMsgRaycastAnswer = 127;
    static constexpr uint32_t kMsgRegisterDynamic = 0x1556BC28;           // GameObjHandle
    static constexpr uint32_t kMsgRegisterDynamicWithTarget = 0xF2A63989; // {object, target}
    static constexpr uint32_t kMsgUnregisterDynamic = 0xD899E5EC;         // GameObjHandle
    static constexpr uint32_t kMsgAddStatic = 0xB7D2A372;                 // GameObjHandle
    static constexpr uint32_t kMsgRemoveStatic = 0xE49C5424;              // GameObjHandle
    static constexpr uint32_t kMsgLevelLoaded = 0x97BF009A;               // u32 package id first
    static constexpr uint32_t kMsgKillLevel = 0xDCB17C16;                 // u32 package id first
    static constexpr uint32_t kMsgAddCombatProvider = 0x5B0C4C96;         // GameObjHandle
    static constexpr uint32_t kMsgRemoveCombatProvider = 0x1F2ABF2C;      // GameObjHandle
    static constexpr uint32_t kMsgRegisterForced = 0xE609030E;            // GameObjHandle
    static constexpr uint32_t kMsgClearForced = 0x634B78F2;
    static constexpr uint32_t kMsgRequestGhost = 0x4EDC7EDC;       // WebRushGhostRequestData*
    static constexpr uint32_t kMsgGetCenterGhost = 0xC2985144;     // WebRushGetCenterGhost_MsgData*
    static constexpr uint32_t kMsgGetTransitionGhost = 0xD1BDE477; // WebRushTransitionGhostData*
    static constexpr uint32_t kMsgWebRushBack = 0x3A047611;        // WebRushGhost*
    static constexpr uint32_t kMsgWebRushRetreat = 0x6C0623DB;     // WebRushGhost*
    static constexpr uint32_t kMsgGhostDisplayed = 0x407C6C3C;     // u8
    static constexpr uint32_t kMsgCombatOnly = 0x7C357F2E;         // u8
    static constexpr uint32_t kMsgSectionReady = 0xBFAA4D9F;
    static constexpr uint32_t kMsgIgnoredA = 0x32A806BE;
    static constexpr uint32_t kMsgIgnoredB = 0xF0DD5150;
    // Questions to target objects, the hero and combat providers.
    static constexpr uint32_t kMsgIsAvailable = 0xA9B82541;     // u8, preset 1
    static constexpr uint32_t kMsgGetGhostData = 0x67615D7E;    // WebRushGhostData
    static constexpr uint32_t kMsgGetLinkedObject = 0xEDC24A39; // GameObjHandle
    static constexpr uint32_t kMsgHeroBusy = 0xEA53975C;        // u8, preset 0
    static constexpr uint32_t kMsgGetDestination = 0xB796A648;  // CurrentDestinationGhost_MsgData
    static constexpr uint32_t kMsgGetCombatGhosts = 0x787561FA; // GetWebRushGhosts_MsgData
    // Posted to the contextual manager: the centre query's ghost.
    static constexpr uint32_t kMsgCenterGhost = 0x889FD1EF;
    // To the level manager: listen to, stop listening to its notices.
    static constexpr uint32_t kMsgAddListener = 0xD471D89E;
    static constexpr uint32_t kMsgRemoveListener = 0xB4B91449;

    // Actions the manager handles.
    static constexpr uint32_t kActionRegisterDynamic = 0x11FAF591;
    static constexpr uint32_t kActionSetHint = 0x46DFD939;
    static constexpr uint32_t kActionClearHint = 0x3A27CE55;
    static constexpr uint32_t kActionActivateHotSpots = 0x5B9CA4FF;
    // Fields of the register and hot-spot actions: a word, then the names.
    static constexpr size_t kActionWord = 0x0C;
    static constexpr size_t kActionNames = 0x10;
    static constexpr size_t kHotSpotNames = 0x0C;
    static constexpr size_t kHotSpotActivate = 0x10;

    using TableList = StaticArray<PackageInteractiveObject, kMaxTables>;

    static constexpr float kDefaultZoneMinX = 0.35f;
    static constexpr float kDefaultZoneMaxX = 0.65f;
    static constexpr float kDefaultZoneMinY = 0.40f;
    static constexpr float kDefaultZoneMaxY = 0.60f;
    static constexpr float kDefaultZoneWidth = 0.3f;
    static constexpr float kDefaultZoneHeight = 0.2f;
    static constexpr float kDefaultMaxDistance = 210.0f;
    static constexpr float kDefaultMinDistance = 20.0f;
    // The centre zone after a reset: this height, this height over the
    // aspect ratio wide, around the screen centre.
    static constexpr float kResetZoneSize = 0.1f;
    static constexpr float kScreenCentre = GhostCamera::kScreenCentre;

    static inline bool smbGhostDisplayed = true;
    static inline bool smbCombatOnly = false;
    static inline uint32_t smuiMinGhostPriority = 0;
    static inline uint32_t smuiMinTapGhostPriority = 0;
    static inline float smfCenterTapZoneMinX = kDefaultZoneMinX;
    static inline float smfCenterTapZoneMaxX = kDefaultZoneMaxX;
    static inline float smfCenterTapZoneMinY = kDefaultZoneMinY;
    static inline float smfCenterTapZoneMaxY = kDefaultZoneMaxY;
    static inline float smfCenterTapZoneWidth = kDefaultZoneWidth;
    static inline float smfCenterTapZoneHeight = kDefaultZoneHeight;
    static inline float smfCenterZoneMinX = kDefaultZoneMinX;
    static inline float smfCenterZoneMaxX = kDefaultZoneMaxX;
    static inline float smfCenterZoneMinY = kDefaultZoneMinY;
    static inline float smfCenterZoneMaxY = kDefaultZoneMaxY;
    static inline float smfCenterZoneWidth = kDefaultZoneWidth;
    static inline float smfCenterZoneHeight = kDefaultZoneHeight;
    static inline float smfCamAspectRatio = WebRushGhost::kUnsetX;
    static inline float smfCheckMaxDistance = kDefaultMaxDistance;
    static inline float smfCheckMinDistance = kDefaultMinDistance;
    static inline float smfCheckMaxSquaredDistance = kDefaultMaxDistance * kDefaultMaxDistance;
    static inline float smfCheckMinSquaredDistance = kDefaultMinDistance * kDefaultMinDistance;
    static inline GameObjHandle smhWebRushManager = kNoGameObjHandle;
    static inline TableList smInteractivePackages;

    explicit WebRushGhostManager(const BaseArgs* args);
    ~WebRushGhostManager() override;

    void Init() override;
    void PostInit() override;
    // The hero object and its reference bone; the active camera's aspect ratio.
    void FindHero();
    void ReadCamAspect();
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Static entry points of the hero modules: the best ghosts into out
    // (the count written), and a rush-back request that starts nothing.
    static uint32_t RequestGhost(WebRushGhost* out, uint32_t capacity, GameObjHandle preferred);
    static void RequestWebRushBack();

    static const TableList& GetInteractiveObjects() { return smInteractivePackages; }
    // Both zones back to the small default around the screen centre.
    static void ResetDefaultCenterZone();
    // The land the rush performs for an authored land type; type 4 also
    // turns the ghost's landing orientation upright.
    static uint8_t ConvertToRealWebRushLand(uint32_t landType, WebRushGhost& ghost);
    // The object's first block of the type, then its geometry's.
    static const BaseArgs* FindParams(GameObjHandle object, uint32_t typeId);

    // The tap zone around a centre; a height of exactly 1 spans the screen.
    static void SetTapCenterZone(float unused, float height, float centreX, float centreY);
    // The tap zone widened with the hero's speed since the last call.
    void SetCenterZoneByVel();
    // The sphere at screen (x, y, depth) of the radius, moved onto the
    // zone's border when it sticks into the zone; false when it misses.
    bool CheckBoundingVolumeInScreen(BXVector3* screen, float size, float maxX, float minX, float maxY, float minY,
                                     bool unused) const;
    // What the sphere test needs of a camera snapshot.
    struct ScreenLens {
        float DepthDecode0;
        float DepthDecode1;
        float Near;
        float Fov;
        float Aspect;
    };
    static bool CheckSphereInScreen(BXVector3* screen, float size, float maxX, float minX, float maxY, float minY,
                                    const ScreenLens& lens);
    // Camera snapshot of a request.
    void InitCamInfo();
    // The point on screen: x, y normalised, z the projected depth.
    BXVector3 Project(const BXVector3& point) const;
    static void CalculateInteractiveGhostPosAndOri(const WebRushInteractiveObject& item, PositionHelper* aim,
                                                   PositionHelper* land, BXMatrix3* ori);
    // Tables walked by a search: the managers' own always, a package's
    // while the package is activated.
    static bool IsSearched(const PackageInteractiveObject& table);
    void SelectInteractiveObjGhosts2(float minX, float maxX, float minY, float maxY,
                                     const CurrentDestinationGhost_MsgData* dest, uint32_t minPriority);
    void SelectForcedObjGhosts(float minX, float maxX, float minY, float maxY, uint32_t unused);
    void HandleGetTransitionGhosts(WebRushTransitionGhostData* data);
    void HandleGhostRequest(WebRushGhostRequestData* request);
    void HandleGetCenterGhost(WebRushGetCenterGhost_MsgData* msg);
    void HandleRaycastRequest(const PSRayIntersectionOut* answer);
    void SelectCombatGhost(float minX, float maxX, float minY, float maxY, WebRushGhost* out) const;

    // A candidate of the rush-back and retreat searches.
    struct WebRushBackObj {
        static constexpr float kUnset = std::numeric_limits<float>::infinity();
        BXVector3 Dir{kUnset, kUnset, kUnset};
        float Score = 0.0f;
        BXVector3 Pos{kUnset, kUnset, kUnset};
        BXMatrix3 Ori;
        float Facing = 0.0f;
        const WebRushInteractiveObject* Item = nullptr;
    };
    static constexpr uint32_t kMaxRetreatCandidates = 256;
    // Targets behind the hero for the rush back, and a high target in
    // front of the camera for a retreat; an invalid ghost when none fits.
    void AskForOutDoorsWebRushBack(WebRushGhost* out);
    void AskForInDoorsWebRushBack(WebRushGhost* out);
    void AskForWebRushRetreat(WebRushGhost* out);
    // Takes the candidate into result when it beats *best and the way to it
    // is free.
    void CheckWebRushBackGhost(float* best, WebRushGhost* result, WebRushBackObj* candidate,
                               const BXVector3* origin) const;
    void CheckWebRushRetreatGhost(float* best, WebRushGhost* result, WebRushBackObj* candidate,
                                  const BXVector3* origin) const;
    // The camera snapshot replaced by a view looking back from the hero.
    void InitWebRushBackCamInfo();
    const GhostCamera& GetCamInfo() const { return Cam; }
    static int FindGhostToErase(const WebRushGhostRequestData* request);
    static void SetGhostInteractObjs(WebRushGhost& ghost, const WebRushInteractiveObject& item);

    const StaticArray<WebRushPossibleGhost, kMaxPossible>& GetPossible() const { return Possible; }

    // Tables of loaded packages.
    static void GetStaticObjectCount(uint32_t package, uint32_t& count);
    void CreateStaticObjectTable(uint32_t package);
    void DeleteStaticObjectTable(uint32_t package);
    bool AddStaticObject(GameObjHandle object, PackageInteractiveObject& table, bool isStatic, GameObjHandle target);
    bool AddStaticObject(GameObjHandle object, const BaseArgs* block, PackageInteractiveObject& table,
                         GameObjHandle target);
    void RemoveStaticObject(GameObjHandle object);
    void RegisterDynamicObject(GameObjHandle object, GameObjHandle target);
    void UnregisterDynamicObject(GameObjHandle object);
    void HandleActivateWebRushHotSpots(const BaseArgs* record);
    void HandleRegisterForcedGhostObjects(GameObjHandle object);

    GameObjHandle GetHandle() const { return mhSelf; }
    // This manager's table in the static list; null when the list had no room.
    PackageInteractiveObject* GetOwnTable() const;
    const WebRushInteractiveObject& GetForcedObject() const { return ForcedObject; }
    const StaticArray<GameObjHandle, kMaxCombatProviders>& GetCombatProviders() const { return CombatProviders; }
    GameObjHandle GetHintObject() const { return HintObject; }
    GameObjHandle GetContextualManagerObject() const { return ContextualManagerObject; }
    GameObjHandle GetLevelObject() const { return LevelObject; }
    uint32_t GetScriptedClassCRC() const { return ScriptedClassCRC; }
    const BaseArgs* GetOutdoorParams() const { return OutdoorParams; }
    const BaseArgs* GetIndoorParams() const { return IndoorParams; }

private:
    // The last table of the package; null when it has none.
    static PackageInteractiveObject* FindPackageTable(uint32_t package);
    static bool IsListed(GameObjHandle object);
    static bool RemoveFromTable(PackageInteractiveObject& table, GameObjHandle object);
    static bool CountsAsStatic(GameObjHandle object);
    // Whether a ray straight down from just above the point meets ground.
    static bool GroundBelow(const BXVector3& point);
    static const BaseArgs* FindLimitBlock(uint32_t resourceName);
    static void FreeTable(PackageInteractiveObject& table);
    // The hero bone's position in the first frame of the block's cue:
    // false when the block names no existing cue.
    bool ComputeAnimOffset(const WebRushGhostParams& params, BXVector3& offset) const;
    // The entry's offset, or +infinity while its object is inactive.
    void InitAnimOffset(WebRushInteractiveObject& entry) const;
    void ClearForcedObject();
    void ToLevelManager(uint32_t id) const;
    void HandleRegisterAction(const BaseArgs* record);

    // The rush limits of the hero's side (indoors or out) into the
    // distance statics; the candidates emptied; the camera snapshot.
    void StartRequest();
    const BaseArgs* CurrentLimits() const;
    static bool IsIndoors();
    // The object and every parent active; false marks the entry.
    static bool IsActiveChain(GameObjHandle object);
    static bool AskAvailable(const WebRushInteractiveObject& item);
    // Gathering steps of one entry; false when it is skipped.
    bool InReach(const WebRushGhostParams& params, const BXVector3& land, const BXVector3& heroBone) const;
    bool InFrontOfCamera(const BXVector3& land) const;
    bool ScreenPosition(const WebRushInteractiveObject& item, const BXVector3& land, float minX, float maxX, float minY,
                        float maxY, BXVector3& screen, BXVector3& centre) const;
    // The ghost of an entry; false when it is too far from the centre.
    bool BuildGhost(const WebRushInteractiveObject& item, const PositionHelper& aim, const PositionHelper& land,
                    const BXMatrix3& ori, const BXVector3& screen, const BXVector3& centre, WebRushGhost& ghost) const;
    void AddPossible(const WebRushGhost& ghost);
    // Line of sight from the camera to the candidate's landing point.
    bool HasLineOfSight(const WebRushGhost& ghost) const;
    static bool NeedsLineOfSight(const WebRushGhost& ghost);
    static BXVector3 SightPoint(const WebRushGhost& ghost, bool lift);
    bool TransitionRayClear(const BXVector3& start, const BXVector3& vector, const BXVector3& aimed) const;
    void AnswerCenter(uint32_t index);

    GameObjHandle mhSelf = kNoGameObjHandle;
    GameObjHandle mhHero = kNoGameObjHandle;

    uint32_t ScriptedClassCRC = 0;
    StaticArray<GameObjHandle, kMaxCombatProviders> CombatProviders;
    WebRushInteractiveObject OwnObjects[kOwnCapacity];
    uint32_t CenterBest = kNoCandidate;
    uint32_t CenterAnswers = 0;
    uint32_t CenterRequests = 0;
    // Tag of the running centre query, carried by its rays: answers to an
    // earlier query are not counted.
    uint32_t CenterQuery = 0;
    GameObjHandle ContextualManagerObject = kNoGameObjHandle;
    GhostCamera Cam;
    GameObjHandle HintObject = kNoGameObjHandle;
    GameObjHandle LevelObject = kNoGameObjHandle;
    WebRushInteractiveObject ForcedObject;
    BXVector3 LastHeroPos;
    StaticArray<WebRushPossibleGhost, kMaxPossible> Possible;
    // The centre query's candidates while its rays are out.
    StaticArray<WebRushPossibleGhost, kMaxPossible> CenterCandidates;
    const BaseArgs* OutdoorParams = nullptr;
    const BaseArgs* IndoorParams = nullptr;
    uint32_t HeroBone = 0;
};

BaseObject* GLInstanciateWebRushGhostManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
