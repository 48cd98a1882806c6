#include "Gamelogic/BaseVantor/PC/VantorModule.h"

#include <cstring>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/GLAPIStandIn.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/WebRopeStandIn.h"

namespace {

constexpr GameObjHandle kSelf = 0x80000001u;

} // namespace

VantorModule::VantorModule(uint32_t stateCount, uint32_t slotCount) : VantorBaseModule(stateCount, slotCount)
{
    mHandle = GLAPIStandIn::GameObjGetGameObj(kSelf, nullptr);
    if (gpAPIResource == nullptr)
        return;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kModuleParamsName);
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    mpModuleParams = block != nullptr ? block->GetData() : nullptr;
}

uint32_t VantorModule::HandleMessage(uint32_t id, void* data)
{
    return VantorBaseModule::HandleMessage(id, data);
}

uint32_t VantorModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    return VantorBaseModule::HandleMessageWhenActive(id, data);
}

uint32_t VantorModule::HandleDamper(PSDamper_Update_MsgData*)
{
    return 0;
}

uint32_t VantorModule::HandleAnimEnd(AnimCueEnd_MsgData*)
{
    return 0;
}

uint32_t VantorModule::HandleAnimEvent(AnimEvent_MsgData*)
{
    return 0;
}

uint32_t VantorModule::HandlePostAnimEvent(AnimEvent_MsgData*)
{
    return 0;
}

uint32_t VantorModule::HandlePhysicPreUpdate(PSRedirector_Base_MsgData*)
{
    return 0;
}

uint32_t VantorModule::HandlePhysicUpdate(PSRedirector_Update_MsgData*)
{
    return 0;
}

uint32_t VantorModule::HandlePhysicPostUpdate(PSRedirector_Base_MsgData*)
{
    return 0;
}

uint32_t VantorModule::HandlePhysicFinalUpdate(PSRedirector_Base_MsgData*)
{
    return 0;
}

void VantorModule::CreateWebRope(const ParamDescBlocks::StartWebRopeArgs*, WebRopeData&) {}

void VantorModule::DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs*) {}

BXVector3 VantorModule::GetInputDirectionRelativeToCam(float* magnitude, const BXVector3*, const BXMatrix3*, float,
                                                       float)
{
    *magnitude = 0.0f;
    return BXVector3();
}

void VantorModule::UpdateMovement(PSRedirector_Base_MsgData*, bool) {}

void VantorModule::UpdateOriByVel(float) {}

void VantorModule::UpdateOriByVelWithMoveHelper(float, MoveHelper&, const BXVector3*, BXMatrix3*, float) {}

void VantorModule::UpdateGroundDetection(GroundDetectionResult& result, float)
{
    result = GroundDetectionResult();
}

uint32_t VantorModule::CheckPotentialCol(const BXVector3&, const BXVector3&, BXVector3*, BXVector3*)
{
    return 0;
}

uint32_t VantorModule::CheckColOnTrajectory(const BXVector3&, const BXVector3&, const AirControlHelper&,
                                            const BXVector3&, float, float, float, BXVector3*, BXVector3*,
                                            BXVector3*)
{
    return 0;
}

bool VantorModule::HandleSmallStepEnvCollision(PSRedirector_Update_MsgData*, float, const BXVector3*)
{
    return false;
}

void VantorModule::ReOrientHeroCam(const BXVector3*, const BXVector3*, float, Enums::CamContext_e) {}

void VantorModule::StopOrientHeroCam(bool, bool) {}

const void* VantorModule::GetHeroAnimArgs(ResourceHandle)
{
    return nullptr;
}

uint32_t VantorModule::HandleWebRopeAnimEvent(AnimEvent_MsgData*)
{
    return 0;
}

float VantorModule::ReadParamFloat(const BaseArgs* record, uint32_t offset, float fallback)
{
    float value = fallback;
    if (record != nullptr && record->Covers(offset, sizeof(value)))
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(record) + offset, sizeof(value));
    return value;
}

uint32_t VantorModule::ReadParamWord(const BaseArgs* record, uint32_t offset, uint32_t fallback)
{
    uint32_t value = fallback;
    if (record != nullptr && record->Covers(offset, sizeof(value)))
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(record) + offset, sizeof(value));
    return value;
}

float VantorModule::GetModuleParam(uint32_t word, float fallback) const
{
    return ReadParamFloat(mpModuleParams, word * sizeof(uint32_t), fallback);
}

void VantorModule::KillWebRopes()
{
    for (uint32_t& rope : mauiWebRopes) {
        WebRopeStandIn::KillRope(rope, 1);
        rope = kNoRope;
    }
}
