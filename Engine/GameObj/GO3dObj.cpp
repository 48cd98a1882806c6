/*
 * Manages the model data of 3D objects: geometry slots, hierarchy frames and the animation
 * handler. An object either owns its source info or, as an instance, reads that of a root object,
 * whose instanceCount keeps the shared data from being given up. AllocateGeometryHierarchy
 * replaces the content of a slot and marks it as changed, and GeometriesLoaded later picks up
 * changed slots whose geometry has loaded. The size methods and the pointer-remapping methods
 * describe the same memory layout and must be changed together. Register and Unregister enter the
 * object in the clipping, shadow and halo managers and take it out again.
 */
#include "Engine/GameObj/GO3dObj.h"

#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowsMgr.h"
#include "Engine/Graphics/Shadows/GRLightShadowsMgr.h"
#include "Engine/Memory/MMMemoryHeaps.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Resources/RZGeometry.h"
#include "Engine/Resources/RZHierarchy.h"
#include "Engine/Resources/RZResourceDiscardable.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/RZTexture.h"

BUPool<GO3dObj, 32> GO3dObj::sPool;

namespace {

constexpr unsigned kBlockAlign = 32;
constexpr unsigned kRecordAlign = 16;
constexpr uint32_t kRenderCamMaskBits = 0xFFFF;

unsigned Align(unsigned size, unsigned align)
{
    // Rounds up to a multiple of align: 20 with 16 gives 35 / 16 * 16 = 32, and 32 stays 32.
    return (size + align - 1) / align * align;
}

uint8_t* AllocBlock(unsigned size)
{
    auto* block = static_cast<uint8_t*>(RZResourceDiscardable::AllocData(size, kBlockAlign, MEMHEAP_MAIN));
    // Clearing the block makes the pointer arrays carved from it start out as null entries.
    if (block)
        std::memset(block, 0, size);
    return block;
}

template <class T>
T* Carve(uint8_t*& cursor, unsigned count)
{
    // Nothing is constructed and no alignment is added, so the cursor must already suit T and the
    // memory must be ready for it.
    T* array = reinterpret_cast<T*>(cursor);
    cursor += count * sizeof(T);
    return array;
}

void PadCursor(uint8_t*& cursor, const uint8_t* block)
{
    // Padding is counted from the start of the block, just as Align does in the size methods: a
    // cursor 20 bytes in moves to byte 32.
    cursor = const_cast<uint8_t*>(block) + Align(static_cast<unsigned>(cursor - block), kRecordAlign);
}

bool IsLoaded(RZGeometry* geometry)
{
    // An empty slot counts as not loaded, so callers need no null test of their own.
    return geometry && geometry->IsResLoadedQuick();
}

} // namespace

GO3dObj::GO3dObj(unsigned int nameCrc) : GO3dObjImp(nameCrc) {}

GO3dObj::GO3dObj(GO3dObjSourceInfo& info, bool asInstance, unsigned int nameCrc) : GO3dObjImp(nameCrc)
{
    if (asInstance) {
        // The constructor only points at the shared data. Copy, which creates instances this way,
        // raises instanceCount and sets instanceSource.
        sourceInfo = &info;
        flags3d |= kFlags3dInstance;
        AllocateGeomInstanceInfo(info.geomCount);
        return;
    }
    // A constructor cannot return the failure, so Copy checks ownSourceInfo afterwards.
    BuildFromSourceInfo(info);
}

// The own model data built from the models of info, slot by slot.
bool GO3dObj::BuildFromSourceInfo(GO3dObjSourceInfo& info)
{
    // Slot 0 has to come first: it is the only slot for which AllocateGeometryHierarchy creates
    // the own source info.
    RZGeometry* main = info.geomCount ? info.geomInfos[0].geometry : nullptr;
    if (!AllocateGeometryHierarchy(main, info.hierarchy, 0))
        return false;
    if (info.geomCount <= 1)
        return true;
    // The further slots must exist before they are filled, as a slot number at or above geomCount
    // is refused.
    if (!ownSourceInfo->ResizeGeomInfos(info.geomCount) || !AllocateGeomInstanceInfo(info.geomCount))
        return false;
    // The hierarchy is passed along but built only for slot 0. A further slot that fails does not
    // fail the whole build.
    for (unsigned slot = 1; slot < info.geomCount; ++slot)
        AllocateGeometryHierarchy(info.geomInfos[slot].geometry, info.hierarchy, slot);
    return true;
}

