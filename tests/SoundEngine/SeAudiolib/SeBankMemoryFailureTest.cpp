// The sound hierarchy when memory runs out: banks of every kind of node
// (buses, actor-mixers, sounds, random containers, attenuations, events and
// actions; music switches, playlists, segments and tracks) loaded, and
// their sounds played, while the device memory runs out at ever later
// points. Each failure is reported, leaves nothing indexed and gives every
// byte back; with enough memory the same bank loads and plays.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Audio2/ADSndHooks.h"
#include "SeBankMixFixture.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeParameterNodeBase.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "SoundEngine/SeMusicEngine/MusicEngine.h"
#include "support/writer/AudioMediaWriter.h"
#include "support/writer/SoundBankWriter.h"

namespace SeBankMemoryFailureTest_cpp {

namespace {

constexpr uint32_t kBaseBank = 0x7900;
constexpr SeUniqueID kBaseBus = 0x7901;
constexpr uint32_t kSoundBank = 0x7A00;
constexpr SeUniqueID kMasterBus = 0x7A01;
constexpr SeUniqueID kMixer = 0x7A02;
constexpr SeUniqueID kAttenuation = 0x7A03;
constexpr uint32_t kMusicBank = 0x7B00;
constexpr SeGameObjectID kObj = 21;
constexpr uint32_t kMediaAlign = 32;
constexpr uint32_t kCodecPCM = 1;
constexpr uint32_t kMediaFrames = 12;
constexpr int16_t kLevel = 8000;
// Frames a post takes to be heard, and frames an ended play takes to go.
constexpr uint32_t kHearFrames = 4;
constexpr uint32_t kEndFrames = 6;
// Fewer failures would mean the memory ran out at too few points to say
// anything of the steps between.
constexpr uint32_t kFewestFailures = 5;

// A plain sound, and one of a random container of two with a positioned
// variant following an attenuation.
std::vector<romwriter::EventSound> Sounds()
{
    romwriter::EventSound plain{0x7A10, 0x7A11, 0x7A12, romwriter::kCodecPluginPCM, 0x7A13};
    romwriter::EventSound variants{0x7A20, 0x7A21, 0x7A22, romwriter::kCodecPluginPCM, 0x7A23};
    variants.positioned = true;
    variants.attenuationID = kAttenuation;
    variants.randomID = 0x7A24;
    variants.variants = {{0x7A25, 0x7A26}};
    return {plain, variants};
}

std::vector<uint8_t> SoundBank()
{
    romwriter::SoundAttenuation attenuation;
    attenuation.id = kAttenuation;
    attenuation.uses[romwriter::SoundAttenuation::kDry] = 0;
    attenuation.curves = {{romwriter::SoundAttenuation::kScalingNone, {{0.0f, 0.0f}, {40.0f, -30.0f}}}};
    return romwriter::EventSoundsBank(kSoundBank, kMasterBus, kMixer, Sounds(), {attenuation});
}

romwriter::LevelMusic Music()
{
    romwriter::LevelMusic music;
    music.masterBusID = 0x7B01;
    music.switchID = 0x7B02;
    music.stateGroupID = 0x7B03;
    music.eventID = 0x7B04;
    music.actionID = 0x7B05;
    music.tempo = 240.0f;
    music.parts = {{0x7B10, 0x7B11, {{0x7B12, 0x7B13, 0x7B14, 1}, {0x7B15, 0x7B16, 0x7B17, 1}}},
                   {0x7B20, 0x7B21, {{0x7B22, 0x7B23, 0x7B24, 1}}}};
    return music;
}

std::vector<uint8_t> MusicBank()
{
    return romwriter::LevelMusicBank(kMusicBank, Music());
}

class SeBankMemoryFailureTest : public SeBankMixTest {
protected:
    void SetUp() override
    {
        SeBankMixTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(SE::MusicEngine::Init(nullptr), SE_Success);
    }

    void TearDown() override
    {
        SE::MusicEngine::Term();
        g_pExternalStateHandler = nullptr;
        g_pExternalBankHandlerCallback = nullptr;
        SeBankMixTest::TearDown();
    }

    // A bank holding the master bus, loaded first as the game's first bank
    // is: the banks tried then never hold the master bus, whose going
    // clears the engine-wide state groups.
    static std::vector<uint8_t> BaseBank()
    {
        return romwriter::SoundBankWriter(kBaseBank)
            .Hirc({{romwriter::kHircBus, romwriter::SoundBusBody(kBaseBus).Bytes()}})
            .Build();
    }

    // Unloads the banks loaded after the first count.
    void UnloadAfter(size_t count)
    {
        while (mSlots.size() > count) {
            Banks().UnloadMedia(mSlots.back());
            SeDelete(g_DefaultPoolId, mSlots.back());
            mSlots.pop_back();
        }
    }

    static uint32_t Indexed()
    {
        return g_pIndex->m_idxAudioNode.Count() + g_pIndex->m_idxEvents.Count() + g_pIndex->m_idxActions.Count() +
               g_pIndex->m_idxAttenuations.Count();
    }

