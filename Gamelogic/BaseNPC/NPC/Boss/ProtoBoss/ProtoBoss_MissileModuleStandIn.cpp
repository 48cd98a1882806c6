/*
 * Forwards activation and deactivation to BossModule and counts them, and keeps the given settings
 * pointer without reading it.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss_MissileModuleStandIn.h"

namespace {
constexpr uint32_t kLayerCount = 4;
}

ProtoBoss_MissileModuleStandIn::ProtoBoss_MissileModuleStandIn() : BossModule(kStateCount, kLayerCount) {}

bool ProtoBoss_MissileModuleStandIn::SetParams(const BaseArgs* settings)
{
    mpSettings = settings;
    // Null settings are refused even while mbParamsAnswer is true, but the pointer has been stored
    // by then.
    return settings != nullptr && mbParamsAnswer;
}

void ProtoBoss_MissileModuleStandIn::Activate(LogicModuleEnabled_MsgData& data)
{
    BossModule::Activate(data);
    ++muiActivations;
}

void ProtoBoss_MissileModuleStandIn::Deactivate(LogicModuleDisabled_MsgData& data)
{
    BossModule::Deactivate(data);
    ++muiDeactivations;
}
