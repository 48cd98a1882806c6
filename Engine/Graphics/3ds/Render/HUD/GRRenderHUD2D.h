// Draws the 2D attribute of a HUD window: one textured quad over the
// window, optionally masked by a second texture, then the attribute's
// sprites in one batch with the sprite texture and the same mask. Vertices
// and indices come from the frame's device-memory buffer; nothing is kept
// between frames, and the state a draw changes is put back after it.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector2.h"

class GRTexture;
class HUD2DWindow;
class RZTexture;

class GRRenderHUD2D {
public:
    static constexpr unsigned kCorners = 4;
    // Uber-shader entries: one texture, and a second (mask) texture.
    static constexpr uint8_t kEntryTextured = 2;
    static constexpr uint8_t kEntryMasked = 3;
    // Vertex float constant of the window translation, zero here.
    static constexpr unsigned kTranslationConstant = 85;
    static constexpr uint32_t kStride = 20;
    static constexpr uint32_t kMaskedStride = 28;
    static constexpr uint32_t kIndicesPerSprite = 6;

    static void Render(HUD2DWindow* attribute);
    // The mask's GPU texture (null when there is none or it is not loaded)
    // and its corner coordinates.
    static void GetMaskTexCoords(RZTexture* mask, GRTexture** maskOut, HUD2DWindow* attribute,
                                 BUVector2 maskUV[kCorners]);
    // The window quad; mask and maskUV may be null.
    static void RenderHUD2D(HUD2DWindow* attribute, GRTexture* texture, GRTexture* mask, BUVector2 uv[kCorners],
                            BUVector2 maskUV[kCorners]);
    static void RenderSprites(HUD2DWindow* attribute, GRTexture* spriteTexture, GRTexture* mask,
                              BUVector2 maskUV[kCorners]);
    // spriteCount vertices quads then their 16-bit indices; maskUV null
    // means no mask.
    static void GenerateSpriteVtxAndIdxBuf(HUD2DWindow* attribute, BUVector2* maskUV, unsigned char* out,
                                           unsigned int spriteCount);
    static void SetupVtxBuffer(const void* vertices, bool mask, unsigned int stride);
    static void SetupTexCombAndBlend(bool mask);

    // Sprites whose flags have every bit drawn sprites carry.
    static unsigned CountDrawnSprites(const HUD2DWindow* attribute);
};
