// Draws the text attribute of a HUD window. The layout's glyph records
// (window-relative) become vertex and index buffers in device memory, one
// per code page and font texture that the text uses, kept with the text
// until its string changes; the window's position reaches them through a
// vertex-shader constant, so moving a window rebuilds nothing. Each frame
// a shadow pass (when the style's shadow is visible), a colour pass, then
// opaque red boxes for characters the font lacks.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector2.h"

class GRTexture;
class HUDTextWindow;
class HUDWindow;
class RZFont;
class RZFontChar;
struct HUDGlyphRecord;
struct TextInfo;

// One buffer of a text: the glyphs of one code page that live in one font
// texture.
struct GRRenderHUDTextVtxBuf {
    uint8_t* mpVertices = nullptr;
    uint16_t* mpIndices = nullptr;
    // Physical addresses minus the start of device memory.
    uint32_t muiVertexAddress = 0;
    uint32_t muiIndexAddress = 0;
    uint32_t muiStride = 0;
    uint32_t muiIndexCount = 0;
    // The texture drawn with; null when no glyph of the buffer is drawable.
    GRTexture* mpTexture = nullptr;
};

// What a buffer build and a pass are given.
struct GRRenderHUDTextInput {
    const TextInfo* mpInfo = nullptr;
    HUDTextWindow* mpText = nullptr;
    const HUDGlyphRecord* mpRecords = nullptr;
    uint32_t muiRecordCount = 0;
    const RZFont* mpFont = nullptr;
    uint32_t muiPage = 0;
    uint32_t muiTexture = 0;
    // Records of this page and texture.
    uint32_t muiCount = 0;
};

class GRRenderHUDText {
public:
    static constexpr unsigned kCorners = 4;
    // Uber-shader entry: one texture plus the window translation.
    static constexpr uint8_t kEntryText = 2;
    // Vertex float constant of the window translation.
    static constexpr unsigned kTranslationConstant = 85;
    static constexpr uint32_t kStride = 20;
    static constexpr uint32_t kIndicesPerGlyph = 6;
    // A glyph's share of a buffer: four vertices, then six u16 indices.
    static constexpr uint32_t kVertexBytesPerGlyph = kCorners * kStride;
    static constexpr uint32_t kBytesPerGlyph = kVertexBytesPerGlyph + kIndicesPerGlyph * 2;
    // Every array and buffer of a text's block starts on this boundary.
    static constexpr uint32_t kBlockAlign = 128;
    // 16-bit indices reach this many glyphs in one buffer; more are not drawn.
    static constexpr uint32_t kMaxGlyphsPerBuffer = 0x10000 / kCorners;
    // Shadow offsets are given in pixels of a 640 x 480 reference screen.
    static constexpr float kShadowRefWidth = 640.0f;
    static constexpr float kShadowRefHeight = 480.0f;

    // Called first in every Render: lets a test or tool see which texts
    // each output draws.
    using Hook = void (*)(HUDTextWindow* text, unsigned int count3D, unsigned int* index3D);
    static Hook smpfnHook;

    // The engine frame in which the text manager's idle texts were last
    // dropped.
    static uint32_t suiLastFrameCount;

    // The two 3D-window arguments are not used.
    static void Render(HUDTextWindow* text, unsigned int count3D, unsigned int* index3D);
    // Lays string out and builds the text's buffers in a new device-memory
    // block; the block two builds old is freed.
    static void CreateVtxBuffers(HUDTextWindow* text, const char16_t* string);
    // Writes the buffer of one page and texture into area (room for the
    // input's count of glyphs) and describes it in out.
    static void CreateVtxBuf(uint8_t* area, const GRRenderHUDTextInput& input, bool shadow,
                             GRRenderHUDTextVtxBuf* out);
    static void SetupVtxBuf(const GRRenderHUDTextVtxBuf& buffer);
    // One draw of the input's page and texture.
    static void ColorRender(const GRRenderHUDTextInput& input);
    static void ShadowRender(const GRRenderHUDTextInput& input);
    static void SetShaderConstant(HUDWindow* owner);
    // The glyph colour times the owner's corner colours, interpolated at
    // each window-relative corner, as vertex colour bytes (red first).
    static void BlendWithBG(HUDWindow* owner, const HUDGlyphRecord& record, const BUVector2 corners[kCorners],
                            uint32_t colours[kCorners]);
    // Opaque red boxes, the font's box size, for the records without glyph.
    static void RenderInvalidChars(HUDTextWindow* text, const HUDGlyphRecord* records, unsigned int count);

    // The buffer slot of a record, page x textures + texture, or -1 for a
    // record without glyph (drawn as a box).
    static int64_t SlotOf(const RZFont* font, const HUDGlyphRecord& record);
    // The record's glyph; null when the font lacks it.
    static const RZFontChar* FindGlyph(const RZFont* font, const HUDGlyphRecord& record);
};
