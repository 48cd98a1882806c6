/*
 * Lays a text's glyphs out once, keeps them as GPU buffers and draws those buffers on later calls
 * until the string changes. Render is the entry point: it calls CreateVtxBuffers when the text has
 * no valid build, then draws the shadow slots, the colour slots and last the boxes. A build counts
 * records per slot in thread work memory, sizes one block from those counts and fills it through
 * BuildPass and CreateVtxBuf. SlotOf decides the grouping in the counting, filling and box steps
 * alike, so all three must see the same records and font. Vertices hold window-relative positions,
 * and SetShaderConstant adds the window's place at draw time.
 */
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUDText.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"
#include "Engine/Graphics/3ds/Device/GRDeviceMgr.h"
#include "Engine/Graphics/3ds/Device/GRGpuAddress.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUDDraw.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Hud/HUDTextWindow.h"
#include "Engine/Hud/HUDWindow.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZFont.h"
#include "Engine/Resources/RZTextStyle.h"
#include "Engine/Resources/RZTexture.h"
#include "nngx.h"

using namespace GRRenderHUDDraw;

// Starts at 0, which is also what EngineFrame returns without an engine manager, so in that state
// Render does not trigger the idle-text cleanup.
uint32_t GRRenderHUDText::suiLastFrameCount = 0;
GRRenderHUDText::Hook GRRenderHUDText::smpfnHook = nullptr;

