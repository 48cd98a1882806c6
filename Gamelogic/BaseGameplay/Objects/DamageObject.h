// A level hazard (steam jet, live wire, burning pipe) that hurts the hero
// and enemies while they touch it. It cycles through anticipation, enabled
// and disabled phases, each with its own time, lists and effects. A zone
// finds its victims by testing points against itself; a 3D object with a
// body finds them through the contacts of its damage primitive and may
// travel on a spline. The damage itself is dealt by the damage-over-time
// manager, which this object hands each victim to and takes it back from.
// Enough web hits within a window jam it for a while.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Objects/ReminderModule.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Pathfinding/PathfindingConflictManager.h"

struct HitData;
struct PSRedirector_Update_MsgData;

class DamageObject : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_ON = 0,
        STATE_OFF = 1,
        STATE_DISABLED = 2,
        STATE_ANTICIPATION = 3,
        STATE_ENABLED_ZONE = 4,
        STATE_ENABLED_PHYSIC = 5,
        STATE_STUCK = 6,
        STATE_COUNT = 7,
    };
    enum Slot_e : uint32_t { SLOT_STATES = 0, SLOT_REMINDER = 1, SLOT_COUNT = 2 };
    enum Kind_e : uint8_t { KIND_ZONE = 0, KIND_PHYSIC = 1, KIND_UNSUPPORTED = 2 };
    enum DamageObjectEmitterLists_e : uint32_t {
        EMITTERS_ANTICIPATION = 0,
        EMITTERS_ENABLED = 1,
        EMITTERS_DISABLED = 2,
        EMITTERS_HERO_CONTACT = 3,
        EMITTER_LIST_COUNT = 4,
    };
    enum MoveMode_e : uint32_t {
        MOVE_BACK_AND_FORTH = 0,
        MOVE_LOOP = 1,
        MOVE_ONCE = 2,
        MOVE_BACK_AND_FORTH_PAUSED = 3,
        MOVE_LOOP_PAUSED = 4,
    };

    struct Collidable {
        static constexpr uint32_t kFlagUnconfirmed = 0x1;
        static constexpr uint32_t kFlagApplied = 0x4;

        GameObjHandle Handle = kNoGameObjHandle;
        uint32_t Flags = 0;
    };

    static constexpr uint32_t kMaxEmitters = 10;

    struct EmitterListPair {
        GameObjHandle* Handles = nullptr;
        size_t Emitters = 0; // offset of the name list in the record; 0 none
    };

    // Entry 0 is the hero, entries 1 to kMaxOthers the other victims.
    static constexpr uint32_t kHeroEntry = 0;
    static constexpr uint32_t kMaxOthers = 10;
    static constexpr uint32_t kCollidableCount = kMaxOthers + 1;

    // Argument record.
    static constexpr size_t kOnAnticipationStartOffset = 12; // action list
    static constexpr size_t kOnAnticipationEndOffset = 16;   // action list
    static constexpr size_t kDamageOffset = 28;              // self-relative damage block
    static constexpr size_t kAnticipationTimeOffset = 32;    // f32 s
    static constexpr size_t kEnabledTimeOffset = 36;         // f32 s
    static constexpr size_t kDisabledTimeOffset = 40;        // f32 s
    static constexpr size_t kStartEnabledOffset = 44;        // u32 bool
    static constexpr size_t kDisabledEmittersOffset = 48;    // name list
    static constexpr size_t kAnticipationEmittersOffset = 52;
    static constexpr size_t kEnabledEmittersOffset = 56;
    static constexpr size_t kSplineOffset = 60;           // u32 name hash
    static constexpr size_t kMoveModeOffset = 64;         // u32
    static constexpr size_t kTravelTimeOffset = 68;       // f32 s
    static constexpr size_t kDamagePrimOptionOffset = 72; // u32 bool
    static constexpr size_t kEndPauseTimeOffset = 76;     // f32 s
    static constexpr size_t kHeroContactEmittersOffset = 80;
    static constexpr size_t kDamageResourceOffset = 84; // u32 name hash
    static constexpr size_t kHideWhenDisabledOffset = 88;
    static constexpr size_t kBlocksPathfindingOffset = 96;
    static constexpr size_t kOnHeroEnterOffset = 100;    // action list
    static constexpr size_t kSolidOffset = 104;          // u32 bool
    static constexpr size_t kOnHitOffset = 108;          // action list
    static constexpr size_t kHitsToStickOffset = 112;    // u32
    static constexpr size_t kHitWindowOffset = 116;      // f32 s
    static constexpr size_t kStuckTimeOffset = 120;      // f32 s
    static constexpr size_t kWebTargetPrimOffset = 124;  // u32 name hash
    static constexpr size_t kOnStuckOffset = 128;        // action list
    static constexpr size_t kDamagePrimNameOffset = 132; // u32 name hash
    static constexpr size_t kTargetPrioritySettingOffset = 136;
    static constexpr size_t kShowReminderOffset = 140;
    static constexpr size_t kOnQuarterHitsOffset = 144;
    static constexpr size_t kOnHalfHitsOffset = 148;
    static constexpr size_t kOnThreeQuarterHitsOffset = 152;
    // The damage block: a reference to the hit's damage record, the tick.
    static constexpr size_t kBlockHitDamageOffset = 12;
    static constexpr size_t kBlockTickIntervalOffset = 16;

    static constexpr uint32_t kMsgPathfindingFootprint = 0x01EB5991;
    static constexpr uint32_t kMsgGetPositionHelper = 0x06377557;
    static constexpr uint32_t kMsgFollowHero = 0x0D299942;
    static constexpr uint32_t kMsgWebshotPriority = 0x624EA0AC;
    static constexpr uint32_t kMsgPostUpdateOn = 0xF242B8FD;
    static constexpr uint32_t kMsgStartHeroContactFx = 0xFB4C2F06;
    static constexpr uint32_t kMsgPhysicUpdate = 101;
    static constexpr uint32_t kActionSwitchOn = 0xC19FCD98;
    static constexpr uint32_t kActionSwitchOff = 0xEAEEF4F9;
    static constexpr uint32_t kActionSetTargetPriority = 0xF246922E;
    static constexpr size_t kActionPriorityOffset = 12;

    static constexpr uint32_t kWebHitType = 9;
    static constexpr uint32_t kHitWindowTimerId = 0x12345678;
    static constexpr uint32_t kGroupId = 53;
    static constexpr uint32_t kGroupMask = 0x108000;
    static constexpr uint32_t kGroupWebTarget = 0x20;
    static constexpr uint32_t kReminderText = 0x1ADA16BF;
    static constexpr uint32_t kReminderSecondText = 0x312FE64B;
    static constexpr float kfReminderDistanceSq = 49.0f;
    // Only hazards of this damage resource carry the reminder.
    static constexpr uint32_t kReminderDamageResource = 0x69EDBA75;
    static constexpr uint32_t kHighPrioritySetting = 2;
    static constexpr uint32_t kHighTargetPriority = 8;
    static constexpr uint32_t kLowTargetPriority = 1;
    static constexpr uint32_t kConstructedTargetPriority = 4;
    static constexpr float kfDefaultTravelTime = 0.5f;
    // Effects of a shorter tick are not handed to the manager.
    static constexpr float kfMinTickInterval = 0.05f;
    static constexpr uint32_t kDotHitFlags = 0x4005;
    static constexpr float kfVictimRaise = 0.5f;
    // Physics flags of the primitives.
    static constexpr uint32_t kPrimFlagCollide = 1;
    static constexpr uint32_t kObjColWebTarget = 0x800000;
    static constexpr uint32_t kObjColDamage = 0x20000000 | 0xC0;
    static constexpr uint32_t kObjColNoOption = 0x1000000;
    static constexpr uint32_t kObjColSolid = 2;
    static constexpr uint32_t kObjColFirstBit = 1;
    static constexpr uint32_t kDisableColFlags = 0x400;
    static constexpr uint32_t kRedirectorContext = 1;
    static constexpr uint32_t kRedirectorStopped = 0xFFFFFFFE;
    static constexpr uint32_t kRedirectorParamTag = 0x4E3F0017;
    static constexpr uint32_t kRedirectorParamValue = 2;
    static constexpr float kfMass = 2000000.0f;
    static constexpr float kfFootprintWeight = 1.0f;
    static constexpr uint32_t kSaveRecordSize = 8;
    static constexpr uint32_t kSavedYes = 0xFFFFFFFFu;

    explicit DamageObject(const BaseArgs* args);
    ~DamageObject() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint8_t GetKind() const { return mucKind; }
    const Collidable& GetCollidable(uint32_t index) const { return maCollidables[index]; }
    uint32_t GetCollidableCount() const { return muiCollidableCount; }
    bool IsHeldDisabled() const { return mbHeldDisabled; }
    uint32_t GetHitCount() const { return muiHitCount; }
    float GetTravelDistance() const { return mfTravelDistance; }
    bool IsTravellingForward() const { return mbTravelForward; }
    uint32_t GetTargetPriority() const { return muiTargetPriority; }
    float GetHeroContactHeight() const { return mfHeroContactHeight; }
    GameObjHandle GetEffectHandle(uint32_t list, uint32_t i) const { return maEffectHandles[list][i]; }
    const ReminderModule& GetReminder() const { return mReminderPrompt; }
    unsigned int GetHitWindowTimer() const { return muiHitWindowTimer; }

