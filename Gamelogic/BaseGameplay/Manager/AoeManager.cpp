/*
 * Turns area requests into physics sphere casts and the cast results into hits. ExecuteAoe posts a
 * request, AddArea copies it into a slot, and the results come back as messages whose user word
 * names that slot, so HitObject can find the settings. Immediate areas use the last slot and are
 * cast once. Growing areas share the other slots and one timer, and Update casts them in turn, one
 * per interval. The object is switched on when a growing area is added and off again when the
 * active state is left.
 */
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PhysicSphereCast_MsgData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kSphereCastTag = 0x4E3F000F;
// Growth time and damage at or below this count as none (1e-6).
constexpr float kfEpsilon = 1e-6f;
// A wall-test ray of at most this squared length is never blocked (1e-6).
constexpr float kfMinSquaredRay = 1e-6f;
// Walls and the objects that stand for them.
constexpr uint32_t kWallMask = 0x40;

} // namespace

BaseObject* GLInstanciateAoeManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<AoeManager>(args, first, second);
}

AoeManager::AoeData::AoeData()
    : mhOwner(kNoGameObjHandle), muiAreaId(0), mCast{}, mfFinalRadius(0.0f), mfGrowthTime(0.0f),
      muiSkippedGroupId(AoeDataIn::kNoSkippedGroup), muiGroupMaskFilter(0), mfStartRadius(0.0f), mfElapsed(0.0f),
      muiAreaFlags(0), mbComplete(true), muiRingIndex(0)
{
    mCast.tag = kSphereCastTag;
    mCast.size = sizeof(PSSphereCastIn);
    mCast.requester = kNoGameObjHandle;
    ClearRing();
}

void AoeManager::AoeData::ClearRing()
{
    for (GameObjHandle& entry : mahRing)
        entry = kNoGameObjHandle;
    muiRingIndex = 0;
}

// Entries are filled from index 0 and cleared together, so the first empty one ends the search.
bool AoeManager::AoeData::InRing(GameObjHandle object) const
{
    for (GameObjHandle entry : mahRing) {
        if (entry == kNoGameObjHandle)
            return false;
        if (entry == object)
            return true;
    }
    return false;
}

// The index wraps after 10 entries: an eleventh object overwrites the first, which a later cast of
// the same area may then hit again.
void AoeManager::AoeData::Remember(GameObjHandle object)
{
    BU_ASSERT(muiRingIndex < kRingSize, "recent-hit ring index out of range");
    mahRing[muiRingIndex] = object;
    muiRingIndex = (muiRingIndex + 1) % kRingSize;
}

AoeManager::AoeManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&AoeManager::Update),
               static_cast<TransitionFn>(&AoeManager::EnterActive), static_cast<TransitionFn>(&AoeManager::ExitActive),
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupRespawnReset);
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

AoeManager::~AoeManager()
{
    mhMyHandle = kNoGameObjHandle;
}

void AoeManager::Init()
{
    mhMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    Reset();
}

// Also gives the timer and the running count their first values, since Init calls it. Marking the
// slots complete frees them.
void AoeManager::Reset()
{
    mfTime = 0.0f;
    mfInterval = kfCastInterval;
    muiInProgress = 0;
    for (uint32_t i = 0; i < kGrowingSlotCount; ++i) {
        maSlots[i].mbComplete = true;
        maSlots[i].ClearRing();
    }
    maSlots[kImmediateSlot].ClearRing();
    SetNextState(kFirstSpecialState, 0);
}

void AoeManager::ExecuteAoe(AoeDataIn& request)
{
    // Must be resolved before posting, while the caller is still the current object; in the
    // handler, self would be the manager. The caller's request is changed in place.
    if (request.mCast.requester == 0 || request.mCast.requester == kNoGameObjHandle)
        request.mCast.requester = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhMyHandle, nullptr, kMsgAddArea, &request, sizeof(AoeDataIn),
                                ENGINE_STATE_CURRENT_PHASE);
}

