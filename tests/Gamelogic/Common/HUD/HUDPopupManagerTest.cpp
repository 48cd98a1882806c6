// The pop-up manager: each shape of row (yes/no, one-choice, permanent
// message, three choices), the data-defined message of the action, the
// answers its requesters get, and a burst of more requests than records
// (every requester still answered, each pop-up with its own question).
#include <map>

#include <gtest/gtest.h>

#include "DialogWorld.h"
#include "Gamelogic/Common/Base/ActionContext.h"

namespace HUDPopupManagerTest_cpp {

namespace {

using PM = HUDPopupManager;
using Info = HUDPopupManager_PopupInfo;

// Runs the pop-up manager beside the dialog manager of DialogWorld and checks what is displayed
// and what goes back to the requester. A test posts a request with ShowError, Deliver hands it
// over, NextDialog steps both managers until a dialog loops, and Press feeds one frame of input to
// it. Answers gather in mAnswers as pairs of answer and kind, so a test can tell which request was
// served. The dialog queue and the busy and pause counts are static, so several tests also check
// that a finished pop-up gives back its record and its counts.
class HUDPopupManagerTest : public DialogWorld {
protected:
    using C = BaseWindowComponent;

    // The base world is set up first, since the pop-up manager is made with its helpers. The
    // instance is constructed before it is initialised, and its handle is entered in mNames under
    // "popups".
    void SetUp() override
    {
        DialogWorld::SetUp();
        mPopup = Object("HUDPopupManager");
        Instance(mPopup)->Constructor();
        Instance(mPopup)->Init();
        mNames[mPopup->GetHandle()] = "popups";
    }

    PM* Popups() { return As<PM>(mPopup); }

    // The requests of this frame reach the manager; then one frame of it.
    void Deliver()
    {
        // Posted messages go first, so the frame below already finds the requests. With the order
        // reversed, a request would wait for the next call.
        mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase());
        Frame(mPopup, mfDelta);
    }

    // Feeds one frame of input and clears it again, so a later Step from NextDialog or RunTo
    // doesn't see the same button still down. The pop-up manager gets no frame here: an answer
    // expected straight after Press has to arrive during the dialog's own step.
    void Press(std::set<uint32_t> down, float y = 0.0f, HUDWndHandle hit = HUD::kNoWindow)
    {
        mInput = Input{std::move(down), 0.0f, y, hit};
        // A hit window alone is no touch; the touch button has to be down in the same frame.
        if (hit != HUD::kNoWindow)
            mInput.down.insert(C::kInputTouch);
        Step();
        mInput = Input{};
    }

    // Runs both managers until the next dialog runs (after the shown one has gone).
    void NextDialog()
    {
        // With a dialog still looping, its loop state must first be seen to end; otherwise the one
        // just answered would be taken for the next. With none looping, the first loop state seen
        // will do.
        bool left = CurrentState(mManager) != WM::STATE_LOOP;
        // Gives up silently after twenty frames, so a caller that depends on a running dialog must
        // check the state itself, as the burst test does.
        for (int i = 0; i < 20; ++i) {
            Step();
            Deliver();
            const bool loop = CurrentState(mManager) == WM::STATE_LOOP;
            if (left && loop)
                return;
            // Updated after the test above, so the frame in which the old dialog leaves its loop
            // can't also be the one that returns.
            left = left || !loop;
        }
    }

    GameObjHandle Requester() const { return mRequester->GetHandle(); }

