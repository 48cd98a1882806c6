// The transition screen: the queue of 8 and its dropped ninth, covering at
// once for an in time of 0, the colour and opacity of the strongest
// transition, ends reported once with the last entry moving up, a fade-out
// turned back into a fade-in at the same progress, ends reported when hidden
// early, the fade-out held by the console pause, the busy flag after a show
// with nothing queued, and a cutscene start with its alpha trace.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreen.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "HUDWorld.h"
#include "support/writer/ParamBlockWriter.h"

namespace HUDTransitionScreenTest_cpp {

namespace {

using GSM = GameStateManager;
using Screen = HUDTransitionScreen;

// Runs the screen object under the real HUD manager with a clock the test sets itself. SetUp
// builds the screen last, since it needs its window and the engine table; tests then queue
// transitions with Add, show or hide the screen, and step it with Run.
class HUDTransitionScreenTest : public UtilityObjFixture {
protected:
    // The API tables hold plain function pointers, so their lambdas reach the running fixture
    // through this pointer.
    static HUDTransitionScreenTest*& Current()
    {
        static HUDTransitionScreenTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mHudWorld = std::make_unique<HUDWorld>();
        mpPreviousEngine = gpAPIEngine;
        mEngine.FillNotInit();
        mEngine.IsInSingleThreadedState = [] { return true; };
        // Only the clamped clock moves. A fade timed by another of these clocks would stand still
        // and fail the tests.
        mEngine.GetDeltaTime = [](DeltaTypes_e type) { return type == DELTA_CLAMPED ? Current()->mfUnscaled : 0.0f; };
        gpAPIEngine = &mEngine;
        mWindow.InitFromHandle(mHudWorld->Named(Screen::kWindowName));
        mWindow.SetAlpha(1.0f, true);
        // Comes before the screen is built, because the screen enters itself in the HUD manager's
        // static table and a later reset could undo that.
        ResetStatics();
        // Every entry may show in this HUD state.
        HUDManager::smuiCurrentState = 1;
        mpScreen = Game("HUDTransitionScreen");
    }

    void TearDown() override
    {
        // Puts the resource and logic tables back first, so the base fixture is torn down with the
        // ones it set up. It does nothing when no event resource was installed.
        RemoveEventResource();
        ResetStatics();
        gpAPIEngine = mpPreviousEngine;
        UtilityObjFixture::TearDown();
        mHudWorld.reset();
        Current() = nullptr;
    }

