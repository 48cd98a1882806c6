// The music track: its bank payload (sources, clips, automation, the
// random/sequence type and look-ahead), partial reloads, the clips it
// keeps or drops, and the sub-track each play chooses.
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "../SeAudiolib/SeEngineFixture.h"
#include "SeMusicTestSupport.h"
#include "SoundEngine/SeAudiolib/CSeInterpolation.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"
#include "SoundEngine/SeMusicEngine/CSeClipAutomation.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSource.h"

namespace CSeMusicTrackTest_cpp {

namespace {

constexpr SeUniqueID kTrack = 0xC00;
constexpr SeUniqueID kCodecSource = SeTrackPayload::kCodecSource;
constexpr SeUniqueID kGeneratedSource = SeTrackPayload::kGeneratedSource;

using Clip = SeTrackPayload::Clip;

// The track of these tests.
struct TrackPayload : SeTrackPayload {
    TrackPayload() { id = kTrack; }
};

class CSeMusicTrackTest : public SeEngineTest {
protected:
    // gtest's fatal assertions need a void function, so a failed Create is only recorded here and
    // the pointer is still returned. The track goes to mObjects, and the tests do not release it
    // themselves.
    CSeMusicTrack* MakeTrack()
    {
        CSeMusicTrack* track = CSeMusicTrack::Create(kTrack);
        EXPECT_NE(track, nullptr);
        mObjects.push_back(track);
        return track;
    }

