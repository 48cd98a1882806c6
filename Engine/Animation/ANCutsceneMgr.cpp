/*
 * Owns the running cutscenes and hands them out by handle. Start creates one and puts it in the
 * active list; a stop, or going idle, moves it to the ending list, where it stays until Update or
 * PostUpdate finds it idle and frees it. Update turns on an operation stack and PostUpdate turns
 * it off again; requests made while deferring are recorded there and replayed through the same
 * public methods. The lock guards the lists and the handle table and is taken again by nested
 * calls, so it has to be recursive.
 */
#include "Engine/Animation/ANCutsceneMgr.h"

#include <cstring>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Animation/ANCutScene.h"
#include "Engine/Animation/ANCutSceneObject.h"
#include "Engine/Animation/ANOperationNode.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/GECallTrace.h"
#include "Engine/Resources/RZCutScene.h"

// Maps handles to cutscenes. Being static, the table is shared by the class, not held per manager.
BUHandle<ANCutScene, ANCutsceneMgr::kMaxCutscenes> ANCutsceneMgr::sHandles;

namespace {

// Every handle of the table lies below this bound.
constexpr uint64_t kHandleLimit = BUHandle<ANCutScene, ANCutsceneMgr::kMaxCutscenes>::kHandleLimit;

// Builds the record that ANCutScene::Stop expects for stops the manager makes itself. The header
// carries the record's tag and size.
CutsceneStopParams StopRecord(CutsceneHandle handle, bool atOnce)
{
    return {{CutsceneStopParams::kTag, sizeof(CutsceneStopParams)}, handle, static_cast<uint8_t>(atOnce ? 1 : 0), {}};
}

} // namespace

ANCutsceneMgr::ANCutsceneMgr()
{
    GECallTrace::Record("ANCutsceneMgr::ANCutsceneMgr");
    ANCutScene::StaticInit();
    ANCutSceneObject::StaticInit();
}

ANCutsceneMgr::~ANCutsceneMgr()
{
    GECallTrace::Record("ANCutsceneMgr::~ANCutsceneMgr");
    BUScopedLock lock(mCS);
    // StopOne moves the first cutscene to the ending list, so each round shortens this one. The
    // loop below then frees without waiting for the endings to play out.
    while (mActive.mpFirst != nullptr)
        StopOne(mActive.mpFirst, true);
    while (mEnding.mpFirst != nullptr)
        Free(mEnding.mpFirst);
}

ANCutScene* ANCutsceneMgr::GetCutscene(CutsceneHandle handle)
{
    // Values outside the table are turned away before the lookup, which covers handles that were
    // never given out.
    if (handle >= kHandleLimit)
        return nullptr;
    BUScopedLock lock(mCS);
    // The lock ends with this call, so a caller that goes on using the pointer must hold mCS
    // itself, as the methods here do.
    return sHandles.Get(handle);
}

ANCutScene* ANCutsceneMgr::TryCreate(const CutscenePlayParams* params)
{
    if (params == nullptr)
        return nullptr;
    {
        BUScopedLock lock(mCS);
        // An early way out when the table is full. The lock is released afterwards, so the last
        // entry may still be taken by another thread; Start therefore checks Allocate as well.
        if (sHandles.GetFreeCount() == 0)
            return nullptr;
    }
    RZCutScene* resource = ANValidation::ValidateCutsceneResource(params->mhResource);
    if (resource == nullptr)
        return nullptr;
    // The reference was needed only for the check. The new cutscene is empty and gets its resource
    // from the parameters when Start prepares or plays it.
    resource->Release();
    return new ANCutScene;
}

CutsceneHandle ANCutsceneMgr::Prepare(const CutscenePlayParams* params)
{
    return Start(params, false);
}

CutsceneHandle ANCutsceneMgr::Play(const CutscenePlayParams* params)
{
    return Start(params, true);
}

