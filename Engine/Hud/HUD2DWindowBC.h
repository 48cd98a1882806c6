// Portable part of a HUD window's 2D attribute: a texture drawn over the
// window with coordinates per corner, an optional mask texture with its own
// coordinates, wrap and flip options, and rows of sprites drawn with a
// sprite texture. A reference is held on each texture.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector2.h"
#include "Engine/Hud/HUD2dWndParam.h"

class HUDWindow;
class RZTexture;

// One sprite as the renderer reads it: four corners (x, y, colour with red
// in bits 24-31, u, v) and the flags.
struct HUDSpriteRecord {
    struct Corner {
        float x;
        float y;
        uint32_t colour;
        float u;
        float v;
    };
    static constexpr unsigned kCorners = 4;
    static constexpr uint32_t kInUse = 0x1;
    static constexpr uint32_t kNew = 0x2;
    // Set on every write through the sprite interface.
    static constexpr uint32_t kWritten = 0x4;
    // A sprite is drawn only with all three.
    static constexpr uint32_t kDrawn = kInUse | kNew | kWritten;

    Corner aCorners[kCorners];
    uint32_t uiFlags;
};
static_assert(sizeof(HUDSpriteRecord) == 84, "sprite records are 84 bytes");

using SpriteHandle = uint32_t;

// Tests reach the texture pointers through this (defined by the tests only).
struct HUD2DWindowTestAccess;

class HUD2DWindowBC {
public:
    static constexpr unsigned kCorners = HUD2dWndParam::kCorners;
    // Options.
    static constexpr uint32_t kWrap = 0x1;
    static constexpr uint32_t kFlipH = 0x10;
    static constexpr uint32_t kFlipV = 0x20;
    static constexpr uint32_t kMaskFlipH = 0x40;
    static constexpr uint32_t kMaskFlipV = 0x80;
    static constexpr SpriteHandle kNoSprite = 0xFFFFFFFFu;
    static constexpr unsigned kRowShift = 24;
    static constexpr uint32_t kIndexMask = 0xFFFFFF;

    // A row of sprites: how many, and its first record.
    struct RowEntry {
        uint32_t uiCount;
        HUDSpriteRecord* pFirst;
    };

    HUD2DWindowBC(HUDWindow* window, const HUD2dWndParam& params);
    virtual ~HUD2DWindowBC();
    HUD2DWindowBC(const HUD2DWindowBC&) = delete;
    HUD2DWindowBC& operator=(const HUD2DWindowBC&) = delete;

    bool GetWndParams(HUD2dWndParam* params) const;
    bool SetWndParams(const HUD2dWndParam* params);

    // Layer 0 is the texture, layer 1 the mask. The new texture's reference
    // is taken before the old one's goes; a handle that names no texture
    // leaves none.
    void SetLayerTexture(bool layer1, ResourceHandle handle);
    ResourceHandle GetLayerTexture(bool layer1) const;
    // (u, v) of the corners top-left, top-right, bottom-right, bottom-left.
    void SetLayerCoords(bool layer1, const BUVector2* uvs);
    void SetWrap(bool wrap) { muiOptions = wrap ? muiOptions | kWrap : muiOptions & ~kWrap; }

    // Frees the sprites; then rows rows of counts[i] zeroed sprites when
    // rows is not 0 and counts is given.
    void SetupSprites(unsigned rows, const unsigned* counts);
    // The first free sprite of the row, zeroed and marked new; kNoSprite
    // for a row that does not exist or is full.
    SpriteHandle CreateSprite(unsigned row);
    // Out-of-range handles are ignored.
    void DeleteSprite(SpriteHandle sprite);
    // The record of a sprite, or null.
    HUDSpriteRecord* GetSprite(SpriteHandle sprite) const;
    // Same rows and records in the target.
    void Copy(HUD2DWindowBC* target) const;

    HUDWindow* GetWindow() const { return mpWindow; }
    RZTexture* GetTexture() const { return mpTexture; }
    RZTexture* GetMask() const { return mpMask; }
    RZTexture* GetSpriteTexture() const { return mpSpriteTexture; }
    const BUVector2* GetCoords() const { return maUVs; }
    const BUVector2* GetMaskCoords() const { return maMaskUVs; }
    uint32_t GetOptions() const { return muiOptions; }
    uint32_t GetSpriteRows() const { return muiSpriteRows; }
    uint32_t GetSpriteCount() const { return muiSpriteCount; }
    const RowEntry* GetRows() const { return mpRows; }

protected:
    friend struct HUD2DWindowTestAccess;

    HUDWindow* mpWindow;
    RZTexture* mpTexture = nullptr;
    BUVector2 maUVs[kCorners];
    RZTexture* mpMask = nullptr;
    BUVector2 maMaskUVs[kCorners];
    uint32_t muiOptions = 0;
    uint32_t muiSpriteRows = 0;
    uint32_t muiSpriteCount = 0;
    HUDSpriteRecord* mpSprites = nullptr;
    // The row table, followed in the same allocation by the records.
    RowEntry* mpRows = nullptr;
    RZTexture* mpSpriteTexture = nullptr;

private:
    void Take(const HUD2dWndParam& params);
    void ReleaseTextures();
    void FreeSprites();
};