    // An event resource whose covered and ended lists each hold one action,
    // recorded by its type as the screen fires it.
    void InstallEventResource()
    {
        romwriter::ArgsRecordWriter writer(0);
        // The two list headers are four bytes each and follow one another, so both positions are
        // known before anything is written.
        const uint32_t lists[] = {writer.Pos(), writer.Pos() + 4};
        // Each header is an offset, left 0 until its target is known, and a count of 1.
        writer.U16(0).U16(1).U16(0).U16(1);
        std::vector<uint32_t> links;
        for (uint32_t list : lists) {
            // Offsets count from the field that holds them, not from the start of the record,
            // hence the subtraction.
            writer.PatchU16(list, static_cast<uint16_t>(writer.Pos() - list));
            writer.U32(sizeof(GLActionArgs)).U32(0).U32(1).U32(GLActionArgs::kTargetSelf);
            // The position of the entry's own link is noted so the second loop can point it at an
            // action that has not been written yet.
            links.push_back(writer.Pos());
            writer.U16(0).U16(0);
        }
        // The links were pushed in list order, so the covered list gets the first action and the
        // ended list the second.
        uint32_t type = kCoveredAction;
        for (uint32_t link : links) {
            writer.PatchU16(link, static_cast<uint16_t>(writer.Pos() - link));
            writer.U32(BaseArgs::kHeaderSize).U32(type).U32(1);
            type = kEndedAction;
        }
        const romwriter::Bytes bytes = writer.Build();
        // Rounded up to whole words so the record is aligned for 32-bit reads; 10 bytes would take
        // (10 + 3) / 4 = 3 words. mBlock points into this vector, which must not be resized while
        // the block is in use.
        mBlockWords.assign((bytes.size() + 3) / 4, 0);
        std::memcpy(mBlockWords.data(), bytes.data(), bytes.size());
        mBlock.mpData = reinterpret_cast<BaseArgs*>(mBlockWords.data());

        mpPreviousResource = gpAPIResource;
        // A copy of the current table with two entries replaced, so every other resource call
        // behaves as before.
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_PARAM_BLOCK && crc == kEventCRC ? kEventResource : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            return resource == kEventResource && index == 0 ? &Current()->mBlock : nullptr;
        };
        gpAPIResource = &mResource;
        mpPreviousLogic = gpAPILogic;
        mLogic = *gpAPILogic;
        // Notes the type of each fired action, then passes the message on, so delivery is the same
        // as without the recording.
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            if (id == TriggerUtil::kMsgDoAction && data != nullptr)
                Current()->mFired.push_back(static_cast<ActionContext*>(data)->mpAction->muiTypeId);
            // Must use the saved table: gpAPILogic points at mLogic by now, and calling through it
            // would recurse into this lambda without end.
            return Current()->mpPreviousLogic->SendMessage(target, params, id, data);
        };
        gpAPILogic = &mLogic;
    }
    void RemoveEventResource()
    {
        // The saved logic pointer doubles as the mark that InstallEventResource ran, so calling
        // this twice or without an install is harmless.
        if (mpPreviousLogic == nullptr)
            return;
        gpAPIResource = mpPreviousResource;
        gpAPILogic = mpPreviousLogic;
        mpPreviousLogic = nullptr;
        mBlock.mpData = nullptr;
    }

    // These flags and tables are static and outlast a test. They are reset at both ends so that a
    // failed test cannot leave the busy or pause flag raised for the next.
    static void ResetStatics()
    {
        HUDManager::ResetStatics();
        GSM::smBusyFlag.Reset();
        GSM::smPauseFlag.Reset();
    }

    Screen& ScreenLogic() { return *As<Screen>(mpScreen); }

    // Tests fill this by position, so the order of the fields is part of every Add call. Times are
    // in seconds.
    struct Request {
        float in;
        float hold;
        float out;
        uint32_t priority;
        GameObjHandle requester;
        float red;
        float alpha;
    };

    uint32_t Add(const Request& r)
    {
        // Fields that Request does not carry keep their defaults, so a transition made here names
        // no event resource.
        HUDTransitionScreenData data;
        data.mfInTime = r.in;
        data.mfHoldTime = r.hold;
        data.mfOutTime = r.out;
        data.muiPriority = r.priority;
        data.mhRequester = r.requester;
        data.mfRed = r.red;
        data.mfAlpha = r.alpha;
        return Send(mpScreen, HUDManager::kMsgAddTransitionScreen, &data);
    }
    // Through the HUD manager, as game code shows and hides the screen.
    void Show(bool show)
    {
        HUDManager::ShowHUDElement(HUDManager::kEntryTransitionScreen, show, true);
        // The manager's messages are posted, so they have to be delivered before the caller can
        // check their effect.
        Deliver();
    }
    void Deliver() { mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase()); }
    // One frame of dt, unscaled and step alike; posted messages follow.
    void Run(float dt)
    {
        // The clock is set before the frame runs, because the screen may read it during the update
        // as well as take the step.
        mfUnscaled = dt;
        Frame(mpScreen, dt);
        Deliver();
    }
    GameObjHandle Requester(const char* name) { return Built(name)->GetHandle(); }
    // Counts log entries by the requester's name, so two requesters with one name are counted
    // together.
    static size_t Covered(const char* name) { return Received(name, Screen::kMsgCovered); }
    static size_t Ended(const char* name) { return Received(name, Screen::kMsgEnded); }
    static uint32_t TransitionBusy() { return GSM::GetBusyFlagCount(GSM::BUSYFLAG_TRANSITION); }

    static constexpr uint32_t kEventCRC = 0x5EE5;
    static constexpr ResourceHandle kEventResource = 0x77;
    static constexpr uint32_t kCoveredAction = 0xC0;
    static constexpr uint32_t kEndedAction = 0xE0;
    static constexpr float kTolerance = 1e-4f;
    // An eighth of a second is exact in binary, so sums such as 0.25 and 0.5 are met on the
    // expected frame and not one later through rounding.
    static constexpr float kDt = 0.125f;

    std::unique_ptr<HUDWorld> mHudWorld;
    APIEngine mEngine;
    APIEngine* mpPreviousEngine = nullptr;
    float mfUnscaled = 0.0f;
    HUD mWindow;
    GOGameObj* mpScreen = nullptr;
    APIResource mResource;
    APIResource* mpPreviousResource = nullptr;
    APILogic mLogic;
    APILogic* mpPreviousLogic = nullptr;
    GLParamBlock mBlock;
    std::vector<uint32_t> mBlockWords;
    std::vector<uint32_t> mFired;
};