CutsceneHandle ANCutsceneMgr::Start(const CutscenePlayParams* params, bool play)
{
    ANCutScene* cutscene = TryCreate(params);
    if (cutscene == nullptr)
        return kNoCutsceneHandle;
    BUScopedLock lock(mCS);
    const CutsceneHandle handle = sHandles.Allocate(cutscene);
    // Without a table entry the cutscene is deleted directly: Free would release a handle it never
    // received.
    if (handle == 0) {
        delete cutscene;
        return kNoCutsceneHandle;
    }
    // The handle is allocated first because both calls take it. Prepare's result is not looked at,
    // so only Play can fail here.
    const bool started = play ? cutscene->Play(params, handle) : (cutscene->Prepare(params, handle), true);
    if (!started) {
        Free(cutscene);
        return kNoCutsceneHandle;
    }
    // While deferring, the cutscene is already prepared or playing but belongs to no list, since
    // the lists may be in the middle of a walk. The replay appends it later.
    if (!IsDeferring()) {
        Append(mActive, cutscene, ANCutScene::kInActive);
        return handle;
    }
    const ANOperationNode node{play ? ANOP_CUTSCENE_ADD_PLAYED : ANOP_CUTSCENE_ADD_PREPARED};
    ANCutScene* carried = cutscene;
    // The bytes copied are those of the pointer, not of the cutscene. If the stack takes no more,
    // nothing would ever append the cutscene, so it is freed and the caller gets no handle.
    if (mStack.Add(node, &carried, sizeof(carried), nullptr, 0))
        return handle;
    Free(cutscene);
    return kNoCutsceneHandle;
}

int ANCutsceneMgr::PlayPrepared(const CutscenePlayPreparedParams* params)
{
    if (params == nullptr)
        return 0;
    if (IsDeferring()) {
        // Returns 0 although the request is on its way; the real result is known only at replay
        // and is not passed back. The header is passed because its size tells OperationAdd how
        // much to copy.
        OperationAdd(ANOP_CUTSCENE_PLAY_PREPARED, params->mhCutscene, 0, 0.0f, 0, &params->mHeader);
        return 0;
    }
    BUScopedLock lock(mCS);
    ANCutScene* cutscene = GetCutscene(params->mhCutscene);
    // Only a cutscene still waiting in the prepared state is started, so a second call for one
    // already playing does nothing.
    if (cutscene == nullptr || cutscene->GetState() != ANCutScene::kStatePrepared)
        return 0;
    return cutscene->PlayPrepared();
}

// While the animation update runs a busy lock answers at once.
template <class T, class Fn>
T ANCutsceneMgr::Ask(T busy, Fn answer)
{
    if (IsDeferring()) {
        // Trying instead of waiting keeps a caller from being held up for a whole update. The
        // price is that the busy value looks like a real answer: IsPrepared says false and GetTime
        // says 0.
        BUScopedTryLock<BUCriticalSection> attempt(mCS);
        return attempt.IsHeld() ? answer() : busy;
    }
    BUScopedLock lock(mCS);
    return answer();
}

bool ANCutsceneMgr::IsPrepared(CutsceneHandle handle)
{
    return Ask(false, [&] {
        const ANCutScene* cutscene = GetCutscene(handle);
        return cutscene != nullptr && cutscene->GetState() == ANCutScene::kStatePrepared;
    });
}

float ANCutsceneMgr::GetTime(CutsceneHandle handle)
{
    return Ask(0.0f, [&] {
        const ANCutScene* cutscene = GetCutscene(handle);
        return cutscene != nullptr ? cutscene->GetTime() : 0.0f;
    });
}

float ANCutsceneMgr::GetSpeed(CutsceneHandle handle)
{
    return Ask(0.0f, [&] {
        const ANCutScene* cutscene = GetCutscene(handle);
        return cutscene != nullptr ? cutscene->GetSpeed() : 1.0f;
    });
}

// Only a cutscene of the active list stops: a second stop, or a stop after
// StopAll, leaves the lists as they are.
void ANCutsceneMgr::Stop(const CutsceneStopParams& params)
{
    if (IsDeferring()) {
        OperationAdd(ANOP_CUTSCENE_STOP, params.mhCutscene, 0, 0.0f, 0, &params.mHeader);
        return;
    }
    BUScopedLock lock(mCS);
    ANCutScene* cutscene = GetCutscene(params.mhCutscene);
    // A cutscene in the ending list still has a valid handle, so the handle alone does not tell
    // whether it may be stopped.
    if (cutscene == nullptr || cutscene->mucList != ANCutScene::kInActive)
        return;
    cutscene->Stop(params);
    RemoveCutscene(cutscene);
}

