// The hero: one logic object with twelve module slots that owns the 39
// modules making up the hero's behaviour. Slot 0 runs the main module,
// eight concurrent modules run in fixed slots beside it and slot 10 runs
// the hero's own state. The object keeps what the modules share (parameter
// block, transition-check lists and allowed-module masks, cameras,
// primitive and bone indices, physics modules, input reference, air
// control, magnetism) and writes the shared player data.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Physics/ContactVelocityHelper.h"
#include "Gamelogic/BaseVantor/Helper/AirControlHelper.h"
#include "Gamelogic/BaseVantor/Helper/MagnetismHelper.h"
#include "Gamelogic/BaseVantor/PC/HeroSpawnState.h"
#include "Gamelogic/BaseVantor/PC/VantorAerialFall.h"
#include "Gamelogic/BaseVantor/PC/VantorBackpackDrop.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BaseVantor/PC/VantorCombatGauge.h"
#include "Gamelogic/BaseVantor/PC/VantorCombatWebRush.h"
#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"
#include "Gamelogic/BaseVantor/PC/VantorDeath.h"
#include "Gamelogic/BaseVantor/PC/VantorEnergy.h"
#include "Gamelogic/BaseVantor/PC/VantorEnvColListener.h"
#include "Gamelogic/BaseVantor/PC/VantorFX.h"
#include "Gamelogic/BaseVantor/PC/VantorFall.h"
#include "Gamelogic/BaseVantor/PC/VantorFallInWater.h"
#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"
#include "Gamelogic/BaseVantor/PC/VantorGuidedJump.h"
#include "Gamelogic/BaseVantor/PC/VantorHeadTracking.h"
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtCustom.h"
#include "Gamelogic/BaseVantor/PC/VantorInteraction.h"
#include "Gamelogic/BaseVantor/PC/VantorJump.h"
#include "Gamelogic/BaseVantor/PC/VantorLedgeRun.h"
#include "Gamelogic/BaseVantor/PC/VantorObstacleAvoidance.h"
#include "Gamelogic/BaseVantor/PC/VantorPerch.h"
#include "Gamelogic/BaseVantor/PC/VantorPettyCrimeIntro.h"
#include "Gamelogic/BaseVantor/PC/VantorPhoto.h"
#include "Gamelogic/BaseVantor/PC/VantorShockwaveHurt.h"
#include "Gamelogic/BaseVantor/PC/VantorStumble.h"
#include "Gamelogic/BaseVantor/PC/VantorTutorial.h"
#include "Gamelogic/BaseVantor/PC/VantorVerticalPerch.h"
#include "Gamelogic/BaseVantor/PC/VantorWallIdle.h"
#include "Gamelogic/BaseVantor/PC/VantorWallRun.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushBack.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushDodge.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BaseVantor/PC/VantorWebSensor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebShot.h"
#include "Gamelogic/BaseVantor/PC/VantorWebSwing.h"
#include "Gamelogic/BaseVantor/PC/VantorWebSwingIndoors.h"
#include "Gamelogic/BaseVantor/PC/Vantor_EnemyGrab.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/MotionTrailHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/BitSet.h"

// Ties the hero's modules together, so that each can reach the others and the data they share. A
// running module's update hands CheckTransition the name of a list; when a check there succeeds,
// its module becomes the next main module through SafeSetNextMainModule and the update stops
// early, as the aerial fall's does. The accessors hand out references into this one object, so
// what one module writes, such as a new air-control speed limit, is what the next one finds. The
// allowed-module group narrows which module types may be switched to.
struct BaseArgs;

