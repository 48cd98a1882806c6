// Writes a node parameter block as banks carry it, from the parts a test
// describes; empty parts write their counts only.
#pragma once

#include <cstdint>
#include <vector>

#include "SeTestBytes.h"

struct SeNodeBlock {
    struct Effect {
        uint8_t index;
        uint32_t id;
        bool shareSet;
        bool rendered;
    };
    struct Prop {
        uint8_t id;
        // Written as they stand: an f32 or an s32 bit pattern.
        uint32_t bits;
    };
    struct Range {
        uint8_t id;
        float min;
        float max;
    };
    struct Vertex {
        float x, y, z;
        int32_t duration;
    };
    struct PlayList {
        uint32_t firstVertex;
        int32_t numVertices;
        float rangeX, rangeY;
    };
    struct State {
        uint32_t stateID;
        uint32_t instanceID;
    };
    struct StateGroup {
        uint32_t groupID;
        uint8_t syncType;
        std::vector<State> states;
    };
    struct Curve {
        uint32_t rtpcID;
        uint32_t paramID;
        uint32_t curveID;
        uint8_t scaling;
        // From, to pairs, linear.
        std::vector<std::pair<float, float>> points;
    };
    // Positioning: none (inherit), 2D, or 3D of a positioning type.
    enum Positioning { kInherit, k2D, k3D };
    static constexpr uint32_t kLinear = 4;

    bool fxOverride = false;
    uint8_t bypassBits = 0;
    std::vector<Effect> effects;
    uint32_t busID = 0;
    uint32_t parentID = 0;
    bool priorityOverride = false;
    bool priorityDistFactor = false;
    std::vector<Prop> props;
    std::vector<Range> ranges;
    Positioning positioning = kInherit;
    bool panner = false;
    uint32_t type3D = 0;
    uint32_t attenuationID = 0;
    bool spatialized = false;
    bool dynamic = false;
    uint32_t pathMode = 0;
    bool pathLooping = false;
    uint32_t pathTransitionMs = 0;
    bool followOrientation = false;
    std::vector<Vertex> vertices;
    std::vector<PlayList> playlist;
    uint8_t queueBehavior = 0;
    bool killNewest = false;
    bool useVirtual = false;
    uint16_t maxInstances = 0;
    bool globalLimit = false;
    uint8_t belowThreshold = 0;
    bool maxOverride = false;
    bool virtualOverride = false;
    std::vector<StateGroup> stateGroups;
    std::vector<Curve> curves;
    bool feedback = false;
    uint32_t feedbackBus = 0;

    std::vector<uint8_t> Bytes() const
    {
        SeTestBytes b;
        b.U8(fxOverride).U8(static_cast<uint8_t>(effects.size()));
        if (!effects.empty()) {
            b.U8(bypassBits);
            for (const Effect& e : effects)
                b.U8(e.index).U32(e.id).U8(e.shareSet).U8(e.rendered);
        }
        b.U32(busID).U32(parentID).U8(priorityOverride).U8(priorityDistFactor);
        b.U8(static_cast<uint8_t>(props.size()));
        for (const Prop& p : props)
            b.U8(p.id);
        for (const Prop& p : props)
            b.U32(p.bits);
        b.U8(static_cast<uint8_t>(ranges.size()));
        for (const Range& r : ranges)
            b.U8(r.id);
        for (const Range& r : ranges)
            b.F32(r.min).F32(r.max);
        WritePositioning(b);
        b.U8(queueBehavior).U8(killNewest).U8(useVirtual).U16(maxInstances).U8(globalLimit).U8(belowThreshold);
        b.U8(maxOverride).U8(virtualOverride);
        b.U32(static_cast<uint32_t>(stateGroups.size()));
        for (const StateGroup& g : stateGroups) {
            b.U32(g.groupID).U8(g.syncType).U16(static_cast<uint16_t>(g.states.size()));
            for (const State& s : g.states)
                b.U32(s.stateID).U32(s.instanceID);
        }
        b.U16(static_cast<uint16_t>(curves.size()));
        for (const Curve& c : curves) {
            b.U32(c.rtpcID).U32(c.paramID).U32(c.curveID).U8(c.scaling).U16(static_cast<uint16_t>(c.points.size()));
            for (const auto& [from, to] : c.points)
                b.F32(from).F32(to).U32(kLinear);
        }
        if (feedback)
            b.U32(feedbackBus);
        return b.Take();
    }

private:
    static constexpr uint32_t kUserDefined = 2;
    static constexpr uint32_t kGameDefined = 3;

    void WritePositioning(SeTestBytes& b) const
    {
        b.U8(positioning != kInherit);
        if (positioning == kInherit)
            return;
        b.U8(positioning == k3D);
        if (positioning == k2D) {
            b.U8(panner);
            return;
        }
        b.U32(type3D).U32(attenuationID).U8(spatialized);
        if (type3D == kGameDefined)
            b.U8(dynamic);
        if (type3D != kUserDefined)
            return;
        b.U32(pathMode).U8(pathLooping).U32(pathTransitionMs).U8(followOrientation);
        b.U32(static_cast<uint32_t>(vertices.size()));
        for (const Vertex& v : vertices)
            b.F32(v.x).F32(v.y).F32(v.z).U32(static_cast<uint32_t>(v.duration));
        b.U32(static_cast<uint32_t>(playlist.size()));
        for (const PlayList& p : playlist)
            b.U32(p.firstVertex).U32(static_cast<uint32_t>(p.numVertices));
        for (const PlayList& p : playlist)
            b.F32(p.rangeX).F32(p.rangeY);
    }
};
