// The logic instance of a game object (see GLLogicInstanceBC): pooled, and
// driven by its game object through construction, initialisation,
// messages and termination. It also keeps the tree of module instances that
// its logic object registers.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/GameLogic/3ds/GLLogicInstanceImp.h"
#include "Gamelogic/API/BaseObjectStateEntry.h"

struct BaseObjectStateInfo;

class GLLogicInstance : public GLLogicInstanceImp {
    BU_DECLARE_POOL(GLLogicInstance, 16)

public:
    GLLogicInstance() = default;
    // Destroys the logic object, every module instance under this one and,
    // for an instance of a game object, releases the code resource and the
    // parameter block.
    ~GLLogicInstance();

    // Releases the current parameter block and loads the chunk as the new one.
    void ReadParamBlock(LDChunk& chunk, BUStream& stream);
    // Makes this instance a copy of source for an object copied at run time.
    void Copy(const GLLogicInstance& source, const BaseArgs* args);
    // Constructs the logic object once, with this instance current.
    void Constructor();
    void Init();
    void PostInit();
    // Destroys the logic object (the instance itself stays).
    void Terminate();

    // The engine's entry for a message to this object: may construct or
    // initialise the logic first. 0 not handled, 1 handled, 2 pass on.
    uint32_t SendMessageFromGL(uint32_t id, void* data);
    // Delivers to the logic object, then to the modules that receive their
    // owner's messages, most recently registered first.
    uint32_t SendMessage(uint32_t id, void* data);
    // Messages handed to logic objects and modules since start-up.
    static uint64_t GetDeliveredMessageCount() { return smuiDeliveredMessages.load(std::memory_order_relaxed); }

    // Tells this instance from any other that lived at the same address
    // before it: a posted message keeps it beside its sender.
    uint32_t GetSerial() const { return muiSerial; }
    // This instance or one of its modules, in use, when it is that address
    // with that serial; else null. Only live instances are read, so the
    // address may be of one released long ago.
    GLLogicInstance* FindInTree(const GLLogicInstance* instance, uint32_t serial);

    // Registers a module under parent (null or this instance's logic: under
    // this instance) anywhere in this instance's module tree. The name is
    // not used.
    void RegisterModule(BaseObject* module, BaseObject* parent, const char* name);
    void UnregisterModule(BaseObject* module);
    // The module's instance in this instance's tree, depth first, or null.
    GLLogicInstance* GetModuleRecursive(BaseObject* module);
    // Lets a registered module receive its owner's messages, or stops it.
    void EnableModuleMessage(BaseObject* module);
    void DisableModuleMessage(BaseObject* module);
    // Parent of a state in the logic object's state table, 0xFFFF when none.
    uint32_t GetParentState(uint32_t state) const;
    // The logic object's slot record (-1: the executing slot), or null.
    BaseObjectStateInfo* GetStateInfo(uint32_t slot) const;

    // Brackets a call into the logic object: pushes this instance on the
    // calling thread's instance stack and keeps the instance alive until
    // the matching EndCall, even when its module is unregistered meanwhile.
    // False (nothing pushed) when the stack is full: skip the call.
    bool BeginCall();
    void EndCall();

    // Applies the pending state and module requests of every slot, running
    // exit handlers up to the common parent state and enter handlers down
    // from it; modules are switched off and on with messages 129 and 128.
    void HandleStateTransition();
    // One transition step of a slot; request is the slot record as it was
    // before the step.
    void ExitState(uint32_t slot, const BaseObjectStateInfo& request);
    void EnterState(uint32_t slot, const BaseObjectStateInfo& request);
    // Leaves every slot's state or module, keeping the pending requests, so
    // that the next transition enters them again from the root.
    void FakeExitState();
    // The frame's execution: pre-update handlers from the outermost state
    // down, the current state's update, post-update handlers back up.
    void UpdateState(float step);
    void ExecuteState(float step, uint32_t slot, const BaseObjectStateInfo& info);
    // Runs the post-logic handlers of the current states with the step.
    void UpdatePostLogicState(float step);
    // Recomputes the has-update-handler and has-post-logic-handler flags
    // from the current states of the slots and of the modules they run.
    void UpdateHandlerFlags();
    // Whether the instance runs this frame (distance throttling, sleep,
    // pause); step gets the time it runs for.
    bool ShouldUpdate(float dt, float timeScale, float packageTimeFactor, float& step);

private:
    static std::atomic<uint64_t> smuiDeliveredMessages;
    static std::atomic<uint32_t> smuiNextSerial;
    // Construction steps after the checks: resolve the code, build the logic.
    void ConstructNow();
    void DestroyLogic();
    bool IsCrossPackageWhileLoading(const GLLogicInstance* sender) const;
    uint32_t OfferToModules(uint32_t id, void* data, bool passedOn);
    void InsertChild(GLLogicInstance* child);
    void UnlinkChild(GLLogicInstance* child);
    // Takes every module instance off the child list and destroys it.
    void DestroyModuleInstances();
    // Forgets the module object and disposes of this module instance: at
    // once, or after its last call when one is still running.
    void DetachModule();
    void Unpin();

    // Switches the slot's module off: inactive, its states left, message 129.
    void ExitModule(BaseObject* module, const BaseObjectStateInfo& request);
    // Switches the requested module on (message 128), or cancels the
    // request when it is not registered here.
    void EnterModule(BaseObjectStateInfo& info, const BaseObjectStateInfo& request);
    // Exits from the current state up to, not including, the common parent.
    void ExitStates(BaseObject* logic, BaseObjectStateInfo& info, const BaseObjectStateInfo& request);
    void EnterStates(BaseObject* logic, BaseObjectStateInfo& info, const BaseObjectStateInfo& request);
    // One slot's transitions, repeated while its handlers ask for more.
    void TransitionSlot(BaseObject* logic, uint32_t slot);
    void FakeExitSlot(BaseObject* logic, uint32_t slot);
    // Handler calls; false once the call has taken the logic object away.
    bool CallTransition(BaseObject* logic, BaseObjectStateEntry::TransitionFn fn, uint32_t state);
    bool CallStep(BaseObject* logic, BaseObjectStateEntry::StepFn fn, float step);
    void ScanHandlers(bool& update, bool& postLogic);
    // The distance-based part of ShouldUpdate.
    bool IsThrottleDue(float dt, float timeScale, float packageTimeFactor, float& step);
    // The sleep and pause part of ShouldUpdate.
    bool IsAwake(float step);

    // Calls into the logic running now (BeginCall without EndCall yet) and
    // deliveries to this instance in progress.
    uint32_t muiPinCount = 0;
    // Unregistered while pinned: freed when the last pin goes.
    bool mbDetached = false;
    const uint32_t muiSerial = smuiNextSerial.fetch_add(1, std::memory_order_relaxed);
};