GO3dObj::~GO3dObj()
{
    ReleaseMotionTrails();
    DeleteLogic();
    Unlink();
    // Both lists keep plain pointers, so the object has to leave them before its memory goes.
    if (gpGameObjMgrPtr) {
        gpGameObjMgrPtr->RemovePrePhysicAnim(this);
        gpGameObjMgrPtr->RemovePostPhysicAnim(this);
    }
    for (unsigned slot = 0; slot < geomInstanceCount; ++slot)
        ReleaseCubeMapList(slot);
    delete[] geomInstanceInfos;
    geomInstanceInfos = nullptr;
    geomInstanceCount = 0;
    if (!IsInstance()) {
        ReleaseNonInstanceData();
        return;
    }
    // At quit the source may already have been destroyed, so its count is left alone.
    const bool quitting = gpEngineMgrPtr && gpEngineMgrPtr->IsQuit();
    if (instanceSource && !quitting)
        --instanceSource->ownSourceInfo->instanceCount;
}

// ---- Model data ----

unsigned GO3dObj::GeometryBlockSize(RZGeometry* geometry, bool staticHierarchy)
{
    if (!geometry)
        return 0;
    // Must match GeometryRemapPointers step by step. With 3 morphs, 2 materials, 2 LODs and
    // four-byte pointers: the weights take 12, padded to 16; materials bring 24, the first LOD
    // array 32, the second 40, padded to 48. The platform part then adds its own share.
    const unsigned morphs = geometry->GetMorphCount();
    const unsigned lods = geometry->GetLODCount();
    const bool morphed = !staticHierarchy && morphs != 0;
    unsigned size = 0;
    if (morphed)
        size += Align(morphs * sizeof(float), kRecordAlign);
    size += geometry->GetMaterialCount() * sizeof(void*);
    if (morphed)
        size += lods * sizeof(void*);
    // With a static hierarchy only the material pointers are counted here, unpadded; the remapping
    // skips the same parts.
    if (!staticHierarchy)
        size = Align(size + lods * sizeof(void*), kRecordAlign);
    GeometrySize(geometry, staticHierarchy, size);
    return size;
}

unsigned GO3dObj::HierarchyBlockSize(RZHierarchy* hierarchy)
{
    if (!hierarchy)
        return 0;
    unsigned size = 0;
    // A static hierarchy brings its own frames, so no room is reserved for them and the size can
    // stay 0.
    if (!(hierarchy->GetFlags() & RZHierarchy::kFlagStatic))
        size = Align(hierarchy->GetNodeCount() * sizeof(BUFrame), kRecordAlign);
    HierarchySize(hierarchy, size);
    return size;
}

void GO3dObj::GeometryRemapPointers(RZGeometry* geometry, GO3dObjGeomInfo& info, uint8_t*& cursor, unsigned slot)
{
    // The start is kept because padding is measured from it while the cursor moves on.
    const uint8_t* block = cursor;
    const unsigned lods = geometry->GetLODCount();
    const bool morphed = !IsStatic() && geometry->GetMorphCount() != 0;
    if (morphed) {
        info.morphWeights = Carve<float>(cursor, geometry->GetMorphCount());
        PadCursor(cursor, block);
    }
    info.materialInfos = Carve<GeomMaterialInfo*>(cursor, geometry->GetMaterialCount());
    if (morphed)
        info.lodBufferA = Carve<void*>(cursor, lods);
    if (!IsStatic()) {
        info.lodBufferB = Carve<void*>(cursor, lods);
        PadCursor(cursor, block);
    }
    // The platform part carves from where the common part stopped, so the cursor must stand
    // exactly where the size calculation assumed.
    GO3dObjImp::GeometryRemapPointers(geometry, slot, cursor);
}

void GO3dObj::HierarchyRemapPointers(RZHierarchy* hierarchy, GO3dObjSourceInfo& info, uint8_t*& cursor)
{
    const uint8_t* block = cursor;
    if (hierarchy->GetFlags() & RZHierarchy::kFlagStatic) {
        // These frames belong to the hierarchy resource and are shared, not copied; nothing here
        // may free them.
        info.frames = hierarchy->GetStaticFrames();
    } else {
        const unsigned count = hierarchy->GetNodeCount();
        info.frames = Carve<BUFrame>(cursor, count);
        for (unsigned i = 0; i < count; ++i) {
            // The block is raw cleared memory, so each frame is constructed in place before its
            // matrices are set.
            BUFrame* frame = new (&info.frames[i]) BUFrame;
            frame->mWorld.SetIdentity();
            frame->mLocal.SetIdentity();
        }
        PadCursor(cursor, block);
        hierarchy->InitFrames(info.frames, &ownerFrame);
    }
    GO3dObjImp::HierarchyRemapPointers(cursor);
}

