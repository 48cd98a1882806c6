// The dialog queue: which dialog shows first, a higher priority pushing an
// open one out (the state and message traces of the whole exchange), dialog
// ids, the game-state flags a dialog holds while queued, dimming with the
// display value and the side window, permanent dialogs, the dim fade and
// the frame's resize messages.
#include <gtest/gtest.h>

#include "DialogWorld.h"

namespace HUDWindowManagerTest_cpp {

namespace {

// Gives these tests their own suite name; the queue, the scripted components and the recorded
// messages come from DialogWorld.
class HUDWindowManagerTest : public DialogWorld {};

TEST_F(HUDWindowManagerTest, HigherPriorityPushesTheOpenDialogOutAndItComesBackFromItsZoomIn)
{
    // The weaker dialog is queued first and takes place 0, so the later one at place 1 can only
    // come up by its priority.
    ScriptedComponent& low = Make("low", 1);
    ScriptedComponent& high = Make("high", 3);
    const uint32_t lowId = Queue(low);
    // RunTo steps until the asked state and returns a letter for each state passed, starting with
    // the current one. The pieces are joined with a bar between them.
    std::string states = RunTo(WM::STATE_LOOP);
    Step();
    EXPECT_EQ(WM::GetTopPlace(), 0u);
    const uint32_t highId = Queue(high);
    // Queueing only marks the queue as changed; the open dialog is replaced over the following
    // frames.
    EXPECT_TRUE(WM::smbDirty);
    states += "|" + RunTo(WM::STATE_LOOP);
    EXPECT_EQ(WM::GetTopPlace(), 1u);
    EXPECT_TRUE(mResults.empty()) << "a dialog pushed out sends no result";
    high.mbDone = true;
    states += "|" + RunTo(WM::STATE_LOOP);
    EXPECT_EQ(WM::GetTopPlace(), 0u);
    low.mucAnswer = 7;
    low.mbDone = true;
    states += "|" + RunTo(WM::STATE_IDLE);
    Step();

    // Zoom-in takes three frames of 0.1 s at 0.25 s, zoom-out two at 0.15 s.
    EXPECT_EQ(states, "ZIL|LOZIL|LOZIL|LOZ");
    // The first dialog is attached once but shown twice, and is freed only after its own close.
    // Being pushed out hides it without ending it.
    EXPECT_EQ(TraceText(), "d1 attach, d1 shown, d1 active, d1 update, d2 attach, d1 inactive, d1 hidden, "
                           "d2 shown, d2 active, d2 update, d2 closed, d2 inactive, d2 hidden, d2 free, "
                           "d1 shown, d1 active, d1 update, d1 closed, d1 inactive, d1 hidden, d1 free");
    EXPECT_EQ(mLog, (std::vector<std::string>{"low on", "low off", "high on", "high result", "high off", "low on",
                                              "low result", "low off"}));
    ASSERT_EQ(mResults.size(), 2u);
    EXPECT_EQ(mResults[0].muiDialogId, highId);
    EXPECT_EQ(mResults[1].muiDialogId, lowId);
    EXPECT_EQ(mResults[1].mucAnswer, 7);
    EXPECT_EQ(mKilled, (std::vector<std::string>{"d2", "d1"}));
    // Both places are free again, so later dialogs can take them.
    EXPECT_EQ(WM::smWindows[0].mhDialog, kNoGameObjHandle);
    EXPECT_EQ(WM::smWindows[1].mhDialog, kNoGameObjHandle);
    EXPECT_EQ(WM::GetTopPlace(), WM::kNoDialog);
}

TEST_F(HUDWindowManagerTest, QueuedDialogsShowByPriorityThenByPlace)
{
    struct Case {
        std::vector<uint8_t> priorities;
        std::string order;
    };
    const Case cases[] = {
        {{1, 3}, "p1 p0"},
        {{2, 2}, "p0 p1"},
        {{1, 3, 3, 2}, "p1 p2 p3 p0"},
    };
    for (const Case& test : cases) {
        mLog.clear();
        std::vector<ScriptedComponent*> components;
        for (size_t i = 0; i < test.priorities.size(); ++i) {
            components.push_back(&Make("p" + std::to_string(i), test.priorities[i]));
            // The whole set is queued before the first frame, so this tests the choice among
            // waiting dialogs and not one pushing out another.
            Queue(*components.back());
        }
        for (size_t i = 0; i < test.priorities.size(); ++i) {
            RunTo(WM::STATE_LOOP);
            // The top place can index the components because each case starts with an empty queue
            // and places are given out in order.
            components[WM::GetTopPlace()]->mbDone = true;
            RunTo(WM::STATE_IDLE);
        }
        // One more frame lets the last dialog be freed, so the next case starts at place 0 again.
        Step();
        std::string order;
        for (const std::string& line : mLog)
            if (line.size() > 3 && line.substr(line.size() - 3) == " on")
                order += (order.empty() ? "" : " ") + line.substr(0, line.size() - 3);
        EXPECT_EQ(order, test.order);
    }
}

TEST_F(HUDWindowManagerTest, IdsCarryACounterAboveThePlaceAndTheEleventhIsRefused)
{
    ScriptedComponent& first = Make("first", 1);
    const uint32_t a = Queue(first);
    RunTo(WM::STATE_LOOP);
    first.mbDone = true;
    RunTo(WM::STATE_IDLE);
    Step();
    ScriptedComponent& again = Make("again", 1);
    const uint32_t b = Queue(again);
    EXPECT_EQ(a & 0xFFFFu, 0u);
    EXPECT_EQ(b & 0xFFFFu, 0u);
    // Both dialogs had place 0, so only the upper half tells them apart. An id kept from the first
    // cannot be taken for the second.
    EXPECT_NE(a >> 16, b >> 16);

    // The dialog before is still queued in place 0, so these nine take places 1 to 9 and fill the
    // queue of ten.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Queue(Make("m", 1)) & 0xFFFFu, static_cast<uint32_t>(i + 1));
    // The highest priority of all does not help: a full queue refuses a dialog before looking at
    // how it ranks.
    ScriptedComponent& eleventh = Make("eleventh", 9);
    const size_t copies = mDialogs.size();
    EXPECT_EQ(Queue(eleventh), WM::kNoDialog);
    EXPECT_EQ(mDialogs.size(), copies) << "nothing is copied for a refused dialog";
}

TEST_F(HUDWindowManagerTest, NoDialogObjectMeansNoPlace)
{
    // Makes the copy of the dialog object fail, after which the place must stay empty and the
    // queue must not be marked as changed.
    mbCopyFails = true;
    ScriptedComponent& lost = Make("lost", 1);
    EXPECT_EQ(Queue(lost), WM::kNoDialog);
    EXPECT_EQ(WM::smWindows[0].mhDialog, kNoGameObjHandle);
    EXPECT_FALSE(WM::smbDirty);
}

TEST_F(HUDWindowManagerTest, FlagsAreHeldFromAttachUntilFreeAndTheRequesterHearsAfterTheResult)
{
    using C = BaseWindowComponent;
    ScriptedComponent& asks = Make("asks", 1, C::kFlagPause | C::kFlagBusy | C::kFlagInputMask | C::kFlagBusy2);
    // Four counts in one string: pause, busy, second busy and input mask. "1111" means each is
    // held exactly once.
    auto counts = [] {
        return std::to_string(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_HUDCOMPONENT)) +
               std::to_string(GSM::GetBusyFlagCount(GSM::BUSYFLAG_HUDCOMPONENT)) +
               std::to_string(GSM::GetBusyFlagCount(GSM::BUSYFLAG_HUDCOMPONENT2)) +
               std::to_string(GSM::smInputMask.GetCount());
    };
    EXPECT_EQ(counts(), "0000");
    Queue(asks);
    // The flags are taken when the dialog is queued, before any frame has run and before it is
    // shown.
    EXPECT_EQ(counts(), "1111");
    EXPECT_EQ(GSM::smInputMask.GetValue(GSM::smInputMask.GetTopKey(), 0), Obj::kDialogInputMask);
    RunTo(WM::STATE_LOOP);
    asks.mbDone = true;
    RunTo(WM::STATE_OUT);
    EXPECT_EQ(counts(), "1111") << "the result goes out before the flags";
    ASSERT_EQ(mResults.size(), 1u);
    bool freedPosted = false;
    // The posted messages are read without delivering them, which shows what has been sent so far
    // at this point.
    for (GLPostedMessage* posted : Posted())
        freedPosted |= posted->muiId == Obj::kMsgComponentFreed;
    EXPECT_FALSE(freedPosted);
    RunTo(WM::STATE_IDLE);
    EXPECT_EQ(counts(), "0000");
    std::vector<GameObjHandle> freedTo;
    for (GLPostedMessage* posted : Posted())
        if (posted->muiId == Obj::kMsgComponentFreed)
            freedTo.push_back(posted->mhTarget);
    // Exactly one notice goes out, and only to the requester, once the flags have been given back.
    EXPECT_EQ(freedTo, std::vector<GameObjHandle>{mRequester->GetHandle()});
}

TEST_F(HUDWindowManagerTest, OnlyTheAskedFlagsAreTaken)
{
    using C = BaseWindowComponent;
    // The complement of the test above: a dialog that takes flags it did not ask for would block
    // the game without need.
    ScriptedComponent& light = Make("light", 1, C::kFlagPause | C::kFlagBusy);
    Queue(light);
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_HUDCOMPONENT), 1u);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_HUDCOMPONENT), 1u);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_HUDCOMPONENT2), 0u);
    EXPECT_EQ(GSM::smInputMask.GetCount(), 0u);
}

