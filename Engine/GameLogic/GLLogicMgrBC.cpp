/*
 * Keeps the shared state of the logic runtime: the published API tables, the per-thread stack of
 * running instances, the update list, the post-logic list, critical sections and message queues. A
 * state change finds its instance through the stack and puts it on the update list. The frame then
 * calls BeginWalk, TakeNextInWalk until it returns null, and EndWalk, which drops instances that
 * have become idle. The walk survives changes to the list because linking and unlinking adjust its
 * cursor under the update-list lock. Posted messages wait in one list per flush phase, delayed
 * ones in a separate list, both under the message lock.
 */
#include "Engine/GameLogic/GLLogicMgrBC.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicNewFn.h"
#include "Engine/GameLogic/GLModuleStateArrayEntry.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockTransform.h"
#include "Engine/GameLogic/GLPostedDelayedMessage.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Package/PKPackageMgr.h"

GLLogicMgrBC::CriticalSectionTable GLLogicMgrBC::sCriticalSectionHandles;
GEEngineMgrBC* GLLogicMgrBC::smpEngine = nullptr;

namespace {

// In the game-object manager's list, active, registered and not removed.
bool IsObjActiveAndRegistered(const GOGameObj* object)
{
    // Reads the flags without a null check, so the caller must test the pointer first.
    const uint32_t flags = object->flags;
    constexpr uint32_t kActive = GOGameObj::kFlagsFullyActive;
    return (flags & GOGameObj::kFlagInGOMgrList) != 0 && (flags & (GOGameObj::kFlagKilled | kActive)) == kActive;
}

void ReportStackOverflow()
{
    static std::atomic<bool> sbReported{false};
    // The exchange returns the old value, so one thread alone prints the message even when several
    // overflow at the same moment.
    if (sbReported.exchange(true))
        return;
    std::fprintf(stderr, "GLLogicMgr: logic-instance stack full, nested logic call dropped\n");
}

bool IsOnLoadingThread()
{
    return gpPackageMgrPtr != nullptr && GEEngineMgr::IsInLoadingThread();
}

GLPostedMessageList* ThreadDelayedList()
{
    // Null for a thread that has not been given a list; PostDelayedMessage then falls back to
    // mDelayedList.
    return static_cast<GLPostedMessageList*>(MTThreadMgr::GetThreadData()->mpDelayedMsgList);
}

} // namespace

GLLogicMgrBC::GLLogicMgrBC()
{
    ResetPostLogicList();
    InitFamilies();
    // Published only after InitFamilies has run, so no global leads to a table whose family is
    // still uninitialised.
    PublishFamilies(true);
    gNewFn = LogicNewFn;
    gNewStateArrayFn = LogicNewStateArrayFn;
    gDeleteFn = LogicDeleteFn;
    CreatePools();
    ResetCriticalSections();
    // Delayed messages posted from the constructing thread go straight to the manager's own list.
    MTThreadMgr::GetThreadData()->mpDelayedMsgList = &mDelayedList;
}

GLLogicMgrBC::~GLLogicMgrBC()
{
    PublishFamilies(false);
    // The shared state arrays outlive every logic object, not the manager.
    for (GLModuleStateArrayEntry*& bucket : mpStateArrayBuckets) {
        while (GLModuleStateArrayEntry* entry = bucket) {
            // The bucket is a reference to the list head, so it moves on before the entry is
            // deleted and ends up null.
            bucket = entry->mpNext;
            LogicDeleteFn(entry->mpArray);
            delete entry;
        }
    }
    delete[] mpPostLogic;
    mpPostLogic = nullptr;
    MTThreadData* data = MTThreadMgr::GetThreadData();
    // Only the destroying thread's data is looked at, and a list that was set there in the
    // meantime stays.
    if (data->mpDelayedMsgList == &mDelayedList)
        data->mpDelayedMsgList = nullptr;
}

GEEngineMgrBC* GLLogicMgrBC::GetEngine()
{
    // An engine set in smpEngine takes precedence over the global one.
    if (smpEngine != nullptr)
        return smpEngine;
    return gpEngineMgrPtr;
}