bool GO3dObj::AllocateGeomInstanceInfo(unsigned count)
{
    if (count == geomInstanceCount)
        return true;
    // Stays null for a count of 0, which is how callers drop the whole array.
    GO3dObjGeomInstanceInfo* resized = nullptr;
    if (count) {
        // The new array is obtained before the old one is touched, so a failure leaves the object
        // as it was.
        resized = new (std::nothrow) GO3dObjGeomInstanceInfo[count];
        if (!resized)
            return false;
    }
    // Going from 3 slots to 2 copies entries 0 and 1 and releases the cube map list of entry 2.
    // The lists of the kept entries live on in the copies, so they must not be released here.
    for (unsigned i = 0; i < count && i < geomInstanceCount; ++i)
        resized[i] = geomInstanceInfos[i];
    for (unsigned i = count; i < geomInstanceCount; ++i)
        ReleaseCubeMapList(i);
    delete[] geomInstanceInfos;
    geomInstanceInfos = resized;
    geomInstanceCount = static_cast<uint16_t>(count);
    return true;
}

bool GO3dObj::RebuildHandlerNeeded(RZGeometry* geometry, RZHierarchy* hierarchy, bool keepHierarchy) const
{
    const RZGeometry* current = ownSourceInfo->geomInfos[0].geometry;
    // A handler is renewed when the morph count changes or another hierarchy replaces the current
    // one. Where the old or the new side is null, that comparison does not ask for a rebuild.
    if (geometry && current && geometry != current && geometry->GetMorphCount() != current->GetMorphCount())
        return true;
    const RZHierarchy* currentHierarchy = ownSourceInfo->hierarchy;
    return !keepHierarchy && hierarchy && currentHierarchy && hierarchy != currentHierarchy;
}

bool GO3dObj::EnsureOwnSourceInfo()
{
    if (!ownSourceInfo) {
        ownSourceInfo = new GO3dObjSourceInfo;
        if (!ownSourceInfo || !ownSourceInfo->ResizeGeomInfos(1)) {
            // No half-made info is left behind: callers take a non-null ownSourceInfo to have at
            // least slot 0.
            delete ownSourceInfo;
            ownSourceInfo = nullptr;
            return false;
        }
    }
    // Points the object back at its own data, which Uninstanciate needs after clearing the
    // pointer.
    sourceInfo = ownSourceInfo;
    return AllocateGeomInstanceInfo(ownSourceInfo->geomCount);
}

void GO3dObj::ReleaseSlotGeometry(unsigned slot)
{
    GO3dObjGeomInfo& info = ownSourceInfo->geomInfos[slot];
    // Meshes and materials go before the block, because the block holds the array of material
    // pointers.
    FreeDynamicMeshes(slot);
    ReleaseMaterialInfos(slot);
    FreeAnimatedMaterials(info);
    if (info.geometry)
        info.geometry->Release();
    RZResourceDiscardable::FreeData(info.block);
    // Pending and changeCount outlive the reset. Were the count to restart at 0, an instance could
    // find its seen count equal again and miss the new geometry.
    const uint8_t pending = info.pending;
    const uint16_t changeCount = info.changeCount;
    info = GO3dObjGeomInfo{};
    info.pending = pending;
    info.changeCount = changeCount;
    GeometryFree(slot);
}