TEST_F(HUDWindowManagerTest, TwoDimmingDialogsKeepTheCoverAndTheSideWindowDownBetweenThem)
{
    ScriptedComponent& first = Make("first", 2, BaseWindowComponent::kFlagDim);
    ScriptedComponent& second = Make("second", 1, BaseWindowComponent::kFlagDim);
    Queue(first);
    Queue(second);
    RunTo(WM::STATE_LOOP);
    // A dimming dialog brings this value down to 0; without one it stays at 0.5, as the end of
    // this test shows.
    EXPECT_FLOAT_EQ(DisplayParamsStandIn::GetValue2(), 0.0f);
    EXPECT_FALSE(Visible(WM::kSideWindowName));
    EXPECT_TRUE(Visible(WM::kDimCoverName));
    EXPECT_FALSE(Visible(WM::kNextCoverName));
    first.mbDone = true;
    RunTo(WM::STATE_OUT);
    // The second cover appears only because another dimming dialog is waiting. It stays up from
    // the zoom-out of the first until the second is open, so the screen does not brighten in
    // between.
    EXPECT_TRUE(Visible(WM::kNextCoverName));
    RunTo(WM::STATE_IDLE);
    EXPECT_FALSE(Visible(WM::kSideWindowName)) << "not brought back between two dimming dialogs";
    EXPECT_TRUE(Visible(WM::kNextCoverName));
    RunTo(WM::STATE_LOOP);
    EXPECT_FALSE(Visible(WM::kNextCoverName));
    EXPECT_FLOAT_EQ(DisplayParamsStandIn::GetValue2(), 0.0f);
    second.mbDone = true;
    RunTo(WM::STATE_IDLE);
    // With no dimming dialog left, the display value, the side window and the covers all go back
    // together.
    EXPECT_FLOAT_EQ(DisplayParamsStandIn::GetValue2(), 0.5f);
    EXPECT_TRUE(Visible(WM::kSideWindowName));
    EXPECT_FALSE(Visible(WM::kDimCoverName));
    EXPECT_FALSE(Visible(WM::kFrameName));
}

