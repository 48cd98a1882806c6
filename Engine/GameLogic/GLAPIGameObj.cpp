// The GameObj family's table, and its slots for handles, names, copying,
// killing and the hierarchy.
#include "Engine/GameLogic/GLAPIGameObj.h"

#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLAPIGameObjWalk.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

// Starts null; InitAPI fills mAPI and does not set this pointer.
APIGameObj* gpAPIGameObj = nullptr;

namespace {

// The type a query for no object answers.
constexpr GameObjectTypes_e kNoType = static_cast<GameObjectTypes_e>(256);
// Handles that name no object without a look-up.
constexpr GameObjHandle kNullHandle = 0;
// Objects keep no names on this platform: every name is this one.
constexpr char kEmptyName[] = "";

PKPackage* PackageAt(unsigned int index)
{
    // A missing package manager looks like a missing package, so callers need one null test for
    // both.
    return gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->GetPackage(index) : nullptr;
}

// The source's package, or the running logic's when that one is loaded, not
// on its way out and depends on the source's.
unsigned int LoadedCopyPackage(const GOGameObj& source, const GOGameObj* running)
{
    // With no logic running there is no other candidate, and with equal packages there is nothing
    // to choose.
    if (running == nullptr || running->packageIndex == source.packageIndex)
        return source.packageIndex;
    const unsigned int index = running->packageIndex;
    // PackageAt comes first because it also covers a null manager, which the next two tests
    // dereference. With the source in package 2 and the logic in 5, the copy goes to 5 only if 5
    // is loaded, has no unload mark and is a child of 2; otherwise it goes to 2.
    if (PackageAt(index) == nullptr || gpPackageMgrPtr->HasUnloadMark(index) ||
        !gpPackageMgrPtr->IsChildOf(index, source.packageIndex))
        return source.packageIndex;
    return index;
}

// The bone of a 3D parent the object hangs from, when the parent has it.
unsigned int BoneInParent(const GOGameObj& object)
{
    // The type is checked before the parent is treated as a 3D object; a parent of another type
    // has no bones to look up.
    const GO3dObjBC* model =
        object.parent != nullptr && object.parent->type == GAMEOBJ_3DOBJ ? GO3dObjBC::Of(object.parent) : nullptr;
    // Valid bones run from 0 to the count less one, so a stored index equal to the count is
    // already refused.
    if (model == nullptr || object.parentBone >= model->GetBoneCount())
        return GOGameObj::kNoBone;
    return object.parentBone;
}

// Hangs a child's copy where the child hangs: from the same bone of a 3D
// copy, placed as the child is placed; as a plain child otherwise.
void AttachCopiedChild(GOGameObj& copy, GOGameObj& childCopy, const GOGameObj& child)
{
    // This test is also what makes the cast to GO3dObj below valid. Copies of other types take the
    // child without a bone and without the placement step.
    if (copy.type != GAMEOBJ_3DOBJ) {
        copy.AddChild(&childCopy);
        return;
    }
    // Asked of the original child, which still hangs from the source; the new copy has no bone
    // yet.
    const unsigned int bone = BoneInParent(child);
    if (bone != GOGameObj::kNoBone)
        static_cast<GO3dObj&>(copy).AddChild(&childCopy, bone);
    else
        copy.AddChild(&childCopy);
    // Placed after attaching, because the matrix is the child's local one and has meaning relative
    // to its parent.
    childCopy.SetPos(child.localMatrix, true, true, false);
    childCopy.UpdateFrame();
}

// Recurses through Copy with the same flags, so kCopyChildren stays set and the whole subtree
// follows. For A with child B and grandchild C, C's copy is hung on B's copy before B's copy is
// hung on A's.
void CopyChildren(GOGameObj& source, GOGameObj& copy, unsigned int flags)
{
    for (GOGameObj* child = source.firstChild; child != nullptr; child = child->nextSibling) {
        const GameObjHandle copied = GLAPIGameObj::Copy(child->GetHandle(), nullptr, nullptr, flags);
        GOGameObj* childCopy = GLFirstGameObj(copied, nullptr);
        // A child that could not be copied is left out together with its own children; its
        // siblings are still copied.
        if (childCopy != nullptr)
            AttachCopiedChild(copy, *childCopy, *child);
    }
}

} // namespace

