// Base of the loaders of other subsystems that share the discardable-data
// loader's time: at each priority level the loader gives them a turn before
// its own queued entries.
#pragma once

#include "Engine/Resources/RZResDiscardablePriority.h"

class RZLoadingManager {
public:
    RZLoadingManager() = default;
    virtual ~RZLoadingManager();
    RZLoadingManager(const RZLoadingManager&) = delete;
    RZLoadingManager& operator=(const RZLoadingManager&) = delete;

    // Work done at the level (non-zero) or 0; busy while queued entries of
    // that level wait.
    virtual unsigned int ProcessPriority(RZResDiscardablePriority_e priority, bool busy) = 0;

    // Joins or leaves the resource manager's loader.
    void RegisterLoadingManager();
    void UnregisterLoadingManager();
    bool IsRegistered() const { return mbRegistered; }

    RZLoadingManager* mpNextLoadingManager = nullptr;

private:
    bool mbRegistered = false;
};