bool GO3dObj::AllocateGeometryHierarchy(RZGeometry* geometry, RZHierarchy* hierarchy, unsigned slot)
{
    // The keep values are marker pointers that must never be dereferenced. They are swapped for
    // the current resources below, and this flag remembers that the hierarchy was not really
    // replaced.
    const bool keepHierarchy = hierarchy == kKeepHierarchy;
    uint32_t blendTree = ANAnimationHandler::kNoBlendTree;
    bool rebuildHandler = false;
    if (ownSourceInfo) {
        if (slot >= ownSourceInfo->geomCount)
            return false;
        if (geometry == kKeepGeometry)
            geometry = ownSourceInfo->geomInfos[slot].geometry;
        if (keepHierarchy)
            hierarchy = ownSourceInfo->hierarchy;
        // Only slot 0 can affect the handler, since it carries the main geometry and the
        // hierarchy.
        rebuildHandler =
            slot == 0 && ownSourceInfo->animHandler && RebuildHandlerNeeded(geometry, hierarchy, keepHierarchy);
        if (rebuildHandler) {
            // The blend tree is noted before the handler is deleted, so that its replacement can
            // start from the same one.
            blendTree = ownSourceInfo->animHandler->GetBlendTreeID();
            DeleteHandler();
        }
    } else {
        // Without own data there is nothing to hold a further slot, so an object always begins
        // with slot 0.
        if (slot != 0)
            return false;
        if (geometry == kKeepGeometry)
            geometry = nullptr;
        if (keepHierarchy)
            hierarchy = nullptr;
    }
    // These references last through the teardown. The geometry may be the one the slot already
    // holds, and releasing the slot could otherwise drop its last reference.
    if (geometry)
        geometry->Get();
    if (hierarchy)
        hierarchy->Get();
    if (slot == 0) {
        const bool isStatic = hierarchy && (hierarchy->GetFlags() & RZHierarchy::kFlagStatic);
        // Settled before any block is sized, because a static hierarchy changes the layout.
        // Further slots follow what slot 0 decided.
        flags3d = isStatic ? (flags3d | kFlags3dStaticHierarchy) : (flags3d & ~kFlags3dStaticHierarchy);
    }
    // The platform part is told while the old geometry is still attached to the slot.
    GO3dObjImp::GeometryUnloaded(slot);
    if (ownSourceInfo)
        ReleaseSlotGeometry(slot);
    // The steps stop at the first failure. The hierarchy is built only for slot 0, and a kept one
    // stays untouched along with its frames.
    const bool built = EnsureOwnSourceInfo() && BuildSlotBlock(geometry, slot) &&
                       (slot != 0 || keepHierarchy || BuildHierarchyBlock(hierarchy));
    // Whatever was built has taken references of its own by now, so the temporary ones can go.
    if (geometry)
        geometry->Release();
    if (hierarchy)
        hierarchy->Release();
    // By this point the previous content of the slot has been released, so a failure does not
    // bring it back.
    if (!built)
        return false;
    GO3dObjGeomInfo& info = ownSourceInfo->geomInfos[slot];
    info.pending = 1;
    // Instances notice the replacement by this count differing from the one they last saw. Only
    // equality matters, so wrapping past 65535 does no harm in itself.
    ++info.changeCount;
    if (slot == 0) {
        ANAnimationHandler* handler = ownSourceInfo->animHandler;
        // A handler is wanted for a morphing main geometry or for a newly given hierarchy that is
        // not static.
        const bool wantsHandler =
            (geometry && geometry->GetMorphCount() != 0) || (ownSourceInfo->hierarchy && !IsStatic() && !keepHierarchy);
        if (!handler && (wantsHandler || rebuildHandler)) {
            CreateHandler(blendTree);
        } else if (handler && !keepHierarchy) {
            // The old frames were freed with the old hierarchy, so the existing handler must be
            // bound to the new ones before it is used again.
            handler->Bind(IsStatic() ? nullptr : ownSourceInfo->frames, ownSourceInfo->hierarchy);
            UpdateHierarchy(0, true);
        }
        if (ownSourceInfo->animHandler)
            ownSourceInfo->animHandler->ResetAnimBSphere();
    }
    // A geometry that is already loaded is taken up at once; otherwise the slot stays pending
    // until GeometriesLoaded finds it ready.
    if (IsLoaded(info.geometry))
        HandleLoadedSlot(slot);
    return true;
}

// Step 5 of a slot change: the block laid out for the geometry, which is
// attached with a reference of the object's own.
bool GO3dObj::BuildSlotBlock(RZGeometry* geometry, unsigned slot)
{
    GO3dObjGeomInfo& info = ownSourceInfo->geomInfos[slot];
    // No geometry is a valid request that leaves the slot empty and still counts as success.
    if (!geometry)
        return true;
    const unsigned size = GeometryBlockSize(geometry, IsStatic());
    if (size) {
        info.block = AllocBlock(size);
        if (!info.block)
            return false;
        uint8_t* cursor = info.block;
        GeometryRemapPointers(geometry, info, cursor, slot);
        BU_ASSERT(cursor <= info.block + size, "slot block overrun");
    }
    // These states described the previous main geometry and have to be worked out again.
    if (slot == 0)
        flags3d &= ~(kFlags3dMaterialsReady | kFlags3dRenderStateA | kFlags3dLodFade);
    // The reference is taken once the block is in place, so a failed allocation leaves none to
    // give back.
    geometry->Get();
    info.geometry = geometry;
    return true;
}

bool GO3dObj::BuildHierarchyBlock(RZHierarchy* hierarchy)
{
    // The old hierarchy goes first, even when the new one is null or its block cannot be
    // allocated.
    HierarchyFree();
    if (!hierarchy) {
        DropChildrenPastBones();
        return true;
    }
    const unsigned size = HierarchyBlockSize(hierarchy);
    if (size) {
        ownSourceInfo->hierarchyBlock = AllocBlock(size);
        if (!ownSourceInfo->hierarchyBlock)
            return false;
    }
    hierarchy->Get();
    ownSourceInfo->hierarchy = hierarchy;
    // Null when the size was 0, which is fine as long as nothing is carved from it.
    uint8_t* cursor = ownSourceInfo->hierarchyBlock;
    HierarchyRemapPointers(hierarchy, *ownSourceInfo, cursor);
    BU_ASSERT(cursor <= ownSourceInfo->hierarchyBlock + size, "hierarchy block overrun");
    DropChildrenPastBones();
    return true;
}

