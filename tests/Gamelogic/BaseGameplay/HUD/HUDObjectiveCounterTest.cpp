// The objective counter: the show message sets the icon (or keeps it), the
// two values through the format and the fade-out; the update leaves the
// fade-out alone; a respawn makes it disappear at once.
#include <gtest/gtest.h>

#include "../../Common/HUD/GameplayHUDWorld.h"
#include "Gamelogic/BaseGameplay/HUD/HUDObjectiveCounter.h"

namespace HUDObjectiveCounterTest_cpp {

namespace {

using OC = HUDObjectiveCounter;

class HUDObjectiveCounterTest : public GameplayHUDWorld {
protected:
    void SetUp() override
    {
        GameplayHUDWorld::SetUp();
        const HUDWndHandle base = Window(OC::kBaseWindowName);
        mText = Window(OC::kTextWindowName, base);
        mIcon.InitFromHandle(Window(OC::kIconWindowName, base));
        mFormatArgs[OC::kCountFormat + kStringOffset] = 2;
        mCounter = Element("HUDObjectiveCounter");
    }

    HUDWndHandle mText = HUD::kNoWindow;
    HUD mIcon;
    GOGameObj* mCounter = nullptr;
};

TEST_F(HUDObjectiveCounterTest, ShowSetsIconValuesAndTheFadeOut)
{
    EXPECT_EQ(As<OC>(mCounter)->GetOutKind(), uint32_t{BaseHUDElement::TRANSITION_NONE});
    OC::Counter_MsgData show{0x7E7, 3, 12};
    Tell(mCounter, OC::kMsgActivate, &show);
    EXPECT_EQ(mTextures[mIcon.GetHandle()], 0x7E7u);
    ASSERT_FALSE(mTexts.empty());
    EXPECT_EQ(mTexts.back().window, mText);
    EXPECT_EQ(mTexts.back().text, OC::kCountFormat + kStringOffset);
    EXPECT_EQ(mTexts.back().args[0], 3u);
    EXPECT_EQ(mTexts.back().args[1], 12u);
    EXPECT_EQ(As<OC>(mCounter)->GetOutKind(), uint32_t{BaseHUDElement::TRANSITION_FADE});

    Tell(mCounter, OC::kMsgLevelRespawn);
    EXPECT_EQ(As<OC>(mCounter)->GetOutKind(), uint32_t{BaseHUDElement::TRANSITION_NONE});
    OC::Counter_MsgData update{kNoResourceHandle, 4, 12};
    Tell(mCounter, OC::kMsgUpdate, &update);
    EXPECT_EQ(mTextures[mIcon.GetHandle()], 0x7E7u);
    EXPECT_EQ(mTexts.back().args[0], 4u);
    EXPECT_EQ(As<OC>(mCounter)->GetOutKind(), uint32_t{BaseHUDElement::TRANSITION_NONE});
}

} // namespace

} // namespace HUDObjectiveCounterTest_cpp