TEST_F(HUDTransitionScreenTest, InitRegistersEntryZeroHiddenWithFades)
{
    // Building the object was enough to register it; no test call did so.
    EXPECT_EQ(HUDManager::smHudData[HUDManager::kEntryTransitionScreen].object, mpScreen->GetHandle());
    EXPECT_FALSE(mWindow.IsVisible());
    EXPECT_EQ(ScreenLogic().GetCount(), 0u);
    EXPECT_EQ(TransitionBusy(), 0u);
}

TEST_F(HUDTransitionScreenTest, NinthTransitionIsDroppedWithoutEventsOrColour)
{
    const GameObjHandle queued = Requester("queued");
    for (uint32_t i = 0; i < Screen::kMaxTransitions; ++i)
        EXPECT_EQ(Add({0.0f, 0.0f, 0.0f, 1, queued, 0.25f, 1.0f}), 1u);
    // Priority 99 would take over the colour if this entry were queued. The answer is still 1, so
    // a sender cannot tell from it that the transition was dropped.
    EXPECT_EQ(Add({0.0f, 0.0f, 0.0f, 99, Requester("ninth"), 0.75f, 0.5f}), 1u);
    EXPECT_EQ(ScreenLogic().GetCount(), Screen::kMaxTransitions);
    EXPECT_NEAR(mWindow.GetColor().x, 0.25f, kTolerance);

    Show(true);
    // With every time at 0, two frames are enough to cover and end all eight.
    Run(kDt);
    Run(kDt);
    EXPECT_EQ(Covered("queued"), Screen::kMaxTransitions);
    EXPECT_EQ(Ended("queued"), Screen::kMaxTransitions);
    EXPECT_EQ(Covered("ninth"), 0u);
    EXPECT_EQ(Ended("ninth"), 0u);
    EXPECT_NEAR(mWindow.GetColor().x, 0.25f, kTolerance);
}

TEST_F(HUDTransitionScreenTest, InTimeZeroIsCoveredOnShowOrHide)
{
    // Covering must not depend on the screen being shown, so the same steps run with a hide as the
    // first message.
    for (const bool show : {true, false}) {
        SCOPED_TRACE(show);
        // Both passes use the same requester names, so the counts of the first would otherwise add
        // to those of the second.
        LogicLog().clear();
        Add({0.0f, 1.0f, 0.0f, 8, Requester("zero"), 0.0f, 1.0f});
        Add({0.5f, 1.0f, 0.0f, 8, Requester("later"), 0.0f, 1.0f});
        uint8_t animate = 1;
        Send(mpScreen, show ? BaseHUDElement::kMsgShow : BaseHUDElement::kMsgHide, &animate);
        EXPECT_EQ(Covered("zero"), 1u);
        EXPECT_EQ(Covered("later"), 0u);
        // A second show or hide does not cover it again.
        Send(mpScreen, BaseHUDElement::kMsgHide, &animate);
        EXPECT_EQ(Covered("zero"), 1u);
        Run(kDt);
        // Both passes finish with a hide and out times of 0, so one frame empties the queue and
        // the second pass starts clean. Even the transition that was never covered is removed.
        EXPECT_EQ(ScreenLogic().GetCount(), 0u);
    }
}

