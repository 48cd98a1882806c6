// A piecewise-linear curve y(x) (type 27): samples sorted by x, and a list
// of keyed nodes with a parameter block each. It answers y for an absolute
// or a relative x and normalised tangents.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUVector2.h"
#include "Engine/Resources/RZResource.h"

class GLParamBlock;

struct RZCurveNode {
    uint32_t muiKey;
    // Null when the node has no block.
    GLParamBlock* mpBlock;
};

class RZCurve : public RZResource {
    BU_DECLARE_POOL(RZCurve, 16)

public:
    explicit RZCurve(unsigned int nameCRC) : RZResource(CM_RESOURCE_CURVE, nameCRC, false) {}
    ~RZCurve() override { Unload(); }

    // Sub-chunks: the node count, the samples, then a chunk per node (its
    // key, then optionally its block). A node count the data cannot hold
    // leaves the curve without nodes.
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;

    // The sample at or before x (x clamped to the samples' range) and the
    // fraction of the way to the next one. Needs at least one sample.
    void FindSampleNodeFromXAbs(float x, unsigned int& index, float& t) const;
    // 0.0 for a curve without samples; the only sample's y for one.
    float GetYFromXAbs(float x) const;
    float GetYFromXPercent(float u) const;
    float GetYPercentFromXPercent(float u) const;
    // Normalised direction at a sample; v is left as it was for an index
    // past the samples or a curve of fewer than two.
    void GetSampleNodeTangent(unsigned int index, BUVector2& v) const;
    void GetTangentFromXAbs(float x, BUVector2& v) const;

    uint32_t GetNodeCount() const { return muiNodeCount; }
    const RZCurveNode* GetNodes() const { return mpNodes; }
    uint32_t GetSampleCount() const { return muiSampleCount; }
    const BUVector2* GetSamples() const { return mpSamples; }

private:
    bool ReadSamples(LDChunk& sub, BUStream& stream);
    void ReadNode(LDChunk& record, BUStream& stream, RZCurveNode& node);
    float XAtPercent(float u) const;

    uint32_t muiNodeCount = 0;
    RZCurveNode* mpNodes = nullptr;
    uint32_t muiSampleCount = 0;
    BUVector2* mpSamples = nullptr;
};
