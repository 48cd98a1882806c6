/*
 * Runs the frame's update of registered game objects type by type, and keeps two small lists of 3D
 * objects whose animation handlers get a pre-physic and a post-physic call. Update walks the 3D
 * objects between the animation manager's start and end calls, then the other types, and ends with
 * activation and kill requests. The walks share one traversal that passes over paused and killed
 * objects and adjusts the step for each object. Zones waiting to register are queued as handles
 * and resolved in a pass of their own.
 */
#include "Engine/GameObj/3ds/GOGameObjMgrImp.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/ANCutSceneObject.h"
#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOAutoDeactivationMgr.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/GameObj/GOEmitter.h"
#include "Engine/GameObj/GOEmitterData.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGraph.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GOZone.h"
#include "Engine/GameObj/GeomMaterialInfo.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowCasterInfos.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

namespace {

// One of these bits is enough to take an object out of the walks; the one exception is made in
// IsPassedOver.
constexpr uint32_t kSkipped = GOGameObj::kFlagPaused | GOGameObj::kFlagPackagePaused | GOGameObj::kFlagKilled;
// Fully active, not paused, not package-paused and not killed.
constexpr uint32_t kPhysicAnimMask = kSkipped | GOGameObj::kFlagsFullyActive;
constexpr uint32_t kPhysicAnimRunning = GOGameObj::kFlagsFullyActive;
// Size of one post-pass list. UpdateGO3dObjs must hand the same size to Free as it gave to Get.
constexpr unsigned kPostPassBytes = GOGameObjMgrImp::kPostPassCapacity * sizeof(GO3dObjBC*);

void SetEngineState(EngineStates_e state)
{
    if (gpEngineMgrPtr)
        gpEngineMgrPtr->SetEngineState(state);
}

float EngineTimeScale()
{
    // Without an engine manager the scale is 1.0, so the step passes unchanged.
    return gpEngineMgrPtr ? gpEngineMgrPtr->GetTimeScale() : 1.0f;
}

// A cutscene keeps animating the objects it plays, paused or not.
bool IsPlayedByCutscene(const GO3dObjBC& object)
{
    const ANAnimationHandler* handler = object.GetAnimHandlerInstancePtr();
    // Being attached to a cutscene is not enough here: it must also be in its playing state.
    return handler && handler->mpCutSceneObject &&
           handler->mpCutSceneObject->mucState == ANCutSceneObject::kStatePlaying;
}

bool IsPassedOver(const GOGameObj& object)
{
    const uint32_t skipped = object.flags & kSkipped;
    if (skipped == 0)
        return false;
    // The comparison is exact: an object that is paused and package-paused carries two bits and is
    // passed over even while a cutscene plays it. Only a 3D object whose sole skip bit is the
    // plain pause reaches the cutscene test.
    if (skipped != GOGameObj::kFlagPaused || object.type != GAMEOBJ_3DOBJ)
        return true;
    return !IsPlayedByCutscene(static_cast<const GO3dObjBC&>(object));
}

// The next object is read before the current one is updated, so an update
// may unregister its own object. A package's time scale is looked up once
// per run of objects of that package.
template <class Update>
void WalkRegistered(GOGameObj* head, float step, Update&& update)
{
    const float engineTimeScale = EngineTimeScale();
    // Starting from kNoIndex with a scale of 1.0 lets objects without a package at the head of the
    // list go through without a lookup.
    unsigned packageIndex = PKPackage::kNoIndex;
    float packageTimeScale = 1.0f;
    for (GOGameObj* object = head; object;) {
        GOGameObj* next = object->activeNext;
        if (!IsPassedOver(*object)) {
            // Objects with package indices 2, 2, 5, 2 cause three lookups, as only a change of
            // index from the last updated object triggers one.
            if (object->packageIndex != packageIndex) {
                packageIndex = object->packageIndex;
                const PKPackage* package = gpPackageMgrPtr ? gpPackageMgrPtr->GetPackage(packageIndex) : nullptr;
                // A package that cannot be found leaves time unscaled instead of keeping the scale
                // of the previous run.
                packageTimeScale = package ? package->mfTimeScale : 1.0f;
            }
            update(*object, object->AdjustDeltaT(step, engineTimeScale, packageTimeScale));
        }
        object = next;
    }
}

// Tells whether the post pass has work for this object: children attached without a bone do not
// count.
bool HasBoneChild(const GOGameObj& object)
{
    for (const GOGameObj* child = object.firstChild; child; child = child->nextSibling) {
        if (child->parentBone != GOGameObj::kNoBone)
            return true;
    }
    return false;
}

// 3D objects whose bone-hung children are refreshed after the walk. The
// storage comes from the work buffer; objects beyond it stay unlisted.
struct PostPassList {
    // Null when the work buffer gave no storage; Add then lists nothing and count stays 0, so the
    // later loops do nothing.
    GO3dObjBC** objects;
    unsigned count;

