/*
 * Runs one frame of logic by walking the registered instances between BeginWalk and EndWalk. An
 * instance first goes through its pending state transition, then its states run if ShouldUpdate
 * agrees and supplies the step. The drop list lives in the thread's work buffer, so it is freed
 * only after EndWalk.
 */
#include "Engine/GameLogic/3ds/GLLogicMgrImp.h"

#include "Engine/GEEngineMgrBC.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

namespace {

constexpr uint32_t kNoCachedPackage = 0xFFFFFFFF;
constexpr uint32_t kDropListBytes = GLLogicMgrBC::kDropListCapacity * sizeof(GLLogicInstance*);

} // namespace

GLLogicMgrImp::GLLogicMgrImp()
{
    PublishFamilies(true);
}

void GLLogicMgrImp::Update(float dt)
{
    MMWorkBuffer& work = MTThreadMgr::GetThreadData()->mWorkBuffer;
    auto** dropList = static_cast<GLLogicInstance**>(work.Get(kDropListBytes));
    const GEEngineMgrBC* engine = GetEngine();
    FrameWalk walk{dt, engine != nullptr ? engine->GetTimeScale() : 1.0f, kNoCachedPackage, 1.0f};
    BeginWalk(dropList, kDropListCapacity);
    while (GLLogicInstance* instance = TakeNextInWalk())
        UpdateInstance(*instance, walk);
    EndWalk();
    work.Free(kDropListBytes, dropList);
}

void GLLogicMgrImp::UpdateInstance(GLLogicInstance& instance, FrameWalk& walk)
{
    if (instance.HasFlags(GLLogicInstance::kFlagModuleInactive | GLLogicInstance::kFlagKilled) ||
        !instance.HasFlags(GLLogicInstance::kFlagInitialised) ||
        !GLLogicInstance::IsObjActiveAndRegistered(instance.GetOwner()))
        return;
    if (instance.HasFlags(GLLogicInstance::kFlagStateChangePending)) {
        // Cleared before the transition runs, so a change requested during it stays pending for
        // the next frame.
        instance.RemoveFlags(GLLogicInstance::kFlagStateChangePending);
        instance.HandleStateTransition();
        instance.UpdateHandlerFlags();
        // The transition may have deactivated or unregistered the owner, so the earlier test is
        // repeated.
        if (!GLLogicInstance::IsObjActiveAndRegistered(instance.GetOwner()))
            return;
    }
    // Still runs this frame.
    if (!instance.HasFlags(GLLogicInstance::kFlagHasUpdateHandler))
        AddToDropList(&instance);
    const uint32_t package = instance.GetOwner()->packageIndex;
    // The factor is looked up again only when the package differs from the previous instance's:
    // indices 4, 4, 7 cost two lookups.
    if (package != walk.muiPackageIndex) {
        walk.muiPackageIndex = package;
        walk.mfPackageTimeFactor = PackageTimeFactor(package);
    }
    float step = 0.0f;
    if (instance.ShouldUpdate(walk.mfStep, walk.mfTimeScale, walk.mfPackageTimeFactor, step))
        instance.UpdateState(step);
}

float GLLogicMgrImp::PackageTimeFactor(uint32_t index)
{
    const PKPackage* package = gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->GetPackage(index) : nullptr;
    return package != nullptr ? package->mfTimeScale : 1.0f;
}
