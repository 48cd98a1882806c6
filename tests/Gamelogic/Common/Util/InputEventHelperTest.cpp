/*
 * Feeds scripted input frames to an input event helper and checks which listeners hear an event,
 * and when. SetUp points the global input family at a manager owned by the test, then builds the
 * helper object. A test adds listeners and alternates one input frame with one helper frame, since
 * the helper reads whatever the last input frame left behind. The listeners' callbacks append the
 * running time to one shared list, and the tests judge the count and spacing of its entries.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/Input/INInputMgrBase.h"
#include "Gamelogic/Common/Util/InputEventHelper.h"
#include "UtilityObjFixture.h"

namespace InputEventHelperTest_cpp {

namespace {

constexpr uint32_t kStickInput = 10; // repeatable
constexpr uint32_t kButtonInput = 14;
constexpr uint32_t kLogicInputCount = 32;
constexpr float kStep = 0.01f;

class InputEventHelperTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        mInput = std::make_unique<INInputMgrBase>();
        // The input family answers from this test's input manager.
        spInput = mInput.get();
        // Saved because the global is about to point into this fixture, which dies with the test;
        // TearDown puts the old family back.
        mpSavedFamily = gpAPIInput;
        mFamily.FillNotInit();
        // The lambdas capture nothing, so they reach the manager through the static spInput, which
        // has to be set before the first query.
        mFamily.GetInput = [](uint32_t index, uint32_t mask) { return spInput->GetLogicInput(index, mask); };
        mFamily.IsInputDown = [](uint32_t index, uint32_t mask) { return spInput->IsLogicInputPressed(index, mask); };
        gpAPIInput = &mFamily;
        mInput->SetFlags(INInputMgrBase::kFlagNoMessage);
        // InputFrame indexes the input array without a check, so the array must be sized before
        // the first frame.
        ASSERT_TRUE(mInput->SetLogicInputCount(kLogicInputCount));
        mInput->AddInputMask(InputEventHelper::kInputMask);
        // A mask bit answers from the second frame on.
        InputFrame();
        InputFrame();
        mHelper = Game("InputEventHelper");
    }

    void TearDown() override
    {
        // The base tears down while the family and the manager still exist. The global is restored
        // next and the manager freed last, so neither pointer is left aimed at a dead manager.
        UtilityObjFixture::TearDown();
        gpAPIInput = mpSavedFamily;
        spInput = nullptr;
        mInput.reset();
    }

    // Writes one slot between the two update halves; with the defaults it puts zero into input 0,
    // which serves as an idle frame.
    void InputFrame(uint32_t input = 0, float value = 0.0f)
    {
        mInput->PreUpdate();
        mInput->GetLogicInputs()[input] = value;
        mInput->PostUpdate();
    }

    // A listener that notes the time of every event and may stop it.
    GOGameObj* Listener(const char* name, bool stop = false)
    {
        GOGameObj* listener = Built(name);
        Logic(listener)->mOnMessage = [this, stop](TestLogic&, uint32_t id, void* data) {
            if (id != InputEventHelper::kMsgInputEvent)
                return 0u;
            auto* event = static_cast<InputEventHelper::Event*>(data);
            // Listeners share this list, so one event heard by two of them adds two entries.
            mEvents.push_back(mfTime);
            if (stop)
                event->mbContinue = 0;
            return 1u;
        };
        GameObjHandle handle = listener->GetHandle();
        Send(mHelper, InputEventHelper::kMsgAddListener, &handle);
        return listener;
    }

    // Holds the input at value for the given time, a frame every kStep.
    void Hold(uint32_t input, float value, float seconds)
    {
        // seconds is an end time on mfTime, not a duration, so a second Hold needs a later end or
        // a reset clock. The half step absorbs rounding: 0.05 gives five frames, at 0.00 to 0.04.
        for (; mfTime < seconds - kStep / 2; mfTime += kStep) {
            InputFrame(input, value);
            Frame(mHelper, kStep);
        }
    }

    std::unique_ptr<INInputMgrBase> mInput;
    APIInput mFamily{};
    APIInput* mpSavedFamily = nullptr;
    static inline INInputMgrBase* spInput = nullptr;
    GOGameObj* mHelper = nullptr;
    std::vector<float> mEvents;
    float mfTime = 0.0f;
};

TEST_F(InputEventHelperTest, HeldStickRepeatsAfterTheFirstCoolDown)
{
    Listener("L");
    Hold(kStickInput, 0.7f, 0.75f);
    // Frames are whole steps: each gap is its cool-down, rounded up to one.
    ASSERT_EQ(mEvents.size(), 4u);
    EXPECT_FLOAT_EQ(mEvents[0], 0.0f);
    const float gaps[] = {InputEventHelper::kPressCoolDown, InputEventHelper::kRepeatCoolDown,
                          InputEventHelper::kRepeatCoolDown};
    for (size_t i = 1; i < mEvents.size(); ++i) {
        // Half a step of slack covers rounding in the summed time; the upper bound adds the whole
        // step an event may wait for its frame.
        EXPECT_GE(mEvents[i] - mEvents[i - 1], gaps[i - 1] - kStep / 2) << i;
        EXPECT_LE(mEvents[i] - mEvents[i - 1], gaps[i - 1] + kStep * 1.5f) << i;
    }
}

TEST_F(InputEventHelperTest, BelowTheThresholdOrNotRepeatableOnlyThePress)
{
    struct Case {
        uint32_t input;
        float value;
    };
    // The stick at 0.6 stays below the level that repeats, while 0.7 repeats in the test above;
    // the button does not repeat even at full value.
    for (const Case& c : {Case{kStickInput, 0.6f}, Case{kButtonInput, 1.0f}}) {
        mEvents.clear();
        // Hold counts up to an absolute time, so without this reset the second case would run no
        // frames.
        mfTime = 0.0f;
        InputFrame();
        mHelper = Game("InputEventHelper");
        Listener("L");
        Hold(c.input, c.value, 1.0f);
        EXPECT_EQ(mEvents.size(), 1u) << c.input;
    }
}

TEST_F(InputEventHelperTest, AListenerThatStopsAnEventHearsNoMoreThatUpdate)
{
    Listener("First", true);
    Listener("Second");
    for (int update = 0; update < 2; ++update) {
        // Two buttons go down together, then both are released.
        for (float value : {1.0f, 0.0f}) {
            mInput->PreUpdate();
            mInput->GetLogicInputs()[kButtonInput] = value;
            mInput->GetLogicInputs()[kButtonInput + 1] = value;
            mInput->PostUpdate();
            Frame(mHelper, kStep);
        }
    }
    // Each press frame raises two events and a release raises none, so two rounds make four. First
    // stops the first event of each press frame and misses the second one, while Second still
    // hears all four.
    EXPECT_EQ(Received("First", InputEventHelper::kMsgInputEvent), 2u);
    EXPECT_EQ(Received("Second", InputEventHelper::kMsgInputEvent), 4u);
}

TEST_F(InputEventHelperTest, AnEleventhListenerIsIgnored)
{
    for (uint32_t i = 0; i < InputEventHelper::kListenerCount; ++i)
        Listener("L");
    Listener("Eleventh");
    Hold(kButtonInput, 1.0f, 0.05f);
    // Five frames hold one press, so each listener that got a slot adds exactly one entry.
    EXPECT_EQ(mEvents.size(), InputEventHelper::kListenerCount);
    EXPECT_EQ(Received("Eleventh", InputEventHelper::kMsgInputEvent), 0u);
}

TEST_F(InputEventHelperTest, IdlesWhenItsLastListenerGoes)
{
    GOGameObj* listener = Listener("L");
    Frame(mHelper, kStep);
    EXPECT_EQ(CurrentState(mHelper), 0u);
    listener->Kill();
    Frame(mHelper, kStep);
    Frame(mHelper, kStep);
    EXPECT_EQ(CurrentState(mHelper), BaseObject::kNoState);
    Hold(kButtonInput, 1.0f, 0.05f);
    EXPECT_TRUE(mEvents.empty());
}

} // namespace

} // namespace InputEventHelperTest_cpp