void GLLogicMgrBC::InitFamilies()
{
    // A new family needs an entry here and a line in PublishFamilies; with only one of them it
    // would be left uninitialised or out of reach of its global.
    GLBaseAPI* const families[] = {
        &mAPIGameObj,  &mAPIDebug,           &mAPIInput,     &mAPILogic,       &mAPIHUD,
        &mAPICamera,   &mAPIPhysic,          &mAPIAudio,     &mAPI3dObj,       &mAPIUtil,
        &mAPIString,   &mAPIEmitter,         &mAPIPackage,   &mAPIEnvironment, &mAPINavMesh,
        &mAPIResource, &mAPIEngine,          &mAPIWindows,   &mAPIXBOX360,     &mAPIGraphics,
        &mAPILight,    &mAPISaveGame,        &mAPIMovie,     &mAPINetwork,     &mAPIWII,
        &mAPIOnline,   &mAPIBSpline,         &mAPIGraph,     &mAPIZone,        &mAPICurve,
        &mAPISoftBody, &mAPIMoveRecognition, &mAPIAnimation, &mAPIDataMining,  &mAPIContent,
        &mAPIPS3,      &mAPICutscene,        &mAPICity,      &mAPIAudio2,      &mAPI3DS,
    };
    for (GLBaseAPI* family : families)
        family->Init();
}

// Points a family's global at the manager's table, or, as the manager goes,
// clears a global that still points there.
template <class API>
static void PublishFamily(API*& global, API* table, bool publish)
{
    if (publish)
        global = table;
    else if (global == table)
        global = nullptr;
}

void GLLogicMgrBC::PublishFamilies(bool publish)
{
    PublishFamily(gpAPIGameObj, mAPIGameObj.GetAPI(), publish);
    PublishFamily(gpAPIDebug, mAPIDebug.GetAPI(), publish);
    PublishFamily(gpAPIInput, mAPIInput.GetAPI(), publish);
    PublishFamily(gpAPILogic, mAPILogic.GetAPI(), publish);
    PublishFamily(gpAPIHUD, mAPIHUD.GetAPI(), publish);
    PublishFamily(gpAPICamera, mAPICamera.GetAPI(), publish);
    PublishFamily(gpAPIPhysic, mAPIPhysic.GetAPI(), publish);
    PublishFamily(gpAPIAudio, mAPIAudio.GetAPI(), publish);
    PublishFamily(gpAPI3dObj, mAPI3dObj.GetAPI(), publish);
    PublishFamily(gpAPIUtil, mAPIUtil.GetAPI(), publish);
    PublishFamily(gpAPIString, mAPIString.GetAPI(), publish);
    PublishFamily(gpAPIEmitter, mAPIEmitter.GetAPI(), publish);
    PublishFamily(gpAPIPackage, mAPIPackage.GetAPI(), publish);
    PublishFamily(gpAPIEnvironment, mAPIEnvironment.GetAPI(), publish);
    PublishFamily(gpAPINavMesh, mAPINavMesh.GetAPI(), publish);
    PublishFamily(gpAPIResource, mAPIResource.GetAPI(), publish);
    PublishFamily(gpAPIEngine, mAPIEngine.GetAPI(), publish);
    PublishFamily(gpAPIWindows, mAPIWindows.GetAPI(), publish);
    PublishFamily(gpAPIXBOX360, mAPIXBOX360.GetAPI(), publish);
    PublishFamily(gpAPIGraphics, mAPIGraphics.GetAPI(), publish);
    PublishFamily(gpAPILight, mAPILight.GetAPI(), publish);
    PublishFamily(gpAPISaveGame, mAPISaveGame.GetAPI(), publish);
    PublishFamily(gpAPIMovie, mAPIMovie.GetAPI(), publish);
    PublishFamily(gpAPINetwork, mAPINetwork.GetAPI(), publish);
    PublishFamily(gpAPIWII, mAPIWII.GetAPI(), publish);
    PublishFamily(gpAPIOnline, mAPIOnline.GetAPI(), publish);
    PublishFamily(gpAPIBSpline, mAPIBSpline.GetAPI(), publish);
    PublishFamily(gpAPIGraph, mAPIGraph.GetAPI(), publish);
    PublishFamily(gpAPIZone, mAPIZone.GetAPI(), publish);
    PublishFamily(gpAPICurve, mAPICurve.GetAPI(), publish);
    PublishFamily(gpAPISoftBody, mAPISoftBody.GetAPI(), publish);
    PublishFamily(gpAPIMoveRecognition, mAPIMoveRecognition.GetAPI(), publish);
    PublishFamily(gpAPIAnimation, mAPIAnimation.GetAPI(), publish);
    PublishFamily(gpAPIDataMining, mAPIDataMining.GetAPI(), publish);
    PublishFamily(gpAPIContent, mAPIContent.GetAPI(), publish);
    PublishFamily(gpAPIPS3, mAPIPS3.GetAPI(), publish);
    PublishFamily(gpAPICutscene, mAPICutscene.GetAPI(), publish);
    PublishFamily(gpAPICity, mAPICity.GetAPI(), publish);
    PublishFamily(gpAPIAudio2, mAPIAudio2.GetAPI(), publish);
    PublishFamily(gpAPI3DS, mAPI3DS.GetAPI(), publish);
}

