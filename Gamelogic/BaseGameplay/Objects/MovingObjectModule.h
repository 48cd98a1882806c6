// Measures the velocity of its owner's object once per physics frame and
// answers it to whoever stands on the object and asks.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/Base/BaseModule.h"

namespace ParamDescBlocks {

// Selects the moving composite module; its fields are not read.
struct CompositeObjectMovingArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0xEE847DDD;
};

} // namespace ParamDescBlocks

class MovingObjectModule : public BaseModule {
public:
    enum State_e : uint32_t { STATE_UPDATE = 0, STATE_COUNT = 1 };
    // {12-byte vector}: the object's velocity is written into it.
    static constexpr uint32_t kMsgGetVelocity = 0xD14D955C;

    MovingObjectModule();
    ~MovingObjectModule() override = default;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    const BUVector3& GetVelocity() const { return mVelocity; }
    const BUVector3& GetLastPos() const { return mLastPos; }

private:
    void Update(float dt);

    BUVector3 mLastPos;
    BUVector3 mVelocity{0.0f, 0.0f, 0.0f};
    float mfFrameTime = 0.0f;
    uint32_t muiLastPhysicFrame = 0;
};
