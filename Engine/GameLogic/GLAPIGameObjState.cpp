// State slots of the GameObj family: groups, time scale, activation,
// pausing, package membership and automatic deactivation.
#include <cfloat>
#include <cmath>

#include "Engine/GEEngineMgr.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGameObjWalk.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOAutoDeactivationMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

namespace {

// Activation-state bits of GetActivationState.
constexpr unsigned int kStateSwitchedOn = 0x1;
// Reported apart from the switched-on bit, so a caller can tell an object that is off from one
// that is merely out of range.
constexpr unsigned int kStateInRange = 0x2;
// Every package pause reaches the object.
constexpr uint32_t kPausableByAll = 0xFFFFFFFFu;

// Only the given bit changes. Flags that store a "No..." meaning are passed the negated value by
// their setters.
void SetFlag(GOGameObj& object, uint32_t bit, bool on)
{
    object.flags = on ? (object.flags | bit) : (object.flags & ~bit);
}

// The paused mask of the package at index; 0 for an index past the table or
// an empty slot.
uint32_t PackagePausedMask(unsigned int index)
{
    // Without a package manager the mask is 0 as well, so nothing counts as paused by its package.
    const PKPackage* package = gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->GetPackage(index) : nullptr;
    return package != nullptr ? package->GetPausedMask() : 0;
}

// A mask of 0 from PackagePausedMask can mean a running package or none at all.
// SetPackagePausableMask needs to tell these apart and asks here first.
bool PackageExists(unsigned int index)
{
    return gpPackageMgrPtr != nullptr && gpPackageMgrPtr->GetPackage(index) != nullptr;
}

// Without a package manager the calling thread counts as not loading, whatever the engine would
// say.
bool IsLoadingThread()
{
    return gpPackageMgrPtr != nullptr && GEEngineMgr::IsInLoadingThread();
}

// Whether the logic or object phase of the frame is running.
bool InObjectPhases()
{
    if (gpEngineMgrPtr == nullptr)
        return false;
    // Compared for equality with each phase, so any other engine state, and a null engine manager,
    // allows changes at once.
    const uint32_t state = gpEngineMgrPtr->GetEngineState();
    return state == ENGINE_STATE_LOGIC || state == ENGINE_STATE_GAMEOBJ;
}

// An object between states, or one whose own logic is at the bottom of the
// caller's stack while objects update, changes at the next activation pass.
bool MustQueueActivation(const GOGameObj& object, bool loadingThread)
{
    // Tested before the phase and the thread: while one change is pending, a further request has
    // to queue even where an immediate change would otherwise be allowed.
    if (object.flags & (GOGameObj::kFlagActivatePending | GOGameObj::kFlagDeactivatePending))
        return true;
    // Outside the object phases and on the loading thread the change may be made directly. An
    // object without logic instances cannot own the bottom one, so it needs no look at the stack.
    if (!InObjectPhases() || loadingThread || object.logicInstances == nullptr)
        return false;
    // Null when no logic is running. Only the bottom instance is compared, so an object that owns
    // one higher up the stack is still changed at once.
    const GLLogicInstance* bottom = GLLogicMgrBC::GetFirstLogicInstance();
    return bottom != nullptr && bottom->GetOwner() == &object;
}

// Any mode other than kActivateOn switches the object off; kActivateOffUnregister differs from the
// other off modes only in the true it hands to DeActivate.
void ActivateNow(GOGameObj& object, unsigned int mode)
{
    if (mode == GLAPIGameObj::kActivateOn)
        object.Activate();
    else
        object.DeActivate(mode == GLAPIGameObj::kActivateOffUnregister);
}

// Null when there is no game-object manager, so the callers below test a single pointer.
GOAutoDeactivationMgr* AutoDeactivationMgr()
{
    return gpGameObjMgrPtr != nullptr ? gpGameObjMgrPtr->GetAutoDeactivationMgr() : nullptr;
}

} // namespace

// As with the other getters here, only the first designated object is read, while the setters
// reach every designated object. A result of 0 means either no object or an empty mask.
unsigned int GLAPIGameObj::GetGroupMask(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    return object != nullptr ? object->groupMask : 0;
}

