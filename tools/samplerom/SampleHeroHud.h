// The HUD of the hero's fixture level: a window library (a panel on the
// lower screen holding the level's title and an emblem, and a badge on the
// upper screen with a stereo depth), the font, style, string and textures
// it shows, and the objects that run it (the game's text element, a badge
// element and the sample logic that switches the screens' HUD on); with
// the sample game's pieces, the saving icon, the hero's health and tech
// points and the boss health bar too.
#pragma once

#include <cstdint>
#include <vector>

#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "SampleHudKit.h"
#include "support/writer/ChunkWriter.h"
#include "support/writer/GameObjWriter.h"

namespace samplehero {

using NameCrcFn = uint32_t (*)(const char*);

// Each takes whether the sample game's pieces come with the HUD: the
// saving icon (its window, frames and element), the line of the hero's
// health and tech points (its window, string and element) and the boss
// health bar (its windows, pictures and element).
// Discardable data records of the HUD, in file order: the font's sheet,
// the emblem, then the saving icon's frames and the boss bar's fill and
// marker.
std::vector<romwriter::ChunkWriter> HudDataRecords(bool gameHud);
// The HUD's libraries, the textures' data at the offsets given (one per
// data record): textures, font, style, strings, windows; the boss bar's
// top edge on the upper screen as given.
samplehud::HudLibrarySet HudLibraries(NameCrcFn crc, const std::vector<uint32_t>& offsets, bool gameHud,
                                      float bossBarTop = hud::kBossBarTop);
std::vector<romwriter::GameObjRecord> HudObjects(NameCrcFn crc, bool gameHud);
std::vector<const char*> HudClasses(bool gameHud);
// The game's button prompt element, for a level that asks for prompts: its
// windows and string come with the sample game's pieces; a level adds the
// object and its class (hud::kPromptClass).
romwriter::GameObjRecord PromptObject(NameCrcFn crc);

// The sample game's rush-back touch button on the lower screen: its window
// and word (to merge with a level's HUD, whose style it uses), the button
// and the touch-button manager, and their logic classes. The button comes
// on with the hero's respawn (the level's spawn counts as one).
samplehud::HudLibrarySet RushBackButtonLibraries(NameCrcFn crc);
std::vector<romwriter::GameObjRecord> RushBackButtonObjects(NameCrcFn crc);
std::vector<const char*> RushBackButtonClasses();

} // namespace samplehero
