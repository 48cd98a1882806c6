/*
 * Runs one sounding object from its attachment to an owner, through posts and per-frame placement,
 * to teardown. Update3DSounds decides whether an update is due and notes its kind in muiRequests;
 * the full, plain and orientation-only updates then send through UpdateSoundPosToSnd, which drops
 * repeats. UpdatePosAndOcclusion sets obstruction and occlusion targets that UpdateObstruction
 * approaches over time. The end callback only marks a handle, and Update deletes it later under
 * the list lock. The pending count holds back both a stop-all and the idle countdown. Register has
 * to come before Update3DSounds can do any work.
 */
#include "Engine/Audio2/ADAudioObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Audio2/ADAudioMarker_MsgData.h"
#include "Engine/Audio2/ADAudioObjectByBone.h"
#include "Engine/Audio2/ADAudioOcclusionMgr.h"
#include "Engine/Audio2/ADExtraHeaderInfos.h"
#include "Engine/Audio2/ADRayIntersection.h"
#include "Engine/Audio2/ADSeVector.h"
#include "Engine/Audio2/ADSoundEnded_MsgData.h"
#include "Engine/Audio2/ADSubtitleInfos2.h"
#include "Engine/GEEngineMgrBC.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"

BUPool<ADAudioObject, 16> ADAudioObject::sPool;

namespace SEApi = ADSoundEngine;