    void Add(GO3dObjBC& object)
    {
        if (!objects || count == GOGameObjMgrImp::kPostPassCapacity)
            return;
        // The mark is set after the capacity test, so an object that did not fit is not marked
        // here.
        object.flags |= GOGameObj::kFlagHeld;
        objects[count++] = &object;
    }
};

} // namespace

// Constructing the manager runs the static setup of the object classes and of the animation
// handler, so a second manager would run all of it again.
GOGameObjMgrImp::GOGameObjMgrImp()
{
    GO3dObj::StaticInit();
    GO3dObjSourceInfo::StaticInit();
    ANAnimationHandler::StaticsInit();
    GO3dObjAdvanced::StaticInit();
    GeomMaterialInfo::StaticInit();
    GR3dObjShadowCasterInfos::StaticInit();
    GOZone::StaticInit();
    GOCamera::StaticInit();
    GOLight::StaticInit();
    GOSpline::StaticInit();
    GOGraph::StaticInit();
    GOEmitter::StaticInit();
    GOEmitterData::StaticInit();
}

GOGameObjMgrImp::~GOGameObjMgrImp()
{
    DeleteAllObjects();
}

void GOGameObjMgrImp::Update(float step)
{
    // Runs ahead of the walks and gets the raw step, before any time scale is applied.
    if (GOAutoDeactivationMgr* autoDeactivation = GetAutoDeactivationMgr())
        autoDeactivation->Update(step);
    SetEngineState(ENGINE_STATE_GAMEOBJ);
    GECallTrace::Record("GOGameObjMgr::Update");
    if (gpAnimationMgrPtr != nullptr)
        gpAnimationMgrPtr->AnimUpdateStart(step);
    // The 3D objects go first, so the types updated below find them already moved for this frame.
    UpdateGO3dObjs(step);
    if (gpAnimationMgrPtr != nullptr)
        gpAnimationMgrPtr->AnimUpdateEnd();
    // 3D objects are missing from this order because they have just had their own walk; a new type
    // must be added here to be updated at all.
    static constexpr GameObjectTypes_e kOrder[] = {GAMEOBJ_EMITTER, GAMEOBJ_LIGHT,  GAMEOBJ_CAMERA, GAMEOBJ_BASE,
                                                   GAMEOBJ_ZONE,    GAMEOBJ_SPLINE, GAMEOBJ_GRAPH};
    for (GameObjectTypes_e type : kOrder)
        UpdateRegistered(type, step);
    SetEngineState(ENGINE_STATE_REQUESTS);
    // Requests are handled once every walk is over, so activating or killing objects here cannot
    // disturb a list that is being walked. Activations come before kills.
    ProcessActivationRequests();
    ProcessKillRequests(false);
}

// Instances and static hierarchies do not animate their bones, so children
// hung from bones are refreshed once every 3D object has moved.
void GOGameObjMgrImp::UpdateGO3dObjs(float step)
{
    MMWorkBuffer& work = MTThreadMgr::GetThreadData()->mWorkBuffer;
    // Both lists come from the calling thread's work buffer and are valid only until the Free
    // calls at the end of this method.
    PostPassList instances{static_cast<GO3dObjBC**>(work.Get(kPostPassBytes)), 0};
    PostPassList statics{static_cast<GO3dObjBC**>(work.Get(kPostPassBytes)), 0};
    WalkRegistered(GetFirstActiveObj(GAMEOBJ_3DOBJ), step, [&](GOGameObj& updated, float objectStep) {
        GO3dObjBC& object = static_cast<GO3dObjBC&>(updated);
        object.Update(objectStep);
        if (!HasBoneChild(object))
            return;
        // The instance flag is tested first, so an object with both flags lands only in the
        // instance list. An object with neither is not listed, its children having been served by
        // its own update.
        if (object.flags3d & GO3dObjBC::kFlags3dInstance)
            instances.Add(object);
        else if (object.flags3d & GO3dObjBC::kFlags3dStaticHierarchy)
            statics.Add(object);
    });
    for (unsigned i = 0; i < instances.count; ++i)
        instances.objects[i]->UpdateInstance();
    for (unsigned i = 0; i < statics.count; ++i)
        statics.objects[i]->UpdateStatic();
    // The blocks go back in the reverse order of the two Get calls, the statics first.
    work.Free(kPostPassBytes, statics.objects);
    work.Free(kPostPassBytes, instances.objects);
}

// Every type but 3D objects, emitters and splines gets the game object's update.
void GOGameObjMgrImp::UpdateRegistered(GameObjectTypes_e type, float step)
{
    // Emitters and splines are cast to their own class so that their own Update is called; the
    // cast relies on the list holding objects of that type only.
    if (type == GAMEOBJ_EMITTER) {
        WalkRegistered(GetFirstActiveObj(type), step,
                       [](GOGameObj& object, float objectStep) { static_cast<GOEmitter&>(object).Update(objectStep); });
        return;
    }
    if (type == GAMEOBJ_SPLINE) {
        WalkRegistered(GetFirstActiveObj(type), step,
                       [](GOGameObj& object, float objectStep) { static_cast<GOSpline&>(object).Update(objectStep); });
        return;
    }
    WalkRegistered(GetFirstActiveObj(type), step,
                   [](GOGameObj& object, float objectStep) { object.Update(objectStep); });
}

