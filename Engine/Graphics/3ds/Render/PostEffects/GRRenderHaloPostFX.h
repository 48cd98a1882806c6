// The halo glow round chosen objects. The camera's visible haloed objects
// that cast a halo are drawn as flat halo colour into a full-size target F
// whose alpha keeps what each caster's strength leaves; the summed strength
// is taken down to half size, blurred four times with three taps, brought
// back into F, cut out wherever a haloed object itself covers it, and
// blended over the frame by the halo's intensity.
#pragma once

#include <cstdint>

#include "Engine/Graphics/3ds/Render/PostEffects/GRRenderPostEffects.h"

class GO3dObj;
class GRCamera;
class GRMainCamera;
struct PostFx_Halo;

class GRRenderHaloPostFX {
public:
    static constexpr unsigned kCasterPassFlags = 0x4038;
    static constexpr unsigned kHiderPassFlags = 0x8038;
    static constexpr unsigned kCasterPath = 1, kHiderPath = 2;
    static constexpr float kFade = 1.0f;
    // The blur's tap weight is spread x 5/12, at most 1.
    static constexpr float kSpreadScale = 5.0f / 12.0f;
    static constexpr unsigned kTargets = 3; // F, A, B
    static constexpr uint32_t kClearF = 0x000000FF;

    using Mapping = GRRenderPostEffects::Mapping;
    using Offsets = GRRenderPostEffects::Offsets;

    // Whether a visible haloed object is drawn by the halo pass at all.
    static bool IsDrawable(const GO3dObj& object, const GRCamera& camera);
    // Whether it casts a halo (else it only hides the halos behind it).
    static bool IsCaster(const GO3dObj& object);
    // The byte of the blur's tap weight.
    static uint32_t SpreadByte(float spread);
    // The byte of a halo strength or intensity, clamped to 0..255.
    static uint32_t StrengthByte(float strength);

    void Render(GRCamera* camera, const PostFx_Halo& halo);

    void SetupRTs(uint32_t* targets, uint16_t* fullSize, uint16_t* halfSize);
    void RenderHaloCasters(GO3dObj* const* casters, unsigned count, GRMainCamera* camera);
    void HaloBlurBegin(const Mapping& mapping, float spread, GRMainCamera* camera, const uint16_t* halfSize);
    void DownsampleAndBlurV(uint32_t target, uint32_t source, const uint16_t* sourceSize, const uint16_t* targetSize,
                            const Offsets& offsets);
    void BlurDownsampled(uint32_t target, uint32_t source, const Offsets& offsets);
    void HaloBlurEnd();
    void UpsampleBlurred(GRMainCamera* camera, uint32_t target, const uint16_t* size, uint32_t source);
    void RenderHaloHiders(GO3dObj* const* casters, unsigned casterCount, GO3dObj* const* hiders, unsigned hiderCount,
                          GRCamera* camera);
    void FinalBlend(const Mapping& mapping, uint32_t frameBuffer, uint32_t source, float intensity, uint32_t width,
                    uint32_t height);
};