namespace {

// Callbacks every post asks for, and the marker callback some add.
constexpr uint32_t kPostCallbacks = SEApi::SE_EndOfEvent | SEApi::SE_Duration | SEApi::SE_EnableGetSourcePlayPosition;
// Event flags that want markers.
constexpr uint32_t kEventMarkerFlags = 0x43;
// Obstruction and occlusion of a new sound reach their targets at once.
constexpr float kPostSmoothingTime = 0.5f;
// Doppler: the speed of sound, the lowest factor and the cents of the game
// parameter (1200 per octave, in this engine's natural-log scaling).
constexpr float kInverseSpeedOfSound = 0.0030303f;
// Keeps the logarithm's argument positive when the gap opens at 330 units per second or faster.
constexpr float kMinDopplerFactor = 0.001f;
constexpr float kCentsScale = 1200.0f * 3.321928f;
constexpr float kMaxCents = 4800.0f;
constexpr int kDopplerRampMs = 33;
constexpr float kDirectionEpsilon = 0.001f;
// Rank weights: nearness relative to range, and movement up to 2 units.
constexpr float kRankNearWeight = 0.6f;
constexpr float kRankMoveWeight = 0.4f;
constexpr float kRankMoveSpan = 2.0f;
// Every listener, for positions.
constexpr uint32_t kAllListeners = 0xFFFFFFFFu;
constexpr uint32_t kNoPhonemeIndex = 0xFFFFFFFFu;
constexpr uint32_t kNoAnimationValue = 0xFFFFFFFFu;

// Gives null when there is no object manager or the handle stands for no object, so a caller can
// simply drop its message.
GOGameObj* FindObject(GameObjHandle handle)
{
    if (gpGameObjMgrPtr == nullptr || handle == kNoGameObjHandle || handle == ADAudioHandle::kOwnerNobody)
        return nullptr;
    return gpGameObjMgrPtr->GetObj(handle, nullptr, nullptr, GAMEOBJ_ALL, false, false);
}

ANAnimationHandler* AnimationHandlerOf(GOGameObj* owner)
{
    GO3dObjBC* model = owner != nullptr ? GO3dObjBC::Of(owner) : nullptr;
    return model != nullptr ? model->GetAnimHandlerPtr() : nullptr;
}

// Lands exactly on the target once it is within one step, which lets UpdateObstruction stop by
// testing equality. With a step of 0.5, going from 0.2 to 0.9 gives 0.7 and then 0.9.
float MoveToward(float value, float target, float step)
{
    if (std::fabs(target - value) <= step)
        value = target;
    else
        value += target > value ? step : -step;
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

ADAudioObject::ADAudioObject(GOGameObj* owner, uint32_t key, bool positioned)
{
    Reset(positioned);
    Enter();
    Link(owner, key);
}

ADAudioObject::ADAudioObject(bool positioned)
{
    Reset(positioned);
    Enter();
}

// The link and the sound-engine registration go first, while the owner pointer and handle are
// still in use; the manager's entry goes last.
ADAudioObject::~ADAudioObject()
{
    Unregister(true);
    BU_ASSERT(mpFirstHandle == nullptr, "no handle outlives its audio object");
    if (gpAudio2MgrPtr != nullptr)
        gpAudio2MgrPtr->RemoveAudioObject(this);
}

// Sets the flags alone; the other fields rely on their initialisers in the class.
void ADAudioObject::Reset(bool positioned)
{
    muiFlags.store(positioned ? kPositioned : 0);
}

// Without an audio manager the handle stays 0.
void ADAudioObject::Enter()
{
    if (gpAudio2MgrPtr != nullptr)
        mhHandle = gpAudio2MgrPtr->AddNewAudioObject(this);
}

// Appends a link to the tail of the owner's list. The link belongs to this object, which deletes
// it in Unregister, and the owner is asked for a placement only once the link is in its list.
void ADAudioObject::Link(GOGameObj* owner, uint32_t key)
{
    BU_ASSERT(owner != nullptr, "an owner to attach to");
    muiKey = key;
    ADAudioObjectByBone* link = new ADAudioObjectByBone;
    if (link == nullptr)
        return;
    link->muiKey = key;
    link->mpObject = this;
    link->mpPrev = owner->soundEmittersTail;
    if (link->mpPrev != nullptr)
        link->mpPrev->mpNext = link;
    else
        owner->soundEmittersHead = link;
    owner->soundEmittersTail = link;
    ++owner->soundEmitterCount;
    SetGameObjOwner(owner, link);
    owner->Update2SoundPos(true);
}

void ADAudioObject::SetGameObjOwner(GOGameObj* owner, ADAudioObjectByBone* link)
{
    mpOwner = owner;
    mhOwner = owner != nullptr ? owner->GetHandle() : kNoGameObjHandle;
    mpLink = link;
}

void ADAudioObject::Register()
{
    SEApi::RegisterGameObj(mhHandle);
    SetFlags(kRegistered);
    // FLT_MAX stands for a distance not yet measured. UpdateSortFactor takes the smaller of the
    // last two distances, so the first real one wins.
    mfListenerDistance = FLT_MAX;
    mfPreviousListenerDistance = FLT_MAX;
}

// Detaches from the owner and, if asked, from the sound engine. Calling it again is harmless: the
// link is null after the first call and kRegistered lets the sound-engine half run once per
// registration.
void ADAudioObject::Unregister(bool fromSoundEngine)
{
    if (mpLink != nullptr && mpOwner != nullptr) {
        ADAudioObjectByBone* link = mpLink;
        if (link->mpPrev != nullptr)
            link->mpPrev->mpNext = link->mpNext;
        else
            mpOwner->soundEmittersHead = link->mpNext;
        if (link->mpNext != nullptr)
            link->mpNext->mpPrev = link->mpPrev;
        else
            mpOwner->soundEmittersTail = link->mpPrev;
        BU_ASSERT(mpOwner->soundEmitterCount > 0, "the owner counts its audio links");
        --mpOwner->soundEmitterCount;
        delete link;
    }
    SetGameObjOwner(nullptr, nullptr);
    if (fromSoundEngine && (GetFlags() & kRegistered) != 0) {
        SEApi::UnregisterGameObj(mhHandle);
        ClearFlags(kRegistered);
    }
}

void ADAudioObject::AddAudioHandle(ADAudioHandle* handle)
{
    BUScopedLock guard(mHandleLock);
    handle->mpPrevInObject = mpLastHandle;
    handle->mpNextInObject = nullptr;
    if (mpLastHandle != nullptr)
        mpLastHandle->mpNextInObject = handle;
    else
        mpFirstHandle = handle;
    mpLastHandle = handle;
}

void ADAudioObject::RemoveAudioHandle(ADAudioHandle* handle)
{
    // The handle must be in this list. One with both links null is taken for the sole entry, and
    // removing it empties the list.
    BUScopedLock guard(mHandleLock);
    if (handle->mpPrevInObject != nullptr)
        handle->mpPrevInObject->mpNextInObject = handle->mpNextInObject;
    else
        mpFirstHandle = handle->mpNextInObject;
    if (handle->mpNextInObject != nullptr)
        handle->mpNextInObject->mpPrevInObject = handle->mpPrevInObject;
    else
        mpLastHandle = handle->mpPrevInObject;
    handle->mpPrevInObject = handle->mpNextInObject = nullptr;
}

// Places the object before posting so that the sound starts with the right position and
// obstruction. The handle may be deleted in here, so a caller must not use it afterwards without
// looking it up again.
void ADAudioObject::PostSndEvent(uint32_t eventId, ADAudioHandle* handle, uint32_t eventFlags, uint32_t postFlags)
{
    BU_ASSERT(handle != nullptr && handle->GetObject() == this, "a handle of this object to post");
    uint32_t callbacks = kPostCallbacks;
    if ((eventFlags & kEventMarkerFlags) != 0 || (postFlags & ADAudioHandle::kPostMarkerMessages) != 0)
        callbacks |= SEApi::SE_Marker;
    if (IsPositioned()) {
        // A zero time step leaves velocity and Doppler alone, as UpdateVelocity returns at once.
        UpdatePosAndOcclusion(0.0f);
        // Half a second at a rate of 2 per second is a step of 1.0, the whole range.
        UpdateObstruction(kPostSmoothingTime);
    }
    // The end callback reads these flags on the sound engine's thread, so they are stored before
    // the event goes out.
    handle->SetPostFlags(postFlags);
    // A request flagged not to post takes the same path as a failed post: its handle is deleted
    // and its owner still gets the end message.
    const uint32_t playingId = (postFlags & ADAudioHandle::kPostDoNotPost) != 0
                                   ? SEApi::kInvalidPlayingID
                                   : SEApi::PostEvent(eventId, mhHandle, callbacks, &ADAudio2Mgr::SeCallbackFunc,
                                                      ADAudio2Mgr::CookieOf(handle->GetHandle()));
    if (playingId == SEApi::kInvalidPlayingID) {
        DeleteAudioHandleAndSendEndMessage(handle);
    } else {
        handle->SetPlayingId(playingId);
        const float distance = handle->GetMaxDistance();
        // The object keeps the largest bounded distance of its sounds. The first one replaces the
        // unbounded default whatever its size: sounds of 30, 50 and 20 give 30, 50 and 50.
        // Unbounded sounds are ignored.
        if ((distance > mfMaxDistance || (GetFlags() & kMaxDistanceKnown) == 0) && distance < kNoMaxDistance) {
            mfMaxDistance = distance;
            SetFlags(kMaxDistanceKnown);
        }
    }
    FinishPost();
}

void ADAudioObject::FinishPost()
{
    int32_t pending = miPending.load();
    // Takes one off the count but never goes below zero; a failed exchange reloads pending and
    // tries again.
    while (pending > 0 && !miPending.compare_exchange_weak(pending, pending - 1)) {
    }
    // pending still holds the count from before the decrement, so 1 means this was the last
    // request. Going from 3 to 2 leaves the stop deferred.
    if (pending <= 1 && (GetFlags() & kStopAllDeferred) != 0) {
        ClearFlags(kStopAllDeferred);
        SEApi::StopAll(mhHandle);
    }
}

void ADAudioObject::DropPendingRequest()
{
    FinishPost();
}

// Waits while requests are pending, so that sounds asked for before the stop are posted first and
// then stopped too, instead of starting after it.
void ADAudioObject::StopAll()
{
    if (miPending.load() == 0) {
        ClearFlags(kStopAllDeferred);
        SEApi::StopAll(mhHandle);
        return;
    }
    SetFlags(kStopAllDeferred);
}

void ADAudioObject::ExecuteActionOnAllEvent(uint32_t action, int fadeMs, ADAPICurveInterpolation curve)
{
    // Held across the sound-engine calls so that the list cannot change under the walk.
    BUScopedLock guard(mHandleLock);
    for (ADAudioHandle* handle = mpFirstHandle; handle != nullptr; handle = handle->mpNextInObject)
        SEApi::ExecuteActionOnEvent(handle->GetEventId(), action, mhHandle, fadeMs, curve, handle->GetPlayingId());
}

// Lets go of the owner but keeps the sound-engine registration, which the destructor removes
// later.
void ADAudioObject::Kill()
{
    Unregister(false);
    SetFlags(kKilled);
}

void ADAudioObject::CancelPendingEvents()
{
    BUScopedLock guard(mHandleLock);
    ADAudioHandle* handle = mpFirstHandle;
    while (handle != nullptr) {
        // Read before the handle can be deleted, since its links go with it.
        ADAudioHandle* next = handle->mpNextInObject;
        // A playing id of 0 marks a handle whose event has not been posted.
        if (handle->GetPlayingId() == 0) {
            DeleteAudioHandleAndSendEndMessage(handle);
            miPending.fetch_sub(1);
        }
        handle = next;
    }
    // Also drops requests that no handle in the list stands for.
    miPending.store(0);
}

void ADAudioObject::Update(float dt)
{
    BUScopedLock guard(mHandleLock);
    // Tested before the ended handles are swept, so the frame that removes the last one does not
    // count as idle. This only counts down; acting on the result is left to users of GetIdleTime.
    if (miPending.load() == 0 && mpFirstHandle == nullptr && (GetFlags() & kKeepAlive) == 0)
        mfIdleTime.store(mfIdleTime.load() - dt);
    ADAudioHandle* handle = mpFirstHandle;
    while (handle != nullptr) {
        ADAudioHandle* next = handle->mpNextInObject;
        if (handle->HasEnded())
            DeleteAudioHandleAndSendEndMessage(handle);
        handle = next;
    }
}

void ADAudioObject::CallbackEndOfEvent(ADAudioHandle* handle)
{
    if (handle == nullptr)
        return;
    // The post flags are compared as one number, not bit by bit. The idle time restarts before the
    // handle is marked, so it is already full when Update removes the handle.
    mfIdleTime.store(handle->GetPostFlags() > ADAudioHandle::kPostShortIdleAbove ? kShortIdleTime : kIdleTime);
    handle->SetState(ADAudioHandle::kEndReported);
}

// Message 153 goes to the handle's owner (the running logic's object, or
// nobody), unless the program is ending; the animation markers the sound
// drove stop with it.
void ADAudioObject::DeleteAudioHandleAndSendEndMessage(ADAudioHandle* handle)
{
    // ApplyMarker sets this state, so a sound that never drove the animation leaves another
    // sound's request alone.
    if ((handle->GetState() & ADAudioHandle::kMarkersDriveAnimation) != 0) {
        if (ANAnimationHandler* animation = AnimationHandlerOf(mpOwner)) {
            animation->muiRequestedVOAnim.store(ANAnimationHandler::kNoVoiceOver);
            animation->muiVOAudioHandle.store(handle->GetHandle());
        }
    }
    if (!ADAudio2Mgr::IsQuitting()) {
        if (GOGameObj* receiver = FindObject(handle->GetOwner())) {
            // Filled and sent before the handle is deleted. It lives on the stack, so a receiver
            // must copy whatever it keeps.
            ADSoundEnded_MsgData msg{handle->GetEventId(), handle->GetHandle(), mhOwner};
            receiver->SendMessage(ADSoundEnded_MsgData::kMsgSoundEnded, &msg);
        }
    }
    delete handle;
}

// A marker's extra header gives its animation value, subtitle and
// lip-sync data; without one only the message is sent.
void ADAudioObject::ApplyMarker(ADAudioHandle* handle, uint32_t labelHash)
{
    const ADExtraHeaderInfos* infos =
        gpAudioBankMgrPtr != nullptr ? gpAudioBankMgrPtr->FindExtraHeaderInfos(labelHash) : nullptr;
    const uint32_t animation = infos != nullptr ? infos->muiWord : kNoAnimationValue;
    if ((handle->GetPostFlags() & ADAudioHandle::kPostMarkerMessages) != 0 && gpLogicMgrPtr != nullptr) {
        ADAudioMarker_MsgData msg{handle->GetHandle(), handle->GetEventHandle(), mhOwner, labelHash, animation};
        gpLogicMgrPtr->PostMessage(nullptr, handle->GetOwner(), nullptr, ADAudioMarker_MsgData::kMsgAudioMarker, &msg,
                                   sizeof msg, ENGINE_STATE_CURRENT_PHASE);
    }
    if (infos == nullptr)
        return;
    if (animation != kNoAnimationValue) {
        if (ANAnimationHandler* handler = AnimationHandlerOf(mpOwner)) {
            // Recorded so that deleting the handle withdraws the animation request.
            handle->SetState(ADAudioHandle::kMarkersDriveAnimation);
            // Stored before the request, so a reader that loads the new request and then the
            // handle does not get an older handle.
            handler->muiVOAudioHandle.store(handle->GetHandle());
            handler->muiRequestedVOAnim.store(animation);
        }
    }
    if (infos->muiSubtitleHandle != ADExtraHeaderInfos::kNoSlot && gpHUDTxtMgrPtr != nullptr) {
        ADSubtitleInfos2 subtitle;
        subtitle.mhString = infos->muiSubtitleHandle;
        const float duration = handle->GetDuration();
        // Passes the duration as the raw bits of the float, not as a converted integer: 1.0
        // becomes 0x3F800000. The reader has to copy the bits back in the same way.
        std::memcpy(&subtitle.muiSecondWord, &duration, sizeof duration);
        gpHUDTxtMgrPtr->CheckForSubtitle2(subtitle, handle->GetHandle(), handle->GetEventHandle(),
                                          handle->NextSubtitleCount());
    }
    // Stays at its default when the header has no lip-sync entry, so that SetLipSync below
    // replaces the data of an earlier sound.
    ADPhonemeBlock phonemes;
    if (infos->muiSecondTableHandle != kNoPhonemeIndex && infos->muiSecondTableHandle != 0 &&
        gpAudioBankMgrPtr != nullptr) {
        if (const ADPhonemeBlock* block = gpAudioBankMgrPtr->GetSecondTableSlot(infos->muiSecondTableHandle))
            phonemes = *block;
    }
    SetLipSync(handle->GetHandle(), phonemes);
}

void ADAudioObject::SetOwnerPlacement(const BUVector3& position, const BUVector3& orientation, bool alsoPrevious)
{
    if (!(position == mPosition)) {
        mPosition = position;
        // With both positions equal, the next UpdateVelocity finds no movement, so a jump causes
        // no Doppler shift.
        if (alsoPrevious)
            mPreviousPosition = position;
        SetFlags(kPositionChanged);
    }
    if (!(orientation == mOrientation)) {
        mOrientation = orientation;
        SetFlags(kOrientationChanged);
    }
}

bool ADAudioObject::SetPlacement(const BUVector3& position, const BUVector3& orientation, bool teleport)
{
    const bool moved = !(position == mPosition);
    const bool turned = !(orientation == mOrientation);
    if (!moved && !turned)
        return false;
    mPosition = position;
    mOrientation = orientation;
    // Applies to a pure turn as well, where it discards any earlier move not yet turned into
    // velocity.
    if (teleport)
        mPreviousPosition = position;
    if (moved)
        SetFlags(kPositionChanged);
    if (turned)
        SetFlags(kOrientationChanged);
    return true;
}

// Replaces the distance even with a smaller one, while later posts can only raise it. kKeepAlive
// stops the idle countdown in Update.
void ADAudioObject::SetMaxDistanceFromRadius(float distance)
{
    mfMaxDistance = distance;
    SetFlags(kKeepAlive | kMaxDistanceKnown);
}

// Sets only the goals; UpdateObstruction moves the sent values, and the next full update computes
// new goals.
void ADAudioObject::SetOcclusionTargets(float obstruction, float occlusion)
{
    mfObstructionTarget = obstruction;
    mfOcclusionTarget = occlusion;
}

// Needs a real listener index, so callers deal with kNoListener first.
BUVector3 ADAudioObject::ListenerPosition(uint32_t index) const
{
    return gpAudio2MgrPtr->GetListener(index).mPosition;
}

BUVector3 ADAudioObject::ListenerVelocity(uint32_t index) const
{
    return gpAudio2MgrPtr->GetListener(index).mVelocity;
}

// A new ray is cast only once the object and its listener moved by a share
// of their distance; a blocked line rebuilds the nodes the object sees.
void ADAudioObject::UpdatePosAndOcclusion(float dt)
{
    // With no listener to be found, nothing is computed or sent.
    if (muiClosestListener == kNoListener) {
        float distance = 0.0f;
        if (!gpAudio2MgrPtr->GetDistanceFromClosestListener(mPosition, muiClosestListener, distance))
            return;
        mfListenerDistance = distance;
    }
    ADAudioOcclusionMgr& occlusion = ADAudio2Mgr::GetOcclusionMgr();
    const BUVector3 listener = ListenerPosition(muiClosestListener);
    const float listenerMove = (listener - mFullUpdateListenerPosition).Length();
    const float objectMove = (mPosition - mFullUpdatePosition).Length();
    // The threshold scales with distance: at 20 units it is 1.0. Moves of 0.8 by both sides give
    // 0.64 + 0.64 = 1.28 and cast a ray, while 0.6 each gives 0.72 and does not. Moves are
    // measured from the last cast, so slow drift adds up.
    const float recast = kRecastShare * mfListenerDistance;
    if (listenerMove * listenerMove + objectMove * objectMove > recast * recast) {
        mFullUpdatePosition = mPosition;
        mFullUpdateListenerPosition = listener;
        ADRayIntersectionIn ray;
        ray.mOrigin = mPosition;
        ray.mVector = listener - mPosition;
        ray.muiFlags = ADRayIntersectionIn::kFlagFirstHit;
        ADRayIntersectionOut hit;
        BUVector3 nearest;
        if (occlusion.TestOcclusionMapsRayIntersection(ray, &hit, nearest) != 0)
            occlusion.ResetVisibleNodes(mPosition, mVisibleNodes, mfMaxDistance, muiClosestListener);
    } else if ((muiRequests & kRequestListener) != 0) {
        // A listener move too small for a new ray only refreshes the nodes already held.
        occlusion.UpdateVisibleNodes(mVisibleNodes);
    }
    // A maximum distance of 50 searches 5 units; a tenth of the unbounded value would be useless
    // as a radius.
    const float radius = mfMaxDistance == kNoMaxDistance ? kSearchRadiusUnbounded : mfMaxDistance * kSearchRadiusShare;
    BUVector3 heard = mPosition;
    float nearness = 0.0f;
    // May move the heard position away from the object's own, and that position is what gets sent.
    // Failure marks the object inaudible, which also skips its Doppler work.
    if (gpAudio2MgrPtr->Calculate3DPositionning(mfMaxDistance, mPosition, radius, muiClosestListener, mVisibleNodes,
                                                heard, mfPathFactor, mfTransmissionFactor, nearness, muiRequests))
        ClearFlags(kInaudible);
    else
        SetFlags(kInaudible);
    // A path factor of 0.7 gives an occlusion target of 0.3. A transmission of 0.4 with a nearness
    // of 0.5 gives an obstruction target of 0.6 * 0.5 = 0.3, and a nearness of 1 removes
    // obstruction entirely.
    mfOcclusionTarget = 1.0f - mfPathFactor;
    mfObstructionTarget = (1.0f - mfTransmissionFactor) * (1.0f - nearness);
    if (muiClosestListener != muiActiveListener) {
        muiActiveListener = muiClosestListener;
        // The sound engine takes a bit mask: listener 2 becomes 4, and no listener becomes 0.
        SEApi::SetActiveListeners(mhHandle, muiClosestListener == kNoListener ? 0 : 1u << muiClosestListener);
    }
    UpdateVelocity(dt);
    UpdateSoundPosToSnd(heard, false);
    // Takes off whole periods and keeps the remainder, so updates do not drift: 0.25 leaves 0.05.
    mfTimeSinceFullUpdate -= std::floor(mfTimeSinceFullUpdate * 10.0f) * kFullUpdatePeriod;
}

// Returns true when the object needs an update this frame. Decisions use the flags as read once,
// while the change flags are cleared only on the paths that return true, so a change that has to
// wait is not lost.
bool ADAudioObject::Update3DSounds(float dt)
{
    if ((gpAudio2MgrPtr->GetFlags() & ADAudio2Mgr::kListenerBound) == 0 || (GetFlags() & kRegistered) == 0)
        return false;
    if ((GetFlags() & kInaudible) != 0)
        SetFlags(kWasInaudible);
    else
        ClearFlags(kWasInaudible);
    const GEEngineMgrBC* engine = ADAudio2Mgr::Engine();
    const float scale = engine != nullptr && engine->GetTimeScale() > 0.0f ? engine->GetTimeScale() : 1.0f;
    // Dividing by the time scale keeps the period in real time: a step of 0.008 at half speed
    // counts as 0.016. A missing engine or a scale of zero counts as 1.
    mfTimeSinceFullUpdate += dt / scale;
    const uint32_t managerFlags = gpAudio2MgrPtr->GetFlags();
    if ((managerFlags & ADAudio2Mgr::kListenerMoved) != 0)
        SetFlags(kListenerMoved);
    muiRequests &= uint16_t(~kRequestOrientationOnly);
    const uint16_t flags = GetFlags();
    // An object that did not move must not keep the velocity of its last move.
    if ((flags & kPositionChanged) == 0)
        mVelocity = BUVector3(0.0f, 0.0f, 0.0f);
    const bool unbound = (managerFlags & ADAudio2Mgr::kListenerUnbound) != 0;
    const bool changed = (flags & (kPositionChanged | kListenerMoved)) != 0 ||
                         (muiRequests & (kRequestPosition | kRequestListener)) != 0 || unbound;
    if (!changed) {
        if ((flags & kOrientationChanged) == 0)
            return false;
        ClearFlags(kOrientationChanged);
        muiRequests |= kRequestOrientationOnly;
        return true;
    }
    // The changes become requests here, once the period has passed or at once when the listener is
    // unbound.
    if (unbound || mfTimeSinceFullUpdate > kFullUpdatePeriod) {
        ClearFlags(kPositionChanged | kOrientationChanged | kListenerMoved);
        muiRequests &= uint16_t(~kRequestNoOcclusion);
        if ((flags & kPositionChanged) != 0)
            muiRequests |= kRequestPosition;
        if ((flags & kListenerMoved) != 0)
            muiRequests |= kRequestListener;
        UpdateSortFactor();
        return true;
    }
    // With this request set, a change between two full updates is reported without waiting for the
    // period.
    if ((muiRequests & kRequestNoOcclusion) != 0) {
        ClearFlags(kPositionChanged | kOrientationChanged | kListenerMoved);
        return true;
    }
    // The change flags stay set, so the same move is picked up once the period has passed.
    return false;
}

// Gives smaller values to objects that are near, have moved since their last ray, or have waited
// over a second. At distance 10 of 50 with a move of 0.5, nearness is 0.12 and stillness 0.3, so
// the factor is 0.42; after waiting two seconds it is 0.21.
void ADAudioObject::UpdateSortFactor()
{
    mfPreviousListenerDistance = mfListenerDistance;
    float distance = mfListenerDistance;
    // If no listener is found, the last distance stays in use.
    if (gpAudio2MgrPtr->GetDistanceFromClosestListener(mPosition, muiClosestListener, distance))
        mfListenerDistance = distance;
    mfMovedDistance = (mPosition - mFullUpdatePosition).Length();
    const float nearness = kRankNearWeight * std::min(mfPreviousListenerDistance, mfListenerDistance) / mfMaxDistance;
    const float stillness = kRankMoveWeight * std::max(0.0f, (kRankMoveSpan - mfMovedDistance) / kRankMoveSpan);
    mfSortFactor = (nearness + stillness) / std::max(1.0f, mfTimeSinceFullUpdate);
}

// Sends the object's own position and leaves the path factors, targets and full-update timer as
// they were.
void ADAudioObject::UpdatePosNoOcclusion(float dt)
{
    UpdateVelocity(dt);
    UpdateSoundPosToSnd(mPosition, false);
}

void ADAudioObject::UpdateOrientation()
{
    // Keeps the last sent position, which may be the one found along a path and not the object's
    // own.
    UpdateSoundPosToSnd(mSentPosition, true);
}

void ADAudioObject::UpdateVelocity(float dt)
{
    // Guards the division below. The previous position is kept too, so the movement counts in the
    // next real step.
    if (dt == 0.0f)
        return;
    // A move of 0.5 over 0.1 seconds gives 5 units per second.
    mVelocity = (mPosition - mPreviousPosition) * (1.0f / dt);
    mPreviousPosition = mPosition;
    if ((GetFlags() & kInaudible) == 0)
        RecalculateDoppler();
}

void ADAudioObject::RecalculateDoppler()
{
    const uint32_t parameter = gpAudio2MgrPtr->GetDopplerRTPCId();
    if (parameter == 0xFFFFFFFFu)
        return;
    const uint32_t listener = muiClosestListener == kNoListener ? 0 : muiClosestListener;
    BUVector3 direction = ListenerPosition(listener) - mPosition;
    // Closer than about 0.03 units the vector is left unnormalised, which avoids dividing by zero
    // and makes the shift negligible.
    if (direction.LengthSq() > kDirectionEpsilon)
        direction = direction * (1.0f / direction.Length());
    // Negative while the two approach each other, which puts the factor above 1 and raises the
    // pitch; positive while they part.
    const float speed = direction.Dot(ListenerVelocity(listener) - mVelocity);
    const float factor = std::max(kMinDopplerFactor, 1.0f - speed * kInverseSpeedOfSound);
    const float cents = std::clamp(kCentsScale * std::log(factor), -kMaxCents, kMaxCents);
    SEApi::SetRTPCValue(parameter, cents, mhHandle, kDopplerRampMs, AD_CURVE_LINEAR);
}

void ADAudioObject::UpdateSoundPosToSnd(const BUVector3& position, bool orientationOnly)
{
    const BUVector3 place = orientationOnly ? mSentPosition : position;
    // An exact comparison with the last sent values, which spares the sound engine a call that
    // changes nothing.
    if (place == mSentPosition && mOrientation == mSentOrientation)
        return;
    SEApi::SetPosition(mhHandle, ToSeVector(place), ToSeVector(mOrientation), kAllListeners);
    mSentPosition = place;
    mSentOrientation = mOrientation;
}

void ADAudioObject::UpdateObstruction(float dt)
{
    if (mfObstruction == mfObstructionTarget && mfOcclusion == mfOcclusionTarget)
        return;
    // A frame of 1/60 second allows a change of about 0.033, so a full swing takes half a second.
    const float step = kSmoothingRate * dt;
    mfObstruction = MoveToward(mfObstruction, mfObstructionTarget, step);
    mfOcclusion = MoveToward(mfOcclusion, mfOcclusionTarget, step);
    SEApi::SetObjectObstructionAndOcclusion(mhHandle, muiClosestListener == kNoListener ? 0 : muiClosestListener,
                                            mfObstruction, mfOcclusion);
}

// Without a listener there is nothing to rebuild the nodes against, so they are cleared. An empty
// set is left empty.
void ADAudioObject::ForceResetVisibleNodes()
{
    if (mVisibleNodes.IsEmpty())
        return;
    if (muiClosestListener == kNoListener)
        mVisibleNodes.Clear();
    else
        ADAudio2Mgr::GetOcclusionMgr().ResetVisibleNodes(mPosition, mVisibleNodes, mfMaxDistance, muiClosestListener);
}