void GO3dObj::DropChildrenPastBones()
{
    const unsigned bones = GetBoneCount();
    for (GOGameObj* child = firstChild; child;) {
        // Read ahead because LeaveParent takes the child out of this list.
        GOGameObj* next = child->nextSibling;
        // After a change from 20 bones to 12, children on bones 12 to 19 leave while those on 0 to
        // 11 stay. Children without a bone are not affected.
        if (child->parentBone != kNoBone && child->parentBone >= bones)
            child->LeaveParent(false);
        child = next;
    }
}

void GO3dObj::HierarchyFree()
{
    if (!ownSourceInfo || !ownSourceInfo->hierarchy)
        return;
    ownSourceInfo->hierarchy->Release();
    ownSourceInfo->hierarchy = nullptr;
    RZResourceDiscardable::FreeData(ownSourceInfo->hierarchyBlock);
    ownSourceInfo->hierarchyBlock = nullptr;
    // Only cleared, not freed: the frames lie either in the block just freed or in the static
    // hierarchy resource.
    ownSourceInfo->frames = nullptr;
    GO3dObjImp::HierarchyFree();
}

void GO3dObj::CreateHandler(uint32_t blendTree)
{
    auto* handler = new ANAnimationHandler(this);
    if (!handler)
        return;
    handler->Bind(IsStatic() ? nullptr : ownSourceInfo->frames, ownSourceInfo->hierarchy);
    ownSourceInfo->animHandler = handler;
    flags3d |= kFlags3dOwnsHandler;
    // A first handler arrives with kNoBlendTree and skips this; one that replaces another resumes
    // the earlier blend tree.
    if (blendTree != ANAnimationHandler::kNoBlendTree)
        handler->InitializeFromBlendTreeID(blendTree);
    UpdateHierarchy(0, true);
}

void GO3dObj::DeleteHandler()
{
    ANAnimationHandler* handler = ownSourceInfo ? ownSourceInfo->animHandler : nullptr;
    if (!handler)
        return;
    handler->Terminate();
    delete handler;
    ownSourceInfo->animHandler = nullptr;
    flags3d &= ~kFlags3dOwnsHandler;
}

void GO3dObj::ReleaseNonInstanceData()
{
    if (!ownSourceInfo)
        return;
    // At quit the objects go in any order and instances no longer count.
    BU_ASSERT(ownSourceInfo->instanceCount == 0 || (gpEngineMgrPtr && gpEngineMgrPtr->IsQuit()),
              "model data released while shared");
    // The handler is bound to the frames and the hierarchy, so it has to go before HierarchyFree.
    DeleteHandler();
    ownSourceInfo->SetShadowParams(GOShadowSourceParams{});
    for (unsigned slot = 0; slot < ownSourceInfo->geomCount; ++slot) {
        if (!ownSourceInfo->geomInfos[slot].geometry)
            continue;
        GO3dObjImp::GeometryUnloaded(slot);
        ReleaseSlotGeometry(slot);
    }
    HierarchyFree();
    delete ownSourceInfo;
    if (sourceInfo == ownSourceInfo)
        sourceInfo = nullptr;
    ownSourceInfo = nullptr;
}

// ---- Loaded slots ----

void GO3dObj::HandleLoadedSlot(unsigned slot)
{
    GO3dObjImp::GeometryLoaded(slot);
    // Only the owner clears the shared pending mark. An instance records the count below instead,
    // so each object catches up with a change on its own.
    if (ownSourceInfo && sourceInfo == ownSourceInfo)
        ownSourceInfo->geomInfos[slot].pending = 0;
    if (slot < geomInstanceCount)
        geomInstanceInfos[slot].seenChangeCount = sourceInfo->geomInfos[slot].changeCount;
}

void GO3dObj::GeometriesLoaded()
{
    // The per-object entries are matched to the source's slot count first, as the loop indexes
    // both arrays with the same slot.
    if (!sourceInfo || !AllocateGeomInstanceInfo(sourceInfo->geomCount))
        return;
    const bool own = !IsInstance();
    for (unsigned slot = 0; slot < sourceInfo->geomCount; ++slot) {
        const GO3dObjGeomInfo& info = sourceInfo->geomInfos[slot];
        // An owner goes by the pending mark, an instance by the counts: having seen 4 while the
        // source is at 5 means changed.
        const bool changed = own ? info.pending != 0 : geomInstanceInfos[slot].seenChangeCount != info.changeCount;
        // A changed slot that is not loaded yet keeps its state and is tried again on the next
        // call.
        if (changed && IsLoaded(info.geometry))
            HandleLoadedSlot(slot);
    }
}