TEST_F(HUDTransitionScreenTest, LaterOfEqualPrioritiesSetsColourAndOpacity)
{
    // The second entry wins the tie at priority 5. The third is added last but has only 4, so
    // being newest does not help it.
    Add({0.0f, 1.0f, 0.0f, 5, kNoGameObjHandle, 0.2f, 0.5f});
    Add({0.0f, 1.0f, 0.0f, 5, kNoGameObjHandle, 0.6f, 0.8f});
    Add({0.0f, 1.0f, 0.0f, 4, kNoGameObjHandle, 0.9f, 0.1f});
    // The colour is already right before the screen is shown, since adding a transition sets it.
    EXPECT_NEAR(mWindow.GetColor().x, 0.6f, kTolerance);
    Show(true);
    // An in time of 0: shown at once at the strongest transition's opacity.
    EXPECT_TRUE(mWindow.IsVisible());
    EXPECT_NEAR(mWindow.GetAlpha(), 0.8f, kTolerance);
}

TEST_F(HUDTransitionScreenTest, FinishedTransitionEndsOnceAndTheLastTakesItsPlace)
{
    const GameObjHandle middle = Requester("middle");
    const GameObjHandle last = Requester("last");
    Add({0.0f, 0.0f, 0.25f, 8, Requester("short"), 0.0f, 1.0f});
    Add({0.0f, 5.0f, 1.0f, 8, middle, 0.0f, 1.0f});
    Add({0.0f, 5.0f, 1.0f, 8, last, 0.0f, 1.0f});
    Show(true);
    Run(kDt);
    // The first transition takes 0.25 s in all and only 0.125 s has passed.
    EXPECT_EQ(Ended("short"), 0u);
    Run(kDt);
    Run(kDt);
    EXPECT_EQ(Ended("short"), 1u);
    ASSERT_EQ(ScreenLogic().GetCount(), 2u);
    // The order changes on purpose: with short, middle and last queued, removing place 0 moves
    // last into it and leaves middle at 1. An index kept across a frame may therefore name another
    // transition.
    EXPECT_EQ(ScreenLogic().GetTransition(0).mhRequester, last);
    EXPECT_EQ(ScreenLogic().GetTransition(1).mhRequester, middle);
    // Further frames show that the end is not reported again and that the screen stays up for the
    // two that remain.
    for (int i = 0; i < 4; ++i)
        Run(kDt);
    EXPECT_EQ(Ended("short"), 1u);
    EXPECT_EQ(Ended("middle"), 0u);
    EXPECT_TRUE(mWindow.IsVisible());
}