void GLAPIGameObj::AddGroupMask(GameObjHandle handle, GetObjParams* params, unsigned int mask)
{
    // Bits are added to those already set: a mask of 0x5 on an object holding 0x2 gives 0x7.
    GLForEachGameObj(handle, params, [mask](GOGameObj* object) { object->groupMask |= mask; });
}

void GLAPIGameObj::RemoveGroupMask(GameObjHandle handle, GetObjParams* params, unsigned int mask)
{
    // Bits that were not set stay clear, so removing a mask twice does no more than removing it
    // once.
    GLForEachGameObj(handle, params, [mask](GOGameObj* object) { object->groupMask &= ~mask; });
}

unsigned int GLAPIGameObj::GetGroupId(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    // An id of 0 cannot be told from a missing object by this result alone.
    return object != nullptr ? object->groupId : 0;
}

void GLAPIGameObj::SetGroupId(GameObjHandle handle, GetObjParams* params, unsigned int id)
{
    GLForEachGameObj(handle, params, [id](GOGameObj* object) { object->groupId = id; });
}

// Emitters may run backwards; nothing else may.
void GLAPIGameObj::SetTimeScale(GameObjHandle handle, GetObjParams* params, float scale)
{
    // Checked for each object because the rule depends on its type: with -0.5, a handle that
    // designates an emitter and another object changes the emitter only.
    GLForEachGameObj(handle, params, [scale](GOGameObj* object) {
        // This must come before the sign test, since NaN < 0.0f is false and NaN would otherwise
        // be stored.
        if (!std::isfinite(scale))
            return;
        // Zero passes for every type; only values below it are refused.
        if (object->type != GAMEOBJ_EMITTER && scale < 0.0f)
            return;
        object->timeScale = scale;
    });
}

float GLAPIGameObj::GetTimeScale(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    // Without an object the neutral scale is returned, so a caller may multiply by it.
    return object != nullptr ? object->timeScale : 1.0f;
}

void GLAPIGameObj::SetScaleWithEngine(GameObjHandle handle, GetObjParams* params, bool scaled)
{
    // The flag holds the opposite of the argument: an object with the flag clear follows the
    // engine's time scale.
    GLForEachGameObj(handle, params,
                     [scaled](GOGameObj* object) { SetFlag(*object, GOGameObj::kFlagNoEngineTimeScale, !scaled); });
}

bool GLAPIGameObj::GetScaleWithEngine(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    // The object test matters for the answer: a missing object gives false, although a clear flag
    // on a real object gives true.
    return object != nullptr && (object->flags & GOGameObj::kFlagNoEngineTimeScale) == 0;
}

void GLAPIGameObj::SetScaleWithPackage(GameObjHandle handle, GetObjParams* params, bool scaled)
{
    // Stored inverted like the engine setting, but in a bit of its own, so the two can be chosen
    // independently.
    GLForEachGameObj(handle, params,
                     [scaled](GOGameObj* object) { SetFlag(*object, GOGameObj::kFlagNoPackageTimeScale, !scaled); });
}

bool GLAPIGameObj::GetScaleWithPackage(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    return object != nullptr && (object->flags & GOGameObj::kFlagNoPackageTimeScale) == 0;
}

void GLAPIGameObj::Activate(GameObjHandle handle, GetObjParams* params, unsigned int mode)
{
    // Read once before the walk, so all objects of one call are judged by the same answer.
    const bool loadingThread = IsLoadingThread();
    // When the thread check fails outside the loading thread, every request is queued and no
    // object is switched here. The manager needs no null test inside the lambda, because the walk
    // calls it only when there is a manager.
    if (!loadingThread && !GEEngineMgr::IsOnMainThreadAndNoWorker("Activate", false)) {
        GLForEachGameObj(handle, params,
                         [mode](GOGameObj* object) { gpGameObjMgrPtr->PushObjActivateRequest(object, mode); });
        return;
    }
    // Decided object by object: a single call may switch some objects at once and leave others in
    // the queue, so the caller cannot count on the new state when it returns.
    GLForEachGameObj(handle, params, [mode, loadingThread](GOGameObj* object) {
        if (MustQueueActivation(*object, loadingThread))
            gpGameObjMgrPtr->PushObjActivateRequest(object, mode);
        else
            ActivateNow(*object, mode);
    });
}