namespace {

using Buffers = HUDTextWindowImp::TextBuffers;
constexpr unsigned kGlyphCorners = GRRenderHUDText::kCorners;
// Two triangles per glyph: top-left, top-right, bottom-left and top-right,
// bottom-right, bottom-left.
constexpr uint16_t kGlyphIndices[GRRenderHUDText::kIndicesPerGlyph] = {0, 1, 3, 1, 2, 3};
// Position, colour and texture coordinates take 8 + 4 + 8 = 20 bytes, which must stay equal to
// kStride and to the order in which WriteGlyph writes.
constexpr uint8_t kTextFormats[3] = {kFormatFloat2, kFormatBytes4, kFormatFloat2};
constexpr uint8_t kBoxFormats[2] = {kFormatFloat2, kFormatBytes4};
// RenderInvalidChars writes two floats and four colour bytes per corner, 12 bytes, so this size
// has to match that for the indices to land behind the vertices.
constexpr uint32_t kBoxStride = sizeof(GRRenderHUD::BackgroundVertex);
constexpr uint32_t kBoxBytes = kGlyphCorners * kBoxStride + GRRenderHUDText::kIndicesPerGlyph * sizeof(uint16_t);
constexpr uint8_t kInvalidRed[4] = {255, 0, 0, 255};
constexpr unsigned kShadowTextureStage = 1;
constexpr float kByteScale = 1.0f / 255.0f;
// Glyph indices of a page run below this.
constexpr uint32_t kGlyphsPerPage = RZFont::kPageSize;
constexpr uint64_t kMaxBlockBytes = 0x7FFFFFFF;

// Rounds up to the next multiple of kBlockAlign: one glyph's 92 bytes become 128, 129 become 256
// and 0 stays 0. The mask works because the alignment is a power of two. The result is 32 bits
// wide.
uint32_t RoundBlock(uint64_t bytes)
{
    return uint32_t((bytes + GRRenderHUDText::kBlockAlign - 1) & ~uint64_t(GRRenderHUDText::kBlockAlign - 1));
}

struct ScreenSize {
    float w, h;
};

// A screen other than SCREEN_BOTTOM takes index 0. The size is read when a buffer is built as well
// as when it is drawn, because vertex positions are already divided by it.
ScreenSize Screen()
{
    const unsigned screen = gpGraphicsMgrPtr->GetCurrentScreen() == SCREEN_BOTTOM ? 1 : 0;
    return {float(HUDMgrBC::GetScreenWidthOf(screen)), float(HUDMgrBC::GetScreenHeightOf(screen))};
}

uint32_t EngineFrame()
{
    return gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetFrameCounter() : 0;
}

MMWorkBuffer& WorkBuffer()
{
    return MTThreadMgr::GetThreadData()->mWorkBuffer;
}

// At least one, so a font without textures still gets one slot per page and the divisions by this
// number that split a slot into page and texture never divide by zero.
uint32_t TextureSlots(const RZFont* font)
{
    return std::max(font->GetTextureCount(), 1u);
}

// Writes at the cursor and moves it on by eight bytes. The copy through memcpy asks no float
// alignment of the byte cursor.
void PutFloats(uint8_t*& at, float a, float b)
{
    const float pair[2] = {a, b};
    std::memcpy(at, pair, sizeof pair);
    at += sizeof pair;
}

// Each glyph owns four consecutive vertices, so glyph 2 gets 8, 9, 11, 9, 10, 11. The last glyph
// that kMaxGlyphsPerBuffer allows, 16383, ends at vertex 65535, the highest value a 16-bit index
// can hold.
void WriteIndices(uint16_t* indices, uint32_t glyphs)
{
    for (uint32_t g = 0; g < glyphs; ++g)
        for (unsigned k = 0; k < GRRenderHUDText::kIndicesPerGlyph; ++k)
            indices[g * GRRenderHUDText::kIndicesPerGlyph + k] = uint16_t(g * kGlyphCorners + kGlyphIndices[k]);
}

// Takes the channels out by kColourShifts and scales them from 0..255 to 0..1, so that BlendWithBG
// can multiply them with the window's float colours.
BUVector4 Unpack(uint32_t rgba)
{
    float c[4];
    for (unsigned k = 0; k < 4; ++k)
        c[k] = float((rgba >> kColourShifts[k]) & 0xFF) * kByteScale;
    return BUVector4(c[0], c[1], c[2], c[3]);
}

// Copies the bytes as they lie in memory instead of shifting them together, so the first byte
// stays first in the vertex whatever the byte order of the machine.
uint32_t PackMemoryOrder(const uint8_t (&bytes)[4])
{
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The glyph's four corners, window-relative, turned about the window's
// pivot when it is rotated.
void GlyphCorners(const HUDGlyphRecord& record, const RZFontChar& glyph, float sx, float sy, BUVector2 offset,
                  const HUDWindow* owner, BUVector2 (&corners)[kGlyphCorners])
{
    // The offset is added before the rotation, so a shadow's offset turns together with its
    // window.
    const float x0 = record.mfX + offset.x, y0 = record.mfY + offset.y;
    const float x1 = x0 + glyph.mfAdvance * sx, y1 = y0 + glyph.mfHeight * sy;
    corners[0] = BUVector2(x0, y0);
    corners[1] = BUVector2(x1, y0);
    corners[2] = BUVector2(x1, y1);
    corners[3] = BUVector2(x0, y1);
    const float rotation = owner->GetRotation();
    if (rotation == 0.0f)
        return;
    // The pivot is a fraction of the window's width and height. The rectangle's own position is
    // left out because the corners are window-relative: a 200 wide window with pivot 0.5 turns
    // about x = 100.
    const float* r = owner->GetComputedRect();
    const BUVector2 pivot(r[2] * owner->GetPivot()[0], r[3] * owner->GetPivot()[1]);
    for (BUVector2& c : corners)
        c = GRRenderHUD::Rotate(c, pivot, rotation);
}

// The buffer's glyph: position, colour bytes, coordinates. A picture stored
// turned (u0 > u1) takes its coordinates down the texture's columns.
void WriteGlyph(uint8_t*& at, const BUVector2 (&corners)[kGlyphCorners], const uint32_t (&colours)[kGlyphCorners],
                const RZFontChar& glyph, ScreenSize screen)
{
    const float u0 = glyph.mafRect[0], v0 = glyph.mafRect[1], u1 = glyph.mafRect[2], v1 = glyph.mafRect[3];
    const BUVector2 upright[kGlyphCorners] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    const BUVector2 turned[kGlyphCorners] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    const BUVector2* uv = u0 <= u1 ? upright : turned;
    for (unsigned i = 0; i < kGlyphCorners; ++i) {
        // The 3DS screens are mounted turned by 90 degrees, so y goes into the first clip
        // component and x into the second. Just the scaled part of 1 - 2y/h is stored, and
        // SetShaderConstant supplies the 1 and the window's position. On a 240 high screen a
        // corner at y = 60 stores -0.5.
        PutFloats(at, -2.0f * corners[i].y / screen.h, -2.0f * corners[i].x / screen.w);
        std::memcpy(at, &colours[i], sizeof colours[i]);
        at += sizeof colours[i];
        PutFloats(at, uv[i].x, uv[i].y);
    }
}

void BindTextEntry()
{
    GRCmdBufferMgr::BindShader(&gpGraphicsMgrPtr->GetRenderer().GetUberShader(), GRRenderHUDText::kEntryText);
}

// Slots are numbered page by page: with 3 textures, page 2 and texture 1 give slot 7. The result
// is null when the pass has no array, as for shadows when the style's shadow was invisible at
// build time.
const GRRenderHUDTextVtxBuf* BufferOf(const GRRenderHUDTextInput& input, bool shadow)
{
    const Buffers& b = input.mpText->GetTextBuffers();
    const GRRenderHUDTextVtxBuf* array = shadow ? b.mpShadow : b.mpColour;
    const uint32_t slot = input.muiPage * b.muiTextures + input.muiTexture;
    BU_ASSERT(slot < b.muiPages * b.muiTextures, "text buffer slot");
    return array != nullptr ? &array[slot] : nullptr;
}

// One textured draw of a buffer with the combiner as the caller set it.
void DrawBuffer(const GRRenderHUDTextVtxBuf& buffer, HUDWindow* owner)
{
    // The constant belongs to the window, not to the buffer, so it is set anew for every draw and
    // a moved window needs no new vertices.
    GRRenderHUDText::SetShaderConstant(owner);
    GRRenderHUDText::SetupVtxBuf(buffer);
    gpGraphicsMgrPtr->GetRenderer().SetTexture(buffer.mpTexture, 0, CM_UV_ADDRESS_CLAMP);
    SetAlphaBlend();
    BeginDepth();
    GRCmdBufferMgr::DrawElements(true);
    // SetupVtxBuf selected triangles, so the strip setting is put back once the draw is issued.
    SetPrimitive(kPrimitiveStrip);
    EndDepth();
    GRRenderer::UnbindTexture(0);
}

// Packs red into the highest byte and alpha into the lowest: the bytes 16, 32, 48, 255 give
// 0x102030FF. This is the order for the combiner constant and differs from the memory-order
// packing of the vertex colours.
uint32_t ShadowConstant(const RZTextStyle* style)
{
    const RZTextStyle::Colour& c = style->GetShadowColour();
    return uint32_t(GRRenderHUD::ColorByte(c.r)) << 24 | uint32_t(GRRenderHUD::ColorByte(c.g)) << 16 |
           uint32_t(GRRenderHUD::ColorByte(c.b)) << 8 | GRRenderHUD::ColorByte(c.a);
}

// Asked at build time to decide whether a shadow pass is built, and again at draw time. The style
// may change in between, which is why Render also checks that the shadow array exists.
bool HasShadow(const RZTextStyle* style)
{
    return style->GetShadowColour().a > 0.0f;
}

// The records laid out and counted per slot in the work buffer.
struct Layout {
    // Both blocks come from the thread's work buffer, and their sizes are kept because Free needs
    // them. ReleaseLayout has to run on each way out of CreateVtxBuffers once the records are
    // taken.
    uint8_t* mpRecords = nullptr;
    uint32_t muiRecordBytes = 0;
    uint32_t* mpCounts = nullptr;
    uint32_t muiCountBytes = 0;
};

void ReleaseLayout(MMWorkBuffer& work, Layout& layout)
{
    // Gives the blocks back in the reverse of the order in which CreateVtxBuffers took them.
    work.Free(layout.muiCountBytes, layout.mpCounts);
    work.Free(layout.muiRecordBytes, layout.mpRecords);
}

// Builds one pass's descriptors and buffers at cursor; returns the bytes
// used.
uint32_t BuildPass(uint8_t* cursor, GRRenderHUDTextInput input, const Layout& layout, uint32_t slots, bool shadow,
                   GRRenderHUDTextVtxBuf*& descriptors)
{
    const uint32_t descriptorBytes = RoundBlock(uint64_t(slots) * sizeof(GRRenderHUDTextVtxBuf));
    descriptors = reinterpret_cast<GRRenderHUDTextVtxBuf*>(cursor);
    // Slots without glyphs get a descriptor too, so the array can be indexed by slot number and an
    // empty entry has a null texture.
    for (uint32_t slot = 0; slot < slots; ++slot)
        new (&descriptors[slot]) GRRenderHUDTextVtxBuf{};
    uint32_t used = descriptorBytes;
    const uint32_t textures = TextureSlots(input.mpFont);
    for (uint32_t slot = 0; slot < slots; ++slot) {
        const uint32_t n = layout.mpCounts[slot];
        if (n == 0)
            continue;
        input.muiPage = slot / textures;
        input.muiTexture = slot % textures;
        input.muiCount = n;
        GRRenderHUDText::CreateVtxBuf(cursor + used, input, shadow, &descriptors[slot]);
        used += RoundBlock(uint64_t(n) * GRRenderHUDText::kBytesPerGlyph);
    }
    return used;
}

} // namespace

const RZFontChar* GRRenderHUDText::FindGlyph(const RZFont* font, const HUDGlyphRecord& record)
{
    // The sign is tested before the cast, since a negative page would turn into a huge unsigned
    // one. The limit on the glyph index keeps a record from reaching into the next page's
    // characters.
    if (record.miPage < 0 || uint32_t(record.miPage) >= font->GetPageCount() || record.muiGlyph >= kGlyphsPerPage)
        return nullptr;
    return font->GetChar(uint32_t(record.miPage) * kGlyphsPerPage + record.muiGlyph);
}

// The slot of a record (page x textures + texture), or -1 for a record
// without glyph. A record whose page lies past the font's pages has none,
// as the glyph lookup would find; a glyph the font lacks or whose texture
// index the font has no texture for stays in its page's first slot and is
// drawn as nothing there.
int64_t GRRenderHUDText::SlotOf(const RZFont* font, const HUDGlyphRecord& record)
{
    if (record.miPage < 0 || uint32_t(record.miPage) >= font->GetPageCount())
        return -1;
    const uint32_t textures = TextureSlots(font);
    const RZFontChar* glyph = FindGlyph(font, record);
    // Falling back to texture 0 keeps the slot within the page's range, so an odd texture index
    // cannot lead outside the count array. CreateVtxBuf later compares the glyph's real index and
    // blanks such a glyph.
    const uint32_t texture = glyph != nullptr && glyph->muiTextureIndex < textures ? glyph->muiTextureIndex : 0;
    return int64_t(record.miPage) * textures + texture;
}

void GRRenderHUDText::Render(HUDTextWindow* text, unsigned int count3D, unsigned int* index3D)
{
    if (smpfnHook != nullptr)
        smpfnHook(text, count3D, index3D);
    RZTextStyle* style = text->GetStyle();
    const char16_t* string = text->GetText();
    if (style == nullptr || !style->IsResLoaded(false) || style->GetFont() == nullptr || string == nullptr ||
        string[0] == 0 || gpHUDTxtMgrPtr == nullptr)
        return;
    const uint32_t frame = EngineFrame();
    // The first drawable text of a new engine frame triggers the cleanup, and further texts in
    // that frame skip it. It comes before this text is entered as drawn.
    if (frame != suiLastFrameCount) {
        gpHUDTxtMgrPtr->RemoveInactiveHUDTexts();
        suiLastFrameCount = frame;
    }
    gpHUDTxtMgrPtr->AddDrawnText(&text->GetDrawnLink(), frame);

    HUDWindow* owner = text->GetWindow();
    const bool changed = (owner != nullptr && owner->IsStringChanged()) || text->IsWaitingForChange();
    text->UpdateChangedRatio();
    // This is a reference into the text, so after CreateVtxBuffers the code below sees the new
    // build without fetching it again.
    const Buffers& buffers = text->GetTextBuffers();
    // A count of -1 means there is no usable build, and it is tried again on the next call. A
    // count of 0 is a finished build without anything to draw and stays until the text changes.
    if (buffers.miCount == -1 || changed) {
        CreateVtxBuffers(text, string);
        text->SetWaitingForChange(false);
    }
    if (buffers.miCount <= 0)
        return;

    GRRenderHUDTextInput input;
    input.mpText = text;
    input.mpFont = style->GetFont();
    const uint32_t slots = buffers.muiPages * buffers.muiTextures;
    // The shadow pass goes through all slots before the first colour draw. Alternating per slot
    // would let a later slot's shadow fall over glyphs already drawn.
    for (const bool shadow : {true, false}) {
        if (shadow && (!HasShadow(style) || buffers.mpShadow == nullptr))
            continue;
        for (uint32_t slot = 0; slot < slots; ++slot) {
            if (buffers.mpSlotCounts[slot] == 0)
                continue;
            // Undoes the slot numbering: slot 5 with 2 textures is page 2, texture 1. The divisor
            // is the one stored at build time, so it fits the arrays even if the font's present
            // count differs.
            input.muiPage = slot / buffers.muiTextures;
            input.muiTexture = slot % buffers.muiTextures;
            input.muiCount = buffers.mpSlotCounts[slot];
            if (shadow)
                ShadowRender(input);
            else
                ColorRender(input);
        }
    }
    // The glyph data is null when its copy could not be allocated. The boxes are then left out and
    // the text itself is still drawn.
    if (buffers.muiGlyphless != 0 && text->GetGlyphData() != nullptr)
        RenderInvalidChars(text, reinterpret_cast<const HUDGlyphRecord*>(text->GetGlyphData()),
                           buffers.muiGlyphless);
}

void GRRenderHUDText::CreateVtxBuffers(HUDTextWindow* text, const char16_t* string)
{
    text->FreeVtxBuffer();
    Buffers& buffers = text->GetTextBuffers();
    // Clears the pointers before anything can fail, so an early return does not leave the text
    // pointing into an earlier block.
    buffers = Buffers{};
    TextInfo info;
    if (!text->FillTextInfo(info) || info.mpStyle == nullptr || info.mpStyle->GetFont() == nullptr)
        return;
    // Window-relative positions; the window's size stays.
    info.mafArea[0] = info.mafArea[1] = 0.0f;
    const RZFont* font = info.mpStyle->GetFont();

    MMWorkBuffer& work = WorkBuffer();
    Layout layout;
    const size_t length = std::char_traits<char16_t>::length(string);
    // One record per character plus a 32-bit word after the last one, which leaves room for the
    // end marker that RenderInvalidChars looks for. The sum is made in 64 bits so that a long
    // string cannot wrap it before the limit check.
    const uint64_t recordBytes = uint64_t(length) * HUDTxtMgrBC::kGlyphRecordBytes + sizeof(uint32_t);
    if (recordBytes > kMaxBlockBytes)
        return;
    layout.muiRecordBytes = uint32_t(recordBytes);
    layout.mpRecords = static_cast<uint8_t*>(work.Get(layout.muiRecordBytes));
    if (layout.mpRecords == nullptr)
        return;
    unsigned count = 0;
    float height = 0.0f, width = 0.0f;
    gpHUDTxtMgrPtr->ComputeText(layout.mpRecords, unsigned(length), string, count, &info, height, width);
    // Stored before the test for zero: a string that lays out to nothing is remembered as built
    // and not laid out again on each call.
    buffers.miCount = int32_t(count);
    if (count == 0) {
        ReleaseLayout(work, layout);
        return;
    }

    // Glyphs per slot; past the indices' reach a slot takes no more.
    const uint32_t textures = TextureSlots(font);
    const uint64_t slots = uint64_t(font->GetPageCount()) * textures;
    const uint64_t descriptorBytes = RoundBlock(slots * sizeof(GRRenderHUDTextVtxBuf));
    layout.muiCountBytes = RoundBlock(slots * sizeof(uint32_t));
    if (slots == 0 || descriptorBytes > kMaxBlockBytes) {
        buffers.miCount = 0;
        ReleaseLayout(work, layout);
        return;
    }
    layout.mpCounts = static_cast<uint32_t*>(work.Get(layout.muiCountBytes));
    if (layout.mpCounts == nullptr) {
        // Unlike a font without slots, which gets 0 above, running out of work memory may pass, so
        // -1 asks Render for another build.
        buffers.miCount = -1;
        ReleaseLayout(work, layout);
        return;
    }
    std::memset(layout.mpCounts, 0, layout.muiCountBytes);
    const auto* records = reinterpret_cast<const HUDGlyphRecord*>(layout.mpRecords);
    uint64_t areaBytes = 0;
    // The first of two runs over the records: sizes must be known before the block is allocated.
    // Records without glyph are counted apart for the boxes. A slot stops at 16384 glyphs, and
    // since CreateVtxBuf takes records in the same order, the first ones are those kept.
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t slot = SlotOf(font, records[i]);
        if (slot < 0) {
            ++buffers.muiGlyphless;
        } else if (layout.mpCounts[slot] < kMaxGlyphsPerBuffer) {
            ++layout.mpCounts[slot];
        }
    }
    for (uint64_t slot = 0; slot < slots; ++slot)
        if (layout.mpCounts[slot] != 0)
            areaBytes += RoundBlock(uint64_t(layout.mpCounts[slot]) * kBytesPerGlyph);

