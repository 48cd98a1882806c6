#include "Engine/GameObj/GOGameObj.h"

#include <atomic>
#include <cfloat>
#include <cmath>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "Engine/Audio2/ADAudioObjectByBone.h"
#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GOAutoDeactivationMgr.h"
#include "Engine/GameObj/GODeactivableItem.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOLogicStandIn.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/GameObj/GOUpdateFrequencyCurves.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSShape.h"
#include "Engine/Physic/SBSoftBodyMgr.h"
#include "Engine/Resources/RZRefResourceArray.h"
#include "Engine/Resources/RZRefResourceArrayRef.h"

BUPool<GOGameObj, 32> GOGameObj::sPool;
std::atomic<uint64_t> GOGameObj::smuiCreated{0};

namespace {

// Redirections followed by one message before it is dropped, so that a
// redirect loop set by game code ends.
constexpr unsigned kMaxRedirectHops = 8;

// Update-frequency state bits: started, delays do not sum to 0, kept delay.
constexpr uint32_t kUpdateFrequencyStarted = 0x1;
constexpr uint32_t kUpdateFrequencyDelays = 0x2;
constexpr uint32_t kUpdateFrequencyKept = 0x4;

uint32_t WithBit(uint32_t word, uint32_t bit, bool on)
{
    return on ? (word | bit) : (word & ~bit);
}

// Moves of this squared length or less are taken without a sweep.
constexpr float kNoSweepMoveSq = 1e-8f;

void RegisterWithPhysics(PSCollidable* collidable)
{
    if (collidable && gpPhysicMgrPtr)
        gpPhysicMgrPtr->Register(collidable, true);
}

void UnregisterFromPhysics(PSCollidable* collidable)
{
    if (collidable && gpPhysicMgrPtr)
        gpPhysicMgrPtr->Unregister(collidable);
}

GOAutoDeactivationMgr* AutoDeactivationMgr()
{
    return gpGameObjMgrPtr ? gpGameObjMgrPtr->GetAutoDeactivationMgr() : nullptr;
}

// The manager that holds the object's record; null when it has none. The
// manager may move the record from a loading thread, so the pointer is
// only tested here and used under the manager's lock.
GOAutoDeactivationMgr* RecordKeeper(const GOGameObj& object)
{
    GODeactivableItem*& item = const_cast<GOGameObj&>(object).deactivableItem;
    if (!std::atomic_ref<GODeactivableItem*>(item).load(std::memory_order_relaxed))
        return nullptr;
    return AutoDeactivationMgr();
}

void SetRecordState(GOGameObj& object, uint32_t bits, bool on)
{
    if (GOAutoDeactivationMgr* manager = RecordKeeper(object))
        manager->SetObjectState(&object, bits, on);
}

// Only 3D objects, emitters and lights carry a render-camera mask and a clip entry.
bool CarriesRenderCamMask(const GOGameObj& object)
{
    return object.type == GAMEOBJ_3DOBJ || object.type == GAMEOBJ_EMITTER || object.type == GAMEOBJ_LIGHT;
}

// Through the visibility manager: the entry joins the tree when the mask
// turns non-zero and leaves it when it turns zero.
template <class C>
void SetClippableMask(C* clippable, unsigned int mask)
{
    if (gpClippingMgrPtr)
        gpClippingMgrPtr->SetRenderCamMask(clippable, mask);
    else
        clippable->muiRenderCamMask = mask;
}

void SetRenderCamMask(GOGameObj& object, unsigned int mask)
{
    if (!CarriesRenderCamMask(object))
        return;
    if (GRClippableObjSphere* sphere = object.GetOwnClipSphere())
        SetClippableMask(sphere, mask);
    else if (GRClippableObjBox* box = object.GetOwnClipBox())
        SetClippableMask(box, mask);
}

// The object's render-camera mask; 0 when it has no clippable.
unsigned int GetRenderCamMask(GOGameObj& object)
{
    if (const GRClippableObjSphere* sphere = object.GetOwnClipSphere())
        return sphere->muiRenderCamMask;
    if (const GRClippableObjBox* box = object.GetOwnClipBox())
        return box->muiRenderCamMask;
    return 0;
}

// The reference through which an object asks for the discardable data of
// its used resources: itself, as a game object, resolved to its array.
RZRefResource UsedResourcesRef(RZRefResourceArrayRef* refs, uint32_t nameCrc)
{
    return {RZRefResource::kTypeGameObj, RZRefResource::kFlagResolved, nameCrc, refs};
}

// Load: queued at the priority for the request thread, or carried out at once.
void RequestUsedResourcesLoad(RZRefResourceArrayRef* refs, uint32_t nameCrc, unsigned priority, bool queued)
{
    RZRefResource ref = UsedResourcesRef(refs, nameCrc);
    const auto discardablePriority = static_cast<RZResDiscardablePriority_e>(priority);
    if (queued)
        RZRefResourceArray::RequestLoad(ref, discardablePriority);
    else
        refs->GetArray().RequestLoadImmediate(ref, discardablePriority);
}

void RequestUsedResourcesUnload(RZRefResourceArrayRef* refs, uint32_t nameCrc)
{
    RZRefResource ref = UsedResourcesRef(refs, nameCrc);
    RZRefResourceArray::RequestUnload(ref);
}

// Resolution turns every record into a counted target; an array already
// resolved (shared with the object it was copied from) is left as it is,
// so that its targets are not counted twice.
bool IsResolved(RZRefResourceArray& array)
{
    return array.GetCount() != 0 && (array.GetRecord(0).muiFlags & RZRefResource::kFlagResolved) != 0;
}

} // namespace