void GLLogicMgrBC::CreatePools()
{
    // Called from the constructor, so that the pools are set up before a message, critical section
    // or state array entry is first created through this manager.
    GLLogicInstance::StaticInit();
    GLParamBlock::StaticInit();
    GLParamBlockArray::StaticInit();
    GLParamBlockTransform::StaticInit();
    GLPostedMessage::StaticInit();
    GLPostedDelayedMessage::StaticInit();
    GLCriticalSection::StaticInit();
    GLModuleStateArrayEntry::StaticInit();
}

// --- The per-thread logic-instance stack -----------------------------------

bool GLLogicMgrBC::PushLogicInstance(GLLogicInstance* instance)
{
    MTThreadData* data = MTThreadMgr::GetThreadData();
    // A push that fails must not be followed by a pop, which would take the outer call's instance
    // off the stack.
    if (data->muiLogicInstanceDepth >= MTThreadData::kLogicInstanceStackSize) {
        ReportStackOverflow();
        return false;
    }
    data->mpLogicInstances[data->muiLogicInstanceDepth++] = instance;
    return true;
}

void GLLogicMgrBC::PopLogicInstance()
{
    MTThreadData* data = MTThreadMgr::GetThreadData();
    if (data->muiLogicInstanceDepth == 0)
        return;
    // With depth 3 this clears index 2 and leaves depth 2, so index 1 is the current instance
    // again.
    data->mpLogicInstances[--data->muiLogicInstanceDepth] = nullptr;
}

GOGameObj* GLLogicMgrBC::GetCurrentLogicOwner()
{
    const GLLogicInstance* instance = GetCurrentLogicInstance();
    return instance != nullptr ? instance->GetOwner() : nullptr;
}

GLLogicInstance* GLLogicMgrBC::GetCurrentLogicInstance()
{
    // The stack belongs to the calling thread, so it is read without a lock, and the answer says
    // nothing about logic running on other threads.
    const MTThreadData* data = MTThreadMgr::GetThreadData();
    if (data->muiLogicInstanceDepth == 0)
        return nullptr;
    return data->mpLogicInstances[data->muiLogicInstanceDepth - 1];
}

GLLogicInstance* GLLogicMgrBC::GetFirstLogicInstance()
{
    const MTThreadData* data = MTThreadMgr::GetThreadData();
    if (data->muiLogicInstanceDepth == 0)
        return nullptr;
    // Index 0 is the outermost logic call of this thread, the one that led to all the nested ones.
    return data->mpLogicInstances[0];
}

// --- The update list --------------------------------------------------------

