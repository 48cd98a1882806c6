/*
 * Steps a 32-bit state by multiply and add, relying on unsigned wraparound, and cuts a 15-bit draw
 * from its upper half. Randf takes one such draw and scales it into the caller's range.
 */
#include "Gamelogic/Main/Math/RandGen.h"

#include <bit>

namespace {

constexpr uint32_t kuiDrawMask = 0x7FFFu;
constexpr unsigned kuiDrawShift = 16;
// Just below 1/32767 (bits 0x380000FD), so that no draw reaches max.
constexpr uint32_t kuiDrawScaleBits = 0x380000FDu;

} // namespace

uint32_t RandGen::Rand()
{
    muiState = muiState * kuiMultiplier + kuiIncrement;
    return (muiState >> kuiDrawShift) & kuiDrawMask;
}

float RandGen::Randf(float min, float max)
{
    const float r = static_cast<float>(Rand());
    return min + (r * (max - min)) * DrawScale();
}

float RandGen::DrawScale()
{
    return std::bit_cast<float>(kuiDrawScaleBits);
}