    // The serialised bytes live just until the call returns. With partial true the payload is
    // loaded over what the track already holds.
    static SERESULT Load(CSeMusicTrack* track, const TrackPayload& payload, bool partial = false)
    {
        const std::vector<uint8_t> bytes = payload.Bytes();
        return track->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, partial);
    }
};

TEST_F(CSeMusicTrackTest, PayloadSourcesClipsAndLookAhead)
{
    CSeMusicTrack* track = MakeTrack();
    // The first sequence pick from this value is sub-track 0, as SubTrackSelection shows, so
    // 0xFFFF stands one 16-bit step before index 0.
    EXPECT_EQ(track->m_SequenceIndex, 0xFFFF);
    TrackPayload payload;
    // The fields are sub-track, source, play position, begin trim, end trim and source duration,
    // with the times in milliseconds.
    payload.clips = {{0, kCodecSource, 1000.0, 0.0, 0.0, 500.0}, {1, kCodecSource, 0.0, 250.0, -100.0, 1000.0}};
    payload.subTracks = 2;
    payload.rsType = SeMusicTrackRanSeqType_Sequence;
    ASSERT_EQ(Load(track, payload), SE_Success);
    ASSERT_EQ(track->NumSources(), 2u);
    ASSERT_NE(track->Source(kCodecSource), nullptr);
    EXPECT_TRUE(track->Source(kCodecSource)->GetSrcTypeInfo().mediaInfo.bHasSource);
    EXPECT_TRUE(track->HasBankSource());
    EXPECT_EQ(track->Source(kGeneratedSource)->GetSourceID(), kGeneratedSource);
    EXPECT_FALSE(track->Source(kGeneratedSource)->GetSrcTypeInfo().mediaInfo.bHasSource);
    EXPECT_EQ(track->m_uNumSubTrack, 2u);
    EXPECT_EQ(track->m_eRSType, SeMusicTrackRanSeqType_Sequence);
    // 100 ms, the ratio 1.
    EXPECT_EQ(track->m_iLookAheadTime, 3273);
    // The look-ahead reaches each source, the generated one included: 100 ms at 32.728 samples is
    // 3272.8, rounded to 3273.
    EXPECT_EQ(track->Source(kCodecSource)->m_uStreamingLookAhead, 3273u);
    EXPECT_EQ(track->Source(kGeneratedSource)->m_uStreamingLookAhead, 3273u);
    ASSERT_EQ(track->m_arTrackPlaylist.Length(), 2u);
    const SeTrackSrc& first = track->m_arTrackPlaylist[0];
    EXPECT_EQ(first.uClipStartPosition, 32728u);
    EXPECT_EQ(first.uClipDuration, 16364u);
    EXPECT_EQ(first.uSrcDuration, 16364u);
    EXPECT_EQ(first.iSourceTrimOffset, 0);
    const SeTrackSrc& second = track->m_arTrackPlaylist[1];
    EXPECT_EQ(second.uSubTrackIndex, 1u);
    // The begin trim delays the audible start: 0 + 250 ms is 8182 samples. What remains is 1000 -
    // 250 - 100 = 650 ms, or 21273 samples, and playback enters the source 8182 samples in.
    EXPECT_EQ(second.uClipStartPosition, 8182u);
    EXPECT_EQ(second.uClipDuration, 21273u);
    EXPECT_EQ(second.iSourceTrimOffset, 8182);
}

// Trims wrap into the source; clips with no audible length, or with a
// source of no length, are dropped.
TEST_F(CSeMusicTrackTest, ClipTrimsWrapAndEmptyClipsAreDropped)
{
    CSeMusicTrack* track = MakeTrack();
    struct Case {
        Clip clip;
        bool kept;
        int32_t trimOffset;
    };
    // The length is source duration - begin trim + end trim. Case one leaves 1000 - 1500 + 1000 =
    // 500 ms, and its begin trim of 1500 ms wraps to 500 ms, 16364 samples. In case two -250 ms
    // wraps to 750 ms, 24546 samples. The next two come to exactly 0 ms, which already counts as
    // empty.
    const Case cases[] = {
        {{0, kCodecSource, 0.0, 1500.0, 1000.0, 1000.0}, true, 16364},
        {{0, kCodecSource, 2000.0, -250.0, 0.0, 1000.0}, true, 24546},
        {{0, kCodecSource, 0.0, 500.0, -500.0, 1000.0}, false, 0},
        {{0, kCodecSource, 0.0, 0.0, -1000.0, 1000.0}, false, 0},
        // A source that rounds to 0 samples but a positive clip.
        {{0, kCodecSource, 0.0, 0.0, 50.0, 0.01}, false, 0},
    };
    for (const Case& c : cases) {
        const SeTrackSrcInfo info{c.clip.subTrack,  c.clip.source,  c.clip.playAt,
                                  c.clip.beginTrim, c.clip.endTrim, c.clip.srcDuration};
        // Kept clips pile up in the same track, so each case is measured against the length just
        // before it. Dropping a clip is not an error: the call still returns SE_Success.
        const uint32_t before = track->m_arTrackPlaylist.Length();
        EXPECT_EQ(track->AddPlaylistItem(info), SE_Success);
        ASSERT_EQ(track->m_arTrackPlaylist.Length(), before + (c.kept ? 1 : 0)) << c.clip.beginTrim;
        if (c.kept) {
            EXPECT_EQ(track->m_arTrackPlaylist[before].iSourceTrimOffset, c.trimOffset) << c.clip.beginTrim;
        }
    }
}

// A partial reload reads sources, clips and automation again and keeps the
// random/sequence type and look-ahead of the first load.
TEST_F(CSeMusicTrackTest, PartialReloadKeepsTypeAndLookAhead)
{
    CSeMusicTrack* track = MakeTrack();
    TrackPayload payload;
    payload.clips = {{0, kCodecSource, 0.0, 0.0, 0.0, 500.0}};
    payload.rsType = SeMusicTrackRanSeqType_Random;
    ASSERT_EQ(Load(track, payload), SE_Success);
    TrackPayload again;
    again.codecSources = {kCodecSource, 0x79};
    again.clips = {{0, 0x79, 0.0, 0.0, 0.0, 500.0}, {1, 0x79, 500.0, 0.0, 0.0, 500.0}};
    again.subTracks = 2;
    // Type and look-ahead both differ from the first load, so a partial reload that took them over
    // would show below.
    again.rsType = SeMusicTrackRanSeqType_Sequence;
    again.lookAheadMs = 0;
    ASSERT_EQ(Load(track, again, true), SE_Success);
    EXPECT_EQ(track->m_eRSType, SeMusicTrackRanSeqType_Random);
    EXPECT_EQ(track->m_iLookAheadTime, 3273);
    // These are kCodecSource, kGeneratedSource and 0x79: a source the track already holds is not
    // added twice.
    EXPECT_EQ(track->NumSources(), 3u);
    // The two new clips replace the old one; appending them would give 3.
    EXPECT_EQ(track->m_arTrackPlaylist.Length(), 2u);
    EXPECT_EQ(track->m_uNumSubTrack, 2u);
    // A reload without clips keeps the clips.
    TrackPayload noClips;
    ASSERT_EQ(Load(track, noClips, true), SE_Success);
    EXPECT_EQ(track->m_arTrackPlaylist.Length(), 2u);
}

TEST_F(CSeMusicTrackTest, SubTrackSelection)
{
    CSeMusicTrack* track = MakeTrack();
    track->m_uNumSubTrack = 3;
    track->m_eRSType = SeMusicTrackRanSeqType_Sequence;
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 1};
    std::vector<uint16_t> chosen;
    for (size_t i = 0; i < expected.size(); ++i)
        chosen.push_back(track->GetNextRS());
    EXPECT_EQ(chosen, expected);
    track->m_eRSType = SeMusicTrackRanSeqType_Random;
    // The generator state is global, and setting it makes the pick predictable: 11 * 214013 +
    // 2531011 = 4885154, shifted right by 16 gives 74, and 74 % 3 picks sub-track 2.
    SERANDOM::g_uiRandom = 11;
    const uint32_t draw = ((11u * 214013 + 2531011) >> 16) & 0x7FFF;
    EXPECT_EQ(track->GetNextRS(), draw % 3);
    EXPECT_EQ(SERANDOM::g_uiRandom, 11u * 214013 + 2531011);
    track->m_uNumSubTrack = 0;
    // The type is still random here, so a count of 0 must be handled before a remainder is taken.
    EXPECT_EQ(track->GetNextRS(), 0);
    track->m_eRSType = SeMusicTrackRanSeqType_Normal;
    EXPECT_EQ(track->GetNextRS(), 0);
}