// Searches cyclically from muiSearchStart: a start of 3 tries 3, 4, 0, 1, 2.
bool AoeManager::FindFreeSlot(uint32_t& found) const
{
    for (uint32_t k = 0; k < kGrowingSlotCount; ++k) {
        const uint32_t slot = (muiSearchStart + k) % kGrowingSlotCount;
        if (maSlots[slot].mbComplete) {
            found = slot;
            return true;
        }
    }
    return false;
}

// The given slot is tried last, so a lone running area finds itself: after 3 come 4, 0, 1, 2, 3.
// The output is written only on success, so a caller may pass the same variable for both
// parameters.
bool AoeManager::NextUnfinished(uint32_t after, uint32_t& found) const
{
    for (uint32_t k = 1; k <= kGrowingSlotCount; ++k) {
        const uint32_t slot = (after + k) % kGrowingSlotCount;
        if (!maSlots[slot].mbComplete) {
            found = slot;
            return true;
        }
    }
    return false;
}

void AoeManager::AddArea(const AoeDataIn& request)
{
    // A fresh record brings an empty recent-hit ring, so copying it into a slot also wipes the
    // objects remembered for the slot's former area.
    AoeData area;
    // Owner, area id and final radius are saved apart, because the cast record's requester becomes
    // the manager, its user word the slot number, and its radius changes with each cast.
    area.mhOwner = request.mCast.requester;
    area.muiAreaId = request.mCast.userWord;
    area.mCast = request.mCast;
    area.mCast.requester = mhMyHandle;
    area.mfFinalRadius = request.mCast.radius;
    area.mfGrowthTime = request.mfGrowthTime;
    area.muiSkippedGroupId = request.muiSkippedGroupId;
    area.muiGroupMaskFilter = request.muiGroupMaskFilter;
    area.mfStartRadius = request.mfStartRadius;
    area.mHit = request.mHit;
    area.muiAreaFlags = request.muiAreaFlags;

    // Both conditions are needed: a growth time of 0, or a start radius equal to the final one,
    // makes the area immediate. They also keep Update from dividing by zero.
    const bool growing = area.mfGrowthTime > kfEpsilon && area.mfStartRadius < area.mfFinalRadius;
    if (!growing) {
        area.mCast.userWord = kImmediateSlot;
        area.mfGrowthTime = 0.0f;
        area.mbComplete = true;
        maSlots[kImmediateSlot] = area;
        Cast(maSlots[kImmediateSlot], area.mfFinalRadius);
        return;
    }
    // With five areas already growing, the request is dropped and its sender is not told.
    if (muiInProgress >= kGrowingSlotCount)
        return;
    uint32_t slot = 0;
    if (!FindFreeSlot(slot))
        return;
    muiSearchStart = slot;
    area.mCast.userWord = slot;
    area.mfElapsed = 0.0f;
    area.mbComplete = false;
    maSlots[slot] = area;
    ++muiInProgress;
    mfInterval = kfCastInterval;
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetNextState(STATE_ACTIVE, 0);
}

void AoeManager::Cast(AoeData& slot, float radius)
{
    slot.mCast.radius = radius;
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SphereCast(slot.mCast);
}

void AoeManager::EnterActive(uint32_t)
{
    mfTime = 0.0f;
    // Casting begins with the slot AddArea filled last.
    muiNextCast = muiSearchStart;
}

