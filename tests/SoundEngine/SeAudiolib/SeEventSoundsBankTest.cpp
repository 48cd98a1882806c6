// A bank of the shared writer whose events each play one sound (the sample
// ROM's form): the sounds' media are handed over from outside, as the
// engine hands its samples' media over, and each event is heard in the mix
// through the actor-mixer and the master bus; an event whose media was
// never handed over plays nothing.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Engine/Audio2/ADSndHooks.h"
#include "SeBankMixFixture.h"
#include "SoundEngine/SeAudiolib/CSeBus.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSePath.h"
#include "SoundEngine/SeAudiolib/CSeTransition.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"
#include "SoundEngine/SeAudiolib/CSeVPLSrcNode.h"
#include "SoundEngine/SeAudiolib/SePropID.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "host/dspadpcm.h"
#include "support/writer/AudioMediaWriter.h"
#include "support/writer/SoundBankWriter.h"

namespace SeEventSoundsBankTest_cpp {

namespace {

constexpr uint32_t kBank = 0x5A40;
constexpr SeUniqueID kMasterBus = 0x5A41;
constexpr SeUniqueID kMixer = 0x5A42;
constexpr SeGameObjectID kObj = 9;
constexpr uint32_t kMediaAlign = 32;
// A position of the object's own, not one attached to a listener.
constexpr uint32_t kOwnPosition = 0xFFFFFFFFu;
// Frames a new position or a new voice takes to settle in the mix.
constexpr uint32_t kSettleFrames = 2;
// Audio frames the media last, and the frames listened to.
constexpr uint32_t kMediaFrames = 12;
constexpr uint32_t kListenFrames = 6;
constexpr float kToneHz = 440.0f;
constexpr float kToneLevel = 8000.0f;
// Codec numbers the engine hands media over with.
constexpr uint32_t kCodecPCM = 1;
constexpr uint32_t kCodecADPCM = 5;

std::vector<int16_t> Tone(float level = kToneLevel)
{
    std::vector<int16_t> samples(kMediaFrames * SE_LE_FRAMES);
    for (size_t n = 0; n < samples.size(); ++n)
        samples[n] = int16_t(level * std::sin(6.2831853f * kToneHz * float(n) / float(SE_CORE_SAMPLERATE)));
    return samples;
}

romwriter::Bytes PcmMedia()
{
    return romwriter::PcmWave(SE_CORE_SAMPLERATE, Tone());
}

double Db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

romwriter::Bytes AdpcmMedia()
{
    const std::vector<int16_t> samples = Tone();
    const host::DspAdpcmEncoding encoding = host::EncodeDspAdpcm(samples.data(), samples.size());
    romwriter::AdpcmFrames frames;
    std::copy(std::begin(encoding.coef), std::end(encoding.coef), frames.coef.begin());
    frames.frames = encoding.bytes;
    frames.samples = uint32_t(samples.size());
    return romwriter::AdpcmWave(SE_CORE_SAMPLERATE, frames);
}

struct Played {
    const char* name;
    uint32_t codec;
    uint32_t codecPlugin;
    romwriter::Bytes (*media)();
};

constexpr Played kPlayed[] = {
    {"pcm", kCodecPCM, romwriter::kCodecPluginPCM, &PcmMedia},
    {"adpcm", kCodecADPCM, romwriter::kCodecPluginADPCM, &AdpcmMedia},
};

// Ids of the i-th event's objects.
romwriter::EventSound EventOf(uint32_t i, uint32_t codecPlugin)
{
    return {0x100 + i, 0x200 + i, 0x300 + i, codecPlugin, 0x400 + i};
}

// A bank of one event playing one sound of the given node block under the
// actor-mixer, which outputs to the master bus.
std::vector<uint8_t> OneSoundBank(const romwriter::EventSound& sound, romwriter::SoundNodeBlock block,
                                  const std::vector<romwriter::SoundAttenuation>& attenuations = {})
{
    block.parentID = kMixer;
    romwriter::SoundNodeBlock mixing;
    mixing.busID = kMasterBus;
    std::vector<romwriter::HircRecord> records = {{romwriter::kHircBus, romwriter::SoundBusBody(kMasterBus).Bytes()}};
    for (const romwriter::SoundAttenuation& attenuation : attenuations)
        records.push_back({romwriter::kHircAttenuation, attenuation.Bytes()});
    records.push_back({romwriter::kHircSound, romwriter::SoundBankWriter::CodecSound(sound.soundID, sound.codecPlugin,
                                                                                     sound.sourceID, block)});
    records.push_back(
        {romwriter::kHircActorMixer, romwriter::SoundBankWriter::ActorMixer(kMixer, mixing, {sound.soundID})});
    records.push_back({romwriter::kHircAction, romwriter::SoundBankWriter::PlayAction(sound.actionID, sound.soundID)});
    records.push_back({romwriter::kHircEvent, romwriter::SoundBankWriter::Event(sound.eventID, {sound.actionID})});
    return romwriter::SoundBankWriter(kBank).Hirc(records).Build();
}

class SeEventSoundsBankTest : public SeBankMixTest {
protected:
    // Hands media over as the engine does: a copy in its heap that the
    // sound engine frees at the last release.
    void HandOver(uint32_t codec, SeUniqueID source, const romwriter::Bytes& media)
    {
        void* copy = SE::AllocDeviceHook(uint32_t(media.size()), kMediaAlign, true);
        ASSERT_NE(copy, nullptr);
        std::memcpy(copy, media.data(), media.size());
        ASSERT_EQ(
            SE::SoundEngine::GESndLoadSingleMedia(codec, 0, source, copy, uint32_t(media.size()), false, false, false),
            SE_Success);
    }

