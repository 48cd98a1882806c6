// Writes the bodies of bus (type 8) and effect-definition (types 18, 19)
// hierarchy items, field by field as the loaders read them.
#pragma once

#include <cstdint>
#include <vector>

#include "SeTestBytes.h"

struct SeBusBody {
    struct Prop {
        uint8_t id;
        float value;
    };
    struct Duck {
        uint32_t busID;
        float volume;
        uint32_t fadeOutMs;
        uint32_t fadeInMs;
        uint8_t curve;
    };
    struct Effect {
        uint8_t slot;
        uint32_t id;
        bool shareSet;
    };

    explicit SeBusBody(uint32_t busID, uint32_t parent = 0) : id(busID), parentID(parent) {}

    uint32_t id;
    uint32_t parentID;
    std::vector<Prop> props;
    bool killNewest = false;
    bool useVirtual = false;
    uint16_t maxInstances = 0;
    bool overrideParent = false;
    uint16_t channelConfig = 63;
    bool environmental = false;
    uint32_t recoveryMs = 0;
    float maxDuckVolume = -96.3f;
    std::vector<Duck> ducks;
    std::vector<Effect> effects;
    uint8_t bypassBits = 0;

    std::vector<uint8_t> Bytes() const
    {
        SeTestBytes b;
        b.U32(id).U32(parentID).U8(static_cast<uint8_t>(props.size()));
        for (const Prop& p : props)
            b.U8(p.id);
        for (const Prop& p : props)
            b.F32(p.value);
        b.U8(killNewest).U8(useVirtual).U16(maxInstances).U8(overrideParent).U16(channelConfig).U8(0).U8(0);
        b.U8(environmental).U32(recoveryMs).F32(maxDuckVolume).U32(static_cast<uint32_t>(ducks.size()));
        for (const Duck& d : ducks)
            b.U32(d.busID).F32(d.volume).U32(d.fadeOutMs).U32(d.fadeInMs).U8(d.curve);
        b.U8(static_cast<uint8_t>(effects.size()));
        if (!effects.empty() || environmental)
            b.U8(bypassBits);
        for (const Effect& e : effects)
            b.U8(e.slot).U32(e.id).U8(e.shareSet).U8(0);
        // No game-parameter curves, no state groups.
        b.U16(0).U32(0);
        return b.Take();
    }
};

struct SeFxBody {
    struct Point {
        float from;
        float to;
        uint32_t interp;
    };
    struct Curve {
        uint32_t rtpcID;
        uint32_t paramID;
        uint32_t curveID;
        uint8_t scaling;
        std::vector<Point> points;
    };

    explicit SeFxBody(uint32_t fxID, uint32_t plugin = UINT32_MAX) : id(fxID), pluginID(plugin) {}

    uint32_t id;
    uint32_t pluginID;
    std::vector<uint8_t> block;
    std::vector<std::pair<uint8_t, uint32_t>> media;
    std::vector<Curve> curves;

    std::vector<uint8_t> Bytes() const
    {
        SeTestBytes b;
        b.U32(id).U32(pluginID).U32(static_cast<uint32_t>(block.size())).Raw(block);
        b.U8(static_cast<uint8_t>(media.size()));
        for (const auto& [slot, mediaID] : media)
            b.U8(slot).U32(mediaID);
        b.U16(static_cast<uint16_t>(curves.size()));
        for (const Curve& c : curves) {
            b.U32(c.rtpcID).U32(c.paramID).U32(c.curveID).U8(c.scaling).U16(static_cast<uint16_t>(c.points.size()));
            for (const Point& p : c.points)
                b.F32(p.from).F32(p.to).U32(p.interp);
        }
        return b.Take();
    }
};
