// A level object that holds a fog request on the player's lens while it is
// active: its state asks for the fog, leaving the state clears it.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct FXFogUtilArgs : BaseArgs {
    // Field offsets from the record start.
    static constexpr uint32_t kBlendInAt = 12;
    static constexpr uint32_t kBlendOutAt = 16;
    static constexpr uint32_t kStartAt = 20;
    static constexpr uint32_t kEndAt = 24;
    static constexpr uint32_t kColourAt = 28;
    static constexpr uint32_t kFlagAt = 44;
    static constexpr uint32_t kPriorityAt = 52;

    float mfBlendIn;
    float mfBlendOut;
    float mfStart;
    float mfEnd;
    float mafColour[4];
    uint32_t muiFlag;
    uint32_t muiUnused;
    uint32_t muiPriority;
};

class FXFogUtil : public BaseLogic {
public:
    static constexpr uint32_t kGroupMask = 0x4000;
    static constexpr uint32_t kGroupId = 13;
    static constexpr uint32_t kMsgReadArgs = 18;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgStart = 0x1EB6B017;
    static constexpr uint32_t kMsgStop = 0x2DE0D24C;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgDeActivateToo = 0xAFB17CA4;
    static constexpr uint32_t kActionStart = 0x1B55C4CC;
    static constexpr uint32_t kActionStop = 0x0E553EC8;
    // The object name of a run-time copy.
    static constexpr uint32_t kUnnamed = 0xFFFFFFFFu;

    explicit FXFogUtil(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

private:
    enum State_e : uint32_t { STATE_FOG = 0, STATE_COUNT = 1 };

    void Start();
    // A named object only deactivates; a copy goes.
    void Stop();
    void RequestFog() const;
    void EnterFog(uint32_t previous);
    void ExitFog(uint32_t next);
    uint32_t Priority() const;
};

BaseObject* GLInstanciateFXFogUtil(const BaseArgs* args, uint32_t* first, uint32_t* second);