void GLLogicMgrBC::Register(GLLogicInstance* instance)
{
    BUScopedLock lock(mUpdateListLock);
    // Read before instance->Register() sets the bit; read afterwards it would look listed every
    // time and never be linked. Registering twice keeps the place in the list but still clears
    // 0x20000.
    const bool listed = instance->HasFlags(GLLogicInstance::kFlagInUpdateList);
    instance->Register();
    if (!listed)
        AppendToUpdateList(instance);
}

void GLLogicMgrBC::Unregister(GLLogicInstance* instance, bool keepStates)
{
    BUScopedLock lock(mUpdateListLock);
    const bool listed = instance->HasFlags(GLLogicInstance::kFlagInUpdateList);
    // With keepStates false the exit handlers run inside this call, while the lock is held and the
    // instance is still linked.
    instance->Unregister(keepStates);
    if (listed)
        UnlinkFromUpdateList(instance);
}

void GLLogicMgrBC::NotifyObjStateChange()
{
    GLLogicInstance* instance = GetCurrentLogicInstance();
    // Module instances use mpNext for their siblings and cannot be on the update list, so the
    // request climbs to the instance of the game object.
    while (instance != nullptr && instance->IsModuleInstance())
        instance = instance->mpParent;
    if (instance == nullptr)
        return;
    // Set before the checks below, so that the request is remembered even when the instance cannot
    // be registered now.
    instance->AddFlags(GLLogicInstance::kFlagStateChangePending);
    // Either bit is enough to stop: a listed instance needs no second registration, and one in its
    // destructor must not be linked again.
    if (instance->HasFlags(GLLogicInstance::kFlagInUpdateList | GLLogicInstance::kFlagInDestructor))
        return;
    const GOGameObj* owner = instance->GetOwner();
    if (owner == nullptr || !IsObjActiveAndRegistered(owner))
        return;
    Register(instance);
}

void GLLogicMgrBC::AppendToUpdateList(GLLogicInstance* instance)
{
    // The caller holds mUpdateListLock. New instances go to the tail, so the list keeps the order
    // of registration.
    instance->mpNext = nullptr;
    instance->mpPrev = mpUpdateTail;
    if (mpUpdateTail != nullptr)
        mpUpdateTail->mpNext = instance;
    else
        mpUpdateHead = instance;
    mpUpdateTail = instance;
    ++muiUpdateCount;
    // A walk that had reached the end goes on with the newcomer.
    if (mbWalking && mpWalkCursor == nullptr)
        mpWalkCursor = instance;
}

void GLLogicMgrBC::UnlinkFromUpdateList(GLLogicInstance* instance)
{
    // A walk in progress goes on from the instance after this one.
    if (mpWalkCursor == instance)
        mpWalkCursor = instance->mpNext;
    // A nulled entry keeps EndWalk from touching an instance that left the list during the walk
    // and may since have been freed.
    for (uint32_t i = 0; i < muiDropCount; ++i) {
        if (mpDropList[i] == instance)
            mpDropList[i] = nullptr;
    }
    if (instance->mpPrev != nullptr)
        instance->mpPrev->mpNext = instance->mpNext;
    else
        mpUpdateHead = instance->mpNext;
    if (instance->mpNext != nullptr)
        instance->mpNext->mpPrev = instance->mpPrev;
    else
        mpUpdateTail = instance->mpPrev;
    // Cleared last, since the cursor and both neighbours are updated from these links.
    instance->mpNext = nullptr;
    instance->mpPrev = nullptr;
    --muiUpdateCount;
}

// --- The frame walk ---------------------------------------------------------

void GLLogicMgrBC::BeginWalk(GLLogicInstance** dropList, uint32_t capacity)
{
    BUScopedLock lock(mUpdateListLock);
    mbWalking = true;
    mpWalkCursor = mpUpdateHead;
    mpDropList = dropList;
    muiDropCount = 0;
    // The array belongs to the caller and must stay valid until EndWalk returns. A null array gets
    // capacity 0, which turns AddToDropList into a no-op.
    muiDropCapacity = dropList != nullptr ? capacity : 0;
}