class Vantor : public BaseLogic {
public:
    // The hero module types; 49 is none.
    enum VNModuleType_e : uint32_t {
        VNMODULE_GROUNDMOVE = 0,
        VNMODULE_JUMP = 1,
        VNMODULE_FALL = 2,
        VNMODULE_WEBRUSH = 3,
        VNMODULE_WEBRUSHBACK = 4,
        VNMODULE_WEBRUSHDODGE = 5,
        VNMODULE_WEBSWING = 6,
        VNMODULE_WEBSWINGINDOORS = 7,
        VNMODULE_CRAWL = 8,
        VNMODULE_WALLRUN = 9,
        VNMODULE_PHOTO = 10,
        VNMODULE_COMBAT = 11,
        VNMODULE_HURT = 12,
        VNMODULE_HURTCUSTOM = 13,
        VNMODULE_PERCH = 14,
        VNMODULE_VERTICALPERCH = 15,
        VNMODULE_LEDGERUN = 16,
        VNMODULE_AERIALFALL = 17,
        VNMODULE_DEATH = 18,
        VNMODULE_OBSTACLEAVOIDANCE = 19,
        VNMODULE_STUMBLE = 20,
        VNMODULE_INTERACTION = 21,
        VNMODULE_WALLIDLE = 22,
        VNMODULE_GUIDEDJUMP = 23,
        VNMODULE_BACKPACKDROP = 24,
        // The numbering has gaps: 25 and 26 before this entry, then 30 and 43. The masks are sized
        // over the whole range, so a gap costs one unused bit, and closing it would shift the
        // numbers of all later types.
        VNMODULE_WEBRUSHSELECTOR = 27,
        VNMODULE_ENERGY = 28,
        VNMODULE_HEADTRACKING = 29,
        VNMODULE_FX = 31,
        VNMODULE_COMBATGAUGE = 32,
        VNMODULE_WEBSHOT = 33,
        VNMODULE_WEBRUSHINTERACTION = 34,
        VNMODULE_WEBRUSHSCRIPTED = 35,
        VNMODULE_BUTTONMASH = 36,
        VNMODULE_STAGEDEVENT = 37,
        VNMODULE_ENVCOLLISTENER = 38,
        VNMODULE_FALLINWATER = 39,
        VNMODULE_WEBSENSOR = 40,
        VNMODULE_SHOCKWAVEHURT = 41,
        VNMODULE_CUSTOMANIM = 42,
        VNMODULE_PETTYCRIMEINTRO = 44,
        VNMODULE_ENEMYGRAB = 45,
        VNMODULE_BOSSFIGHT = 46,
        VNMODULE_EXOSUITWEBRUSH = 47,
        VNMODULE_TUTORIAL = 48,
        // One past the last type, so it doubles as the size of the masks and has no bit of its own
        // in them. Test for it before using a type as a bit index.
        VNMODULE_NONE = 49,
    };
    // Covers the types 0 to 48. A new type has to be numbered below VNMODULE_NONE, or that value
    // has to grow, otherwise the new type falls outside the masks.
    static constexpr uint32_t kModuleTypeCount = VNMODULE_NONE;

    // The allowed-module groups: 0 to 4 select a mask, 6 allows every module.
    enum VNAllowedModulesGroup_e : uint8_t {
        VNALLOWED_GROUP0 = 0,
        VNALLOWED_GROUP1 = 1,
        VNALLOWED_GROUP2 = 2,
        VNALLOWED_GROUP3 = 3,
        VNALLOWED_GROUP4 = 4,
        // Not an index into the masks: there are five of them, for the groups 0 to 4. The value 5
        // has no name and no mask either, so GetAllowedMask answers null for both 5 and 6.
        VNALLOWED_ALL = 6,
    };
    // Sizes maAllowedModules, so it must stay one more than the highest group that selects a mask,
    // here 4 + 1.
    static constexpr uint32_t kAllowedMaskCount = 5;

    enum VNPowerStates_e : uint32_t {
        VNPOWER_0 = 0,
        VNPOWER_1 = 1,
        VNPOWER_2 = 2,
        VNPOWER_3 = 3,
        VNPOWER_4 = 4,
    };
    static constexpr uint32_t kPowerStateCount = 5;