void ANCutsceneMgr::StopOne(ANCutScene* cutscene, bool atOnce)
{
    cutscene->Stop(StopRecord(cutscene->GetHandle(), atOnce));
    // Stop only tells the cutscene; the move to the ending list happens here and is what lets the
    // loops in StopAll and the destructor come to an end.
    RemoveCutscene(cutscene);
}

void ANCutsceneMgr::StopAll()
{
    GECallTrace::Record("ANCutsceneMgr::StopAll");
    if (IsDeferring()) {
        OperationAdd(ANOP_CUTSCENE_STOP_ALL, kNoCutsceneHandle, 0, 0.0f, 0, nullptr);
        return;
    }
    BUScopedLock lock(mCS);
    // Takes the head anew each round because StopOne unlinks it. Cutscenes already ending are left
    // to finish.
    while (mActive.mpFirst != nullptr)
        StopOne(mActive.mpFirst, true);
}

void ANCutsceneMgr::Pause(CutsceneHandle handle, bool pause, uint32_t mask)
{
    if (IsDeferring()) {
        OperationAdd(ANOP_CUTSCENE_PAUSE, handle, pause ? 1 : 0, 0.0f, mask, nullptr);
        return;
    }
    BUScopedLock lock(mCS);
    if (ANCutScene* cutscene = GetCutscene(handle); cutscene != nullptr)
        cutscene->Pause(pause, mask);
}

void ANCutsceneMgr::PauseAll(bool pause, uint32_t mask)
{
    if (IsDeferring()) {
        OperationAdd(ANOP_CUTSCENE_PAUSE_ALL, kNoCutsceneHandle, pause ? 1 : 0, 0.0f, mask, nullptr);
        return;
    }
    BUScopedLock lock(mCS);
    // Only the active list is paused; cutscenes in the ending list run on.
    for (ANCutScene* cutscene = mActive.mpFirst; cutscene != nullptr; cutscene = cutscene->mpNext)
        cutscene->Pause(pause, mask);
}

void ANCutsceneMgr::Skip(const CutsceneSkipParams* params)
{
    // This test also covers the replay, where a record that lost its copy arrives as null.
    if (params == nullptr)
        return;
    if (IsDeferring()) {
        OperationAdd(ANOP_CUTSCENE_SKIP, params->mhCutscene, 0, 0.0f, 0, &params->mHeader);
        return;
    }
    BUScopedLock lock(mCS);
    if (ANCutScene* cutscene = GetCutscene(params->mhCutscene); cutscene != nullptr)
        cutscene->SetSkip(params);
}

void ANCutsceneMgr::SetSpeed(CutsceneHandle handle, float speed)
{
    if (IsDeferring()) {
        OperationAdd(ANOP_CUTSCENE_SET_SPEED, handle, 0, speed, 0, nullptr);
        return;
    }
    BUScopedLock lock(mCS);
    if (ANCutScene* cutscene = GetCutscene(handle); cutscene != nullptr)
        cutscene->SetSpeed(speed);
}

int ANCutsceneMgr::ExecuteSkipData(const CutscenePlayParams* params)
{
    if (params == nullptr)
        return 0;
    // Checked before deferring so that a bad resource is reported at once with 0. The replay
    // checks again, as the resource may be gone by then.
    RZCutScene* resource = ANValidation::ValidateCutsceneResource(params->mhResource);
    if (resource == nullptr)
        return 0;
    if (IsDeferring()) {
        // The recorded request keeps no reference; the replay gets its own from the check above.
        resource->Release();
        OperationAdd(ANOP_CUTSCENE_EXECUTE_SKIP_DATA, kNoCutsceneHandle, 0, 0.0f, 0, &params->mHeader);
        return 1;
    }
    BUScopedLock lock(mCS);
    // A throwaway cutscene applies the skip data. It gets no handle and joins no list, so it is
    // deleted directly rather than through Free, and the resource reference is held until it is
    // gone.
    ANCutScene* cutscene = new ANCutScene;
    if (cutscene != nullptr) {
        cutscene->ExecuteSkipData(resource, params->mhTarget);
        delete cutscene;
    }
    resource->Release();
    return 1;
}

