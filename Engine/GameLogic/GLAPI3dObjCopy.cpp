// CopyAndSetHierarchy of the 3dObj family: a copy of a 3D object, with
// another skeleton when one is given, and copies of its children hung from
// the same bones.
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPI3dObjWalk.h"
#include "Engine/GameLogic/GLHeldResource.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZHierarchy.h"

namespace {

constexpr uint32_t kCopyChildren = 0x1;
constexpr uint32_t kCopyOption = 0x4;

// The running logic's package when it differs from the source's and
// depends on it, else the source's.
unsigned CopyPackage(const GOGameObj& source, const GOGameObj* running)
{
    if (running != nullptr && gpPackageMgrPtr != nullptr && running->packageIndex != source.packageIndex &&
        gpPackageMgrPtr->IsChildOf(running->packageIndex, source.packageIndex))
        return running->packageIndex;
    return source.packageIndex;
}

// Pauses the copy with the running logic's package when their masks meet;
// true unless that package is still being loaded.
bool FollowRunningPackage(GOGameObj& copy, const GOGameObj* running)
{
    const PKPackage* package =
        running != nullptr && gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->GetPackage(running->packageIndex) : nullptr;
    if (package == nullptr)
        return true;
    if (package->GetPausedMask() & copy.pausableMask)
        copy.SetPackagePaused(true);
    return (package->GetState() & PKPackageBC::kStateQueued) == 0;
}

GOGameObj* CopyObject(GO3dObj& source, const BaseArgs* args, RZHierarchy* hierarchy, uint32_t flags)
{
    GOGameObj* running = GLLogicMgrBC::GetCurrentLogicOwner();
    GOGameObj* copy =
        gpGameObjMgrPtr->Copy(&source, args, CopyPackage(source, running), false, (flags & kCopyOption) != 0);
    if (copy == nullptr)
        return nullptr;
    const bool postInit = FollowRunningPackage(*copy, running);
    if (hierarchy != nullptr) {
        auto* model = static_cast<GO3dObj*>(copy);
        model->AllocateGeometryHierarchy(GO3dObj::kKeepGeometry, hierarchy, 0);
        if (model->physicBody != nullptr)
            hierarchy->InitColVolumes(model->physicBody);
    }
    copy->Init();
    if (postInit)
        copy->PostInit();
    return copy;
}

GOGameObj* CopyTree(GO3dObj& source, const BaseArgs* args, RZHierarchy* hierarchy, uint32_t flags);

// Each 3D-object child's copy hangs from the bone its source hangs from;
// other copies are plain children.
void CopyChildren(GO3dObj& source, GOGameObj& copy, uint32_t flags)
{
    for (GOGameObj* child = source.firstChild; child != nullptr; child = child->nextSibling) {
        GO3dObjBC* model = GO3dObjBC::Of(child);
        GOGameObj* childCopy =
            model != nullptr ? CopyTree(*static_cast<GO3dObj*>(model), nullptr, nullptr, flags) : nullptr;
        if (childCopy == nullptr)
            continue;
        if (child->parentBone != GOGameObj::kNoBone)
            static_cast<GO3dObj&>(copy).AddChild(childCopy, child->parentBone);
        else
            copy.AddChild(childCopy);
    }
}

GOGameObj* CopyTree(GO3dObj& source, const BaseArgs* args, RZHierarchy* hierarchy, uint32_t flags)
{
    GOGameObj* copy = CopyObject(source, args, hierarchy, flags);
    if (copy != nullptr && (flags & kCopyChildren))
        CopyChildren(source, *copy, flags);
    return copy;
}

GameObjHandle CopyAndSetHierarchy(GameObjHandle handle, GetObjParams* params, const BaseArgs* args,
                                  ResourceHandle hierarchy, uint32_t flags)
{
    GO3dObj* source = GLFirst3dObj(handle, params);
    if (source == nullptr)
        return kNoGameObjHandle;
    const GLHeldResource skeleton(hierarchy, CM_RESOURCE_HIERARCHY);
    GOGameObj* copy = CopyTree(*source, args, skeleton.As<RZHierarchy>(), flags);
    return copy != nullptr ? copy->GetHandle() : kNoGameObjHandle;
}

} // namespace

void GLAPI3dObj::InitCopySlots()
{
    mAPI.CopyAndSetHierarchy = &CopyAndSetHierarchy;
}