// Adds an object once: adding it again returns true and leaves the list as it was, while null or a
// full list returns false.
bool GOGameObjMgrImp::AddPhysicAnim(PhysicAnimList& list, GO3dObjBC* object)
{
    if (!object)
        return false;
    BUScopedLock lock(list.lock);
    for (GO3dObjBC*& slot : list.objects) {
        // As the list has no gaps, an empty slot proves the object is not further on. With A, B in
        // the list, adding B stops at slot 1 and adding C fills slot 2.
        if (slot == object || !slot) {
            slot = object;
            return true;
        }
    }
    return false;
}

// The following entries move up one slot, so the list has no gaps.
bool GOGameObjMgrImp::RemovePhysicAnim(PhysicAnimList& list, GO3dObjBC* object)
{
    if (!object)
        return false;
    bool found = false;
    BUScopedLock lock(list.lock);
    // Removing B from A, B, C puts C in slot 1 and null in slot 2, and the loop then ends at the
    // empty slot 3.
    for (unsigned i = 0; i < kPhysicAnimSlots && list.objects[i]; ++i) {
        if (!found && list.objects[i] != object)
            continue;
        found = true;
        // The last slot has no successor and is cleared instead, so a full list also ends up with
        // a free slot.
        list.objects[i] = i + 1 < kPhysicAnimSlots ? list.objects[i + 1] : nullptr;
    }
    return found;
}

template <class Step>
void GOGameObjMgrImp::UpdatePhysicAnim(const PhysicAnimList& list, Step&& step)
{
    for (GO3dObjBC* object : list.objects) {
        // The first empty slot ends the list, which holds because removal closes gaps.
        if (!object)
            return;
        ANAnimationHandler* handler = object->GetAnimHandlerInstancePtr();
        if (!handler)
            continue;
        // The masked flags must equal the running value: all fully-active bits set and no skip
        // bit. A handler attached to a cutscene is stepped whatever the flags say and whatever
        // state the cutscene is in.
        if ((object->flags & kPhysicAnimMask) == kPhysicAnimRunning || handler->mpCutSceneObject)
            step(*handler);
    }
}

void GOGameObjMgrImp::UpdatePrePhysicAnim(float step)
{
    GECallTrace::Record("GOGameObjMgr::UpdatePrePhysicAnim");
    // The step goes to the handlers as it came, without the engine or package time scale that the
    // walks apply.
    UpdatePhysicAnim(mPrePhysicAnim, [step](ANAnimationHandler& handler) { handler.PrePhysicUpdate(step); });
}

void GOGameObjMgrImp::UpdatePostPhysicAnim(float step)
{
    GECallTrace::Record("GOGameObjMgr::UpdatePostPhysicAnim");
    UpdatePhysicAnim(mPostPhysicAnim, [step](ANAnimationHandler& handler) { handler.PostPhysicUpdate(step); });
}

// A handle that cannot be stored is dropped: the zone then stays marked as
// registered this frame until it unregisters.
void GOGameObjMgrImp::AddPendingZoneToRegister(GameObjHandle handle)
{
    const unsigned count = mPendingZones.GetCount();
    mPendingZones.SetCount(count + 1);
    // An unchanged count means the array could not grow, so there is no slot to write to.
    if (mPendingZones.GetCount() == count)
        return;
    mPendingZones[count] = handle;
}

void GOGameObjMgrImp::ProcessZonePendingRegister()
{
    GECallTrace::Record("GOGameObjMgr::ProcessZonePendingRegister");
    // The count is read again on each pass, so a handle appended while a zone is being processed
    // is still handled in this loop.
    for (unsigned i = 0; i < mPendingZones.GetCount(); ++i) {
        const GameObjHandle handle = mPendingZones[i];
        if (handle == kHandleQueryLast)
            continue;
        GOGameObj* zone = nullptr;
        // This handle stands for the owner of the logic instance running now, which is used only
        // if it is a zone. It is resolved here, not when it was queued.
        if (handle == kHandleCurrentLogic) {
            const GLLogicInstance* instance = GLLogicMgrBC::GetCurrentLogicInstance();
            zone = instance ? instance->mpOwner : nullptr;
            if (zone && zone->type != GAMEOBJ_ZONE)
                zone = nullptr;
        } else {
            zone = GetObjEx(handle, nullptr, nullptr, GAMEOBJ_ZONE, false, false);
        }
        // A handle that no longer leads to a zone is passed over without further effect.
        if (zone)
            static_cast<GOZone*>(zone)->ProcessPendingRegister();
    }
    mPendingZones.SetCount(0);
}
