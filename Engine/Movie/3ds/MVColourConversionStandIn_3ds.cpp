/*
 * Records opens and closes in three separate atomics, so each value can be read from another
 * thread, but two reads are not one snapshot.
 */
#include "Engine/Movie/3ds/MVColourConversionStandIn.h"

#include <atomic>

namespace MVColourConversionStandIn {

namespace {
std::atomic<bool> sbOpen{false};
std::atomic<unsigned> suiOpens{0};
std::atomic<unsigned> suiCloses{0};
} // namespace

void OpenSession()
{
    sbOpen = true;
    ++suiOpens;
}

void CloseSession()
{
    // The flag does not nest: one close clears it after several opens.
    sbOpen = false;
    ++suiCloses;
}

bool IsSessionOpen()
{
    return sbOpen;
}

unsigned GetOpenCount()
{
    return suiOpens;
}

unsigned GetCloseCount()
{
    return suiCloses;
}

void Reset()
{
    sbOpen = false;
    suiOpens = 0;
    suiCloses = 0;
}

} // namespace MVColourConversionStandIn
