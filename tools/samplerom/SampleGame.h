// The sample game: the default ROM, the game a player boots. Its main
// package holds the start-up, the movie player, the game's managers and
// the front screen; the boot package plays the logo movies (short movies
// in the host's container) and asks for the front screen; START there
// loads the save and streams in the level's section. The level joins the
// hero's courses: the machinery level (its triggers, hazards, crate,
// token, page, photo challenge, patrol and civilian) with the lane of his
// on-foot level beside it (the ramp up to the ledge, the platform and the
// wall), a checkpoint that saves, and the game's HUD on both screens.
#pragma once

#include <string>
#include <vector>

#include "SampleHeroLevel.h"

namespace samplegame {

// A file of the ROM: its path from the ROM's root and its bytes.
struct RomFile {
    std::string path;
    romwriter::Bytes bytes;
};

std::vector<RomFile> SampleGameFiles(samplehero::NameCrcFn crc, samplehero::ColourContextFn colour);

} // namespace samplegame
