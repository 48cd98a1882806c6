/*
 * Carries animation calls on 3D objects to their handlers. Between AnimUpdateStart and
 * AnimUpdateEnd, calls on objects in the update list are recorded on mStack instead, and
 * APICallbackAnim later replays them through the same public methods. Slots stopped in that span
 * are parked too, and are stopped and deleted before the replay begins. The manager also owns the
 * built-in trees that the voice-over and cutscene wrappers are made from, caches procedural
 * resources on first use, and runs the registry that turns a tree handle into a tree or, once that
 * tree is gone, into null.
 */
#include "Engine/Animation/ANAnimationMgr.h"

#include <cstdio>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANCutSceneObject.h"
#include "Engine/Animation/ANCutsceneMgr.h"
#include "Engine/Animation/CutSceneObjectStop_MsgDataIntern.h"
#include "Engine/Animation/ANOperationFastAccess.h"
#include "Engine/Animation/ANOperationNode.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTransitionRecords.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANBlender.h"
#include "Engine/Animation/TreeStruct/ANTree.h"
#include "Engine/GECallTrace.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZAnimProc.h"
#include "Engine/Resources/RZAnimTree.h"
#include "Engine/Resources/RZResourceMgrBC.h"

namespace {

// The serial changes each time the entry is freed, so a handle kept from an earlier tree no longer
// matches.
struct TreeEntry {
    uint32_t muiSerial;
    ANTree* mpTree;
};

// The tree registry: main thread only.
TreeEntry sTrees[ANAnimationMgr::kTreeEntries];
// TreeRegister relies on this count to know that its search for an empty entry will end, so it
// must move in step with the mpTree pointers.
uint32_t suiFreeTrees = ANAnimationMgr::kTreeEntries;
uint32_t suiNextTree = 0;

constexpr uint32_t kSerialMask = 0xFFFF;
constexpr unsigned int kEntryShift = 16;
// Wrapping an index with this mask works only while kTreeEntries is a power of two.
constexpr uint32_t kEntryMask = ANAnimationMgr::kTreeEntries - 1;
// 3D-object flags of objects without a handler of their own.
constexpr uint32_t kNoOwnHandler = 0x4 | 0x4000000;
constexpr uint32_t kRecordHeaderBytes = sizeof(AnimRecordHeader);
// Blender mode words.
constexpr uint32_t kBlendModeBits = 0xE00000;
constexpr uint32_t kMoveBits = 0xFF00;

const RZAnimTree::TreeBuilder kDefaultBuilders[ANAnimationMgr::kDefaultTrees] = {{{1, 2, 2}}, {{1, 2}}};
const uint32_t kDefaultTreeFlags[ANAnimationMgr::kDefaultTrees] = {1, 2};

// The table index of a procedural type, -1 for types without one.
int ProcIndex(AnimationType_e type)
{
    // Two separate type ranges share one table. The second is placed from index 10 on, so
    // ANIMTYPE_PROC_USER gives 10 and the type after it 11; the first range must therefore stay
    // within indices 0 to 9.
    if (type >= ANIMTYPE_PROC_BONE_TRACK && type <= 13)
        return type - ANIMTYPE_PROC_BONE_TRACK;
    if (type >= ANIMTYPE_PROC_USER && type <= ANIMTYPE_PROC_TRANSITION_AUTO)
        return type - ANIMTYPE_PROC_USER + 10;
    return -1;
}

// The caller's array a transition record points to: copied with the
// record, since it need not outlive the update.
struct RecordArray {
    const void* mpData = nullptr;
    size_t muiBytes = 0;
    uint32_t muiCount = 0;
};

// Both the tag and the exact size must match before the record is cast, so a record of another
// length is never read as a transition. A null array pointer gives an empty result whatever count
// the record states, and RepointArray then expects no copy.
RecordArray ArrayOf(const AnimRecordHeader* record)
{
    RecordArray array;
    if (record->muiTag == ANRecordTag::kProcTransitionBone && record->muiSize == sizeof(AnimCueProcTransitionBone)) {
        const auto* bone = reinterpret_cast<const AnimCueProcTransitionBone*>(record);
        array = {bone->mpBones, bone->muiBoneCount * sizeof(AnimTransBone), bone->muiBoneCount};
    } else if (record->muiTag == ANRecordTag::kProcTransition && record->muiSize == sizeof(AnimCueProcTransition)) {
        const auto* frozen = reinterpret_cast<const AnimCueProcTransition*>(record);
        array = {frozen->mpBones, frozen->muiBoneCount * sizeof(uint32_t), frozen->muiBoneCount};
    }
    if (array.mpData == nullptr)
        array = {};
    return array;
}

// Points a replayed transition record at its array's copy; false when the
// array was left out for want of room, so the record must not be played.
bool RepointArray(ANOperationNode& node)
{
    // In a replayed record mpBones still holds the caller's old address. It is only compared with
    // null here and is replaced before the record is played.
    auto* record = static_cast<AnimRecordHeader*>(node.mpParams);
    if (ArrayOf(record).muiCount == 0)
        return true;
    if (node.mpArray == nullptr)
        return false;
    if (record->muiTag == ANRecordTag::kProcTransitionBone)
        reinterpret_cast<AnimCueProcTransitionBone*>(record)->mpBones = static_cast<const AnimTransBone*>(node.mpArray);
    else
        reinterpret_cast<AnimCueProcTransition*>(record)->mpBones = static_cast<const uint32_t*>(node.mpArray);
    return true;
}

bool IsSelector(const AnimRecordHeader* record)
{
    return record != nullptr &&
           (record->muiTag == ANRecordTag::kCueGet || record->muiTag == ANRecordTag::kBlenderGet);
}

// The object a cue or blender is looked for on, with its handler.
struct Target {
    ANAnimationHandler* mpHandler = nullptr;
    ANOperationFastAccess mAccess;
};

// The handler is written to target even when the cue is not found, so only the return value tells
// success. Callers that go on to use mpSlot pass needSlot as true and do not test the slot
// themselves.
ANAnimCue* FindCue(GO3dObjBC* obj, const AnimCueGetParams& get, bool needSlot, Target& target)
{
    target.mpHandler = ANAnimationMgr::ValidateAnimHandler(obj, true, true);
    if (target.mpHandler == nullptr)
        return nullptr;
    return target.mpHandler->ValidateAnimCue(get, target.mAccess, needSlot, false);
}

ANBlender* FindBlender(GO3dObjBC* obj, const BlenderGetParams& get, Target& target)
{
    target.mpHandler = ANAnimationMgr::ValidateAnimHandler(obj, true, true);
    if (target.mpHandler == nullptr)
        return nullptr;
    return target.mpHandler->ValidateBlender(get, target.mAccess);
}

// The tree the found cue belongs to.
ANTree* OwnerTree(const Target& target)
{
    if (target.mAccess.muiTree == target.mpHandler->muiHandle)
        return target.mpHandler;
    return ANAnimationMgr::TreeGetFromHandle(target.mAccess.muiTree);
}

// The first 3D object of a handle.
GO3dObjBC* First3dObj(GameObjHandle handle, GetObjParams* params)
{
    if (gpGameObjMgrPtr == nullptr)
        return nullptr;
    return static_cast<GO3dObjBC*>(gpGameObjMgrPtr->GetObj(handle, params, nullptr, GAMEOBJ_3DOBJ, false, false));
}

} // namespace

