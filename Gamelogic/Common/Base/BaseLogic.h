// The logic object of a game object: a state machine with the built-in
// messages every logic class answers (kill itself, deferred and post-update
// member calls, falling out of the world, sound cues, actions) and the
// activation actions.
#pragma once

#include <cstdint>

#include "Engine/GEEngineStates.h"
#include "Gamelogic/API/BaseObject.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"

struct ActionContext;

class BaseLogic : public BaseObject {
public:
    static constexpr uint32_t kMsgFellOutOfWorld = 103;
    static constexpr uint32_t kMsgSoundCueStarted = 124;
    static constexpr uint32_t kMsgDoAction = TriggerUtil::kMsgDoAction;
    static constexpr uint32_t kMsgKillSelf = 0x8ED40C4B;
    static constexpr uint32_t kMsgPostUpdate = 0x3C8F2985;
    static constexpr uint32_t kMsgDeferredCall = 0xEDD3D858;
    static constexpr uint32_t kActionActivate = 0xC39FACB3;
    static constexpr uint32_t kActionDeactivate = 0x8B4EFCCD;

    BaseLogic(uint32_t stateCount, const BaseArgs* args, uint32_t slotCount = 1);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    // 1 when the action was carried out, 0 for actions this class ignores.
    virtual uint32_t HandleAction(const ActionContext* context);

    // Has fn called on this object, with the frame's step, at the given
    // flush point of this frame.
    void CallPostUpdate(EngineStates_e phase, StepFn fn);
};