GOGameObj::GOGameObj(unsigned int nameCrcArg, GameObjectTypes_e typeArg) : type(typeArg), nameCrc(nameCrcArg)
{
    worldMatrix.SetIdentity();
    localMatrix.SetIdentity();
    smuiCreated.fetch_add(1, std::memory_order_relaxed);
}

// Each pass takes one anchor of the object from every soft body; passes
// run until no anchor is left, so no soft body keeps a dead object.
void GOGameObj::ReleaseSoftBodies()
{
    gpSoftBodyMgrPtr->RemoveAllSpringSystemsOfGO(this);
    for (unsigned left = softBodyAnchorCount; left != 0; left = softBodyAnchorCount) {
        gpSoftBodyMgrPtr->RemoveAllSpringSystemsOfGO(this);
        if (softBodyAnchorCount == left)
            return;
    }
}

GOGameObj::~GOGameObj()
{
    if (GOAutoDeactivationMgr* manager = RecordKeeper(*this))
        manager->RemoveDeactivableGameObject(this);
    DeleteLogic();
    if (gpSoftBodyMgrPtr)
        ReleaseSoftBodies();
    Unlink();
    if (memoryBlockCount != 0 && gpGameObjMgrPtr)
        gpGameObjMgrPtr->MemoryFreeFromGameObject(this);
    if ((flags & kFlagRenderPosOverrideListed) && gpGameObjMgrPtr)
        gpGameObjMgrPtr->RemoveRenderPosOverrideObj(this);
    if ((flags & (kFlagActivatePending | kFlagDeactivatePending)) && gpGameObjMgrPtr)
        gpGameObjMgrPtr->RemoveObjActivateRequests(this);
    UnregisterFromPhysics(physicBody);
    delete physicBody;
    physicBody = nullptr;
    DeletePhysicPrims();
    Free();
    if ((flags & kFlagLastingDiscardable) && usedResources) {
        flags &= ~kFlagLastingDiscardable;
        RequestUsedResourcesUnload(usedResources, nameCrc);
    }
    SettleDiscardableRequests();
    if (usedResources)
        usedResources->ReleaseRef();
    usedResources = nullptr;
    if (paramBlocks && gpParamBlockMgrPtr)
        gpParamBlockMgrPtr->Release(paramBlocks);
    if (handle == kNoHandle)
        return;
    if (registeredNameCrc != kNoName && gpGameObjMgrPtr)
        gpGameObjMgrPtr->RemoveGameObjCRCEntryFor(registeredNameCrc, handle);
    GOGameObjMgrBC::ReleaseGameObjectHandle(handle);
    handle = kNoHandle;
    registeredNameCrc = kNoName;
}

// Outstanding requests on the discardable data are given back one by one.
void GOGameObj::SettleDiscardableRequests()
{
    while (discardableRequests > 0) {
        ChangeDiscardableRequests(-1);
        if (usedResources)
            RequestUsedResourcesUnload(usedResources, nameCrc);
    }
    while (discardableRequests < 0) {
        ChangeDiscardableRequests(1);
        if (usedResources)
            RequestUsedResourcesLoad(usedResources, nameCrc, 0, true);
    }
}

void GOGameObj::ChangeDiscardableRequests(int32_t delta)
{
    std::atomic_ref<int32_t>(discardableRequests).fetch_add(delta);
}