    if (buffers.muiGlyphless != 0) {
        // The work-buffer records are released at the end of this method, while the boxes are
        // drawn from them in later frames, so the text gets a copy of its own. The whole block is
        // copied, including the word after the last record.
        auto* copy = new (std::nothrow) unsigned char[layout.muiRecordBytes];
        if (copy != nullptr)
            std::memcpy(copy, layout.mpRecords, layout.muiRecordBytes);
        text->SetGlyphData(copy);
    }

    const bool shadow = HasShadow(info.mpStyle);
    // The block holds the slot counts, then the shadow pass if there is one, then the colour pass.
    // With one slot of 10 glyphs, 920 bytes rounded to 1024, and counts and descriptors of 128
    // bytes each, a shadowed text needs 128 + 2 * (128 + 1024) = 2432 bytes.
    const uint64_t passBytes = descriptorBytes + areaBytes;
    const uint64_t total = layout.muiCountBytes + (shadow ? 2 : 1) * passBytes;
    uint8_t* block = total <= kMaxBlockBytes ? static_cast<uint8_t*>(GRDeviceMgr::nngxAllocate(
                                                   NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_VERTEX, 0, GLsizei(total)))
                                             : nullptr;
    if (block == nullptr) {
        // Tried again next frame.
        buffers = Buffers{};
        ReleaseLayout(work, layout);
        return;
    }
    // The descriptors hold pointers; device memory blocks are aligned for
    // them although a vertex buffer asks for less.
    BU_ASSERT(reinterpret_cast<uintptr_t>(block) % alignof(GRRenderHUDTextVtxBuf) == 0, "text block alignment");
    // Render reads the counts in each frame to skip empty slots, so they move into the block that
    // lives as long as the buffers.
    std::memcpy(block, layout.mpCounts, layout.muiCountBytes);
    buffers.mpSlotCounts = reinterpret_cast<uint32_t*>(block);
    buffers.muiPages = font->GetPageCount();
    buffers.muiTextures = textures;

