/*
 * Each registered zone is a copy of the template object, set up by kMsgActivate and then stepped
 * by UpdateActive. The static functions only translate calls into messages to a zone handle, and
 * HandleMessage passes these to the private methods. Listener timers decide when a check is due;
 * the check compares the subject's position with the stored inside bit, and a difference flips the
 * bit and posts reports. A new zone has no listeners, so it checks nothing until AddZoneListener
 * has been called. The zone kills itself once it finds the shape's package unloaded.
 */
#include "Gamelogic/Common/Manager/ZoneManager.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kActivateOn = 1;
constexpr uint32_t kHeroPosRow = 3;

} // namespace

GameObjHandle ZoneManager::smhZoneManager = kNoGameObjHandle;

BaseObject* GLInstanciateZoneManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ZoneManager>(args, first, second);
}

// Only STATE_ACTIVE gets a step function, so an object that has not received kMsgActivate, such as
// the template, does no zone checks.
ZoneManager::ZoneManager(const BaseArgs* args) : BaseObject(STATE_COUNT, args, false, 1)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&ZoneManager::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    // Looks the template up by name instead of storing its own handle, so constructing a zone copy
    // does not make the shared handle point at that copy.
    smhZoneManager = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, kTemplateName);
}

// --- Static operations -------------------------------------------------------------

GameObjHandle ZoneManager::RegisterZone(GameObjHandle shape, GameObjHandle subject, GetObjParams* subjectQuery,
                                        bool distanceUpdates)
{
    if (shape == kNoGameObjHandle)
        return kNoGameObjHandle;
    // The template must have been found by now, since its handle is the source of the copy.
    const GameObjHandle zone = gpAPIGameObj->Copy(smhZoneManager, nullptr, nullptr, 0);
    ZoneSetup_MsgData setup;
    setup.mhShape = shape;
    setup.mhSubject = subject;
    // The query is copied by value into the setup, and Setup copies it again into the zone, so the
    // caller's GetObjParams need not outlive this call.
    if (subjectQuery != nullptr)
        setup.mSubjectParams = *subjectQuery;
    setup.mucFlags = distanceUpdates ? kStatusDistanceFrequency : 0;
    gpAPILogic->SendMessage(zone, nullptr, kMsgActivate, &setup);
    return zone;
}

void ZoneManager::RemoveZone(GameObjHandle zone)
{
    gpAPILogic->SendMessage(zone, nullptr, kMsgRemoveZone, nullptr);
}

void ZoneManager::AddZoneListener(GameObjHandle zone, GameObjHandle listener, GetObjParams* params, float interval)
{
    // kSelf has to be turned into a real handle here, in the caller's context; inside the zone's
    // own handler it would mean the zone.
    if (listener == kSelf)
        listener = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    SetListener_MsgData request{listener, params, interval};
    gpAPILogic->SendMessage(zone, nullptr, kMsgSetListener, &request);
}

void ZoneManager::RemoveZoneListener(GameObjHandle zone, GameObjHandle listener, GetObjParams* params)
{
    RemoveListener_MsgData request{listener, params};
    gpAPILogic->SendMessage(zone, nullptr, kMsgRemoveListener, &request);
}

// --- Messages ------------------------------------------------------------------------

uint32_t ZoneManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        Setup(*static_cast<const ZoneSetup_MsgData*>(data));
        return 1;
    case kMsgSetListener:
        SetListener(*static_cast<const SetListener_MsgData*>(data));
        return 1;
    case kMsgRemoveListener:
        RemoveListener(*static_cast<const RemoveListener_MsgData*>(data));
        return 1;
    // Makes the zone and its listeners forget that the subject was inside. If it still is, the
    // next due check sees a change and reports the entry again.
    case kMsgResetStatus:
        mucStatus &= static_cast<uint8_t>(~kStatusInside);
        for (ListenerData& slot : maListeners)
            if (slot.mhListener != kNoGameObjHandle)
                slot.mucLastStatus = 0;
        return 1;
    case kMsgIsListener: {
        auto* query = static_cast<IsListener_MsgData*>(data);
        // The answer is written back into the sender's struct. Only the handle is compared, not
        // the listener's query.
        query->mucAnswer = 0;
        for (const ListenerData& slot : maListeners)
            if (slot.mhListener == query->mhListener)
                query->mucAnswer = 1;
        return 1;
    }
    case kMsgRemoveZone:
        gpAPIGameObj->Kill(kSelf, nullptr);
        return 1;
    default:
        return 0;
    }
}

