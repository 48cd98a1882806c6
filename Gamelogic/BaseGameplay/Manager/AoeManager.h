// Area attacks: a caller hands over an area request, the manager casts a
// sphere around its centre and hits each object the cast reports (group,
// owner, recent-hit and wall filters, damage falling off from the centre).
// An area is immediate (one cast) or grows to its final radius over a time,
// re-cast every 0.1 s; up to five growing areas run at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;
struct PhysicSphereCast_MsgData;

// The hit settings an area hands to every object it hits.
struct AoeHitSettings {
    uint32_t muiType = 0;
    uint32_t muiElement = 0;
    uint32_t muiSetting1 = 1;
    float mfSetting2 = 1.0f;
    // Only the low byte counts.
    uint32_t muiSetting3 = 0;
    uint32_t mauiUnused[3] = {};
    int32_t miMinDamage = 0;
    int32_t miMaxDamage = 0;
    uint32_t muiCode = 0;
    uint32_t muiHitFlags = 0;
    // -1: the area's owner.
    GameObjHandle mhAttacker = kNoGameObjHandle;
    GameObjHandle mhSource = kNoGameObjHandle;
};

// An area request, copied by value into the request message. Its first 56
// bytes are the sphere-cast record: the requester is the owner (0 or -1:
// the caller) and the user word the caller's area id.
struct AoeDataIn {
    // areaFlags
    static constexpr uint32_t kFlagAskOwner = 0x1;
    static constexpr uint32_t kFlagWallsBlock = 0x2;
    static constexpr uint32_t kFlagOwnerMayBeHit = 0x4;
    // skippedGroupId that skips no group.
    static constexpr uint32_t kNoSkippedGroup = 1;

    PSSphereCastIn mCast;
    float mfGrowthTime;
    uint32_t muiAreaFlags;
    AoeHitSettings mHit;
    uint32_t muiSkippedGroupId;
    uint32_t muiGroupMaskFilter;
    float mfStartRadius;
};

static_assert(sizeof(AoeDataIn) == 132, "AoeDataIn is posted as a 132-byte payload");
static_assert(offsetof(AoeDataIn, mHit) == 64);
static_assert(offsetof(AoeDataIn, mfStartRadius) == 128);

// Payload of AoeHit, sent to an owner that asked to judge each hit.
struct AoeHitData {
    GameObjHandle mhTarget = kNoGameObjHandle;
    uint32_t muiAreaId = 0;
    BXVector3 mCentre;
    float mfContactDistance = 0.0f;
    // Set by the owner to drop the hit.
    uint8_t mbCancel = 0;
    HitData* mpHit = nullptr;
    // Set by the owner to have the hit sent as prepared, without fall-off.
    uint8_t mbSendAsPrepared = 0;
};

class AoeManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgAddArea = 0x775D051B; // AoeDataIn
    static constexpr uint32_t kMsgAoeHit = 0x309BA224;  // AoeHitData, to the owner
    static constexpr uint32_t kMsgRespawnReset = 0x2DE0D24C;
    static constexpr uint32_t kGroupRespawnReset = 0x4000;

    static constexpr uint32_t kGrowingSlotCount = 5;
    static constexpr uint32_t kImmediateSlot = kGrowingSlotCount;
    static constexpr uint32_t kRingSize = 10;
    static constexpr float kfCastInterval = 0.1f;

    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT };

    // One area: its request, the sphere-cast record whose receiver is the
    // manager and whose user word is the slot number, its growth and the
    // last objects it hit.
    struct AoeData {
        AoeData();
        void ClearRing();
        bool InRing(GameObjHandle object) const;
        void Remember(GameObjHandle object);

        GameObjHandle mhOwner;
        uint32_t muiAreaId;
        PSSphereCastIn mCast;
        float mfFinalRadius;
        float mfGrowthTime;
        uint32_t muiSkippedGroupId;
        uint32_t muiGroupMaskFilter;
        float mfStartRadius;
        float mfElapsed;
        AoeHitSettings mHit;
        uint32_t muiAreaFlags;
        bool mbComplete;
        GameObjHandle mahRing[kRingSize];
        uint32_t muiRingIndex;
    };

    explicit AoeManager(const BaseArgs* args);
    ~AoeManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // Hands the request to the manager for the next flush; an owner of 0 or
    // -1 becomes the calling object.
    static void ExecuteAoe(AoeDataIn& request);

    // A ray from the centre to the target point meets a wall, or an object
    // other than the target (the owner is ignored).
    static bool IsBlockedByWalls(const BXVector3& from, const BXVector3& to, GameObjHandle owner, GameObjHandle target);

    const AoeData& GetSlot(uint32_t slot) const { return maSlots[slot]; }
    uint32_t GetInProgressCount() const { return muiInProgress; }

    static inline GameObjHandle mhMyHandle = kNoGameObjHandle;

private:
    void Reset();
    void AddArea(const AoeDataIn& request);
    bool FindFreeSlot(uint32_t& found) const;
    // The first unfinished slot after the given one, cyclically; false when none.
    bool NextUnfinished(uint32_t after, uint32_t& found) const;
    void Cast(AoeData& slot, float radius);
    void HitObject(const PhysicSphereCast_MsgData& result);
    void EnterActive(uint32_t previous);
    void ExitActive(uint32_t next);
    void Update(float dt);

    AoeData maSlots[kGrowingSlotCount + 1];
    float mfTime;
    float mfInterval;
    uint32_t muiInProgress;
    uint32_t muiNextCast;
    uint32_t muiSearchStart;
};

BaseObject* GLInstanciateAoeManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
