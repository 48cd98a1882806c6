/*
 * Loads the preset vibration sequences from the object's arguments and answers the rumble actions
 * without playing anything. Init fills the static preset table through InitGameConstants and then
 * publishes the manager's handle, which the destructor withdraws. A play action carries the name
 * of a parameter block; ResolveRumble looks the block up and works out which objects would be the
 * source and the listener, but the resulting job ends with the call. The presets are shared
 * statics, so they outlive the object and are reset on each InitGameConstants.
 */
#include "Gamelogic/Common/Manager/ControllerRumble/RumbleManager.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

// Entry 0 and the last entry, 7, keep their default values: the arguments fill 1 to 6.
RumbleSequenceDefinition RumbleManager::smPresetRumbles[RumbleManager::kPresetCount];
GameObjHandle RumbleManager::smhInstance = kNoGameObjHandle;
bool RumbleManager::smbVibrationEnabledDefault = false;

namespace {

constexpr uint32_t kFirstBlock = 0;
// The preset array slot of each channel: channel 0, then channel 1.
constexpr size_t kIntensityOffsets[RumbleSequenceJob::kChannelCount] = {
    ParamDescBlocks::ControllerRumbleSequenceArgs::kChannel0IntensityOffset,
    ParamDescBlocks::ControllerRumbleSequenceArgs::kChannel1IntensityOffset};
// The curves are stored in channel order (20, then 24), but the intensities the other way round
// (16 for channel 0, 12 for channel 1). Hence a table for each instead of an offset computed from
// the channel.
constexpr size_t kCurveOffsets[RumbleSequenceJob::kChannelCount] = {
    ParamDescBlocks::ControllerRumbleSequenceArgs::kChannel0CurveOffset,
    ParamDescBlocks::ControllerRumbleSequenceArgs::kChannel1CurveOffset};

// A named object, or fallback when the name is none or names nothing.
GameObjHandle FindOr(uint32_t name, GameObjHandle fallback)
{
    if (name == RumbleManager::kNoObjectName)
        return fallback;
    const GameObjHandle found = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, name);
    // A name that matches no object is treated like no name at all, so the caller gets its
    // fallback in both cases.
    return found != kNoGameObjHandle ? found : fallback;
}

} // namespace

BaseObject* GLInstanciateRumbleManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<RumbleManager>(args, first, second);
}

void RumbleSequenceDefinition::InitFrom(const ParamDescBlocks::ControllerRumbleSequenceArgs& args)
{
    for (uint32_t channel = 0; channel < RumbleSequenceJob::kChannelCount; ++channel) {
        RumbleChannel& out = maChannels[channel];
        out.mfIntensity = args.ReadField<float>(kIntensityOffsets[channel], 0.0f);
        const uint32_t curveName = args.ReadField<uint32_t>(kCurveOffsets[channel], 0);
        out.mhCurve = gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, curveName)
                                               : kNoResourceHandle;
        // Without a curve there is no range to measure, so the length stays as it was: 1.0 in a
        // freshly reset definition. The intensity has already been stored by then.
        if (out.mhCurve == kNoResourceHandle || gpAPICurve == nullptr)
            continue;
        float start = 0.0f;
        float end = 0.0f;
        gpAPICurve->GetRange(out.mhCurve, start, end);
        out.mfLength = end - start;
    }
}

RumbleManager::RumbleManager(const BaseArgs* args) : BaseLogic(1, args) {}

RumbleManager::~RumbleManager()
{
    smhInstance = kNoGameObjHandle;
}

void RumbleManager::Init()
{
    BaseLogic::Init();
    // Keeps running while packages are paused.
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, 0);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    InitGameConstants();
    smhInstance = GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

void RumbleManager::InitGameConstants()
{
    // Resetting first means that a preset whose argument is absent ends up with defaults, not with
    // values from an earlier call, and that InitFrom finds the default curve lengths in place.
    for (RumbleSequenceDefinition& preset : smPresetRumbles)
        preset = RumbleSequenceDefinition{};
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    for (uint32_t i = 0; i < kArgPresetCount; ++i) {
        // The offsets run downwards while the presets run upwards: i = 0 reads the array at 32
        // into preset 1, and i = 5 reads the one at 12 into preset 6.
        const uint32_t offset = kPresetArrayOffsets[i];
        // An argument block that does not reach this far leaves the preset at its defaults; the
        // others are still tried.
        if (!args->Covers(offset, sizeof(GLArgBlockArray<ParamDescBlocks::ControllerRumbleSequenceArgs>)))
            continue;
        const auto* array = reinterpret_cast<const GLArgBlockArray<ParamDescBlocks::ControllerRumbleSequenceArgs>*>(
            reinterpret_cast<const uint8_t*>(args) + offset);
        // Just the first element of each array is used; an array that yields none leaves the
        // preset at its defaults.
        const ParamDescBlocks::ControllerRumbleSequenceArgs* first = array->Get(*args, 0);
        BU_ASSERT(i + 1 < kPresetCount, "argument preset beyond the preset table");
        if (first != nullptr)
            smPresetRumbles[i + 1].InitFrom(*first);
    }
}

uint32_t RumbleManager::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return BaseLogic::HandleAction(context);
    switch (action->muiTypeId) {
    case kActionPlayRumble:
        // The action counts as handled even if the block cannot be found. The sender goes along as
        // the fallback listener.
        ResolveRumble(action->ReadField<uint32_t>(kActionParameterOffset, 0), context->mhSender);
        return 1;
    case kActionAcceptedA:
    case kActionAcceptedB:
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

void RumbleManager::ResolveRumble(uint32_t blockName, GameObjHandle sender)
{
    if (gpAPIResource == nullptr)
        return;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, blockName);
    const GLParamBlock* block =
        resource != kNoResourceHandle ? gpAPIResource->GetParamBlock(resource, kFirstBlock) : nullptr;
    const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
    if (data == nullptr)
        return;
    // The job is placed between its source and listener; with no vibration
    // on this platform it is never handed to the player.
    RumbleSequenceJob job;
    // An unnamed or unknown source falls back to the player's hero, an unnamed or unknown listener
    // to the sender of the action.
    job.mSource.Init(FindOr(data->ReadField<uint32_t>(ParamDescBlocks::RumbleParamArgs::kSourceOffset, kNoObjectName),
                            PlayerData::smPlayerInfo.mhHero),
                     PositionHelper::kuiNoBone, nullptr, Enums::POSITIONOFFSET_OBJECT, nullptr);
    job.mListener.Init(
        FindOr(data->ReadField<uint32_t>(ParamDescBlocks::RumbleParamArgs::kListenerOffset, kNoObjectName), sender),
        PositionHelper::kuiNoBone, nullptr, Enums::POSITIONOFFSET_OBJECT, nullptr);
}

void RumbleManager::PlayVibration(Enums::ControllerShake_e, float, unsigned int, Enums::ControllerRumblePriority_e) {}
