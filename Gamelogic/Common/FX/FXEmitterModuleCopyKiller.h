// Lets run-time copies of an effect emitter be ended by a broadcast: a copy
// whose group, source and (optionally) instance id match is removed with
// its children or stopped gracefully. Objects placed in the level ignore it.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/FX/FXEmitterModule.h"

// Payload of FXEmitterModuleCopyKiller::kMsgCopyKill.
struct FXCopyKill_MsgData {
    uint32_t muiGroupId;
    // The template the copies were made from; -1 any.
    GameObjHandle mhSource;
    uint32_t muiInstanceId;
    // 0: any instance id.
    uint8_t mucMatchInstance;
    // 0: send the copy DeActivate instead.
    uint8_t mucRemove;
};

class FXEmitterModuleCopyKiller : public FXEmitterModule {
public:
    static constexpr uint32_t kMsgInstanceId = 0xC1B1E8A2;
    static constexpr uint32_t kMsgCopyKill = 0x744BDFD0;
    static constexpr uint32_t kArgGroupId = 12;
    static constexpr uint32_t kNoInstance = 0xFFFFFFFFu;

    FXEmitterModuleCopyKiller();

    void InitWithParamBlock(BaseObject* owner, const BaseArgs& args);
    // Answers whether or not a slot runs the module.
    uint32_t HandleMessage(uint32_t id, void* data) override;

    uint32_t GetInstanceId() const { return muiInstanceId; }

private:
    enum State_e : uint32_t { STATE_COUNT = 1 };
    // Handled, and passed on to the other modules.
    static constexpr uint32_t kResultPassOn = 2;

    bool Matches(const FXCopyKill_MsgData& kill) const;

    const BaseArgs* mpArgs = nullptr;
    uint32_t muiInstanceId = kNoInstance;
};