GLLogicInstance* GLLogicMgrBC::TakeNextInWalk()
{
    BUScopedLock lock(mUpdateListLock);
    GLLogicInstance* instance = mpWalkCursor;
    // The cursor moves on before the instance is handed out, so the instance may unregister itself
    // while it runs without breaking the walk. The lock is released on return and is not held
    // while the logic runs.
    if (instance != nullptr)
        mpWalkCursor = instance->mpNext;
    return instance;
}

void GLLogicMgrBC::AddToDropList(GLLogicInstance* instance)
{
    BUScopedLock lock(mUpdateListLock);
    // When the array is full the instance is left out and simply stays on the update list.
    if (muiDropCount < muiDropCapacity)
        mpDropList[muiDropCount++] = instance;
}

void GLLogicMgrBC::EndWalk()
{
    GLLogicInstance** dropList = nullptr;
    uint32_t dropCount = 0;
    {
        BUScopedLock lock(mUpdateListLock);
        // The walk's fields are copied and reset in one locked step. The loop below works on the
        // copy because Unregister takes the same lock for each instance.
        dropList = mpDropList;
        dropCount = muiDropCount;
        mbWalking = false;
        mpWalkCursor = nullptr;
        mpDropList = nullptr;
        muiDropCount = 0;
        muiDropCapacity = 0;
    }
    // A pending state change or an update handler means there is work for the next frame, so such
    // an instance stays listed.
    constexpr uint32_t kBusy = GLLogicInstance::kFlagStateChangePending | GLLogicInstance::kFlagHasUpdateHandler;
    for (uint32_t i = 0; i < dropCount; ++i) {
        GLLogicInstance* instance = dropList[i];
        // Listed twice when it ran twice in the frame.
        if (instance == nullptr || instance->HasFlags(kBusy) || !instance->HasFlags(GLLogicInstance::kFlagInUpdateList))
            continue;
        // The states are kept rather than exited; the instance only stops being visited until it
        // is registered again. If it is also in a later entry, the cleared list bit makes that
        // entry skip.
        Unregister(instance, true);
    }
}

// --- The post-logic list ----------------------------------------------------

void GLLogicMgrBC::ResetPostLogicList()
{
    delete[] mpPostLogic;
    mpPostLogic = new (std::nothrow) PostLogicUpdate[kPostLogicInitialCapacity];
    // A failed allocation leaves capacity 0, not an error: the next AddPostLogicUpdate tries to
    // grow from there, and ProcessPostLogicUpdates tries the full initial size again.
    muiPostLogicCapacity = mpPostLogic != nullptr ? kPostLogicInitialCapacity : 0;
    muiPostLogicCount = 0;
}

void GLLogicMgrBC::GrowPostLogicList()
{
    const uint32_t capacity = muiPostLogicCapacity + kPostLogicGrowth;
    PostLogicUpdate* storage = new (std::nothrow) PostLogicUpdate[capacity];
    // On failure the old array and its entries stay as they were, and the caller notices that
    // there is still no room.
    if (storage == nullptr)
        return;
    for (uint32_t i = 0; i < muiPostLogicCount; ++i)
        storage[i] = mpPostLogic[i];
    delete[] mpPostLogic;
    mpPostLogic = storage;
    muiPostLogicCapacity = capacity;
}

void GLLogicMgrBC::AddPostLogicUpdate(GLLogicInstance* instance, float step)
{
    BUScopedLock lock(mPostLogicLock);
    if (muiPostLogicCount == muiPostLogicCapacity)
        GrowPostLogicList();
    // Tested again because growing may have failed; the instance then misses its post-logic step
    // for this frame.
    if (muiPostLogicCount < muiPostLogicCapacity)
        mpPostLogic[muiPostLogicCount++] = PostLogicUpdate{instance, step};
}

