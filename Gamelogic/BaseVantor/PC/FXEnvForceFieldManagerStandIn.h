// Stand-in: the environment force-field manager that bends foliage and
// similar effects where the hero touches them, until the effect managers
// land. Records each message it is sent.
#pragma once

#include <cstdint>

class FXEnvForceFieldManagerStandIn {
public:
    static uint32_t SendMessage(uint32_t id, const void* data)
    {
        smuiLastMessage = id;
        smpLastData = data;
        ++smuiMessageCount;
        return 1;
    }

    static inline uint32_t smuiLastMessage = 0;
    static inline const void* smpLastData = nullptr;
    static inline uint32_t smuiMessageCount = 0;
};
