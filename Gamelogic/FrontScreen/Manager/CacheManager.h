// Records that a caching phase was requested: two messages move it from
// idle to active, where it stays. It does nothing else; other objects may
// read its state.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class CacheManager : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_ACTIVE = 1,
        STATE_COUNT = 2,
    };

    static constexpr uint32_t kMsgRequestA = 0xA12977CBu;
    static constexpr uint32_t kMsgRequestB = 0xA6E9AAFBu;

    explicit CacheManager(const BaseArgs* args);

    void Init() override {}
    uint32_t HandleMessage(uint32_t id, void* data) override;

private:
    void UpdateActive(float) {}

    // Kept as the object's layout has them; nothing reads them.
    GameObjHandle mhUnused = kNoGameObjHandle;
    bool mbUnused = false;
};

BaseObject* GLInstanciateCacheManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