bool GLAPIGameObj::IsActive(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    // Asks the object itself instead of testing kFlagActive; GetActivationState gives the separate
    // bits.
    return object != nullptr && object->IsActive();
}

unsigned int GLAPIGameObj::GetActivationState(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    if (object == nullptr)
        return 0;
    // An object switched on but out of range gives 1, one in range but switched off gives 2, and
    // one with both gives 3. Neither bit gives 0, the same as no object.
    return ((object->flags & GOGameObj::kFlagActive) ? kStateSwitchedOn : 0) |
           ((object->flags & GOGameObj::kFlagInRange) ? kStateInRange : 0);
}

void GLAPIGameObj::Pause(GameObjHandle handle, GetObjParams* params, bool paused)
{
    GLForEachGameObj(handle, params, [paused](GOGameObj* object) {
        // A held pause blocks only the release: pausing still sets the flag, and an unpause
        // request is dropped, not remembered.
        if (!paused && (object->flags & GOGameObj::kFlagPauseHeld))
            return;
        SetFlag(*object, GOGameObj::kFlagPaused, paused);
    });
}

bool GLAPIGameObj::IsPaused(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    // Reports only the object's own pause flag, not the pause that comes from its package.
    return object != nullptr && (object->flags & GOGameObj::kFlagPaused) != 0;
}

// An index outside the package table would be cut to another package's
// index when stored: refused, the objects keep their package.
void GLAPIGameObj::SetPackage(GameObjHandle handle, GetObjParams* params, unsigned int package)
{
    // In the 16 bits of packageIndex, 65537 would turn into 1. The test stands before the walk so
    // that no object is changed.
    if (package >= PKPackageMgrBC::kPackageCount)
        return;
    // Read once, as all the objects enter the same package. An index below the limit whose slot is
    // empty gives 0, so those objects end up not paused by a package.
    const uint32_t pausedMask = PackagePausedMask(package);
    GLForEachGameObj(handle, params, [package, pausedMask](GOGameObj* object) {
        object->packageIndex = static_cast<uint16_t>(package);
        // Worked out anew in both directions, so that moving from a paused package to a running
        // one lifts the pause. With a package mask of 0x6, a pausable mask of 0x4 pauses the
        // object and one of 0x1 does not.
        object->SetPackagePaused((pausedMask & object->pausableMask) != 0);
    });
}

unsigned int GLAPIGameObj::GetPackage(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    // Package 0 is a real index too, so 0 does not prove that the object is missing.
    return object != nullptr ? object->packageIndex : 0;
}

void GLAPIGameObj::SetPackagePausable_Deprecated(GameObjHandle handle, GetObjParams* params, bool pausable)
{
    GLForEachGameObj(handle, params, [pausable](GOGameObj* object) {
        // With no bits left no package pause can match, so the paused state is cleared along with
        // the mask.
        if (!pausable) {
            object->pausableMask = 0;
            object->SetPackagePaused(false);
            return;
        }
        object->pausableMask = kPausableByAll;
        // With all bits set in pausableMask, masking would change nothing, so any bit in the
        // package's mask is enough.
        if (PackagePausedMask(object->packageIndex) != 0)
            object->SetPackagePaused(true);
    });
}

unsigned int GLAPIGameObj::GetPackagePausableMask(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    return object != nullptr ? object->pausableMask : 0;
}

void GLAPIGameObj::SetPackagePausableMask(GameObjHandle handle, GetObjParams* params, unsigned int mask)
{
    GLForEachGameObj(handle, params, [mask](GOGameObj* object) {
        // The mask is stored even when the package does not exist; in that case the paused state
        // stays as it was, as there is nothing to compare with.
        object->pausableMask = mask;
        if (PackageExists(object->packageIndex))
            object->SetPackagePaused((mask & PackagePausedMask(object->packageIndex)) != 0);
    });
}

