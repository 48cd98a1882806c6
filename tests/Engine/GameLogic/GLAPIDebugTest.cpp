#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/GameLogic/GLAPIDebug.h"
#include "GLFakeEngine.h"

namespace {

class GLAPIDebugTest : public GLFakeEngine {
protected:
    void SetUp() override
    {
        GLFakeEngine::SetUp();
        mpDebug = std::make_unique<GLAPIDebug>();
        mpDebug->Init();
        mpAPI = mpDebug->GetAPI();
    }

    std::unique_ptr<GLAPIDebug> mpDebug;
    APIDebug* mpAPI = nullptr;
};

TEST_F(GLAPIDebugTest, EngineVariablesStartClearedAndIgnoreIndicesPastTheTable)
{
    for (uint32_t i = 0; i < GLAPIDebug::kEngineVarCount; ++i)
        EXPECT_EQ(mpAPI->GetDebugVar(i), 0u) << i;
    mpAPI->SetDebugVar(82, 7);
    mpAPI->SetDebugVar(83, 9);
    mpAPI->SetDebugVar(0xFFFFFFFFu, 9);
    EXPECT_EQ(mpAPI->GetDebugVar(82), 7u);
    EXPECT_EQ(mpAPI->GetDebugVar(83), 0u);
    EXPECT_EQ(mpAPI->GetDebugVar(0xFFFFFFFFu), 0u);
}

TEST_F(GLAPIDebugTest, VersionsAndBuild)
{
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t year = 0;
    mpAPI->EngineGetAPIVersion(&major, &minor);
    EXPECT_EQ(major, 10u);
    EXPECT_EQ(minor, 9u);
    mpAPI->EngineGetFullVersion(&major, &minor, &year);
    EXPECT_EQ(major, 6u);
    EXPECT_EQ(minor, 64u);
    EXPECT_EQ(year, 2024u);
    EXPECT_EQ(mpAPI->EngineGetBuild(), 3u);
}

TEST_F(GLAPIDebugTest, HaltMessageIsCutToItsBuffer)
{
    const std::string longText(4096, 'x');
    mpAPI->HaltExecution(true, "%s", longText.c_str());
    EXPECT_EQ(std::strlen(GLAPIDebug::mszHaltMessage), GLAPIDebug::kHaltMessageSize - 1);
    mpAPI->HaltExecution(true, "stop %d", 12);
    EXPECT_STREQ(GLAPIDebug::mszHaltMessage, "stop 12");
    mpAPI->HaltExecution(false, "ignored");
    EXPECT_STREQ(GLAPIDebug::mszHaltMessage, "stop 12");
}

TEST_F(GLAPIDebugTest, AssertSwitchesAndConstantSlots)
{
    mpAPI->AutoSkipAllAsserts(true);
    mpAPI->AutoIgnoreAllAsserts(true);
    EXPECT_TRUE(gbSkipAllAsserts);
    EXPECT_TRUE(gbIgnoreAllAsserts);
    mpAPI->AutoSkipAllAsserts(false);
    mpAPI->AutoIgnoreAllAsserts(false);
    EXPECT_FALSE(gbSkipAllAsserts);
    EXPECT_FALSE(gbIgnoreAllAsserts);

    EXPECT_STREQ(mpAPI->GLPrint("%d", 3), "");
    EXPECT_EQ(mpAPI->DrawLine(BUVector3(0, 0, 0), BUVector3(1, 1, 1), 0xFF, false), -1);
    EXPECT_EQ(mpAPI->DrawNavMeshTri(1, 2, true), -1);
    EXPECT_FALSE(mpAPI->VideoCaptureStart());
}

TEST_F(GLAPIDebugTest, FileExistsRefusesMissingAndUnusablePaths)
{
    EXPECT_FALSE(mpAPI->FileExists(nullptr));
    EXPECT_FALSE(mpAPI->FileExists("ROM:/no/such/file.bin"));
    const std::string tooLong(BUFileStream::kMaxPath + 8, 'a');
    EXPECT_FALSE(mpAPI->FileExists(tooLong.c_str()));
}

} // namespace
