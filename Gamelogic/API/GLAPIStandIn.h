// Stand-in: the slots of other engine-API families that the object
// framework and the class registry call (GLAPIEngine::GetDeltaTime and
// IsInSingleThreadedState, GLAPIString::GenerateCRC), until those families
// fill their tables. Each does what its slot will do.
#pragma once

#include <cstdint>

class GLAPIStandIn {
public:
    // The frame's simulation step (type 0).
    static float EngineGetDeltaTime(uint32_t type);
    // Logic always runs on one thread on this platform.
    static bool EngineIsInSingleThreadedState();
    // CRC-32 of at most maxLength characters of the text, as written.
    static uint32_t StringGenerateCRC(const char* text, uint32_t maxLength);
};
