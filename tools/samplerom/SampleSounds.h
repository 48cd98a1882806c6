// The sample ROM's sounds: short synthetic media made here (16-bit PCM and
// DSP-ADPCM), one sample and one event for each, written as a sample
// library and a sound bank. The samples' media are discardable data; an
// object that references the events loads them while it is registered.
#pragma once

#include <cstdint>
#include <vector>

#include "support/writer/ChunkWriter.h"

namespace samplesound {

using NameCrcFn = uint32_t (*)(const char*);

// One sound: its event (named as the sample logic posts it), the sample
// the event plays, the event's radius (0: heard everywhere), the media and
// the codec plug-in of the sound engine that decodes them; a looping
// sound plays until it is stopped. A positioned sound (radius above 0)
// falls off over its radius. A sound with a voice limit never plays more
// than that many at once (0: no limit). A variant is another sample of the
// event of the sound before it: each post of the event plays one of them
// at random, never the same one twice running.
struct Sound {
    const char* event;
    const char* sample;
    float radius;
    romwriter::Bytes media;
    uint32_t codecPlugin;
    bool loops = false;
    uint16_t voiceLimit = 0;
    bool variant = false;
    // A segment of the level's music: the value of the music state group
    // it plays under (segments of one value play in order, over and over)
    // and its length in bars of the music's tempo. Every segment is a
    // sample of the one music event.
    const char* musicState = nullptr;
    uint32_t bars = 0;
    // A streamed sound: its media lie in the ROM's streamed-audio file, and
    // the sample holds only their start, which plays at once while the
    // stream reads on (so the sound starts on the frame it is posted).
    bool streamed = false;
};


// The street's, in this order.
enum StreetSound_e : uint32_t { STREET_SWAY, STREET_BOW, STREET_IMPACT, STREET_BELLS, STREET_COUNT };
std::vector<Sound> StreetSounds();
// The hero's: his footstep (two variants) and his landing.
std::vector<Sound> HeroSounds();
// A level's music: exploring plays two segments of a bar each, softly;
// combat one bar, loud and high. A change of state waits for the next bar.
std::vector<Sound> MusicSounds();

// The sample library (each sample's media at the offset given, in the
// sounds' order), then the bank named bank holding one event per sound:
// the samples must be loaded before the bank's events name them. The
// bank's image holds the sound engine's hierarchy: each event plays a
// sound whose media is its sample's, under the bank's actor-mixer on the
// master bus.
std::vector<romwriter::ChunkWriter> Libraries(NameCrcFn crc, const char* bank, const std::vector<Sound>& sounds,
                                              const std::vector<uint32_t>& offsets);
// The sound engine's image of the bank named bank holding the sounds. A
// bank holds either event sounds or a level's music, not both.
romwriter::Bytes BankImage(NameCrcFn crc, const char* bank, const std::vector<Sound>& sounds);
// The samples' discardable data records, in the sounds' order: a streamed
// sound's holds the start of its media.
std::vector<romwriter::ChunkWriter> DataRecords(const std::vector<Sound>& sounds);
// The streamed-audio file ("Data/Streams2.dat") holding the streamed
// sounds' media for the package of that index, under the one language of
// the ROM; empty when no sound is streamed.
romwriter::Bytes StreamedAudioFile(NameCrcFn crc, uint32_t package, uint32_t language,
                                   const std::vector<Sound>& sounds);
// Adds a reference to each sound's event to a reference array.
void ReferenceEvents(NameCrcFn crc, const std::vector<Sound>& sounds, romwriter::ChunkWriter& references);

} // namespace samplesound