void AoeManager::ExitActive(uint32_t)
{
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

void AoeManager::Update(float dt)
{
    mfTime += dt;
    uint32_t visited = 0;
    // Each running area ages every frame, though at most one is cast, so its radius follows real
    // time. The loop stops early once it has met as many running areas as are counted.
    for (uint32_t k = 0; k < kGrowingSlotCount && visited < muiInProgress; ++k) {
        AoeData& slot = maSlots[(muiSearchStart + k) % kGrowingSlotCount];
        if (slot.mbComplete)
            continue;
        slot.mfElapsed += dt;
        ++visited;
    }
    // The timer is shared: with three areas running, each is cast about every 0.3 s, not every 0.1
    // s.
    if (!(mfTime > mfInterval) || muiInProgress == 0)
        return;

    BU_ASSERT(muiNextCast < kGrowingSlotCount, "next growing area out of range");
    // A reset and a new area in one frame keep the state without entering it
    // again: the slot to cast may have been finished meanwhile.
    if (maSlots[muiNextCast].mbComplete && !NextUnfinished(muiNextCast, muiNextCast)) {
        SetNextState(kFirstSpecialState, 0);
        return;
    }
    AoeData& slot = maSlots[muiNextCast];
    const uint32_t inProgressBefore = muiInProgress;
    bool finished = false;
    float radius = slot.mfFinalRadius;
    if (slot.mfElapsed >= slot.mfGrowthTime) {
        // Marked complete before its last cast, which uses the full final radius. HitObject does
        // not test this flag, so the results of that cast still count.
        slot.mbComplete = true;
        uint32_t next = 0;
        if (NextUnfinished(muiNextCast, next))
            muiSearchStart = next;
        finished = true;
    } else {
        // Linear growth: from 1 to 5 over 2 s, at 0.5 s elapsed, gives 1 + 4 * 0.5 / 2 = 2.
        radius = slot.mfStartRadius + (slot.mfFinalRadius - slot.mfStartRadius) * slot.mfElapsed / slot.mfGrowthTime;
    }
    Cast(slot, radius);
    mfTime = 0.0f;
    if (finished) {
        BU_ASSERT(muiInProgress > 0, "growing-area count underflow");
        --muiInProgress;
        if (muiInProgress == 0) {
            SetNextState(kFirstSpecialState, 0);
            return;
        }
        mfInterval = kfCastInterval;
    }
    // The count from before the finish is tested, so when one of two areas ends, the turn still
    // passes to the other. With a single area the turn stays where it is. With slots 0, 1 and 3
    // running, a cast of 1 is followed by 3, then 0.
    if (inProgressBefore >= 2) {
        uint32_t next = 0;
        if (!NextUnfinished(muiNextCast, next)) {
            SetNextState(kFirstSpecialState, 0);
            return;
        }
        muiNextCast = next;
    }
}

// Uses a ray without thickness. Environment blocks it outright; an object blocks it unless it is
// the target itself.
bool AoeManager::IsBlockedByWalls(const BXVector3& from, const BXVector3& to, GameObjHandle owner, GameObjHandle target)
{
    const BXVector3 ray = to - from;
    if (ray.SquaredLength() <= kfMinSquaredRay || gpAPIPhysic == nullptr)
        return false;
    PSRayIntersectionIn in;
    in.start = from;
    in.rayVector = ray;
    in.radius = 0.0f;
    in.objectMask = kWallMask;
    in.environmentMask = kWallMask;
    in.ignoredObject = owner;
    PSRayIntersectionOut out;
    const unsigned int met = gpAPIPhysic->RayIntersect(in, out);
    if (met == PSRayIntersectionOut::kResultEnvironment)
        return true;
    return met == PSRayIntersectionOut::kResultObject && out.object != target;
}

void AoeManager::HitObject(const PhysicSphereCast_MsgData& result)
{
    // Slot numbers 0 to 5 are valid, 5 being the immediate slot; a larger user word would index
    // past the array.
    if (result.userWord > kImmediateSlot)
        return;
    AoeData& slot = maSlots[result.userWord];
    const GameObjHandle object = result.object;
    const uint32_t mask = gpAPIGameObj->GetGroupMask(object, nullptr);
    if ((mask & HitData::kGroupCanBeHit) == 0)
        return;
    if (slot.muiSkippedGroupId != AoeDataIn::kNoSkippedGroup &&
        slot.muiSkippedGroupId == gpAPIGameObj->GetGroupId(object, nullptr))
        return;
    // A filter of 0 lets every group through; otherwise one shared bit is enough.
    if (slot.muiGroupMaskFilter != 0 && (slot.muiGroupMaskFilter & mask) == 0)
        return;
    if (object == slot.mhOwner && (slot.muiAreaFlags & AoeDataIn::kFlagOwnerMayBeHit) == 0)
        return;
    // A growing area meets the same object in cast after cast; the ring keeps it from being hit
    // each time.
    if (slot.InRing(object))
        return;

    BUVector3 centre(0.0f, 0.0f, 0.0f);
    float sphereRadius = 0.0f;
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->GetBSphere(object, nullptr, &centre, &sphereRadius);
    const BXVector3 target(centre);
    const BXVector3 castCentre(result.centre);
    // An object behind a wall is not remembered, so a later cast of a growing area tests it again.
    if ((slot.muiAreaFlags & AoeDataIn::kFlagWallsBlock) != 0 &&
        IsBlockedByWalls(castCentre, target, slot.mhOwner, object))
        return;
    if (slot.mHit.mhAttacker == kNoGameObjHandle)
        slot.mHit.mhAttacker = slot.mhOwner;

    HitData hit;
    hit.type = slot.mHit.muiType;
    hit.element = slot.mHit.muiElement;
    hit.setting1 = slot.mHit.muiSetting1;
    hit.setting2 = slot.mHit.mfSetting2;
    hit.setting3 = (slot.mHit.muiSetting3 & 0xFF) != 0;
    // The minimum damage stands unless the fall-off below replaces it.
    hit.damage = slot.mHit.miMinDamage;
    hit.code = slot.mHit.muiCode;
    hit.flags = slot.mHit.muiHitFlags;
    hit.attacker = slot.mHit.mhAttacker;
    hit.source = slot.mHit.mhSource;
    hit.origin = castCentre;
    // Not normalised: its length is the distance from the cast centre to the target's
    // bounding-sphere centre.
    hit.direction = target - castCentre;

    // The owner sees the finished hit through a pointer to a local, valid only during the send,
    // and may edit it. A cancelled object is not remembered, so a later cast of a growing area
    // asks again.
    if ((slot.muiAreaFlags & AoeDataIn::kFlagAskOwner) != 0) {
        AoeHitData ask;
        ask.mhTarget = object;
        ask.muiAreaId = slot.muiAreaId;
        ask.mCentre = castCentre;
        ask.mfContactDistance = result.radius;
        ask.mpHit = &hit;
        // Both answers start cleared: an owner that does not answer lets the hit go on.
        ask.mbCancel = 0;
        ask.mbSendAsPrepared = 0;
        gpAPILogic->SendMessage(slot.mhOwner, nullptr, kMsgAoeHit, &ask);
        if (ask.mbCancel != 0)
            return;
        // Needed by an owner that sets its own damage: without this answer, the fall-off
        // overwrites it when the maximum damage is above 0.
        if (ask.mbSendAsPrepared != 0) {
            slot.Remember(object);
            HitData::PostHit(object, hit);
            return;
        }
    }

    if (static_cast<float>(slot.mHit.miMaxDamage) > kfEpsilon && slot.mfFinalRadius > 0.0f) {
        // Capped at the result's radius, since a large object's centre can lie further out than
        // the part that was touched.
        const float d = std::fmin((target - castCentre).Length(), result.radius);
        // Measured against the final radius, not the current one, so the damage at a given
        // distance does not depend on growth. With damage 10 to 50, a final radius of 8 and a
        // distance of 2, the share is 0.75 and the damage 10 + ceil(0.75 * 40) = 40.
        const float share = 1.0f - d / slot.mfFinalRadius;
        hit.damage =
            slot.mHit.miMinDamage +
            static_cast<int32_t>(std::ceil(share * static_cast<float>(slot.mHit.miMaxDamage - slot.mHit.miMinDamage)));
    }
    slot.Remember(object);
    HitData::PostHit(object, hit);
}

uint32_t AoeManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgRespawnReset:
        Reset();
        return 1;
    case kMsgAddArea:
        // Null data for either payload message returns 0 and is not passed on to the base class.
        if (data == nullptr)
            return 0;
        AddArea(*static_cast<const AoeDataIn*>(data));
        return 1;
    case PhysicSphereCast_MsgData::kMsgId:
        if (data == nullptr)
            return 0;
        HitObject(*static_cast<const PhysicSphereCast_MsgData*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