ANAnimationMgr::ANAnimationMgr()
{
    GECallTrace::Record("ANAnimationMgr::ANAnimationMgr");
}

ANAnimationMgr::~ANAnimationMgr()
{
    GECallTrace::Record("ANAnimationMgr::~ANAnimationMgr");
    for (RZAnimTree*& tree : mapDefaultTrees) {
        if (tree == nullptr)
            continue;
        // Gives back the reference taken with Get in Init before the tree is deleted.
        tree->Release();
        delete tree;
        tree = nullptr;
    }
    for (RZResource*& resource : mapProcResources) {
        if (resource == nullptr)
            continue;
        resource->Release();
        delete resource;
        resource = nullptr;
    }
    // The stop records' pages live in the main heap: they must not outlive
    // the manager that set them up (a later engine would walk freed pages).
    CutSceneObjectStop_MsgDataIntern::StaticRelease();
}

bool ANAnimationMgr::Init()
{
    GECallTrace::Record("ANAnimationMgr::Init");
    for (unsigned int i = 0; i < kDefaultTrees; ++i) {
        RZResource* resource = RZResourceMgrBC::CreateResource(CM_RESOURCE_ANIM_TREE, RZResource::kUnnamed);
        auto* tree = static_cast<RZAnimTree*>(resource);
        if (tree == nullptr)
            return false;
        // Stored before the steps that can fail, so the destructor still finds and frees the tree
        // when Init returns false.
        mapDefaultTrees[i] = tree;
        // Slots playing a built-in tree are told apart by a valid handle.
        tree->SetHandle(RZResourceMgrBC::TakeHandle(tree));
        tree->Get();
        if (tree->InitializeFromBuilder(kDefaultBuilders[i]) == 0)
            return false;
        tree->SetTreeFlags(kDefaultTreeFlags[i]);
    }
    CutSceneObjectStop_MsgDataIntern::StaticInit();
    return true;
}

// ---- Frame bracket ----

