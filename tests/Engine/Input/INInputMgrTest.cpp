/*
 * Feeds an input manager from a stub input source and checks the slot values it makes of them, the
 * queries on those slots and the message it sends to a receiver. A test changes the stub and then
 * calls Update(), which moves the current values to the previous ones, reads the devices and sends
 * the message, so a change shows only after the next Update(). Queries also need an input mask
 * that has been active long enough, which the fixture arranges before each test. Messages come
 * back through the resolver's observer, which collects them in the fixture.
 */
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/Input/INGameObjResolver.h"
#include "Engine/Input/INInputMgr.h"
#include "Engine/Memory/MemoryTestFixture.h"
#include "host/applet.h"
#include "host/input_script.h"
#include "nn/hid.h"

namespace INInputMgrTest_cpp {

namespace {

// One message as the observer saw it. The payload is copied, but the pointers inside it still lead
// to the manager's own arrays. The flag tells a null payload from one full of zeros.
struct Received {
    const GOGameObj* object;
    unsigned id;
    INInputMsgData data;
    bool hasPayload;
};

// The input manager over a stub input source, with the memory manager up
// and receivers that are registered handles of opaque objects.
class INInputMgrTest : public MemoryTest {
protected:
    static constexpr uint32_t kMask = 0x1;

    void SetUp() override
    {
        MemoryTest::SetUp();
        host::Applet().Reset();
        mInput = std::make_shared<host::StubInput>();
        // The source is in place before the input library is initialised and before the manager
        // reads its first frame.
        host::SetInputSource(mInput);
        nn::hid::Initialize();
        // This switch and the resolver's table are static and would carry over from one test to
        // the next, so they are reset here and again in TearDown().
        INInputMgrImp::bDebugHack = false;
        INGameObjResolver::Clear();
        INGameObjResolver::SetObserver(&INInputMgrTest::Receive, this);
        // Only the manager lives in the engine's heap: what the host
        // allocates must outlive it.
        gpMemoryMgr = mpMgr;
        mpInput = std::make_unique<INInputMgr>();
        gpMemoryMgr = nullptr;
        ASSERT_TRUE(mpInput->Init());
        mpInput->AddInputMask(kMask);
        // A new mask answers from the second Update() on, so two are run here. Messages they may
        // have caused are then dropped, and a test counts only its own.
        mpInput->Update(0.0f);
        mpInput->Update(0.0f);
        mReceived.clear();
    }

    void TearDown() override
    {
        // The manager was allocated while this pointer was set, so it must be set again while the
        // manager is destroyed. It is cleared afterwards to keep other allocations out of that
        // heap.
        gpMemoryMgr = mpMgr;
        mpInput.reset();
        gpMemoryMgr = nullptr;
        INGameObjResolver::SetObserver(nullptr, nullptr);
        INGameObjResolver::Clear();
        INInputMgrImp::bDebugHack = false;
        nn::hid::Finalize();
        host::SetInputSource(nullptr);
        host::Applet().Reset();
        MemoryTest::TearDown();
    }

    // Static because the observer is a plain function pointer. The fixture comes back through the
    // cookie that SetUp() registered.
    static void Receive(const GOGameObj* object, unsigned id, const void* payload, void* cookie)
    {
        auto* self = static_cast<INInputMgrTest*>(cookie);
        Received received{object, id, {}, payload != nullptr};
        if (payload)
            received.data = *static_cast<const INInputMsgData*>(payload);
        self->mReceived.push_back(received);
    }

    float Slot(uint32_t slot) const { return mpInput->GetPadValues()[slot]; }
    float PrevSlot(uint32_t slot) const { return mpInput->GetPrevPadValues()[slot]; }

    // Opaque objects: the resolver hands their addresses around and never
    // reaches into them while the test takes the messages.
    GOGameObj* Object(int index) { return reinterpret_cast<GOGameObj*>(&mObjects[index]); }

