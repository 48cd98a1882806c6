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