// Every slot counts as changed for this object: an instance compares its
// seen count against the shared one, so it moves it away.
void GO3dObj::MarkSlotsUnloaded()
{
    for (unsigned slot = 0; slot < geomInstanceCount; ++slot) {
        GO3dObjImp::GeometryUnloaded(slot);
        if (sourceInfo && slot < sourceInfo->geomCount) {
            // The cast keeps this correct at 0: the seen count becomes 65535, which still differs.
            geomInstanceInfos[slot].seenChangeCount =
                static_cast<uint16_t>(sourceInfo->geomInfos[slot].changeCount - 1);
            if (!IsInstance())
                sourceInfo->geomInfos[slot].pending = 1;
        }
    }
}

// ---- Instancing ----

GO3dObj* GO3dObj::RootSource()
{
    GO3dObj* root = this;
    // Following the chain to its end ties a new instance to the object that owns the data, not to
    // another instance.
    while (root->IsInstance() && root->instanceSource)
        root = root->instanceSource;
    return root;
}

bool GO3dObj::InstanciateFrom(GO3dObj* source)
{
    GO3dObj* root = source ? source->RootSource() : nullptr;
    // Refuses a missing source, an object that would become an instance of itself, and a root
    // without data.
    if (!root || root == this || !root->ownSourceInfo)
        return false;
    // Data that other objects share cannot be given up.
    if (!IsInstance() && ownSourceInfo && ownSourceInfo->instanceCount != 0)
        return false;
    // Discardable data requested for the old resources is given back before they change and
    // requested again for the new ones further down.
    const bool held = discardableRequests > 0;
    if (held)
        UnloadUsedResourcesDiscardableData(false);
    if (IsInstance()) {
        // An instance that changes source only gives up its share of the former one; an object
        // with its own data frees that data.
        if (instanceSource)
            --instanceSource->ownSourceInfo->instanceCount;
    } else {
        ReleaseNonInstanceData();
    }
    ReleaseMotionTrails();
    root->SetAsInstanceSource();
    // Counted before sourceInfo is set, and matched by the decrement in the destructor, in
    // Uninstanciate or in the next InstanciateFrom.
    ++root->ownSourceInfo->instanceCount;
    flags3d |= kFlags3dInstance;
    sourceInfo = root->ownSourceInfo;
    instanceSource = root;
    nameCrc = root->nameCrc;
    sourceHandle = root->GetHandle();
    // The body's collision volumes come from the hierarchy, so they are set up again for the
    // source's one.
    if (physicBody && sourceInfo->hierarchy)
        sourceInfo->hierarchy->InitColVolumes(physicBody);
    if (held)
        LoadUsedResourcesDiscardableData(false, 0, true);
    for (unsigned slot = 0; slot < geomInstanceCount; ++slot)
        ReleaseCubeMapList(slot);
    // Dropping the entries before GeometriesLoaded recreates them keeps seen counts of the former
    // source from being compared with the new one.
    AllocateGeomInstanceInfo(0);
    GeometriesLoaded();
    return true;
}

void GO3dObj::Uninstanciate()
{
    if (!IsInstance() || !instanceSource)
        return;
    // Done while the object still is an instance, so the shared slots are not marked pending for
    // their owner.
    MarkSlotsUnloaded();
    GO3dObj* source = instanceSource;
    GO3dObjSourceInfo& shared = *source->ownSourceInfo;
    // The flag and the pointer are cleared before building, so the slots built next are treated as
    // the object's own.
    flags3d &= ~kFlags3dInstance;
    sourceInfo = nullptr;
    if (BuildFromSourceInfo(shared)) {
        ownSourceInfo->SetShadowParams(shared.shadowParams);
        ownSourceInfo->animDistanceLimit = shared.animDistanceLimit;
        ownSourceInfo->instanceCount = 0;
        if (shared.animHandler && ownSourceInfo->animHandler)
            ownSourceInfo->animHandler->Copy(*shared.animHandler);
    }
    // The share is given up last: until here the geometries, settings and handler are still being
    // read from the source.
    --shared.instanceCount;
    instanceSource = nullptr;
}