    // The transition-check lists, named after the module updates that walk
    // them.
    enum CheckStates_e : uint32_t {
        CHECK_GROUNDMOVE = 0,
        CHECK_GROUNDMOVE_INTERACTION = 1,
        CHECK_LANDIDLE = 2,
        CHECK_JUMP = 3,
        CHECK_JUMP_ALT = 4,
        CHECK_JUMP_LAND = 5,
        CHECK_FALL = 6,
        CHECK_AERIALFALL = 7,
        CHECK_WEBSWING = 8,
        CHECK_WEBSWINGOUT = 9,
        CHECK_SWINGFROMGROUND = 10,
        CHECK_SWINGINDOORS = 11,
        CHECK_SWINGINDOORSOUT = 12,
        CHECK_WEBRUSH = 13,
        CHECK_WEBRUSH_SWING = 14,
        CHECK_WEBRUSHBACK = 15,
        CHECK_WALLIDLE = 16,
        CHECK_WALLIDLE_ALT = 17,
        CHECK_CRAWL = 18,
        CHECK_CRAWL_WALLMOVE = 19,
        CHECK_CRAWL_WALLTOJUMP = 20,
        CHECK_CRAWL_WALLTOFLOOR = 21,
        CHECK_CRAWL_AIRTOWALL = 22,
        CHECK_CRAWL_WALLIDLE = 23,
        CHECK_CRAWL_WALLIDLE_INDOORS = 24,
        CHECK_WALLRUN = 25,
        CHECK_WALLRUN_TOPOUT = 26,
        CHECK_WALLRUN_FROMSWING = 27,
        CHECK_PERCH = 28,
        CHECK_PERCH_ALT = 29,
        CHECK_PERCH_JUMP = 30,
        CHECK_LEDGERUN_IDLE = 31,
        CHECK_LEDGERUN_MOVE = 32,
        CHECK_COMBAT_NAVIGATION = 33,
        CHECK_COMBAT_ALT = 34,
        CHECK_COMBAT_HURT = 35,
        CHECK_COMBAT_MODULE = 36,
        CHECK_HURT_RECOVERY = 37,
        CHECK_SWING_ONLY = 38,
        CHECK_AVOIDOUT = 39,
        CHECK_JUMP_ONLY = 40,
        CHECK_GUIDEDJUMP = 41,
        CHECK_WEBRUSHDODGE = 42,
        // Still a valid list number, because the list array has 44 entries: GetCheckList(43) reads
        // an entry of the array, while GetCheckList(44) gives null.
        CHECK_NONE = 43,
    };
    // CHECK_NONE is counted too, so this is 43 + 1. A new list needs a number below this count and
    // room in the check store for its entries and its closing entry.
    static constexpr uint32_t kCheckListCount = 44;
    // Room for every entry of the 44 lists with their closing entries.
    static constexpr uint32_t kCheckStoreSize = 256;

    // The camera types; 33 and up stand for type 1.
    enum VNCameraType_e : uint32_t {
        VNCAMERA_DEFAULT = 0,
        VNCAMERA_GROUND = 1,
    };
    // Sizes both camera arrays, so the valid indices are 0 to 32. A type of 33 or more has to be
    // turned into type 1 before it is used as an index.
    static constexpr uint32_t kCameraTypeCount = 33;

    // The module slots.
    static constexpr uint32_t kSlotCount = 12;
    static constexpr uint32_t kMainSlot = 0;
    static constexpr uint32_t kWebRushSelectorSlot = 1;
    static constexpr uint32_t kEnergySlot = 2;
    static constexpr uint32_t kHeadTrackingSlot = 3;
    static constexpr uint32_t kCombatWebRushSlot = 4;
    static constexpr uint32_t kCombatGaugeSlot = 5;
    static constexpr uint32_t kWebShotSlot = 6;
    // The numbering skips slot 7 just before this one and slot 9 just after it; neither has a name
    // among these constants.
    static constexpr uint32_t kEnvColListenerSlot = 8;
    // Holds a state of the hero itself, the stats tracking, and not one of the modules.
    static constexpr uint32_t kStateSlot = 10;
    // The last slot, 11, is one less than kSlotCount. A further fixed slot would need a free
    // number or a larger count.
    static constexpr uint32_t kFXSlot = 11;

