// Writes the bodies of bus (type 8) and effect-definition (types 18, 19)
// hierarchy items, field by field as the loaders read them.
#pragma once

#include <cstdint>
#include <vector>

#include "SeTestBytes.h"
#include "support/writer/SoundBankWriter.h"

using SeBusBody = romwriter::SoundBusBody;

// Fields are public and filled in after construction; Bytes reads them without changing them, so
// one body can be written repeatedly. Left empty, it still gives 15 bytes: two ids, a zero block
// size and two zero counts.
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
        // The media count is one byte: 256 entries would write 0 and still append all of them.
        b.U8(static_cast<uint8_t>(media.size()));
        for (const auto& [slot, mediaID] : media)
            b.U8(slot).U32(mediaID);
        b.U16(static_cast<uint16_t>(curves.size()));
        for (const Curve& c : curves) {
            // A curve with two points takes 39 bytes: 15 here, then 12 for each point.
            b.U32(c.rtpcID).U32(c.paramID).U32(c.curveID).U8(c.scaling).U16(static_cast<uint16_t>(c.points.size()));
            for (const Point& p : c.points)
                b.F32(p.from).F32(p.to).U32(p.interp);
        }
        return b.Take();
    }
};