GOGameObj* GO3dObj::Copy(const BaseArgs* args, bool asInstance, unsigned int package, GOGameObj*)
{
    // Copying an instance goes through its root, so the copy shares or duplicates the data of the
    // real owner.
    GO3dObj* root = RootSource();
    GO3dObjSourceInfo* info = root->ownSourceInfo;
    if (!info)
        return nullptr;
    GO3dObj* copy = new GO3dObj(*info, asInstance, nameCrc);
    if (!copy)
        return nullptr;
    if (asInstance) {
        root->SetAsInstanceSource();
        // This is the count the instance constructor left to its caller.
        ++info->instanceCount;
        copy->instanceSource = root;
    } else if (!copy->ownSourceInfo) {
        delete copy;
        return nullptr;
    } else {
        copy->packageIndex = static_cast<uint16_t>(package);
        info->Copy(copy, *copy->ownSourceInfo);
    }
    copy->GetHandle();
    // From here on the values come from this object, not from the root, so an instance's own
    // settings reach its copy.
    copy->lightEffectMask = lightEffectMask;
    copy->clipDistance = clipDistance;
    copy->fadeDistance = fadeDistance;
    std::memcpy(copy->haloColor, haloColor, sizeof haloColor);
    copy->haloFlags = haloFlags;
    copy->haloStrength = haloStrength;
    std::memcpy(copy->renderExtra.colour, renderExtra.colour, sizeof renderExtra.colour);
    copy->opacity = opacity;
    // The optional record is created on the copy only if the original has one.
    if (advanced) {
        if (GO3dObjAdvanced* record = copy->GetOrCreateAdvanced()) {
            record->distances[0] = advanced->distances[0];
            record->distances[1] = advanced->distances[1];
        }
    }
    const PKPackage* owner = gpPackageMgrPtr ? gpPackageMgrPtr->GetPackage(package) : nullptr;
    // Without its package a copy is seen by every render camera.
    copy->clipSphere.muiRenderCamMask =
        owner ? (owner->GetRenderCamMask() & kRenderCamMaskBits) : GRClippable::kDefaultRenderCamMask;
    // Only the bits in kFlags3dCopied are taken over, so the copy keeps its own instance, static
    // and handler flags.
    copy->flags3d |= flags3d & kFlags3dCopied;
    copy->domeLayer = domeLayer;
    GOGameObj::Copy(args, asInstance, package, copy);
    return copy;
}

// ---- Registration ----

// Receivers and light-shadow casters by their shadow flags; leaving goes by
// the membership marks, which the managers keep.
void GO3dObj::JoinShadowManagers(bool join)
{
    // Leaving reads nothing of the source info, which may be gone by then.
    if (!join) {
        if (gp3dObjShadowsMgr)
            gp3dObjShadowsMgr->RemoveReceiver(this);
        if (gpLightShadowsMgr)
            gpLightShadowsMgr->RemoveCaster(this);
        return;
    }
    // Without source info no flag is set and the object joins neither manager.
    const uint32_t shadowFlags = sourceInfo ? sourceInfo->shadowParams.flags : 0;
    if (gp3dObjShadowsMgr && (shadowFlags & GOShadowSourceParams::kFlagReceiver))
        gp3dObjShadowsMgr->AddReceiver(this);
    if (gpLightShadowsMgr && (shadowFlags & GOShadowSourceParams::kFlagCaster))
        gpLightShadowsMgr->AddCaster(this);
}

void GO3dObj::Register()
{
    // The base goes first because UpdateShadowClipping below does nothing unless the registered
    // flag is set.
    GOGameObj::Register();
    if (gpClippingMgrPtr)
        gpClippingMgrPtr->RegisterClippableObjSphere(&clipSphere, GRCLIPOBJ_3DOBJ);
    flags |= kFlagNotifyUpdateFrame;
    ComputeBoundingVolume();
    UpdateShadowClipping();
    JoinShadowManagers(true);
    if (gpGraphicsMgrPtr && (haloFlags & kHaloListed))
        gpGraphicsMgrPtr->AddHaloedObj(this);
    // Only an owner acquires the shadow texture's data, and Unregister releases it under the same
    // conditions, so both tests must stay alike.
    if (!IsInstance() && gpResourceMgrPtr && sourceInfo && sourceInfo->shadowParams.texture)
        gpResourceMgrPtr->AcquireDiscardableData(sourceInfo->shadowParams.texture, RZ_DISCARDABLE_PRIORITY_LOW, false);
    // Catches slots whose geometry finished loading before the object was registered.
    GeometriesLoaded();
}

void GO3dObj::Unregister(bool arg)
{
    if (advanced)
        advanced->shadow.RegisterToClippingMgr(false);
    JoinShadowManagers(false);
    // The halo pass must never meet an object that is gone.
    if (gpGraphicsMgrPtr)
        gpGraphicsMgrPtr->RemoveHaloedObj(this);
    // Makes the next Register take up every loaded slot again through GeometriesLoaded.
    MarkSlotsUnloaded();
    GOGameObj::Unregister(arg);
    flags &= ~kFlagNotifyUpdateFrame;
    if (gpClippingMgrPtr)
        gpClippingMgrPtr->UnregisterClippable<GRClippableObjSphere>(&clipSphere);
    if (!IsInstance() && gpResourceMgrPtr && sourceInfo && sourceInfo->shadowParams.texture)
        gpResourceMgrPtr->ReleaseDiscardableData(sourceInfo->shadowParams.texture, false);
}