GOGameObj* GOGameObj::Copy(const BaseArgs* args, bool, unsigned int packageIndexArg, GOGameObj* target)
{
    if (!target)
        target = new GOGameObj(nameCrc, GAMEOBJ_BASE);
    if (!target)
        return nullptr;
    target->packageIndex = static_cast<uint16_t>(packageIndexArg);
    target->localMatrix = localMatrix;
    target->UpdateFrame();
    target->pausableMask = pausableMask;
    CopyPhysicTo(*target);
    if (parentMatrix && parent) {
        target->parentMatrix = parentMatrix;
        parent->AddGOChild(target);
    }
    if (paramBlocks) {
        std::atomic_ref<uint32_t>(paramBlocks->muiRefCount).fetch_add(1);
        target->paramBlocks = paramBlocks;
    }
    if (usedResources) {
        usedResources->AddRef();
        if (target->usedResources)
            target->usedResources->ReleaseRef();
        target->usedResources = usedResources;
    }
    target->sourceHandle = handle;
    CopyDeactivableDistancesTo(*target);
    target->SetUpdateFrequencyParams(updateFrequencyParams);
    target->updateFrequencyState |= kUpdateFrequencyStarted | kUpdateFrequencyKept;
    target->updateFrequency.mfDelayA = updateFrequency.mfDelayA;
    target->updateFrequency.mfDelayB = updateFrequency.mfDelayB;
    target->updateFrequency.mfLastDistance = updateFrequency.mfLastDistance;
    for (GLLogicInstance* instance = logicInstances; instance; instance = instance->mpNextInstance) {
        GLLogicInstance* copy = GOLogicStandIn::CreateCopy(*instance, args);
        if (!copy)
            continue;
        target->AddLogicInstance(copy);
        GOLogicStandIn::Constructor(copy);
    }
    return target;
}

void GOGameObj::CopyPhysicTo(GOGameObj& target) const
{
    if (!physicBody || target.physicBody)
        return;
    PSRigidBodyGO* body = new PSRigidBodyGO;
    if (!body)
        return;
    body->Copy(*physicBody);
    target.SetPhysic(body);
    body->ResetTransform();
}

void GOGameObj::CopyDeactivableDistancesTo(GOGameObj& target) const
{
    // Float-max twice, for a source without a record, leaves the target without one.
    GODeactivableDistances distances;
    GetDeactivableDistances(distances);
    target.SetDeactivableDistances(distances);
}

bool GOGameObj::CanBeDeleted() const
{
    return !(flags & kFlagHeld) && deleteBlock == nullptr;
}

void GOGameObj::ResolveCRC()
{
    if (usedResources && !IsResolved(usedResources->GetArray()))
        usedResources->GetArray().ResolveCRC();
}

void GOGameObj::Init()
{
    if (flags & kFlagInitialised)
        return;
    for (GLLogicInstance* instance = logicInstances; instance; instance = instance->mpNextInstance)
        GOLogicStandIn::Init(instance);
    flags |= kFlagInitialised;
}

void GOGameObj::Free()
{
    DeleteTimers();
    StopAllSounds();
}

void GOGameObj::DeleteTimers()
{
    while (GOTimer* timer = timers) {
        timers = timer->next;
        delete timer;
    }
}

void GOGameObj::Register()
{
    gpGameObjMgrPtr->RegisterActive(this);
    for (GLLogicInstance* instance = logicInstances; instance; instance = instance->mpNextInstance)
        GOLogicStandIn::Register(instance);
    RegisterWithPhysics(physicBody);
    RegisterWithPhysics(physicPrims);
    if (usedResources) {
        ChangeDiscardableRequests(1);
        RequestUsedResourcesLoad(usedResources, nameCrc, 0, true);
    }
    flags |= kFlagRegistered;
}

void GOGameObj::Unregister(bool arg)
{
    flags &= ~kFlagRegistered;
    if (usedResources) {
        ChangeDiscardableRequests(-1);
        RequestUsedResourcesUnload(usedResources, nameCrc);
    }
    gpGameObjMgrPtr->UnregisterActive(this);
    for (GLLogicInstance* instance = logicInstances; instance; instance = instance->mpNextInstance)
        GOLogicStandIn::Unregister(instance, arg);
    UnregisterFromPhysics(physicBody);
    ReleasePhysicPrims(true);
}

void GOGameObj::NotifyUpdateFrame() {}

int GOGameObj::SendMessage(unsigned int id, void* payload) const
{
    GECallTrace::Record("GOGameObj::SendMessage");
    return DeliverMessage(id, payload, false, 0);
}

int GOGameObj::SendMessageFromGL(unsigned int id, void* payload)
{
    return DeliverMessage(id, payload, true, 0);
}

// A redirected object hands the message on as message 144 carrying the
// sender, the id and the payload; a redirect chain longer than the hop limit
// (a loop) drops the message.
int GOGameObj::DeliverMessage(unsigned int id, void* payload, bool fromGL, unsigned int hops) const
{
    if (redirectTarget == kNoHandle) {
        int result = 0;
        for (GLLogicInstance* instance = logicInstances; instance; instance = instance->mpNextInstance) {
            const int answer = GOLogicStandIn::SendMessage(instance, id, payload, fromGL);
            if (answer != 0)
                result = answer;
        }
        return result;
    }
    if (hops >= kMaxRedirectHops)
        return 0;
    RedirectedMessage record{handle, id, payload};
    const GOGameObj* target = nullptr;
    if (redirectTarget == GOGameObjMgrBC::kHandleCurrentLogic) {
        const GLLogicInstance* running = GLLogicMgrBC::GetCurrentLogicInstance();
        target = running ? running->mpOwner : nullptr;
    } else if (redirectTarget != GOGameObjMgrBC::kHandleQueryLast) {
        target = gpGameObjMgrPtr->GetObjEx(redirectTarget, nullptr, nullptr, GAMEOBJ_ALL, false, false);
    }
    return target ? target->DeliverMessage(kMsgRedirected, &record, fromGL, hops + 1) : 0;
}