    GRRenderHUDTextInput input;
    input.mpInfo = &info;
    input.mpText = text;
    input.mpRecords = records;
    input.muiRecordCount = count;
    input.mpFont = font;
    uint8_t* cursor = block + layout.muiCountBytes;
    if (shadow)
        cursor += BuildPass(cursor, input, layout, uint32_t(slots), true, buffers.mpShadow);
    cursor += BuildPass(cursor, input, layout, uint32_t(slots), false, buffers.mpColour);
    BU_ASSERT(uint64_t(cursor - block) == total, "text block size");
    // The CPU wrote through its cache, so the finished block has to be flushed to memory before
    // the GPU reads it. Later writes to the block would need the same again.
    nngxUpdateBuffer(block, GLsizei(total));
    // Hands the block to the text, whose FreeVtxBuffer call at the start of later builds deals
    // with its release.
    text->GetVtxBuffer(HUDTextWindowImp::kNewest) = {block, uint32_t(total), count};
    ReleaseLayout(work, layout);
}

void GRRenderHUDText::CreateVtxBuf(uint8_t* area, const GRRenderHUDTextInput& input, bool shadow,
                                   GRRenderHUDTextVtxBuf* out)
{
    const ScreenSize screen = Screen();
    const TextInfo& info = *input.mpInfo;
    const float sx = info.mafScale[0] * info.mfRefWidth;
    const float sy = info.mafScale[1] * info.mfRefHeight;
    BUVector2 offset(0.0f, 0.0f);
    if (shadow) {
        // Rescales from the reference screen to the text's scale: an offset of 2 with sx = 400
        // becomes 2 * 400 / 640 = 1.25 pixels.
        offset.x = info.mpStyle->GetShadowOffsetX() * sx / kShadowRefWidth;
        offset.y = info.mpStyle->GetShadowOffsetY() * sy / kShadowRefHeight;
    }
    const uint32_t n = input.muiCount;
    *out = GRRenderHUDTextVtxBuf{};
    out->mpVertices = area;
    // The indices follow directly after the vertices of all n glyphs: for 3 glyphs they start at
    // byte 240. Undrawable glyphs count as well.
    out->mpIndices = reinterpret_cast<uint16_t*>(area + size_t(n) * kVertexBytesPerGlyph);
    out->muiStride = kStride;
    out->muiIndexCount = n * kIndicesPerGlyph;
    HUDWindow* owner = input.mpText->GetWindow();
    const bool blend = (owner->GetFlags() & HUDWindowBC::kFlagTextOption2) != 0;
    const int64_t slot = int64_t(input.muiPage) * TextureSlots(input.mpFont) + input.muiTexture;

    uint8_t* at = area;
    uint32_t written = 0;
    // Walks all records and picks those of this slot, using the same SlotOf as the count. The test
    // on written ends the walk at a capped slot's limit, before it could write past the area.
    for (uint32_t i = 0; i < input.muiRecordCount && written < n; ++i) {
        const HUDGlyphRecord& record = input.mpRecords[i];
        if (GRRenderHUDText::SlotOf(input.mpFont, record) != slot)
            continue;
        ++written;
        const RZFontChar* glyph = FindGlyph(input.mpFont, record);
        if (glyph == nullptr || glyph->mpTexture == nullptr || !glyph->mpTexture->IsResLoaded(false) ||
            glyph->muiTextureIndex != input.muiTexture) {
            // An undrawable glyph keeps its place with zeroed vertices. Its four corners coincide,
            // so its triangles have no area, and the indices of the glyphs after it stay right.
            std::memset(at, 0, kVertexBytesPerGlyph);
            at += kVertexBytesPerGlyph;
            continue;
        }
        // All drawable glyphs of a slot share one texture index, so the first of them supplies the
        // texture for the whole buffer. If there is none it stays null and both render methods
        // skip the buffer.
        if (out->mpTexture == nullptr)
            out->mpTexture = glyph->mpTexture->GetTexture(false);
        BUVector2 corners[kGlyphCorners];
        GlyphCorners(record, *glyph, sx, sy, offset, owner, corners);
        uint8_t bytes[4];
        for (unsigned k = 0; k < 4; ++k)
            bytes[k] = uint8_t(record.muiColour >> kColourShifts[k]);
        const uint32_t colour = PackMemoryOrder(bytes);
        uint32_t colours[kGlyphCorners] = {colour, colour, colour, colour};
        if (blend)
            BlendWithBG(owner, record, corners, colours);
        WriteGlyph(at, corners, colours, *glyph, screen);
    }
    BU_ASSERT(written == n, "glyph count changed while building");
    WriteIndices(out->mpIndices, n);
    out->muiVertexAddress = GRGpuOffset(out->mpVertices);
    out->muiIndexAddress = GRGpuOffset(out->mpIndices);
}

