// The sample game's effects, placed as level data: smoke rising from the
// machinery's corner and a fountain of sparks falling under a gravity
// field beside it, each an emitter object of the level with its particle
// type and the soft round texture both types draw.
#pragma once

#include <vector>

#include "Gamelogic/Sample/SampleEffectsLayout.h"
#include "SampleHeroLevel.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace sampleeffects {

// Adds the emitters, their particle-type library and the texture (merged
// into the course's own HUD libraries, the package's one texture library).
void AddEffects(samplehero::NameCrcFn crc, samplehero::HeroCourse& course);
// Adds the web line: a rope object drawing its strand between its top and
// an anchor on the street, and the strand's texture.
void AddWebLine(samplehero::NameCrcFn crc, samplehero::HeroCourse& course);
// The crates' impact sparks: their particle type (untextured: each spark
// a small square of light) and the inactive effect emitter that the
// street's physics logic copies where a crate lands.
struct ImpactSparks {
    romwriter::ResourceRecord type;
    romwriter::GameObjRecord emitter;
};
ImpactSparks CrateImpactSparks(samplehero::NameCrcFn crc, const char* name);
// The street's lamp: a warm point light whose Light logic flickers it
// (its animation module's block), lighting the surfaces of
// kStreetLightMask; it stands where the street's does unless placed.
romwriter::GameObjRecord StreetLamp(samplehero::NameCrcFn crc, const std::array<float, 3>& at = kStreetLightAt);
// The street's post-effect manager and its post-effect set-up object,
// whose set-up is a fog, and a bloom and a halo when asked for.
std::vector<romwriter::GameObjRecord> StreetPostFx(samplehero::NameCrcFn crc, bool bloom = false, bool halo = false);
// The crates' impact mark: its texture's texels and record (RGBA, a dark
// scorch fading out towards its rim), the street's decal manager, and the
// decal request the physics logic makes where a crate lands (the object
// it names is the crate).
romwriter::Bytes ImpactMarkTexels();
romwriter::ResourceRecord ImpactMarkTexture(samplehero::NameCrcFn crc, uint32_t offset);
romwriter::GameObjRecord DecalManager(samplehero::NameCrcFn crc);
romwriter::Bytes ImpactMarkRequest(samplehero::NameCrcFn crc);
// The hazard marking: its texture's texels (stripes inside a clear rim) and
// record, its projected-decal resource library and the package's decal set
// (chunk 71) placing it on the paving.
romwriter::Bytes StreetMarkingTexels();
romwriter::ResourceRecord StreetMarkingTexture(samplehero::NameCrcFn crc, uint32_t offset);
std::vector<romwriter::ChunkWriter> StreetMarkingChunks(samplehero::NameCrcFn crc);
// Adds the hand trail's type library and the hero's trail on his right
// hand.
void AddHandTrail(samplehero::NameCrcFn crc, samplehero::HeroCourse& course);

// The street's effects in a hero course's level: a slab of paving that
// takes the lamp's light and the marks, the two crates with the logic
// that drops them, their impact sparks and mark (the decal manager
// and the mark's texture), the hazard marking projected onto the paving,
// the flickering lamp, and the post effects (fog and bloom) that a relay
// applies to the player's lens as the level starts, and the halo the
// set-up switches on.
void AddStreetEffects(samplehero::NameCrcFn crc, samplehero::HeroCourse& course);
// Adds the halo post (kHaloBeaconName): its model, which also draws in a
// flat colour, and the 3D object on the haloed list that casts the halo.
void AddHaloBeacon(samplehero::NameCrcFn crc, samplehero::HeroCourse& course);

} // namespace sampleeffects