    GOGameObj* mPopup = nullptr;
};

TEST_F(HUDPopupManagerTest, YesNoKindAnswersYesWithZeroAndNoWithOne)
{
    // Both buttons go through the same round, which also shows that record 0 can be used again
    // after an answer.
    for (auto [window, answer] : {std::pair{YesNoWindowComponent::kYesWindowName, uint8_t{0}},
                                  std::pair{YesNoWindowComponent::kNoWindowName, uint8_t{1}}}) {
        // Without this the second round would compare against both answers.
        mAnswers.clear();
        PM::ShowError(1, Requester());
        Deliver();
        EXPECT_EQ(Popups()->GetRecord(0).mucType, Info::TYPE_YESNO);
        // The busy count is raised as soon as the request has its record, before the dialog is on
        // screen.
        EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_HUDCOMPONENT2), 1u);
        NextDialog();
        EXPECT_EQ(TextOf(YesNoWindowComponent::kQuestionWindowName), Hex(0xBC602647u));
        EXPECT_EQ(TextOf(WM::kCaptionName), "TEXT #FAD19689");
        EXPECT_EQ(WM::smWindows[0].mucPriority, PM::kPopupPriority);
        Press({}, 0.0f, Window(window));
        EXPECT_EQ(mAnswers, (std::vector<std::pair<uint8_t, uint32_t>>{{answer, 1}}));
        // The record is free right after the press, but the busy count is checked for zero only
        // once the dialog manager is idle again.
        EXPECT_EQ(Popups()->GetRecord(0).muiDialogId, Info::kFree);
        RunTo(WM::STATE_IDLE);
        EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_HUDCOMPONENT2), 0u);
    }
}

TEST_F(HUDPopupManagerTest, OneChoiceKindIgnoresBackAndAnswersZero)
{
    PM::ShowError(13, Requester());
    Deliver();
    NextDialog();
    EXPECT_EQ(TextOf(ChoiceWindowComponent::kQuestionWindowName), Hex(0x61D2B7C4u));
    EXPECT_EQ(TextOf(ChoiceWindowComponent::kChoice1WindowName), Hex(0x3C627B46u));
    // A one-choice kind fills in the first entry alone; the second still has the default text.
    EXPECT_EQ(TextOf(ChoiceWindowComponent::kChoice2WindowName), Hex(ChoiceWindowComponent::kDefaultChoiceName));
    Press({C::kInputMenuBack});
    // Stick down must not move to the unused second entry. If it did, the select below would
    // answer 1 instead of 0.
    Press({C::kInputMenuY}, 1.0f);
    EXPECT_TRUE(mAnswers.empty());
    Press({C::kInputMenuSelect});
    EXPECT_EQ(mAnswers, (std::vector<std::pair<uint8_t, uint32_t>>{{0, 13}}));
}

TEST_F(HUDPopupManagerTest, TwoChoiceKindAnswersTheIndex)
{
    PM::ShowError(0, Requester());
    Deliver();
    NextDialog();
    Press({C::kInputMenuY}, 1.0f);
    Press({C::kInputMenuSelect});
    // The pair reads answer, then kind: one step down from entry 0 chose entry 1, and the kind
    // asked for was 0.
    EXPECT_EQ(mAnswers, (std::vector<std::pair<uint8_t, uint32_t>>{{1, 0}}));
}

TEST_F(HUDPopupManagerTest, MessageKindAnswersZeroOnConfirm)
{
    PM::ShowError(5, Requester());
    Deliver();
    NextDialog();
    EXPECT_EQ(TextOf(TextWindowComponent::kTextWindowName), Hex(0x5A4D3103u));
    Press({C::kInputMenuSelect});
    EXPECT_EQ(mAnswers, (std::vector<std::pair<uint8_t, uint32_t>>{{0, 5}}));
}

