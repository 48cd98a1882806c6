// Stand-in: the zone's registration as the game-object manager sees it,
// until zones land: a zone that registers queues itself with the manager
// and is marked pending until the end of the frame.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/GameObj/GOGameObj.h"

class GOZone : public GOGameObj {
    BU_DECLARE_POOL(GOZone, 16)

public:
    // zoneFlags: registered during the current frame.
    static constexpr uint32_t kZoneFlagPendingRegister = 0x80000000u;

    explicit GOZone(unsigned int nameCrc) : GOGameObj(nameCrc, GAMEOBJ_ZONE) {}

    void Register() override;
    void Unregister(bool arg) override;
    void ProcessPendingRegister() { zoneFlags &= ~kZoneFlagPendingRegister; }

    uint32_t zoneFlags = 0;
};