// Automation inputs become samples; volume curves beyond the table's range
// are held at its ends.
TEST_F(CSeMusicTrackTest, ClipAutomationCurves)
{
    CSeMusicTrack* track = MakeTrack();
    TrackPayload payload;
    // Each point starts with a time in seconds and a value. The third entry has no points and is
    // left out, so two of the three curves remain.
    payload.automation = {{0, AutomationType_Volume, {{0.0f, 0.0f, 4}, {0.5f, 500.0f, 4}, {1.0f, -500.0f, 4}}},
                          {1, AutomationType_LPF, {{0.0f, 10.0f, 4}, {1.0f, 30.0f, 4}}},
                          {2, AutomationType_FadeIn, {}}};
    ASSERT_EQ(Load(track, payload), SE_Success);
    ASSERT_EQ(track->m_arClipAutomation.Length(), 2u);
    const CSeClipAutomation& volume = *track->m_arClipAutomation[0];
    EXPECT_EQ(volume.m_tableAutomation.m_pArrayGraphPoints[1].From, 16364.0f);
    // Values beyond the table's range are held at its ends.
    const CSeInterpolationTable& table = g_Interpol.m_tableLinearMutingTodBMuting96;
    EXPECT_EQ(volume.m_tableAutomation.Convert(16364.0f), table.Entry(static_cast<uint16_t>(table.Size() - 1)));
    EXPECT_EQ(volume.m_tableAutomation.Convert(32728.0f), table.Entry(0));
    const CSeClipAutomation& lpf = *track->m_arClipAutomation[1];
    EXPECT_EQ(lpf.m_eAutoType, AutomationType_LPF);
    // Filter values do not go through the volume table: halfway between 10 and 30 gives a plain
    // 20.
    EXPECT_EQ(lpf.m_tableAutomation.Convert(16364.0f), 20.0f);
}

TEST_F(CSeMusicTrackTest, TruncatedBodiesFail)
{
    TrackPayload payload;
    payload.clips = {{0, kCodecSource, 0.0, 0.0, 0.0, 500.0}};
    payload.automation = {{0, AutomationType_Volume, {{0.0f, 1.0f, 4}}}};
    const std::vector<uint8_t> bytes = payload.Bytes();
    // Each shorter prefix must fail, from 0 bytes to one byte short of the whole. The clip and the
    // automation are there so that cuts fall inside their records too.
    for (uint32_t size = 0; size < bytes.size(); ++size) {
        // A fresh track each time keeps whatever a failed load has read from reaching the next
        // size. It is not in mObjects, so the loop releases it.
        CSeMusicTrack* track = CSeMusicTrack::Create(kTrack);
        ASSERT_NE(track, nullptr);
        EXPECT_NE(track->SetInitialValues(bytes.data(), size, nullptr, false), SE_Success) << "size " << size;
        track->Release();
    }
}

} // namespace

} // namespace CSeMusicTrackTest_cpp