    static constexpr uint32_t kPhysicModuleCount = 4;
    // Sizes mauiColPrims; the valid indices are 0 to 18.
    static constexpr uint32_t kColPrimCount = 19;
    // Sizes mauiBones; the valid indices are 0 to 25. The aerial fall asks for entries 0 and 18,
    // so the order of the bones is something the modules rely on.
    static constexpr uint32_t kBoneCount = 26;
    static constexpr uint32_t kMagnetismTargetCount = 32;
    // Marks an index that is not set. As a bit mask the same value has all 32 bits set, which is
    // how the two input masks below use it as their default.
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    // A level object hands the hero one of its modules (payload: a pointer
    // to the module pointer) to run as the main module.
    static constexpr uint32_t kMsgHandModule = 0x2F65B15C;

    static constexpr float skfMagnetismTargetMinDist = 15.0f;
    static constexpr float skfPerchDist = 0.5f;

    // A camera the hero can register with the camera manager.
    struct Camera3CRegisterData {
        uint32_t mhCamera = kNoGameObjHandle;
        // The default is the largest value a signed 32-bit number can hold. The aerial fall passes
        // this field on when it registers its camera.
        uint32_t muiPriority = 0x7FFFFFFF;
        uint32_t muiLayer = 0x7FFFFFFF;
    };

    // One entry of a transition-check list: a module and its check.
    // A list ends at the first entry with a null module.
    using CheckFn = bool (VantorBaseModule::*)(float dt);
    // A plain aggregate without default values, so a list can be written as module and check
    // pairs. A walk has to test mpModule before it calls mCheck, since the closing entry has no
    // module to call on.
    struct CheckInfo {
        VantorBaseModule* mpModule;
        // Typed as a member of the base module, so a check declared in a derived module has to be
        // cast to fit. The call is valid only when mpModule really is an object of the class that
        // declares the check, so the two must be set as a pair.
        CheckFn mCheck;
    };

    // A hero module's member called on every physics update before the
    // main module.
    using PhysicUpdateFn = void (VantorBaseModule::*)(void* data);
    // Both fields start as null, which stands for no hook. As with CheckInfo, the function may
    // belong to a derived class, and the module must then be an object of that class.
    struct PhysicUpdateHook {
        VantorBaseModule* mpModule = nullptr;
        PhysicUpdateFn mFn = nullptr;
    };

    explicit Vantor(const BaseArgs* args);
    ~Vantor() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Life in play.
    void Activate(void* respawnInfo);
    void Deactivate();
    void ForceModule(Enums::HeroSpawnState_e state, const BXVector3* pos, const BXMatrix3* ori, GameObjHandle anchor);
    // The position is a reference and so must always be given, while the orientation comes as a
    // pointer. ForceModule takes both as pointers.
    void Teleport(const BXVector3& pos, const BXMatrix3* ori, Enums::HeroSpawnState_e state, GameObjHandle anchor);
    void TeleportToObj(GameObjHandle object, Enums::HeroSpawnState_e state);

    void SmoothPause(bool on, uint32_t maskBits);
    void StartSmoothPause(uint32_t maskBits);
    void EnableControls(bool on, uint32_t maskBits);
    void EnableGravity(bool on);

    // The move stick (x, y); zero while stick input is disabled.
    const float* GetMoveInput();
    void GetInputReferenceOri(BXMatrix3& out);
    // Unfreezes the input reference (zero matrix).
    void ReleaseInputReference();

    uint32_t RegisterCamera(VNCameraType_e type);
    // Separate from RegisterCamera because a module may do the registering itself: the aerial fall
    // fetches the handle of type 7 here and registers it with the priority from GetCameraData.
    uint32_t GetCameraHandle(VNCameraType_e type);

