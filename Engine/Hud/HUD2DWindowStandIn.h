// Stand-in: the 2D attribute of a HUD window until the 2D windows land. It
// keeps what the window chunk gives it (texture, sprite and mask names,
// texture and mask coordinates and option bits) and, for the renderer, the
// owning window, the textures, coordinates, flags and sprite rows it is
// drawn with; those are set by hand (no name is resolved, no reference
// taken, no sprite storage owned).
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector2.h"

class HUDWindow;
class RZTexture;

struct HUD2dLoadRecordStandIn {
    static constexpr unsigned kCorners = 4;

    uint32_t uiTextureCRC = 0;
    // (u, v) of the corners top-left, top-right, bottom-right, bottom-left.
    float afUVs[kCorners * 2] = {0, 0, 1, 0, 1, 1, 0, 1};
    float afMaskUVs[kCorners * 2] = {0, 0, 1, 0, 1, 1, 0, 1};
    uint32_t uiSpriteTextureCRC = 0;
    uint32_t uiMaskTextureCRC = 0;
    uint32_t uiOptions = 0;
};

// One corner of a sprite: position as fractions of the owner window's
// width and height, colour packed red << 24 | green << 16 | blue << 8 |
// alpha, texture coordinates.
struct HUD2DSpriteVertex {
    float x, y;
    uint32_t colour;
    float u, v;
};

// A sprite: corners top-left, top-right, bottom-right, bottom-left, then
// its flags (0x1 in use; 0x2 and 0x4 set by the sprite interface).
struct HUD2DSprite {
    static constexpr uint32_t kFlagInUse = 0x1;
    static constexpr uint32_t kFlagsDrawn = 0x1 | 0x2 | 0x4;

    HUD2DSpriteVertex vertices[4];
    uint32_t flags;
};
static_assert(sizeof(HUD2DSprite) == 84, "sprite record size");

// A row of sprites: its count and its first sprite.
struct HUD2DSpriteRow {
    uint32_t count;
    HUD2DSprite* sprites;
};

class HUD2DWindow {
public:
    static constexpr unsigned kCorners = HUD2dLoadRecordStandIn::kCorners;
    // Flags: repeat the coordinates instead of clamping; mirror the
    // texture's u and v, the mask's u and v.
    static constexpr uint32_t kFlagWrap = 0x1;
    static constexpr uint32_t kFlagMirrorU = 0x10;
    static constexpr uint32_t kFlagMirrorV = 0x20;
    static constexpr uint32_t kFlagMirrorMaskU = 0x40;
    static constexpr uint32_t kFlagMirrorMaskV = 0x80;

    explicit HUD2DWindow(HUDWindow* window) : mpWindow(window) {}
    HUD2DWindow(HUDWindow* window, const HUD2dLoadRecordStandIn& record) : mpWindow(window), mRecord(record) {}
    virtual ~HUD2DWindow() = default;
    HUD2DWindow(const HUD2DWindow&) = delete;
    HUD2DWindow& operator=(const HUD2DWindow&) = delete;

    void SetWndParams(const HUD2dLoadRecordStandIn& record) { mRecord = record; }
    const HUD2dLoadRecordStandIn& GetRecord() const { return mRecord; }

    virtual RZTexture* GetMaskTexture() { return mpMaskTexture; }
    virtual const BUVector2* GetMaskCoord() { return maMaskUV; }

    HUDWindow* GetWindow() const { return mpWindow; }
    RZTexture* GetTexture() const { return mpTexture; }
    const BUVector2* GetUV() const { return maUV; }
    RZTexture* GetSpriteTexture() const { return mpSpriteTexture; }
    uint32_t GetFlags() const { return muiFlags; }
    uint32_t GetSpriteRowCount() const { return muiSpriteRows; }
    uint32_t GetSpriteCount() const { return muiSpriteCount; }
    const HUD2DSpriteRow* GetSpriteRows() const { return mpSpriteRows; }

    // What the renderer draws with, set by hand until the 2D windows land.
    void SetTexture(RZTexture* texture) { mpTexture = texture; }
    void SetMaskTexture(RZTexture* texture) { mpMaskTexture = texture; }
    void SetSpriteTexture(RZTexture* texture) { mpSpriteTexture = texture; }
    void SetUV(unsigned corner, BUVector2 uv) { maUV[corner] = uv; }
    void SetMaskUV(unsigned corner, BUVector2 uv) { maMaskUV[corner] = uv; }
    void SetFlags(uint32_t flags) { muiFlags = flags; }
    // The rows stay the caller's; total is the number of sprites in all.
    void SetSpriteRows(const HUD2DSpriteRow* rows, uint32_t rowCount, uint32_t total)
    {
        mpSpriteRows = rows;
        muiSpriteRows = rowCount;
        muiSpriteCount = total;
    }

private:
    HUDWindow* mpWindow;
    HUD2dLoadRecordStandIn mRecord;
    RZTexture* mpTexture = nullptr;
    BUVector2 maUV[kCorners] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    RZTexture* mpMaskTexture = nullptr;
    BUVector2 maMaskUV[kCorners] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    uint32_t muiFlags = 0;
    uint32_t muiSpriteRows = 0;
    uint32_t muiSpriteCount = 0;
    const HUD2DSpriteRow* mpSpriteRows = nullptr;
    RZTexture* mpSpriteTexture = nullptr;
};