void GO3dObj::SetShadowSourceParams(const GOShadowSourceParams& params)
{
    GO3dObjSourceInfo* info = GetSourceInfo();
    if (!info)
        return;
    info->SetShadowParams(params);
    GOShadowSourceParams& stored = info->shadowParams;
    // The limits are applied to the stored copy after the parameters are set, so the caller's
    // structure is not altered.
    float& radius = stored.values[GOShadowSourceParams::kValueBoxRadius];
    if (radius <= 0.0f)
        radius = GOShadowSourceParams::kDefaultBoxRadius;
    float& fadeStart = stored.values[GOShadowSourceParams::kValueFadeStart];
    // The fade must begin before the shadow ends: with a distance of 50, a start of 50 or 60
    // becomes kFadeStartShare * 50, while 40 is kept.
    if (fadeStart >= stored.ShadowDistance())
        fadeStart = GOShadowSourceParams::kFadeStartShare * stored.ShadowDistance();
    const RZGeometry* geometry = info->geomCount ? info->geomInfos[0].geometry : nullptr;
    // A geometry with 3 LODs accepts 0 to 2; a higher number becomes kLastLod. Without a main
    // geometry the value cannot be checked and stays.
    if (geometry && stored.lod >= geometry->GetLODCount())
        stored.lod = GOShadowSourceParams::kLastLod;
}

void GO3dObj::UpdateShadowClipping()
{
    if (!(flags & kFlagRegistered) || !sourceInfo)
        return;
    const GOShadowSourceParams& params = sourceInfo->shadowParams;
    const bool visible =
        params.ShadowDistance() > 0.0f && IsActive() && (params.flags & GOShadowSourceParams::kFlagOn);
    // An object that shows no shadow and has no record has nothing to take out, so no record is
    // created for it.
    if (!visible && !advanced)
        return;
    if (GO3dObjAdvanced* record = GetOrCreateAdvanced())
        record->shadow.RegisterToClippingMgr(visible);
}

bool GO3dObj::CanBeDeleted() const
{
    if (!GOGameObj::CanBeDeleted())
        return false;
    // Instances read this object's source info directly, so the owner must outlast them.
    if (!IsInstance() && ownSourceInfo && ownSourceInfo->instanceCount != 0)
        return false;
    const ANAnimationHandler* handler = GetAnimHandlerInstancePtr();
    // Attachment to a cutscene is enough to block deletion, whether or not it is playing.
    return !(handler && handler->mpCutSceneObject);
}

void GO3dObj::Init()
{
    GeometriesLoaded();
    GOGameObj::Init();
}

// ---- Auxiliary geometries and children ----

int GO3dObj::AddAuxGeometry(RZGeometry* geometry)
{
    GO3dObjSourceInfo* info = GetSourceInfo();
    // An instance is refused because its slots belong to the source and a change would show on
    // every object sharing them.
    if (!info || info != ownSourceInfo)
        return -1;
    // Only existing empty slots are used; the list does not grow, and slot 0 is reserved for the
    // main geometry. The null hierarchy has no effect on slots above 0.
    for (unsigned slot = 1; slot < info->geomCount; ++slot) {
        if (!info->geomInfos[slot].geometry)
            return AllocateGeometryHierarchy(geometry, nullptr, slot) ? static_cast<int>(slot) : -1;
    }
    return -1;
}

bool GO3dObj::RemoveAuxGeometry(unsigned slot)
{
    if (slot == 0 || !sourceInfo || slot >= sourceInfo->geomCount || !sourceInfo->geomInfos[slot].geometry)
        return false;
    GO3dObjImp::GeometryUnloaded(slot);
    // For an instance only the platform state of the slot is dropped; the shared geometry stays
    // with its owner.
    if (ownSourceInfo && sourceInfo == ownSourceInfo)
        ReleaseSlotGeometry(slot);
    return true;
}

int GO3dObj::CreateDynamicMesh(unsigned, unsigned, unsigned)
{
    return -1;
}

void GO3dObj::FreeDynamicMeshes(unsigned) {}

// Children always hang by bone index: their world matrix follows the bone's
// world matrix, whatever the object's hierarchy becomes.
void GO3dObj::AddChild(GOGameObj* child, unsigned bone)
{
    // Hanging an object from itself or from its own descendant would close a loop in the tree, so
    // it is refused along with a bone the object does not have.
    if (!child || bone >= GetBoneCount() || IsSelfOrAncestor(child))
        return;
    if (child->parent == this && child->parentBone == bone)
        return;
    // The child leaves its old parent before the new bone and matrix are written, so the leaving
    // cannot overwrite them.
    if (child->parent)
        child->LeaveParent(false);
    child->parentBone = static_cast<uint8_t>(bone);
    child->parentMatrix = &worldMatrix;
    AddGOChild(child);
    // Runs after bone, matrix and link are set, as the new frame depends on them; the physic body
    // is then reset to the resulting position.
    child->UpdateFrame();
    if (child->physicBody)
        child->physicBody->ResetTransform();
    child->Update2SoundPos(false);
}