    int16_t Listen()
    {
        int16_t peak = 0;
        for (uint32_t f = 0; f < kListenFrames; ++f)
            peak = std::max(peak, MixFrame());
        return peak;
    }

    struct Sides {
        int16_t left = 0;
        int16_t right = 0;
    };
    // One audio frame, mixed; its peak on each side.
    Sides MixSides()
    {
        SeBankLoadTest::Frame();
        nn::snd::SendParameterToDsp();
        Sides peak;
        const std::vector<int16_t> stereo = host::Dsp().LastFrames(1);
        for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
            peak.left = std::max<int16_t>(peak.left, int16_t(std::abs(stereo[i])));
            peak.right = std::max<int16_t>(peak.right, int16_t(std::abs(stereo[i + 1])));
        }
        return peak;
    }

    // Stops what plays and lets it end before the media go.
    void StopAndRelease(const std::vector<SeUniqueID>& sources)
    {
        SE::SoundEngine::StopAll(kObj);
        for (uint32_t f = 0; f < kListenFrames; ++f)
            MixFrame();
        for (SeUniqueID source : sources)
            SE::SoundEngine::GESndReleaseSingleMedia(source);
        EXPECT_EQ(SE::SoundEngine::UnregisterGameObj(kObj), SE_Success);
        MixFrame();
    }
};

TEST_F(SeEventSoundsBankTest, EachEventIsHeardThroughTheMixerAndMasterBus)
{
    std::vector<romwriter::EventSound> sounds;
    for (uint32_t i = 0; i < std::size(kPlayed); ++i)
        sounds.push_back(EventOf(i, kPlayed[i].codecPlugin));
    ASSERT_EQ(Load(romwriter::EventSoundsBank(kBank, kMasterBus, kMixer, sounds)), SE_Success);
    CSeBus* master = CSeBus::GetMasterBusAndAddRef();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->ID(), kMasterBus);
    master->Release();

    std::vector<SeUniqueID> sources;
    for (uint32_t i = 0; i < std::size(kPlayed); ++i) {
        HandOver(kPlayed[i].codec, sounds[i].sourceID, kPlayed[i].media());
        sources.push_back(sounds[i].sourceID);
    }
    ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
    MixFrame();
    for (uint32_t i = 0; i < std::size(kPlayed); ++i) {
        SCOPED_TRACE(kPlayed[i].name);
        EXPECT_EQ(Listen(), 0);
        EXPECT_NE(SE::SoundEngine::PostEvent(sounds[i].eventID, kObj), 0u);
        EXPECT_GT(Listen(), kToneLevel / 4);
        SE::SoundEngine::StopAll(kObj);
        Listen();
    }
    StopAndRelease(sources);
}

// A looping sound goes on past the end of its media until it is stopped;
// the same sound not looping ends with its media.
TEST_F(SeEventSoundsBankTest, ALoopingSoundPlaysPastItsMediaUntilStopped)
{
    for (const bool looping : {false, true}) {
        SCOPED_TRACE(looping ? "looping" : "once");
        romwriter::EventSound sound = EventOf(0, romwriter::kCodecPluginPCM);
        sound.looping = looping;
        ASSERT_EQ(Load(romwriter::EventSoundsBank(kBank, kMasterBus, kMixer, {sound})), SE_Success);
        HandOver(kCodecPCM, sound.sourceID, PcmMedia());
        ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
        MixFrame();
        EXPECT_NE(SE::SoundEngine::PostEvent(sound.eventID, kObj), 0u);
        for (uint32_t f = 0; f < kMediaFrames; ++f)
            MixFrame();
        // Well past the media's end.
        EXPECT_EQ(Listen() > 0, looping);
        StopAndRelease({sound.sourceID});
        EXPECT_EQ(Listen(), 0);
        UnloadAll();
    }
}