void ANAnimationMgr::AnimUpdateStart(float dt)
{
    // The cutscene manager runs before recording is turned on; its PostUpdate has the mirrored
    // place, after the replay in AnimUpdateEnd.
    if (gpCutsceneMgrPtr != nullptr)
        gpCutsceneMgrPtr->Update(dt);
    mStack.TurnOn(kOperations, kOperationData);
    mpDeferredSlots =
        static_cast<DeferredSlot*>(MTThreadMgr::GetWorkBuffer().Get(kDeferredSlots * sizeof(DeferredSlot)));
    // Zero opens the parking of stopped slots, so it comes last, when the block is already in
    // place. Outside the bracket the count is -1 and StopAnim acts at once.
    miDeferredCount.store(0);
}

void ANAnimationMgr::AnimUpdateEnd()
{
    // One atomic step reads the count and closes the parking. Stops made while the parked slots
    // are taken down, or during the replay, therefore act at once instead of being added to a list
    // that is already being emptied.
    const int32_t count = miDeferredCount.exchange(-1);
    DeleteDeferredSlots(count);
    MTThreadMgr::GetWorkBuffer().Free(kDeferredSlots * sizeof(DeferredSlot), mpDeferredSlots);
    mpDeferredSlots = nullptr;
    // Hands the recorded calls to APICallbackAnim. The parked slots are gone by then, so replayed
    // calls do not meet them.
    mStack.TurnOff(&ANAnimationMgr::APICallbackAnim);
    if (gpCutsceneMgrPtr != nullptr)
        gpCutsceneMgrPtr->PostUpdate();
}

void ANAnimationMgr::DeleteDeferredSlots(int32_t count)
{
    // StopAnim goes on counting after the block is full, so the count can exceed the entries
    // written. If the block held 4 slots and 6 were stopped, the count would be 6, with 4 slots in
    // the block and 2 in the overflow list.
    uint32_t inBlock = count < static_cast<int32_t>(kDeferredSlots) ? static_cast<uint32_t>(count) : kDeferredSlots;
    // A negative count means parking was never opened, and the cast above would have turned it
    // into a huge number; zero skips the block.
    if (count < 0 || mpDeferredSlots == nullptr)
        inBlock = 0;
    for (uint32_t i = 0; i < inBlock; ++i) {
        // Stop needs the handler it was parked with, so a handler must outlive the bracket in
        // which it stopped a slot.
        mpDeferredSlots[i].mpSlot->Stop(*mpDeferredSlots[i].mpHandler);
        delete mpDeferredSlots[i].mpSlot;
    }
    BUScopedLock lock(mOverflowCS);
    for (unsigned int i = 0; i < mOverflowSlots.GetCount(); ++i) {
        mOverflowSlots[i].mpSlot->Stop(*mOverflowSlots[i].mpHandler);
        delete mOverflowSlots[i].mpSlot;
    }
    mOverflowSlots.SetCount(0);
}

// Takes over the slot: it is stopped and deleted either here or in DeleteDeferredSlots, and the
// caller must not use it afterwards.
void ANAnimationMgr::StopAnim(ANAnimationHandler& handler, ANAnimSlot* slot)
{
    if (slot == nullptr)
        return;
    // fetch_add gives each caller an index of its own, so entries of the block can be filled
    // without a lock.
    const int32_t index = miDeferredCount.load() < 0 ? -1 : miDeferredCount.fetch_add(1);
    if (index < 0) {
        slot->Stop(handler);
        delete slot;
        return;
    }
    if (index < static_cast<int32_t>(kDeferredSlots) && mpDeferredSlots != nullptr) {
        mpDeferredSlots[index] = {slot, &handler};
        return;
    }
    // Past the block the slot waits in a list of its own; it must not go
    // while the walk may still reach it.
    BUScopedLock lock(mOverflowCS);
    const unsigned int n = mOverflowSlots.GetCount();
    mOverflowSlots.SetCount(n + 1);
    // The count is read back to see whether the list really grew; if it did not, writing entry n
    // would go past its end.
    if (mOverflowSlots.GetCount() == n + 1) {
        mOverflowSlots[n] = {slot, &handler};
        return;
    }
    std::fprintf(stderr, "ANAnimationMgr: no room to defer a stopped slot; it stops now\n");
    slot->Stop(handler);
    delete slot;
}

// ---- Deferral ----

bool ANAnimationMgr::Defers(const GO3dObjBC* obj)
{
    return (obj->flags & kInUpdateList) != 0 && mStack.OperationCheck();
}

