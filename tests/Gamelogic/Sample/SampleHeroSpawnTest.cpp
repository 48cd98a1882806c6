/*
 * Checks what a hero spawn does to the level's music. The fixture registers the spawn class and a
 * hero; each test builds the music manager, then a spawn, runs one frame on the spawn and flushes
 * the audio queue. The trace taken afterwards shows which music states were set and in what order.
 * A respawn must leave the intro state active underneath a fight, while any other spawn must not
 * touch the music.
 */
#include "Gamelogic/Sample/SampleHeroSpawn.h"

#include <gtest/gtest.h>

#include "../Common/Audio/GameAudioFixture.h"
#include "Gamelogic/Common/Audio/Music/MusicManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Sample/SampleHeroLayout.h"

namespace SampleHeroSpawnTest_cpp {

namespace {

using MM = MusicManager;

constexpr uint32_t kGroup = 0x600D;
// A fight's state on the first layer outranks the level's intro state on
// the second.
constexpr uint32_t kFight = 0xF16;
constexpr uint32_t kIntro = 0x1F7;
constexpr float kFrameStep = 1.0f / 30.0f;

class SampleHeroSpawnTest : public GameAudioFixture {
protected:
    void SetUp() override
    {
        GameAudioFixture::SetUp();
        TestLogicClasses::Add(samplehero::kSpawnClass, &GLInstanciate<SampleHeroSpawn>);
        PlayerData::smPlayerInfo.mhHero = Built("Hero")->GetHandle();
    }

    GOGameObj* LevelMusic()
    {
        std::vector<uint32_t> words = Header();
        words.push_back(kGroup);
        words.push_back(ArrayWord(4, 10, 2));
        for (uint32_t state : {kNone, kNone, kNone, kIntro, kNone})
            words.push_back(state);
        // Each record is six words with the state fourth and its layer fifth, so the fight lands
        // on layer 0 and the intro on layer 1.
        for (const auto& [state, layer] : {std::pair{kFight, 0u}, std::pair{kIntro, 1u}})
            for (uint32_t word : {24u, 0x5151u, 1u, state, layer, 0u})
                words.push_back(word);
        return Make("MusicManager", words);
    }

    // A spawn that counts as the level's respawn, or not, with no actions.
    GOGameObj* Spawn(bool respawn)
    {
        std::vector<uint32_t> words = Header();
        words.push_back(samplehero::kKeepPlayerContext);
        words.push_back(respawn ? 1u : 0u);
        words.push_back(0);
        return Make(samplehero::kSpawnClass, words);
    }

    // Gives the trace text of a state set in kGroup, so whole traces can be compared, order
    // included.
    static std::string State(uint32_t state) { return "state " + Hex(kGroup) + " " + Hex(state); }
};

} // namespace

TEST_F(SampleHeroSpawnTest, TheRespawnGivesTheMusicItsIntroStateToFallBackToAfterAFight)
{
    LevelMusic();
    GOGameObj* spawn = Spawn(true);
    Frame(spawn, kFrameStep);
    FlushAll();
    EXPECT_EQ(GameManager::smuiSpawnStatus, GameManager::SPAWNSTATUS_RESPAWNED);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{State(kIntro)}));
    // A fight's state wins while it lasts; taken off, the intro state plays
    // again.
    MM::EnableMusic(kFight);
    FlushAll();
    MM::DisableMusic(kFight);
    FlushAll();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{State(kFight), State(kIntro)}));
    EXPECT_EQ(MM::smuiCurrentStateCRC, kIntro);
}

TEST_F(SampleHeroSpawnTest, ASpawnThatIsNoRespawnLeavesTheMusicAlone)
{
    LevelMusic();
    GOGameObj* spawn = Spawn(false);
    Frame(spawn, kFrameStep);
    FlushAll();
    EXPECT_TRUE(TakeTrace().empty());
    // Index 1 is the intro's layer. An empty trace shows only that nothing was sent; this also
    // shows that no fallback was stored.
    EXPECT_EQ(MM::mActivatedMusicStates[1].muiState, MM::kNoState);
}

} // namespace SampleHeroSpawnTest_cpp
