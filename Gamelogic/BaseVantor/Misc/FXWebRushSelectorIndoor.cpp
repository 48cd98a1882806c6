/*
 * Forwards messages and actions unchanged to the base logic and declares no states. The empty Init
 * and PostInit overrides in the class keep the base versions from running, so setup added to those
 * would not reach this object.
 */
#include "Gamelogic/BaseVantor/Misc/FXWebRushSelectorIndoor.h"

#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 0;

} // namespace

BaseObject* GLInstanciateFXWebRushSelectorIndoor(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXWebRushSelectorIndoor>(args, first, second);
}

FXWebRushSelectorIndoor::FXWebRushSelectorIndoor(const BaseArgs* args) : BaseLogic(kStateCount, args) {}

FXWebRushSelectorIndoor::~FXWebRushSelectorIndoor() = default;

uint32_t FXWebRushSelectorIndoor::HandleMessage(uint32_t id, void* data)
{
    return BaseLogic::HandleMessage(id, data);
}

uint32_t FXWebRushSelectorIndoor::HandleAction(const ActionContext* context)
{
    return BaseLogic::HandleAction(context);
}