// Packs one call into a node and returns whether it was recorded. The selector is taken apart into
// plain fields, and the parameter record and its array are handed to the stack as bytes to copy.
bool ANAnimationMgr::OperationAdd(GO3dObjBC* obj, uint8_t code, const AnimRecordHeader* selector,
                                  unsigned int intArg, float floatArg, const AnimRecordHeader* params)
{
    ANOperationNode node;
    node.mucCode = code;
    node.muiIntArg = intArg;
    node.mfFloatArg = floatArg;
    // The object is kept by handle and not by pointer, so the replay can notice that it has gone
    // in the meantime.
    node.muiObject = obj->GetHandle();
    if (IsSelector(selector)) {
        // Both selector records share their layout.
        const auto* get = reinterpret_cast<const AnimCueGetParams*>(selector);
        node.muiSelectorTag = get->mHeader.muiTag;
        node.muiSelectorTree = get->muiTree;
        node.muiSelectorName = get->muiNameCRC;
    }
    // The inertia record points at the caller's arrays, which would not
    // outlive the update.
    if (params != nullptr && params->muiTag == ANRecordTag::kProcInertia)
        return false;
    bool added = false;
    if (params == nullptr) {
        added = mStack.Add(node, nullptr, 0, nullptr, 0);
    } else {
        // A record of impossible size is kept as a node without its copy,
        // which the replay then skips.
        const uint32_t size = params->muiSize;
        // The size comes from the record itself and decides how much is copied. It must cover at
        // least the header and at most kOperationData, or neither the record nor its array is read
        // any further.
        const bool sane = size >= kRecordHeaderBytes && size <= kOperationData;
        const RecordArray array = sane ? ArrayOf(params) : RecordArray();
        added = mStack.Add(node, sane ? params : nullptr, sane ? size : 0, array.mpData, array.muiBytes);
        if (added && !sane)
            std::fprintf(stderr, "ANAnimationMgr: a parameter record of %u bytes is not recorded\n", size);
    }
    if (!added)
        std::fprintf(stderr, "ANAnimationMgr: more than %u animation calls in one update; call %u dropped\n",
                     kOperations, code);
    return added;
}

// Replayed after the update, when every call acts at once.
void ANAnimationMgr::APICallbackAnim(ANOperationNode* node)
{
    ANAnimationMgr* mgr = gpAnimationMgrPtr;
    GOGameObj* object = GOGameObjMgrBC::ResolveHandle(node->muiObject, false);
    if (mgr == nullptr || object == nullptr || object->type != GAMEOBJ_3DOBJ)
        return;
    auto* obj = static_cast<GO3dObjBC*>(object);
    AnimCueGetParams cue;
    BlenderGetParams blender;
    // A node recorded without a selector leaves both at these values. For the others only the
    // selector matching the tag is filled in.
    cue.muiTree = blender.muiTree = kNoTreeHandle;
    cue.muiNameCRC = blender.muiNameCRC = kNoTreeHandle;
    if (node->muiSelectorTag == ANRecordTag::kCueGet) {
        cue.muiTree = node->muiSelectorTree;
        cue.muiNameCRC = node->muiSelectorName;
    } else if (node->muiSelectorTag == ANRecordTag::kBlenderGet) {
        blender.muiTree = node->muiSelectorTree;
        blender.muiNameCRC = node->muiSelectorName;
    }
    void* params = node->mpParams;
    // These four calls take their input from a record, so they cannot run without one. The rest
    // need only the integer or float kept in the node.
    const bool needsRecord = node->mucCode == ANOP_ANIM_CUE_PLAY || node->mucCode == ANOP_BLENDER_SET_FADE ||
                             node->mucCode == ANOP_ANIM_CUE_SET_ADD_FADE ||
                             node->mucCode == ANOP_ANIM_CUE_UPDATE_TARGET;
    if (needsRecord && (params == nullptr || !RepointArray(*node))) {
        std::fprintf(stderr, "ANAnimationMgr: call %u replayed without its record; skipped\n", node->mucCode);
        return;
    }
    // Each case goes through the public method again, so the handler and the cue or blender are
    // looked up afresh, and a target that vanished since the recording is simply passed over.
    // Return values are dropped, as the original caller has already been answered.
    switch (node->mucCode) {
    case ANOP_TREE_INITIALIZE_FROM_RESOURCE_ID:
        mgr->TreeInitializeFromResourceID(obj, node->muiIntArg);
        break;
    case ANOP_ANIM_CUE_PLAY:
        mgr->AnimCuePlay(obj, cue, static_cast<AnimCuePlayParams*>(params));
        break;
    case ANOP_ANIM_CUE_STOP:
        mgr->AnimCueStop(obj, cue);
        break;
    case ANOP_ANIM_CUE_PAUSE:
        mgr->AnimCuePause(obj, cue, node->muiIntArg != 0);
        break;
    case ANOP_ANIM_CUE_SET_ADD_FACTOR:
        mgr->AnimCueSetAddFactor(obj, cue, node->mfFloatArg);
        break;
    case ANOP_ANIM_CUE_SET_TIME:
        mgr->AnimCueSetTime(obj, cue, node->mfFloatArg);
        break;
    case ANOP_ANIM_CUE_SET_SPEED:
        mgr->AnimCueSetSpeed(obj, cue, node->mfFloatArg);
        break;
    case ANOP_BLENDER_SET_UPDATE_CHILDREN:
        mgr->BlenderSetUpdateChildren(obj, blender, node->muiIntArg);
        break;
    case ANOP_BLENDER_SET_MOVE_CHILDREN:
        mgr->BlenderSetMoveChildren(obj, blender, node->muiIntArg);
        break;
    case ANOP_BLENDER_SET_BLEND_MODE:
        mgr->BlenderSetBlendMode(obj, blender, node->muiIntArg);
        break;
    case ANOP_BLENDER_SET_FADE:
        mgr->BlenderSetFade(obj, blender, static_cast<BlenderFadeParams*>(params));
        break;
    case ANOP_ANIM_CUE_SET_ADD_FADE:
        mgr->AnimCueSetAddFade(obj, cue, static_cast<AnimFade*>(params));
        break;
    case ANOP_ANIM_CUE_CHANGE_FLAGS:
        mgr->AnimCueChangeFlags(obj, cue, node->muiIntArg);
        break;
    case ANOP_ANIM_CUE_UPDATE_TARGET:
        // The count is 1 because AnimCueUpdateTarget records only calls with a single record.
        mgr->AnimCueUpdateTarget(obj, cue, static_cast<const AnimCuePlayParams*>(params), 1);
        break;
    case ANOP_ANIM_CUE_ALL_STOP:
        mgr->AnimCueAllStop(obj, cue);
        break;
    case ANOP_ANIM_CUE_ALL_SET_SPEED:
        mgr->AnimCueAllSetSpeed(obj, cue, node->mfFloatArg);
        break;
    default:
        break;
    }
}