void ANCutsceneMgr::Update(float dt)
{
    // A step of zero updates nothing and does not turn on the operation stack.
    if (dt == 0.0f)
        return;
    BUScopedLock lock(mCS);
    // Turned on before the walks, so a request a cutscene makes from its own update is recorded
    // instead of changing the list being walked.
    mStack.TurnOn(kOperations, kOperationData);
    for (ANCutScene* cutscene = mActive.mpFirst; cutscene != nullptr; cutscene = cutscene->mpNext)
        cutscene->Update(dt);
    for (ANCutScene* cutscene = mEnding.mpFirst; cutscene != nullptr;) {
        // Read in advance because Free deletes the cutscene together with its link.
        ANCutScene* next = cutscene->mpNext;
        // An ending cutscene is updated while it is stopping and freed once idle; in another state
        // it is left alone until that changes.
        if (cutscene->GetState() == ANCutScene::kStateStopping)
            cutscene->Update(dt);
        else if (cutscene->GetState() == ANCutScene::kStateIdle)
            Free(cutscene);
        cutscene = next;
    }
}

void ANCutsceneMgr::PostUpdate()
{
    {
        BUScopedLock lock(mCS);
        for (ANCutScene* cutscene = mActive.mpFirst; cutscene != nullptr;) {
            // Saved first because RemoveCutscene appends the cutscene to the end of the other list
            // and so clears its link; following it afterwards would end this walk early.
            ANCutScene* next = cutscene->mpNext;
            cutscene->PostUpdate();
            if (cutscene->GetState() == ANCutScene::kStateIdle)
                RemoveCutscene(cutscene);
            cutscene = next;
        }
        // A cutscene moved by the loop above now stands at the end of this list, so it is
        // post-updated once more and, if still idle, freed in the same call.
        for (ANCutScene* cutscene = mEnding.mpFirst; cutscene != nullptr;) {
            ANCutScene* next = cutscene->mpNext;
            cutscene->PostUpdate();
            if (cutscene->GetState() == ANCutScene::kStateIdle)
                Free(cutscene);
            cutscene = next;
        }
    }
    // Replayed after both walks and outside the lock's scope, so the requests can change the lists
    // freely and take the lock themselves.
    mStack.TurnOff(&ANCutsceneMgr::APICallbackCutscene);
}

void ANCutsceneMgr::UpdateSoundtracks(float dt)
{
    BUScopedLock lock(mCS);
    for (ANCutScene* cutscene = mActive.mpFirst; cutscene != nullptr; cutscene = cutscene->mpNext)
        cutscene->UpdateSoundtracks(dt);
    // Ending cutscenes are included, so their sound is still served while they finish. Nothing is
    // removed here, so the links can be followed directly.
    for (ANCutScene* cutscene = mEnding.mpFirst; cutscene != nullptr; cutscene = cutscene->mpNext)
        cutscene->UpdateSoundtracks(dt);
}

bool ANCutsceneMgr::OperationAdd(uint8_t op, CutsceneHandle handle, uint32_t value, float fvalue, uint32_t value2,
                                 const CutsceneParams* params)
{
    ANOperationNode node;
    node.mucCode = op;
    node.muiIntArg = handle;
    // The node's fields are shared between operations: Pause(handle, true, 6) stores 1 here and 6
    // in muiSelectorTag, and Replay reads them back in the same way.
    node.muiZero = value;
    node.mfFloatArg = fvalue;
    node.muiSelectorTag = value2;
    // The length comes from the record's own header, so muiSize has to cover the whole record; a
    // smaller value would cut off what the replay reads.
    const size_t bytes = params != nullptr ? params->muiSize : 0;
    return mStack.Add(node, params, bytes, nullptr, 0);
}

void ANCutsceneMgr::RemoveCutscene(ANCutScene* cutscene)
{
    BUScopedLock lock(mCS);
    // Makes a repeated call harmless: a cutscene that is already ending is not moved again. Its
    // handle stays valid until Free.
    if (cutscene == nullptr || cutscene->mucList != ANCutScene::kInActive)
        return;
    Unlink(mActive, cutscene);
    Append(mEnding, cutscene, ANCutScene::kInEnding);
}

void ANCutsceneMgr::APICallbackCutscene(ANOperationNode* node)
{
    // Being static, the callback finds the manager through the global pointer; with none set the
    // operation is dropped.
    if (node != nullptr && gpCutsceneMgrPtr != nullptr)
        gpCutsceneMgrPtr->Replay(*node);
}

