// The layer container: every play starts all its children at once, in
// ascending id order. Its layers shape groups of those children through
// game parameters.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeMultiPlayNode.h"

class CSeLayer;

class CSeLayerCntr : public CSeMultiPlayNode {
public:
    static constexpr uint8_t kCategoryLayerCntr = 5;
    static constexpr uint32_t kLayersGrowBy = 8;

    // Indexed in the audio-node table; null without memory.
    static CSeLayerCntr* Create(SeUniqueID id);
    explicit CSeLayerCntr(SeUniqueID id) : CSeMultiPlayNode(id) {}
    ~CSeLayerCntr() override;

    // The item body: id, node parameter block, the child ids, the layers.
    SERESULT SetInitialValues(const uint8_t* data, uint32_t size);

    uint8_t NodeCategory() const override { return kCategoryLayerCntr; }
    // The layers resolve their associations with the new child.
    SERESULT AddChild(SeUniqueID childID) override;
    // The layers drop their associations with the child first.
    void RemoveChild(CSeParameterNodeBase* child) override;
    // Every child; the first that fails to play ends the walk.
    SERESULT Play(const SePBIParams& params) override;

    CSeArray<CSeLayer*, kLayersGrowBy> m_layers;

private:
    SERESULT ReadLayers(CSeBodyReader& reader);
};
