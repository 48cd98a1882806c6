// Stand-in: the graphics frame counter as movies read it, until the
// renderer lands: the graphics manager's count of rendered frames plus the
// frames a test adds.
#pragma once

#include <cstdint>

namespace GRFrameCounterStandIn {

uint32_t Get();
void Advance(uint32_t frames);
void Reset();

} // namespace GRFrameCounterStandIn