void GOGameObj::Activate()
{
    if (!(flags & kFlagInRange)) {
        SetActiveFlags((flags & kFlagActive) != 0, !(flags & kFlagFollowParent), true);
        ResetDeactivableState();
    }
    if (!(flags & kFlagActive))
        SetActiveFlags(true, !(flags & kFlagFollowParent) || (flags & kFlagInRange), true);
}

void GOGameObj::DeActivate(bool arg)
{
    if (!(flags & kFlagActive))
        return;
    const bool keep = (flags & kFlagFollowParent) && (flags & kFlagInRange);
    SetActiveFlags(false, keep, arg);
}

void GOGameObj::SetActiveFlags(bool active, bool inRange, bool unregisterArgument)
{
    const bool wasFullyActive = IsActive();
    const bool activeChanged = ((flags & kFlagActive) != 0) != active;
    flags = WithBit(flags, kFlagActive, active);
    flags = WithBit(flags, kFlagInRange, inRange);
    if (activeChanged)
        SetRecordState(*this, GODeactivableItem::kStateActive, active);
    if (!(flags & kFlagInGOMgrList) || wasFullyActive == IsActive())
        return;
    if (wasFullyActive)
        Unregister(unregisterArgument);
    else
        Register();
}

void GOGameObj::SetFlags(unsigned int value)
{
    flags = (value & ~kFlagsInternal) | (flags & kFlagsInternal);
}

void GOGameObj::AddFlagsRecursive(unsigned int bits, bool applyActive)
{
    const uint32_t before = flags;
    flags |= bits & ~kFlagsInternal;
    if (applyActive)
        SetActiveFlags((bits | before) & kFlagActive, (bits | before) & kFlagInRange, true);
    for (GOGameObj* child = firstChild; child; child = child->nextSibling)
        child->AddFlagsRecursive(bits, applyActive);
}

void GOGameObj::RemoveFlagsRecursive(unsigned int bits, bool applyActive)
{
    const uint32_t before = flags;
    flags &= ~(bits & ~kFlagsInternal);
    if (applyActive)
        SetActiveFlags(before & ~bits & kFlagActive, before & ~bits & kFlagInRange, true);
    for (GOGameObj* child = firstChild; child; child = child->nextSibling)
        child->RemoveFlagsRecursive(bits, applyActive);
}

void GOGameObj::SetInGOMgrList(bool listed)
{
    flags = WithBit(flags, kFlagInGOMgrList, listed);
    SetRecordState(*this, GODeactivableItem::kStateListed, listed);
}

void GOGameObj::SetPackagePaused(bool paused)
{
    flags = WithBit(flags, kFlagPackagePaused, paused);
}

void GOGameObj::ResetDeactivableState()
{
    SetRecordState(*this, GODeactivableItem::kStateLogicInRange, flags & kFlagInRange);
}

// An object already registered keeps its old distances.
void GOGameObj::SetDeactivableDistances(const GODeactivableDistances& distances)
{
    const float logic = distances.logic == 0.0f ? FLT_MAX : distances.logic;
    const float physics = distances.physics == 0.0f ? FLT_MAX : distances.physics;
    GOAutoDeactivationMgr* manager = AutoDeactivationMgr();
    if (!manager)
        return;
    if (logic < kNoDeactivationDistance || physics < kNoDeactivationDistance)
        manager->AddDeactivableGameObject(this, logic, physics);
    else
        manager->RemoveDeactivableGameObject(this);
}

// Stand-in: 3D objects, lights, emitters and zones measure their own bounds
// once they land; until then every object is a point.
BUSphere GOGameObj::ComputeAutoDeactivionBoundingSphere() const
{
    return BUSphere(worldMatrix.GetRow(3), 0.0f);
}

void GOGameObj::GetDeactivableDistances(GODeactivableDistances& out) const
{
    if (GOAutoDeactivationMgr* manager = RecordKeeper(*this)) {
        manager->GetObjectDistances(this, out);
        return;
    }
    out.logic = FLT_MAX;
    out.physics = FLT_MAX;
}

void GOGameObj::PostInit()
{
    if (flags & kFlagPostInitialised)
        return;
    for (GLLogicInstance* instance = logicInstances; instance; instance = instance->mpNextInstance)
        GOLogicStandIn::PostInit(instance);
    flags |= kFlagPostInitialised;
}

