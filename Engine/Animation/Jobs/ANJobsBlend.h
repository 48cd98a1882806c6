// The pose operations on bone buffers: replace, blend two absolute poses,
// add an additive pose onto a base pose, and combine two additive poses.
// Each visits only the union of its sources' changed ranges.
#pragma once

#include <cstdint>

struct ANAnimBuffer;
struct ANJobBlendBuffers;
struct CMTransforms;

class ANJobsBlend {
public:
    // A weight below this takes source A, above kWeightMax source B.
    static constexpr float kWeightMin = 0.001f;
    static constexpr float kWeightMax = 0.999f;
    // The smallest additive factor Add applies at all.
    static constexpr float kAddFactorMin = 0.0001f;

    // Runs the record's operation and marks it run.
    static void JobBlend(ANJobBlendBuffers& job);

    static void ResetMorphs(ANAnimBuffer& buffer);
    // Empty changed range, no bit set, not written, no morph set.
    static void ResetUpdate(ANAnimBuffer& buffer);
    static void Replace(ANAnimBuffer& dst, const ANAnimBuffer& src);
    static void ReplaceMorphs(ANAnimBuffer& dst, const ANAnimBuffer& src);
    // B over A.
    static void ReplaceBoth(ANAnimBuffer& dst, const ANAnimBuffer& a, const ANAnimBuffer* b);
    static void Blend(ANAnimBuffer& dst, const ANAnimBuffer& a, const ANAnimBuffer* b, float w);
    static void BlendMorphs(ANAnimBuffer& dst, const ANAnimBuffer& a, const ANAnimBuffer* b, float w);
    static void Add(ANAnimBuffer& dst, const ANAnimBuffer& base, const ANAnimBuffer* additive);
    static void AddBlend(ANAnimBuffer& dst, const ANAnimBuffer& a, const ANAnimBuffer* b, float w);
    static void AddBlendMorphs(ANAnimBuffer& dst, const ANAnimBuffer& x, const ANAnimBuffer* y, float w);
    static void AddAdd(ANAnimBuffer& dst, const ANAnimBuffer& a, const ANAnimBuffer* b, float w);
    // The additive transform scaled by factor f.
    static void AddGetTRS(CMTransforms& out, const CMTransforms& in, float f);
};