TEST_F(SeEventSoundsBankTest, AnEventWhoseMediaNeverCameIsSilent)
{
    const romwriter::EventSound sound = EventOf(0, romwriter::kCodecPluginPCM);
    ASSERT_EQ(Load(romwriter::EventSoundsBank(kBank, kMasterBus, kMixer, {sound})), SE_Success);
    ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
    MixFrame();
    SE::SoundEngine::PostEvent(sound.eventID, kObj);
    EXPECT_EQ(Listen(), 0);
    StopAndRelease({});
}

// A positioned sound with an attenuation is lowered over its distance to the
// listener as the attenuation's dry curve says, between and at its points.
TEST_F(SeEventSoundsBankTest, APositionedSoundFollowsItsAttenuationCurveOverDistance)
{
    constexpr uint32_t kAttenuation = 0x5A50;
    romwriter::SoundAttenuation attenuation;
    attenuation.id = kAttenuation;
    attenuation.uses[romwriter::SoundAttenuation::kDry] = 0;
    attenuation.curves = {{romwriter::SoundAttenuation::kScalingNone, {{0.0f, 0.0f}, {10.0f, -6.0f}, {40.0f, -30.0f}}}};
    romwriter::EventSound sound = EventOf(0, romwriter::kCodecPluginPCM);
    sound.positioned = true;
    sound.looping = true;
    sound.attenuationID = kAttenuation;
    ASSERT_EQ(Load(romwriter::EventSoundsBank(kBank, kMasterBus, kMixer, {sound}, {attenuation})), SE_Success);
    HandOver(kCodecPCM, sound.sourceID, PcmMedia());
    ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
    const auto heardAt = [this](float distance) {
        const SeSoundPosition ahead = {{0.0f, 0.0f, distance}, {0.0f, 0.0f, -1.0f}};
        EXPECT_EQ(SE::SoundEngine::SetPosition(kObj, ahead, kOwnPosition), SE_Success);
        for (uint32_t f = 0; f < kSettleFrames; ++f)
            MixFrame();
        return double(Listen());
    };
    heardAt(2.0f);
    EXPECT_NE(SE::SoundEngine::PostEvent(sound.eventID, kObj), 0u);
    const double nearest = heardAt(2.0f);
    ASSERT_GT(nearest, 0.0);
    struct Case {
        float distance;
        double dbFromNearest; // the curve at the distance less at 2 m (-1.2 dB)
    };
    constexpr double kDbTolerance = 0.3;
    const Case cases[] = {{10.0f, -4.8}, {25.0f, -16.8}, {40.0f, -28.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " m");
        EXPECT_NEAR(Db(heardAt(c.distance) / nearest), c.dbFromNearest, kDbTolerance);
    }
    StopAndRelease({sound.sourceID});
}