void GOGameObj::ConstructLogic()
{
    for (GLLogicInstance* instance = logicInstances; instance; instance = instance->mpNextInstance)
        GOLogicStandIn::Constructor(instance);
}

void GOGameObj::TerminateLogic()
{
    for (GLLogicInstance* instance = logicInstances; instance; instance = instance->mpNextInstance)
        GOLogicStandIn::Terminate(instance);
}

void GOGameObj::DeleteLogic()
{
    GLLogicInstance* instance = logicInstances;
    logicInstances = nullptr;
    while (instance) {
        GLLogicInstance* next = instance->mpNextInstance;
        GOLogicStandIn::Delete(instance);
        instance = next;
    }
}

void GOGameObj::AddLogicInstance(GLLogicInstance* instance)
{
    instance->mpOwner = this;
    instance->mpNextInstance = nullptr;
    GLLogicInstance** link = &logicInstances;
    while (*link)
        link = &(*link)->mpNextInstance;
    *link = instance;
}

void GOGameObj::Kill()
{
    if (!(flags & kFlagKilled))
        gpGameObjMgrPtr->PushObjKillRequest(this);
    for (GLLogicInstance* instance = logicInstances; instance; instance = instance->mpNextInstance)
        GOLogicStandIn::SetIgnored(instance);
}

void GOGameObj::KillWithChildren()
{
    for (GOGameObj* child = firstChild; child; child = child->nextSibling)
        child->KillWithChildren();
    Kill();
}

// A full table gives 0, which is not kept, so a later call can still get a handle.
GameObjHandle GOGameObj::GetHandle()
{
    if (handle != kNoHandle)
        return handle;
    const GameObjHandle taken = GOGameObjMgrBC::GetGameObjectHandle(this);
    if (taken != 0)
        handle = taken;
    return taken;
}

void GOGameObj::LoadUsedResourcesDiscardableData(bool lasting, unsigned int priority, bool queued)
{
    if (lasting)
        flags |= kFlagLastingDiscardable;
    if (!usedResources)
        return;
    if (!lasting)
        ChangeDiscardableRequests(1);
    RequestUsedResourcesLoad(usedResources, nameCrc, priority, queued);
}

void GOGameObj::UnloadUsedResourcesDiscardableData(bool lasting)
{
    if ((lasting && !(flags & kFlagLastingDiscardable)) || !usedResources)
        return;
    if (lasting)
        flags &= ~kFlagLastingDiscardable;
    else
        ChangeDiscardableRequests(-1);
    RequestUsedResourcesUnload(usedResources, nameCrc);
}

bool GOGameObj::IsUsedResourcesDiscardableDataLoaded() const
{
    if (!usedResources)
        return true;
    RZRefResource ref = UsedResourcesRef(usedResources, nameCrc);
    return usedResources->GetArray().IsSubResourcesLoaded(ref);
}

// A new array replaces the one the object had; a record naming the object
// itself (type 265 and its name hash) becomes none.
void GOGameObj::LoadRefResourceArray(LDChunk& chunk, BUStream& stream)
{
    GetHandle();
    if (usedResources)
        usedResources->ReleaseRef();
    usedResources = RZRefResourceArrayRef::Create();
    if (usedResources)
        usedResources->GetArray().Load(chunk, stream, RZRefResource::kTypeGameObj, nameCrc);
}

void GOGameObj::LoadParamBlock(LDChunk& chunk, BUStream& stream)
{
    if (!gpParamBlockMgrPtr)
        return;
    gpParamBlockMgrPtr->Release(paramBlocks);
    paramBlocks = nullptr;
    gpParamBlockMgrPtr->Load(chunk, stream, false, paramBlocks);
}

void GOGameObj::GetUpdateFrequencyParams(UpdateFrequencyParams& out) const
{
    out = updateFrequencyParams;
}

void GOGameObj::SetUpdateFrequencyParams(const UpdateFrequencyParams& params)
{
    updateFrequencyParams = params;
    const bool delays = ApplyUpdateFrequencyParams(updateFrequencyParams, updateFrequency);
    updateFrequencyState &= ~kUpdateFrequencyKept;
    updateFrequencyState = WithBit(updateFrequencyState, kUpdateFrequencyDelays, delays);
    updateFrequency.ComputeDelays(updateFrequency.mfLastDistance);
    updateFrequency.mfAccumulatedTime = 0.0f;
}

bool GOGameObj::IsSelfOrAncestor(const GOGameObj* object) const
{
    for (const GOGameObj* node = this; node; node = node->parent) {
        if (node == object)
            return true;
    }
    return false;
}

