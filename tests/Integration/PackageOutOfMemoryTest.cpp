// The game program run on a main package with more objects than its
// application memory can hold: the object that cannot be created is named
// in the log, the package fails instead of running half-built, and the
// summary printed at the end counts the failure.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/PackageWriter.h"

namespace PackageOutOfMemoryTest_cpp {

namespace {

using namespace romwriter;

// A small application memory that still boots the engine and holds the
// package's own data, and more plain objects than its heap holds.
constexpr const char* kAppMemMiB = "44";
constexpr uint32_t kObjectCount = 60000;
constexpr uint32_t kMainIndex = 1;
// The game ends by itself once the main package fails; the frame limit only
// stops a run that never fails. Loading-screen frames count too, so the limit
// leaves a slow loading thread on a busy machine time to reach the failure.
constexpr const char* kFrameLimit = "600";

Bytes CrowdedMainPackage()
{
    std::vector<ChunkWriter> objects;
    objects.reserve(kObjectCount);
    for (uint32_t i = 0; i < kObjectCount; ++i) {
        GameObjRecord object;
        object.name = "Crowd" + std::to_string(i);
        object.nameCrc = BUCRCGenerate(object.name.c_str());
        objects.push_back(GameObjChunk(object));
    }
    return PackageWriter()
        .Add(PackageHeaderChunk(kMainIndex, "Main", "Out of memory test"))
        .Add(LanguageMapChunk({1}))
        .Add(GameObjsChunk(objects))
        .Build();
}

// Runs the program on the ROM folder; its standard error, or empty when it
// cannot be run.
std::string RunGame(const std::string& rom, const std::string& save)
{
    const std::string command = std::string(GAME_BINARY) + " --rom " + rom + " --save " + save + " --app-mem " +
                                kAppMemMiB + " --frames " + kFrameLimit + " --clock virtual 2>&1";
    return CommandOutput(command);
}

class PackageOutOfMemoryTest : public HostTest {};

TEST_F(PackageOutOfMemoryTest, AnObjectThatCannotBeCreatedFailsThePackageAndIsCounted)
{
    if (gpuiCrc32_table == nullptr)
        BUCrcInitTable();
    ASSERT_TRUE(WriteRomFile(Root() + "/rom", "Data/Main.pak", CrowdedMainPackage()));
    const std::string output = RunGame(Root() + "/rom", Root() + "/save");

    EXPECT_NE(output.find("PKPackage: L:/Main.pak: object 0x"), std::string::npos) << output;
    EXPECT_NE(output.find("not created (out of memory); the package fails to load"), std::string::npos) << output;
    EXPECT_NE(output.find("the main package failed to load"), std::string::npos) << output;
    EXPECT_NE(output.find("game: 1 objects or resources could not be created while loading packages"),
              std::string::npos)
        << output;
}

} // namespace

} // namespace PackageOutOfMemoryTest_cpp
