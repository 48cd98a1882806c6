// A game run that can quit and start again on the save folder it left, or
// on one a test made: the save tests' common harness. A derived fixture
// says what a start and a stop of its program do; this class keeps the
// save folder across the restart and puts the game's statics back as a new
// process has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../Gamelogic/Common/Manager/SaveGame/SaveDataStatics.h"
#include "Engine/SaveGame/3ds/SGSaveGameMgrImp.h"
#include "GameRunTest.h"
#include "Gamelogic/Common/HUD/HUDPopupManager.h"
#include "Gamelogic/Common/Manager/LevelManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameData.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "host/host.h"

class RestartingGameRunTest : public GameRunTest {
public:
    // A player's save file holds the engine's word, then the image.
    static constexpr size_t kServiceWord = 4;

protected:
    using Bytes = std::vector<uint8_t>;
    // A save folder: each file's name and bytes.
    using Folder = std::vector<std::pair<std::string, Bytes>>;

    // What a start of the program finds, and what its quit leaves.
    virtual void StartProgram() = 0;
    virtual void StopProgram() = 0;

    // The save statics, as a new process has them.
    static void ResetSaveStatics()
    {
        ResetSaveDataStatics();
        SaveGameManager::smbDeviceSelected = false;
        SaveGameManager::smbMustConfirmOverwrite = false;
        SaveGameManager::smbForceDisplaySelectDeviceMenu = false;
        SaveGameManager::smbImageMatchesFile = false;
        LevelManager::ResetAll();
        SGSaveGameMgrImp::smbNANDMounted = false;
        LevelStreamingManager::smhLevelStreamingManager = kNoGameObjHandle;
        HUDPopupManager::smhMyHandle = kNoGameObjHandle;
        MathUtil::smRandGen.SetSeed(0);
    }

    // The program quits and starts again on a save folder of these files.
    void Restart(const Folder& folder)
    {
        StopProgram();
        GameRunTest::TearDown();
        GameRunTest::SetUp();
        {
            host::SystemAllocationScope system;
            for (const auto& [name, bytes] : folder) {
                std::ofstream out(Root() + "/save/" + name, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            }
        }
        StartProgram();
    }

    Folder SaveFolder() const
    {
        host::SystemAllocationScope system;
        Folder files;
        for (const auto& entry : std::filesystem::directory_iterator(Root() + "/save")) {
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(entry.path().filename().string(),
                               Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        return files;
    }

    // The folder with the save file's bytes replaced.
    static Folder WithSaveFile(Folder folder, const Bytes& file)
    {
        host::SystemAllocationScope system;
        for (auto& [name, bytes] : folder)
            if (name == SaveGameManager::kSaveFileName)
                bytes = file;
        return folder;
    }

    std::string SavePath() const { return Root() + "/save/" + SaveGameManager::kSaveFileName; }

    Bytes SaveFile() const
    {
        host::SystemAllocationScope system;
        std::ifstream in(SavePath(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The slots of a save file, as the file holds them, a line each in the
    // words of `record`.
    template <class Record>
    static std::string SlotRecords(const Bytes& file, Record record)
    {
        host::SystemAllocationScope system;
        auto image = std::make_unique<SaveGameData>();
        if (file.size() < kServiceWord || !image->ReadSlots(file.data() + kServiceWord, file.size() - kServiceWord))
            return "not an image\n";
        std::string text;
        for (uint32_t slot = 0; slot < SaveGameData::kSlotCount; ++slot)
            text += "slot " + std::to_string(slot) + ": " + record(image->mSlots[slot]) + "\n";
        return text;
    }
};
