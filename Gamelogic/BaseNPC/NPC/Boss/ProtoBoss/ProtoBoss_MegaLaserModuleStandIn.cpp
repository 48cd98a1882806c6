/*
 * Keeps just enough state to stand in for the weapon: it counts how often it is switched and told
 * to destroy the eyes, and answers questions about the eyes from a flag array.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss_MegaLaserModuleStandIn.h"

namespace {
constexpr uint32_t kLayerCount = 3;
}

ProtoBoss_MegaLaserModuleStandIn::ProtoBoss_MegaLaserModuleStandIn() : BossModule(STATE_COUNT, kLayerCount) {}

bool ProtoBoss_MegaLaserModuleStandIn::SetParams(const BaseArgs* settings)
{
    mpSettings = settings;
    // The settings are recorded even when the answer is false.
    return settings != nullptr && mbParamsAnswer;
}

void ProtoBoss_MegaLaserModuleStandIn::Activate(LogicModuleEnabled_MsgData& data)
{
    BossModule::Activate(data);
    ++muiActivations;
}

void ProtoBoss_MegaLaserModuleStandIn::Deactivate(LogicModuleDisabled_MsgData& data)
{
    BossModule::Deactivate(data);
    ++muiDeactivations;
}

void ProtoBoss_MegaLaserModuleStandIn::DestroyEyes()
{
    ++muiDestroyEyesCalls;
    for (Eye& eye : maEyes)
        eye.muiFlags = static_cast<uint8_t>(eye.muiFlags | kEyeDestroyed | kEyeOutOfPlay);
}

bool ProtoBoss_MegaLaserModuleStandIn::IsEyeIntact(uint32_t eye) const
{
    return eye < kEyeCount && (maEyes[eye].muiFlags & kEyeDestroyed) == 0;
}

uint32_t ProtoBoss_MegaLaserModuleStandIn::FindEye(GameObjHandle object) const
{
    // Eyes without an object hold this same value, so without the test a search for it would match
    // the first empty eye.
    if (object == kNoGameObjHandle)
        return kEyeCount;
    for (uint32_t i = 0; i < kEyeCount; ++i) {
        if (maEyes[i].mhObject == object)
            return i;
    }
    return kEyeCount;
}
