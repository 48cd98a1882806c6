// Bloom: a glow round the bright parts of a camera's picture. The camera
// draws at half intensity while its bloom is on; after the frame copy this
// pass takes the bright part into a half-size target (three horizontal taps
// through a threshold or an offset), blurs it with three separable
// three-tap passes and composites frame x 2 + glow into the colour buffer.
#pragma once

#include <cstdint>

class GRCamera;
struct PostFx_HDR;

class GRRenderBloom {
public:
    // The quad's colour: every fragment's primary colour is 1/3.
    static constexpr uint32_t kThirdColor = 0x55555555;
    // From this level up the bright pass adds an offset instead of taking a threshold off.
    static constexpr float kOffsetLevel = 2.0f;
    static constexpr float kMaxLevel = 3.0f;

    // The bright pass's byte: the threshold (level below 2) or the offset.
    static uint32_t BrightPassByte(float level);

    void Render(GRCamera* camera, const PostFx_HDR& hdr);

private:
    static void SetBrightPassCombiners(float level);
    static void SetBlurCombiners();
    static void Blur(uint32_t target, uint32_t source, bool vertical);
    static void Composite(const GRCamera& camera, uint32_t glow);
    static void Restore();
};
