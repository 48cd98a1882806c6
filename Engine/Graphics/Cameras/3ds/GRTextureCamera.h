// A camera that draws into a texture resource: its viewport is a share of
// the upper screen, kept between 8 pixels and the texture's size, and drawn
// at a multiple of 8 pixels. Each view ends with the viewport's pixels
// copied into the texture. A texture whose pixels were discarded has them
// asked back; until they are in, the views copy nothing.
#pragma once

#include <cstdint>

#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"

class BURect;
class GRTexture;
class RZResource;
class RZTexture;

class GRTextureCamera : public GRMainCamera {
public:
    static constexpr float kMinSize = 8.0f;
    static constexpr uint32_t kSizeStep = 8;

    // The copy into the texture draws with the second screen quad.
    static constexpr bool kCopyQuadB = true;

    // Without a texture resource that was loaded once, or when its texture
    // cannot take a copy of the colour buffer, the camera holds no texture.
    GRTextureCamera(unsigned int texture, const BURect* rect);
    // Gives the texture back the size it had before the camera used it, and
    // gives up the pixels it asked back.
    ~GRTextureCamera() override;

    // The main camera's set-up, then enabled.
    void Init(GOCamera* unused) override;
    void ViewBegin() override;
    void ViewEnd() override;

    bool HasTexture() const { return mpTexture != nullptr; }
    bool HasRequestedData() const { return mbDataRequested; }
    // A texture the colour buffer can be copied into: of the colour
    // buffer's format and no larger than it.
    static bool IsRenderTarget(const GRTexture& texture);
    // The viewport of a share of the upper screen for a texture of the
    // given size (each side from 8 to the texture's size).
    static BURect ViewportFor(const BURect* rect, float screenWidth, float screenHeight, float textureWidth,
                              float textureHeight);
    // A side as drawn: between 8 and the texture's size, up to a multiple of 8.
    static float DrawnSize(float size, float textureSize);

private:
    // The texture to draw into: the resource's own, its replacement's or
    // its override, with pixels; or its own one whose pixels are asked
    // back. Null when the resource was never loaded.
    GRTexture* TakeTexture(RZTexture& resource);

    RZResource* mpResource = nullptr;
    GRTexture* mpTexture = nullptr;
    uint16_t muiKeptWidth = 0;
    uint16_t muiKeptHeight = 0;
    bool mbDataRequested = false;
};
