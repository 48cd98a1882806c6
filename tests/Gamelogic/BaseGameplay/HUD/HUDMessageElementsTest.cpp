// The level-script message elements. Information box: the state mask from
// its six booleans, the dynamic entry, a text update with -1 that clears
// its window and still shows. Rewards: a show while one is up is dropped;
// no display time waits for the confirm input with its icon; a timed one
// leaves by itself and resets what it showed. Custom text: fades in, stays
// its time and fades out, or stays until hidden.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../Common/HUD/GameplayHUDWorld.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Gamelogic/BaseGameplay/HUD/HUDCustomText.h"
#include "Gamelogic/BaseGameplay/HUD/HUDInformation.h"
#include "Gamelogic/BaseGameplay/HUD/HUDRewards.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/MenuKit.h"

namespace HUDMessageElementsTest_cpp {

namespace {

using HI = HUDInformation;

// Drives three HUD elements in a test world by sending them messages or script actions, running
// frames, and reading back window visibility, recorded texts and the current state.
// HUDInformationTest builds its elements inside each test from a record, HUDRewardsTest builds one
// in SetUp with its own input table and icon helper, and HUDCustomTextTest varies only the display
// time through Make. The two Frames helpers turn a run into a string with one letter per frame, so
// at a step of 0.25 four equal letters stand for a time of 1.0. In the information tests Deliver
// runs between a request and the check of its effect on the windows.
class HUDInformationTest : public GameplayHUDWorld {
protected:
    static constexpr uint32_t kBase = 0x1A01;
    static constexpr uint32_t kFirst = 0x1A02;
    static constexpr uint32_t kSecond = 0x1A03;

    // Builds a record whose appear and disappear kinds are TRANSITION_NONE, so visibility can be
    // checked without running frames. Each offset in setOffsets gets the word 1 and overrides a
    // default at the same offset. A secondText of 0xFFFFFFFF leaves the second text window
    // unbound.
    static romwriter::Bytes Record(const std::vector<uint32_t>& setOffsets, uint32_t secondText)
    {
        std::map<uint32_t, uint32_t> fields{{HI::kBaseWindowOffset, kBase},
                                            {HI::kAppearKindOffset, BaseHUDElement::TRANSITION_NONE},
                                            {HI::kDisappearKindOffset, BaseHUDElement::TRANSITION_NONE},
                                            {HI::kTextWindowOffsets[0], kFirst},
                                            {HI::kTextWindowOffsets[1], secondText}};
        for (uint32_t offset : setOffsets)
            fields[offset] = 1;
        return Words(fields, 76);
    }
};

TEST_F(HUDInformationTest, StateMaskFromTheSixBooleans)
{
    struct Case {
        std::vector<uint32_t> set;
        uint32_t mask;
    };
    // Mask bits do not follow the order of the offsets: 56 is the last boolean but gives 0x2,
    // between 36 (0x1) and 40 (0x4). The last case sets all six, and 0x1 + 0x2 + 0x4 + 0x10 + 0x40
    // + 0x100 is 0x157.
    const Case cases[] = {{{}, 0},      {{36}, 0x1},  {{56}, 0x2},   {{40}, 0x4},
                          {{44}, 0x10}, {{48}, 0x40}, {{52}, 0x100}, {{36, 40, 44, 48, 52, 56}, 0x157}};
    for (const Case& c : cases) {
        const romwriter::Bytes bytes = Record(c.set, kSecond);
        // The bytes are copied into 32-bit words because the cast to BaseArgs needs aligned
        // storage, which a byte buffer does not promise. Adding 3 before dividing rounds a partial
        // last word up.
        std::vector<uint32_t> words((bytes.size() + 3) / 4);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        EXPECT_EQ(HI::StateMask(reinterpret_cast<const BaseArgs*>(words.data())), c.mask);
    }
}

TEST_F(HUDInformationTest, TakesADynamicEntryAndATextOfMinusOneClearsItsWindow)
{
    const HUDWndHandle base = Window(kBase);
    Window(kFirst, base);
    Window(kSecond, base);
    GOGameObj* box = Element("HUDInformation", Record({36}, kSecond));
    const uint32_t entry = As<HI>(box)->GetEntry();
    EXPECT_EQ(entry, HUDManager::kFirstDynamicEntry);
    EXPECT_EQ(HUDManager::smHudData[entry].stateMask, 1u);
    GOGameObj* another = Element("HUDInformation", Record({36}, 0xFFFFFFFFu));
    // Two live elements must not share an entry, so the second one takes the next index.
    EXPECT_EQ(As<HI>(another)->GetEntry(), HUDManager::kFirstDynamicEntry + 1);
    EXPECT_FALSE(As<HI>(another)->GetTextWindow(1).IsValid());

    HUD baseWindow;
    baseWindow.InitFromHandle(base);
    ASSERT_FALSE(baseWindow.IsVisible());
    // 0x77 goes to the first text window and 0xFFFFFFFF, which is -1 as a signed word, to the
    // second.
    HI::Text_MsgData texts{1, 0x77, 0xFFFFFFFFu};
    Tell(box, HI::kActionText, &texts);
    Deliver();
    EXPECT_TRUE(baseWindow.IsVisible());
    ASSERT_FALSE(mTexts.empty());
    // The last recorded text belongs to window 0, so clearing window 1 must not go through the
    // recorded text call. Its emptiness is checked separately below.
    EXPECT_EQ(mTexts.back().window, As<HI>(box)->GetTextWindow(0).GetHandle());
    EXPECT_EQ(mTexts.back().text, 0x77 + kStringOffset);
    EXPECT_EQ(TextOf(As<HI>(box)->GetTextWindow(1).GetHandle()), u"");

    EXPECT_EQ(Act(box, HI::kActionHide, {}), 1u);
    Deliver();
    EXPECT_FALSE(baseWindow.IsVisible());
    // Shows the box again through the script action, so that the message below has something
    // visible to hide.
    EXPECT_EQ(Act(box, HI::kActionText, {1, 0x78, 0x79}), 1u);
    Deliver();
    EXPECT_TRUE(baseWindow.IsVisible());
    // The message data is a pointer to one byte, and zero there asks for the entry to be hidden.
    uint8_t off = 0;
    Tell(box, HI::kMsgShowEntry, &off);
    Deliver();
    EXPECT_FALSE(baseWindow.IsVisible());
}

class HUDRewardsTest : public GameplayHUDWorld {
protected:
    static constexpr float kDt = 0.25f;