    // State 0, run in slot 10.
    void UpdateStatsTracking(float dt);

    // Module switching.
    bool CheckTransition(CheckStates_e list, float dt);
    // Const, so asking has no effect on the group or on the running module. It takes a type and
    // not a module, which is what the masks are indexed by.
    bool IsModuleTransitionAllowed(VNModuleType_e type) const;
    void SetAllowedModuleTransitionGroup(VNAllowedModulesGroup_e group);
    void AllowAllModuleTransitions();
    // Names the module to run next. A check calls this itself before it answers true, as
    // CheckAerialFall does, so the code that called the check does not have to switch again.
    void SafeSetNextMainModule(BaseObject* module);
    // The death module is the current or next main module.
    bool IsDeathCurrentOrNext() const;
    uint32_t GetCurrentMainModuleType() const;
    void SetPowerState(VNPowerStates_e state);
    // The running main module as a hero module; null when slot 0 is empty.
    VantorModule* GetMainModule() const;
    // Asks the player's hero to make the module its next main module.
    static void SetInternalModule(VantorModule* module);

    // Air magnetism of the jump and the fall: gathers the targets around the
    // hero, steers toward the best one and perches on a perch object once
    // reached. True when a target steers the hero.
    bool UpdateMagnetism(float dt, const BXVector3& inputDir, float inputMagnitude);

    // What the modules share.
    GameObjHandle GetHandle() const { return mHandle; }
    const BaseArgs* GetArgsRef() const { return mpArgsRef; }
    const BaseArgs* GetParamBlock() const { return mpParamBlock; }
    uint32_t GetMainColPrim() const { return muiMainColPrim; }
    // Reads the array without a range check, as do GetBone and GetPhysicModule; the index must be
    // below 19 here, below 26 for bones and below 4 for physics modules.
    uint32_t GetColPrim(uint32_t index) const { return mauiColPrims[index]; }
    uint32_t GetBone(uint32_t index) const { return mauiBones[index]; }
    uint32_t GetPhysicModule(uint32_t index) const { return mauiPhysicModules[index]; }
    uint8_t GetAllowedGroup() const { return muiAllowedGroup; }
    uint32_t GetSmoothPauseCount() const { return muiSmoothPauseCount; }
    // The flags are stored as bytes and compared with zero on the way out, so any non-zero byte
    // reads as true; the setters write 0 or 1.
    bool IsInCutscene() const { return mbInCutscene != 0; }
    // Raised by the web-rush selector while time runs slowed for targeting.
    void SetSelectorActive(bool on) { mbSelectorActive = on ? 1 : 0; }
    bool IsSelectorActive() const { return mbSelectorActive != 0; }
    bool GetCutsceneSnap() const { return mbCutsceneSnap != 0; }
    void SetCutsceneSnap(bool on) { mbCutsceneSnap = on ? 1 : 0; }
    bool GetScriptFlag() const { return mbScriptFlag != 0; }
    uint32_t GetPendingSpawnState() const { return muiPendingSpawnState; }
    bool IsInputReferenceFrozen() const { return mbInputRefFrozen != 0; }
    void SetDisableStickInput(bool on) { mbDisableStickInput = on ? 1 : 0; }
    uint32_t GetControlsMask() const { return muiControlsMask; }
    uint32_t GetActiveInputMask() const { return muiActiveInputMask; }
    // Needs a type from 0 to 32, since the index is used as given. The same holds for
    // GetCameraOverride.
    const Camera3CRegisterData& GetCameraData(uint32_t type) const { return maCameras[type]; }
    uint32_t GetCameraOverride(uint32_t type) const { return mauiCameraOverrides[type]; }
    // The hero has room for a single hook, so two modules cannot each have one at the same time.
    void SetPhysicUpdateHook(VantorBaseModule* module, PhysicUpdateFn fn);
    // Shared and writable. The aerial fall changes the values in place and does not put them back
    // when it ends, so a module that depends on particular values should set them when it starts.
    AirControlHelper& GetAirControl() { return mAirControl; }
    // The air control of the hero's default air-control block.
    void LoadAirControl();
    MagnetismHelper& GetMagnetism() { return mMagnetism; }
    // The tree also carries the move bone that aligned plays use. A module sets that bone before
    // its first aligned play, since the value left there may be another module's.
    AnimTreeHelper& GetAnimTree() { return mAnimTree; }
    MotionTrailHelper& GetMotionTrail() { return mMotionTrail; }
    ContactVelocityHelper& GetContactVelocity() { return mContactVelocity; }
    // The one indexed accessor here that checks its range: 44 and up give null, and so does a list
    // that has not been set. The caller must test for null before it looks for the closing entry.
    const CheckInfo* GetCheckList(uint32_t list) const
    {
        return list < kCheckListCount ? mapCheckLists[list] : nullptr;
    }

