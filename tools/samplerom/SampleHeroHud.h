// The HUD of the hero's fixture level: a window library (a panel on the
// lower screen holding the level's title and an emblem, and a badge on the
// upper screen with a stereo depth), the font, style, string and textures
// it shows, and the objects that run it (the game's text element, a badge
// element and the sample logic that switches the screens' HUD on).
#pragma once

#include <cstdint>
#include <vector>

#include "support/writer/ChunkWriter.h"
#include "support/writer/GameObjWriter.h"

namespace samplehero {

using NameCrcFn = uint32_t (*)(const char*);

// Discardable data records of the HUD, in file order: the font's sheet,
// then the emblem.
std::vector<romwriter::ChunkWriter> HudDataRecords();
// The HUD's libraries, the textures' data at the offsets given (one per
// data record): textures, font, style, strings, windows.
std::vector<romwriter::ChunkWriter> HudLibraries(NameCrcFn crc, const std::vector<uint32_t>& offsets);
std::vector<romwriter::GameObjRecord> HudObjects(NameCrcFn crc);
std::vector<const char*> HudClasses();

} // namespace samplehero
