// The fixture ROM of the save-and-load runs, written with the sample ROM's
// package writer: the main package holds the start-up, the movie player and
// the game's managers (game, save, persistence, levels, streaming) beside two
// test objects standing in for the front screen and the error pop-ups; the
// boot package (7) plays the logo movies; the level's section has two
// packages: the one it needs (the hero at his start and one checkpoint) and
// one streamed in once the section is ready (scenery).
#pragma once

#include <cstdint>
#include <vector>

#include "BaseUtils/BUCRC.h"
#include "Gamelogic/Common/Startup/StartupControl.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/PackageWriter.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace saverom {

using romwriter::Bytes;
using romwriter::ChunkWriter;

constexpr uint32_t kLevelPackage = 20;
constexpr uint32_t kSceneryPackage = 21;
constexpr uint32_t kLevelSection = 10;
constexpr uint32_t kCheckpointId = 5;
constexpr uint32_t kCheckpointRespawnValue = 3;
constexpr float kHeroStart[3] = {-5.0f, 0.0f, 2.0f};
constexpr float kCheckpointAt[3] = {12.0f, 0.0f, 34.0f};
constexpr uint32_t kLanguageEnglish = 1;

// Names of the test's own logic classes.
constexpr char kFrontScreenClass[] = "FrontScreenStandIn";
constexpr char kPopupClass[] = "PopupStandIn";
constexpr char kHeroClass[] = "SaveHeroStandIn";

inline romwriter::GameObjRecord Object(const char* name, const char* className, const float* at = nullptr)
{
    romwriter::GameObjRecord object = romwriter::PlacedObject(BUCRCGenerate(name), name, romwriter::kNoNameHash,
                                                              at ? at[0] : 0.0f, at ? at[1] : 0.0f, at ? at[2] : 0.0f);
    if (className != nullptr) {
        romwriter::GameObjLogic logic;
        logic.codeNameCrc = BUCRCGenerate(className);
        object.logic = logic;
    }
    return object;
}

inline ChunkWriter CodeLibrary(const std::vector<const char*>& classes)
{
    romwriter::ResourceLibrary library;
    library.chunkType = romwriter::kChunkLogicCodeLibrary;
    for (const char* name : classes)
        library.records.push_back(romwriter::LogicCodeRecord(BUCRCGenerate(name), name));
    return romwriter::ResourceLibraryChunk(library);
}

inline Bytes MainPackage()
{
    romwriter::PackageInfoRecord boot;
    boot.index = StartupControl::kBootPackage;
    boot.baseName = "Boot";
    romwriter::PackageInfoRecord level;
    level.index = kLevelPackage;
    level.baseName = "Level";
    romwriter::PackageInfoRecord scenery;
    scenery.index = kSceneryPackage;
    scenery.baseName = "Scenery";
    return romwriter::PackageWriter()
        .Add(romwriter::PackageHeaderChunk(1, "Main", "Save and load runs"))
        .Add(romwriter::PackagesInfoChunk({boot, level, scenery}))
        .Add(romwriter::LanguageMapChunk({kLanguageEnglish}))
        .Add(CodeLibrary({"StartupControl", "MoviePlayer", "GameManager", "SaveGameManager", "PersistanceManager",
                          "LevelManager", "LevelStreamingManager", kPopupClass, kFrontScreenClass}))
        .Add(romwriter::GameObjsChunk({
            romwriter::GameObjChunk(Object("Startup", "StartupControl")),
            romwriter::GameObjChunk(Object("Movies", "MoviePlayer")),
            romwriter::GameObjChunk(Object("Game", "GameManager")),
            romwriter::GameObjChunk(Object("Saves", "SaveGameManager")),
            romwriter::GameObjChunk(Object("Persistence", "PersistanceManager")),
            romwriter::GameObjChunk(Object("Levels", "LevelManager")),
            romwriter::GameObjChunk(Object("Streaming", "LevelStreamingManager")),
            romwriter::GameObjChunk(Object("Popups", kPopupClass)),
            romwriter::GameObjChunk(Object("Front", kFrontScreenClass)),
        }))
        .Build();
}

inline Bytes BootPackage()
{
    return romwriter::PackageWriter()
        .Add(romwriter::PackageHeaderChunk(StartupControl::kBootPackage, "Boot", "Save and load runs: the logos"))
        .Add(romwriter::LanguageMapChunk({kLanguageEnglish}))
        .Add(CodeLibrary({"StartupControlKVR300"}))
        .Add(romwriter::GameObjsChunk({romwriter::GameObjChunk(Object("Logos", "StartupControlKVR300"))}))
        .Build();
}

// The checkpoint's arguments: no action lists, its id, its section and the
// spawn state the hero takes there.
inline romwriter::GameObjRecord CheckpointObject()
{
    constexpr uint32_t kEmptyList = 0;
    constexpr uint32_t kUnused = 0;
    romwriter::GameObjRecord object = Object("Checkpoint", "Checkpoint", kCheckpointAt);
    const Bytes args = romwriter::ArgsRecordWriter(BUCRCGenerate("CheckpointArgs"))
                           .U32(kEmptyList)               // 12: restart list
                           .U32(kEmptyList)               // 16: reached list
                           .U32(kCheckpointId)            // 20
                           .U32(kUnused)                  // 24
                           .U32(kUnused)                  // 28
                           .U32(kLevelSection)            // 32
                           .U32(kCheckpointRespawnValue)  // 36
                           .U32(kUnused)                  // 40
                           .U32(kUnused)                  // 44
                           .U32(kEmptyList)               // 48: respawn list
                           .Build();
    object.logic->paramBlock = romwriter::ParamBlockChunk(object.nameCrc, args);
    return object;
}

inline Bytes LevelPackage()
{
    return romwriter::PackageWriter()
        .Add(romwriter::PackageHeaderChunk(kLevelPackage, "Level", "Save and load runs: the level"))
        .Add(romwriter::LanguageMapChunk({kLanguageEnglish}))
        .Add(CodeLibrary({"Checkpoint", kHeroClass}))
        .Add(romwriter::GameObjsChunk({
            romwriter::GameObjChunk(Object("Hero", kHeroClass, kHeroStart)),
            romwriter::GameObjChunk(CheckpointObject()),
        }))
        .Build();
}

} // namespace saverom

namespace saverom {

inline Bytes SceneryPackage()
{
    constexpr float kTreeAt[3] = {20.0f, 0.0f, 40.0f};
    return romwriter::PackageWriter()
        .Add(romwriter::PackageHeaderChunk(kSceneryPackage, "Scenery", "Save and load runs: streamed scenery"))
        .Add(romwriter::LanguageMapChunk({kLanguageEnglish}))
        .Add(romwriter::GameObjsChunk({romwriter::GameObjChunk(Object("Tree", nullptr, kTreeAt))}))
        .Build();
}

} // namespace saverom
