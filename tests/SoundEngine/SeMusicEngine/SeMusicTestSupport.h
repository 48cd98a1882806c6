// Bank payloads of music objects as tests describe them, and a music
// container of any category for the hierarchy around segments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../SeAudiolib/SeTestBytes.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeMusicEngine/CSeMusicNode.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTransAware.h"

// The music node part of types 10, 12 and 13.
struct SeMusicNodePart {
    std::vector<SeUniqueID> children;
    // Times are in milliseconds. At the default tempo of 120 a beat lasts 60000 / 120 = 500 ms, so
    // a 4/4 bar is 2000 ms and this grid falls twice a bar, shifted by 250 ms.
    double gridMs = 1000.0;
    double gridOffsetMs = 250.0;
    float tempo = 120.0f;
    uint8_t beatsPerBar = 4;
    uint8_t beatValue = 4;
    bool overrideGrid = true;
    std::vector<CSeStinger> stingers;

    // Builds a fresh record on each call, so a test may change fields between calls without
    // touching records it already took.
    romwriter::SoundMusicNode Record() const
    {
        romwriter::SoundMusicNode node;
        node.children.assign(children.begin(), children.end());
        node.gridMs = gridMs;
        node.gridOffsetMs = gridOffsetMs;
        node.tempo = tempo;
        node.beatsPerBar = beatsPerBar;
        node.beatValue = beatValue;
        node.overrideGrid = overrideGrid;
        // The stinger fields are matched by position, so their order here must follow the record's
        // declaration. The cast keeps only the low 32 bits of the don't-repeat time.
        for (const CSeStinger& s : stingers)
            node.stingers.push_back({s.m_TriggerID, s.m_SegmentID, s.m_SyncPlayAt, s.m_uCueFilterHash,
                                     static_cast<uint32_t>(s.m_DontRepeatTime), s.m_numSegmentLookAhead});
        return node;
    }
    void Write(SeTestBytes& b) const { Record().Write(b); }
};

using SeMusicMarkerDesc = romwriter::SoundMusicSegment::Marker;

// Type 10.
struct SeSegmentPayload {
    SeUniqueID id = 0;
    SeMusicNodePart node;
    double durationMs = 9000.0;
    std::vector<SeMusicMarkerDesc> markers;

    // Returns a new buffer by value. A caller that hands on data() must keep the vector alive
    // meanwhile, as SeMakeSegment does with a named local.
    std::vector<uint8_t> Bytes() const
    {
        return romwriter::SoundMusicSegment{id, node.Record(), durationMs, markers}.Bytes();
    }
};

// A music container of a chosen category that takes any child; it plays
// nothing and makes no context.
class SeTestMusicCntr : public CSeMusicTransAware {
public:
    // Returns null when the allocation fails; only a node that exists is entered in the index.
    static SeTestMusicCntr* Create(SeUniqueID id, uint8_t category)
    {
        auto* node = SeNew<SeTestMusicCntr>(g_DefaultPoolId, id, category);
        if (node)
            node->AddToIndex();
        return node;
    }
    SeTestMusicCntr(SeUniqueID id, uint8_t category) : CSeMusicTransAware(id), m_uCategory(category) {}

    uint8_t NodeCategory() const override { return m_uCategory; }
    SERESULT Play(const SePBIParams&) override { return SE_NotImplemented; }
    // Accepts whatever it is given without looking at it, null included, so a test can build
    // hierarchies that a stricter container might refuse.
    SERESULT CanAddChild(CSeParameterNodeBase*) override { return SE_Success; }
    CSeMatrixAwareCtx* CreateContext(CSeMatrixAwareCtx*, CSeRegisteredObj*, UserParams&) override { return nullptr; }

private:
    uint8_t m_uCategory;
};

// A music track's payload (type 11): codec sources in memory, a generated
// source without media, clips, automation, the sub-track type and the
// streaming look-ahead.
struct SeTrackPayload {
    static constexpr SeUniqueID kCodecSource = 0x77;
    static constexpr SeUniqueID kGeneratedSource = 0x78;
    static constexpr uint32_t kCodecPlugin = 0x10001;
    static constexpr uint32_t kSourcePlugin = 0x00650002;
    static constexpr uint32_t kInvalidFile = 0xFFFFFFFF;
    static constexpr uint32_t kCodecSourceSize = 64;

    using Clip = romwriter::SoundMusicTrack::Clip;
    using Automation = romwriter::SoundMusicTrack::Automation;

    SeUniqueID id = 0;
    // Each id becomes one source entry, in this order and with duplicates kept.
    std::vector<SeUniqueID> codecSources = {kCodecSource};
    bool generated = true;
    std::vector<Clip> clips;
    uint32_t subTracks = 1;
    std::vector<Automation> automation;
    uint32_t rsType = SeMusicTrackRanSeqType_Normal;
    int32_t lookAheadMs = 100;

    // Clips, sources and the sub-track count are written as given and not checked against each
    // other, so a test can also describe a track whose clip names a source it lacks.
    std::vector<uint8_t> Bytes() const
    {
        romwriter::SoundMusicTrack track;
        track.id = id;
        for (SeUniqueID source : codecSources)
            track.sources.push_back({kCodecPlugin, source, kInvalidFile, 0, kCodecSourceSize});
        // The generated source comes after the codec ones: by default the list is 0x77, then 0x78.
        // It has media size 0 and carries two bytes of its own, which the codec entries leave at
        // their defaults.
        if (generated)
            track.sources.push_back({kSourcePlugin, kGeneratedSource, kInvalidFile, 0, 0, true, {0xAA, 0x55}});
        track.clips = clips;
        track.subTracks = subTracks;
        track.automation = automation;
        track.rsType = rsType;
        track.lookAheadMs = lookAheadMs;
        return track.Bytes();
    }
};