// This kind has no way out for the player, so the test checks the black cover behind it and then
// that confirming changes nothing.
TEST_F(HUDPopupManagerTest, PermanentMessageCoversTheLowerScreenAndNeverAnswers)
{
    PM::ShowError(2, kNoGameObjHandle);
    Deliver();
    NextDialog();
    const HUD& cover = Popups()->GetCover();
    // Fatal on failure, because the checks below all go through the cover's handle.
    ASSERT_TRUE(cover.IsValid());
    APIHUD& hud = mHudWorld->API();
    EXPECT_EQ(hud.GetParent(cover.GetHandle()), HUDWindowBC::kLowerRoot);
    EXPECT_EQ(hud.WndGetPriority(cover.GetHandle()), PM::kCoverPriority);
    // Masked, so further flags on the window don't fail the test.
    EXPECT_EQ(hud.WndGetFlags(cover.GetHandle()) & PM::kCoverFlags, PM::kCoverFlags);
    const BXVector4 colour = cover.GetColor();
    EXPECT_EQ(std::vector<float>({colour.x, colour.y, colour.z, colour.w}), std::vector<float>({0, 0, 0, 1}));
    const BURect rect = cover.GetSizeAndPos();
    EXPECT_EQ(std::vector<float>({rect.mX, rect.mY, rect.mWidth, rect.mHeight}), std::vector<float>({0, 0, 1, 1}));
    EXPECT_EQ(TextOf(TextWindowComponent::kTextWindowName), Hex(0x54891973u));
    // Thirty confirms in a row, with the state checked after each, so a dialog that closed and
    // came back would be noticed too.
    for (int i = 0; i < 30; ++i) {
        Press({C::kInputMenuSelect});
        EXPECT_EQ(CurrentState(mManager), static_cast<uint32_t>(WM::STATE_LOOP));
    }
    EXPECT_EQ(Popups()->GetRecord(0).mucType, Info::TYPE_PERMANENT);
    EXPECT_NE(Popups()->GetRecord(0).muiDialogId, Info::kFree);
    // The pause is still held after all the presses, as the record is still in use.
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_HUDCOMPONENT), 1u);
    EXPECT_TRUE(mResults.empty());
    EXPECT_TRUE(mAnswers.empty());
}

TEST_F(HUDPopupManagerTest, ShowMessageActionShowsTitleAndMessageAtPriorityOne)
{
    // The action record is written by hand as 32-bit words. The last two come back below: 0x7171
    // as the caption and 0x3E55 as the message. The context merely points into this vector, so it
    // must stay alive and unchanged until the action has been handled.
    std::vector<uint32_t> record = {20, PM::kActionShowMessage, 1, 0x7171u, 0x3E55u};
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(record.data());
    // HandleAction is called directly here, so the test itself makes the manager the current logic
    // instance and takes it off again afterwards.
    GLLogicMgrBC::PushLogicInstance(Instance(mPopup));
    EXPECT_EQ(Popups()->HandleAction(&context), 1u);
    GLLogicMgrBC::PopLogicInstance();
    EXPECT_EQ(Popups()->GetRecord(0).mucKind, PM::kDataKind);
    EXPECT_EQ(WM::smWindows[0].mucPriority, PM::kDataPriority);
    // Unlike the yes/no request, a message from the action leaves the busy count alone.
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_HUDCOMPONENT2), 0u);
    NextDialog();
    EXPECT_EQ(TextOf(TextWindowComponent::kTextWindowName), Hex(0x3E55u));
    EXPECT_EQ(TextOf(WM::kCaptionName), "TEXT #00007171");
    Press({C::kInputMenuSelect});
    EXPECT_EQ(Popups()->GetRecord(0).muiDialogId, Info::kFree);
    EXPECT_TRUE(mAnswers.empty());
}

TEST_F(HUDPopupManagerTest, KindsOutsideTheTableAreRefused)
{
    // kKinds is the first number past the table. The request must leave no trace: no record, no
    // waiting entry and no place in the dialog queue.
    PM::ShowError(PM::kKinds, Requester());
    Deliver();
    EXPECT_EQ(Popups()->GetRecord(0).muiDialogId, Info::kFree);
    EXPECT_EQ(Popups()->GetWaitingCount(), 0u);
    EXPECT_EQ(WM::smWindows[0].mhDialog, kNoGameObjHandle);
}

TEST_F(HUDPopupManagerTest, ThreeChoiceKindIsShownAndAnswered)
{
    PM::ShowError(11, Requester());
    Deliver();
    EXPECT_EQ(Popups()->GetRecord(0).mucType, Info::TYPE_THREECHOICE);
    NextDialog();
    EXPECT_EQ(TextOf(ThreeChoiceWindowComponent::kQuestionWindowName), Hex(0x1475F247u));
    EXPECT_EQ(TextOf(PM::kThreeChoiceEntryNames[2]), Hex(0x621D3B9Au));
    Press({C::kInputMenuBack});
    EXPECT_TRUE(mAnswers.empty());
    // Touching the middle entry answers its index, 1, with no cursor move before it.
    Press({}, 0.0f, Window(PM::kThreeChoiceEntryNames[1]));
    EXPECT_EQ(mAnswers, (std::vector<std::pair<uint8_t, uint32_t>>{{1, 11}}));
}