// ---- Registry ----

void ANAnimationMgr::TreeRegister(ANTree* tree)
{
    if (suiFreeTrees == 0) {
        // With the table full the tree still gets a handle, but 0 resolves to null, because the
        // serials given out start at 1. Unregistering such a tree leaves the table and the free
        // count alone.
        tree->muiHandle = 0;
        return;
    }
    uint32_t entry = suiNextTree;
    // This ends because suiFreeTrees was not zero, so at least one entry is empty.
    while (sTrees[entry].mpTree != nullptr)
        entry = (entry + 1) & kEntryMask;
    TreeEntry& slot = sTrees[entry];
    // An entry that was never used still has serial 0 from its static initialisation.
    if (slot.muiSerial == 0)
        slot.muiSerial = 1;
    slot.mpTree = tree;
    suiNextTree = (entry + 1) & kEntryMask;
    --suiFreeTrees;
    // The index goes into the upper bits and the serial into the lower 16: entry 5 with serial 3
    // gives 0x50003.
    tree->muiHandle = slot.muiSerial | entry << kEntryShift;
}

void ANAnimationMgr::TreeUnregister(ANTree* tree)
{
    const uint32_t handle = tree->muiHandle;
    // Cleared first, so a second call for the same tree returns at the next check.
    tree->muiHandle = kNoTreeHandle;
    if (handle == kNoTreeHandle || handle > kMaxTreeHandle)
        return;
    const uint32_t entry = handle >> kEntryShift;
    TreeEntry& slot = sTrees[entry];
    // The entry must still belong to this very tree; otherwise a stale handle would free an entry
    // that another tree has taken over.
    if (slot.muiSerial != (handle & kSerialMask) || slot.mpTree != tree)
        return;
    // Moving the serial on makes old handles fail: after entry 5 is freed at serial 3, 0x50003 no
    // longer matches serial 4. From 0xFFFF it goes back to 1, leaving out 0.
    slot.muiSerial = slot.muiSerial == kSerialMask ? 1 : slot.muiSerial + 1;
    slot.mpTree = nullptr;
    // The next search starts at the entry just freed, so it finds room at its first step.
    suiNextTree = entry;
    ++suiFreeTrees;
    BU_ASSERT(suiFreeTrees <= kTreeEntries, "tree registry freed more entries than it has");
}

ANTree* ANAnimationMgr::TreeGetFromHandle(uint32_t handle)
{
    // The bound keeps the index taken from the upper bits inside sTrees.
    if (handle > kMaxTreeHandle)
        return nullptr;
    const TreeEntry& slot = sTrees[handle >> kEntryShift];
    return slot.muiSerial == (handle & kSerialMask) ? slot.mpTree : nullptr;
}

