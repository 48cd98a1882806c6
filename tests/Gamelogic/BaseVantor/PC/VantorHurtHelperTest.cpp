#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../Common/Audio/GameAudioFixture.h"
#include "Gamelogic/Common/Manager/GameManager.h"

namespace VantorHurtHelperTest_cpp {

namespace {

constexpr uint32_t kHurtSound = 0xE0000001;
constexpr uint32_t kHurtLine = 0xE0000002;

class VantorHurtHelperTest : public GameAudioFixture {
protected:
    void SetUp() override
    {
        GameAudioFixture::SetUp();
        AddEvent(kHurtSound);
        mpHero = Named(0x4E20);
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
    }

    void TearDown() override
    {
        GameManager::smbIsVNDying = false;
        GameAudioFixture::TearDown();
    }

    // The events the audio layer was asked to post.
    std::vector<std::string> Posts() const
    {
        std::vector<std::string> posts;
        for (const std::string& line : Trace())
            if (line.rfind("post ", 0) == 0)
                posts.push_back(line);
        return posts;
    }

    GOGameObj* mpHero = nullptr;
};

} // namespace

// The hurt sound plays through the game's audio on the hero as a whole
// object, unless he is dying; his hurt line is scheduled either way.
TEST_F(VantorHurtHelperTest, TheHurtSoundPlaysOnTheHeroUnlessHeIsDyingAndHisLineIsScheduled)
{
    for (const bool dying : {false, true}) {
        SCOPED_TRACE(dying ? "dying" : "alive");
        TakeTrace();
        mVO.Scheduled().clear();
        GameManager::smbIsVNDying = dying;
        VantorHurtHelper::PlayHurtSound(kHurtSound, kHurtLine, mpHero->GetHandle());
        const std::vector<std::string> posts = Posts();
        if (dying) {
            EXPECT_TRUE(posts.empty());
        } else {
            ASSERT_EQ(posts.size(), 1u);
            EXPECT_NE(posts[0].find(" event e0000001 "), std::string::npos) << posts[0];
            EXPECT_EQ(mCalls, (std::vector<std::string>{"key ff"}));
        }
        ASSERT_EQ(mVO.Scheduled().size(), 1u);
        EXPECT_EQ(mVO.Scheduled()[0].muiEvent, kHurtLine);
        EXPECT_EQ(mVO.Scheduled()[0].mhSpeaker, mpHero->GetHandle());
    }
}

// No sound and no line named: nothing is played or scheduled.
TEST_F(VantorHurtHelperTest, NoSoundAndNoLineNamedPlayNothing)
{
    constexpr uint32_t kNoName = 0xFFFFFFFFu;
    VantorHurtHelper::PlayHurtSound(kNoName, kNoName, mpHero->GetHandle());
    EXPECT_TRUE(Posts().empty());
    EXPECT_TRUE(mVO.Scheduled().empty());
}

} // namespace VantorHurtHelperTest_cpp
