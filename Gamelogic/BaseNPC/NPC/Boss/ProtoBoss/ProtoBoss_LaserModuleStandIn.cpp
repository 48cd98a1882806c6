/*
 * Forwards switching to BossModule before counting it, and keeps the last settings pointer without
 * copying the block.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss_LaserModuleStandIn.h"

namespace {
constexpr uint32_t kLayerCount = 1;
}

ProtoBoss_LaserModuleStandIn::ProtoBoss_LaserModuleStandIn() : BossModule(STATE_COUNT, kLayerCount) {}

bool ProtoBoss_LaserModuleStandIn::SetParams(const BaseArgs* settings)
{
    mpSettings = settings;
    // A null pointer is refused whatever mbParamsAnswer says; clearing that flag refuses valid
    // settings too.
    return settings != nullptr && mbParamsAnswer;
}

void ProtoBoss_LaserModuleStandIn::Activate(LogicModuleEnabled_MsgData& data)
{
    BossModule::Activate(data);
    ++muiActivations;
}

void ProtoBoss_LaserModuleStandIn::Deactivate(LogicModuleDisabled_MsgData& data)
{
    BossModule::Deactivate(data);
    ++muiDeactivations;
}
