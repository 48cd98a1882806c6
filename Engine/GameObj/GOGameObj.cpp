#include "Engine/GameObj/GOGameObj.h"

#include <atomic>
#include <cfloat>

#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/GODeactivableItem.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOLogicStandIn.h"
#include "Engine/GameObj/GOResourcesStandIn.h"

BUPool<GOGameObj, 32> GOGameObj::sPool;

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

void ValidateCurve(UpdateFrequencyCurve& curve)
{
    if (curve.cutOffDistance <= 0.0f)
        curve.cutOffDistance = FLT_MAX;
    if (curve.nearDistance < curve.middleDistance)
        return;
    curve.middleDistance = (curve.nearDistance + curve.farDistance) * 0.5f;
    curve.middleDelay = (curve.nearDelay + curve.farDelay) * 0.5f;
}

void ToThrottleCurve(const UpdateFrequencyCurve& from, GEUpdateFrequencyData::Curve& to)
{
    to.mfDistance[0] = from.nearDistance;
    to.mfDistance[1] = from.middleDistance;
    to.mfDistance[2] = from.farDistance;
    to.mfDelay[0] = from.nearDelay;
    to.mfDelay[1] = from.middleDelay;
    to.mfDelay[2] = from.farDelay;
}

} // namespace

GOGameObj::GOGameObj(unsigned int nameCrcArg, GameObjectTypes_e typeArg) : type(typeArg), nameCrc(nameCrcArg)
{
    worldMatrix.SetIdentity();
    localMatrix.SetIdentity();
}

GOGameObj::~GOGameObj()
{
    deactivableItem = nullptr;
    DeleteLogic();
    Unlink();
    Free();
    if ((flags & kFlagLastingDiscardable) && usedResources) {
        flags &= ~kFlagLastingDiscardable;
        GOResourcesStandIn::Unload(usedResources);
    }
    SettleDiscardableRequests();
    GOResourcesStandIn::Release(usedResources);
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
        GOResourcesStandIn::Unload(usedResources);
    }
    while (discardableRequests < 0) {
        ChangeDiscardableRequests(1);
        GOResourcesStandIn::Load(usedResources, 0, true);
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
    if (parentMatrix && parent) {
        target->parentMatrix = parentMatrix;
        parent->AddGOChild(target);
    }
    if (paramBlocks) {
        std::atomic_ref<uint32_t>(paramBlocks->muiRefCount).fetch_add(1);
        target->paramBlocks = paramBlocks;
    }
    if (usedResources) {
        GOResourcesStandIn::AddRef(usedResources);
        target->usedResources = usedResources;
    }
    target->sourceHandle = handle;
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

bool GOGameObj::CanBeDeleted() const
{
    return !(flags & kFlagHeld) && deleteBlock == nullptr;
}

void GOGameObj::ResolveCRC()
{
    if (usedResources)
        GOResourcesStandIn::ResolveCRC(usedResources);
}

void GOGameObj::Init()
{
    if (flags & kFlagInitialised)
        return;
    for (GLLogicInstance* instance = logicInstances; instance; instance = instance->mpNextInstance)
        GOLogicStandIn::Init(instance);
    flags |= kFlagInitialised;
}

// Stand-in: timers and sound emitters are deleted here once they land.
void GOGameObj::Free()
{
}

void GOGameObj::Register()
{
    gpGameObjMgrPtr->RegisterActive(this);
    for (GLLogicInstance* instance = logicInstances; instance; instance = instance->mpNextInstance)
        GOLogicStandIn::Register(instance);
    if (usedResources) {
        ChangeDiscardableRequests(1);
        GOResourcesStandIn::Load(usedResources, 0, true);
    }
    flags |= kFlagRegistered;
}

void GOGameObj::Unregister(bool arg)
{
    flags &= ~kFlagRegistered;
    if (usedResources) {
        ChangeDiscardableRequests(-1);
        GOResourcesStandIn::Unload(usedResources);
    }
    gpGameObjMgrPtr->UnregisterActive(this);
    for (GLLogicInstance* instance = logicInstances; instance; instance = instance->mpNextInstance)
        GOLogicStandIn::Unregister(instance, arg);
}

void GOGameObj::NotifyUpdateFrame()
{
}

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
    if (activeChanged && deactivableItem)
        deactivableItem->SetFlag(GODeactivableItem::kFlagActive, active);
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
    if (deactivableItem)
        deactivableItem->SetFlag(GODeactivableItem::kFlagListed, listed);
}

