// The HUD of the hero's fixture level: a window library (a panel on the
// lower screen holding the level's title and an emblem, and a badge on the
// upper screen with a stereo depth), the font, style, string and textures
// it shows, and the objects that run it (the game's text element, a badge
// element and the sample logic that switches the screens' HUD on); with
// the game's saving icon, its window, frames and element too.
#pragma once

#include <cstdint>
#include <vector>

#include "support/writer/ChunkWriter.h"
#include "support/writer/GameObjWriter.h"

namespace samplehero {

using NameCrcFn = uint32_t (*)(const char*);

// Each takes whether the game's saving icon (its window, frames and
// element) comes with the HUD.
// Discardable data records of the HUD, in file order: the font's sheet,
// the emblem, then the saving icon's frames.
std::vector<romwriter::ChunkWriter> HudDataRecords(bool savingIcon);
// The HUD's libraries, the textures' data at the offsets given (one per
// data record): textures, font, style, strings, windows.
std::vector<romwriter::ChunkWriter> HudLibraries(NameCrcFn crc, const std::vector<uint32_t>& offsets,
                                                 bool savingIcon);
std::vector<romwriter::GameObjRecord> HudObjects(NameCrcFn crc, bool savingIcon);
std::vector<const char*> HudClasses(bool savingIcon);

} // namespace samplehero
