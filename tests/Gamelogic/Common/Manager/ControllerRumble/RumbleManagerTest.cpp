// The rumble manager loads its six presets from the argument arrays and
// plays nothing: requests and rumble actions leave every job slot free and
// never reach the controller.
#include "Gamelogic/Common/Manager/ControllerRumble/RumbleManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "support/writer/ParamBlockWriter.h"

namespace RumbleManagerTest_cpp {

namespace {

constexpr uint32_t kCurveBase = 0xC0000000u;
constexpr ResourceHandle kCurveHandleBase = 0x500;
// The range of every faked curve begins here rather than at 0, so a length taken from the end of
// the range alone would be wrong.
constexpr float kCurveStart = 0.5f;

// Preset p (1 to 6) has intensities p / 10 (channel 0) and p / 100
// (channel 1) and curves named kCurveBase + 2p and kCurveBase + 2p + 1,
// whose range ends at p: their lengths are p - 0.5.
std::vector<uint32_t> ManagerArgs()
{
    romwriter::ArgsRecordWriter writer(0x4B3B);
    std::vector<uint32_t> links;
    for (uint32_t i = 0; i < RumbleManager::kArgPresetCount; ++i) {
        links.push_back(writer.Pos());
        writer.U16(0).U16(1);
    }
    for (uint32_t preset = 1; preset <= RumbleManager::kArgPresetCount; ++preset) {
        const uint32_t link = RumbleManager::kPresetArrayOffsets[preset - 1];
        // A link holds the distance from itself to its array, not a position in the record. The
        // array is written next, so the writer's current position is where it begins.
        writer.PatchU16(link, static_cast<uint16_t>(writer.Pos() - link));
        // The array's first word is its size in bytes: seven words of four bytes, three of them in
        // front of the four values.
        writer.U32(28).U32(0x5E0).U32(1);
        // The two intensities stand in reverse channel order while the curves stand in channel
        // order. Preset 3 gives 0.03 for channel 1, 0.3 for channel 0, then kCurveBase + 6 and
        // kCurveBase + 7.
        writer.F32(preset / 100.0f).F32(preset / 10.0f).U32(kCurveBase + 2 * preset).U32(kCurveBase + 2 * preset + 1);
    }
    const romwriter::Bytes bytes = writer.Build();
    // The size is rounded up to whole words. Holding the record as words also gives it the
    // alignment needed when it is later read as BaseArgs.
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

class RumbleManagerTest : public UtilityObjFixture {
protected:
    // The lambdas in the API tables cannot capture the fixture, so they find its log and counters
    // through this pointer.
    static RumbleManagerTest*& Current()
    {
        static RumbleManagerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mSaved = {gpAPIResource, gpAPICurve, gpAPIInput};
        mResource.FillNotInit();
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // Logged before the type and range are checked, so lookups that find nothing are
            // recorded as well.
            Current()->mLookups.push_back(crc);
            if (type != CM_RESOURCE_CURVE || crc < kCurveBase)
                return kNoResourceHandle;
            return kCurveHandleBase + (crc - kCurveBase);
        };
        gpAPIResource = &mResource;
        mCurve.FillNotInit();
        mCurve.GetRange = [](ResourceHandle curve, float& minX, float& maxX) {
            minX = kCurveStart;
            // The integer division gives both curves of a preset the same end: for preset 3 the
            // offsets 6 and 7 both become 3, so the length is 2.5.
            maxX = static_cast<float>((curve - kCurveHandleBase) / 2);
        };
        gpAPICurve = &mCurve;
        mInput.FillNotInit();
        // Both ways of vibrating the controller feed one counter, so a count of 0 rules out either
        // of them.
        mInput.AddVibrationContinuous = [](uint32_t, VibrationFreqs_e, float) { ++Current()->muiVibrations; };
        mInput.AddVibrationHit = [](uint32_t, VibrationFreqs_e, const VibrationEnveloppe&) {
            ++Current()->muiVibrations;
        };
        gpAPIInput = &mInput;
        mArgs = ManagerArgs();
    }

    void TearDown() override
    {
        // The pointer is null when a test made no manager or has already terminated it.
        if (mpManager != nullptr)
            Instance(mpManager)->Terminate();
        // The presets are static and outlive the manager, so they are emptied for the next test.
        for (RumbleSequenceDefinition& preset : RumbleManager::smPresetRumbles)
            preset = RumbleSequenceDefinition{};
        gpAPIResource = mSaved.resource;
        gpAPICurve = mSaved.curve;
        gpAPIInput = mSaved.input;
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // Builds the manager step by step instead of through a ready-made helper, because the argument
    // record has to be bound to the parameter block before Constructor, Init and PostInit run. A
    // test that wants other arguments must change mArgs before calling this.
    RumbleManager* Manager()
    {
        mpManager = Object("RumbleManager");
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), Instance(mpManager)->mpParamBlock);
        Instance(mpManager)->Constructor();
        Instance(mpManager)->Init();
        Instance(mpManager)->PostInit();
        return As<RumbleManager>(mpManager);
    }

