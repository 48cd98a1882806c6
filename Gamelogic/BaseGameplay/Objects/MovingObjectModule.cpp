/*
 * Derives an object's velocity from the change of its position between physics frames. Update
 * gathers time until the physics frame count changes, then divides the distance moved by that time
 * and starts afresh. HandleMessage copies out the latest result.
 */
#include "Gamelogic/BaseGameplay/Objects/MovingObjectModule.h"

#include <cstring>
#include <limits>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// No measurement yet: the first velocity is not finite and is discarded by
// the consumers' speed limit.
BUVector3 MovingObjUnmeasured()
{
    const float inf = std::numeric_limits<float>::infinity();
    return BUVector3(inf, inf, inf);
}

} // namespace

MovingObjectModule::MovingObjectModule() : BaseModule(STATE_COUNT), mLastPos(MovingObjUnmeasured())
{
    SetStateFn(STATE_UPDATE, static_cast<StepFn>(&MovingObjectModule::Update), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetNextState(STATE_UPDATE, kExecutingSlot);
}

void MovingObjectModule::Init()
{
    mLastPos = MovingObjUnmeasured();
}

// Measured over the whole time between two physics frames: updates within
// one physics frame only add their time.
void MovingObjectModule::Update(float dt)
{
    mfFrameTime += dt;
    const uint32_t frame = gpAPIPhysic != nullptr ? gpAPIPhysic->GetPhysicFrameCount() : 0;
    // Without a physics API from the start, the frame stays 0, equal to the initial
    // muiLastPhysicFrame, and the velocity stays zero.
    if (frame == muiLastPhysicFrame)
        return;
    BUVector3 up, at, p;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &up, &at, &p);
    // No time has passed, so a huge finite velocity replaces a division by zero.
    if (mfFrameTime == 0.0f) {
        const float big = std::numeric_limits<float>::max();
        mVelocity = BUVector3(big, big, big);
    } else {
        // Moving x from 2.0 to 2.5 over two updates of 1/60 s gives 0.5 / (2/60) = 15 units per
        // second.
        mVelocity = BUVector3((p.x - mLastPos.x) / mfFrameTime, (p.y - mLastPos.y) / mfFrameTime,
                              (p.z - mLastPos.z) / mfFrameTime);
    }
    mLastPos = p;
    muiLastPhysicFrame = frame;
    mfFrameTime = 0.0f;
}

uint32_t MovingObjectModule::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgGetVelocity) {
        // The buffer must hold three floats. A null one is skipped, yet the message still counts
        // as handled.
        if (data != nullptr) {
            const float words[3] = {mVelocity.x, mVelocity.y, mVelocity.z};
            std::memcpy(data, words, sizeof(words));
        }
        return 1;
    }
    return BaseModule::HandleMessage(id, data);
}