void ZoneManager::Setup(const ZoneSetup_MsgData& setup)
{
    mhShape = setup.mhShape;
    // The package is asked from the shape itself; the muiShapePackage field of the setup message
    // is not read.
    muiShapePackage = gpAPIGameObj->GetPackage(setup.mhShape, nullptr);
    for (uint32_t i = 0; i < kMaxListeners; ++i) {
        maListeners[i] = setup.maListeners[i];
        mafTimers[i] = 0.0f;
    }
    mhSubject = setup.mhSubject;
    mSubjectParams = setup.mSubjectParams;
    // The setup flags become the initial status byte, so the distance bit stays readable beside
    // the inside bit. RegisterZone leaves the inside bit clear, which makes the first possible
    // report an entry.
    mucStatus = setup.mucFlags;
    if ((mucStatus & kStatusDistanceFrequency) != 0) {
        gpAPIZone->GetBSphere(mhShape, nullptr, &mSphereCentre, &mfSphereRadius);
        mucStatus &= static_cast<uint8_t>(~kStatusInside);
        UpdateFrequencyParams frequency;
        // All curves get the same values. With a sphere radius of 20 the distances are 20, 70 and
        // 120 for periods of 0.1, 0.5 and 1 second, and the cut-off is 130.
        for (UpdateFrequencyCurve& curve : frequency.curves) {
            curve.nearDistance = mfSphereRadius;
            curve.nearDelay = kNearPeriod;
            curve.middleDistance = mfSphereRadius + kMiddleDistance;
            curve.middleDelay = kMiddlePeriod;
            curve.farDistance = mfSphereRadius + kFarDistance;
            curve.farDelay = kFarPeriod;
            curve.cutOffDistance = mfSphereRadius + kCutOffDistance;
        }
        gpAPILogic->SetUpdateFrequency(kSelf, nullptr, frequency);
        // Puts the zone object at the sphere's centre, so that distances to the object match the
        // radius-based limits above.
        gpAPIGameObj->SetPos(kSelf, nullptr, nullptr, nullptr, &mSphereCentre);
    }
    gpAPIGameObj->Activate(kSelf, nullptr, kActivateOn);
    // From here on the step may run on a worker, so code reached from UpdateActive must keep to
    // reads, posted messages and changes to this zone itself.
    gpAPILogic->SetLogicMultithreadable(kSelf, nullptr, true);
    gpAPIGameObj->SetGroupId(kSelf, nullptr, kZoneGroupId);
    SetNextState(STATE_ACTIVE, kExecutingSlot);
}

// A slot already holding the listener ends the walk; else the first free
// slot met takes it. A sixth listener is ignored.
void ZoneManager::SetListener(const SetListener_MsgData& request)
{
    ListenerData* freeSlot = nullptr;
    // The walk goes on after finding a free slot, because the same listener may sit in a later
    // one. A repeated registration leaves the stored query and interval unchanged.
    for (ListenerData& slot : maListeners) {
        if (slot.mhListener == request.mhListener)
            return;
        if (slot.mhListener == kNoGameObjHandle && freeSlot == nullptr)
            freeSlot = &slot;
    }
    if (freeSlot == nullptr)
        return;
    freeSlot->mhListener = request.mhListener;
    if (request.mpParams != nullptr)
        freeSlot->mParams = *request.mpParams;
    freeSlot->mfInterval = request.mfInterval;
}

void ZoneManager::RemoveListener(const RemoveListener_MsgData& request)
{
    for (ListenerData& slot : maListeners) {
        if (slot.mhListener != request.mhListener)
            continue;
        // A null query matches on the handle alone. Given a query, a slot with the same handle but
        // different filters is passed over, and the search continues.
        if (request.mpParams != nullptr && !SameQuery(slot.mParams, *request.mpParams))
            continue;
        slot.mhListener = kNoGameObjHandle;
        return;
    }
}

// The flags and every filter value; the walk's cursor is not part of it.
bool ZoneManager::SameQuery(const GetObjParams& a, const GetObjParams& b)
{
    return a.muiFlags == b.muiFlags && a.mfPointX == b.mfPointX && a.mfPointY == b.mfPointY &&
           a.mfPointZ == b.mfPointZ && a.mfRadius == b.mfRadius && a.muiGroupId == b.muiGroupId &&
           a.muiGroupMask == b.muiGroupMask && a.muiExcludeGroupMask == b.muiExcludeGroupMask &&
           a.muiPackageIndex == b.muiPackageIndex && a.muiSourceObject == b.muiSourceObject;
}