void GLLogicMgrBC::ProcessPostLogicUpdates()
{
    GECallTrace::Record("GLLogicMgrBC::ProcessPostLogicUpdates");
    BUScopedLock lock(mPostLogicLock);
    // The lock is held while the handlers run, so other threads that add updates wait until the
    // list has been emptied. The listed instances must still be alive at this point.
    for (uint32_t i = 0; i < muiPostLogicCount; ++i)
        mpPostLogic[i].mpInstance->UpdatePostLogicState(mpPostLogic[i].mfStep);
    muiPostLogicCount = 0;
    if (muiPostLogicCapacity < kPostLogicInitialCapacity)
        ResetPostLogicList();
}

// --- Critical sections ------------------------------------------------------

void GLLogicMgrBC::ResetCriticalSections()
{
    // Serials start at 1 so that the first handle of slot 0 is 1 and not 0, the value
    // CreateCriticalSection returns on failure.
    for (CriticalSectionSlot& slot : sCriticalSectionHandles.mSlots)
        slot = CriticalSectionSlot{1, nullptr};
    sCriticalSectionHandles.muiFreeCount = kCriticalSectionCount;
    sCriticalSectionHandles.muiHint = 0;
}

CriticalSectionHandle GLLogicMgrBC::CreateCriticalSection()
{
    CriticalSectionTable& table = sCriticalSectionHandles;
    if (table.muiFreeCount == 0)
        return 0;
    GLCriticalSection* section = new GLCriticalSection;
    if (section == nullptr)
        return 0;
    // The search runs from the hint to the end of the table and then from 0 up to the hint. The
    // free count tested above guarantees that one of the two passes finds an empty slot.
    uint32_t slot = table.muiHint;
    while (slot < kCriticalSectionCount && table.mSlots[slot].mpCriticalSection != nullptr)
        ++slot;
    if (slot == kCriticalSectionCount) {
        slot = 0;
        while (slot < table.muiHint && table.mSlots[slot].mpCriticalSection != nullptr)
            ++slot;
    }
    table.mSlots[slot].mpCriticalSection = section;
    table.muiHint = (slot + 1) % kCriticalSectionCount;
    --table.muiFreeCount;
    // The slot goes in the upper half and the serial in the lower: slot 3 with serial 1 gives
    // 0x30001.
    return (slot << 16) | (table.mSlots[slot].muiSerial & 0xFFFF);
}

GLCriticalSection* GLLogicMgrBC::GetCriticalSection(CriticalSectionHandle handle)
{
    const uint32_t slot = handle >> 16;
    if (slot >= kCriticalSectionCount)
        return nullptr;
    const CriticalSectionSlot& entry = sCriticalSectionHandles.mSlots[slot];
    // A handle kept after its section was destroyed carries an old serial and gets null. Handle 0
    // also fails here, because a serial's low 16 bits are never 0.
    if ((handle & 0xFFFF) != (entry.muiSerial & 0xFFFF))
        return nullptr;
    return entry.mpCriticalSection;
}

void GLLogicMgrBC::DestroyCriticalSection(CriticalSectionHandle handle)
{
    GLCriticalSection* section = GetCriticalSection(handle);
    if (section == nullptr)
        return;
    const uint32_t slot = handle >> 16;
    CriticalSectionSlot& entry = sCriticalSectionHandles.mSlots[slot];
    // The new serial invalidates the old handle: after 0x30001 is destroyed, slot 3 next yields
    // 0x30002. At 0xFFFF it goes back to 1, skipping 0.
    entry.muiSerial = (entry.muiSerial & 0xFFFF) == 0xFFFF ? 1 : entry.muiSerial + 1;
    entry.mpCriticalSection = nullptr;
    // The freed slot becomes the first candidate for the next creation.
    sCriticalSectionHandles.muiHint = slot;
    ++sCriticalSectionHandles.muiFreeCount;
    delete section;
}

// --- Posted and delayed messages --------------------------------------------