    struct Saved {
        APIResource* resource;
        APICurve* curve;
        APIInput* input;
    };
    Saved mSaved{};
    APIResource mResource{};
    APICurve mCurve{};
    APIInput mInput{};
    std::vector<uint32_t> mArgs;
    std::vector<uint32_t> mLookups;
    uint32_t muiVibrations = 0;
    GOGameObj* mpManager = nullptr;
};

TEST_F(RumbleManagerTest, PresetsOneToSixComeFromTheArraysInOrderAndTheEndsStayEmpty)
{
    const RumbleManager* manager = Manager();
    EXPECT_EQ(RumbleManager::smhInstance, mpManager->GetHandle());
    EXPECT_EQ(manager->GetPlayer().GetActiveJobCount(), 0u);
    for (uint32_t preset = 1; preset <= RumbleManager::kArgPresetCount; ++preset) {
        const RumbleSequenceDefinition& def = RumbleManager::smPresetRumbles[preset];
        EXPECT_FLOAT_EQ(def.maChannels[0].mfIntensity, preset / 10.0f) << preset;
        EXPECT_FLOAT_EQ(def.maChannels[1].mfIntensity, preset / 100.0f) << preset;
        EXPECT_EQ(def.maChannels[0].mhCurve, kCurveHandleBase + 2 * preset) << preset;
        EXPECT_EQ(def.maChannels[1].mhCurve, kCurveHandleBase + 2 * preset + 1) << preset;
        EXPECT_FLOAT_EQ(def.maChannels[0].mfLength, preset - kCurveStart) << preset;
        EXPECT_FLOAT_EQ(def.maChannels[1].mfLength, preset - kCurveStart) << preset;
    }
    // The arrays fill entries 1 to kArgPresetCount, so the first and the last entry of the table
    // must keep their defaults.
    for (uint32_t empty : {0u, RumbleManager::kPresetCount - 1}) {
        for (const RumbleChannel& channel : RumbleManager::smPresetRumbles[empty].maChannels) {
            EXPECT_EQ(channel.mhCurve, kNoResourceHandle) << empty;
            EXPECT_EQ(channel.mfIntensity, 0.0f) << empty;
        }
    }
}

TEST_F(RumbleManagerTest, AShortRecordLeavesThePresetsItDoesNotHoldEmpty)
{
    // The record ends after the arrays of presets 6 and 5 (bytes 12 to 19).
    mArgs[0] = 20;
    Manager();
    // Presets 5 and 6 are empty too: their links still fit into the 20 bytes, but the arrays they
    // point at lie beyond the end.
    for (uint32_t preset = 0; preset < RumbleManager::kPresetCount; ++preset)
        EXPECT_EQ(RumbleManager::smPresetRumbles[preset].maChannels[0].mhCurve, kNoResourceHandle) << preset;
}

TEST_F(RumbleManagerTest, RequestsAndRumbleActionsChangeNothingAndVibrateNothing)
{
    const RumbleManager* manager = Manager();
    // Loading the presets has already looked up their curves, so the later check compares against
    // this copy instead of an empty log.
    const std::vector<uint32_t> lookupsBefore = mLookups;
    RumbleManager::PlayVibration(static_cast<Enums::ControllerShake_e>(3), 1.0f, 0,
                                 Enums::CONTROLLERRUMBLEPRIORITY_HIGH);
    for (uint32_t id :
         {RumbleManager::kActionPlayRumble, RumbleManager::kActionAcceptedA, RumbleManager::kActionAcceptedB}) {
        // A minimal action record of four words, hence the size of 16. The last word names the
        // rumble block, and being below kCurveBase it finds no resource.
        const uint32_t record[] = {16, id, 1, 0x12345678u};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record);
        EXPECT_EQ(Send(mpManager, BaseLogic::kMsgDoAction, &context), 1u) << id;
    }
    Frame(mpManager, 0.1f);
    EXPECT_EQ(muiVibrations, 0u);
    EXPECT_EQ(manager->GetPlayer().GetActiveJobCount(), 0u);
    EXPECT_EQ(CurrentState(mpManager), BaseObject::kNoState);
    // Preset 1 still has its loaded intensity of 1 / 10, so the actions did not write into the
    // table.
    EXPECT_FLOAT_EQ(RumbleManager::smPresetRumbles[1].maChannels[0].mfIntensity, 0.1f);
    // Only the rumble block was looked up.
    ASSERT_EQ(mLookups.size(), lookupsBefore.size() + 1);
    EXPECT_EQ(mLookups.back(), 0x12345678u);
}

TEST_F(RumbleManagerTest, DestructionForgetsTheInstance)
{
    Manager();
    // Terminated here rather than in TearDown; the pointer is cleared so that TearDown does not do
    // it a second time.
    Instance(mpManager)->Terminate();
    mpManager = nullptr;
    EXPECT_EQ(RumbleManager::smhInstance, kNoGameObjHandle);
}

} // namespace

} // namespace RumbleManagerTest_cpp