// A sound placed along a path of the bank's (user-defined 3D positioning)
// moves through the mix as the path moves it: a straight line in front of
// the listener from the left to the right, heard first on the left, evenly
// in the middle and on the right at the end, the balance moving one way.
TEST_F(SeEventSoundsBankTest, ASoundOnAPathMovesThroughThePanAsThePathPlays)
{
    constexpr int32_t kCrossingMs = 1000;
    constexpr float kSideX = 10.0f;
    constexpr float kAheadZ = 5.0f;
    // Frames between two looks at the balance, and the slack allowed
    // between them (the peaks of one frame are not exact levels).
    constexpr uint32_t kLookEvery = 10;
    constexpr double kSlack = 0.02;
    constexpr double kEvenBalance = 0.1;
    constexpr double kOneSide = 0.9;
    romwriter::EventSound sound = EventOf(0, romwriter::kCodecPluginPCM);
    romwriter::SoundNodeBlock block;
    block.positioning = romwriter::SoundNodeBlock::k3D;
    block.type3D = romwriter::SoundNodeBlock::kUserDefined;
    block.spatialized = true;
    block.pathMode = SeContinuousSequence;
    block.vertices = {{-kSideX, 0.0f, kAheadZ, kCrossingMs}, {kSideX, 0.0f, kAheadZ, 0}};
    block.playlist = {{0, 2, 0.0f, 0.0f}};
    block.props.push_back({romwriter::kPropLoop, romwriter::kLoopForever});
    ASSERT_EQ(Load(OneSoundBank(sound, block)), SE_Success);
    HandOver(kCodecPCM, sound.sourceID, PcmMedia());
    ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
    MixFrame();
    EXPECT_NE(SE::SoundEngine::PostEvent(sound.eventID, kObj), 0u);

    // The path advances a tick per audio frame. Balance per frame, from -1
    // (all left) to 1 (all right).
    const uint32_t crossingFrames = SeMsToBufferTicks(kCrossingMs);
    std::vector<double> balances;
    for (uint32_t f = 0; f <= crossingFrames + kLookEvery; ++f) {
        const Sides sides = MixSides();
        ASSERT_GT(sides.left + sides.right, 0) << "frame " << f;
        balances.push_back(double(sides.right - sides.left) / double(sides.right + sides.left));
    }
    EXPECT_LT(balances[kLookEvery], -kOneSide);
    EXPECT_NEAR(balances[crossingFrames / 2], 0.0, kEvenBalance);
    EXPECT_GT(balances.back(), kOneSide);
    for (uint32_t f = kLookEvery; f < balances.size(); f += kLookEvery)
        EXPECT_GE(balances[f], balances[f - kLookEvery] - kSlack) << "frame " << f;
    StopAndRelease({sound.sourceID});
}

// A positioned sound whose priority follows its distance: the offset is
// scaled by the distance over the attenuation's reach, and taken whole
// beyond it. An object attached to a listener sounds 0.001 in front of
// that listener, facing it, at distance 0.
TEST_F(SeEventSoundsBankTest, APositionedSoundsPriorityFollowsItsDistanceAndAListenerAttachedObjectSitsBeforeIt)
{
    constexpr uint32_t kAttenuation = 0x5A50;
    constexpr float kReach = 40.0f;
    constexpr float kPriority = 50.0f;
    constexpr float kOffset = -20.0f;
    constexpr uint32_t kListener = 0;
    constexpr float kAttachedAhead = 0.001f;
    // The lower engine takes a voice's position anew every 8th frame.
    constexpr uint32_t kPositionFrames = 8;
    romwriter::SoundAttenuation attenuation;
    attenuation.id = kAttenuation;
    attenuation.uses[romwriter::SoundAttenuation::kDry] = 0;
    attenuation.curves = {{romwriter::SoundAttenuation::kScalingNone, {{0.0f, 0.0f}, {kReach, -30.0f}}}};
    romwriter::EventSound sound = EventOf(0, romwriter::kCodecPluginPCM);
    romwriter::SoundNodeBlock block;
    block.positioning = romwriter::SoundNodeBlock::k3D;
    block.type3D = romwriter::SoundNodeBlock::kGameDefined;
    block.spatialized = true;
    block.dynamic = true;
    block.attenuationID = kAttenuation;
    block.priorityOverride = true;
    block.priorityDistFactor = true;
    block.props = {{romwriter::kPropLoop, romwriter::kLoopForever},
                   {uint8_t(SePropID_Priority), std::bit_cast<uint32_t>(kPriority)},
                   {uint8_t(SePropID_PriorityDistanceOffset), std::bit_cast<uint32_t>(kOffset)}};
    ASSERT_EQ(Load(OneSoundBank(sound, block, {attenuation})), SE_Success);
    HandOver(kCodecPCM, sound.sourceID, PcmMedia());
    ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
    const auto placeAt = [this](float distance, uint32_t listener) {
        const SeSoundPosition ahead = {{0.0f, 0.0f, distance}, {0.0f, 0.0f, -1.0f}};
        EXPECT_EQ(SE::SoundEngine::SetPosition(kObj, ahead, listener), SE_Success);
        for (uint32_t f = 0; f < kPositionFrames; ++f)
            MixFrame();
    };
    placeAt(kReach, kOwnPosition);
    EXPECT_NE(SE::SoundEngine::PostEvent(sound.eventID, kObj), 0u);
    MixFrame();
    ASSERT_EQ(CSeURenderer::m_listCtxs.Length(), 1u);
    const CSePBI* pbi = CSeURenderer::m_listCtxs.First();
    struct Case {
        float distance;
        float priority;
    };
    const Case cases[] = {{10.0f, 45.0f}, {20.0f, 40.0f}, {0.0f, kPriority}, {kReach, 30.0f}, {60.0f, 30.0f}};
    for (const Case& c : cases) {
        placeAt(c.distance, kOwnPosition);
        EXPECT_NEAR(pbi->m_PriorityInfoCurrent.currentPriority.priority, c.priority, 1e-4f) << c.distance << " m";
    }

    const SeListenerPosition listener = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {3.0f, 4.0f, 5.0f}};
    ASSERT_EQ(SE::SoundEngine::SetListenerPosition(listener, kListener), SE_Success);
    placeAt(60.0f, kListener);
    const SePositionKeeper& placed = pbi->m_LastComputedPosition;
    ASSERT_EQ(placed.m_uNumPos, 1u);
    EXPECT_EQ(placed.m_iListenerIdx, int(kListener));
    EXPECT_NEAR(placed.m_aPos[0].Position.X, 3.0f + kAttachedAhead, 1e-6f);
    EXPECT_FLOAT_EQ(placed.m_aPos[0].Position.Y, 4.0f);
    EXPECT_FLOAT_EQ(placed.m_aPos[0].Position.Z, 5.0f);
    EXPECT_FLOAT_EQ(placed.m_aPos[0].Orientation.X, -1.0f);
    // Attached to its listener it is at distance 0: no share of the offset.
    EXPECT_FLOAT_EQ(pbi->m_PriorityInfoCurrent.currentPriority.priority, kPriority);
    StopAndRelease({sound.sourceID});
}

