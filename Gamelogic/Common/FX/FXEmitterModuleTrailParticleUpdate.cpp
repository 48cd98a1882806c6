/*
 * Resolves a motion-trail resource and reposts the emitter's particle updates to the emitter
 * itself. InitWithParamBlock registers the module, looks up the resource and flags the emissions;
 * the reposting depends on mpTrailParams, which is set only when a trail is named and the
 * parameter block reaches that far. That pointer leads into the block, so the block must outlive
 * its use.
 */
#include "Gamelogic/Common/FX/FXEmitterModuleTrailParticleUpdate.h"

#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Engine/GameObj/GOEmitterMessages.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

FXEmitterModuleTrailParticleUpdate::FXEmitterModuleTrailParticleUpdate() : FXEmitterModule(STATE_COUNT) {}

// Listed trails hold slots of the shared trail table: they are given back.
FXEmitterModuleTrailParticleUpdate::~FXEmitterModuleTrailParticleUpdate()
{
    for (TrailList& list : maLists) {
        for (uint32_t i = 0; list.mpEntries != nullptr && i < list.muiCount; ++i) {
            // kNoTrail marks an entry without a table slot. The array itself is freed below
            // whether or not the graphics interface exists.
            if (list.mpEntries[i].muiTrail != kNoTrail && gpAPIGraphics != nullptr)
                gpAPIGraphics->MotionTrailGLDestroy(list.mpEntries[i].muiTrail);
        }
        AllocUtil::MemFree(list.mpEntries, kListTag);
        list = TrailList{};
    }
}

void FXEmitterModuleTrailParticleUpdate::InitWithParamBlock(BaseObject* owner, const BaseArgs& args)
{
    RegisterEmitterModuleOwner(owner);
    // Cleared before the early return, so initialising again without a trail name leaves no
    // pointer into the former block and stops the reposting.
    mfValue = 0.0f;
    mpTrailParams = nullptr;
    const uint32_t name = args.ReadField<uint32_t>(kArgTrail, kNone);
    if (name == kNone)
        return;
    mhTrail = gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_MOTION_TRAIL, name)
                                       : kNoResourceHandle;
    if (args.Covers(kArgTrailParams, sizeof(uint32_t)))
        mpTrailParams = reinterpret_cast<const unsigned char*>(&args) + kArgTrailParams;
    mfValue = args.ReadField<float>(kArgValue, 0.0f);
    const uint32_t count = gpAPIEmitter != nullptr ? gpAPIEmitter->GetEmissionCount(kSelf, nullptr) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        EmissionParams params;
        gpAPIEmitter->GetEmissionParams(kSelf, nullptr, i, params);
        params.flags |= kEmissionFlagUserUpdate;
        gpAPIEmitter->SetEmissionParams(kSelf, nullptr, i, params);
    }
}

uint32_t FXEmitterModuleTrailParticleUpdate::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == kMsgTrailUpdate)
        return 1;
    if (id == EMITTER_MSG_POST_UPDATE && mpTrailParams != nullptr && data != nullptr && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgTrailUpdate, data, sizeof(EmitterUserUpdate_MsgData),
                                ENGINE_STATE_CURRENT_PHASE);
    // The base handler sees the update message as well, whether or not it was reposted.
    return FXEmitterModule::HandleMessageWhenActive(id, data);
}