    void SetUp() override
    {
        GameplayHUDWorld::SetUp();
        // The input table holds plain function pointers, so its lambda cannot capture the fixture
        // and reaches it through this static pointer instead. It has to be set before the lambda
        // can run.
        Current2() = this;
        mpPreviousInput = gpAPIInput;
        mInput.FillNotInit();
        mInput.GetInput = [](uint32_t input, uint32_t mask) -> float {
            return Current2()->mbConfirm && input == HUDRewards::kConfirmInput && mask == MenuKit::kMenuInputContext
                       ? 1.0f
                       : 0.0f;
        };
        gpAPIInput = &mInput;
        GOGameObj* helper = Built("helper");
        // Keeps mIcons equal to the icons currently requested: an add appends the first byte of
        // its data and a clear empties the list. Messages still go on to BaseLogic afterwards.
        Logic(helper)->mOnMessage = [this](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == HUDButtonHelper::kMsgAdd)
                mIcons.push_back(static_cast<const uint8_t*>(data)[0]);
            else if (id == HUDButtonHelper::kMsgClear)
                mIcons.clear();
            return logic.BaseLogic::HandleMessage(id, data);
        };
        HUDButtonHelper::smhMyHandle = helper->GetHandle();
        Window(HUDRewards::kRootName);
        Window(HUDRewards::kTextName);
        mRewards = Element("HUDRewards");
    }
    void TearDown() override
    {
        // The handle and the input table both refer to things this fixture owns, so they are put
        // back before the base class tears its world down.
        HUDButtonHelper::smhMyHandle = kNoGameObjHandle;
        gpAPIInput = mpPreviousInput;
        GameplayHUDWorld::TearDown();
    }
    static HUDRewardsTest*& Current2()
    {
        static HUDRewardsTest* current = nullptr;
        return current;
    }

    // Sends the action's six words: display time, text id, then four colour channels as floats.
    // The floats are copied bit for bit, and word 1 is then overwritten because the text id is an
    // integer, not a float.
    void Show(float time, uint32_t text)
    {
        uint32_t words[6];
        const float fields[6] = {time, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f};
        std::memcpy(words, fields, sizeof(words));
        words[1] = text;
        Act(mRewards, HUDRewards::kActionShow, std::vector<uint32_t>(words, words + 6));
    }
    // States after each of n frames: I intro, A active, O outro, - none.
    std::string Frames(int n)
    {
        std::string states;
        for (int i = 0; i < n; ++i) {
            Run(mRewards, kDt);
            const uint32_t state = CurrentState(mRewards);
            // Indexing "IAO" relies on the intro, active and outro states being 0, 1 and 2. A
            // value from STATE_COUNT up, such as the resting state, becomes '-'.
            states += state < HUDRewards::STATE_COUNT ? "IAO"[state] : '-';
        }
        return states;
    }
    const HUDRewards& Rewards() { return *As<HUDRewards>(mRewards); }