TEST_F(HUDWindowManagerTest, APlainDialogLeavesDisplayAndSideWindowAlone)
{
    ScriptedComponent& plain = Make("plain", 1);
    Queue(plain);
    RunTo(WM::STATE_LOOP);
    EXPECT_FLOAT_EQ(DisplayParamsStandIn::GetValue2(), 0.5f);
    EXPECT_TRUE(Visible(WM::kSideWindowName));
    EXPECT_FALSE(Visible(WM::kDimCoverName));
    EXPECT_TRUE(Visible(WM::kCaptionName));
    EXPECT_TRUE(Visible(WM::kContentName));
}

TEST_F(HUDWindowManagerTest, APermanentDialogStaysAndLaterDialogsWait)
{
    ScriptedComponent& permanent = Make("permanent", 1);
    // A negative delay makes the dialog permanent. It never reaches the component's update, so
    // mbDone being set already has no effect.
    permanent.mfLoopDelay = -1.0f;
    permanent.mbDone = true;
    Queue(permanent);
    RunTo(WM::STATE_LOOP);
    // A higher priority would push out an ordinary dialog; here it is attached and waits.
    ScriptedComponent& later = Make("later", 3);
    Queue(later);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(Step(), static_cast<uint32_t>(WM::STATE_LOOP));
    EXPECT_EQ(TraceText(), "d1 attach, d1 shown, d1 active, d2 attach");
    EXPECT_TRUE(mResults.empty());
}