// A record that did not fit the copy area arrives without its copy: the
// requests that need one are dropped.
void ANCutsceneMgr::Replay(const ANOperationNode& node)
{
    const CutsceneHandle handle = node.muiIntArg;
    switch (node.mucCode) {
    case ANOP_CUTSCENE_ADD_PREPARED:
    case ANOP_CUTSCENE_ADD_PLAYED:
        if (node.mpParams != nullptr) {
            ANCutScene* cutscene = nullptr;
            // The copy holds the bytes of a pointer. Copying them out makes no assumption about
            // how the copy area is aligned.
            std::memcpy(&cutscene, node.mpParams, sizeof(cutscene));
            BUScopedLock lock(mCS);
            Append(mActive, cutscene, ANCutScene::kInActive);
        }
        break;
    case ANOP_CUTSCENE_PLAY_PREPARED:
        if (node.mpParams != nullptr)
            PlayPrepared(static_cast<const CutscenePlayPreparedParams*>(node.mpParams));
        break;
    case ANOP_CUTSCENE_PAUSE:
        Pause(handle, node.muiZero != 0, node.muiSelectorTag);
        break;
    case ANOP_CUTSCENE_STOP:
        // Stop takes a reference, so the null test has to be made here. Skip and ExecuteSkipData
        // below accept null and test it themselves.
        if (node.mpParams != nullptr)
            Stop(*static_cast<const CutsceneStopParams*>(node.mpParams));
        break;
    case ANOP_CUTSCENE_SKIP:
        Skip(static_cast<const CutsceneSkipParams*>(node.mpParams));
        break;
    case ANOP_CUTSCENE_SET_SPEED:
        SetSpeed(handle, node.mfFloatArg);
        break;
    case ANOP_CUTSCENE_PAUSE_ALL:
        PauseAll(node.muiZero != 0, node.muiSelectorTag);
        break;
    case ANOP_CUTSCENE_STOP_ALL:
        StopAll();
        break;
    case ANOP_CUTSCENE_EXECUTE_SKIP_DATA:
        ExecuteSkipData(static_cast<const CutscenePlayParams*>(node.mpParams));
        break;
    default:
        break;
    }
}

ANCutsceneMgr::List& ANCutsceneMgr::ListOf(const ANCutScene* cutscene)
{
    // Anything not marked as ending counts as active, so the caller must first rule out a cutscene
    // that is in no list, as Free does.
    return cutscene->mucList == ANCutScene::kInEnding ? mEnding : mActive;
}

void ANCutsceneMgr::Append(List& list, ANCutScene* cutscene, uint8_t which)
{
    // A cutscene has one pair of links and can be in one list only; appending it twice would tie
    // the two lists together.
    BU_ASSERT(cutscene->mucList == ANCutScene::kInNoList, "cutscene already in a list");
    cutscene->mpPrev = list.mpLast;
    cutscene->mpNext = nullptr;
    if (list.mpLast != nullptr)
        list.mpLast->mpNext = cutscene;
    else
        list.mpFirst = cutscene;
    list.mpLast = cutscene;
    ++list.muiCount;
    cutscene->mucList = which;
}

void ANCutsceneMgr::Unlink(List& list, ANCutScene* cutscene)
{
    BU_ASSERT(list.muiCount > 0, "unlinking from an empty list");
    // A missing neighbour means the cutscene is at that end, so the list's own pointer is moved
    // instead. For the only entry both ends become null.
    if (cutscene->mpPrev != nullptr)
        cutscene->mpPrev->mpNext = cutscene->mpNext;
    else
        list.mpFirst = cutscene->mpNext;
    if (cutscene->mpNext != nullptr)
        cutscene->mpNext->mpPrev = cutscene->mpPrev;
    else
        list.mpLast = cutscene->mpPrev;
    cutscene->mpNext = nullptr;
    cutscene->mpPrev = nullptr;
    --list.muiCount;
    // Needed before the cutscene can join another list, since Append asserts this mark.
    cutscene->mucList = ANCutScene::kInNoList;
}

void ANCutsceneMgr::Free(ANCutScene* cutscene)
{
    BUScopedLock lock(mCS);
    // A cutscene that failed to start is in no list yet and skips the unlinking.
    if (cutscene->mucList != ANCutScene::kInNoList)
        Unlink(ListOf(cutscene), cutscene);
    // The handle is read from the cutscene, so it is released before the delete; from then on
    // GetCutscene no longer finds it.
    sHandles.Release(cutscene->GetHandle());
    delete cutscene;
}
