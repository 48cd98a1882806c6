// Base of the objects a frame's command lists may still reference after
// the game releases them (materials, octrees, dynamic textures, HUD text
// windows...): releasing one hands it to the graphics manager, which
// destroys it once two more frames have been rendered.
#pragma once

#include <cstdint>

class GRDelayedDeletion {
public:
    GRDelayedDeletion() = default;
    virtual ~GRDelayedDeletion() = default;
    GRDelayedDeletion(const GRDelayedDeletion&) = delete;
    GRDelayedDeletion& operator=(const GRDelayedDeletion&) = delete;

    // Whether the object may be destroyed now.
    virtual bool CanBeDeleted() const { return true; }

    // Used instead of delete: stamps the object with the render frame
    // counter and queues it with the graphics manager.
    void RequestDelayedDeletion();

    uint32_t muiFrameStamp = 0;
    GRDelayedDeletion* mpNext = nullptr;
};
