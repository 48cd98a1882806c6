/*
 * Drives the input function table one update at a time against a stub input source and checks what
 * it answers. A test sets the stub's state, calls Frame() so that the input manager samples it,
 * then reads back through the table. During an update the manager can also send a message to a
 * receiver object; the fixture's observer answers it by copying pad values into the logic inputs,
 * which the table's logic queries then return. The managers are published through global pointers,
 * so setup and teardown order matters. Pad and logic queries need an applied mask, which takes two
 * updates to come into force.
 */
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Input/INGameObjResolver.h"
#include "Engine/Input/INInputMgr.h"
#include "Engine/Memory/MemoryTestFixture.h"
#include "host/applet.h"
#include "host/input_script.h"
#include "nn/hid.h"

namespace GLAPIInputTest_cpp {

namespace {

constexpr uint32_t kMask = 0x80;
constexpr uint32_t kSlotA = INInputMgrImp::kSlotA;

// The input family over the engine input manager, fed by a stub input
// source. The logic input manager is a registered object whose message 11
// the test answers: logic input 0 is button A, logic input 1 the stick's x.
class GLAPIInputTest : public MemoryTest {
protected:
    // Builds from the bottom up: the input source and the pad library come first, then the input
    // manager that uses them, then the object manager, and the function table last. The observer
    // gets this fixture as its cookie because the callback is static.
    void SetUp() override
    {
        MemoryTest::SetUp();
        host::Applet().Reset();
        mInput = std::make_shared<host::StubInput>();
        host::SetInputSource(mInput);
        nn::hid::Initialize();
        INInputMgrImp::bDebugHack = false;
        INGameObjResolver::Clear();
        INGameObjResolver::SetObserver(&GLAPIInputTest::FillLogicInputs, this);
        // The global memory manager is set only while the input manager is built. TearDown sets it
        // again around the matching reset, so construction and destruction both see the fixture's
        // manager.
        gpMemoryMgr = mpMgr;
        mpInput = std::make_unique<INInputMgr>();
        gpMemoryMgr = nullptr;
        // A fatal failure here ends SetUp and skips the test body, but the framework still runs
        // TearDown, which therefore has to cope with mObjects being empty.
        ASSERT_TRUE(mpInput->Init());
        gpInputMgrPtr = mpInput.get();
        mObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mObjects.get();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    void TearDown() override
    {
        mObjects.reset();
        gpGameObjMgrPtr = nullptr;
        gpInputMgrPtr = nullptr;
        gpMemoryMgr = mpMgr;
        mpInput.reset();
        gpMemoryMgr = nullptr;
        // The observer holds a raw pointer to this fixture, so it must be gone before the fixture
        // is destroyed.
        INGameObjResolver::SetObserver(nullptr, nullptr);
        INGameObjResolver::Clear();
        nn::hid::Finalize();
        host::SetInputSource(nullptr);
        host::Applet().Reset();
        MemoryTest::TearDown();
    }

    // Plays the part of the logic input manager. It ignores other messages and empty payloads, and
    // counts an update message before looking at its size, so mMessages also includes messages
    // that fill nothing.
    static void FillLogicInputs(const GOGameObj*, unsigned id, const void* payload, void* cookie)
    {
        auto* self = static_cast<GLAPIInputTest*>(cookie);
        if (id != INInputMgrBase::kMsgInputUpdate || !payload)
            return;
        ++self->mMessages;
        const auto* data = static_cast<const INInputMsgData*>(payload);
        // Indices 0 and 1 are written below, so an array for fewer than two logic inputs would be
        // overrun.
        if (data->muiLogicInputCount < 2)
            return;
        data->mpLogicInputs[0] = data->mppPadValues[0][kSlotA];
        data->mpLogicInputs[1] = data->mppPadValues[0][INInputMgrImp::kSlotStickX];
    }

    // A registered object that the family can name, made the logic input
    // manager through the family.
    GOGameObj* MakeLogicInputMgr()
    {
        GOGameObj* object = new GOGameObj(0, GAMEOBJ_BASE);
        mObjects->Register(object);
        const GameObjHandle handle = object->GetHandle();
        // The handle goes into the resolver as well as the object manager, and the table is then
        // given only the handle, never the pointer.
        INGameObjResolver::Register(handle, object);
        mpAPI->SetLogicInputMgr(handle, nullptr);
        return object;
    }

    // Runs frames until the mask answers.
    void ApplyMask(uint32_t mask)
    {
        // One update after adding is not enough: the bit is still unapplied then and queries
        // answer 0. The second update applies it, so callers may query straight after this
        // returns.
        mpAPI->AddInputMask(mask);
        Frame();
        Frame();
    }

    // The argument stays zero, so the tests count updates and not elapsed time.
    void Frame() { mpInput->Update(0.0f); }

    std::shared_ptr<host::StubInput> mInput;
    std::unique_ptr<INInputMgr> mpInput;
    std::unique_ptr<GOGameObjMgr> mObjects;
    GLAPIInput mFamily;
    APIInput* mpAPI = nullptr;
    // Update messages with a payload seen by the observer; zero proves that no receiver was
    // addressed.
    int mMessages = 0;
};

TEST_F(GLAPIInputTest, AMaskBitAnswersFromTheSecondUpdateOnAndStopsAtOnce)
{
    mInput->SetKeys(host::PAD_A);
    // The button is already held before the mask is added, so the zeros that follow come from the
    // mask and not from an idle pad.
    Frame();
    mpAPI->AddInputMask(kMask);
    EXPECT_EQ(mpAPI->GetInputMask(), kMask);
    EXPECT_EQ(mpAPI->GetHWInputGamePad(0, kSlotA, kMask), 0.0f) << "frame N";
    Frame();
    EXPECT_EQ(mpAPI->GetHWInputGamePad(0, kSlotA, kMask), 0.0f) << "frame N+1";
    EXPECT_EQ(mpAPI->GetCurrentlyAppliedInputMask(), 0u);
    Frame();
    EXPECT_EQ(mpAPI->GetHWInputGamePad(0, kSlotA, kMask), 1.0f) << "frame N+2";
    // A query passes when its mask shares a bit with the applied one: all ones includes 0x80,
    // while 0 shares nothing and is refused.
    EXPECT_EQ(mpAPI->GetHWInputGamePad(0, kSlotA, 0xFFFFFFFFu), 1.0f);
    EXPECT_EQ(mpAPI->GetHWInputGamePad(0, kSlotA, 0), 0.0f);
    EXPECT_EQ(mpAPI->GetCurrentlyAppliedInputMask(), kMask);

    // No Frame() follows on purpose: removal clears both the requested and the applied mask
    // without waiting for an update.
    mpAPI->RemoveInputMask(kMask);
    EXPECT_EQ(mpAPI->GetHWInputGamePad(0, kSlotA, kMask), 0.0f);
    EXPECT_EQ(mpAPI->GetInputMask(), 0u);
    EXPECT_EQ(mpAPI->GetCurrentlyAppliedInputMask(), 0u);
}

// The logic input manager fills the logic inputs from a scripted input file:
// A held over frames 1-2 and released at 3, the stick held left from 1.
TEST_F(GLAPIInputTest, LogicInputsFollowAScriptedInputFile)
{
    const std::string path = Root() + "/input.txt";
    {
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        // Frame 2 has no line of its own and the line for frame 3 names no stick, so state carries
        // over: A stays held through 2, and the stick stays at -1 to the end.
        std::fputs("1: keys A stick -1,0\n3: keys -\n", file);
        std::fclose(file);
    }
    host::InputScript script;
    std::string error;
    ASSERT_TRUE(script.Load(path, error)) << error;

    MakeLogicInputMgr();
    mpAPI->SetNbLogicInput(2);
    // Both updates run with an idle pad, so the press in row 1 is seen as a change from 0.
    ApplyMask(kMask);

    struct Row {
        int64_t frame;
        float value;
        bool down;
        bool up;
        float delta;
        float stick;
    };
    // Delta is the value minus that of the previous update: 1 - 0 at frame 1, 0 - 1 at frame 3.
    // Down and up are edges, true only in the update where the change happens.
    const Row rows[] = {
        {1, 1.0f, true, false, 1.0f, -1.0f},
        {2, 1.0f, false, false, 0.0f, -1.0f},
        {3, 0.0f, false, true, -1.0f, -1.0f},
        {4, 0.0f, false, false, 0.0f, -1.0f},
    };
    for (const Row& row : rows) {
        // The state must be replaced before Frame(), since the update is what samples it.
        mInput->State() = script.StateAt(row.frame);
        Frame();
        EXPECT_EQ(mpAPI->GetInput(0, kMask), row.value) << row.frame;
        EXPECT_EQ(mpAPI->IsInputDown(0, kMask), row.down) << row.frame;
        EXPECT_EQ(mpAPI->IsInputUp(0, kMask), row.up) << row.frame;
        EXPECT_EQ(mpAPI->GetInputDelta(0, kMask), row.delta) << row.frame;
        // Logic input 0 is a copy of this slot, so the raw pad edges must match the logic ones row
        // for row.
        EXPECT_EQ(mpAPI->IsHWInputGamePadDown(0, kSlotA, kMask), row.down) << row.frame;
        EXPECT_EQ(mpAPI->IsHWInputGamePadUp(0, kSlotA, kMask), row.up) << row.frame;
        EXPECT_EQ(mpAPI->GetHWInputGamePadDelta(0, kSlotA, kMask), row.delta) << row.frame;
        // A stick held left is pressed too.
        EXPECT_FLOAT_EQ(mpAPI->GetInput(1, kMask), row.stick) << row.frame;
        // The press edge ignores the sign of the value, and holding -1 raises no second edge after
        // frame 1.
        EXPECT_EQ(mpAPI->IsInputDown(1, kMask), row.frame == 1) << row.frame;
    }
}

TEST_F(GLAPIInputTest, QueriesOutsideTheDevicesAnswerNothing)
{
    MakeLogicInputMgr();
    mpAPI->SetNbLogicInput(2);
    mInput->SetKeys(host::PAD_A);
    ApplyMask(kMask);
    // Shows that the mask is applied and the button is read, so the zeros below are due to the
    // device or index asked for.
    ASSERT_EQ(mpAPI->GetHWInputGamePad(0, kSlotA, kMask), 1.0f);
    ASSERT_EQ(mpAPI->GetInput(0, kMask), 1.0f);

    struct Row {
        const char* what;
        float value;
    };
    // Logic index 2 is the first one past the count of 2 set above. The pad counter is asked about
    // a valid, held button and still answers 0.
    const Row rows[] = {
        {"pad 1", mpAPI->GetHWInputGamePad(1, kSlotA, kMask)},
        {"pad 32", mpAPI->GetHWInputGamePad(32, kSlotA, kMask)},
        {"pad 0 index 35", mpAPI->GetHWInputGamePad(0, INInputMgrBase::kPadValueCount, kMask)},
        {"logic index 2", mpAPI->GetInput(2, kMask)},
        {"logic delta index 2", mpAPI->GetInputDelta(2, kMask)},
        {"logic index max", mpAPI->GetInput(0xFFFFFFFFu, kMask)},
        {"keyboard", mpAPI->GetHWInputKB(0, kMask)},
        {"keyboard delta", mpAPI->GetHWInputKBDelta(0, kMask)},
        {"mouse", mpAPI->GetHWInputMouse(0, kMask)},
        {"mouse delta", mpAPI->GetHWInputMouseDelta(0, kMask)},
        {"pad counter", static_cast<float>(mpAPI->GetHWInputCounterGamePad(0, kSlotA, kMask))},
        {"keyboard counter", static_cast<float>(mpAPI->GetHWInputCounterKB(0, kMask))},
        {"mouse counter", static_cast<float>(mpAPI->GetHWInputCounterMouse(0, kMask))},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.value, 0.0f) << row.what;
    EXPECT_FALSE(mpAPI->IsHWInputGamePadDown(32, kSlotA, kMask));
    EXPECT_FALSE(mpAPI->IsInputDown(2, kMask));
    EXPECT_FALSE(mpAPI->IsHWInputKBDown(0, kMask));
    EXPECT_FALSE(mpAPI->IsHWInputKBUp(0, kMask));
    EXPECT_FALSE(mpAPI->IsHWInputMouseDown(0, kMask));
    EXPECT_FALSE(mpAPI->IsHWInputMouseUp(0, kMask));
    EXPECT_TRUE(mpAPI->IsGamepadConnected(0));
    EXPECT_FALSE(mpAPI->IsGamepadConnected(1));
    EXPECT_FALSE(mpAPI->IsGamepadConnected(32));
}

TEST_F(GLAPIInputTest, VibrationTableKeepsFifteenEntriesPerConnectedPad)
{
    VibrationEnveloppe envelope;
    envelope.mafValues[0] = 0.5f;
    // Sixteen hits are offered and fifteen are kept. The limit is per pad and frequency, and the
    // high-frequency count stays at 0.
    for (int i = 0; i < 16; ++i)
        mpAPI->AddVibrationHit(0, VIBRATION_FREQ_LOW, envelope);
    EXPECT_EQ(mpAPI->GetCurrentNbVibrations(0, VIBRATION_FREQ_LOW), 15u);
    EXPECT_EQ(mpAPI->GetCurrentNbVibrations(0, VIBRATION_FREQ_HIGH), 0u);

    // Stopping empties the lists but leaves vibration enabled, so the next add is accepted.
    mpAPI->StopAllVibration();
    EXPECT_EQ(mpAPI->GetCurrentNbVibrations(0, VIBRATION_FREQ_LOW), 0u);
    EXPECT_TRUE(mpAPI->IsVibrationEnabled());
    mpAPI->AddVibrationContinuous(0, VIBRATION_FREQ_HIGH, 0.25f);
    EXPECT_EQ(mpAPI->GetCurrentNbVibrations(0, VIBRATION_FREQ_HIGH), 1u);

    // Disabling drops the stored entries, and enabling again does not bring them back.
    mpAPI->EnableVibration(false);
    mpAPI->EnableVibration(true);
    EXPECT_EQ(mpAPI->GetCurrentNbVibrations(0, VIBRATION_FREQ_HIGH), 0u);
    mpAPI->EnableVibration(false);
    mpAPI->AddVibrationHit(0, VIBRATION_FREQ_LOW, envelope);
    EXPECT_EQ(mpAPI->GetCurrentNbVibrations(0, VIBRATION_FREQ_LOW), 0u);
    mpAPI->EnableVibration(true);

    // Pads not connected, and pads past the table, take nothing.
    for (uint32_t pad : {1u, 8u, 32u, 33u}) {
        mpAPI->AddVibrationHit(pad, VIBRATION_FREQ_LOW, envelope);
        mpAPI->AddVibrationContinuous(pad, VIBRATION_FREQ_LOW, 1.0f);
        EXPECT_EQ(mpAPI->GetCurrentNbVibrations(pad, VIBRATION_FREQ_LOW), 0u) << pad;
    }
    // Catches an out-of-range pad number that wraps round, such as 32 to 0, and lands in pad 0's
    // list.
    EXPECT_EQ(mpAPI->GetCurrentNbVibrations(0, VIBRATION_FREQ_LOW), 0u);
}

TEST_F(GLAPIInputTest, LogicInputCountAndManager)
{
    GOGameObj* object = MakeLogicInputMgr();
    EXPECT_EQ(mpInput->GetLogicReceiver(), object->GetHandle());

    mpAPI->SetNbLogicInput(3);
    const float* arrays = mpInput->GetLogicInputs();
    ASSERT_NE(arrays, nullptr);
    // A count of zero keeps the array allocated: the pointer is the same as for three inputs.
    mpAPI->SetNbLogicInput(0);
    EXPECT_EQ(mpInput->GetLogicInputCount(), 0u);
    EXPECT_EQ(mpInput->GetLogicInputs(), arrays);

    // The self handle stores the caller's real handle.
    GLLogicInstance instance;
    // Puts a stack-allocated instance on the logic stack at depth 1, so the self handle resolves
    // to its owner. The record is cleared again before the instance goes out of scope.
    instance.mpOwner = object;
    mRecord.mpLogicInstances[0] = &instance;
    mRecord.muiLogicInstanceDepth = 1;
    mpAPI->SetLogicInputMgr(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    mRecord.muiLogicInstanceDepth = 0;
    mRecord.mpLogicInstances[0] = nullptr;
    EXPECT_EQ(mpInput->GetLogicReceiver(), object->GetHandle());

    // A handle that was never registered replaces the current receiver with none; it does not
    // leave the old one in place.
    mpAPI->SetLogicInputMgr(0x00090001, nullptr);
    EXPECT_EQ(mpInput->GetLogicReceiver(), INInputMgrBase::kNoReceiver);
    mpAPI->SetLogicInputMgr(GOGameObjMgrBC::kHandleQueryLast, nullptr);
    EXPECT_EQ(mpInput->GetLogicReceiver(), INInputMgrBase::kNoReceiver);
    // This is the test's only update, and without a receiver it sends no message.
    Frame();
    EXPECT_EQ(mMessages, 0);
}

TEST_F(GLAPIInputTest, GyroscopeStatusIsCopiedOut)
{
    mpInput->EnableGyroscope(true);
    // Speed and angle are set at different indices, so swapped arrays would show up.
    mInput->State().gyroSpeed[1] = 0.75f;
    mInput->State().gyroAngle[2] = 0.5f;
    Frame();
    nn::hid::GyroscopeStatus status;
    mpAPI->GetGyroscopeStatus(&status);
    EXPECT_FLOAT_EQ(status.speed[1], 0.75f);
    EXPECT_FLOAT_EQ(status.angle[2], 0.5f);
    // A null destination must be tolerated.
    mpAPI->GetGyroscopeStatus(nullptr);
}

TEST_F(GLAPIInputTest, OtherControllersAnswerTheirConstants)
{
    EXPECT_EQ(mpAPI->GetGamePadButtonCount(0), 12u);
    EXPECT_EQ(mpAPI->GetGamePadAxisCount(0), 6u);
    EXPECT_EQ(mpAPI->GetGamePadBattery(0), 4u);
    EXPECT_EQ(mpAPI->GetMoveCalibrationStatus(0), 4u);
    EXPECT_EQ(mpAPI->GetMovePointerPos(0), BUVector2(-1.0f, -1.0f));
    EXPECT_EQ(mpAPI->WiiMotionPlusWorkCalibration(0), 0.0f);
    EXPECT_FALSE(mpAPI->IsUniversalGamePad(0));
    EXPECT_EQ(mpAPI->GetGamePadName(0), nullptr);
    EXPECT_EQ(mpAPI->GetCafeRemoteFeatures(0), 0u);
    // The four bytes have no terminator, hence the explicit length below; the call must leave them
    // as they are.
    char guid[4] = {'k', 'e', 'e', 'p'};
    mpAPI->GetGamePadGUID(0, guid);
    EXPECT_EQ(std::string(guid, 4), "keep");
    char16_t text[2] = {u'x', 0};
    EXPECT_FALSE(mpAPI->ShowVirtualKeyboardUI(0, nullptr, nullptr, nullptr, text, 2));
    EXPECT_EQ(text[0], u'x');

    mpAPI->SetGamePadEnabled(3, false);
    // One bit per pad, all set by default: disabling pad 3 clears bit 3 alone.
    EXPECT_EQ(mpInput->GetEnabledPads(), ~(1u << 3));
    mpAPI->SetGamePadEnabled(3, true);
    EXPECT_EQ(mpInput->GetEnabledPads(), 0xFFFFFFFFu);
}

} // namespace

} // namespace GLAPIInputTest_cpp
