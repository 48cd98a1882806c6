// Fixture of the sample game's runs from boot through its front end: the
// ROM as the build wrote it, every file of it, started as a new process
// would be; frames dumped every DumpEvery() frames; an input script played;
// and OnEachFrame called once for each presented frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Engine/GECallTrace.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/FrontScreen/HUD/HUDDifficultySelection.h"
#include "Gamelogic/FrontScreen/HUD/HUDMainMenu_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDSaveSelect_Mid.h"
#include "GoldenText.h"
#include "PngPicture.h"
#include "RestartingGameRunTest.h"
#include "host/host.h"
#include "host/input_script.h"
#include "nn/fs.h"
#include "nn/hid.h"

class SampleProgramTest : public RestartingGameRunTest {
protected:
    // The engine call made once a frame, that the watcher follows.
    static constexpr const char* kEachFrame = "PSPhysicMgr::Update";

    virtual int64_t DumpEvery() const = 0;
    virtual void OnEachFrame(int64_t frame) = 0;

    void SetUp() override
    {
        GameRunTest::SetUp();
        StartProgram();
    }

    void TearDown() override
    {
        StopProgram();
        GameRunTest::TearDown();
    }

    // A new process on the ROM as the build wrote it, every file of it.
    void StartProgram() override
    {
        nn::fs::Finalize();
        ResetSaveStatics();
        HUDMainMenu_Mid::smuiCurSelected = FrontScreenKit::kNoSelection;
        HUDSaveSelect_Mid::smuiCurSelected = FrontScreenKit::kNoSelection;
        HUDDifficultySelection::smuiCurSelected = FrontScreenKit::kNoSelection;
        PlayerData::smPlayerInfo = PlayerData::PlayerInfo{kNoGameObjHandle, kNoGameObjHandle};
        for (const auto& entry : std::filesystem::recursive_directory_iterator(GAME_SAMPLE_ROM_DIR)) {
            if (!entry.is_regular_file())
                continue;
            host::SystemAllocationScope system;
            std::ifstream in(entry.path(), std::ios::binary);
            const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string path = std::filesystem::relative(entry.path(), GAME_SAMPLE_ROM_DIR).string();
            ASSERT_TRUE(WriteRom(path.c_str(), bytes)) << path;
        }
        ASSERT_TRUE(MountRom());
        {
            host::SystemAllocationScope system;
            host::Config().dumpFramesDir = Root() + "/frames";
            host::Config().dumpEvery = DumpEvery();
            host::Config().dumpFrom = 0;
        }
        GECallTrace::SetListener(&SampleProgramTest::OnCall, this);
    }

    void StopProgram() override
    {
        GECallTrace::SetListener(nullptr, nullptr);
        {
            host::SystemAllocationScope system;
            host::Config().dumpFramesDir.clear();
        }
        nn::hid::Finalize();
        host::SetInputSource(nullptr);
        nn::fs::Finalize();
        ResetSaveStatics();
        PlayerData::smPlayerInfo = PlayerData::PlayerInfo{kNoGameObjHandle, kNoGameObjHandle};
    }

    // Plays the input script (a path below tests/Integration) to the end of
    // the run.
    void PlayScript(const char* script)
    {
        {
            host::SystemAllocationScope system;
            std::string error;
            EXPECT_TRUE(host::LoadInputScript(goldentext::SourcePath(script), error)) << error;
        }
        nn::hid::Initialize();
        EXPECT_TRUE(RunEngine());
    }

    // The first dump at or after the frame, one screen of it.
    PngPicture Dump(int64_t frame, const char* screen) const
    {
        const int64_t every = DumpEvery();
        const int64_t dumped = (frame + every - 1) / every * every;
        char name[48];
        std::snprintf(name, sizeof name, "/frame_%06lld_%s.png", static_cast<long long>(dumped), screen);
        PngPicture picture;
        EXPECT_TRUE(picture.Read(Root() + "/frames" + name)) << name;
        return picture;
    }

private:
    static void OnCall(const char* call, void* cookie)
    {
        auto* self = static_cast<SampleProgramTest*>(cookie);
        const int64_t frame = host::PresentedFrames();
        if (std::string_view(call) != kEachFrame || frame == self->mLastFrame)
            return;
        self->mLastFrame = frame;
        host::SystemAllocationScope system;
        self->OnEachFrame(frame);
    }

    int64_t mLastFrame = -1;
};
