/*
 * Decodes a 3D object's type record by reading each field from its byte position, so the result
 * does not depend on the layout of the struct. Parse checks no length: the caller must supply all
 * 236 bytes.
 */
#include "Engine/GameObj/CMChunkGO3dObj.h"

#include "Engine/GameObj/GORecordFields.h"

void CMChunkGO3dObj::Parse(const uint8_t* record)
{
    // Offsets below are those of the whole record.
    auto at = [record](unsigned offset) { return record + (offset - kRecordStart); };
    // Offset 84 is the first byte handed in, because the common record before it is not part of
    // the buffer.
    hierarchyCrc = GORecordU32(at(84));
    geometryCrc = GORecordU32(at(88));
    lightEffectMask = GORecordU32(at(92));
    clipDistance = GORecordF32(at(96));
    fadeDistance = GORecordF32(at(100));
    loadFlags = GORecordU16(at(104));
    domeLayer = *at(106);
    shadowFlags = GORecordU32(at(108));
    shadowParam = GORecordU32(at(112));
    shadowBoneCrc = GORecordU32(at(116));
    shadowValue = GORecordF32(at(120));
    shadowLod = *at(124);
    shadowParamByte = *at(125);
    for (unsigned i = 0; i < 4; ++i)
        shadowParams[i] = GORecordU32(at(128 + i * 4));
    shadowTextureCrc = GORecordU32(at(144));
    for (unsigned i = 0; i < kShadowValues; ++i)
        shadowValues[i] = GORecordF32(at(148 + i * 4));
    for (unsigned i = 0; i < 4; ++i)
        halo[i] = *at(204 + i);
    GORecordCurve(at(208), updateFrequency.curves[0]);
    GORecordCurve(at(208 + kGORecordCurveSize), updateFrequency.curves[1]);
    animTreeCrc = GORecordU32(at(280));
    advancedDistances[0] = GORecordF32(at(288));
    advancedDistances[1] = GORecordF32(at(292));
    // The last override starts at 308, so reading stops at 312, short of the record's end at 84 +
    // 236 = 320.
    for (unsigned i = 0; i < 4; ++i)
        lodOverrides[i] = GORecordF32(at(296 + i * 4));
}
