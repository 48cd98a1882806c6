// The GPU objects every pass shares (the uber shader, two screen quads and
// the ramp texture) and the state operations several passes need: clears,
// the screen viewport, texture binding, the vertex layouts of material
// meshes and screen quads, and the resolve draw of a render-target copy. Everything sets
// state in the active command buffer's cache and draws through it.
//
// A screen L pixels long occupies the far corner of the 256 x 512 render
// target: viewport x = 256 - 240, y = 512 - L, width 240, height L.
#pragma once

#include <cstdint>

#include "Engine/Graphics/3ds/Shaders/GRShader.h"
#include "Engine/Graphics/3ds/CMTextureHeader3DS.h"
#include "Engine/Graphics/CMMaterialEnums.h"

class BURect;
class GRCmdCache;
class GRTexture;

// A screen quad in device memory: four (x, y, u, v) vertices then the
// 8-bit indices of a triangle strip.
struct GRScreenQuad {
    void* mpData = nullptr;
    uint32_t muiVertexOffset = 0; // from the start of device memory
    uint32_t muiIndexOffset = 0;
};

class GRRenderer {
public:
    static constexpr uint32_t kQuadBytes = 68;
    static constexpr uint32_t kQuadVertices = 4;
    static constexpr uint32_t kQuadStride = 16;
    static constexpr uint32_t kRampWidth = 128;
    static constexpr uint32_t kRampHeight = 8;
    static constexpr uint32_t kRampBytes = kRampWidth * kRampHeight;
    static constexpr uint8_t kRampFormatA8 = 8;
    // Uber-shader entry of the clears.
    static constexpr uint8_t kEntryClear = 0;
    static constexpr uint8_t kEntryMaterial = 5;
    static constexpr uint8_t kEntryResolve = 8;
    // Vertex float constants of the resolve draw's texture-coordinate rows.
    static constexpr unsigned kResolveRow0Constant = 85;
    static constexpr unsigned kResolveRow1Constant = 86;
    // What an absent texture binds: 32 x 32 RGBA8888 at the start of device memory.
    static constexpr uint16_t kNullTextureSide = 32;
    // streamedSet of a mesh with no streamed coordinate set.
    static constexpr unsigned kNoStreamedSet = 255;
    // Vertex float constant holding the clear depth, negated.
    static constexpr unsigned kClearDepthConstant = 84;

    GRRenderer() = default;
    ~GRRenderer();
    GRRenderer(const GRRenderer&) = delete;
    GRRenderer& operator=(const GRRenderer&) = delete;

    // Quads, uber shader and ramp texture; false when any cannot be had.
    bool Init();
    void Release();

    void ClearColor(const BURect& rect, bool normalised, bool useRect, unsigned colour);
    void ClearDepth(const BURect& rect, bool normalised, bool useRect, float depth);
    void ClearDepthAndColor(const BURect& rect, bool normalised, bool useRect, unsigned colour, float depth);
    void ResetViewport(bool scissor);
    // Viewport and scissor registers of a command cache; each change raises
    // its dirty bit.
    static void SetViewport(GRCmdCache& c, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    static void SetScissor(GRCmdCache& c, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void SetupQuadBufArray(bool quadB);
    // The vertex layout of a screen quad: two (x, y) (u, v) float pairs.
    static void SetupQuadBufArray(const GRScreenQuad& quad);
    // Combiner stage 0 giving a constant colour (0xRRGGBBAA) and alpha.
    static void SetStage0Constant(GRCmdCache& c, unsigned colour);
    // Colour write mask: R, G, B, A in bits 0-3.
    static void SetColorMask(GRCmdCache& c, uint8_t mask);
    // Texture unit 0 back to no texture, as passes leave it.
    static void UnbindTexture0();
    // Quad A's positions and coordinates with a fixed colour.
    void SetupFullScreenBlurArray(unsigned colour);
    // Binds a texture to unit 0, 1 or 2; null, or a texture without pixels,
    // binds the null texture.
    void SetTexture(const GRTexture* texture, unsigned unit, CMStageUVAdrresses_e addressing);
    // Unit 0 back to a disabled 2D unit at address 0; unit 1 or 2 off.
    static void UnbindTexture(unsigned unit);
    // The same from a header and an address; never a cube map.
    void SetTexture(const CMTextureHeader3DS* header, unsigned physicalAddress, unsigned unit,
                    CMStageUVAdrresses_e addressing);
    // The vertex layout of material meshes, and back to the default one.
    // meshFlags: 0x2 vertex colours (else the fixed colour: colour with
    // 0x4, white without), 0x1000 normals, 0x10000 tangents, bits 5-7 the
    // coordinate-set count, 0x8000 the streamed pair; streamedSet (or
    // kNoStreamedSet) comes from buffer 1, as does the second stream.
    void BeginVtxAttribMaterial();
    void SetupVtxAttribMaterial(int meshFlags, unsigned colour, bool secondStream, unsigned streamedSet);
    void EndVtxAttribMaterial();
    // Draws the texture over the viewport, the rectangle's size mapped onto it.
    void PrepareResolve(const GRTexture* texture, const BURect& rect, bool quadB);

    const GRShader& GetUberShader() const { return mUberShader; }
    const GRScreenQuad& GetQuad(bool quadB) const { return quadB ? mQuadB : mQuadA; }
    const CMTextureHeader3DS& GetRampHeader() const { return mRampHeader; }
    uint32_t GetRampAddress() const { return muiRampAddress; }
    const uint8_t* GetRampData() const { return mpRampData; }

private:
    void Clear(const BURect& rect, bool normalised, bool useRect, float depth, unsigned colour);
    void PlaceClear(const BURect& rect, bool normalised, bool useRect);
    bool CreateRamp();
    void SetTextureUnit(const CMTextureHeader3DS& header, uint32_t address, unsigned unit,
                        CMStageUVAdrresses_e addressing, bool cube, uint32_t dataSize);

    GRShader mUberShader;
    GRScreenQuad mQuadA;
    GRScreenQuad mQuadB;
    CMTextureHeader3DS mRampHeader;
    uint32_t muiRampAddress = 0;
    uint8_t* mpRampData = nullptr;
};