void GRRenderHUDText::SetShaderConstant(HUDWindow* owner)
{
    const ScreenSize screen = Screen();
    const float* r = owner->GetComputedRect();
    // Parallax in pixels becomes clip units through 2 / width and moves the text along the
    // screen's x axis, which is the second component here. For a window at y = 60 on a 240 high
    // screen the first component is 0.5, and a corner stored as -0.5 ends at 0.
    const float shift = 2.0f * owner->GetComputedDepth() * GRRenderHUD::msfParallaxMultiplier / screen.w;
    const float constant[4] = {1.0f - 2.0f * r[1] / screen.h, 1.0f - 2.0f * r[0] / screen.w - shift, 0.0f, 0.0f};
    GRCmdBufferMgr::mspActiveCmdBuffer->SetVShaderConstantF(kTranslationConstant, constant, 1);
}

void GRRenderHUDText::SetupVtxBuf(const GRRenderHUDTextVtxBuf& buffer)
{
    SetupVertexArray(buffer.mpVertices, kTextFormats, 3, buffer.muiStride);
    SetupIndices(buffer.mpIndices, true, buffer.muiIndexCount, kPrimitiveTriangles);
}

void GRRenderHUDText::ColorRender(const GRRenderHUDTextInput& input)
{
    const GRRenderHUDTextVtxBuf* buffer = BufferOf(input, false);
    // A buffer none of whose glyphs is drawable shows nothing.
    if (buffer == nullptr || buffer->mpTexture == nullptr)
        return;
    BindTextEntry();
    // The final colour is the vertex colour times the glyph texture.
    SetStage0(GRPassState::kSrcPrimary, GRPassState::kSrcTexture0, GRPassState::kModeModulate);
    DrawBuffer(*buffer, input.mpText->GetWindow());
}