bool GLAPIGameObj::HasPhysic(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    return object != nullptr && object->physicBody != nullptr;
}

void GLAPIGameObj::AutoDeactivationSetReferenceObject(GameObjHandle handle, GetObjParams* params)
{
    GOAutoDeactivationMgr* manager = AutoDeactivationMgr();
    // When the handle designates nothing, the manager is handed null.
    if (manager != nullptr)
        manager->SetReferenceGameObject(GLFirstGameObj(handle, params));
}

void GLAPIGameObj::AutoDeactivationRemoveReferenceObject()
{
    GOAutoDeactivationMgr* manager = AutoDeactivationMgr();
    if (manager != nullptr)
        manager->RemoveReferenceGameObject();
}

void GLAPIGameObj::AutoDeactivationAddDeactivableObjects(GameObjHandle handle, GetObjParams* params,
                                                         const GODeactivableDistances& distances)
{
    GLForEachGameObj(handle, params, [&distances](GOGameObj* object) { object->SetDeactivableDistances(distances); });
}

void GLAPIGameObj::AutoDeactivationRemoveDeactivableObjects(GameObjHandle handle, GetObjParams* params)
{
    // Objects are taken out by distance, not by a list: no finite distance exceeds FLT_MAX.
    const GODeactivableDistances never = {FLT_MAX, FLT_MAX};
    GLForEachGameObj(handle, params, [&never](GOGameObj* object) { object->SetDeactivableDistances(never); });
}

void GLAPIGameObj::GetAutoDeactivationDistances(GameObjHandle handle, GetObjParams* params, GODeactivableDistances& out)
{
    // Without an object out is left untouched, so the caller should fill it beforehand.
    const GOGameObj* object = GLFirstGameObj(handle, params);
    if (object != nullptr)
        object->GetDeactivableDistances(out);
}

void GLAPIGameObj::InitStateSlots()
{
    // Only the state slots are set here; the timer slots of the same table are filled by
    // InitTimerSlots.
    mAPI.GetGroupMask = &GetGroupMask;
    mAPI.AddGroupMask = &AddGroupMask;
    mAPI.RemoveGroupMask = &RemoveGroupMask;
    mAPI.GetGroupId = &GetGroupId;
    mAPI.SetGroupId = &SetGroupId;
    mAPI.SetTimeScale = &SetTimeScale;
    mAPI.GetTimeScale = &GetTimeScale;
    mAPI.SetScaleWithEngine = &SetScaleWithEngine;
    mAPI.GetScaleWithEngine = &GetScaleWithEngine;
    mAPI.Activate = &Activate;
    mAPI.IsActive = &IsActive;
    mAPI.AutoDeactivationSetReferenceObject = &AutoDeactivationSetReferenceObject;
    mAPI.AutoDeactivationAddDeactivableObjects = &AutoDeactivationAddDeactivableObjects;
    mAPI.AutoDeactivationRemoveDeactivableObjects = &AutoDeactivationRemoveDeactivableObjects;
    mAPI.SetPackage = &SetPackage;
    mAPI.GetPackage = &GetPackage;
    mAPI.Pause = &Pause;
    mAPI.IsPaused = &IsPaused;
    mAPI.SetPackagePausable_Deprecated = &SetPackagePausable_Deprecated;
    mAPI.HasPhysic = &HasPhysic;
    mAPI.GetAutoDeactivationDistances = &GetAutoDeactivationDistances;
    mAPI.AutoDeactivationRemoveReferenceObject = &AutoDeactivationRemoveReferenceObject;
    mAPI.GetPackagePausableMask = &GetPackagePausableMask;
    mAPI.SetPackagePausableMask = &SetPackagePausableMask;
    mAPI.SetScaleWithPackage = &SetScaleWithPackage;
    mAPI.GetScaleWithPackage = &GetScaleWithPackage;
    mAPI.GetActivationState = &GetActivationState;
}
