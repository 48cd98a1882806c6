/*
 * Appends the volumes back to back with no count or outer header, so a caller that needs either
 * adds it. The record flags word is derived from hasMass and hasLink, the same two fields that
 * decide whether the optional blocks follow.
 */
#include "support/writer/ColVolumeWriter.h"

#include <cstring>

namespace romwriter {

namespace {

constexpr uint32_t kRecordHasMass = 0x1;
constexpr uint32_t kRecordHasLink = 0x8;

void PutFloat(Bytes& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

} // namespace

Bytes ColVolumeData(const std::vector<ColVolume>& volumes)
{
    Bytes out;
    for (const ColVolume& v : volumes) {
        PutU32(out, v.kind);
        PutU32(out, static_cast<uint32_t>(v.frame));
        for (float f : v.transform)
            PutFloat(out, f);
        for (uint32_t word :
             {v.primFlags, v.collisionMask, v.typeMask, v.noResponseMask, v.envNoResponseMask, v.groupMask})
            PutU32(out, word);
        PutU32(out, (v.hasMass ? kRecordHasMass : 0) | (v.hasLink ? kRecordHasLink : 0));
        PutU32(out, v.tag);
        if (v.hasMass) {
            PutFloat(out, v.mass);
            for (float f : v.centreOfMass)
                PutFloat(out, f);
        }
        if (v.hasLink)
            PutU32(out, v.linkCrc);
        // Hull bytes are copied as stored. A kind above kShapeHull, such as kKindPlane (5), gets
        // no payload, so its values, by default a single 0.5, are not written.
        if (v.kind == kShapeHull) {
            out.insert(out.end(), v.hull.begin(), v.hull.end());
        } else if (v.kind <= kShapeBox) {
            for (float f : v.values)
                PutFloat(out, f);
        }
    }
    return out;
}

} // namespace romwriter
