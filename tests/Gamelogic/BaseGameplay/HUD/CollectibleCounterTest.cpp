// The collectible counter: each pickup shows the counter HUD with its
// children and sets "count / 30" on its count window, past 30 too; other
// actions are not answered.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../Common/HUD/GameplayHUDWorld.h"
#include "Gamelogic/BaseGameplay/HUD/CollectibleCounter.h"
#include "Gamelogic/Common/HUD/CompositeHUD.h"
#include "Gamelogic/Common/HUD/CompositeHUDElem.h"

namespace CollectibleCounterTest_cpp {

namespace {

// Puts a recording HUD object under the name the counter addresses, so the tests can read what
// each pickup sent.
class CollectibleCounterTest : public GameplayHUDWorld {
protected:
    void SetUp() override
    {
        GameplayHUDWorld::SetUp();
        GOGameObj* hud = Named("counterHUD", CollectibleCounter::kCounterHUDName);
        // Records the two messages of interest and answers them with 1. The rest goes to
        // BaseLogic's own handler, named explicitly so that no override is called.
        Logic(hud)->mOnMessage = [this](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == CompositeHUD::kMsgShowOrHide) {
                // The show message is read as five 32-bit words, copied because the payload
                // belongs to the sender.
                const auto* words = static_cast<const uint32_t*>(data);
                mShows.push_back(std::vector<uint32_t>(words, words + 5));
                return 1;
            }
            if (id == CompositeHUDElem::kMsgSetFormattedText) {
                const auto* text = static_cast<const CompositeSetFormattedTextMsg*>(data);
                // Copied by its stated length, so a terminator is not relied on.
                mTextsSet.emplace_back(text->mpText, text->muiLength);
                mWindows.push_back(text->muiWindowCRC);
                return 1;
            }
            return logic.BaseLogic::HandleMessage(id, data);
        };
        mCounter = Element("CollectibleCounter");
    }

    std::vector<std::vector<uint32_t>> mShows;
    std::vector<std::u16string> mTextsSet;
    // Filled together with mTextsSet: entry i is the window that text i was meant for.
    std::vector<uint32_t> mWindows;
    GOGameObj* mCounter = nullptr;
};

TEST_F(CollectibleCounterTest, EachPickupShowsTheCountOutOfThirty)
{
    // Runs one pickup past thirty. Entry i holds the count i + 1, so entry 29 reads 30 and entry
    // 30 reads 31, which shows that the count is not capped.
    for (uint32_t i = 0; i < 31; ++i)
        EXPECT_EQ(Act(mCounter, CollectibleCounter::kActionCollected, {}), 1u);
    EXPECT_EQ(As<CollectibleCounter>(mCounter)->GetCount(), 31u);
    ASSERT_EQ(mShows.size(), 31u);
    EXPECT_EQ(mShows[0], (std::vector<uint32_t>{0, 0xFFFFFFFFu, 0, 1, 1}));
    ASSERT_EQ(mTextsSet.size(), 31u);
    EXPECT_EQ(mTextsSet[0], u"1 / 30");
    EXPECT_EQ(mTextsSet[29], u"30 / 30");
    EXPECT_EQ(mTextsSet[30], u"31 / 30");
    EXPECT_EQ(mWindows[30], CollectibleCounter::kCountWindowName);
}

TEST_F(CollectibleCounterTest, OtherActionsAreNotAnswered)
{
    // An action id the counter does not know returns 0, leaves the count at 0 and shows nothing.
    EXPECT_EQ(Act(mCounter, 0x12345678u, {}), 0u);
    EXPECT_EQ(As<CollectibleCounter>(mCounter)->GetCount(), 0u);
    EXPECT_TRUE(mShows.empty());
}

} // namespace

} // namespace CollectibleCounterTest_cpp