private:
    void InitPhysic();
    void ApplyEffect(uint32_t index);
    void RemoveEffect(uint32_t index);
    void ClearAllEffect();
    void StartEmitters(uint32_t list, GameObjHandle parent);
    void StopEmitters(uint32_t list);
    uint32_t GetRegisteredIndex(GameObjHandle handle) const;
    // Tracks the object as a new victim and applies the effect; false when
    // the table of others is full.
    bool Track(GameObjHandle handle);
    void UpdateObjectsInDamageObject();
    void UpdateMovement(float dt);
    void HandleHit(const HitData& hit);
    void HandlePSRedirectorUpdate(PSRedirector_Update_MsgData& update);
    void UpdateOn(float dt);
    void PostUpdateOn();
    void FollowHero();
    void RegisterFootprint();
    void Save() const;
    void SendToDoTManager(uint32_t id, const void* data, uint32_t size) const;

    void EnterDisabled(uint32_t previous);
    void UpdateDisabled(float dt);
    void ExitDisabled(uint32_t next);
    void EnterAnticipation(uint32_t previous);
    void UpdateAnticipation(float dt);
    void ExitAnticipation(uint32_t next);
    void EnterEnabledZone(uint32_t previous);
    void UpdateEnabledZone(float dt);
    void ExitEnabledZone(uint32_t next);
    void EnterEnabledPhysic(uint32_t previous);
    void UpdateEnabledPhysic(float dt);
    void ExitEnabledPhysic(uint32_t next);
    void EnterStuck(uint32_t previous);
    void UpdateStuck(float dt);
    void ExitStuck(uint32_t next);

    uint32_t EnabledState() const { return mucKind == KIND_ZONE ? STATE_ENABLED_ZONE : STATE_ENABLED_PHYSIC; }
    bool HasWebTarget() const { return muiWebTargetPrim != kNoPrim; }
    // The reminder belongs to hazards of one damage resource with a web
    // target; showSetting also asks for the record's permission.
    bool ReminderAllowed(bool showSetting) const;
    void BecomeTarget(bool on);
    uint32_t ArgU32(size_t offset, uint32_t fallback) const;
    float ArgF32(size_t offset, float fallback) const;
    // A phase time; a negative one holds the phase.
    float PhaseTime(size_t offset) const;
    void Fire(size_t offset) const;

    static constexpr uint32_t kNoPrim = 0xFFFFFFFFu;
    static constexpr unsigned int kNoTimer = 0xFFFFFFFFu;

    Collidable maCollidables[kCollidableCount];
    uint32_t muiCollidableCount = 0;
    float mfStateTimer = 0.0f;
    bool mbHeldDisabled = false;
    uint8_t mucKind = KIND_UNSUPPORTED;
    uint32_t muiDamagePrim = kNoPrim;
    const BaseArgs* mpDamageBlock = nullptr;
    float mfTravelDistance = 0.0f;
    bool mbTravelForward = true;
    GameObjHandle mhSpline = kNoGameObjHandle;
    BSplineCursor mSplineCursor{0.0f, 0, 0xFFFFFFFFu};
    float mfTravelSpeed = 0.0f;
    float mfEndPauseTimer = 0.0f;
    GameObjHandle maEffectHandles[EMITTER_LIST_COUNT][kMaxEmitters];
    float mfHeroContactHeight = 0.0f;
    uint32_t muiSavedRenderCamMask = 0;
    bool mbHidden = false;
    uint32_t muiHitCount = 0;
    float mfStuckTimer = 0.0f;
    uint32_t muiWebTargetPrim = kNoPrim;
    unsigned int muiHitWindowTimer = kNoTimer;
    ReminderModule mReminderPrompt;
    uint32_t muiTargetPriority = kConstructedTargetPriority;
    EmitterListPair maEmitterLists[EMITTER_LIST_COUNT];
    PathfindingConflictRegisteredObject mFootprint;
    bool mbFootprintRegistered = false;
};

BaseObject* GLInstanciateDamageObject(const BaseArgs* args, uint32_t* first, uint32_t* second);
