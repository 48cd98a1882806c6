/*
 * Draws a pseudo-random value at construction and later reduces it modulo a second draw, printing
 * a result only above a threshold.
 */
#include "Engine/Memory/CustomCtor.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint32_t kModulo = 99999;
constexpr uint32_t kPrintAbove = 99997;

uint32_t NextRand()
{
    return static_cast<uint32_t>(std::rand()) % kModulo;
}

} // namespace

CustomCtor::CustomCtor() : muiValue(NextRand())
{
    // Remainders run from 0 to 99998, so only 99998 prints.
    if (muiValue > kPrintAbove)
        std::printf("%u\n", muiValue);
}

void CustomCtor::DummyFn()
{
    const uint32_t divisor = NextRand();
    if (divisor == 0)
        return;
    const uint32_t value = muiValue % divisor;
    if (value > kPrintAbove)
        std::printf("%u\n", value);
}