TEST_F(HUDPopupManagerTest, ABurstOfElevenIsAllAnsweredEachWithItsOwnQuestion)
{
    // Eleven requests with 18, 19 and 20 in twice, so equal kinds must not be merged. All are of
    // the yes/no shape, which lets the loop below answer them through one window.
    const uint32_t kinds[] = {18, 19, 20, 21, 1, 22, 30, 31, 18, 19, 20};
    for (uint32_t kind : kinds)
        PM::ShowError(kind, Requester());
    Deliver();
    // Ten requests get a record at once and the eleventh waits for one to come free.
    EXPECT_EQ(Popups()->GetWaitingCount(), 1u);
    std::map<uint32_t, int> answered;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        NextDialog();
        ASSERT_EQ(CurrentState(mManager), static_cast<uint32_t>(WM::STATE_LOOP)) << i;
        // Read before the press, while this dialog is still on screen.
        const std::string question = TextOf(YesNoWindowComponent::kQuestionWindowName);
        // Cleared for each pop-up, so a size of one proves that this press answered exactly one
        // request.
        mAnswers.clear();
        Press({}, 0.0f, Window(YesNoWindowComponent::kYesWindowName));
        ASSERT_EQ(mAnswers.size(), 1u) << i;
        // The kind is taken from the answer, not from the place in the list, so the test doesn't
        // depend on the order in which the pop-ups appear.
        const uint32_t kind = mAnswers[0].second;
        EXPECT_EQ(question, Hex(PM::kErrorPopupInfos[kind].muiMessage)) << "pop-up " << i << " kind " << kind;
        ++answered[kind];
    }
    // Three kinds twice and five kinds once make the eleven requests.
    EXPECT_EQ(answered,
              (std::map<uint32_t, int>{{1, 1}, {18, 2}, {19, 2}, {20, 2}, {21, 1}, {22, 1}, {30, 1}, {31, 1}}));
    EXPECT_EQ(Popups()->GetWaitingCount(), 0u);
    RunTo(WM::STATE_IDLE);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_HUDCOMPONENT2), 0u);
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_HUDCOMPONENT), 0u);
}

TEST_F(HUDPopupManagerTest, ARequestWaitsWhileTheDialogQueueIsFull)
{
    std::vector<ScriptedComponent*> others;
    // Takes up all places of the dialog queue, so the request finds none free although the pop-up
    // manager still has records.
    for (uint32_t i = 0; i < WM::kPlaces; ++i) {
        others.push_back(&Make("other", 1));
        Queue(*others.back());
    }
    PM::ShowError(5, Requester());
    Deliver();
    EXPECT_EQ(Popups()->GetWaitingCount(), 1u);
    EXPECT_EQ(Popups()->GetRecord(0).muiDialogId, Info::kFree);
    RunTo(WM::STATE_LOOP);
    // The dialogs were queued in order into an empty queue, so the place of the top dialog is also
    // its index in the vector.
    others[WM::GetTopPlace()]->mbDone = true;
    RunTo(WM::STATE_IDLE);
    // Ending that dialog freed one place, and a single frame of the manager is enough to move the
    // waiting request into it.
    Deliver();
    EXPECT_EQ(Popups()->GetWaitingCount(), 0u);
    // The priority-1 dialog the manager had already picked is pushed out at once.
    NextDialog();
    NextDialog();
    EXPECT_EQ(TextOf(TextWindowComponent::kTextWindowName), Hex(0x5A4D3103u));
    Press({C::kInputMenuSelect});
    EXPECT_EQ(mAnswers, (std::vector<std::pair<uint8_t, uint32_t>>{{0, 5}}));
}

} // namespace

} // namespace HUDPopupManagerTest_cpp