// These two handle values stand for a query instead of one object, so they must be paired with a
// GetObjParams.
bool ZoneManager::IsQueryHandle(GameObjHandle handle)
{
    return handle == GOGameObjMgrBC::kHandleQueryNextAfterCurrent || handle == GOGameObjMgrBC::kHandleQueryFirst;
}

// --- Per frame ----------------------------------------------------------------------------

void ZoneManager::UpdateActive(float dt)
{
    bool due = false;
    for (uint32_t i = 0; i < kMaxListeners; ++i) {
        if (maListeners[i].mhListener == kNoGameObjHandle)
            continue;
        mafTimers[i] += dt;
        if (mafTimers[i] >= maListeners[i].mfInterval) {
            // Restarts from zero and drops the overshoot: with an interval of 0.25 and steps of
            // 0.1 the listener comes due at 0.3, and then 0.3 later again. The loop does not stop
            // at the first due listener, because the other timers must advance too.
            mafTimers[i] = 0.0f;
            due = true;
        }
    }
    if (!due)
        return;
    // Must come before the position test, which uses the shape. A zone whose shape has been
    // unloaded removes itself, so its owner need not do so.
    if (!gpAPIPackage->IsLoaded(muiShapePackage)) {
        gpAPIGameObj->Kill(kSelf, nullptr);
        return;
    }
    // A query that finds no object leaves the status as it is; no exit is reported merely because
    // the subjects are gone.
    if (IsQueryHandle(mhSubject) &&
        gpAPIGameObj->GetGameObj(GOGameObjMgrBC::kHandleQueryFirst, &mSubjectParams) == kNoGameObjHandle)
        return;
    if (!CheckForStatusChange())
        return;
    // Flipping is enough, since CheckForStatusChange returns true only when the tested state
    // differs from the stored bit.
    mucStatus ^= kStatusInside;
    const uint8_t inside = (mucStatus & kStatusInside) != 0 ? 1 : 0;
    ZoneReport_MsgData report{mhShape, gpAPIGameObj->GetGameObj(kSelf, nullptr)};
    for (ListenerData& slot : maListeners) {
        // One due listener triggers the check, but the result goes to each listener whose last
        // status differs. A listener newly added while the subject is inside still holds 0, so it
        // is not told of the coming exit and first hears of the next entry.
        if (slot.mhListener == kNoGameObjHandle || slot.mucLastStatus == inside)
            continue;
        slot.mucLastStatus = inside;
        // The stored query is passed on only when the listener is itself a query; a plain handle
        // gets null.
        GetObjParams* params = IsQueryHandle(slot.mhListener) ? &slot.mParams : nullptr;
        gpAPILogic->PostMessage(slot.mhListener, params, inside != 0 ? kMsgZoneEntered : kMsgZoneLeft, &report,
                                sizeof(report), ENGINE_STATE_CURRENT_PHASE);
    }
}

// A query subject is tested object by object until one differs from the
// current status.
bool ZoneManager::CheckForStatusChange()
{
    const bool inside = (mucStatus & kStatusInside) != 0;
    if (!IsQueryHandle(mhSubject))
        return IsInside(mhSubject) != inside;
    // The first and next calls share mSubjectParams, which holds the walk's cursor, so the same
    // struct must be passed throughout.
    for (GameObjHandle object = gpAPIGameObj->GetGameObj(GOGameObjMgrBC::kHandleQueryFirst, &mSubjectParams);
         object != kNoGameObjHandle;
         object = gpAPIGameObj->GetGameObj(GOGameObjMgrBC::kHandleQueryNext, &mSubjectParams))
        if (IsInside(object) != inside)
            return true;
    return false;
}

bool ZoneManager::IsInside(GameObjHandle object) const
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    // The hero's position comes from the matrix kept in PlayerData, whose row 3 holds the
    // translation; other objects are asked for theirs through the API.
    if (object == PlayerData::smPlayerInfo.mhHero) {
        const BXMatrix4& hero = PlayerData::smHeroPos;
        position = BUVector3(hero.m[kHeroPosRow][0], hero.m[kHeroPosRow][1], hero.m[kHeroPosRow][2]);
    } else {
        gpAPIGameObj->GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    }
    return gpAPIZone->IsPointInZone(mhShape, nullptr, position);
}
