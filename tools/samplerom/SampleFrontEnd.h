// The sample game's start-up package and front end. The start-up package
// holds the logo movies' control and the legal screens (two pages and an
// animated image) that run while the front-end package loads; the
// front-end package holds the front-end control, the title with its
// blinking prompt, the save select, the difficulty of a new game, the
// main menu and its extras menu with the five screens that menu opens
// (concept art, audio evidence, figurines, suits and the credits), with the
// windows, strings, font and pictures they show. The
// level brings the pause screens: the phone START opens, its entries to
// continue, to the settings, to the upgrade menu with its two shops, or to
// quit to the front end, and the dialogs that ask first or refuse.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "SampleHudKit.h"
#include "support/writer/ChunkWriter.h"
#include "support/writer/GameObjWriter.h"

namespace samplefrontend {

using NameCrcFn = uint32_t (*)(const char*);

romwriter::Bytes StartupPackage(NameCrcFn crc, const char* baseName);
romwriter::Bytes FrontEndPackage(NameCrcFn crc);
// The vigilante mode's level: its control with its areas and missions,
// and the screens it shows on both screens, with its message windows.
romwriter::Bytes VigilantePackage(NameCrcFn crc);

// What a level adds for one of the game's screens (the pause, the hub's
// city map): its HUD's libraries (made with the offsets of its data
// records, to merge into the level's own) and records, its objects and
// their classes.
struct PauseScreens {
    std::function<samplehud::HudLibrarySet(const std::vector<uint32_t>& offsets)> libraries;
    std::vector<romwriter::ChunkWriter> records;
    std::vector<romwriter::GameObjRecord> objects;
    std::vector<const char*> classes;
};
PauseScreens PauseMenu(NameCrcFn crc);
// The apartment hub's city map on the lower screen: the map screen, its
// touch buttons (the places' icons, the go-to marker) and the hint the hub
// shows while the map is closed. The places themselves are the hub's.
PauseScreens HubMap(NameCrcFn crc);

} // namespace samplefrontend