void GOGameObj::AddChild(GOGameObj* child)
{
    if (!child || IsSelfOrAncestor(child))
        return;
    if (child->parent && child->parent != this)
        child->LeaveParent(false);
    // Linked first, so that the first frame update already sees this
    // object's child transform.
    child->parentMatrix = &worldMatrix;
    AddGOChild(child);
    child->UpdateFrame();
}

// A child that is this object or one of its ancestors would close a cycle
// that every recursive walk of the hierarchy follows for ever: refused.
void GOGameObj::AddGOChild(GOGameObj* child)
{
    if (!child || child->parent == this || IsSelfOrAncestor(child))
        return;
    child->nextSibling = firstChild;
    firstChild = child;
    child->parent = this;
    if (child->physicBody)
        child->SetBodyParentFlags(true);
    if (flags & kFlagFollowParent)
        child->AddFlagsRecursive((flags & kFlagInRange) ? kFlagFollowParent | kFlagInRange : kFlagFollowParent, true);
    else
        child->RemoveFlagsRecursive(kFlagFollowParent, false);
    if (flags & kFlagRenderPosOverridden)
        child->AddFlagsRecursive(kFlagRenderPosOverridden, false);
    ApplyRenderCamMask(child);
}

void GOGameObj::UnlinkFromParent()
{
    GOGameObj** link = &parent->firstChild;
    while (*link && *link != this)
        link = &(*link)->nextSibling;
    if (*link)
        *link = nextSibling;
    parent = nullptr;
    nextSibling = nullptr;
}

void GOGameObj::LeaveParent(bool restoreLocal)
{
    if (!parent)
        return;
    UnlinkFromParent();
    parentBone = kNoBone;
    if (restoreLocal)
        worldMatrix = localMatrix;
    else
        localMatrix = worldMatrix;
    localMatrix.m[3][3] = 1.0f;
    parentMatrix = nullptr;
    UpdateFrame();
    if (flags & kFlagRenderPosOverridden)
        RemoveFlagsRecursive(kFlagRenderPosOverridden, false);
    if (flags & kFlagFollowParent)
        RemoveFlagsRecursive(kFlagFollowParent, false);
    if (physicBody) {
        const BUVector3 previousPosition = physicBody->GetPosition();
        SetBodyParentFlags(false);
        physicBody->ResetTransform();
        MoveBodyToKeyPrim(previousPosition);
    }
}

// The key primitive follows the new world matrix and the body takes its
// position; a body that sweeps on leaving takes it only when the move is
// tiny or the sweep from the old position hits nothing.
void GOGameObj::MoveBodyToKeyPrim(const BUVector3& previousPosition)
{
    PSObjColPrim* key = physicBody->GetActiveKeyPrim();
    if (!key)
        return;
    const GOGameObj* owner = physicBody->GetOwner() ? physicBody->GetOwner() : this;
    key->PrecalcColPrim(&owner->worldMatrix);
    BUVector3 keyPosition = key->shape->worldTransform.GetRow(3);
    const bool sweeps = (physicBody->muiPhysicFlags & PSRigidBody::kPhysicSweepOnLeave) != 0;
    if (sweeps && (keyPosition - previousPosition).LengthSq() > kNoSweepMoveSq) {
        BUVector3 delta;
        PSRayIntersectOut out;
        if (PSRequestUtils::TestKeyPhysics(physicBody, false, false, delta, out, previousPosition, &keyPosition) !=
            RAY_NO_HIT)
            return;
    }
    physicBody->mWorld.SetRow(3, keyPosition);
    if (sweeps)
        physicBody->ApplyFlagOperation(PSRigidBody::kPhysicSweepOnLeave);
}

// A body follows its parent while attached; one of infinite mass (or held by
// a sub-record) is marked as attached or detached fixed.
void GOGameObj::SetBodyParentFlags(bool attached)
{
    uint32_t bodyFlags = physicBody->muiPhysicFlags;
    bodyFlags = WithBit(bodyFlags, PSRigidBody::kPhysicFollowsParent, attached);
    bodyFlags = WithBit(bodyFlags, PSRigidBody::kPhysicStatic, physicBody->IsFixedWhenAttached());
    physicBody->muiPhysicFlags = bodyFlags;
}

// Detaches the object from its parent and its children from it; the
// children stay where they are, as roots.
void GOGameObj::Unlink()
{
    if (parent)
        UnlinkFromParent();
    parentMatrix = nullptr;
    if (physicBody)
        SetBodyParentFlags(false);
    GOGameObj* child = firstChild;
    firstChild = nullptr;
    while (child) {
        GOGameObj* next = child->nextSibling;
        child->parent = nullptr;
        child->nextSibling = nullptr;
        child->parentMatrix = nullptr;
        child->parentBone = kNoBone;
        if (child->physicBody)
            child->SetBodyParentFlags(false);
        child->localMatrix = child->worldMatrix;
        child->UpdateFrame();
        child = next;
    }
}

