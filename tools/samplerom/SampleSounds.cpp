#include "SampleSounds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "Gamelogic/Sample/SampleSoundLayout.h"
#include "host/dspadpcm.h"
#include "support/writer/AudioBankWriter.h"
#include "support/writer/AudioMediaWriter.h"
#include "support/writer/ResourceLibraryWriter.h"
#include "support/writer/SoundBankWriter.h"
#include "support/writer/StreamsWriter.h"

namespace samplesound {

namespace {

using namespace romwriter;

// The DSP's output rate: the media play at it unchanged.
constexpr uint32_t kRate = 32728;
constexpr float kTwoPi = 6.2831853f;
// Every sound here plays where its object is (a 3D sound).
constexpr uint32_t kEventPositioned = 0x10;
// Radii of the street's events: the statue is heard down the street, the
// crates a little further.
constexpr float kStatueRadius = 30.0f;
constexpr float kCrateRadius = 40.0f;
// Names of the sound engine's objects in the banks: the master bus, and
// the suffixes of a bank's actor-mixer and of an event's play action.
constexpr const char* kMasterBus = "SampleMasterBus";
constexpr const char* kMixerSuffix = "Mixer";
constexpr const char* kPlaySuffix = "Play";
constexpr const char* kAttenuationSuffix = "Falloff";
constexpr const char* kRandomSuffix = "Random";
// How a positioned sound falls off over its radius: {share of the radius,
// dB}. Gently near its object, to silence at the edge.
constexpr std::pair<float, float> kFalloff[] = {{0.0f, 0.0f}, {0.25f, -6.0f}, {0.6f, -18.0f}, {1.0f, -40.0f}};
// The crates' thuds: at most this many at once.
constexpr uint16_t kImpactVoices = 2;
// A streamed sound's sample holds this much of its start, which it plays
// while its stream reads on: more than the stream's nominal buffering (the
// engine's streaming device asks for at least 750 ms), so the sound waits
// for no read before it starts, and far more than its reads take.
constexpr float kPrefetchSeconds = 1.0f;
// The sample's flag for a prefetched start, and the suffix of the name
// whose hash is its streamed file's id.
constexpr uint32_t kSampleFlagPrefetch = 0x1;
constexpr const char* kStreamSuffix = "Stream";

uint32_t Samples(float seconds)
{
    return uint32_t(seconds * float(kRate));
}

float Time(uint32_t n)
{
    return float(n) / float(kRate);
}

int16_t Clamp16(float value)
{
    return int16_t(std::clamp(value, -32768.0f, 32767.0f));
}

// A fixed pseudo-random sequence in [-1, 1): the same bytes on every build.
class Noise {
public:
    float Next()
    {
        mState = mState * 1664525u + 1013904223u;
        return float(mState >> 8) / float(1u << 23) - 1.0f;
    }

private:
    uint32_t mState = 0x5EED;
};

// The sway's hum: 110 Hz with its octave, swelling once per loop. The loop
// holds whole cycles of each, so it joins without a click.
std::vector<int16_t> Hum()
{
    constexpr float kSeconds = 0.5f;
    constexpr float kFundamental = 110.0f;
    constexpr float kLevel = 2500.0f;
    const uint32_t count = Samples(kSeconds);
    std::vector<int16_t> out(count);
    for (uint32_t n = 0; n < count; ++n) {
        const float t = Time(n);
        const float swell = 0.75f + 0.25f * std::cos(kTwoPi * t / kSeconds);
        const float tone = std::sin(kTwoPi * kFundamental * t) + 0.5f * std::sin(kTwoPi * 2.0f * kFundamental * t);
        out[n] = Clamp16(kLevel * swell * tone);
    }
    return out;
}

// The bow's chime: two bell partials dying away.
std::vector<int16_t> Chime()
{
    constexpr float kSeconds = 0.9f;
    constexpr float kDecay = 0.3f;
    constexpr float kLevel = 9000.0f;
    std::vector<int16_t> out(Samples(kSeconds));
    for (uint32_t n = 0; n < out.size(); ++n) {
        const float t = Time(n);
        const float tone = 0.7f * std::sin(kTwoPi * 660.0f * t) + 0.3f * std::sin(kTwoPi * 990.0f * t);
        out[n] = Clamp16(kLevel * std::exp(-t / kDecay) * tone);
    }
    return out;
}

// The street's bells: a peal of four strikes, each a bell of three
// partials dying away, the last one ringing out.
std::vector<int16_t> Bells()
{
    constexpr float kSeconds = 3.0f;
    constexpr float kDecay = 0.5f;
    constexpr float kLevel = 4000.0f;
    std::vector<int16_t> out(Samples(kSeconds));
    for (uint32_t n = 0; n < out.size(); ++n) {
        const float t = Time(n);
        float value = 0.0f;
        for (size_t strike = 0; strike < std::size(kBellPitches); ++strike) {
            const float since = t - float(strike) * kBellStrikeInterval;
            if (since < 0.0f)
                break;
            const float f = kBellPitches[strike];
            const float tone = 0.6f * std::sin(kTwoPi * f * since) +
                               0.25f * std::sin(kTwoPi * kBellOvertone * f * since) +
                               0.15f * std::sin(kTwoPi * 3.0f * f * since);
            value += std::exp(-since / kDecay) * tone;
        }
        out[n] = Clamp16(kLevel * value);
    }
    return out;
}

// A blow: a low tone falling in pitch under a burst of noise, both dying
// fast. A crate's thud, a landing, or (short and bright) a step.
struct Blow {
    float seconds;
    float pitch; // Hz at the start; it falls by half over the blow
    float decay; // seconds to fall by e
    float level;
    float noise; // share of noise
};

std::vector<int16_t> Struck(const Blow& blow)
{
    Noise noise;
    std::vector<int16_t> out(Samples(blow.seconds));
    float phase = 0.0f;
    for (uint32_t n = 0; n < out.size(); ++n) {
        const float t = Time(n);
        const float pitch = blow.pitch * (1.0f - 0.5f * t / blow.seconds);
        phase += kTwoPi * pitch / float(kRate);
        const float body = (1.0f - blow.noise) * std::sin(phase) + blow.noise * noise.Next();
        out[n] = Clamp16(blow.level * std::exp(-t / blow.decay) * body);
    }
    return out;
}

// A music segment: a chord held for its bars, struck again on each beat
// so the bars can be heard.
struct Chord {
    float root; // Hz; a fifth and an octave sound above it
    float level;
    uint32_t bars;
};

uint32_t BarSamples()
{
    return Samples(float(romwriter::LevelMusic::kMsPerMinute / 1000.0) * kMusicBeatsPerBar / kMusicTempo);
}

std::vector<int16_t> Played(const Chord& chord)
{
    constexpr float kBeatDecay = 0.4f;
    constexpr float kFloor = 0.5f;
    const uint32_t beat = BarSamples() / kMusicBeatsPerBar;
    std::vector<int16_t> out(size_t{chord.bars} * BarSamples());
    for (uint32_t n = 0; n < out.size(); ++n) {
        const float t = Time(n);
        const float sinceBeat = Time(n % beat);
        const float swell = kFloor + (1.0f - kFloor) * std::exp(-sinceBeat / kBeatDecay);
        const float tone = 0.5f * std::sin(kTwoPi * chord.root * t) + 0.3f * std::sin(kTwoPi * 1.5f * chord.root * t) +
                           0.2f * std::sin(kTwoPi * 2.0f * chord.root * t);
        out[n] = Clamp16(chord.level * swell * tone);
    }
    return out;
}

bool IsMusic(const Sound& sound)
{
    return sound.musicState != nullptr;
}

Bytes MusicBankImage(NameCrcFn crc, const char* bank, const std::vector<Sound>& sounds)
{
    const std::string name = bank;
    romwriter::LevelMusic music;
    music.masterBusID = crc(kMasterBus);
    music.switchID = crc((name + "Switch").c_str());
    music.stateGroupID = crc(kMusicStateGroup);
    music.eventID = crc(kMusicEvent);
    music.actionID = crc((std::string(kMusicEvent) + kPlaySuffix).c_str());
    music.tempo = kMusicTempo;
    music.beatsPerBar = uint8_t(kMusicBeatsPerBar);
    for (const Sound& sound : sounds) {
        const std::string state = sound.musicState;
        if (music.parts.empty() || music.parts.back().stateID != crc(sound.musicState))
            music.parts.push_back({crc(sound.musicState), crc((state + "Playlist").c_str()), {}});
        const std::string sample = sound.sample;
        music.parts.back().segments.push_back(
            {crc((sample + "Segment").c_str()), crc((sample + "Track").c_str()), crc(sound.sample), sound.bars});
    }
    return LevelMusicBank(crc(bank), music);
}

uint32_t StreamFileID(NameCrcFn crc, const Sound& sound)
{
    return crc((std::string(sound.sample) + kStreamSuffix).c_str());
}

// Where a WAVE image's audio data begins: after its "data" chunk's header.
size_t DataOffset(const Bytes& wave)
{
    constexpr size_t kRiffHeader = 12;
    constexpr size_t kChunkHeader = 8;
    size_t at = kRiffHeader;
    while (at + kChunkHeader <= wave.size()) {
        const uint32_t size = uint32_t(wave[at + 4]) | uint32_t(wave[at + 5]) << 8 | uint32_t(wave[at + 6]) << 16 |
                              uint32_t(wave[at + 7]) << 24;
        if (std::equal(wave.begin() + long(at), wave.begin() + long(at) + 4, "data"))
            return at + kChunkHeader;
        at += kChunkHeader + size + (size & 1);
    }
    return wave.size();
}

// What the sample of a sound holds: a streamed sound's start, its header
// and kPrefetchSeconds of its 16-bit samples; another sound's whole media.
Bytes SampleMedia(const Sound& sound)
{
    if (!sound.streamed)
        return sound.media;
    const size_t size =
        std::min(sound.media.size(), DataOffset(sound.media) + Samples(kPrefetchSeconds) * sizeof(int16_t));
    return Bytes(sound.media.begin(), sound.media.begin() + long(size));
}

AdpcmFrames Adpcm(const std::vector<int16_t>& samples)
{
    const host::DspAdpcmEncoding encoding = host::EncodeDspAdpcm(samples.data(), samples.size());
    AdpcmFrames frames;
    std::copy(std::begin(encoding.coef), std::end(encoding.coef), frames.coef.begin());
    frames.frames = encoding.bytes;
    frames.samples = uint32_t(samples.size());
    return frames;
}

} // namespace

std::vector<Sound> StreetSounds()
{
    constexpr float kMarkerSeconds = 0.35f;
    WaveOptions loop;
    loop.loop = true;
    WaveOptions marked;
    marked.markers = {{Samples(kMarkerSeconds), kBowMarker}};
    const Blow thud = {0.3f, 70.0f, 0.07f, 14000.0f, 0.3f};
    return {{kSwayEvent, "StatueHum", kStatueRadius, PcmWave(kRate, Hum(), loop), kCodecPluginPCM, loop.loop},
            {kBowEvent, "StatueChime", kStatueRadius, AdpcmWave(kRate, Adpcm(Chime()), marked), kCodecPluginADPCM},
            {kImpactEvent, "CrateThud", kCrateRadius, PcmWave(kRate, Struck(thud)), kCodecPluginPCM, false,
             kImpactVoices},
            {kBellsEvent, "StreetBells", kStatueRadius, PcmWave(kRate, Bells()), kCodecPluginPCM, false, 0, false,
             nullptr, 0, true}};
}

std::vector<Sound> HeroSounds()
{
    // The second step is a little lower and duller than the first.
    const Blow step = {0.08f, 400.0f, 0.015f, 6000.0f, 0.8f};
    const Blow otherStep = {0.08f, 320.0f, 0.02f, 6000.0f, 0.7f};
    const Blow landing = {0.25f, 90.0f, 0.06f, 10000.0f, 0.4f};
    return {{kFootstepEvent, "HeroStep", 0.0f, AdpcmWave(kRate, Adpcm(Struck(step))), kCodecPluginADPCM},
            {kFootstepEvent, "HeroStepOther", 0.0f, AdpcmWave(kRate, Adpcm(Struck(otherStep))), kCodecPluginADPCM,
             false, 0, true},
            {kLandingEvent, "HeroLand", 0.0f, PcmWave(kRate, Struck(landing)), kCodecPluginPCM}};
}

std::vector<Sound> MusicSounds()
{
    const Chord exploreA = {220.0f, 3500.0f, 1};
    const Chord exploreB = {196.0f, 3500.0f, 1};
    const Chord combat = {330.0f, 12000.0f, 1};
    std::vector<Sound> music = {
        {kMusicEvent, "MusicExploreA", 0.0f, PcmWave(kRate, Played(exploreA)), kCodecPluginPCM, false, 0, false,
         kExploreState, exploreA.bars},
        {kMusicEvent, "MusicExploreB", 0.0f, PcmWave(kRate, Played(exploreB)), kCodecPluginPCM, false, 0, true,
         kExploreState, exploreB.bars},
        {kMusicEvent, "MusicCombat", 0.0f, PcmWave(kRate, Played(combat)), kCodecPluginPCM, false, 0, true,
         kCombatState, combat.bars}};
    return music;
}

std::vector<ChunkWriter> Libraries(NameCrcFn crc, const char* bank, const std::vector<Sound>& sounds,
                                   const std::vector<uint32_t>& offsets)
{
    ResourceLibrary samples;
    samples.chunkType = kChunkAudioSampleLibrary;
    AudioBank events;
    events.bankId = crc(bank);
    for (size_t i = 0; i < sounds.size(); ++i) {
        const Sound& sound = sounds[i];
        ResourceRecord sample =
            sound.streamed
                ? AudioSampleRecord(crc(sound.sample), sound.sample, StreamFileID(crc, sound),
                                    uint32_t(SampleMedia(sound).size()), -1, kSampleFlagPrefetch)
                : AudioSampleRecord(crc(sound.sample), sound.sample, uint32_t(i), uint32_t(sound.media.size()));
        sample.header.discardableOffset = i < offsets.size() ? offsets[i] : 0;
        samples.records.push_back(sample);
        // The event names every sample it may play, so all are loaded with it.
        if (sound.variant && !events.events.empty()) {
            events.events.back().samples.push_back(crc(sound.sample));
            continue;
        }
        events.events.push_back(
            AudioEventRecord{crc(sound.event), kEventPositioned, sound.radius, 0, {crc(sound.sample)}});
    }
    ResourceRecord record;
    record.header.nameCRC = crc(bank);
    record.header.type = kResourceTypeAudioBank;
    record.header.name = bank;
    events.image = BankImage(crc, bank, sounds);
    record.classData = AudioBankClassData(events);
    ResourceLibrary banks;
    banks.chunkType = kChunkAudioBankLibrary;
    banks.records = {record};
    return {ResourceLibraryChunk(samples), ResourceLibraryChunk(banks)};
}

Bytes BankImage(NameCrcFn crc, const char* bank, const std::vector<Sound>& sounds)
{
    if (!sounds.empty() && IsMusic(sounds.front()))
        return MusicBankImage(crc, bank, sounds);
    std::vector<EventSound> played;
    std::vector<SoundAttenuation> attenuations;
    for (const Sound& sound : sounds) {
        // The sound's node and its media both go by the sample's name: the
        // engine hands the media over under that id.
        const uint32_t sample = crc(sound.sample);
        if (sound.variant) {
            if (!played.empty())
                played.back().variants.push_back({sample, sample});
            continue;
        }
        const std::string event = sound.event;
        EventSound eventSound = {crc(sound.event), crc((event + kPlaySuffix).c_str()), sample, sound.codecPlugin,
                                 sample};
        // An event heard everywhere plays in the middle; the others where
        // their object is, falling off over their radius.
        eventSound.positioned = sound.radius > 0.0f;
        eventSound.looping = sound.loops;
        eventSound.maxInstances = sound.voiceLimit;
        eventSound.randomID = crc((event + kRandomSuffix).c_str());
        eventSound.streamFileID = sound.streamed ? StreamFileID(crc, sound) : 0;
        if (eventSound.positioned) {
            SoundAttenuation falloff;
            falloff.id = crc((std::string(sound.sample) + kAttenuationSuffix).c_str());
            falloff.uses[SoundAttenuation::kDry] = 0;
            falloff.curves.emplace_back();
            for (const auto& [share, db] : kFalloff)
                falloff.curves.back().points.push_back({share * sound.radius, db});
            eventSound.attenuationID = falloff.id;
            attenuations.push_back(falloff);
        }
        played.push_back(eventSound);
    }
    // Every bank names the one master bus; the bank loaded second shares it.
    return EventSoundsBank(crc(bank), crc(kMasterBus), crc((std::string(bank) + kMixerSuffix).c_str()), played,
                           attenuations);
}

std::vector<ChunkWriter> DataRecords(const std::vector<Sound>& sounds)
{
    std::vector<ChunkWriter> records;
    for (const Sound& sound : sounds)
        records.push_back(AudioSampleDataRecord(SampleMedia(sound)));
    return records;
}

Bytes StreamedAudioFile(NameCrcFn crc, uint32_t package, uint32_t language, const std::vector<Sound>& sounds)
{
    // The ROM's one language is the map's first slot.
    constexpr uint32_t kFirstLanguageMask = 1;
    StreamsPackageTable table;
    table.package = package;
    for (const Sound& sound : sounds)
        if (sound.streamed)
            table.files.push_back({StreamFileID(crc, sound), false, {}, 0, sound.media});
    if (table.files.empty())
        return {};
    romwriter::StreamsFile file;
    file.languages = {language};
    file.headers = {{kFirstLanguageMask, {table}}};
    return BuildStreamsFile(file);
}

void ReferenceEvents(NameCrcFn crc, const std::vector<Sound>& sounds, ChunkWriter& references)
{
    for (const Sound& sound : sounds)
        if (!sound.variant)
            references.U32(kResourceTypeAudioEvent).U32(crc(sound.event));
}

} // namespace samplesound