void GRRenderHUDText::ShadowRender(const GRRenderHUDTextInput& input)
{
    const GRRenderHUDTextVtxBuf* buffer = BufferOf(input, true);
    if (buffer == nullptr || buffer->mpTexture == nullptr)
        return;
    BindTextEntry();
    // Stage 0 multiplies the vertex colour with the shadow colour held in the constant, and the
    // next stage multiplies the glyph texture in. The vertex alpha thus fades the shadow along
    // with its glyph.
    SetStage0(GRPassState::kSrcPrimary, GRPassState::kSrcConstant, GRPassState::kModeModulate);
    GRCmdCache& c = GRRenderState::Cache();
    GRCombinerStage& s0 = c.mCombiner.stages[0];
    c.Set(s0.constant, ShadowConstant(input.mpText->GetStyle()), kDirtyCombiner,
          GRRenderState::kCombConstant0);
    GRPassState::Stage texture;
    texture.rgbSources[0] = texture.alphaSources[0] = GRPassState::kSrcTexture0;
    texture.rgbMode = texture.alphaMode = GRPassState::kModeModulate;
    GRPassState::SetStage(kShadowTextureStage, texture);
    DrawBuffer(*buffer, input.mpText->GetWindow());
    // Returns the second stage to its default, since ColorRender sets up stage 0 alone and would
    // otherwise draw with the shadow's second stage still in place.
    GRPassState::SetStage(kShadowTextureStage, GRPassState::Stage{});
}