// world = local x the parent's frame (row vectors: local applies first);
// a bone of the parent takes precedence over the parent matrix.
void GOGameObj::UpdateFrame()
{
    const GO3dObjBC* boneOwner = parentBone != kNoBone ? GO3dObjBC::Of(parent) : nullptr;
    BUMatrix boneMatrix;
    if (boneOwner && boneOwner->GetBoneWorldMat(parentBone, boneMatrix)) {
        localMatrix.Multiply(worldMatrix, boneMatrix);
    } else if (parentBone == kNoBone && parentMatrix) {
        if (parent && parent->childTransform) {
            BUMatrix frame;
            parentMatrix->Multiply(frame, *parent->childTransform);
            localMatrix.Multiply(worldMatrix, frame);
        } else {
            localMatrix.Multiply(worldMatrix, *parentMatrix);
        }
    } else {
        worldMatrix = localMatrix;
    }
    if (GOAutoDeactivationMgr* manager = RecordKeeper(*this))
        manager->UpdateObjectSphere(this);
    for (GOGameObj* child = firstChild; child; child = child->nextSibling) {
        child->UpdateFrame();
        PSRigidBodyGO* body = child->physicBody;
        if (body && body->muiActivityState != PSRigidBodyGO::kActivityStateKeptA &&
            body->muiActivityState != PSRigidBodyGO::kActivityStateKeptB)
            body->ResetActivityState();
    }
    if (flags & kFlagNotifyUpdateFrame)
        NotifyUpdateFrame();
}

void GOGameObj::SetPos(const BUMatrix& m, bool setRotation, bool setPosition, bool clearBodyMark)
{
    if (setRotation) {
        for (int row = 0; row < 3; ++row)
            localMatrix.SetRow(row, m.GetRow(row));
    }
    if (setPosition)
        localMatrix.SetRow(3, m.GetRow(3));
    UpdateFrame();
    // The object update still to come this frame refreshes the sounds itself.
    const bool updateComes = gpEngineMgrPtr && gpEngineMgrPtr->IsInFrameUpdate() && IsActive() &&
                             !(flags & (kFlagPaused | kFlagPackagePaused));
    if (setPosition && !updateComes)
        Update2SoundPos(false);
    ResetBodyAfterSetPos(setRotation, setPosition, clearBodyMark);
    for (unsigned int i = 0; physicPrims && i < physicPrims->GetCount(); ++i)
        physicPrims->GetPrim(i)->UpdateTransform();
}

// A moved body is marked as placed, unless asked to clear the mark on a
// body with a key primitive.
void GOGameObj::ResetBodyAfterSetPos(bool rotated, bool moved, bool clearBodyMark)
{
    if (!physicBody)
        return;
    if (rotated && !(physicBody->muiPhysicFlags & PSRigidBody::kPhysicKeepRotation))
        physicBody->ResetRotations(true);
    if (!moved)
        return;
    physicBody->ResetPositions();
    physicBody->muiPhysicFlags |= PSRigidBody::kPhysicNoKeyPhysicsStep;
    if (physicBody->miKeyPrimIndex != PSRigidBodyGO::kNoKeyPrim && clearBodyMark)
        physicBody->muiPhysicFlags &= ~PSRigidBody::kPhysicNoKeyPhysicsStep;
}

void GOGameObj::ApplyRenderCamMask(GOGameObj* child)
{
    if (!CarriesRenderCamMask(*this))
        return;
    const unsigned int mask = GetRenderCamMask(*this);
    SetRenderCamMask(*child, mask);
    SetRenderCamMaskRecursive(child, mask);
}

// Depth first, every descendant that carries a mask.
void GOGameObj::SetRenderCamMaskRecursive(GOGameObj* root, unsigned int mask)
{
    for (GOGameObj* child = root->firstChild; child; child = child->nextSibling) {
        SetRenderCamMask(*child, mask);
        SetRenderCamMaskRecursive(child, mask);
    }
}

void GOGameObj::Update(float dt)
{
    if (soundEmittersHead)
        Update2SoundPos(false);
    if (timers)
        UpdateTimers(dt);
    if (physicBody && parent)
        physicBody->ResetTransform();
}

void GOGameObj::SetPhysic(PSRigidBodyGO* body)
{
    physicBody = body;
    if (body)
        body->SetOwner(this);
}

// Setting the rotational-inertia bit tells the body first, so it recomputes
// its inertia.
void GOGameObj::AddPhysicFlags(unsigned int bits)
{
    if (!physicBody)
        return;
    if ((bits & PSRigidBody::kPhysicRotationalInertia) &&
        !(physicBody->muiPhysicFlags & PSRigidBody::kPhysicRotationalInertia)) {
        physicBody->muiPhysicFlags |= PSRigidBody::kPhysicRotationalInertia;
        physicBody->CalculateInertiaTensor();
    }
    physicBody->muiPhysicFlags |= bits;
}

