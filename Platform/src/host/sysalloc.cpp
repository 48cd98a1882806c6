// Marks the host's own allocations so that they bypass the engine's heaps.
#include "host/host.h"

namespace host {

namespace {
thread_local bool tSystemAllocation = false;
}

bool IsSystemAllocation()
{
    return tSystemAllocation;
}

SystemAllocationScope::SystemAllocationScope() : mPrevious(tSystemAllocation)
{
    tSystemAllocation = true;
}

SystemAllocationScope::~SystemAllocationScope()
{
    tSystemAllocation = mPrevious;
}

} // namespace host