void GLLogicMgrBC::PostMessage(GLLogicInstance* sender, GameObjHandle target, GetObjParams* query, uint32_t id,
                               void* payload, uint32_t length, EngineStates_e phase)
{
    // Anything but a flush point means the next flush.
    uint32_t queue = static_cast<uint32_t>(phase);
    // The unsigned cast turns negative values into large ones, so they are caught as well. On the
    // loading thread such a message goes to phase 0, whichever phase is due next.
    if (queue >= kPhaseCount)
        queue = IsOnLoadingThread() ? 0 : muiNextPhase.load();
    GLPostedMessage* message = new GLPostedMessage(sender, target, query, id, payload, length);
    if (message == nullptr)
        return;
    BUScopedLock lock(mMessageLock);
    mPhaseLists[queue].Append(message);
}

void GLLogicMgrBC::PostDelayedMessage(GLLogicInstance* sender, GameObjHandle target, GetObjParams* query, uint32_t id,
                                      void* payload, uint32_t length, uint32_t frames, MsgTimeDelayTypes_e timeBase,
                                      float time, uint32_t cancelMask)
{
    // Both the due frame and the posting frame are passed on: at frame 100 with a delay of 3
    // frames they are 103 and 100. Without an engine manager counting starts at 0.
    const uint32_t frame = gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetFrameCounter() : 0;
    GLPostedDelayedMessage* message = new GLPostedDelayedMessage(sender, target, query, id, payload, length,
                                                                 frame + frames, frame, timeBase, time, cancelMask);
    if (message == nullptr)
        return;
    GLPostedMessageList* list = ThreadDelayedList();
    // The message lock is taken for a thread's own list too, not just for mDelayedList.
    BUScopedLock lock(mMessageLock);
    (list != nullptr ? list : &mDelayedList)->Append(message);
}

void GLLogicMgrBC::PostDelayedMessage(GLPostedDelayedMessage* message)
{
    // A ready-made message goes to the manager's list whichever thread calls.
    BUScopedLock lock(mMessageLock);
    mDelayedList.Append(message);
}

void GLLogicMgrBC::CancelPostedDelayedMessages(uint32_t mask)
{
    BUScopedLock lock(mMessageLock);
    // Only mDelayedList is searched. The loop reads mpNext after Cancel, so Cancel has to leave
    // the message linked.
    for (GLPostedMessage* message = mDelayedList.GetHead(); message != nullptr; message = message->mpNext) {
        // One shared bit is enough: mask 6 cancels a message with mask 2 but not one with 8, and a
        // message with mask 0 is never cancelled here.
        if ((static_cast<GLPostedDelayedMessage*>(message)->muiCancelMask & mask) != 0)
            message->Cancel();
    }
}

void GLLogicMgrBC::FlushPhase(EngineStates_e phase)
{
    GLPostedMessage::FlushList(mPhaseLists[phase], mStallList, mMessageLock);
    // Moved on after the flush: with phases flushed in order, a message that a handler posts
    // without a flush point still joins the list of this phase. After the last phase it wraps to
    // 0.
    muiNextPhase.store((static_cast<uint32_t>(phase) + 1) % kPhaseCount);
}

void* GLLogicMgrBC::NewStateArray(uint32_t size, uint32_t key)
{
    // Held over both search and insertion, so two threads asking for the same key cannot each
    // create an array.
    BUScopedLock lock(mRegistryLock);
    GLModuleStateArrayEntry*& bucket = mpStateArrayBuckets[key % kStateArrayBucketCount];
    for (GLModuleStateArrayEntry* entry = bucket; entry != nullptr; entry = entry->mpNext) {
        // The size is not compared, so all callers with one key must agree on it; only the first
        // request's size counts.
        if (entry->muiKey == key)
            return entry->mpArray;
    }
    void* array = LogicNewFn(size);
    GLModuleStateArrayEntry* entry = array != nullptr ? new GLModuleStateArrayEntry : nullptr;
    if (entry == nullptr) {
        // Reached when either allocation failed, so the array may be null here; if only the entry
        // is missing, the array is given back.
        LogicDeleteFn(array);
        return nullptr;
    }
    entry->muiKey = key;
    entry->mpArray = array;
    entry->mpNext = bucket;
    bucket = entry;
    ++muiStateArrayCount;
    return array;
}