TEST_F(HUDWindowManagerTest, ALoopDelayHoldsTheComponentBackThatLong)
{
    ScriptedComponent& waits = Make("waits", 1);
    waits.mfLoopDelay = 0.3f;
    Queue(waits);
    // The delay has a state of its own between the zoom-in and the loop. The dialog is shown
    // during it but becomes active only afterwards.
    EXPECT_EQ(RunTo(WM::STATE_IN_DELAY), "ZID");
    EXPECT_EQ(TraceText(), "d1 attach, d1 shown");
    int frames = 0;
    while (Step() == WM::STATE_IN_DELAY)
        ++frames;
    // Entered with 0.1 s already counted, then 0.2 and 0.3.
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(TraceText(), "d1 attach, d1 shown, d1 active, d1 update");
}

TEST_F(HUDWindowManagerTest, TheDimLayerFadesInAndOutAtTheDialogsRates)
{
    ScriptedComponent& dims = Make("dims", 1, BaseWindowComponent::kFlagDim);
    dims.mfDimAlpha = 0.5f;
    dims.mfInTime = 0.5f;
    dims.mfOutTime = 0.25f;
    Queue(dims);
    Step();
    // The target is set on the frame that picks the dialog, and the layer then moves towards it
    // step by step.
    EXPECT_FLOAT_EQ(As<WM>(mManager)->GetTargetDimAlpha(), 0.5f);
    Step();
    // The rate is the dialog's alpha over its in time, 0.5 / 0.5 = 1 per second, so two frames of
    // 0.1 s give 0.2.
    EXPECT_NEAR(As<WM>(mManager)->GetDimAlpha(), 0.2f, 1e-5f);
    EXPECT_TRUE(Visible(WM::kDimLayerName));
    EXPECT_NEAR(HUD(WM::kDimLayerName).GetAlpha(), 0.2f, 1e-5f);
    RunTo(WM::STATE_LOOP);
    Step();
    EXPECT_FLOAT_EQ(As<WM>(mManager)->GetDimAlpha(), 0.5f);
    dims.mbDone = true;
    RunTo(WM::STATE_OUT);
    EXPECT_FLOAT_EQ(As<WM>(mManager)->GetTargetDimAlpha(), 0.5f) << "the layer stays while the frame zooms out";
    RunTo(WM::STATE_IDLE);
    // Out of a finished dialog with nothing queued: the fade-out starts at 2 per second.
    EXPECT_FLOAT_EQ(As<WM>(mManager)->GetTargetDimAlpha(), 0.0f);
    EXPECT_NEAR(As<WM>(mManager)->GetDimAlpha(), 0.3f, 1e-5f);
    // At 0.2 a frame the alpha goes from 0.3 to 0.1 and then stops at 0 instead of passing below
    // it.
    Step();
    Step();
    EXPECT_FLOAT_EQ(As<WM>(mManager)->GetDimAlpha(), 0.0f);
    // The layer is hidden on the frame after its alpha reached 0.
    Step();
    EXPECT_FALSE(Visible(WM::kDimLayerName));
}