// With needTree set, a handler that has no tree resource yet counts as missing.
// TreeInitializeFromResourceID passes false, since it is the call that gives the handler its tree.
ANAnimationHandler* ANAnimationMgr::ValidateAnimHandler(GO3dObjBC* obj, bool needTree, bool)
{
    if (obj == nullptr || (obj->flags3d & kNoOwnHandler) != 0)
        return nullptr;
    ANAnimationHandler* handler = obj->GetAnimHandlerInstancePtr();
    if (handler == nullptr || (needTree && handler->GetResource() == nullptr))
        return nullptr;
    return handler;
}

// Creates the resource the first time its type is asked for and takes one reference, which the
// manager holds until its destructor. Callers get a shared pointer and must not delete it.
RZResource* ANAnimationMgr::GetAnimProcRes(AnimationType_e type)
{
    const int index = ProcIndex(type);
    if (index < 0)
        return nullptr;
    RZResource*& slot = mapProcResources[index];
    if (slot == nullptr) {
        slot = new RZAnimProc(type);
        if (slot != nullptr)
            slot->Get();
    }
    return slot;
}

// ---- API ----

ANAnimCue* ANAnimationMgr::AnimCueGet(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get,
                                      bool needSlot)
{
    Target target;
    // Lookups are not recorded: during an update they show the state before the waiting calls have
    // been replayed.
    return FindCue(First3dObj(handle, params), get, needSlot, target);
}

ANBlender* ANAnimationMgr::BlenderGet(GameObjHandle handle, GetObjParams* params, const BlenderGetParams& get)
{
    Target target;
    return FindBlender(First3dObj(handle, params), get, target);
}

int ANAnimationMgr::AnimCuePlay(GO3dObjBC* obj, const AnimCueGetParams& get, AnimCuePlayParams* params)
{
    return AnimCuePlayProc(obj, get, params, 1);
}

// Returns -1 both on failure and when the call was only recorded, so during an update the result
// does not tell the two apart.
int ANAnimationMgr::AnimCuePlayProc(GO3dObjBC* obj, const AnimCueGetParams& get, AnimCuePlayParams* params,
                                    unsigned int count)
{
    if (ValidateAnimHandler(obj, true, true) == nullptr || params == nullptr)
        return -1;
    if (Defers(obj)) {
        // OperationAdd copies one record, so only a call with a single one can be put off until
        // the replay.
        if (count == 1)
            OperationAdd(obj, ANOP_ANIM_CUE_PLAY, &get.mHeader, 0, 0.0f, &params->mHeader);
        return -1;
    }
    Target target;
    if (FindCue(obj, get, false, target) == nullptr)
        return -1;
    // New animation lets go of a cutscene's held last frame, which blends out.
    ANCutSceneObject* held = target.mpHandler->mpCutSceneObject;
    if (held != nullptr && held->PauseLastFrame(false) != 0)
        params->mfTransitionTime = 0.0f;
    return target.mpHandler->AnimCuePlay(&target.mAccess, params, count);
}

void ANAnimationMgr::AnimCueStop(GO3dObjBC* obj, const AnimCueGetParams& get)
{
    if (ValidateAnimHandler(obj, true, true) == nullptr)
        return;
    if (Defers(obj)) {
        OperationAdd(obj, ANOP_ANIM_CUE_STOP, &get.mHeader, 0, 0.0f, nullptr);
        return;
    }
    Target target;
    // needSlot is false, so a cue that has nothing playing is found as well.
    if (ANAnimCue* cue = FindCue(obj, get, false, target))
        cue->Stop(*target.mpHandler, true);
}

void ANAnimationMgr::AnimCuePause(GO3dObjBC* obj, const AnimCueGetParams& get, bool pause)
{
    if (ValidateAnimHandler(obj, true, true) == nullptr)
        return;
    if (Defers(obj)) {
        OperationAdd(obj, ANOP_ANIM_CUE_PAUSE, &get.mHeader, pause ? 1 : 0, 0.0f, nullptr);
        return;
    }
    Target target;
    // The slot is required here because the pause is simply its state byte; resuming sets it to
    // playing, whatever state it had before.
    if (ANAnimCue* cue = FindCue(obj, get, true, target))
        cue->mpSlot->mucState = pause ? ANAnimSlot::kStateHeld : ANAnimSlot::kStatePlaying;
}

void ANAnimationMgr::AnimCueAllStop(GO3dObjBC* obj, const AnimCueGetParams& get)
{
    ANAnimationHandler* handler = ValidateAnimHandler(obj, true, true);
    if (handler == nullptr)
        return;
    if (Defers(obj)) {
        OperationAdd(obj, ANOP_ANIM_CUE_ALL_STOP, &get.mHeader, 0, 0.0f, nullptr);
        return;
    }
    // Passes the selector on to the handler without resolving it to one cue first, as the call may
    // concern several.
    handler->AnimCueAllStop(get);
}

