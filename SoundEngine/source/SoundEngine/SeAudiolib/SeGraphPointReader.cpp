/*
 * Turns the packed points of a bank body into an array the caller owns, checking the room in the
 * body before allocating and the finished curve before returning it.
 */
#include "SoundEngine/SeAudiolib/SeGraphPointReader.h"

#include <cstring>

#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"

namespace {

constexpr uint32_t kPointSize = 12;
constexpr uint32_t kInterpOffset = 8;

// Takes the pointer by reference so the caller's own variable becomes null along with the free.
void Drop(SeRTPCGraphPoint*& out)
{
    SE::MemoryMgr::Free(g_DefaultPoolId, out);
    out = nullptr;
}

} // namespace

SERESULT SeReadGraphPoints(CSeBodyReader& reader, uint32_t count, SeRTPCGraphPoint*& out)
{
    out = nullptr;
    // Comes before the allocation so a corrupt count is refused without requesting memory for it.
    if (!reader.CanHold(count, kPointSize))
        return SE_InvalidFile;
    if (count == 0)
        return SE_Success;
    const uint64_t bytes = uint64_t{count} * sizeof(SeRTPCGraphPoint);
    out = static_cast<SeRTPCGraphPoint*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(bytes)));
    if (!out)
        return SE_InsufficientMemory;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t raw[kPointSize] = {};
        if (!reader.ReadBytes(raw, kPointSize)) {
            Drop(out);
            return SE_InvalidFile;
        }
        std::memcpy(&out[i].From, raw, sizeof(float));
        std::memcpy(&out[i].To, raw + sizeof(float), sizeof(float));
        // Only byte 8 of the 12 is used; bytes 9 to 11 are read and dropped.
        out[i].Interp = static_cast<SeCurveInterpolation>(raw[kInterpOffset]);
    }
    if (!SeCurvePointsAreValid(out, count)) {
        Drop(out);
        return SE_InvalidFile;
    }
    return SE_Success;
}
