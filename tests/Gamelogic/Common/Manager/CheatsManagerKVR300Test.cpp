// The cheats manager: the detection switch drives its state, and with the
// program's empty sequence list no input ever recognises a cheat.
#include "Gamelogic/Common/Manager/CheatsManagerKVR300.h"

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIInput.h"

namespace CheatsManagerKVR300Test_cpp {

namespace {

using Cheats = CheatsManagerKVR300;

class CheatsManagerKVR300Test : public UtilityObjFixture {
protected:
    // The input table's slots are lambdas without captures, so they cannot hold this and reach the
    // running fixture through a static pointer.
    static CheatsManagerKVR300Test*& Current()
    {
        static CheatsManagerKVR300Test* current = nullptr;
        return current;
    }

    // The faked input has to be in gpAPIInput before the manager runs its first frame. That frame
    // has no length; it is there to let the manager enter its idle state.
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mpSavedInput = gpAPIInput;
        mInput.FillNotInit();
        // Every direction reads as pressed and fully held.
        mInput.IsInputDown = [](uint32_t index, uint32_t) {
            // Each query is counted, so a test can tell whether the manager polls the input at
            // all, whatever the answer was.
            ++Current()->muiReads;
            return index >= Cheats::kFirstDirectionInput &&
                   index < Cheats::kFirstDirectionInput + Cheats::kDirectionCount;
        };
        mInput.GetInput = [](uint32_t, uint32_t) { return 1.0f; };
        gpAPIInput = &mInput;
        mpManager = Game("CheatsManagerKVR300");
        Frame(mpManager, 0.0f);
    }

    // The manager is terminated while the faked input is still in place. The two flags are static
    // and would carry over into the next test if they were not cleared here.
    void TearDown() override
    {
        Instance(mpManager)->Terminate();
        Cheats::smbCheatDetectionEnabled = false;
        Cheats::smbCheatIsActive = false;
        gpAPIInput = mpSavedInput;
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // Sends the switch and runs one frame, since the state change shows after a frame. The answer
    // is 1 for a refused slot too, so a refusal can be seen only in the state and the flag.
    void Detection(uint8_t on, uint32_t slot)
    {
        Cheats::SetDetection_MsgData data{on, slot};
        EXPECT_EQ(Send(mpManager, Cheats::kMsgSetDetection, &data), 1u);
        Frame(mpManager, 0.1f);
    }

    APIInput* mpSavedInput = nullptr;
    APIInput mInput{};
    uint32_t muiReads = 0;
    GOGameObj* mpManager = nullptr;
};

TEST_F(CheatsManagerKVR300Test, StartsIdleWithItsHandleAndBothFlagsClear)
{
    EXPECT_EQ(Cheats::smhMyID, mpManager->GetHandle());
    EXPECT_EQ(CurrentState(mpManager), Cheats::STATE_IDLE);
    EXPECT_FALSE(Cheats::smbCheatDetectionEnabled);
    EXPECT_FALSE(Cheats::smbCheatIsActive);
    EXPECT_EQ(As<Cheats>(mpManager)->GetSequence().muiStepsInUse, 0u);
}

TEST_F(CheatsManagerKVR300Test, TheSwitchTurnsDetectionOnAndOff)
{
    Detection(1, 0);
    EXPECT_EQ(CurrentState(mpManager), Cheats::STATE_DETECTING);
    EXPECT_TRUE(Cheats::smbCheatDetectionEnabled);
    for (float timer : As<Cheats>(mpManager)->GetSequence().mafTimers)
        EXPECT_EQ(timer, Cheats::kStepTime);
    // Kept to compare with the count after switching off: one more frame must add no reads, which
    // shows that the idle state does not poll.
    const uint32_t readsWhileOn = muiReads;
    EXPECT_GT(readsWhileOn, 0u);

    Detection(0, 0);
    EXPECT_EQ(CurrentState(mpManager), Cheats::STATE_IDLE);
    EXPECT_FALSE(Cheats::smbCheatDetectionEnabled);
    Frame(mpManager, 0.1f);
    EXPECT_EQ(muiReads, readsWhileOn);
}

TEST_F(CheatsManagerKVR300Test, ASlotBeyondTheOneSequenceIsRefused)
{
    // Slots count from 0, so with one sequence slot 1 is the first that lies out of range.
    Detection(1, 1);
    EXPECT_EQ(CurrentState(mpManager), Cheats::STATE_IDLE);
    EXPECT_FALSE(Cheats::smbCheatDetectionEnabled);
}

TEST_F(CheatsManagerKVR300Test, NoInputEverRecognisesACheatWithTheEmptyList)
{
    Detection(1, 0);
    // 120 frames of 1/60 s give two seconds with every direction held down, the input most likely
    // to match something.
    for (int frame = 0; frame < 120; ++frame)
        Frame(mpManager, 1.0f / 60.0f);
    EXPECT_FALSE(Cheats::smbCheatIsActive);
    EXPECT_EQ(CurrentState(mpManager), Cheats::STATE_DETECTING);
}

TEST_F(CheatsManagerKVR300Test, TheClearMessageForgetsAnActiveCheat)
{
    // The flag is set by hand because no input can set it while the sequence list is empty.
    Cheats::smbCheatIsActive = true;
    EXPECT_EQ(Send(mpManager, Cheats::kMsgClearActive, nullptr), 1u);
    EXPECT_FALSE(Cheats::smbCheatIsActive);
}

} // namespace

} // namespace CheatsManagerKVR300Test_cpp
