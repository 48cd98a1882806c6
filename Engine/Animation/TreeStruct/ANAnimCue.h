// A leaf of an animation tree: it plays one animation slot. Here is what the
// tree needs of it (its node header, its slot and its links to other
// cues); playing and updating come with the cue's own update.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Animation/TreeStruct/ANNode.h"

class ANAnimSlot;
class ANAnimationHandler;
class RZResource;

class ANAnimCue : public ANNode {
    BU_DECLARE_POOL(ANAnimCue, 16)

public:
    // Cue flags.
    static constexpr uint32_t kFlagNotify = 0x1;
    static constexpr uint32_t kFlagSyncSource = 0x2;
    static constexpr uint32_t kFlagFollower = 0x4;

    ANAnimCue() : ANNode{kNewCue} {}
    ~ANAnimCue();
    ANAnimCue(const ANAnimCue&) = delete;
    ANAnimCue& operator=(const ANAnimCue&) = delete;

    // Stops the slot and lets it go.
    void Stop(ANAnimationHandler& handler, bool immediate);

    ANAnimSlot* mpSlot = nullptr;
    RZResource* mpCueResource = nullptr;
    uint32_t muiCueFlags = kFlagNotify;
    ANAnimCue* mpNextFollower = nullptr;
    ANAnimCue* mpSyncSource = nullptr;
};
