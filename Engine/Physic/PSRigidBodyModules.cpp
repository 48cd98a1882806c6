// The rigid body's physics modules: the priority-sorted array, the phase
// lists built from it and the phases the step runs.
#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSModule.h"
#include "Engine/Physic/PSMoveByAnimation.h"
#include "Engine/Physic/PSRigidBody.h"

namespace {

// Lower values sort first and so run earlier within a phase.
struct ModulePriorityLess {
    bool operator()(const PSModule* a, const PSModule* b) const { return a->GetPriority() < b->GetPriority(); }
};

}  // namespace

// The number of modules already present is added to the priority, so modules arriving with equal
// values keep the order they were added in: three with priority 10 become 10, 11 and 12. The owner
// is set only once the array has taken the module.
void PSRigidBody::AddModule(PSModule* module)
{
    BU_ASSERT(module->GetOwner() == nullptr, "module attached twice");
    module->SetPriority(module->GetPriority() + mModules.GetCount());
    if (!PSArrayAppend(mModules, module))
        return;
    module->SetOwner(this);
    SortModuleFromPriorities();
}

void PSRigidBody::RemoveModule(PSModule* module)
{
    if (!PSArraySwapRemove(mModules, module))
        return;
    // When the running phase would visit this module next, the turn passes to its successor. This
    // must come before the links are cleared below, or the run would end early.
    if (mbModuleListRunning && module == mpNextToRun)
        mpNextToRun = module->GetNext(mRunningPhase);
    module->SetOwner(nullptr);
    for (unsigned phase = 0; phase < PSModule::kPhaseCount; ++phase)
        module->SetNext(static_cast<PSModule::Phase>(phase), nullptr);
    // Filling the gap may leave the array out of order, so it is sorted again; that also rebuilds
    // the phase lists without the removed module.
    SortModuleFromPriorities();
}

// Takes the priority as given, without the count that AddModule adds.
void PSRigidBody::ChangeModulePriority(PSModule* module, uint32_t priority)
{
    module->SetPriority(priority);
    SortModuleFromPriorities();
}

void PSRigidBody::SortModuleFromPriorities()
{
    const unsigned count = mModules.GetCount();
    if (count > 1)
        mModules.QuickSort(ModulePriorityLess(), 0, static_cast<int>(count) - 1);
    // Needed for an empty or single-entry array too, since the lists must follow the change even
    // when there is nothing to sort.
    UpdateShouldExecutePhysModules();
}

// Appends each module to the list of every phase whose bit is set in its active flags, so the
// lists inherit the array's priority order. Flags of binary 101 put a module in lists 0 and 2.
void PSRigidBody::UpdateShouldExecutePhysModules()
{
    PSModule* tails[PSModule::kPhaseCount] = {};
    for (unsigned phase = 0; phase < PSModule::kPhaseCount; ++phase)
        mpModuleLists[phase] = nullptr;
    for (unsigned i = 0; i < mModules.GetCount(); ++i) {
        PSModule* module = mModules[i];
        // Links are cleared before the context test, so a module that is skipped keeps no pointer
        // into a list it has left.
        for (unsigned phase = 0; phase < PSModule::kPhaseCount; ++phase)
            module->SetNext(static_cast<PSModule::Phase>(phase), nullptr);
        if ((module->GetContext() & muiContext) == 0)
            continue;
        const uint32_t active = module->GetActiveFlags();
        for (unsigned phase = 0; phase < PSModule::kPhaseCount; ++phase) {
            if ((active & (1u << phase)) == 0)
                continue;
            if (tails[phase] != nullptr)
                tails[phase]->SetNext(static_cast<PSModule::Phase>(phase), module);
            else
                mpModuleLists[phase] = module;
            tails[phase] = module;
        }
    }
}

void PSRigidBody::DoAction(unsigned action, void* data)
{
    // Walks the array rather than the phase lists, so modules outside the current context or
    // without an active phase get the action too.
    for (unsigned i = 0; i < mModules.GetCount(); ++i)
        mModules[i]->DoAction(action, data);
}

