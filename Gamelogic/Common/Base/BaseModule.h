// A logic module: a state machine that an owner logic object registers
// under itself and that a state slot of the owner runs instead of a state.
// Messages 128 and 129 switch it on and off; while on, it also receives the
// owner's messages.
#pragma once

#include <cstdint>

#include "Engine/GEEngineStates.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/BaseObject.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"

struct ActionContext;
struct LogicModuleDisabled_MsgData;
struct LogicModuleEnabled_MsgData;

class BaseModule : public BaseObject {
public:
    static constexpr uint8_t kModuleFlagRegistered = 0x1;
    static constexpr uint32_t kMsgModulePostUpdate = 0x20456810;
    static constexpr uint32_t kMsgDoAction = TriggerUtil::kMsgDoAction;

    // Payload of kMsgModulePostUpdate: the module meant and what to call.
    struct PostUpdateMsgData {
        BaseObject* mpTarget;
        StepFn mFn;
    };

    explicit BaseModule(uint32_t stateCount, uint32_t slotCount = 1);
    // Unregisters from the object whose logic is being destroyed when still
    // registered with an owner.
    ~BaseModule() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    virtual void Activate(LogicModuleEnabled_MsgData& data);
    virtual void Deactivate(LogicModuleDisabled_MsgData& data);
    // The owner's ordinary messages, while a slot runs this module.
    virtual uint32_t HandleMessageWhenActive(uint32_t id, void* data);
    virtual uint32_t HandleAction(const ActionContext* context);

    // Registers under owner with the object's logic instance and lets the
    // module receive the object's messages. A null message owner is the owner.
    void RegisterOwner(BaseObject* owner, BaseObject* messageOwner, GameObjHandle object);
    void UnregisterOwner(GameObjHandle object);

    // Has fn called on this module, with the frame's step, at the given
    // flush point of this frame.
    void CallPostUpdate(EngineStates_e phase, StepFn fn);

    BaseObject* GetOwner() const { return mpOwner; }
    BaseObject* GetMessageOwner() const { return mpMessageOwner; }
    bool IsRegisteredWithOwner() const { return (muiModuleFlags & kModuleFlagRegistered) != 0; }

private:
    uint8_t muiModuleFlags = 0;
    BaseObject* mpOwner = nullptr;
    BaseObject* mpMessageOwner = nullptr;
};
