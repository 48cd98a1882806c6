// Projected shadows. The caster half draws the objects of one shadow as flat
// colour into a square corner of the render target and block-copies the
// square into the shadow's texture. The receiver half draws, per camera, the
// environment triangles a shadow falls on with the receiver shader, which
// projects the rendered shadow, the shadow source's own texture or a blend
// of both onto them, faded with distance, and blends the result into the
// frame.
#pragma once

#include <cstdint>

class GRCamera;
class RZResource;
struct GOShadowSourceParams;
struct GR3dObjShadowCasterInfos;
struct GRRenderedShadowInfos;

// One receiver vertex: its world position.
struct GRProjShadowCacheL1Vtx {
    float x, y, z;
};
static_assert(sizeof(GRProjShadowCacheL1Vtx) == 12, "the receiver shader reads 12-byte vertices");

class GRRenderProjShadow {
public:
    static constexpr uint8_t kEntryReceiver = 9;
    // Vertex float constants.
    static constexpr unsigned kCasterProjection = 1;
    static constexpr unsigned kLeftView = 5, kRightView = 8;
    static constexpr unsigned kFadeRow = 13, kZeroRow = 14, kTexProjRow0 = 15, kTexProjRow1 = 16;
    // The caster draw: opaque black alpha background, flat-colour objects.
    static constexpr unsigned kCasterClearColor = 0x000000FF;
    static constexpr unsigned kCasterPassFlags = 0x2D;
    static constexpr unsigned kCasterPath = 3;
    static constexpr float kCasterFade = 1.0f;
    // Source flag: blend as a darkening shadow even with the source texture alone.
    static constexpr uint32_t kSourceShadowBlend = 0x100;
    // With bloom the receivers add a stage that halves the colour.
    static constexpr uint32_t kBloomHalving = 0x808080FF;
    // Each part of a receiver's scratch block is rounded up to this.
    static constexpr uint32_t kScratchRound = 128;
    static constexpr uint8_t kPrimitiveGeometry = 3, kPrimitiveDefault = 1;

    // How a receiver draws: the source texture alone, the rendered shadow
    // alone, or a blend of both.
    enum Mode : uint8_t { kModeSource, kModeShadow, kModeBlend };
    static Mode ModeOf(float blend);

    void RenderCaster(GRRenderedShadowInfos* info);
    void BeginReceiverFrame(GRCamera* camera);
    void EndReceiverFrame();
    // False (and nothing is kept) when the source texture is needed and is
    // missing or not loaded, or the receiver number has no intensity.
    bool BeginReceiver(const GOShadowSourceParams* source, GR3dObjShadowCasterInfos* infos, unsigned int receiver);
    void RenderReceiver(unsigned short* indices, GRProjShadowCacheL1Vtx* vertices, unsigned int triangles,
                        unsigned int vertexCount);
    void EndReceiver();

    // The source texture held from BeginReceiver to EndReceiver.
    static RZResource* smpRezTex;
    // Combiner stages BeginReceiver programmed.
    static uint32_t smuiCombCount;

private:
    // Binds what the mode reads; false when the source texture cannot be used.
    static bool BindTextures(Mode mode, const GOShadowSourceParams& source, const GR3dObjShadowCasterInfos& infos,
                             bool& alphaOnlySource);
    static void SetCombiners(Mode mode, bool alphaOnlySource, uint8_t intensity, float blend);
    static void UploadRows(const GOShadowSourceParams& source, const GR3dObjShadowCasterInfos& infos);
};