void GOGameObj::SetPackagePaused(bool paused)
{
    flags = WithBit(flags, kFlagPackagePaused, paused);
}

void GOGameObj::ResetDeactivableState()
{
    if (deactivableItem)
        deactivableItem->SetFlag(GODeactivableItem::kFlagInRange, (flags & kFlagInRange) != 0);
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
    GOResourcesStandIn::Load(usedResources, priority, queued);
}

void GOGameObj::UnloadUsedResourcesDiscardableData(bool lasting)
{
    if ((lasting && !(flags & kFlagLastingDiscardable)) || !usedResources)
        return;
    if (lasting)
        flags &= ~kFlagLastingDiscardable;
    else
        ChangeDiscardableRequests(-1);
    GOResourcesStandIn::Unload(usedResources);
}

bool GOGameObj::IsUsedResourcesDiscardableDataLoaded() const
{
    return !usedResources || GOResourcesStandIn::IsLoaded(usedResources);
}

void GOGameObj::GetUpdateFrequencyParams(UpdateFrequencyParams& out) const
{
    out = updateFrequencyParams;
}

void GOGameObj::SetUpdateFrequencyParams(const UpdateFrequencyParams& params)
{
    updateFrequencyParams = params;
    float delaySum = 0.0f;
    for (UpdateFrequencyCurve& curve : updateFrequencyParams.curves) {
        ValidateCurve(curve);
        delaySum += curve.nearDelay + curve.middleDelay + curve.farDelay;
    }
    updateFrequencyState &= ~kUpdateFrequencyKept;
    updateFrequencyState = WithBit(updateFrequencyState, kUpdateFrequencyDelays, delaySum != 0.0f);
    ToThrottleCurve(updateFrequencyParams.curves[0], updateFrequency.mCurveA);
    ToThrottleCurve(updateFrequencyParams.curves[1], updateFrequency.mCurveB);
    updateFrequency.ComputeDelays(updateFrequency.mfLastDistance);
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
}

// Detaches the object from its parent and its children from it; the
// children stay where they are, as roots.
void GOGameObj::Unlink()
{
    if (parent)
        UnlinkFromParent();
    parentMatrix = nullptr;
    GOGameObj* child = firstChild;
    firstChild = nullptr;
    while (child) {
        GOGameObj* next = child->nextSibling;
        child->parent = nullptr;
        child->nextSibling = nullptr;
        child->parentMatrix = nullptr;
        child->parentBone = kNoBone;
        child->localMatrix = child->worldMatrix;
        child->UpdateFrame();
        child = next;
    }
}

// world = local x the parent's frame (row vectors: local applies first).
// Stand-in: a child hanging from a bone keeps world = local until 3D
// objects and their bone matrices land.
void GOGameObj::UpdateFrame()
{
    if (parentBone == kNoBone && parentMatrix) {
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
    for (GOGameObj* child = firstChild; child; child = child->nextSibling)
        child->UpdateFrame();
    if (flags & kFlagNotifyUpdateFrame)
        NotifyUpdateFrame();
}

void GOGameObj::SetPos(const BUMatrix& m, bool setRotation, bool setPosition, bool)
{
    if (setRotation) {
        for (int row = 0; row < 3; ++row)
            localMatrix.SetRow(row, m.GetRow(row));
    }
    if (!setPosition) {
        UpdateFrame();
        return;
    }
    localMatrix.SetRow(3, m.GetRow(3));
    UpdateFrame();
    // The object update still to come this frame refreshes the sounds itself.
    const bool updateComes = gpEngineMgrPtr && gpEngineMgrPtr->IsInFrameUpdate() && IsActive() &&
                             !(flags & (kFlagPaused | kFlagPackagePaused));
    if (!updateComes)
        Update2SoundPos(false);
}

// Stand-in: only 3D objects, emitters and lights carry a render-camera mask
// and a clip entry; none of them exists yet.
void GOGameObj::ApplyRenderCamMask(GOGameObj*)
{
}

// Stand-in: sound emitters, timers and bodies that follow their parent
// are updated here once they land.
void GOGameObj::Update(float)
{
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

// Stand-in: the object's own sound emitters are moved here once they land.
void GOGameObj::Update2SoundPos(bool)
{
    for (GOGameObj* child = firstChild; child; child = child->nextSibling)
        child->Update2SoundPos(false);
}

// Stand-in: stops and deletes the sound emitters once they land.
void GOGameObj::StopAllSounds()
{
}