GameObjHandle GLAPIGameObj::Copy(GameObjHandle handle, GetObjParams* params, const BaseArgs* args, unsigned int flags)
{
    GOGameObj* source = GLFirstGameObj(handle, params);
    if (source == nullptr)
        return GOGameObj::kNoHandle;
    GOGameObj* running = GLLogicMgrBC::GetCurrentLogicOwner();
    // kCopyOption is handed to the manager as a bool, while kCopyChildren is handled below. Flags
    // of 5 ask for both.
    GOGameObj* copy =
        gpGameObjMgrPtr->Copy(source, args, LoadedCopyPackage(*source, running), true, (flags & kCopyOption) != 0);
    if (copy == nullptr)
        return GOGameObj::kNoHandle;
    const PKPackage* runningPackage = running != nullptr ? PackageAt(running->packageIndex) : nullptr;
    // A shared bit is enough to pause: a paused mask of 0x6 with a pausable mask of 0x4 pauses the
    // copy, 0x2 with 0x4 does not. Copied children pass through the same test in their own Copy
    // call.
    if (runningPackage != nullptr && (runningPackage->GetPausedMask() & copy->pausableMask) != 0)
        copy->SetPackagePaused(true);
    if (flags & kCopyChildren)
        CopyChildren(*source, *copy, flags);
    return copy->GetHandle();
}

GameObjHandle GLAPIGameObj::GetGameObj(GameObjHandle handle, GetObjParams* params)
{
    return GLHandleOf(GLFirstGameObj(handle, params));
}

GameObjHandle GLAPIGameObj::GetObjByName(const char* name)
{
    // The null test has to precede the read of the first character.
    if (name == nullptr || name[0] != kEmptyName[0])
        return GOGameObj::kNoHandle;
    // A fresh local record starts the query from its defaults, and nothing carries over to the
    // next call.
    GetObjParams everything;
    return GLHandleOf(GLFirstGameObj(GOGameObjMgrBC::kHandleQueryFirst, &everything));
}

// Null means no object was found; otherwise the pointer is to a shared constant, which the caller
// must not free or change.
const char* GLAPIGameObj::GetObjName(GameObjHandle handle, GetObjParams* params)
{
    return GLFirstGameObj(handle, params) != nullptr ? kEmptyName : nullptr;
}

void GLAPIGameObj::SetObjName(GameObjHandle handle, GetObjParams* params, char*)
{
    // The objects are walked with an empty action, and the name argument is ignored.
    GLForEachGameObj(handle, params, [](GOGameObj*) {});
}

void GLAPIGameObj::Kill(GameObjHandle handle, GetObjParams* params)
{
    GLForEachGameObj(handle, params, [](GOGameObj* object) { object->Kill(); });
}

void GLAPIGameObj::KillWithChildren(GameObjHandle handle, GetObjParams* params)
{
    GLForEachGameObj(handle, params, [](GOGameObj* object) { object->KillWithChildren(); });
}

bool GLAPIGameObj::IsKilled(GameObjHandle handle, GetObjParams* params)
{
    // Answered before any look-up, so params stays untouched for these two handles.
    if (handle == kNullHandle || handle == GOGameObj::kNoHandle)
        return true;
    const GOGameObj* object = GLFirstGameObj(handle, params);
    // An object that is already gone counts as killed, so false means that an unkilled object was
    // found.
    return object == nullptr || (object->flags & GOGameObj::kFlagKilled) != 0;
}

bool GLAPIGameObj::IsCopyAllowed()
{
    return GEEngineMgr::IsObjCopyAllowed(nullptr, false);
}

unsigned int GLAPIGameObj::GetGameObjCRC(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    return object != nullptr ? object->nameCrc : kNotFound;
}

GameObjHandle GLAPIGameObj::FindGameObjFromCRC(GameObjectTypes_e type, unsigned int nameId)
{
    // Returned as the symbolic handle, not as a resolved object, and before the manager test, so
    // it works without a manager. Whoever uses the handle later resolves it.
    if (nameId == GOGameObjMgrBC::kHandleCurrentLogic)
        return GOGameObjMgrBC::kHandleCurrentLogic;
    if (nameId == GOGameObj::kNoHandle || gpGameObjMgrPtr == nullptr)
        return GOGameObj::kNoHandle;
    return gpGameObjMgrPtr->FindGameObjFromCRC(type, nameId, false);
}

