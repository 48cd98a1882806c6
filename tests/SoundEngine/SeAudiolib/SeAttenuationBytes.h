// Writes attenuation records as banks carry them (hierarchy type 14): id,
// cone flag and cone values when on, four curve indexes, the curves, then
// the game-parameter entries.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "SeTestBytes.h"

// Turns plain structs filled by a test into the bytes of one attenuation record.
// SeAttenuationRecord appends the fields in a fixed order, and both its own curves and those of
// the game-parameter entries go through SeWriteTestCurve for their points. That helper writes no
// header, so scaling and point count must go out before it is called. Curve indexes are written as
// given, without a check against the curves.
struct SeTestCurve {
    uint8_t scaling;
    // {from, to} with the interpolation below for every point.
    std::vector<std::array<float, 2>> points;
    uint8_t interp = 4;
};

struct SeTestAttenuationRTPC {
    uint32_t rtpcID;
    uint32_t paramID;
    uint32_t curveID;
    SeTestCurve curve;
};

struct SeTestCone {
    float insideDegrees;
    float outsideDegrees;
    float outsideVolume;
    float loPass;
};

inline void SeWriteTestCurve(SeTestBytes& b, const SeTestCurve& curve)
{
    // Each point takes 12 bytes; the three filler bytes are nonzero, so a reader taking all four
    // last bytes as one number would not get 4.
    for (const auto& point : curve.points)
        b.F32(point[0]).F32(point[1]).U8(curve.interp).U8(0xAA).U8(0xBB).U8(0xCC);
}

inline std::vector<uint8_t> SeAttenuationRecord(uint32_t id, const SeTestCone* cone, std::array<uint8_t, 4> indexes,
                                                const std::vector<SeTestCurve>& curves,
                                                const std::vector<SeTestAttenuationRTPC>& rtpcs = {},
                                                int curveCount = -1)
{
    SeTestBytes b;
    b.U32(id).U8(cone != nullptr);
    if (cone)
        b.F32(cone->insideDegrees).F32(cone->outsideDegrees).F32(cone->outsideVolume).F32(cone->loPass);
    for (uint8_t index : indexes)
        b.U8(index);
    // A curveCount of 0 or more replaces only this byte: two curves with curveCount 5 announce
    // five, yet two follow.
    b.U8(static_cast<uint8_t>(curveCount >= 0 ? curveCount : static_cast<int>(curves.size())));
    for (const SeTestCurve& curve : curves) {
        b.U8(curve.scaling).U16(static_cast<uint16_t>(curve.points.size()));
        SeWriteTestCurve(b, curve);
    }
    b.U16(static_cast<uint16_t>(rtpcs.size()));
    for (const SeTestAttenuationRTPC& rtpc : rtpcs) {
        b.U32(rtpc.rtpcID).U32(rtpc.paramID).U32(rtpc.curveID).U8(rtpc.curve.scaling);
        b.U16(static_cast<uint16_t>(rtpc.curve.points.size()));
        SeWriteTestCurve(b, rtpc.curve);
    }
    return b.Take();
}