    // The member modules.
    VantorGroundMove& GetGroundMove() { return mGroundMove; }
    VantorJump& GetJump() { return mJump; }
    // Also used from outside the fall itself: the aerial fall stores its landing cues in this
    // module when it starts.
    VantorFall& GetFall() { return mFall; }
    VantorAerialFall& GetAerialFall() { return mAerialFall; }
    // The aerial fall asks this module for the name of its air-control block and drifts toward
    // those values while falling.
    VantorWebSwing& GetWebSwing() { return mWebSwing; }
    VantorWebSwingIndoors& GetWebSwingIndoors() { return mWebSwingIndoors; }
    VantorWebRush& GetWebRush() { return mWebRush; }
    VantorWebRushBack& GetWebRushBack() { return mWebRushBack; }
    VantorWebRushDodge& GetWebRushDodge() { return mWebRushDodge; }
    VantorCrawl& GetCrawl() { return mCrawl; }
    VantorWallRun& GetWallRun() { return mWallRun; }
    VantorPhoto& GetPhoto() { return mPhoto; }
    VantorPerch& GetPerch() { return mPerch; }
    VantorVerticalPerch& GetVerticalPerch() { return mVerticalPerch; }
    VantorLedgeRun& GetLedgeRun() { return mLedgeRun; }
    VantorObstacleAvoidance& GetObstacleAvoidance() { return mObstacleAvoidance; }
    VantorStumble& GetStumble() { return mStumble; }
    VantorInteraction& GetInteraction() { return mInteraction; }
    VantorWallIdle& GetWallIdle() { return mWallIdle; }
    // The one module with a const accessor as well, for callers that hold the hero as const.
    const VantorWallIdle& GetWallIdle() const { return mWallIdle; }
    VantorCombat& GetCombat() { return mCombat; }
    VantorCombatWebRush& GetCombatWebRush() { return mCombatWebRush; }
    VantorWebShot& GetWebShot() { return mWebShot; }
    VantorHurt& GetHurt() { return mHurt; }
    VantorHurtCustom& GetHurtCustom() { return mHurtCustom; }
    VantorShockwaveHurt& GetShockwaveHurt() { return mShockwaveHurt; }
    Vantor_EnemyGrab& GetEnemyGrab() { return mEnemyGrab; }
    VantorDeath& GetDeath() { return mDeath; }
    VantorWebSensor& GetWebSensor() { return mWebSensor; }
    VantorCombatGauge& GetCombatGauge() { return mCombatGauge; }
    VantorGuidedJump& GetGuidedJump() { return mGuidedJump; }
    VantorBackpackDrop& GetBackpackDrop() { return mBackpackDrop; }
    VantorPettyCrimeIntro& GetPettyCrimeIntro() { return mPettyCrimeIntro; }
    VantorFallInWater& GetFallInWater() { return mFallInWater; }
    VantorWebRushSelector& GetWebRushSelector() { return mWebRushSelector; }
    VantorHeadTracking& GetHeadTracking() { return mHeadTracking; }
    VantorEnergy& GetEnergy() { return mEnergy; }
    VantorEnvColListener& GetEnvColListener() { return mEnvColListener; }
    VantorTutorial& GetTutorial() { return mTutorial; }
    VantorFX& GetFX() { return mFX; }

private:
    void InitBoneIndex();
    void InitPhysicModule();
    void InitCamera();
    void InitFullBodyCollisions();
    void InitShadow();
    // The entries hold pointers to the member modules, which stay at the same address for as long
    // as the hero exists.
    void InitCheckStatesInfo();
    void InitAllowedTransitionStates();
    void RegisterModules();
    void SendInitResource();
    void ActivateBody();
    void PlaceAtRespawn();
    void FillConcurrentSlots();
    // Asks the runtime to empty every slot at its next switch.
    void ClearModuleSlots();
    // Empties every slot at once, switching running modules off.
    void ClearModuleSlotsNow();
    void ForcePerch(const BXVector3* pos, const BXMatrix3* ori, GameObjHandle anchor);
    void PlaceFacing(const BXVector3* pos, const BXMatrix3* ori);
    void WriteHeroPos(const BXVector3& pos, const BXMatrix3& ori);
    // The group's mask; null for group 6 and any group without one.
    const BitSet<kModuleTypeCount>* GetAllowedMask() const;
    // Differs from an ordinary clamp in that a value past the end does not become the nearest
    // valid one. By the rule given at the camera types, 32 stays 32 while 33 becomes 1.
    static uint32_t ClampCameraType(uint32_t type);
    // This handler and the five like it report through the handled flag whether the message was
    // theirs. The answer alone could not tell, because 0 can also be the answer to a message that
    // was dealt with.
    uint32_t HandleModuleMessage(uint32_t id, void* data, bool& handled);
    uint32_t HandleCutsceneMessage(uint32_t id, void* data, bool& handled);
    uint32_t HandleCameraMessage(uint32_t id, void* data, bool& handled);
    uint32_t HandleQueryMessage(uint32_t id, void* data, bool& handled);
    uint32_t HandleEffectMessage(uint32_t id, void* data, bool& handled);
    uint32_t HandlePhysicMessage(uint32_t id, void* data, bool& handled);
    bool IsCameraRegistered(uint32_t camera) const;
    void EndCutscene();
    void StartStagedEvent();
    void DropBackpack();
    // A zero matrix can stand for "no orientation" because a real rotation has rows of length one
    // and so is never all zeros.
    static bool IsZeroMatrix(const BXMatrix3& m);
    void SendHeroActions(uint32_t offset);
    void GatherMagnetismTargets(const BXVector3& pos, float radius);
    // Static, so the outcome depends on the arguments alone and not on the state of the hero.
    static bool IsPerchReached(const BXVector3& pos, float fall, const BXVector3& target);