    std::shared_ptr<host::StubInput> mInput;
    std::unique_ptr<INInputMgr> mpInput;
    std::vector<Received> mReceived;
    alignas(16) unsigned char mObjects[2][64] = {};
};

TEST_F(INInputMgrTest, InitSetsTheStickClampAndNormalisation)
{
    int16_t minimum = 0;
    int16_t maximum = 0;
    float scale = 0.0f;
    float threshold = 0.0f;
    mpInput->GetPadReader().GetStickClamp(&minimum, &maximum);
    mpInput->GetPadReader().GetNormalizeStickParam(&scale, &threshold);
    EXPECT_EQ(minimum, 40);
    EXPECT_EQ(maximum, 145);
    EXPECT_EQ(mpInput->GetPadReader().GetStickClampMode(), nn::hid::STICK_CLAMP_MODE_CIRCLE);
    EXPECT_FLOAT_EQ(scale, 1.5f);
    EXPECT_FLOAT_EQ(threshold, 141.0f);
    // Bit mask of pads: 1 means that pad 0 alone is connected.
    EXPECT_EQ(mpInput->GetConnectedPads(), 1u);
    EXPECT_EQ(mpInput->GetEnabledPads(), 0xFFFFFFFFu);
}

TEST_F(INInputMgrTest, ButtonsAndDirectionalPadFillTheirSlots)
{
    struct Row {
        uint32_t keys;
        std::vector<std::pair<uint32_t, float>> slots;
    };
    // Slots 0 to 7 are the buttons. The directional pad has two signed slots, 8 for left (-1) and
    // right (+1), 9 for up (-1) and down (+1). Opposite directions held together do not cancel
    // out: right and down win.
    const Row rows[] = {
        {host::PAD_A, {{0, 1.0f}}},
        {host::PAD_B | host::PAD_X | host::PAD_Y, {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}}},
        {host::PAD_R | host::PAD_L, {{4, 1.0f}, {5, 1.0f}}},
        {host::PAD_SELECT | host::PAD_START, {{6, 1.0f}, {7, 1.0f}}},
        {host::PAD_LEFT, {{8, -1.0f}}},
        {host::PAD_RIGHT, {{8, 1.0f}}},
        {host::PAD_LEFT | host::PAD_RIGHT, {{8, 1.0f}}},
        {host::PAD_UP, {{9, -1.0f}}},
        {host::PAD_DOWN, {{9, 1.0f}}},
        {host::PAD_UP | host::PAD_DOWN, {{9, 1.0f}}},
    };
    for (const Row& row : rows) {
        mInput->SetKeys(row.keys);
        mpInput->Update(0.0f);
        // Starts from zeros and fills in the row's slots, so a key that also changed a slot not
        // listed would fail.
        std::vector<float> expected(INInputMgrBase::kPadValueCount, 0.0f);
        for (const auto& [slot, value] : row.slots)
            expected[slot] = value;
        for (uint32_t slot = 0; slot < INInputMgrBase::kPadValueCount; ++slot)
            EXPECT_EQ(Slot(slot), expected[slot]) << "keys " << row.keys << " slot " << slot;
    }
}

TEST_F(INInputMgrTest, PressAndReleaseAreToldApartFrameByFrame)
{
    mInput->SetKeys(host::PAD_A);
    mpInput->Update(0.0f);
    EXPECT_EQ(Slot(0), 1.0f);
    EXPECT_EQ(PrevSlot(0), 0.0f);
    EXPECT_TRUE(mpInput->IsPadPressed(0, 0, kMask));
    // The delta is the current value minus the previous one: 1 - 0 here, and 0 - 1 = -1 after the
    // release below.
    EXPECT_FLOAT_EQ(mpInput->GetPadDelta(0, 0, kMask), 1.0f);

    // The same key is still down. Now both values are 1, so the slot reads as held but no longer
    // as pressed.
    mpInput->Update(0.0f);
    EXPECT_EQ(Slot(0), 1.0f);
    EXPECT_EQ(PrevSlot(0), 1.0f);
    EXPECT_FALSE(mpInput->IsPadPressed(0, 0, kMask));
    EXPECT_EQ(mpInput->GetPadValue(0, 0, kMask), 1.0f);

    mInput->SetKeys(0);
    mpInput->Update(0.0f);
    EXPECT_TRUE(mpInput->IsPadReleased(0, 0, kMask));
    EXPECT_FLOAT_EQ(mpInput->GetPadDelta(0, 0, kMask), -1.0f);
}

TEST_F(INInputMgrTest, PadQueriesNeedAConnectedPadAndASlotInRange)
{
    mInput->SetKeys(host::PAD_A);
    mpInput->Update(0.0f);
    EXPECT_EQ(mpInput->GetPadValue(0, 0, kMask), 1.0f);
    // Only pad 0 is connected, so pad 1 reads as 0 although a key is down.
    EXPECT_EQ(mpInput->GetPadValue(1, 0, kMask), 0.0f);
    // Slot 35 lies just past the last one, 34. It must read as 0 and not reach beyond the array.
    EXPECT_EQ(mpInput->GetPadValue(0, 35, kMask), 0.0f);
    EXPECT_FALSE(mpInput->IsPadPressed(0, 35, kMask));
}

TEST_F(INInputMgrTest, StickIsNormalisedWithTheVerticalAxisNegated)
{
    const struct {
        float x, y, slotX, slotY;
    } rows[] = {
        {0.0f, 0.0f, 0.0f, 0.0f},
        {0.5f, 1.0f, 0.5f, -1.0f},
        {-1.0f, -0.25f, -1.0f, 0.25f},
        {3.0f, -7.0f, 1.0f, 1.0f}, // beyond the range: clamped
    };
    for (const auto& row : rows) {
        mInput->State().stickX = row.x;
        mInput->State().stickY = row.y;
        mpInput->Update(0.0f);
        EXPECT_FLOAT_EQ(Slot(10), row.slotX) << row.x;
        EXPECT_FLOAT_EQ(Slot(11), row.slotY) << row.y;
    }
}

TEST_F(INInputMgrTest, AccelerometerAndTouchFillTheirSlots)
{
    mInput->SetAccel(-100, 25, 512);
    mInput->SetTouch(true, 160, 120);
    mpInput->Update(0.0f);
    // The acceleration (slots 12 to 14) and the touch position (15 and 16) are passed on unscaled.
    // Slot 17 is 1 while the panel is touched.
    EXPECT_EQ(Slot(12), -100.0f);
    EXPECT_EQ(Slot(13), 25.0f);
    EXPECT_EQ(Slot(14), 512.0f);
    EXPECT_EQ(Slot(15), 160.0f);
    EXPECT_EQ(Slot(16), 120.0f);
    EXPECT_EQ(Slot(17), 1.0f);
    EXPECT_EQ(INInputMgrImp::sLastTouchPanelStatus.x, 160);
    EXPECT_EQ(INInputMgrImp::sLastTouchPanelStatus.touch, 1);

    mInput->SetTouch(false, 0, 0);
    mpInput->Update(0.0f);
    EXPECT_EQ(Slot(17), 0.0f);
    // The touch flag is a slot like the buttons, so the press and release queries work on it too.
    EXPECT_TRUE(mpInput->IsPadReleased(0, 17, kMask));
}

TEST_F(INInputMgrTest, DevicesWithoutASampleLeaveTheirSlotsAtZero)
{
    mInput->SetKeys(host::PAD_A);
    mInput->SetAccel(1, 2, 3);
    mpInput->Update(0.0f);
    // From here on the devices deliver no samples. The next Update() must clear the slots instead
    // of keeping the last values.
    nn::hid::Finalize();
    mpInput->Update(0.0f);
    for (uint32_t slot = 0; slot < INInputMgrBase::kPadValueCount; ++slot)
        EXPECT_EQ(Slot(slot), 0.0f) << slot;
    // Ageing goes on without samples: the key held in the frame before is now the previous value.
    EXPECT_EQ(PrevSlot(0), 1.0f);
}

TEST_F(INInputMgrTest, GyroscopeIsReadOnlyWhileEnabled)
{
    mInput->State().gyroSpeed[0] = 0.75f;
    mpInput->Update(0.0f);
    EXPECT_FALSE(mpInput->IsGyroscopeEnabled());
    EXPECT_EQ(mpInput->GetGyroscopeStatus().speed[0], 0.0f);

    mpInput->EnableGyroscope(true);
    // Enabling does not nest. After two calls a single disable below switches the gyroscope off.
    mpInput->EnableGyroscope(true);
    mpInput->Update(0.0f);
    EXPECT_TRUE(mpInput->IsGyroscopeEnabled());
    EXPECT_FLOAT_EQ(mpInput->GetGyroscopeStatus().speed[0], 0.75f);

    mpInput->EnableGyroscope(false);
    mInput->State().gyroSpeed[0] = 0.5f;
    mpInput->Update(0.0f);
    EXPECT_FALSE(mpInput->IsGyroscopeEnabled());
    // While switched off, the last status read stays: 0.75, although the source now says 0.5.
    EXPECT_FLOAT_EQ(mpInput->GetGyroscopeStatus().speed[0], 0.75f);
}

TEST_F(INInputMgrTest, DebugPadFillsItsOwnSlotsOnlyOnceMentioned)
{
    // The source has not mentioned a debug pad yet, so its slots 18 to 34 stay at 0.
    mpInput->Update(0.0f);
    for (uint32_t slot = 18; slot < 35; ++slot)
        EXPECT_EQ(Slot(slot), 0.0f) << slot;

    mInput->SetDebugPad(host::DEBUG_PAD_A | host::DEBUG_PAD_ZR | host::DEBUG_PAD_MINUS | host::DEBUG_PAD_LEFT |
                        host::DEBUG_PAD_DOWN | host::DEBUG_PAD_UP);
    mInput->State().debugStickL[0] = 0.5f;
    mInput->State().debugStickL[1] = 0.25f;
    mInput->State().debugStickR[0] = -0.5f;
    mInput->State().debugStickR[1] = -1.0f;
    mpInput->Update(0.0f);
    EXPECT_EQ(Slot(18), 1.0f); // A
    EXPECT_EQ(Slot(24), 1.0f); // ZR
    EXPECT_EQ(Slot(26), 1.0f); // minus
    EXPECT_EQ(Slot(28), 0.0f); // HOME
    EXPECT_EQ(Slot(29), -1.0f);
    EXPECT_EQ(Slot(30), 1.0f); // down wins
    EXPECT_FLOAT_EQ(Slot(31), 0.5f);
    // The vertical axes are negated here as well: 0.25 becomes -0.25, and -1.0 on the right stick
    // becomes 1.0.
    EXPECT_FLOAT_EQ(Slot(32), -0.25f);
    EXPECT_FLOAT_EQ(Slot(33), -0.5f);
    EXPECT_FLOAT_EQ(Slot(34), 1.0f);
    // The debug pad's A has its own slot, 18. The console's buttons, directional pad and stick are
    // not touched.
    for (uint32_t slot = 0; slot < 12; ++slot)
        EXPECT_EQ(Slot(slot), 0.0f) << slot;
}

TEST_F(INInputMgrTest, DebugHomeTogglesTheDebugPadIntoTheConsoleSlots)
{
    mInput->SetDebugPad(host::DEBUG_PAD_HOME);
    mpInput->Update(0.0f);
    // HOME switches at the moment it is pressed. From then on the debug pad writes into the
    // console's slots and its own ones stay empty.
    EXPECT_TRUE(INInputMgrImp::bDebugHack);
    mpInput->Update(0.0f); // still held: no second toggle
    EXPECT_TRUE(INInputMgrImp::bDebugHack);

    mInput->SetDebugPad(host::DEBUG_PAD_A | host::DEBUG_PAD_PLUS | host::DEBUG_PAD_RIGHT);
    mInput->State().debugStickL[0] = 0.5f;
    mInput->State().debugStickL[1] = 0.5f;
    mInput->State().debugStickR[1] = 0.5f;
    mpInput->Update(0.0f);
    EXPECT_EQ(Slot(0), 1.0f);        // A
    EXPECT_EQ(Slot(7), 1.0f);        // plus stands for START
    EXPECT_EQ(Slot(8), 1.0f);        // right
    // In this mode slot 9 takes the right stick's vertical axis, negated, beside the directional
    // pad. Slots 10 and 11 take the left stick.
    EXPECT_FLOAT_EQ(Slot(9), -0.5f); // minus the right stick's Y
    EXPECT_FLOAT_EQ(Slot(10), 0.5f);
    EXPECT_FLOAT_EQ(Slot(11), -0.5f);
    for (uint32_t slot = 18; slot < 35; ++slot)
        EXPECT_EQ(Slot(slot), 0.0f) << slot;

    // HOME was up in the frame before, so this counts as a new press and switches the mode back.
    mInput->SetDebugPad(host::DEBUG_PAD_HOME);
    mpInput->Update(0.0f);
    EXPECT_FALSE(INInputMgrImp::bDebugHack);
    mInput->SetDebugPad(host::DEBUG_PAD_A);
    mpInput->Update(0.0f);
    EXPECT_EQ(Slot(18), 1.0f);
    EXPECT_EQ(Slot(0), 0.0f);
}

TEST_F(INInputMgrTest, AddedMaskAnswersFromTheSecondFrameRemovedMaskAtOnce)
{
    constexpr uint32_t kLate = 0x8;
    mInput->SetKeys(host::PAD_A);
    mpInput->AddInputMask(kLate);               // during frame N
    // A mask added in the middle of a frame misses the next Update() and answers from the one
    // after.
    const bool answers[] = {false, true, true}; // frames N+1, N+2, N+3
    for (bool answer : answers) {
        mpInput->Update(0.0f);
        EXPECT_EQ(mpInput->GetPadValue(0, 0, kLate), answer ? 1.0f : 0.0f);
    }
    mpInput->RemoveInputMask(kLate);
    // Removing needs no Update(). The fixture's own mask goes on answering.
    EXPECT_EQ(mpInput->GetPadValue(0, 0, kLate), 0.0f);
    EXPECT_EQ(mpInput->GetPadValue(0, 0, kMask), 1.0f);
}

TEST_F(INInputMgrTest, AFrameWithoutUpdateNeitherReadsNorAges)
{
    mInput->SetKeys(host::PAD_A);
    mpInput->Update(0.0f);
    // Released and pressed again during paused frames, which do not update.
    mInput->SetKeys(0);
    // No Update() ran between release and press, so the manager never saw the key up. The previous
    // value stays 1 and no press is reported.
    mInput->SetKeys(host::PAD_A);
    mpInput->Update(0.0f);
    EXPECT_EQ(PrevSlot(0), 1.0f);
    EXPECT_FALSE(mpInput->IsPadPressed(0, 0, kMask));
}

TEST_F(INInputMgrTest, ReceiverGetsMessage11WithThePayload)
{
    constexpr GameObjHandle kHandle = 0x00050001;
    ASSERT_TRUE(INGameObjResolver::Register(kHandle, Object(0)));
    // The count gives the size of the logic input arrays. It is passed on in the message together
    // with a pointer to them.
    ASSERT_TRUE(mpInput->SetLogicInputCount(4));
    mpInput->SetLogicReceiver(kHandle);
    mpInput->Update(0.0f);

    ASSERT_EQ(mReceived.size(), 1u);
    const Received& message = mReceived[0];
    EXPECT_EQ(message.object, Object(0));
    EXPECT_EQ(message.id, 11u);
    ASSERT_TRUE(message.hasPayload);
    EXPECT_EQ(message.data.muiConnectedPads, 1u);
    EXPECT_EQ(message.data.muiLogicInputCount, 4u);
    EXPECT_EQ(message.data.mpKeyboardValues, nullptr);
    EXPECT_EQ(message.data.mpMouseValues, nullptr);
    ASSERT_NE(message.data.mppPadValues, nullptr);
    // The message carries a pointer for each pad. The first leads straight to the manager's own
    // slots, not to a copy, so the receiver sees the live values.
    EXPECT_EQ(message.data.mppPadValues[0], mpInput->GetPadValues());
    EXPECT_EQ(message.data.mpLogicInputs, mpInput->GetLogicInputs());
    EXPECT_EQ(message.data.muiReserved0, 0u);
    EXPECT_EQ(message.data.muiReserved1, 0u);
}

TEST_F(INInputMgrTest, LogicInputsAreKeptAsPreviousAndClearedForTheReceiver)
{
    ASSERT_TRUE(mpInput->SetLogicInputCount(2));
    // Stands in for a receiver that writes into the array during its message. The next Update()
    // moves the value to the previous array and clears the current one for the receiver to fill
    // again.
    mpInput->GetLogicInputs()[1] = 1.0f; // what the receiver filled
    mpInput->Update(0.0f);
    EXPECT_EQ(mpInput->GetPrevLogicInputs()[1], 1.0f);
    EXPECT_EQ(mpInput->GetLogicInputs()[1], 0.0f);
    // Previous 1 and current 0 make a release, as with the pad slots.
    EXPECT_TRUE(mpInput->IsLogicInputReleased(1, kMask));
    // With a count of 2 the valid indices are 0 and 1, so index 2 reads as 0.
    EXPECT_EQ(mpInput->GetLogicInput(2, kMask), 0.0f);
}

// A new logic input count given from another thread while frames read
// their input in: the arrays are swapped under the manager's lock, so a
// frame never copies from or clears an array already freed.
TEST_F(INInputMgrTest, ANewLogicInputCountFromAnotherThreadWaitsForTheFramesRead)
{
    // The two counts alternate, so from the second round on each call asks for a different array
    // size while the other thread may be inside Update().
    constexpr uint32_t kCounts[] = {88, 4};
    constexpr int kRounds = 20000;
    ASSERT_TRUE(mpInput->SetLogicInputCount(kCounts[0]));
    std::atomic<bool> done{false};
    std::thread other([&] {
        for (int i = 0; i < kRounds; ++i)
            EXPECT_TRUE(mpInput->SetLogicInputCount(kCounts[i % 2]));
        done = true;
    });
    while (!done)
        mpInput->Update(0.0f);
    // The count is read only after the thread has ended. The last round is i = 19999, which is
    // odd, so the count must be 4.
    other.join();
    EXPECT_EQ(mpInput->GetLogicInputCount(), kCounts[(kRounds - 1) % 2]);
}

TEST_F(INInputMgrTest, NoLogicInputCountSendsACountOfZero)
{
    constexpr GameObjHandle kHandle = 0x00020001;
    INGameObjResolver::Register(kHandle, Object(0));
    mpInput->SetLogicReceiver(kHandle);
    mpInput->Update(0.0f);
    ASSERT_EQ(mReceived.size(), 1u);
    // A receiver is served even if no count was ever set. It must then expect a null pointer for
    // the logic inputs.
    EXPECT_EQ(mReceived[0].data.muiLogicInputCount, 0u);
    EXPECT_EQ(mReceived[0].data.mpLogicInputs, nullptr);
}

TEST_F(INInputMgrTest, CurrentLogicObjectHandleIsReplacedByTheRealOne)
{
    constexpr GameObjHandle kHandle = 0x00070003;
    INGameObjResolver::Register(kHandle, Object(1));
    GLLogicInstance instance;
    instance.mpOwner = Object(1);
    // The special handle stands for the owner of the logic instance that is running. A stack of
    // depth 1 whose instance belongs to the registered object imitates that.
    mRecord.mpLogicInstances[0] = &instance;
    mRecord.muiLogicInstanceDepth = 1;

    mpInput->SetLogicReceiver(INInputMgrBase::kCurrentLogicObject);
    mpInput->Update(0.0f);
    // Emptied before the first ASSERT, which could leave the test early while the record still
    // points at a local instance. It also makes the second message depend on the stored real
    // handle alone.
    mRecord.muiLogicInstanceDepth = 0;
    mRecord.mpLogicInstances[0] = nullptr;

    ASSERT_EQ(mReceived.size(), 1u);
    EXPECT_EQ(mReceived[0].object, Object(1));
    EXPECT_EQ(mpInput->GetLogicReceiver(), kHandle);
    mpInput->Update(0.0f);
    EXPECT_EQ(mReceived.size(), 2u);
}

TEST_F(INInputMgrTest, ReceiversThatResolveToNothingGetNoMessage)
{
    // Covers no receiver, a handle that is not registered, the current logic object while no
    // instance runs, and two further handles with the top bit set.
    const GameObjHandle receivers[] = {INInputMgrBase::kNoReceiver, 0x00090001, INInputMgrBase::kCurrentLogicObject,
                                       0x80000002, 0x80000006};
    for (GameObjHandle receiver : receivers) {
        mpInput->SetLogicReceiver(receiver);
        mpInput->Update(0.0f);
        // A handle that cannot be resolved is kept as it was given. It is replaced only once a
        // real object is found.
        EXPECT_EQ(mpInput->GetLogicReceiver(), receiver);
    }
    EXPECT_TRUE(mReceived.empty());
}

TEST_F(INInputMgrTest, FlagBit2SendsNothing)
{
    constexpr GameObjHandle kHandle = 0x00030001;
    INGameObjResolver::Register(kHandle, Object(0));
    mpInput->SetLogicReceiver(kHandle);
    mpInput->SetFlags(INInputMgrBase::kFlagNoMessage);
    mpInput->Update(0.0f);
    EXPECT_TRUE(mReceived.empty());
    mpInput->SetFlags(0);
    mpInput->Update(0.0f);
    // One message, not two: the one held back while the flag was set is not sent later. The
    // receiver did not have to be set again.
    EXPECT_EQ(mReceived.size(), 1u);
}

// The input read after F presented frames sees what line F of the script set.
TEST_F(INInputMgrTest, ScriptedLinesDriveThePadSlotsFrameByFrame)
{
    host::InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("0: keys -\n"
                             "2: keys A stick 0,1\n"
                             "3: keys -  touch 10,20\n"
                             "5: debugpad keys B\n",
                             error))
        << error;
    // Takes the place of the fixture's stub, which no longer feeds the manager from here on.
    host::SetInputSource(std::make_shared<host::ScriptedInput>(std::move(script)));

    struct Frame {
        float a, stickY, touched, debugB;
        bool pressed;
    };
    const Frame frames[] = {
        {0, 0, 0, 0, false},  {0, 0, 0, 0, false},  {1, -1, 0, 0, true},
        {0, -1, 1, 0, false}, {0, -1, 1, 0, false}, {0, -1, 1, 1, false},
    };
    for (int frame = 0; frame < 6; ++frame) {
        mpInput->Update(0.0f);
        EXPECT_EQ(Slot(0), frames[frame].a) << frame;
        EXPECT_EQ(Slot(11), frames[frame].stickY) << frame;
        EXPECT_EQ(Slot(17), frames[frame].touched) << frame;
        EXPECT_EQ(Slot(19), frames[frame].debugB) << frame;
        EXPECT_EQ(mpInput->IsPadPressed(0, 0, kMask), frames[frame].pressed) << frame;
        host::OnFramePresented();
    }
}

} // namespace

} // namespace INInputMgrTest_cpp
