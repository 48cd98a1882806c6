#include "SampleGame.h"

#include <algorithm>
#include <bit>

#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/Common/Checkpoint/Checkpoint.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/HUD/HUDCredits.h"
#include "Gamelogic/Common/HUD/InGameClickButton.h"
#include "Gamelogic/Common/Startup/StartupControl.h"
#include "Gamelogic/Common/Startup/StartupControlKVR300.h"
#include "Gamelogic/Sample/SampleGameBossLayout.h"
#include "Gamelogic/Sample/SampleGameLayout.h"
#include "Gamelogic/Sample/SampleHeroCourse4Layout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "Gamelogic/Sample/SampleVigilanteLayout.h"
#include "SampleBossArenaSaurian.h"
#include "SampleBossArenaSkink.h"
#include "SampleEffects.h"
#include "SampleFightCourse.h"
#include "SampleFrontEnd.h"
#include "SampleHeroCourse4.h"
#include "SampleHeroCourse5.h"
#include "SampleHeroCourse6.h"
#include "SampleHeroHud.h"
#include "SampleHeroLevelPieces.h"
#include "SampleHeroMachinery.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/MovieWriter.h"
#include "support/writer/NavMeshWriter.h"
#include "support/writer/PackageWriter.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace samplegame {

namespace {

using namespace romwriter;

constexpr uint32_t kLanguageEnglish = 1;
constexpr const char* kBootPackageName = "Boot";

// The lane lies beside the machinery level, its floor meeting the
// machinery's along its edge.
constexpr romwriter::Vec3 kLaneOffset = {20.0f, 0.0f, 0.0f};

// Each logo movie: half a second of solid pictures the size of the upper
// screen, without sound.
constexpr uint32_t kMovieWidth = 400;
constexpr uint32_t kMovieHeight = 240;
constexpr uint32_t kMoviePictures = 15;
// The credits' movie: eight seconds.
constexpr uint32_t kCreditsMoviePictures = 240;

// A way up to the deck from behind it: a ramp as wide as the deck's
// first stretch, rising to its top at its back edge, and floor around the
// ramp's foot, in the deck's own coordinates.
constexpr uint32_t kApproachColour = 0x707478FFu; // 0xRRGGBBAA, the course's floor
constexpr uint32_t kRampColour = 0xB09050FFu;
constexpr float kRampWidth = 4.0f;
constexpr float kRampLength = 12.0f;
constexpr float kApproachDepth = 12.0f;

std::vector<samplehero::Piece> DeckApproach()
{
    using namespace samplehero::course4;
    const float x0 = kDeck.minX, x1 = kDeck.minX + kRampWidth;
    const float top = kDeck.minZ, foot = kDeck.minZ - kRampLength;
    const samplehero::Quad ramp = {Vec3{x0, samplehero::kFloorY, foot}, Vec3{x0, kDeck.top, top},
                                   Vec3{x1, kDeck.top, top}, Vec3{x1, samplehero::kFloorY, foot}};
    return {{"SampleGameDeckApproach",
             kApproachColour,
             {samplehero::Top(kFloorMinX, kFloorMaxX, kFloorMinZ - kApproachDepth, kFloorMinZ, samplehero::kFloorY)}},
            {"SampleGameDeckRamp", kRampColour, {ramp}}};
}

GameObjRecord LogicObject(samplehero::NameCrcFn crc, const char* name, const char* logicClass)
{
    GameObjRecord object = PlacedObject(crc(name), name, kNoNameHash, 0.0f, 0.0f, 0.0f);
    object.logic = GameObjLogic{crc(logicClass)};
    return object;
}

ChunkWriter CodeLibrary(samplehero::NameCrcFn crc, const std::vector<const char*>& classes)
{
    ResourceLibrary library;
    library.chunkType = kChunkLogicCodeLibrary;
    for (const char* name : classes)
        library.records.push_back(LogicCodeRecord(crc(name), name));
    return ResourceLibraryChunk(library);
}

// The start-up, the movie player, the managers that outlive the level and
// the front screen, each an object of its class's name.
Bytes MainPackage(samplehero::NameCrcFn crc)
{
    PackageInfoRecord boot;
    boot.index = StartupControl::kBootPackage;
    boot.baseName = kBootPackageName;
    PackageInfoRecord level;
    level.index = kLevelPackage;
    level.baseName = kLevelPackageName;
    PackageInfoRecord frontEnd;
    frontEnd.index = kFrontEndPackage;
    frontEnd.baseName = kFrontEndPackageName;
    PackageInfoRecord vigilante;
    vigilante.index = vigilante::kPackage;
    vigilante.baseName = vigilante::kPackageName;
    const std::vector<const char*> classes = {
        "StartupControl", "MoviePlayer",      "GameManager",    "SaveGameManager",       "PersistanceManager",
        "LevelManager",   "GameStateManager", "InputManagerBC", "LevelStreamingManager", kFrontScreenClass};
    std::vector<ChunkWriter> objects;
    for (const char* name : classes)
        objects.push_back(GameObjChunk(LogicObject(crc, name, name)));
    return PackageWriter()
        .Add(PackageHeaderChunk(samplehero::kMainPackageIndex, samplehero::kMainPackageName,
                                "Sample ROM: the sample game"))
        .Add(PackagesInfoChunk({boot, frontEnd, level, vigilante}))
        .Add(LanguageMapChunk({kLanguageEnglish}))
        .Add(CodeLibrary(crc, classes))
        .Add(GameObjsChunk(objects))
        .Build();
}

// The checkpoint's arguments: no action lists, its id, the level's section
// and the spawn state the hero takes there.
GameObjRecord CheckpointObject(samplehero::NameCrcFn crc)
{
    constexpr uint32_t kEmptyList = 0;
    constexpr uint32_t kUnused = 0;
    GameObjRecord object = PlacedObject(crc(kCheckpointName), kCheckpointName, kNoNameHash, kCheckpointAt[0],
                                        kCheckpointAt[1], kCheckpointAt[2]);
    object.logic = GameObjLogic{crc("Checkpoint")};
    const Bytes args = ArgsRecordWriter(crc("CheckpointArgs"))
                           .U32(kEmptyList) // restart list
                           .U32(kEmptyList) // reached list
                           .U32(kCheckpointId)
                           .U32(kUnused)
                           .U32(kUnused)
                           .U32(kLevelSection)
                           .U32(kCheckpointSpawnState)
                           .U32(kUnused)
                           .U32(kUnused)
                           .U32(kEmptyList) // respawn list
                           .Build();
    object.logic->paramBlock = ParamBlockChunk(object.nameCrc, args);
    return object;
}

// The fight course's yard behind the start, its gate onto the start of
// the machinery's floor; the level's package controller hands the pathfinding manager its
// mesh beside the patrol lane's.
void AddFightYard(samplehero::NameCrcFn crc, samplehero::HeroCourse& course)
{
    samplehero::AddFightCourse(crc, kFightYardOffset, samplehero::YARD_GATE_FAR, course);
    std::vector<uint32_t> meshes;
    for (const NavMesh& mesh : course.navMeshes)
        meshes.push_back(mesh.crc);
    for (GameObjRecord& object : course.objectsBeforeHero)
        if (object.nameCrc == crc(samplehero::machinery::kPackageControllerName))
            object.logic->paramBlock = ParamBlockChunk(object.nameCrc, samplehero::PackageControllerArgs(crc, meshes));
}

// The skink's pit behind the lane: its floor, its walls with the gate onto
// the lane, its walkable mesh (which the yard's package controller names
// with the others), the creature bosses' kit and the skink at the far end,
// turned to face the gate. It goes in before the yard, whose list of what
// attackers aim at must come after every enemy.
void AddSkinkPit(samplehero::NameCrcFn crc, samplehero::HeroCourse& course)
{
    using samplehero::Block;
    constexpr uint32_t kPitFloorColour = 0x7A6A50FFu;
    constexpr uint32_t kPitWallColour = 0x4A5A3AFFu;
    constexpr size_t kXX = 0, kZZ = 10;
    const float t = kSkinkPitWallThickness, h = kSkinkPitWallHeight;
    const float gateMinX = kSkinkPitGateX - kSkinkPitGateHalfWidth, gateMaxX = kSkinkPitGateX + kSkinkPitGateHalfWidth;
    const std::vector<Block> blocks = {Block{kSkinkPitMinX - t, kSkinkPitMinX, kSkinkPitMinZ, kSkinkPitMaxZ, h},
                                       Block{kSkinkPitMaxX, kSkinkPitMaxX + t, kSkinkPitMinZ, kSkinkPitMaxZ, h},
                                       Block{kSkinkPitMinX - t, kSkinkPitMaxX + t, kSkinkPitMinZ - t, kSkinkPitMinZ, h},
                                       Block{kSkinkPitMinX - t, gateMinX, kSkinkPitMaxZ, kSkinkPitMaxZ + t, h},
                                       Block{gateMaxX, kSkinkPitMaxX + t, kSkinkPitMaxZ, kSkinkPitMaxZ + t, h}};
    std::vector<samplehero::Quad> walls;
    for (const Block& wall : blocks)
        for (const samplehero::Quad& quad : samplehero::BlockQuads(wall))
            walls.push_back(quad);
    course.pieces.push_back(
        {"SampleSkinkPitFloor",
         kPitFloorColour,
         {samplehero::Top(kSkinkPitMinX, kSkinkPitMaxX, kSkinkPitMinZ, kSkinkPitMaxZ, samplehero::kFloorY)}});
    course.pieces.push_back({"SampleSkinkPitWalls", kPitWallColour, walls});
    const auto cols = uint32_t((kSkinkPitMaxX - kSkinkPitMinX) / kSkinkPitCell);
    const auto rows = uint32_t((kSkinkPitMaxZ - kSkinkPitMinZ) / kSkinkPitCell);
    course.navMeshes.push_back(
        NavMeshFromFaces(NavGridFaces(cols, rows, kSkinkPitCell, samplehero::kFloorY, {}, kSkinkPitMinX, kSkinkPitMinZ),
                         crc(kSkinkPitMeshName)));
    samplehero::AddCreatureBossKit(crc, course);
    GameObjRecord skink = samplehero::AddSkink(crc, course, kSkinkAt[0], kSkinkAt[2]);
    skink.matrix[kXX] = 1.0f;
    skink.matrix[kZZ] = 1.0f;
    course.objectsBeforeHero.push_back(skink);
}

// What the boss bar is told: appear at the start, fall at the checkpoint.
void AddBossBarCues(samplehero::NameCrcFn crc, samplehero::HeroCourse& course)
{
    using Bar = HUDHealthBarDestroyer;
    const char* bar = samplehero::hud::kBossBarName;
    course.objectsAfterHero.push_back(
        samplehero::RelayObject(crc, kBossBarShowName, SampleRelay::kCueStart, bar, Bar::kMsgAppear, {}, {}));
    course.objectsAfterHero.push_back(samplehero::RelayObject(crc, kBossBarHitName, SampleRelay::kCueAction, bar,
                                                              Bar::kMsgHealthValue,
                                                              {std::bit_cast<uint32_t>(kBossBarHitValue)}, {}));
    course.objectsAfterHero.push_back(
        samplehero::ZoneTrigger(crc, kBossBarZoneName, kCheckpointZone, kBossBarHitName, 0));
}

// The game's button prompt, and the civilian's zone that asks it for the
// carry button's prompt as he walks in and takes it back as he walks out.
void AddCarryPrompt(samplehero::NameCrcFn crc, samplehero::HeroCourse& course)
{
    constexpr uint32_t kNoText = 0xFFFFFFFFu;
    const uint32_t prompts = crc(samplehero::hud::kPromptName);
    course.logicClasses.push_back(samplehero::hud::kPromptClass);
    course.objectsAfterHero.push_back(samplehero::PromptObject(crc));
    const samplelinked::Action ask = {
        prompts,
        HUDButtonPrompts::kActionSetPrompt,
        {kCarryPromptPriority, HUDButtonPrompts::KIND_PUSH, crc(samplehero::hud::kCarryPromptString), kNoText}};
    const samplelinked::Action takeBack = {prompts, HUDButtonPrompts::kActionRemovePrompt, {kCarryPromptPriority}};
    course.objectsAfterHero.push_back(
        samplehero::ZoneEnterLeave(crc, kCarryPromptZoneName, kCarryPromptZone, {ask}, {takeBack}));
}

Bytes LevelPackage(samplehero::NameCrcFn crc, samplehero::ColourContextFn colour)
{
    samplehero::HeroCourse course = samplehero::HeroMachineryCourse(crc);
    course.description = "Sample ROM: the sample game's level";
    course.packageIndex = kLevelPackage;
    course.packageName = kLevelPackageName;
    for (samplehero::Piece& piece : samplehero::Moved(samplehero::LevelPieces(), kLaneOffset))
        course.pieces.push_back(piece);
    for (samplehero::Piece& piece : samplehero::Moved(samplehero::HeroCourse4Pieces(), kDeckOffset))
        course.pieces.push_back(piece);
    for (samplehero::Piece& piece : samplehero::Moved(DeckApproach(), kDeckOffset))
        course.pieces.push_back(piece);
    for (const samplehero::HeroCue& cue : samplehero::HeroCourse4Cues())
        course.cues.push_back(cue);
    for (const char* logicClass : samplehero::HeroCourse4Classes())
        course.logicClasses.push_back(logicClass);
    for (GameObjRecord& object : samplehero::Moved(samplehero::HeroCourse4Objects(crc), kDeckOffset))
        course.objectsBeforeHero.push_back(object);
    samplehero::AddHeroCourse5Pool(crc, kPoolOffset, course);
    samplehero::AddHeroCourse6(crc, kTraversalOffset, course);
    AddSkinkPit(crc, course);
    AddFightYard(crc, course);
    samplehero::AddLevelMusic(crc, course);
    course.objectsAfterHero.push_back(samplehero::CombatMusicZone(crc, kYardGateZoneName, kYardGateZone));
    // No respawn sequence brings him in: his spawn counts as the level's
    // respawn, after which the yard's thugs can see him, and it starts the
    // music.
    course.respawnOnSpawn = true;
    course.respawnActions.push_back(samplehero::LevelMusicStart());
    course.logicClasses.push_back("Checkpoint");
    course.objectsAfterHero.push_back(CheckpointObject(crc));
    course.objectsAfterHero.push_back(
        samplehero::ZoneTrigger(crc, kCheckpointZoneName, kCheckpointZone, kCheckpointName, Checkpoint::kActionReach));
    AddBossBarCues(crc, course);
    AddCarryPrompt(crc, course);
    course.hud = true;
    course.gameHud = true;
    const samplefrontend::PauseScreens pause = samplefrontend::PauseMenu(crc);
    course.logicClasses.insert(course.logicClasses.end(), pause.classes.begin(), pause.classes.end());
    course.objectsAfterHero.insert(course.objectsAfterHero.end(), pause.objects.begin(), pause.objects.end());
    // The rush-back button's windows go with the pause's into the level's HUD.
    course.courseHud = {[crc, libraries = pause.libraries](const std::vector<uint32_t>& offsets) {
                            samplehud::HudLibrarySet set = libraries(offsets);
                            set.Merge(samplehero::RushBackButtonLibraries(crc));
                            return set;
                        },
                        pause.records};
    for (const char* logicClass : samplehero::RushBackButtonClasses())
        course.logicClasses.push_back(logicClass);
    for (const GameObjRecord& object : samplehero::RushBackButtonObjects(crc))
        course.objectsAfterHero.push_back(object);
    // No lower-screen panel activates the button: a relay tells it of the
    // respawn his spawn counts as, once the package is set up.
    course.objectsAfterHero.push_back(samplehero::RelayObject(crc, kRushBackActivateName, SampleRelay::kCueStart,
                                                              samplehero::hud::kRushBackName,
                                                              InGameClickButton::kMsgPostRespawn, {}, {}));
    sampleeffects::AddEffects(crc, course);
    sampleeffects::AddHandTrail(crc, course);
    sampleeffects::AddWebLine(crc, course);
    sampleeffects::AddStreetEffects(crc, course);
    sampleeffects::AddHaloBeacon(crc, course);
    return samplehero::HeroCoursePackage(crc, colour, course);
}

// Where the host finds a movie the start-up names (its folders written
// with the engine's separator).
std::string MoviePath(const char* name)
{
    std::string path = std::string("video/") + name + ".moflex";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

std::vector<RomFile> SampleGameFiles(samplehero::NameCrcFn crc, samplehero::ColourContextFn colour)
{
    std::vector<RomFile> files = {
        {"Data/Main.pak", MainPackage(crc)},
        {std::string("Data/") + kBootPackageName + ".pak", samplefrontend::StartupPackage(crc, kBootPackageName)},
        {std::string("Data/") + kFrontEndPackageName + ".pak", samplefrontend::FrontEndPackage(crc)},
        {std::string("Data/") + kLevelPackageName + ".pak", LevelPackage(crc, colour)},
        {std::string("Data/") + vigilante::kPackageName + ".pak", samplefrontend::VigilantePackage(crc)}};
    TestMovieParams movie;
    movie.width = kMovieWidth;
    movie.height = kMovieHeight;
    movie.pictures = kMoviePictures;
    movie.channels = 0;
    for (const char* name : StartupControlKVR300::kMovieNames)
        files.push_back({MoviePath(name), MakeTestMovie(movie)});
    // The extras' credits scroll over their own movie.
    movie.pictures = kCreditsMoviePictures;
    files.push_back({MoviePath(HUDCredits::kMovieName), MakeTestMovie(movie)});
    return files;
}

} // namespace samplegame
