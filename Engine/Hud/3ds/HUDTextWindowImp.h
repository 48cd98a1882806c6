// Platform part of a text attribute: what the renderer keeps between
// frames. The glyph data it laid out last, three vertex buffers in device
// memory (newest, previous, oldest), its place in the text manager's list
// of recently drawn texts, and how often the text changes.
#pragma once

#include <cstdint>

#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Hud/HUDTextWindowBC.h"

struct GRRenderHUDTextVtxBuf;

class HUDTextWindowImp : public HUDTextWindowBC {
public:
    static constexpr unsigned kVtxBuffers = 3;
    static constexpr unsigned kNewest = 0, kPrevious = 1, kOldest = 2;
    // The counters are halved once the frame counter passes this.
    static constexpr uint32_t kRatioFrames = 128;

    // A vertex buffer in device memory and what the renderer put in it.
    struct VtxBuffer {
        void* mpData = nullptr;
        uint32_t muiSize = 0;
        uint32_t muiGlyphCount = 0;
    };

    // What the renderer built into the newest vertex buffer: per slot (a
    // code page and one of the font's textures, slot = page x textures +
    // texture) its glyph count and its shadow and colour buffers (no shadow
    // buffers when the style has no shadow).
    struct TextBuffers {
        // Laid-out glyph records; -1 until the first build.
        int32_t miCount = -1;
        uint32_t muiPages = 0;
        uint32_t muiTextures = 0;
        uint32_t* mpSlotCounts = nullptr;
        GRRenderHUDTextVtxBuf* mpShadow = nullptr;
        GRRenderHUDTextVtxBuf* mpColour = nullptr;
        // Records without a glyph, drawn as boxes from the glyph data.
        uint32_t muiGlyphless = 0;
    };

    HUDTextWindowImp(HUDWindow* window, const HUDTextWndParam& params) : HUDTextWindowBC(window, params) {}
    // Leaves the drawn-text list and frees the glyph data and the buffers.
    ~HUDTextWindowImp() override;

    bool IsWaitingForChange() const { return mucWaitingForChange != 0; }
    void SetWaitingForChange(bool waiting) { mucWaitingForChange = waiting ? 1 : 0; }
    void UpdateChangedRatio();
    // Frees the oldest buffer and moves the others one place older.
    void FreeVtxBuffer();

    HUDDrawnTextLink& GetDrawnLink() { return mDrawnLink; }
    TextBuffers& GetTextBuffers() { return mTextBuffers; }
    VtxBuffer& GetVtxBuffer(unsigned which) { return maVtxBuffers[which]; }
    // The renderer's glyph data; owned (allocated with new[]).
    void SetGlyphData(unsigned char* data);
    unsigned char* GetGlyphData() const { return mpGlyphData; }
    uint32_t GetChangeCount() const { return muiChangeCount; }
    uint32_t GetFrameCount() const { return muiFrameCount; }

protected:
    unsigned char* mpGlyphData = nullptr;
    VtxBuffer maVtxBuffers[kVtxBuffers];
    HUDDrawnTextLink mDrawnLink;
    TextBuffers mTextBuffers;
    uint32_t muiChangeCount = 0;
    uint32_t muiFrameCount = 1;
    uint8_t mucWaitingForChange = 0;
};
