// The person the hero carries on his back in his fixture courses, standing
// in for the game's rescued civilians: on its first update it becomes the
// player's human backpack and, while it is, rides above the hero's back. It
// answers the hero's question for the drop animation with the name in its
// record (first word) and counts the releases it is told of.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

class SampleHeroBackpack : public BaseLogic {
public:
    // {u32 out}: the drop animation's name hash.
    static constexpr uint32_t kMsgGetDropAnim = 0x75D71D91;
    static constexpr uint32_t kMsgRelease = 0x137D770B;
    static constexpr uint32_t kDropAnimOffset = 12;
    // Where it rides: this far above the hero's feet, this far behind him.
    static constexpr float kRideHeight = 1.2f;
    static constexpr float kRideBehind = 0.4f;

    explicit SampleHeroBackpack(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    bool IsCarried() const;
    uint32_t GetReleaseCount() const { return muiReleases; }

private:
    void Update(float step);

    bool mbPickedUp = false;
    uint32_t muiReleases = 0;
};