void ANAnimationMgr::AnimCueSetTime(GO3dObjBC* obj, const AnimCueGetParams& get, float time)
{
    if (ValidateAnimHandler(obj, true, true) == nullptr)
        return;
    if (Defers(obj)) {
        OperationAdd(obj, ANOP_ANIM_CUE_SET_TIME, &get.mHeader, 0, time, nullptr);
        return;
    }
    Target target;
    if (ANAnimCue* cue = FindCue(obj, get, true, target)) {
        // Setting a time also switches the handler's animation on, which the pause, speed, factor
        // and flag calls do not do.
        target.mpHandler->muiFlags |= ANAnimationHandler::kFlagAnimationEnabled;
        cue->mpSlot->SetTime(time);
    }
}

// Returns the speed now in force, which validation may have made different from the one asked for.
// A result of 0 can also mean that no cue was found or that the call was recorded for later.
float ANAnimationMgr::AnimCueSetSpeed(GO3dObjBC* obj, const AnimCueGetParams& get, float speed)
{
    if (ValidateAnimHandler(obj, true, true) == nullptr)
        return 0.0f;
    if (Defers(obj)) {
        OperationAdd(obj, ANOP_ANIM_CUE_SET_SPEED, &get.mHeader, 0, speed, nullptr);
        return 0.0f;
    }
    Target target;
    ANAnimCue* cue = FindCue(obj, get, true, target);
    if (cue == nullptr)
        return 0.0f;
    cue->mpSlot->mfSpeed = ANValidation::ValidateSpeed(speed, cue->mpSlot->mfSpeed);
    return cue->mpSlot->mfSpeed;
}

float ANAnimationMgr::AnimCueSetAddFactor(GO3dObjBC* obj, const AnimCueGetParams& get, float factor)
{
    if (ValidateAnimHandler(obj, true, true) == nullptr)
        return 0.0f;
    if (Defers(obj)) {
        OperationAdd(obj, ANOP_ANIM_CUE_SET_ADD_FACTOR, &get.mHeader, 0, factor, nullptr);
        return 0.0f;
    }
    Target target;
    ANAnimCue* cue = FindCue(obj, get, true, target);
    if (cue == nullptr)
        return 0.0f;
    // The current weight is passed along with the requested factor, and the stored result is what
    // the caller gets back.
    cue->mpSlot->mfWeight = ANValidation::ValidateAdditiveFactor(factor, cue->mpSlot->mfWeight);
    return cue->mpSlot->mfWeight;
}

float ANAnimationMgr::AnimCueAllSetSpeed(GO3dObjBC* obj, const AnimCueGetParams& get, float speed)
{
    ANAnimationHandler* handler = ValidateAnimHandler(obj, true, true);
    if (handler == nullptr)
        return 0.0f;
    if (Defers(obj)) {
        OperationAdd(obj, ANOP_ANIM_CUE_ALL_SET_SPEED, &get.mHeader, 0, speed, nullptr);
        return 0.0f;
    }
    return handler->AnimCueAllSetSpeed(get, speed);
}

void ANAnimationMgr::AnimCueChangeFlags(GO3dObjBC* obj, const AnimCueGetParams& get, unsigned int flags)
{
    if (ValidateAnimHandler(obj, true, true) == nullptr)
        return;
    if (Defers(obj)) {
        OperationAdd(obj, ANOP_ANIM_CUE_CHANGE_FLAGS, &get.mHeader, flags, 0.0f, nullptr);
        return;
    }
    Target target;
    // Replaces the slot's whole flag word, so bits missing from flags are lost and callers must
    // pass the complete set.
    if (ANAnimCue* cue = FindCue(obj, get, true, target))
        cue->mpSlot->muiFlags = ANValidation::ValidateAnimFlags(flags);
}

void ANAnimationMgr::AnimCueSetAddFade(GO3dObjBC* obj, const AnimCueGetParams& get, AnimFade* fade)
{
    if (ValidateAnimHandler(obj, true, true) == nullptr || fade == nullptr)
        return;
    if (Defers(obj)) {
        OperationAdd(obj, ANOP_ANIM_CUE_SET_ADD_FADE, &get.mHeader, 0, 0.0f, &fade->mHeader);
        return;
    }
    Target target;
    // The slot is not demanded here; the handler receives the resolved access and deals with the
    // cue itself.
    if (FindCue(obj, get, false, target) != nullptr)
        target.mpHandler->AnimCueSetAddFade(&target.mAccess, fade);
}

