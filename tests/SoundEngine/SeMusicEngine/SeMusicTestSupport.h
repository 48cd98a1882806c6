// Bank payloads of music objects as tests describe them, and a music
// container of any category for the hierarchy around segments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../SeAudiolib/SeNodeBlockWriter.h"
#include "../SeAudiolib/SeTestBytes.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeMusicEngine/CSeMusicNode.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTransAware.h"

// The music node part of types 10, 12 and 13.
struct SeMusicNodePart {
    std::vector<SeUniqueID> children;
    double gridMs = 1000.0;
    double gridOffsetMs = 250.0;
    float tempo = 120.0f;
    uint8_t beatsPerBar = 4;
    uint8_t beatValue = 4;
    bool overrideGrid = true;
    std::vector<CSeStinger> stingers;

    void Write(SeTestBytes& b) const
    {
        b.Raw(SeNodeBlock().Bytes());
        b.U32(static_cast<uint32_t>(children.size()));
        for (SeUniqueID child : children)
            b.U32(child);
        b.F64(gridMs).F64(gridOffsetMs).F32(tempo).U8(beatsPerBar).U8(beatValue).U8(overrideGrid);
        b.U32(static_cast<uint32_t>(stingers.size()));
        for (const CSeStinger& s : stingers)
            b.U32(s.m_TriggerID)
                .U32(s.m_SegmentID)
                .U32(s.m_SyncPlayAt)
                .U32(s.m_uCueFilterHash)
                .U32(static_cast<uint32_t>(s.m_DontRepeatTime))
                .U32(s.m_numSegmentLookAhead);
    }
};

struct SeMusicMarkerDesc {
    SeUniqueID id;
    double ms;
    std::string name;
};

// Type 10.
struct SeSegmentPayload {
    SeUniqueID id = 0;
    SeMusicNodePart node;
    double durationMs = 9000.0;
    std::vector<SeMusicMarkerDesc> markers;

    std::vector<uint8_t> Bytes() const
    {
        SeTestBytes b;
        b.U32(id);
        node.Write(b);
        b.F64(durationMs).U32(static_cast<uint32_t>(markers.size()));
        for (const SeMusicMarkerDesc& m : markers)
            b.U32(m.id).F64(m.ms).U32(static_cast<uint32_t>(m.name.size())).Raw(m.name.data(), m.name.size());
        return b.Take();
    }
};

// A music container of a chosen category that takes any child; it plays
// nothing and makes no context.
class SeTestMusicCntr : public CSeMusicTransAware {
public:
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
    static constexpr uint32_t kInMemory = 0;
    static constexpr uint32_t kInvalidFile = 0xFFFFFFFF;

    struct Clip {
        uint32_t subTrack;
        SeUniqueID source;
        double playAt, beginTrim, endTrim, srcDuration;
    };
    struct Automation {
        uint32_t clip;
        uint32_t type;
        std::vector<SeRTPCGraphPoint> points;
    };

    SeUniqueID id = 0;
    std::vector<SeUniqueID> codecSources = {kCodecSource};
    bool generated = true;
    std::vector<Clip> clips;
    uint32_t subTracks = 1;
    std::vector<Automation> automation;
    uint32_t rsType = SeMusicTrackRanSeqType_Normal;
    int32_t lookAheadMs = 100;

    std::vector<uint8_t> Bytes() const
    {
        SeTestBytes b;
        b.U32(id).U32(static_cast<uint32_t>(codecSources.size() + (generated ? 1 : 0)));
        for (SeUniqueID source : codecSources)
            b.U32(kCodecPlugin).U32(kInMemory).U32(source).U32(kInvalidFile).U32(0).U32(64).U8(0);
        if (generated)
            b.U32(kSourcePlugin)
                .U32(kInMemory)
                .U32(kGeneratedSource)
                .U32(kInvalidFile)
                .U32(0)
                .U32(0)
                .U8(0)
                .U32(2)
                .U16(0x55AA);
        b.U32(static_cast<uint32_t>(clips.size()));
        for (const Clip& c : clips)
            b.U32(c.subTrack).U32(c.source).F64(c.playAt).F64(c.beginTrim).F64(c.endTrim).F64(c.srcDuration);
        if (!clips.empty())
            b.U32(subTracks);
        b.U32(static_cast<uint32_t>(automation.size()));
        for (const Automation& a : automation) {
            b.U32(a.clip).U32(a.type).U32(static_cast<uint32_t>(a.points.size()));
            for (const SeRTPCGraphPoint& p : a.points)
                b.F32(p.From).F32(p.To).U32(p.Interp);
        }
        b.Raw(SeNodeBlock().Bytes());
        b.U32(rsType).U32(static_cast<uint32_t>(lookAheadMs));
        return b.Take();
    }
};