TEST_F(HUDTransitionScreenTest, TransitionAddedDuringFadeOutResumesTheFadeIn)
{
    Add({1.0f, 0.0f, 1.0f, 8, Requester("first"), 0.0f, 1.0f});
    Show(true);
    const float dt = 0.1f;
    while (!(mWindow.IsVisible() && mWindow.GetAlpha() >= 1.0f))
        Run(dt);
    // Visible: covered once elapsed reaches the in time, then straight out.
    for (int i = 0; i < 11 && !ScreenLogic().InTransitOut(); ++i)
        Run(dt);
    ASSERT_TRUE(ScreenLogic().InTransitOut());
    EXPECT_EQ(Covered("first"), 1u);
    // Goes part of the way into the fade-out, so that turning back from a middle value can be told
    // from restarting at 0 or jumping to 1.
    for (int i = 0; i < 4; ++i)
        Run(dt);
    const float before = mWindow.GetAlpha();
    EXPECT_LT(before, 1.0f);
    EXPECT_GT(before, 0.0f);

    Add({2.0f, 1.0f, 1.0f, 8, Requester("second"), 0.0f, 1.0f});
    // The turn is decided as soon as the message is handled, before another frame runs.
    EXPECT_EQ(ScreenLogic().GetNextState(0), BaseHUDElement::STATE_TRANSIT_IN);
    Run(dt);
    // One more tenth of the first's fade, on the second's longer in time:
    // the same fraction, the timer rescaled to it.
    const float fraction = before + dt;
    // If the fade-out had reached 0.6, this expects an alpha of 0.7 and a timer of 2.0 * 0.7 =
    // 1.4.
    EXPECT_NEAR(mWindow.GetAlpha(), fraction, kTolerance);
    EXPECT_NEAR(ScreenLogic().GetTransitionTimer(), 2.0f * fraction, kTolerance);
    EXPECT_EQ(Ended("first"), 0u);
    // Two transitions and a reversed fade still hold one busy flag, so a single release will clear
    // it.
    EXPECT_EQ(TransitionBusy(), 1u);
}

TEST_F(HUDTransitionScreenTest, HidingEarlyReportsEachEndWhenTheFadeOutFinishes)
{
    // Their full lengths are 5.5 s and 5.75 s, so the second ends last and its out time of 0.5 s
    // is the one used below.
    Add({0.25f, 5.0f, 0.25f, 8, Requester("a"), 0.0f, 1.0f});
    Add({0.25f, 5.0f, 0.5f, 8, Requester("b"), 0.0f, 1.0f});
    Show(true);
    for (int i = 0; i < 4; ++i)
        Run(kDt);
    EXPECT_EQ(Covered("a"), 1u);
    // Only half a second has passed, so both are still far from their natural end.
    Show(false);
    ASSERT_TRUE(ScreenLogic().InTransitOut());
    // The fade-out takes the out time of the transition ending last.
    for (int i = 0; i < 4; ++i)
        Run(kDt);
    EXPECT_EQ(Ended("a"), 0u);
    EXPECT_TRUE(mWindow.IsVisible());
    Run(kDt);
    EXPECT_FALSE(mWindow.IsVisible());
    EXPECT_EQ(Ended("a"), 1u);
    EXPECT_EQ(Ended("b"), 1u);
    EXPECT_EQ(ScreenLogic().GetCount(), 0u);
    EXPECT_EQ(TransitionBusy(), 0u);
}

TEST_F(HUDTransitionScreenTest, EventResourceFiresItsCoveredAndEndedLists)
{
    InstallEventResource();
    HUDTransitionScreenData data;
    data.mfInTime = 0.25f;
    data.mfHoldTime = 0.25f;
    // Given as a CRC, which the replaced FindResourceFromCRC turns into the handle of the block
    // built above.
    data.muiEventResource = kEventCRC;
    Send(mpScreen, HUDManager::kMsgAddTransitionScreen, &data);
    Show(true);
    Run(kDt);
    Run(kDt);
    // Two frames only reach the in time of 0.25 s, and nothing may fire that early.
    EXPECT_TRUE(mFired.empty());
    Run(kDt);
    Run(kDt);
    EXPECT_EQ(mFired, std::vector<uint32_t>{kCoveredAction});
    for (int i = 0; i < 3; ++i)
        Run(kDt);
    // The whole list is compared, so an action fired twice or in the wrong order fails as well.
    EXPECT_EQ(mFired, (std::vector<uint32_t>{kCoveredAction, kEndedAction}));
}