PSRigidBodyPrim* GOGameObj::GetPhysicPrim(unsigned int index) const
{
    return physicPrims ? physicPrims->GetPrim(index) : nullptr;
}

void GOGameObj::ReleasePhysicPrims(bool unregister)
{
    if (!physicPrims)
        return;
    if (unregister)
        UnregisterFromPhysics(physicPrims);
    DeletePhysicPrims();
}

void GOGameObj::DeletePhysicPrims()
{
    if (!physicPrims)
        return;
    UnregisterFromPhysics(physicPrims);
    physicPrims->DeletePrims();
    delete physicPrims;
    physicPrims = nullptr;
}

float GOGameObj::AdjustDeltaT(float dt, float engineTimeScale, float packageTimeScale) const
{
    float step = dt * timeScale;
    if (!(flags & kFlagNoPackageTimeScale))
        step *= packageTimeScale;
    if (flags & kFlagNoEngineTimeScale)
        step /= engineTimeScale;
    return step;
}

void GOGameObj::Update2SoundPos(bool alsoPrevious)
{
    UpdateSoundEmitters(alsoPrevious);
    for (GOGameObj* child = firstChild; child; child = child->nextSibling)
        child->Update2SoundPos(false);
}

// An audio object at a bone of a 3D object follows the bone, any other the
// object: its translation and third axis.
void GOGameObj::UpdateSoundEmitters(bool alsoPrevious)
{
    const GO3dObjBC* model = GO3dObjBC::Of(this);
    for (ADAudioObjectByBone* link = soundEmittersHead; link; link = link->mpNext) {
        BUMatrix source = worldMatrix;
        if (model && link->muiKey != ADAudioObjectByBone::kWholeObject)
            model->GetBoneWorldMat(link->muiKey, source);
        if (link->mpObject != nullptr)
            link->mpObject->SetOwnerPlacement(source.GetRow(3), source.GetRow(2), alsoPrevious);
    }
}

// Every audio object stops its sounds and is detached; it dies once idle.
void GOGameObj::StopAllSounds()
{
    while (ADAudioObjectByBone* link = soundEmittersHead) {
        soundEmittersHead = link->mpNext;
        if (link->mpObject != nullptr) {
            link->mpObject->StopAll();
            link->mpObject->SetGameObjOwner(nullptr, nullptr);
        }
        delete link;
    }
    soundEmittersTail = nullptr;
    soundEmitterCount = 0;
}

// The screens' render cameras sit in the camera manager's first two slots.
void GOGameObj::ComputeClippingDistance(float& out) const
{
    if (gpCameraMgrPtr == nullptr)
        return;
    float best = FLT_MAX;
    for (unsigned slot = 0; slot < GRCameraMgr::kScreens; ++slot) {
        const GRCameraBC* camera = gpCameraMgrPtr->GetCameraInSlot(slot);
        if (camera == nullptr)
            break;
        const float scale = std::tan(camera->mfFov * 0.5f);
        const float value = (camera->mPosition - worldMatrix.GetRow(3)).LengthSq() * scale * scale;
        if (value < best)
            best = value;
    }
    if (best < FLT_MAX)
        out = std::sqrt(best);
}

GOTimer* GOGameObj::CreateTimer(unsigned int id)
{
    GOTimer* timer = new GOTimer(id);
    if (!timer)
        return nullptr;
    timer->next = timers;
    timers = timer;
    return timer;
}

// At most one firing is reported per update; the receiver may stop the
// timer (reply 1) or have it deleted (reply 2), and a timer killed while
// its message runs goes in the same pass.
void GOGameObj::UpdateTimers(float step)
{
    const float frameTime = gpEngineMgrPtr ? gpEngineMgrPtr->GetClampedFrameTime() : step;
    GOTimer** link = &timers;
    while (GOTimer* timer = *link) {
        if (timer->Update((timer->flags & GOTimer::kFlagUnscaled) ? frameTime : step)) {
            GOTimer::Message message{timer->handle, timer->id, timer->interval, 0, 0};
            timer->ResolveHitCount();
            SendMessage(GOTimer::kMsgTimerFired, &message);
            if ((timer->flags & GOTimer::kFlagSingleShot) || message.reply == GOTimer::kReplyDelete)
                timer->flags |= GOTimer::kFlagDelete;
            else if (message.reply == GOTimer::kReplyStop)
                timer->flags &= ~GOTimer::kFlagRunning;
        }
        // A timer made by the message went to the head: find this one's link again.
        while (*link && *link != timer)
            link = &(*link)->next;
        if (!*link)
            return;
        if (!(timer->flags & GOTimer::kFlagDelete)) {
            link = &timer->next;
            continue;
        }
        *link = timer->next;
        delete timer;
    }
}