void ANAnimationMgr::AnimCueUpdateTarget(GO3dObjBC* obj, const AnimCueGetParams& get,
                                         const AnimCuePlayParams* params, unsigned int count)
{
    if (ValidateAnimHandler(obj, true, true) == nullptr || params == nullptr)
        return;
    if (Defers(obj)) {
        if (count == 1)
            OperationAdd(obj, ANOP_ANIM_CUE_UPDATE_TARGET, &get.mHeader, 0, 0.0f, &params->mHeader);
        return;
    }
    Target target;
    // The cue may sit in a wrapper tree and not in the handler's own, so the owning tree is looked
    // up and passed along.
    if (ANAnimCue* cue = FindCue(obj, get, true, target))
        cue->AnimProcUpdateTarget(*target.mpHandler, OwnerTree(target), params, count);
}

// Returns 1 when the fade was set or was recorded. A recorded one can still come to nothing if the
// blender is gone by the time of the replay.
int ANAnimationMgr::BlenderSetFade(GO3dObjBC* obj, const BlenderGetParams& get, BlenderFadeParams* params)
{
    if (ValidateAnimHandler(obj, true, true) == nullptr || params == nullptr)
        return 0;
    if (Defers(obj))
        return OperationAdd(obj, ANOP_BLENDER_SET_FADE, &get.mHeader, 0, 0.0f, &params->mHeader) ? 1 : 0;
    Target target;
    ANBlender* blender = FindBlender(obj, get, target);
    if (blender == nullptr)
        return 0;
    blender->SetFade(*target.mpHandler, params);
    return 1;
}

int ANAnimationMgr::BlenderSetBlendMode(GO3dObjBC* obj, const BlenderGetParams& get, unsigned int mode)
{
    if (ValidateAnimHandler(obj, true, true) == nullptr)
        return 0;
    if (Defers(obj))
        return OperationAdd(obj, ANOP_BLENDER_SET_BLEND_MODE, &get.mHeader, mode, 0.0f, nullptr) ? 1 : 0;
    Target target;
    ANBlender* blender = FindBlender(obj, get, target);
    if (blender == nullptr)
        return 0;
    // Only the bits in kBlendModeBits are taken from mode. With muiMode 0x20FF03 and mode 0x400001
    // the result is 0x40FF03, so the move bits and the low byte survive.
    blender->muiMode = (blender->muiMode & ~kBlendModeBits) | (mode & kBlendModeBits);
    return 1;
}

int ANAnimationMgr::BlenderSetUpdateChildren(GO3dObjBC* obj, const BlenderGetParams& get, unsigned int mask)
{
    if (ValidateAnimHandler(obj, true, true) == nullptr)
        return 0;
    if (Defers(obj))
        return OperationAdd(obj, ANOP_BLENDER_SET_UPDATE_CHILDREN, &get.mHeader, mask, 0.0f, nullptr) ? 1 : 0;
    Target target;
    ANBlender* blender = FindBlender(obj, get, target);
    if (blender == nullptr)
        return 0;
    blender->SetUpdateChildren(*target.mpHandler, mask, false);
    return 1;
}

int ANAnimationMgr::BlenderSetMoveChildren(GO3dObjBC* obj, const BlenderGetParams& get, unsigned int mask)
{
    if (ValidateAnimHandler(obj, true, true) == nullptr)
        return 0;
    if (Defers(obj))
        return OperationAdd(obj, ANOP_BLENDER_SET_MOVE_CHILDREN, &get.mHeader, mask, 0.0f, nullptr) ? 1 : 0;
    Target target;
    ANBlender* blender = FindBlender(obj, get, target);
    if (blender == nullptr)
        return 0;
    // Only the second byte is replaced: muiMode 0x400102 with mask 0x0305 becomes 0x400302.
    // ApplyMoveChildren must follow, since storing the bits does not by itself act on the
    // children.
    blender->muiMode = (blender->muiMode & ~kMoveBits) | (mask & kMoveBits);
    blender->ApplyMoveChildren();
    return 1;
}

void ANAnimationMgr::TreeInitializeFromResourceID(GO3dObjBC* obj, ResourceHandle tree)
{
    ANAnimationHandler* handler = ValidateAnimHandler(obj, false, true);
    if (handler == nullptr || tree == kNoResourceHandle)
        return;
    if (Defers(obj)) {
        // The resource handle travels as the integer argument and there is no selector, because
        // the call concerns the whole handler and not one cue or blender.
        OperationAdd(obj, ANOP_TREE_INITIALIZE_FROM_RESOURCE_ID, nullptr, tree, 0.0f, nullptr);
        return;
    }
    handler->InitializeFromBlendTreeID(tree);
}