TEST_F(HUDTransitionScreenTest, ConsolePauseHoldsTheFadeOut)
{
    Add({0.0f, 0.25f, 0.5f, 8, kNoGameObjHandle, 0.0f, 1.0f});
    Show(true);
    Run(kDt);
    Run(kDt);
    Run(kDt);
    ASSERT_TRUE(ScreenLogic().InTransitOut());
    // One frame into the fade-out, so the held alpha is a middle value and any movement would
    // show.
    Run(kDt);
    const float held = mWindow.GetAlpha();
    const unsigned int pause = GSM::AddPauseFlag(GSM::PAUSEFLAG_CONSOLE);
    // Eight frames are 1 s, twice the out time, which would have finished the fade without the
    // pause.
    for (int i = 0; i < 8; ++i)
        Run(kDt);
    EXPECT_FLOAT_EQ(mWindow.GetAlpha(), held);
    EXPECT_TRUE(mWindow.IsVisible());
    // Removed by the id that AddPauseFlag returned. The fade then goes on from where it was held
    // and has time to finish in five frames.
    GSM::RemovePauseFlag(pause);
    for (int i = 0; i < 5; ++i)
        Run(kDt);
    EXPECT_FALSE(mWindow.IsVisible());
}

TEST_F(HUDTransitionScreenTest, ShowWithNothingQueuedLowersTheBusyFlagAgain)
{
    Show(true);
    // The screen has nothing to fade, and two frames must be enough for it to leave its states and
    // give the busy flag back.
    Run(kDt);
    Run(kDt);
    EXPECT_FALSE(mWindow.IsVisible());
    EXPECT_EQ(TransitionBusy(), 0u);
    EXPECT_EQ(ScreenLogic().GetCurrentState(0), BaseObject::kNoState);
}

// A cutscene covers the screen, starts behind it once told it is covered
// and hides the screen again.
TEST_F(HUDTransitionScreenTest, CutsceneStartScriptAlphaTrace)
{
    GOGameObj* cutscene = Built("cutscene");
    // The hook hides the screen from inside the covered message and then passes the message on to
    // the normal handler.
    Logic(cutscene)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
        if (id == Screen::kMsgCovered)
            HUDManager::ShowHUDElement(HUDManager::kEntryTransitionScreen, false, true);
        return logic.BaseLogic::HandleMessage(id, data);
    };
    Add({0.5f, 0.5f, 0.5f, 8, cutscene->GetHandle(), 0.0f, 1.0f});
    Show(true);
    // The flag is up from the show itself, before the first frame.
    EXPECT_EQ(TransitionBusy(), 1u);
    std::vector<float> trace;
    std::vector<size_t> covered;
    for (int i = 0; i < 13; ++i) {
        Run(kDt);
        // A separate value for hidden tells a window that is visible at alpha 0, as at index 11,
        // from one that is gone, as at index 12.
        trace.push_back(mWindow.IsVisible() ? mWindow.GetAlpha() : -1.0f);
        covered.push_back(Covered("cutscene"));
    }
    // Fade in over the in time, covered once elapsed reaches it while fully
    // shown, then faded out over the out time; -1 is hidden.
    const std::vector<float> expected = {0.25f, 0.5f,  0.75f, 1.0f,  1.0f, 1.0f, 1.0f,
                                         1.0f,  0.75f, 0.5f,  0.25f, 0.0f, -1.0f};
    ASSERT_EQ(trace.size(), expected.size());
    for (size_t i = 0; i < trace.size(); ++i)
        EXPECT_NEAR(trace[i], expected[i], kTolerance) << "frame " << i;
    EXPECT_EQ(covered[6], 0u);
    EXPECT_EQ(covered[7], 1u);
    EXPECT_EQ(Ended("cutscene"), 1u);
    EXPECT_EQ(TransitionBusy(), 0u);
}

} // namespace

} // namespace HUDTransitionScreenTest_cpp
