/*
 * Builds the parts of a HUD as package data: glyph pictures, the font and style records that refer
 * to them, and the chunks that hold them. The sheet and the font record come from separate calls,
 * and both place a letter by its index in 'codes', so they agree as long as both are given the
 * same BlockFont. Records are gathered into a HudLibrarySet, sets that share a package are merged,
 * and the chunks are made last from the result.
 */
#include "SampleHudKit.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "Engine/Graphics/3ds/CMTextureHeader3DS.h"
#include "SampleLetters.h"
#include "gpu/tiling.h"
#include "support/writer/HUDWindowWriter.h"

namespace samplehud {

using namespace romwriter;

namespace {

constexpr uint32_t kCell = 8;
constexpr uint32_t kRowStride = 2;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// The font's units are fractions of the lower screen (320 x 240): a cell's
// advance and height, the line and a space.
constexpr float kLowerWidth = 320.0f, kLowerHeight = 240.0f;
constexpr float kLineHeight = 9.0f / kLowerHeight;
constexpr float kSpaceWidth = 4.0f / kLowerWidth;
constexpr uint32_t kShadowColour = 0xFF000000u;
constexpr float kTextScale = 2.0f;
constexpr float kShadowOffset[2] = {1.6f, 2.0f};

// A linear search of the block letters. A code with no letter ends the program with a message, so
// no sheet is made with an empty cell in that letter's place.
const samplefrontend::Letter& LetterOf(char16_t code)
{
    for (const samplefrontend::Letter& letter : samplefrontend::kLetters)
        if (letter.code == code)
            return letter;
    std::fprintf(stderr, "samplerom: no block letter for code %u\n", unsigned(code));
    std::abort();
}

// A cell's column and row on the sheet.
uint32_t CellColumn(const BlockFont& font, uint32_t index)
{
    return index % (font.sheetSide / kCell);
}

// Multiplying after the whole division leaves a row of cells free under each row of letters. A
// 64-texel sheet has 8 columns, so index 10 falls in column 2, row 2, and 32 letters fill the
// sheet.
uint32_t CellRow(const BlockFont& font, uint32_t index)
{
    return index / (font.sheetSide / kCell) * kRowStride;
}

} // namespace

void PutTexel(Bytes& texels, uint32_t side, uint32_t x, uint32_t y, uint32_t rgba)
{
    // The stride passed is that of a row of tiles, kTileSide texel rows deep, not of one texel
    // row.
    const uint32_t at =
        gpu::TiledOffset(x, gpu::MemoryRow(y, side), side * gpu::kTileSide * kBytesPerTexel, kBytesPerTexel);
    // Stored red first.
    for (uint32_t i = 0; i < kBytesPerTexel; ++i)
        texels[at + i] = uint8_t(rgba >> (8 * (kBytesPerTexel - 1 - i)));
}

Bytes FontSheet(const BlockFont& font)
{
    // Zero bytes keep a texel transparent until a letter draws on it.
    Bytes texels(size_t(font.sheetSide) * font.sheetSide * kBytesPerTexel, 0);
    for (uint32_t i = 0; i < font.codes.size(); ++i) {
        const samplefrontend::Letter& letter = LetterOf(font.codes[i]);
        // The letter starts one texel in from its cell's left edge and level with its top, so
        // index 10 on a 64-texel sheet draws from x = 17, y = 16.
        for (uint32_t y = 0; y < samplefrontend::kLetterHeight; ++y)
            for (uint32_t x = 0; x < samplefrontend::kLetterWidth; ++x)
                if (letter.rows[y][x] == '#')
                    PutTexel(texels, font.sheetSide, CellColumn(font, i) * kCell + 1 + x,
                             CellRow(font, i) * kCell + y, kWhite);
    }
    return texels;
}

Font FontRecordOf(const BlockFont& font, uint32_t sheetTexture)
{
    Font record;
    record.height = kLineHeight;
    // The field is a raw word, so the float goes in as its bit pattern; a numeric conversion of
    // 4/320 would give 0.
    record.word3 = std::bit_cast<uint32_t>(kSpaceWidth);
    record.textures = {sheetTexture};
    const float step = float(kCell) / float(font.sheetSide);
    for (uint32_t i = 0; i < font.codes.size(); ++i) {
        FontChar glyph;
        glyph.code = font.codes[i];
        // On a 64-texel sheet a cell spans 0.125, so index 10 gets the rect 0.25, 0.25, 0.375,
        // 0.375.
        const float u = float(CellColumn(font, i)) * step, v = float(CellRow(font, i)) * step;
        glyph.rect = {u, v, u + step, v + step};
        glyph.offset = kLineHeight;
        glyph.advance = float(kCell) / kLowerWidth;
        glyph.value24 = float(kCell) / kLowerHeight;
        record.chars.push_back(glyph);
    }
    return record;
}

ResourceLibrary Library(uint32_t chunkType, std::vector<ResourceRecord> records)
{
    ResourceLibrary library;
    library.chunkType = chunkType;
    library.records = std::move(records);
    return library;
}

ResourceRecord Texture(uint32_t name, uint16_t side, uint32_t offset)
{
    const TextureHeader header{side, side, 1, CM_TEXFMT_RGBA8888};
    ResourceRecord record = TextureRecord(name, header, false, -1);
    record.header.discardableOffset = offset;
    return record;
}

ResourceRecord StyleRecord(uint32_t style, uint32_t font, uint32_t textColour)
{
    const uint32_t scale = std::bit_cast<uint32_t>(kTextScale);
    // The words are told apart by position alone, so one added or dropped would shift all that
    // follow.
    const std::array<uint32_t, 13> words = {0,
                                            font,
                                            0,
                                            0,
                                            textColour,
                                            0,
                                            0,
                                            scale,
                                            scale,
                                            kShadowColour,
                                            std::bit_cast<uint32_t>(kShadowOffset[0]),
                                            std::bit_cast<uint32_t>(kShadowOffset[1]),
                                            0};
    return TextStyleRecord(style, words);
}

ChunkWriter StyleLibrary(uint32_t style, uint32_t font, uint32_t textColour)
{
    return ResourceLibraryChunk(Library(kChunkTextStyleLibrary, {StyleRecord(style, font, textColour)}));
}

ChunkWriter PictureChunk(uint32_t texture, uint32_t spriteTexture)
{
    constexpr float kCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    ChunkWriter chunk(kHUD2DChunk);
    chunk.U32(texture);
    for (const auto& corner : kCorners)
        chunk.F32(corner[0]).F32(corner[1]);
    for (const auto& corner : kCorners)
        chunk.F32(corner[0]).F32(corner[1]);
    return chunk.U32(spriteTexture).U32(kNoName).U32(0);
}

// Appends without looking for names that occur twice, so callers keep the names distinct across
// the sets they merge.
void HudLibrarySet::Merge(const HudLibrarySet& other)
{
    // The pairs hold pointers, so the loop's copies of them still append to this set's own
    // libraries.
    for (auto [into, from] : {std::pair{&textures, &other.textures}, std::pair{&fonts, &other.fonts},
                              std::pair{&styles, &other.styles}, std::pair{&windows, &other.windows}})
        into->records.insert(into->records.end(), from->records.begin(), from->records.end());
    strings.insert(strings.end(), other.strings.begin(), other.strings.end());
}

std::vector<romwriter::ChunkWriter> HudLibrarySet::Chunks() const
{
    return {ResourceLibraryChunk(textures), ResourceLibraryChunk(fonts), ResourceLibraryChunk(styles),
            StringTableLibraryChunk(strings), ResourceLibraryChunk(windows)};
}

} // namespace samplehud