    BXVector3 mStatsPos;
    uint32_t muiStatsStateFlags = 0;
    float mfStatsTimer = 0.0f;
    const BaseArgs* mpArgsRef = nullptr;
    const BaseArgs* mpParamBlock = nullptr;
    // Starts as all null pointers, so a list that was never set reads as missing and not as empty.
    const CheckInfo* mapCheckLists[kCheckListCount] = {};
    // Starts zeroed, and a zeroed entry has a null module, which is what ends a list. With one
    // closing entry for each of the 44 lists, 212 of the 256 entries are left for checks.
    CheckInfo maCheckStore[kCheckStoreSize] = {};
    // A count and not a flag, so test it for being non-zero and not for being 1.
    uint32_t muiSmoothPauseCount = 0;
    uint8_t mbScriptFlag = 0;
    GameObjHandle mHandle = kNoGameObjHandle;
    float mafMoveInput[2] = {0.0f, 0.0f};
    uint8_t mbDisableStickInput = 0;
    uint8_t mbInputRefFrozen = 0;
    BXMatrix3 mInputRefOri;
    AnimTreeHelper mAnimTree;
    MotionTrailHelper mMotionTrail;
    ContactVelocityHelper mContactVelocity;
    uint32_t mauiPhysicModules[kPhysicModuleCount] = {kNoIndex, kNoIndex, kNoIndex, kNoIndex};
    uint32_t muiMainColPrim = kNoIndex;
    // Starts as zeros and not as kNoIndex, unlike the main primitive above, so comparing an entry
    // with kNoIndex does not tell whether it has been filled. The bone indices below start the
    // same way.
    uint32_t mauiColPrims[kColPrimCount] = {};
    uint32_t mauiBones[kBoneCount] = {};
    // Starts with all bits set, as does the controls mask below.
    uint32_t muiActiveInputMask = kNoIndex;
    uint32_t muiControlsMask = kNoIndex;
    // The bone the stats tracking and the motion trail follow.
    uint32_t muiTrailBone = kNoIndex;