// The sound's voice limit holds over every post: voices over it stop the
// oldest, so the mix never adds more than the limit of the same tone.
TEST_F(SeEventSoundsBankTest, TheVoiceLimitCapsHowManyPlayAtOnce)
{
    constexpr uint32_t kPosts = 3;
    struct Case {
        uint16_t limit;
        uint32_t heard;
    };
    const Case cases[] = {{0, kPosts}, {2, 2}, {1, 1}};
    double single = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit);
        romwriter::EventSound sound = EventOf(0, romwriter::kCodecPluginPCM);
        sound.maxInstances = c.limit;
        ASSERT_EQ(Load(romwriter::EventSoundsBank(kBank, kMasterBus, kMixer, {sound})), SE_Success);
        HandOver(kCodecPCM, sound.sourceID, PcmMedia());
        ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
        MixFrame();
        if (single == 0.0) {
            SE::SoundEngine::PostEvent(sound.eventID, kObj);
            single = Listen();
            SE::SoundEngine::StopAll(kObj);
            Listen();
        }
        for (uint32_t i = 0; i < kPosts; ++i)
            EXPECT_NE(SE::SoundEngine::PostEvent(sound.eventID, kObj), 0u);
        MixFrame();
        EXPECT_NEAR(double(Listen()) / single, double(c.heard), 0.05);
        StopAndRelease({sound.sourceID});
        UnloadAll();
    }
}

// An event with variants plays one of them at random each time, never the
// same one twice running: two variants of different levels alternate.
TEST_F(SeEventSoundsBankTest, AnEventWithVariantsNeverPlaysTheSameOneTwiceRunning)
{
    constexpr uint32_t kPlays = 6;
    constexpr float kQuietLevel = kToneLevel / 4;
    romwriter::EventSound sound = EventOf(0, romwriter::kCodecPluginPCM);
    sound.randomID = 0x5A60;
    sound.variants = {{0x5A61, 0x5A62}};
    ASSERT_EQ(Load(romwriter::EventSoundsBank(kBank, kMasterBus, kMixer, {sound})), SE_Success);
    HandOver(kCodecPCM, sound.sourceID, PcmMedia());
    HandOver(kCodecPCM, sound.variants[0].sourceID, romwriter::PcmWave(SE_CORE_SAMPLERATE, Tone(kQuietLevel)));
    ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
    MixFrame();
    std::vector<bool> loud;
    for (uint32_t i = 0; i < kPlays; ++i) {
        EXPECT_NE(SE::SoundEngine::PostEvent(sound.eventID, kObj), 0u);
        const int16_t peak = Listen();
        EXPECT_GT(peak, 0) << "play " << i;
        loud.push_back(peak > (kToneLevel + kQuietLevel) / 4);
        SE::SoundEngine::StopAll(kObj);
        Listen();
    }
    for (uint32_t i = 1; i < kPlays; ++i)
        EXPECT_NE(loud[i], loud[i - 1]) << "play " << i;
    StopAndRelease({sound.sourceID, sound.variants[0].sourceID});
}

} // namespace

} // namespace SeEventSoundsBankTest_cpp