void PSRigidBody::SetContext(uint32_t context)
{
    muiContext = context;
    // The context decides which modules are listed, but not their order, so relinking is enough
    // and no sort is needed.
    UpdateShouldExecutePhysModules();
}

int PSRigidBody::RigidBodyCollisionUpdate(PSManifold* manifold, float step, unsigned& flags)
{
    if (mActivationState == kStateSleeping && (muiPhysicFlags & kPhysicModulesSleep))
        return 0;
    int result = 0;
    // The results are ORed, so a later module cannot clear bits an earlier one returned; flags is
    // handed to the modules in list order.
    RunModuleList(PSModule::kPhaseUpdate,
                  [&](PSModule& module) { result |= module.Update(manifold, step, flags); });
    return result;
}

// The first module of this kind decides. present says that there is one, enabled that its context
// matches the body's, and the return value is the module's own answer, so enabled can be true
// while the result is false.
bool PSRigidBody::IsMoveByAnimEnabled(bool& present, bool& enabled) const
{
    present = false;
    enabled = false;
    for (unsigned i = 0; i < mModules.GetCount(); ++i) {
        const PSModule* module = mModules[i];
        if (module->GetKind() != PSMODULE_MOVE_BY_ANIMATION)
            continue;
        present = true;
        if ((module->GetContext() & muiContext) == 0)
            return false;
        enabled = true;
        return static_cast<const PSMoveByAnimation*>(module)->IsMoveByAnimEnabled();
    }
    return false;
}

bool PSRigidBody::ModulePhasesRun() const
{
    if (mActivationState == kStateOutside)
        return false;
    // Sleep alone does not stop the phases; the body must also have kPhysicModulesSleep.
    return !(mActivationState == kStateSleeping && (muiPhysicFlags & kPhysicModulesSleep));
}

// The next module is read before the call, so that a module may kill
// itself from its handler (a redirector's owner logic does); a handler that
// kills a later module moves that turn on (RemoveModule). A run started
// from inside a handler puts the outer run's state back when it ends.
template <class Call>
void PSRigidBody::RunModuleList(PSModule::Phase phase, Call call)
{
    const bool outerRunning = mbModuleListRunning;
    const PSModule::Phase outerPhase = mRunningPhase;
    PSModule* const outerNext = mpNextToRun;
    mbModuleListRunning = true;
    mRunningPhase = phase;
    for (PSModule* module = mpModuleLists[phase]; module != nullptr; module = mpNextToRun) {
        mpNextToRun = module->GetNext(phase);
        call(*module);
    }
    mbModuleListRunning = outerRunning;
    mRunningPhase = outerPhase;
    mpNextToRun = outerNext;
}

// Whatever is neither the pre nor the post phase ends in FinalUpdate, so kPhaseUpdate must not
// come through here; RigidBodyCollisionUpdate runs that one.
void PSRigidBody::RunModulePhase(PSModule::Phase phase, float step)
{
    if (!ModulePhasesRun())
        return;
    RunModuleList(phase, [phase, step](PSModule& module) {
        if (phase == PSModule::kPhasePre)
            module.PreUpdate(step);
        else if (phase == PSModule::kPhasePost)
            module.PostUpdate(step);
        else
            module.FinalUpdate(step);
    });
}

void PSRigidBody::RigidBodyPreCollisionUpdate(float step)
{
    RunModulePhase(PSModule::kPhasePre, step);
}

void PSRigidBody::RigidBodyPostCollisionUpdate(float step)
{
    RunModulePhase(PSModule::kPhasePost, step);
}

void PSRigidBody::RigidBodyFinalCollisionUpdate(float step)
{
    RunModulePhase(PSModule::kPhaseFinal, step);
}

void PSRigidBody::DeleteModules()
{
    while (mModules.GetCount() != 0) {
        PSModule* module = mModules[mModules.GetCount() - 1];
        // The array shrinks before the delete, so the module is out of it and has no owner by the
        // time its destructor runs.
        mModules.SetCount(mModules.GetCount() - 1);
        module->SetOwner(nullptr);
        delete module;
    }
    for (unsigned phase = 0; phase < PSModule::kPhaseCount; ++phase)
        mpModuleLists[phase] = nullptr;
}
