// What the sample ROMs' HUDs share: RGBA texels tiled as the GPU reads
// them, a font of block letters (its sheet and glyphs), the text style, the
// picture attribute and texture records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/writer/ChunkWriter.h"
#include "support/writer/ModelWriter.h"
#include "support/writer/ResourceLibraryWriter.h"
#include "support/writer/StringTableWriter.h"

namespace samplehud {

inline constexpr uint32_t kNoName = 0xFFFFFFFFu;
inline constexpr uint32_t kBytesPerTexel = 4;

// Window option bits: shown, wide (400 units across on the upper screen),
// a coloured background, found by the touch point (a touch button's); its
// attributes; the screens.
inline constexpr uint32_t kVisible = 0x1, kWide = 0x10, kBackground = 0x20, kTouchable = 0x40;
inline constexpr uint32_t kTextAttribute = 0x1, k2DAttribute = 0x2;
inline constexpr uint8_t kUpperScreen = 0, kLowerScreen = 1;

// A texel of a square RGBA8888 picture; (x, y) from the picture's top-left,
// its memory rows bottom first; 'rgba' as 0xRRGGBBAA.
void PutTexel(romwriter::Bytes& texels, uint32_t side, uint32_t x, uint32_t y, uint32_t rgba);

// Block letters, each in a cell of 8 x 8 texels of a square sheet; letters
// fill every other row of cells, so a letter's bottom edge, filtered,
// reaches only into an empty row. 'codes' lists the letters in cell order.
struct BlockFont {
    uint32_t sheetSide;
    std::u16string codes;
};
romwriter::Bytes FontSheet(const BlockFont& font);
// The font record: glyph advances and heights in fractions of the lower
// screen, the sheet its texture.
romwriter::Font FontRecordOf(const BlockFont& font, uint32_t sheetTexture);

romwriter::ResourceLibrary Library(uint32_t chunkType, std::vector<romwriter::ResourceRecord> records);
// An RGBA8888 texture, its texels at 'offset' among the discardable data.
romwriter::ResourceRecord Texture(uint32_t name, uint16_t side, uint32_t offset);
// A text style: the font's letters twice the cells' size in 'textColour'
// (ARGB) with a black shadow down and to the right.
romwriter::ChunkWriter StyleLibrary(uint32_t style, uint32_t font, uint32_t textColour);
// That style's record, for a library of several.
romwriter::ResourceRecord StyleRecord(uint32_t style, uint32_t font, uint32_t textColour);
// The whole texture over the window, corners from the top-left round, and
// the texture the window's sprites show.
romwriter::ChunkWriter PictureChunk(uint32_t texture, uint32_t spriteTexture = kNoName);

// A HUD's libraries before they are written. A package holds one library
// of each kind (a second one replaces the first as it loads), so the HUDs
// that share a package merge theirs into one set.
struct HudLibrarySet {
    romwriter::ResourceLibrary textures{romwriter::kChunkTextureLibrary};
    romwriter::ResourceLibrary fonts{romwriter::kChunkFontLibrary};
    romwriter::ResourceLibrary styles{romwriter::kChunkTextStyleLibrary};
    std::vector<romwriter::StringTable> strings;
    romwriter::ResourceLibrary windows{CM_CHUNK_HUD_WINDOW_LIBRARY};

    void Merge(const HudLibrarySet& other);
    // The libraries in package order: textures, fonts, styles, strings, windows.
    std::vector<romwriter::ChunkWriter> Chunks() const;
};

} // namespace samplehud