void GRRenderHUDText::BlendWithBG(HUDWindow* owner, const HUDGlyphRecord& record,
                                  const BUVector2 corners[kGlyphCorners], uint32_t colours[kGlyphCorners])
{
    // Weights the four window colours bilinearly: in a 200 wide window a corner at x = 50 gives t
    // = 0.25, so the top colour is 0.75 of the left and 0.25 of the right. A window without width
    // or height uses weight 0 instead of dividing by zero, and the clamp covers corners that a
    // shadow offset or a rotation pushes outside.
    const float* r = owner->GetComputedRect();
    const BUVector4& tl = owner->GetComputedColour(0);
    const BUVector4& tr = owner->GetComputedColour(1);
    const BUVector4& br = owner->GetComputedColour(2);
    const BUVector4& bl = owner->GetComputedColour(3);
    const BUVector4 glyph = Unpack(record.muiColour);
    for (unsigned i = 0; i < kGlyphCorners; ++i) {
        // The corners are window-relative, so is the interpolation.
        const float t = r[2] > 0.0f ? std::clamp(corners[i].x / r[2], 0.0f, 1.0f) : 0.0f;
        const float u = r[3] > 0.0f ? std::clamp(corners[i].y / r[3], 0.0f, 1.0f) : 0.0f;
        const BUVector4 top = tl * (1.0f - t) + tr * t;
        const BUVector4 bottom = bl * (1.0f - t) + br * t;
        const BUVector4 b = top * (1.0f - u) + bottom * u;
        uint8_t bytes[4] = {GRRenderHUD::ColorByte(b.x * glyph.x), GRRenderHUD::ColorByte(b.y * glyph.y),
                            GRRenderHUD::ColorByte(b.z * glyph.z), GRRenderHUD::ColorByte(b.w * glyph.w)};
        // A glyph with its own colours gets white here so that the texture's colours come through
        // untinted in the colour pass. Its alpha still follows the window and the record.
        if ((record.muiFlags & RZFontChar::kOwnColours) != 0)
            bytes[0] = bytes[1] = bytes[2] = 255;
        colours[i] = PackMemoryOrder(bytes);
    }
}