    APIInput mInput;
    APIInput* mpPreviousInput = nullptr;
    bool mbConfirm = false;
    std::vector<uint32_t> mIcons;
    GOGameObj* mRewards = nullptr;
};

TEST_F(HUDRewardsTest, NoDisplayTimeWaitsForConfirmWithItsIcon)
{
    Show(0.0f, 0x55);
    // The channels sent were 1.0, 0.5, 0.0 and 1.0. Half of 255 is 127.5, and the conversion drops
    // the fraction to give 127.
    EXPECT_EQ(Rewards().GetColour(), RGBA(255, 127, 0, 255));
    EXPECT_EQ(Frames(6), "IIAAAA");
    EXPECT_EQ(mIcons, std::vector<uint32_t>{HUDRewards::kConfirmIcon});
    EXPECT_TRUE(Rewards().GetRoot().IsVisible());
    mbConfirm = true;
    // The frame that first sees the confirm input still ends in the active state, and the outro
    // starts on the next one.
    EXPECT_EQ(Frames(4), "AOO-");
    mbConfirm = false;
    EXPECT_FALSE(Rewards().GetRoot().IsVisible());
    EXPECT_EQ(Rewards().GetText(), HUDTxtChars::kNoString);
    EXPECT_EQ(Rewards().GetColour(), RGBA(0, 0, 0, 255));
}

TEST_F(HUDRewardsTest, AShowWhileOneIsUpIsDroppedAndATimedOneLeavesByItself)
{
    Show(1.0f, 0x55);
    EXPECT_EQ(Frames(3), "IIA");
    // With a time of 0 this second show would wait for confirm if it replaced the first, so the
    // timed exit below also proves it was dropped.
    Show(0.0f, 0x66);
    EXPECT_FLOAT_EQ(Rewards().GetDisplayTime(), 1.0f);
    EXPECT_EQ(Rewards().GetText(), 0x55 + kStringOffset);
    // Together with the A in the first three frames this makes four active frames, 4 * 0.25 = 1.0,
    // the time of the first show.
    EXPECT_EQ(Frames(6), "AAAOO-");
    EXPECT_TRUE(mIcons.empty());
}

class HUDCustomTextTest : public GameplayHUDWorld {
protected:
    static constexpr uint32_t kRoot = 0x1C01;
    static constexpr float kDt = 0.25f;

    // Words takes integers, so both times are copied bit for bit into 32-bit words. The text
    // window is given as 0xFFFFFFFF, which makes the element write on its root.
    GOGameObj* Make(float display)
    {
        uint32_t fade;
        const float fadeTime = 0.5f;
        std::memcpy(&fade, &fadeTime, sizeof(fade));
        uint32_t shown;
        std::memcpy(&shown, &display, sizeof(shown));
        return Element("HUDCustomText", Words({{HUDCustomText::kRootOffset, kRoot},
                                               {HUDCustomText::kFadeTimeOffset, fade},
                                               {HUDCustomText::kDisplayTimeOffset, shown},
                                               {HUDCustomText::kStringOffset, 0x99},
                                               {HUDCustomText::kTextWindowOffset, 0xFFFFFFFFu}},
                                              32));
    }
    std::string Frames(GOGameObj* text, int n)
    {
        std::string states;
        for (int i = 0; i < n; ++i) {
            Run(text, kDt);
            const uint32_t state = CurrentState(text);
            states += state < HUDCustomText::STATE_COUNT ? "IAO"[state] : '-';
        }
        return states;
    }
};

TEST_F(HUDCustomTextTest, FadesInStaysItsTimeAndFadesOut)
{
    const HUDWndHandle root = Window(kRoot);
    GOGameObj* text = Make(1.0f);
    EXPECT_FALSE(As<HUDCustomText>(text)->GetRoot().IsVisible());
    Act(text, HUDCustomText::kActionShow, {});
    // A fade of 0.5 takes two frames each way and the display time of 1.0 takes four, so the ninth
    // frame is the first at rest.
    EXPECT_EQ(Frames(text, 9), "IIAAAAOO-");
    EXPECT_FALSE(As<HUDCustomText>(text)->GetRoot().IsVisible());
    // Without its own text window the string goes on the root.
    ASSERT_FALSE(mTexts.empty());
    EXPECT_EQ(mTexts.back().window, root);
    // This kStringOffset is the amount added to a text id, not HUDCustomText::kStringOffset, the
    // record position used in Make.
    EXPECT_EQ(mTexts.back().text, 0x99 + kStringOffset);
}

TEST_F(HUDCustomTextTest, NoDisplayTimeStaysUntilHidden)
{
    Window(kRoot);
    GOGameObj* text = Make(0.0f);
    Act(text, HUDCustomText::kActionShow, {});
    // Ten active frames cover 2.5, well past any fade, so a display time of 0 is shown to mean no
    // limit and not an immediate exit.
    EXPECT_EQ(Frames(text, 12), "IIAAAAAAAAAA");
    Act(text, HUDCustomText::kActionHide, {});
    EXPECT_EQ(Frames(text, 3), "OO-");
}

} // namespace

} // namespace HUDMessageElementsTest_cpp
