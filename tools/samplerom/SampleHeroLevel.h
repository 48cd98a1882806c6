// The hero's fixture levels: each the main package of a ROM of its own, so
// the sample street and its traces stay as they are. A level holds its
// course (the pieces he moves on, drawn and collided, with its own objects),
// the hero with his tuning, his body (boxes skinned to a skeleton of the
// statue's shape) and the short clips his moves play, the game's camera rig that
// follows him on the upper screen, and the sample objects that spawn him
// and hand him the pad.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "Gamelogic/Sample/SampleHeroCameraLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "Gamelogic/Sample/SampleHeroLayout.h"
#include "SampleHeroLevelPieces.h"
#include "SampleHudKit.h"
#include "SampleSounds.h"
#include "SampleStatue.h"
#include "support/writer/ChunkWriter.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/NavMeshWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace samplehero {

using NameCrcFn = uint32_t (*)(const char*);
// A material context that shows one flat colour (0xRRGGBBAA).
using ColourContextFn = romwriter::Bytes (*)(uint32_t colour);

// The short clips on the statue's skeleton the hero's moves play; a
// course's own clips follow them, from CLIP_COUNT on.
enum Clip_e : uint32_t { CLIP_IDLE, CLIP_TAKE_OFF, CLIP_AIR, CLIP_FALL, CLIP_LAND, CLIP_COUNT };

// A cue of the hero's: its name and its clip (a Clip_e, or CLIP_COUNT plus
// an index into the course's clips).
struct HeroCue {
    uint32_t nameCrc;
    uint32_t clip;
};

// A tree a module of the hero plays on his main layer as one animation (the
// fight's base, the hurt overlay): a looping base cue under further layers,
// each a cue slot the module plays into. The next play on his main layer
// replaces the tree and whatever its layers hold.
struct HeroSubTree {
    const char* name;
    // The animation cue resource that plays the tree.
    uint32_t cueName;
    // The animation cue resource the base layer loops.
    uint32_t baseCue;
    std::vector<uint32_t> layers;
};

// An action the hero's spawn point fires: at the object named, of the
// type given, its record's one word.
struct SpawnAction {
    const char* target;
    uint32_t type;
    uint32_t word;
};

// The hero's colours (0xRRGGBBAA): his suit and its trim.
inline constexpr uint32_t kHeroColour = 0xE01C10FFu;
inline constexpr uint32_t kHeroTrim = 0x28242CFFu;

// The shapes of a course's other models: a body of the hero's build on his
// skeleton, a box (of the size given), the statue's column, or a model the
// course makes itself.
enum SuitShape_e { SHAPE_BODY, SHAPE_BOX, SHAPE_COLUMN, SHAPE_OWN };
using SuitModelFn = romwriter::Geometry (*)(NameCrcFn crc, ColourContextFn colour);

// Another model of a course's, in colours of its own (0xRRGGBBAA): a suit
// and its trim.
struct HeroSuit {
    uint32_t nameCrc;
    uint32_t colour;
    uint32_t trim = kHeroTrim;
    SuitShape_e shape = SHAPE_BODY;
    // A box's half width, height and half depth.
    std::array<float, 3> size{};
    // The course's own model.
    SuitModelFn model = nullptr;
};

// The package a course is written as, unless it says otherwise: the main
// package of a ROM of its own.
inline constexpr uint32_t kMainPackageIndex = 1;
inline constexpr const char* kMainPackageName = "Main";

// An opaque blob (resource type 6) and its name.
struct BinaryBlob {
    uint32_t nameCrc = 0;
    romwriter::Bytes bytes;
};

// A street height map of a course: its header words (origin, extents,
// sample counts, as the engine reads them), and its samples row by row,
// columns to a row, kept as discardable data.
struct HeightMapBlob {
    uint32_t nameCrc = 0;
    std::vector<uint32_t> header;
    uint32_t columns = 0;
    romwriter::Bytes samples;
};

// A HUD a course brings beyond the game's: its libraries, made with the
// offsets of its discardable data records and merged into the package's,
// and those records.
struct CourseHud {
    std::function<samplehud::HudLibrarySet(const std::vector<uint32_t>& offsets)> libraries;
    std::vector<romwriter::ChunkWriter> records;
};

