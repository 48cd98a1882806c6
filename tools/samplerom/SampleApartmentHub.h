// The apartment hub as the main package of a ROM of its own: the room the
// hero returns to between missions, its hub controller with the navigation
// camera that pans between the hub objects in front of him (a television,
// the window onto the city, a poster), and the city map the window opens,
// with the places it offers (the layout is in
// Gamelogic/Sample/SampleApartmentHubLayout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes ApartmentHubPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