TEST_F(HUDWindowManagerTest, ResizeCentresTheFrameAndRestoreGivesBackItsLoadedRectangle)
{
    WM::Resize_MsgData size{0.5f, 0.4f};
    // Sent before any dialog is queued, so the manager has to keep the size until the frame is
    // next opened.
    Send(mManager, WM::kMsgResize, &size);
    ScriptedComponent& first = Make("first", 1);
    Queue(first);
    RunTo(WM::STATE_LOOP);
    BURect rect = HUD(WM::kFrameName).GetSizeAndPos();
    EXPECT_FLOAT_EQ(rect.mWidth, 0.5f);
    EXPECT_FLOAT_EQ(rect.mHeight, 0.4f);
    // Centred on a screen of size 1: (1 - 0.5) / 2 = 0.25 across and (1 - 0.4) / 2 = 0.3 down.
    EXPECT_FLOAT_EQ(rect.mX, 0.25f);
    EXPECT_FLOAT_EQ(rect.mY, 0.3f);
    first.mbDone = true;
    RunTo(WM::STATE_IDLE);
    Send(mManager, WM::kMsgRestoreSize, nullptr);
    Queue(Make("second", 1));
    RunTo(WM::STATE_LOOP);
    rect = HUD(WM::kFrameName).GetSizeAndPos();
    EXPECT_FLOAT_EQ(rect.mX, 0.1f);
    EXPECT_FLOAT_EQ(rect.mY, 0.2f);
    EXPECT_FLOAT_EQ(rect.mWidth, 0.8f);
    EXPECT_FLOAT_EQ(rect.mHeight, 0.6f);
}

TEST_F(HUDWindowManagerTest, TheFrameZoomsFromATenthOfItsSizeAboutItsCentre)
{
    ScriptedComponent& shown = Make("shown", 1);
    shown.mfInTime = 1.0f;
    Queue(shown);
    Step();
    // A frame of no time shows the zoom at its very start, before any growth.
    Step(0.0f);
    const BURect start = HUD(WM::kFrameName).GetSizeAndPos();
    // A tenth of the loaded 0.8 by 0.6 is 0.08 by 0.06. The loaded centre is 0.1 + 0.4 = 0.5 and
    // 0.2 + 0.3 = 0.5, which the small frame must share.
    EXPECT_NEAR(start.mWidth, 0.08f, 1e-5f);
    EXPECT_NEAR(start.mHeight, 0.06f, 1e-5f);
    EXPECT_NEAR(start.mX + start.mWidth / 2, 0.5f, 1e-5f);
    EXPECT_NEAR(start.mY + start.mHeight / 2, 0.5f, 1e-5f);
}

TEST_F(HUDWindowManagerTest, AKeptComponentDeletedByItsCreatorEndsItsDialogWhetherOpenOrQueued)
{
    using C = BaseWindowComponent;
    // The two that will go hold different flags, so the counts below show separately that the open
    // and the waiting dialog each gave theirs back.
    ScriptedComponent& open = Make("open", 3, C::kFlagPause);
    ScriptedComponent& queued = Make("queued", 1, C::kFlagBusy);
    ScriptedComponent& last = Make("last", 1);
    Queue(open);
    Queue(queued);
    RunTo(WM::STATE_LOOP);
    ASSERT_EQ(WM::GetTopPlace(), 0u);

    // The creators go (their screens unloaded) with both dialogs still held.
    auto destroy = [this](BaseWindowComponent& component) {
        for (auto& kept : mComponents)
            if (kept.get() == &component)
                kept.reset();
    };
    destroy(open);
    destroy(queued);
    Queue(last);
    // Far more frames than one zoom-out and one zoom-in take, so the last dialog has time to come
    // up.
    for (int frame = 0; frame < 40; ++frame)
        Step();
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_HUDCOMPONENT), 0u);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_HUDCOMPONENT), 0u);
    EXPECT_EQ(WM::GetTopPlace(), 2u) << "a dialog whose component went would stay open for good";
    EXPECT_EQ(CurrentState(mManager), WM::STATE_LOOP);
    EXPECT_TRUE(mResults.empty()) << "the dropped dialogs answer nothing";
    last.mbDone = true;
    RunTo(WM::STATE_IDLE);
    // Only the last dialog finished normally, so it is the only one with a result.
    EXPECT_EQ(mResults.size(), 1u);
}

} // namespace

} // namespace HUDWindowManagerTest_cpp
