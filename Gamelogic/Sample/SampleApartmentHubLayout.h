// The apartment hub, shared by the sample ROM (which writes it) and the
// tests that walk it: a room the hero stands in, three hub objects in front
// of him that the navigation camera pans between (the television, the
// window onto the city, the poster), and the city map the window opens on
// the lower screen with three places to choose from. Choosing one tells
// the hub the hero is getting out and closes the map.
#pragma once

#include <array>
#include <cstdint>

namespace samplehero::hub {

inline constexpr const char* kControllerName = "HubController";
inline constexpr const char* kNavigationCameraName = "HubNavigationCamera";

// The hub objects in cursor order, each where its piece of the room is,
// above the hero's head so that he does not hide the one in view; the
// camera starts on the first.
struct HubObject {
    const char* name;
    const char* logicClass;
    std::array<float, 3> at;
};
inline constexpr HubObject kObjects[] = {
    {"HubTelevision", "ApartmentObjectTV", {-4.0f, 2.7f, 6.0f}},
    {"HubCityWindow", "ApartmentObjectExit", {0.0f, 2.7f, 7.5f}},
    {"HubPoster", "ApartmentObjectTV", {4.0f, 2.7f, 6.0f}},
};
inline constexpr uint32_t kObjectCount = 3;
// The object whose selection opens the map.
inline constexpr uint32_t kMapObject = 1;
// The angle the camera's pans are asked with (degrees).
inline constexpr float kPanAngle = 30.0f;

// The map's places, each an icon on the map (its top-left in map units),
// its name and what it is about.
struct MapPlace {
    const char* point;
    const char* label;
    std::array<float, 2> icon;
    const char16_t* name;
    const char16_t* about;
};
inline constexpr MapPlace kPlaces[] = {
    {"HubMapDocks", "Docks", {0.18f, 0.30f}, u"DOCKS", u"SHIPS UNLOAD AT NIGHT"},
    {"HubMapTower", "Tower", {0.62f, 0.24f}, u"TOWER", u"A SIGNAL ON THE ROOF"},
    {"HubMapPark", "Park", {0.46f, 0.68f}, u"PARK", u"QUIET UNTIL DARK"},
};
inline constexpr uint32_t kPlaceCount = 3;

// The map's windows: the frame over the lower screen, the map twice its
// size in it, and on the map the hero's marker where the hero stands and
// the go-to marker.
inline constexpr const char* kMapFrameName = "HubMapFrame";
inline constexpr const char* kMapPictureName = "HubMapPicture";
inline constexpr const char* kHeroMarkerName = "HubMapHeroMarker";
inline constexpr const char* kSelectionFrameName = "HubMapSelection";
// Where the stylus was held on the map, or the selected place's icon: a tap
// on it walks the hero's marker there.
inline constexpr const char* kGoToMarkerName = "HubMapGoToMarker";
inline constexpr std::array<float, 2> kMapSize = {2.0f, 2.0f};
inline constexpr std::array<float, 2> kMapStart = {-0.5f, -0.5f};
inline constexpr std::array<float, 2> kIconSize = {0.05f, 0.066f};

} // namespace samplehero::hub