GameObjectTypes_e GLAPIGameObj::GetType(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    return object != nullptr ? object->type : kNoType;
}

GameObjHandle GLAPIGameObj::GetSourceGameObj(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    // The handle is returned as stored, without checking that the source object still exists.
    return object != nullptr ? object->sourceHandle : GOGameObj::kNoHandle;
}

GameObjHandle GLAPIGameObj::GetParent(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    return object != nullptr ? GLHandleOf(object->parent) : GOGameObj::kNoHandle;
}

void GLAPIGameObj::LeaveParent(GameObjHandle handle, GetObjParams* params)
{
    // Differs from LeaveParentResetScale just in the argument passed to LeaveParent.
    GLForEachGameObj(handle, params, [](GOGameObj* object) { object->LeaveParent(false); });
}

void GLAPIGameObj::LeaveParentResetScale(GameObjHandle handle, GetObjParams* params)
{
    GLForEachGameObj(handle, params, [](GOGameObj* object) { object->LeaveParent(true); });
}

unsigned int GLAPIGameObj::GetParentBone(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    // Goes through BoneInParent, so a stored index outside the parent's bones is reported as no
    // bone.
    return object != nullptr ? BoneInParent(*object) : GOGameObj::kNoBone;
}

GameObjHandle GLAPIGameObj::GetChild(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    return object != nullptr ? GLHandleOf(object->firstChild) : GOGameObj::kNoHandle;
}

// Calling GetChild and then GetSibling on each result visits an object's children in the order
// CopyChildren uses.
GameObjHandle GLAPIGameObj::GetSibling(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    return object != nullptr ? GLHandleOf(object->nextSibling) : GOGameObj::kNoHandle;
}

// A walk that goes on from the record's cached object starts afresh. A child
// that is the parent or one of its ancestors would close a cycle: it is
// refused before it leaves its own parent, so nothing changes.
void GLAPIGameObj::AddChild(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child,
                            GetObjParams* childParams)
{
    // Resolved once, before the children: the first object the parent handle names takes them all.
    GOGameObj* parentObject = GLFirstGameObj(parent, parentParams);
    if (parentObject == nullptr)
        return;
    if (child == GOGameObjMgrBC::kHandleQueryNextAfterCurrent && childParams != nullptr)
        childParams->mpCached = nullptr;
    GLForEachGameObj(child, childParams, [parentObject](GOGameObj* object) {
        // An existing child is skipped, so it does not leave and rejoin. If P hangs from A, adding
        // A to P stops here because A is an ancestor of P. The walk then goes on with the next
        // object.
        if (object->parent == parentObject || parentObject->IsSelfOrAncestor(object))
            return;
        if (object->parent != nullptr)
            object->LeaveParent(false);
        parentObject->AddChild(object);
        // Comes after the attach, so the sound position is taken under the new parent.
        object->Update2SoundPos(false);
    });
}

// The slot functions are static members, so their addresses fit the table's plain function
// pointers.
void GLAPIGameObj::InitAPI()
{
    mAPI.Copy = &Copy;
    mAPI.GetGameObj = &GetGameObj;
    mAPI.GetObjByName = &GetObjByName;
    mAPI.GetObjName = &GetObjName;
    mAPI.SetObjName = &SetObjName;
    mAPI.Kill = &Kill;
    mAPI.KillWithChildren = &KillWithChildren;
    mAPI.IsKilled = &IsKilled;
    mAPI.GetParent = &GetParent;
    mAPI.LeaveParent = &LeaveParent;
    mAPI.GetParentBone = &GetParentBone;
    mAPI.GetChild = &GetChild;
    mAPI.GetSibling = &GetSibling;
    mAPI.AddChild = &AddChild;
    mAPI.GetType = &GetType;
    mAPI.FindGameObjFromCRC = &FindGameObjFromCRC;
    mAPI.GetGameObjCRC = &GetGameObjCRC;
    mAPI.IsCopyAllowed = &IsCopyAllowed;
    mAPI.GetSourceGameObj = &GetSourceGameObj;
    mAPI.LeaveParentResetScale = &LeaveParentResetScale;
    // The remaining groups of slots are filled by these four helpers; a new slot belongs in the
    // helper for its group.
    InitPlacementSlots();
    InitStateSlots();
    InitTimerSlots();
    InitDataSlots();
}