    // Loads the bank while memory runs out at ever later points, until it
    // loads; the failures seen.
    uint32_t LoadAsMemoryComesBack(const std::vector<uint8_t>& bank)
    {
        const size_t loaded = mSlots.size();
        const uint32_t indexed = Indexed();
        FillDevice();
        uint32_t failures = 0;
        for (;;) {
            SeCallTrace::Clear();
            const uint32_t filled = Used();
            const SERESULT result = Load(bank);
            if (result == SE_Success)
                break;
            ++failures;
            UnloadAfter(loaded);
            SeCallTrace::Clear();
            EXPECT_EQ(Indexed(), indexed) << "failure " << failures;
            EXPECT_EQ(Used(), filled) << "failure " << failures;
            if (!FreeLastFill()) {
                ADD_FAILURE() << "the bank never loaded";
                break;
            }
        }
        ReleaseFill();
        return failures;
    }

    void HandOver(SeUniqueID source, uint32_t frames)
    {
        const std::vector<int16_t> samples(size_t{frames} * SE_LE_FRAMES, kLevel);
        const romwriter::Bytes media = romwriter::PcmWave(SE_CORE_SAMPLERATE, samples);
        void* copy = SE::AllocDeviceHook(uint32_t(media.size()), kMediaAlign, true);
        ASSERT_NE(copy, nullptr);
        std::memcpy(copy, media.data(), media.size());
        ASSERT_EQ(SE::SoundEngine::GESndLoadSingleMedia(kCodecPCM, 0, source, copy, uint32_t(media.size()), false,
                                                        false, false),
                  SE_Success);
    }

    int16_t Listen(uint32_t frames)
    {
        int16_t peak = 0;
        for (uint32_t f = 0; f < frames; ++f)
            peak = std::max(peak, MixFrame());
        return peak;
    }

    // The node has no instance counted and no activity left.
    static bool Idle(SeUniqueID id)
    {
        CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(id);
        if (node == nullptr)
            return false;
        const bool idle = node->GetActivityChunk() == nullptr;
        node->Release();
        return idle;
    }
};

TEST_F(SeBankMemoryFailureTest, BanksOfEveryKindFailCleanlyAtEveryAllocationThenLoad)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> (*bank)();
        SeUniqueID someNode;
    };
    const Case cases[] = {{"sounds", &SoundBank, kMixer}, {"music", &MusicBank, Music().switchID}};
    ASSERT_EQ(Load(BaseBank()), SE_Success);
    const size_t base = mSlots.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bank = c.bank();
        // A first load declares what stays engine-wide past its bank (the
        // music's state group).
        ASSERT_EQ(Load(bank), SE_Success);
        UnloadAfter(base);
        EXPECT_GE(LoadAsMemoryComesBack(bank), kFewestFailures);
        CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(c.someNode);
        EXPECT_NE(node, nullptr);
        if (node != nullptr)
            node->Release();
        UnloadAfter(base);
    }
}

// Each post while memory runs out is either heard or leaves nothing: no
// instance counted on the sound, every byte given back once the play ended.
TEST_F(SeBankMemoryFailureTest, APlayThatRunsOutOfMemoryLeavesNothing)
{
    ASSERT_EQ(Load(SoundBank()), SE_Success);
    const romwriter::EventSound sound = Sounds().front();
    HandOver(sound.sourceID, kMediaFrames);
    ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
    MixFrame();
    ASSERT_TRUE(Idle(sound.soundID));
    // A first play makes what the game object keeps for its later plays.
    SE::SoundEngine::PostEvent(sound.eventID, kObj);
    EXPECT_GT(Listen(kHearFrames), kLevel / 2);
    Listen(kMediaFrames + kEndFrames);
    ASSERT_TRUE(Idle(sound.soundID));
    FillDevice();
    uint32_t failures = 0;
    for (;;) {
        SeCallTrace::Clear();
        const uint32_t filled = Used();
        SE::SoundEngine::PostEvent(sound.eventID, kObj);
        if (Listen(kHearFrames) > kLevel / 2)
            break;
        ++failures;
        Listen(kEndFrames);
        SeCallTrace::Clear();
        EXPECT_TRUE(Idle(sound.soundID)) << "failure " << failures;
        EXPECT_EQ(Used(), filled) << "failure " << failures;
        ASSERT_TRUE(FreeLastFill()) << "never heard";
    }
    EXPECT_GE(failures, kFewestFailures);
    ReleaseFill();
    SE::SoundEngine::StopAll(kObj);
    Listen(kEndFrames);
    EXPECT_TRUE(Idle(sound.soundID));
    SE::SoundEngine::GESndReleaseSingleMedia(sound.sourceID);
    EXPECT_EQ(SE::SoundEngine::UnregisterGameObj(kObj), SE_Success);
    MixFrame();
}

} // namespace

} // namespace SeBankMemoryFailureTest_cpp
