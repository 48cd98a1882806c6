/*
 * Answers the guided jump's two messages, the query before a leap and the notice of arrival, and
 * leaves the rest to BaseLogic.
 */
#include "Gamelogic/Sample/SampleGuidedLanding.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseVantor/PC/VantorGuidedJump.h"
#include "Gamelogic/Main/SelfHandle.h"

SampleGuidedLanding::SampleGuidedLanding(const BaseArgs* args) : BaseLogic(0, args) {}

void SampleGuidedLanding::Init()
{
    GLAPIGameObj::SetGroupId(kSelf, nullptr, VantorGuidedJump::kLandingGroupId);
}

uint32_t SampleGuidedLanding::HandleMessage(uint32_t id, void* data)
{
    // The answer is written through data as a float, so a query without data goes on to BaseLogic
    // instead.
    if (id == VantorGuidedJump::kMsgCanLand && data != nullptr) {
        *static_cast<float*>(data) = kfAccepts;
        return 1;
    }
    if (id == VantorGuidedJump::kMsgArrived) {
        // One static count for all landing objects, which nothing here resets.
        ++smuiArrivals;
        return 1;
    }
    return BaseLogic::HandleMessage(id, data);
}
