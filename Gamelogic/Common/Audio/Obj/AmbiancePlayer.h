// An ambiance zone: while the monitored object (the in-game listener) is
// inside its zone it holds an ambiance request with the ambiance manager.
// Leaving keeps the request a quarter second more, so that stepping out and
// back in does not stop the ambiance in between.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class AmbiancePlayer : public BaseLogic {
public:
    static constexpr uint32_t kGroupMask = 0x8000;
    static constexpr float kCheckInterval = 0.25f;
    static constexpr float kRemovalDelay = 0.25f;
    static constexpr uint32_t kNo = 0;

    // Argument record: use-fixed-priority flag, fixed priority, ambiance
    // state, auto-deactivation flag.
    static constexpr uint32_t kArgFixedPriority = 12;
    static constexpr uint32_t kArgPriority = 16;
    static constexpr uint32_t kArgState = 24;
    static constexpr uint32_t kArgAutoDeactivation = 28;

    // Posted to itself at initialisation: register for auto-deactivation.
    static constexpr uint32_t kMsgSetUp = 0x245D44A8;
    // {u8}: enable or disable the zone.
    static constexpr uint32_t kMsgEnable = 86;
    static constexpr uint32_t kMsgMonitorListener = 0x02410693;
    static constexpr uint32_t kMsgAfterRespawn = 0xAC9C2961;
    // The delayed removal's timer id: "REMOVEAMBIANCE".
    static constexpr uint32_t kTimerRemove = 0x2FD9CEE1;

    explicit AmbiancePlayer(const BaseArgs* args);
    ~AmbiancePlayer() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    void SetMonitoredObjet(GameObjHandle object);

    bool HoldsRequest() const { return mucRequestHeld != 0; }

private:
    void Register();
    void Unregister();
    void Enter();
    void Leave();
    uint32_t Arg(uint32_t offset) const;

    uint8_t mucRequestHeld = 0;
    GameObjHandle mhSelf = kNoGameObjHandle;
    GameObjHandle mhZone = kNoGameObjHandle;
    GameObjHandle mhMonitored = kNoGameObjHandle;
    uint8_t mucEnabled = 1;
    // Removals whose timer has not fired yet: they still hold a request.
    uint32_t muiPendingRemovals = 0;
};

BaseObject* GLInstanciateAmbiancePlayer(const BaseArgs* args, uint32_t* first, uint32_t* second);