// What one level puts around the hero: its pieces, where he and the sample
// objects start, whether the game's HUD shows, what his moves need beyond
// the on-foot ones, and its own objects with the logic classes they run.
struct HeroCourse {
    const char* description = "";
    // Its package: the main one, or one a section streams in.
    uint32_t packageIndex = kMainPackageIndex;
    const char* packageName = kMainPackageName;
    std::vector<Piece> pieces;
    std::array<float, 3> spawn = kSpawn;
    // The game's HUD on both screens; with the sample game's pieces of it,
    // the saving icon and the hero's health and tech points.
    bool hud = false;
    bool gameHud = false;
    // The boss bar's top edge on the upper screen, for an arena whose boss
    // would be hidden behind it.
    float bossBarTop = hud::kBossBarTop;
    // Added to the hero's main primitive: its flags, and surfaces he
    // touches without standing on them.
    uint32_t heroPrimFlags = 0;
    uint32_t heroPassThrough = 0;
    std::vector<samplestatue::AnimDesc> clips;
    std::vector<HeroCue> cues;
    // Further layers of the hero's tree, each a cue slot of its own.
    std::vector<uint32_t> heroLayers;
    // Trees his modules play on his main layer.
    std::vector<HeroSubTree> heroSubTrees;
    // Another name for his spine bone (0: the usual one), for a course
    // whose objects look for him by one of his own bone names.
    uint32_t heroSpineName = 0;
    // Legs: a leg from each hip with a foot bone at its end (named as his
    // code reads his feet), and a land layer in his tree on which his run
    // strides them, each foot lifting and coming down once a stride.
    bool heroLegs = false;
    // Further bones of his (after the legs), for a course whose objects ask
    // him for one of his bones by the name his code reads it by.
    std::vector<samplestatue::ExtraBone> heroBones;
    // Type sub-chunks of the hero's object info (his motion trails).
    std::vector<romwriter::ChunkWriter> heroTypeChunks;
    std::vector<HeroSuit> suits;
    std::vector<romwriter::ResourceRecord> blocks;
    std::vector<romwriter::ResourceRecord> trees;
    // Parameter trees (the enemies' combat trees).
    std::vector<romwriter::ResourceRecord> paramTrees;
    std::vector<const char*> logicClasses;
    // The walkable meshes of the level's environment, where its objects'
    // paths are found; none: no map at all.
    std::vector<romwriter::NavMesh> navMeshes;
    // Further parts of the level's environment (a drawn world of its own).
    std::vector<romwriter::ChunkWriter> environmentParts;
    // The player context the spawn point puts him in (a section's), or
    // none: the start context stays.
    uint32_t playerContext = kKeepPlayerContext;
    // The rest pitch of his cameras (degrees down).
    float cameraRestPitch = cameras::kRestPitch;
    // The pitch his ground camera ends a landing at (degrees, negative
    // looking down).
    float cameraLandingPitch = cameras::kLandingPitch;
    // Whether bringing him in play counts as the level's respawn (enemies
    // see him only after one).
    bool respawnOnSpawn = false;
    // Actions fired as that respawn comes: each one action of the type
    // given, with one word, at the object named.
    std::vector<SpawnAction> respawnActions;
    // Sounds the hero plays: their bank is the level's, and he holds their
    // events loaded.
    std::vector<samplesound::Sound> sounds;
    // The course's objects, placed (and updated) before the hero and the
    // sample objects, or after them.
    std::vector<romwriter::GameObjRecord> objectsBeforeHero;
    std::vector<romwriter::GameObjRecord> objectsAfterHero;
    // Its own HUD (no libraries: none), its records after the sounds'.
    CourseHud courseHud;
    // Further resource libraries of its own (particle types), written
    // after the HUD's and before its objects.
    std::vector<romwriter::ChunkWriter> libraries;
    // Opaque blobs of its own (animation channels), by name: each kept as
    // discardable data, its record after all others.
    std::vector<BinaryBlob> binaryData;
    // Height maps of its own, their records after the blobs'.
    std::vector<HeightMapBlob> heightMaps;
};

// The level environment every course's pieces make, by its name.
inline constexpr const char* kHeroEnvironment = "HeroLevel";

romwriter::Bytes HeroCoursePackage(NameCrcFn crc, ColourContextFn colour, const HeroCourse& course);
// The on-foot lane: a ramp up to a ledge, a platform, a wall.
romwriter::Bytes HeroLevelPackage(NameCrcFn crc, ColourContextFn colour);

// The skeleton the hero's clips are made for, and a parameter block of one
// record named as its resource.
samplestatue::SkeletonNames HeroSkeleton(NameCrcFn crc);
// The hurt overlay his hurt plays on his main layer: his idle under the
// layer his hurt plays its reactions on.
HeroSubTree HurtOverlay(NameCrcFn crc);
samplestatue::SkeletonNames HeroSkeleton(NameCrcFn crc, const HeroCourse& course);
romwriter::ResourceRecord TuningBlock(uint32_t nameCrc, const char* name, const romwriter::Bytes& record);

} // namespace samplehero