    // The modules are built into the hero and constructed in the order they are declared. The
    // trees, indices and masks above exist by then, but the air control, cameras and magnetism
    // below do not, so a module's constructor must not read those through the hero.
    VantorGroundMove mGroundMove;
    VantorJump mJump;
    VantorFall mFall;
    VantorAerialFall mAerialFall;
    VantorWebSwing mWebSwing;
    VantorWebSwingIndoors mWebSwingIndoors;
    VantorWebRush mWebRush;
    VantorWebRushBack mWebRushBack;
    VantorWebRushDodge mWebRushDodge;
    VantorCrawl mCrawl;
    VantorWallRun mWallRun;
    VantorPhoto mPhoto;
    VantorPerch mPerch;
    VantorVerticalPerch mVerticalPerch;
    VantorLedgeRun mLedgeRun;
    VantorObstacleAvoidance mObstacleAvoidance;
    VantorStumble mStumble;
    VantorInteraction mInteraction;
    VantorWallIdle mWallIdle;
    VantorCombat mCombat;
    VantorCombatWebRush mCombatWebRush;
    VantorWebShot mWebShot;
    VantorHurt mHurt;
    VantorHurtCustom mHurtCustom;
    VantorShockwaveHurt mShockwaveHurt;
    Vantor_EnemyGrab mEnemyGrab;
    VantorDeath mDeath;
    VantorWebSensor mWebSensor;
    VantorCombatGauge mCombatGauge;
    VantorGuidedJump mGuidedJump;
    VantorBackpackDrop mBackpackDrop;
    VantorPettyCrimeIntro mPettyCrimeIntro;
    VantorFallInWater mFallInWater;
    VantorWebRushSelector mWebRushSelector;
    VantorHeadTracking mHeadTracking;
    VantorEnergy mEnergy;
    VantorEnvColListener mEnvColListener;
    VantorTutorial mTutorial;
    VantorFX mFX;

    // Declared after the modules, so it is constructed after them and destroyed before them. The
    // same goes for the members that follow.
    AirControlHelper mAirControl;
    PhysicUpdateHook mPhysicUpdateHook;
    Camera3CRegisterData maCameras[kCameraTypeCount];
    uint32_t mauiCameraOverrides[kCameraTypeCount];
    BitSet<kModuleTypeCount> maAllowedModules[kAllowedMaskCount];
    // Starts in the group without a mask, so nothing is restricted until a group from 0 to 4 is
    // chosen.
    uint8_t muiAllowedGroup = VNALLOWED_ALL;
    // Constructed with the limit of 32 targets.
    MagnetismHelper mMagnetism{kMagnetismTargetCount};
    GameObjHandle mInputRefObject = kNoGameObjHandle;
    // Kept as a plain number and not as the enum type; HEROSPAWN_NONE means that no spawn state is
    // waiting.
    uint32_t muiPendingSpawnState = Enums::HEROSPAWN_NONE;
    uint8_t mbInCutscene = 0;
    uint8_t mbCutsceneSnap = 0;
    uint8_t mbSelectorActive = 0;
};

BaseObject* GLInstanciateVantor(const BaseArgs* args, uint32_t* first, uint32_t* second);
