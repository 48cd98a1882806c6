// A grouping node: sets properties, limits and positioning for the nodes
// below it and never plays itself.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeActiveParent.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"

class CSeActorMixer : public CSeActiveParent<CSeParameterNode> {
public:
    static constexpr uint8_t kCategoryActorMixer = 1;

    // Indexed in the audio-node table; null without memory.
    static CSeActorMixer* Create(SeUniqueID id);
    explicit CSeActorMixer(SeUniqueID id) : CSeActiveParent<CSeParameterNode>(id) {}

    // The item body: id, node parameter block, then the child ids.
    SERESULT SetInitialValues(const uint8_t* data, uint32_t size);

    uint8_t NodeCategory() const override { return kCategoryActorMixer; }
    SERESULT Play(const SePBIParams&) override { return SE_NotImplemented; }
    SERESULT CanAddChild(CSeParameterNodeBase* child) override;
};