void GRRenderHUDText::RenderInvalidChars(HUDTextWindow* text, const HUDGlyphRecord* records, unsigned int count)
{
    const RZTextStyle* style = text->GetStyle();
    HUDWindow* owner = text->GetWindow();
    const RZFont* font = style->GetFont();
    const ScreenSize screen = Screen();
    float windowX = 1.0f, windowY = 1.0f;
    text->GetXYScale(&windowX, &windowY);
    // Width and height both start from the font's space width and differ by the scales and the
    // screen size.
    const float bw = font->GetSpaceWidth() * windowX * style->GetScaleX() * screen.w;
    const float bh = font->GetSpaceWidth() * windowY * style->GetScaleY() * screen.h;

    // Taken anew for each frame and sized for the expected number of boxes. Without memory the
    // boxes are missing for this frame.
    uint8_t* block = TakeFrameMemory(count * kBoxBytes);
    if (block == nullptr)
        return;
    // The records are window-relative: the boxes are placed where the
    // colour pass puts the glyphs (absolute position plus parallax).
    const float* r = owner->GetComputedRect();
    // Unlike the glyph buffers, the boxes hold absolute positions, so the parallax that
    // SetShaderConstant would add is included here, and the pivot below is absolute as well.
    const BUVector2 origin(r[0] + GRRenderHUD::msfParallaxMultiplier * owner->GetComputedDepth(), r[1]);
    const BUVector2 pivot(origin.x + r[2] * owner->GetPivot()[0], origin.y + r[3] * owner->GetPivot()[1]);
    const float rotation = owner->GetRotation();
    uint8_t* at = block;
    unsigned boxes = 0;
    // Stops at the expected number of boxes, which bounds the writes into the block, or at the end
    // marker, which bounds the reads from the records.
    for (unsigned i = 0; boxes < count && records[i].muiGlyph != HUDTxtMgrBC::kEndMarker; ++i) {
        if (SlotOf(font, records[i]) >= 0)
            continue;
        const float x = origin.x + records[i].mfX, y = origin.y + records[i].mfY;
        const BUVector2 corners[kGlyphCorners] = {{x, y}, {x + bw, y}, {x + bw, y + bh}, {x, y + bh}};
        for (BUVector2 corner : corners) {
            if (rotation != 0.0f)
                corner = GRRenderHUD::Rotate(corner, pivot, rotation);
            const BUVector2 clip = GRRenderHUD::ToClip(corner);
            PutFloats(at, clip.x, clip.y);
            std::memcpy(at, kInvalidRed, sizeof kInvalidRed);
            at += sizeof kInvalidRed;
        }
        ++boxes;
    }
    if (boxes == 0)
        return;
    // Placed behind the room for count boxes, not behind the boxes written, so the position holds
    // even if the walk found fewer.
    auto* indices = reinterpret_cast<uint16_t*>(block + size_t(count) * kGlyphCorners * kBoxStride);
    WriteIndices(indices, boxes);
    nngxUpdateBuffer(block, GLsizei(count * kBoxBytes));

    GRCmdBufferMgr::BindShader(&gpGraphicsMgrPtr->GetRenderer().GetUberShader(), GRRenderHUD::kEntryUntextured);
    SetupVertexArray(block, kBoxFormats, 2, kBoxStride);
    SetupIndices(indices, true, boxes * kIndicesPerGlyph, kPrimitiveTriangles);
    SetStage0(GRPassState::kSrcPrimary, GRPassState::kSrcPrimary, GRPassState::kModeReplace);
    using namespace GRPassState;
    // Source times one and destination times zero replaces what is on the screen, so the boxes do
    // not mix with the background.
    SetBlend(kFactorOne, kFactorZero, kFactorOne, kFactorZero);
    BeginDepth();
    GRCmdBufferMgr::DrawElements(true);
    SetPrimitive(kPrimitiveStrip);
    EndDepth();
}
