/*
 * Receives effect actions and hands them to the utilities that carry them out, at once or at a
 * later message flush. HandleAction sorts an action by its id: spawns are resolved to parameters
 * and posted, hierarchy changes are posted with a pointer to their record, and other known effects
 * run directly in RunNow. Posted work goes to the manager's own object under the action's id, so
 * HandleMessage sees the same id with a different payload and finishes the job there. Actions that
 * match nothing go to the base class.
 */
#include "Gamelogic/Common/FX/Manager/FXManager.h"

#include <algorithm>
#include <cstring>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/PostFXUtil.h"
#include "Gamelogic/Common/FX/Material/FXMultiMaterialsManager.h"
#include "Gamelogic/Common/Util/CamFXUtil.h"
#include "Gamelogic/Common/Util/VFXActionArgs.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

namespace FXMgrArgs = ParamDescBlocks;

namespace {

namespace FXManagerPostFX {
// RunNow matches these ids to the PostFXUtil calls. Their records are passed on as plain BaseArgs,
// without the cast to a specific type that the VFXUtil and CamFXUtil actions get.
constexpr uint32_t kStartFog = 0xA399FD9B;
constexpr uint32_t kStopFog = 0x867623E2;
constexpr uint32_t kStartBloom = 0xC89A1D2F;
constexpr uint32_t kStopBloom = 0x570C05AC;
constexpr uint32_t kStartHalo = 0xDFABF429;
constexpr uint32_t kStopHalo = 0xF657D26F;
} // namespace FXManagerPostFX

// Ids of actions level data still fires at the manager, which it accepts
// and ignores.
constexpr uint32_t kFXManagerNoOps[] = {0x096EDB58, 0x222FDCCC, 0x2B18DEA9, 0x37932B9F, 0x5304C1EF,
                                        0x5B3FCC3A, 0x65C23CFD, 0xBDB9C44F, 0xC651CE84, 0xD0290ABD,
                                        0xF8CE55A5, 0xF9D52CFB, 0xFB0C99ED};

// The actions that wait for the next flush: they change hierarchies.
constexpr uint32_t kFXManagerDeferred[] = {FXMgrArgs::FXKillObjActionArgs::kId,
                                           FXMgrArgs::FXKillSpawnedObjActionArgs::kId,
                                           FXMgrArgs::FXDetachSpawnedObjActionArgs::kId,
                                           FXMgrArgs::FXKillSpawnedFXEmitterActionArgs::kId,
                                           FXMgrArgs::FXStopSpawnedFXEmitterActionArgs::kId,
                                           FXMgrArgs::FXStartSpawnedFXEmitterActionArgs::kId,
                                           FXMgrArgs::FXActivateMotionTrailActionArgs::kId,
                                           FXMgrArgs::FXActivateMotionTrailsActionArgs::kId};

// The rows of the firing's transform property that replace the spawn's up,
// at and position.
constexpr size_t kFXManagerRowSize = 16;
// Rows are 16 bytes apart, so up starts at byte 16, at at byte 32 and the position at byte 48; row
// 0 is not used.
constexpr size_t kFXManagerUpRow = 1;
constexpr size_t kFXManagerAtRow = 2;
constexpr size_t kFXManagerPositionRow = 3;

// The cast is not checked: the caller must have matched the record's type id to Args first, as the
// switches below do.
template <class Args>
const Args& FXManagerAs(const BaseArgs& args)
{
    return static_cast<const Args&>(args);
}

// Copies the first 12 of the row's 16 bytes and leaves out the fourth value. Using memcpy puts no
// alignment demand on the transform bytes.
BXVector3 FXManagerRow(const uint8_t* transform, size_t row)
{
    float v[3];
    std::memcpy(v, transform + row * kFXManagerRowSize, sizeof(v));
    return BXVector3(v[0], v[1], v[2]);
}

} // namespace

BaseObject* GLInstanciateFXManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* manager = GLInstanciate<FXManager>(args, first, second);
    // It only answers actions and messages: it needs no update.
    if (manager != nullptr)
        GLAPIGameObj::Activate(kSelf, nullptr, 0);
    return manager;
}

// No states are asked for, so the manager's work is driven by HandleAction and HandleMessage.
FXManager::FXManager(const BaseArgs* args) : BaseLogic(0, args) {}

// A result of 1 means that the id was recognised, not that an effect took place: a spawn whose
// condition fails still returns 1. Spawn and deferred ids are taken out first, so a case for one
// of them in RunNow would not be reached.
uint32_t FXManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    const uint32_t id = context->mpAction->muiTypeId;
    switch (id) {
    case kSpawnObjAction:
    case kSpawnRandomObjAction:
        Spawn(id, *context);
        return 1;
    default:
        break;
    }
    if (IsDeferred(id)) {
        Defer(id, *context);
        return 1;
    }
    if (RunNow(id, *context->mpAction, context->mhSender) || IsAcceptedNoOp(id))
        return 1;
    return BaseLogic::HandleAction(context);
}

// Finishes what HandleAction posted. Under a spawn id the data is a SpawnObjectParams, under a
// deferred id an FXManagerDeferred_MsgData, and not the action record itself, though the ids are
// the same. Null data for either returns 0.
uint32_t FXManager::HandleMessage(uint32_t id, void* data)
{
    if (id == kSpawnObjAction || id == kSpawnRandomObjAction) {
        if (data == nullptr)
            return 0;
        SpawnObjectParams params;
        std::memcpy(&params, data, sizeof(params));
        VFXUtil::SpawnObject(params, GLAPIGameObj::GetGameObj(kSelf, nullptr));
        return 1;
    }
    if (id == kMsgTimer)
        return 1;
    if (IsDeferred(id)) {
        if (data == nullptr)
            return 0;
        FXManagerDeferred_MsgData deferred;
        std::memcpy(&deferred, data, sizeof(deferred));
        // A message without an action record still counts as handled, but nothing is run.
        if (deferred.mpAction != nullptr)
            RunDeferred(id, deferred);
        return 1;
    }
    return BaseLogic::HandleMessage(id, data);
}

// The message carries the address of the action record, not its contents, so the record must still
// exist when the message is handled. Posting under the action's own id lets IsDeferred recognise
// it again in HandleMessage.
void FXManager::Defer(uint32_t id, const ActionContext& context)
{
    const FXManagerDeferred_MsgData deferred{context.mhSender, context.mpAction};
    gpAPILogic->PostMessage(kSelf, nullptr, id, &deferred, sizeof(deferred), ENGINE_STATE_CURRENT_PHASE);
}

// Each id in kFXManagerDeferred has a case here, and the two must be kept in step. An id on the
// list without a case would be posted and then dropped, since HandleMessage ignores the result; a
// case whose id is not on the list would not be reached.
bool FXManager::RunDeferred(uint32_t id, const FXManagerDeferred_MsgData& deferred)
{
    const BaseArgs& args = *deferred.mpAction;
    const GameObjHandle acting = deferred.mhActing;
    switch (id) {
    case FXMgrArgs::FXKillObjActionArgs::kId:
        VFXUtil::KillObject(FXManagerAs<FXMgrArgs::FXKillObjActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXKillSpawnedObjActionArgs::kId:
        VFXUtil::KillSpawnedObj(FXManagerAs<FXMgrArgs::FXKillSpawnedObjActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXDetachSpawnedObjActionArgs::kId:
        VFXUtil::DetachSpawnedObj(FXManagerAs<FXMgrArgs::FXDetachSpawnedObjActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXKillSpawnedFXEmitterActionArgs::kId:
        VFXUtil::KillSpawnedFXEmitter(FXManagerAs<FXMgrArgs::FXKillSpawnedFXEmitterActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXStopSpawnedFXEmitterActionArgs::kId:
        VFXUtil::StopSpawnedFXEmitter(FXManagerAs<FXMgrArgs::FXStopSpawnedFXEmitterActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXStartSpawnedFXEmitterActionArgs::kId:
        VFXUtil::StartSpawnedFXEmitter(FXManagerAs<FXMgrArgs::FXStartSpawnedFXEmitterActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXActivateMotionTrailActionArgs::kId:
        VFXUtil::ActivateMotionTrail(FXManagerAs<FXMgrArgs::FXActivateMotionTrailActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXActivateMotionTrailsActionArgs::kId:
        VFXUtil::ActivateMotionTrails(FXManagerAs<FXMgrArgs::FXActivateMotionTrailsActionArgs>(args), acting);
        return true;
    default:
        return false;
    }
}

// Resolves the parameters while the action and its context are at hand; the object itself is
// created when HandleMessage receives them. Each early return means that nothing is posted.
void FXManager::Spawn(uint32_t id, const ActionContext& context)
{
    const BaseArgs& args = *context.mpAction;
    SpawnObjectParams params;
    if (id == kSpawnObjAction) {
        using Args = FXMgrArgs::FXSpawnObjActionArgs;
        // The plain spawn needs a condition block whose word is nonzero, and a missing block
        // counts as a failed condition. The random spawn has no such test here. The size passed to
        // Get reaches to the end of that word, kConditionWord plus 4 bytes.
        const BaseArgs* condition =
            GLArgBlockArray<BaseArgs>::At(args, Args::kCondition).Get(args, 0, Args::kConditionWord + sizeof(uint32_t));
        if (condition == nullptr || condition->ReadField<uint32_t>(Args::kConditionWord, 0) == 0)
            return;
        if (!VFXUtil::FindSpawnObjectParamsFromArgs(FXManagerAs<Args>(args), params, context.mhSender))
            return;
    } else if (!VFXUtil::FindSpawnObjectParamsFromArgs(FXManagerAs<FXMgrArgs::FXSpawnRandomObjActionArgs>(args), params,
                                                       context.mhSender)) {
        return;
    }
    if (params.mhTemplate == kNoGameObjHandle)
        return;
    // A transform on the firing replaces up, at and position together; without one, the values
    // already in params stay.
    if (const auto* transform = static_cast<const uint8_t*>(context.FindProperty(kPropTransform, kTransformSize))) {
        params.mUp = FXManagerRow(transform, kFXManagerUpRow);
        params.mAt = FXManagerRow(transform, kFXManagerAtRow);
        params.mPosition = FXManagerRow(transform, kFXManagerPositionRow);
    }
    // The resolved parameters are the payload here, unlike the record pointer that Defer sends, so
    // HandleMessage does not need the action again.
    gpAPILogic->PostMessage(kSelf, nullptr, id, &params, sizeof(params), ENGINE_STATE_CURRENT_PHASE);
}

// Builds one add request for FXMultiMaterialsManager. The target is the acting object when
// kUseActing is nonzero, else the 3D object found by name. If the object, the name or the material
// is missing, the call ends without a message.
void FXManager::StartMultiMaterial(const BaseArgs& args, GameObjHandle acting)
{
    using Args = FXMgrArgs::FXStartMultiMaterialActionArgs;
    const GameObjHandle object =
        args.ReadField<uint32_t>(Args::kUseActing, 0) != 0
            ? acting
            : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, args.ReadField<uint32_t>(Args::kObject, VFXUtil::kNone));
    const uint32_t name = args.ReadField<uint32_t>(Args::kMaterial, VFXUtil::kNone);
    if (object == kNoGameObjHandle || name == VFXUtil::kNone)
        return;
    // The index serves the animation lookups below; the request itself carries the material's
    // name.
    const uint32_t material = gpAPI3dObj->FindMaterialIndexFromCRC(object, nullptr, name);
    if (material == GLAPI3dObj::kNoIndex)
        return;
    auto animation = [&](size_t field) {
        return gpAPI3dObj->FindMaterialAnimHandleFromCRC(object, nullptr, material,
                                                         args.ReadField<uint32_t>(field, VFXUtil::kNone));
    };
    // A value of 0 stands for the default: 0 becomes kDefaultValue, while 0.5 stays 0.5.
    const float value = args.ReadField<float>(Args::kValue, 0.0f);
    FXMultiMaterialsManager::MultiMaterialsInfo info{object,
                                                     name,
                                                     animation(Args::kAnimationA),
                                                     animation(Args::kAnimationB),
                                                     animation(Args::kAnimationC),
                                                     value == 0.0f ? Args::kDefaultValue : value,
                                                     0};
    gpAPILogic->SendMessage(FXMultiMaterialsManager::GetHandle(), nullptr, FXMultiMaterialsManager::kMsgAdd, &info);
}

// Picks the object by the same rule as StartMultiMaterial. The remove request holds just the
// object and the material name, so no animations are looked up.
void FXManager::StopMultiMaterial(const BaseArgs& args, GameObjHandle acting)
{
    using Args = FXMgrArgs::FXStopMultiMaterialActionArgs;
    const GameObjHandle object =
        args.ReadField<uint32_t>(Args::kUseActing, 0) != 0
            ? acting
            : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, args.ReadField<uint32_t>(Args::kObject, VFXUtil::kNone));
    const uint32_t name = args.ReadField<uint32_t>(Args::kMaterial, VFXUtil::kNone);
    // The index only confirms that the object has the material and is then dropped.
    if (object == kNoGameObjHandle ||
        gpAPI3dObj->FindMaterialIndexFromCRC(object, nullptr, name) == GLAPI3dObj::kNoIndex)
        return;
    FXMultiMaterialsManager::MultiMaterialsRemoveInfo info{object, name};
    gpAPILogic->SendMessage(FXMultiMaterialsManager::GetHandle(), nullptr, FXMultiMaterialsManager::kMsgRemove, &info);
}

// Returns whether the id has a case, which tells HandleAction if it must try the no-op list and
// then the base class. The acting object is the sender of the action; a new case must cast the
// record to the type that belongs to its id.
bool FXManager::RunNow(uint32_t id, const BaseArgs& args, GameObjHandle acting)
{
    switch (id) {
    case FXMgrArgs::FXMoveObjActionArgs::kId:
        VFXUtil::MoveObject(FXManagerAs<FXMgrArgs::FXMoveObjActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXActivateObjActionArgs::kId:
        VFXUtil::ActivateObject(FXManagerAs<FXMgrArgs::FXActivateObjActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXKillEmitterCopyActionArgs::kId:
        VFXUtil::KillEmitterCopy(FXManagerAs<FXMgrArgs::FXKillEmitterCopyActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXCreateDecalActionArgs::kId:
        VFXUtil::CreateDecal(FXManagerAs<FXMgrArgs::FXCreateDecalActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXCreateLayeredDecalActionArgs::kId:
        VFXUtil::CreateLayeredDecal(FXManagerAs<FXMgrArgs::FXCreateLayeredDecalActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXPlayMatAnimActionArgs::kId:
        VFXUtil::PlayMatAnim(FXManagerAs<FXMgrArgs::FXPlayMatAnimActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXStopMatAnimActionArgs::kId:
        VFXUtil::StopMatAnim(FXManagerAs<FXMgrArgs::FXStopMatAnimActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXSetMatAnimTimeScaleActionArgs::kId:
        VFXUtil::SetMatAnimTimeScale(FXManagerAs<FXMgrArgs::FXSetMatAnimTimeScaleActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXSetMatColorActionArgs::kId:
        VFXUtil::SetMatColor(FXManagerAs<FXMgrArgs::FXSetMatColorActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXSwapMatActionArgs::kId:
        VFXUtil::SwapMat(FXManagerAs<FXMgrArgs::FXSwapMatActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXStartEnvMatAnimActionArgs::kId:
        VFXUtil::StartEnvMatAnim(FXManagerAs<FXMgrArgs::FXStartEnvMatAnimActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXStopEnvMatAnimActionArgs::kId:
        VFXUtil::StopEnvMatAnim(FXManagerAs<FXMgrArgs::FXStopEnvMatAnimActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXEnvSwapMatActionArgs::kId:
        VFXUtil::EnvSwapMat(FXManagerAs<FXMgrArgs::FXEnvSwapMatActionArgs>(args), acting);
        return true;
    case FXMgrArgs::FXSetTimeScaleActionArgs::kId:
        VFXUtil::SetTimeScale(FXManagerAs<FXMgrArgs::FXSetTimeScaleActionArgs>(args));
        return true;
    case FXMgrArgs::FXStartCamShakeActionArgs::kId:
        CamFXUtil::StartCamShake(FXManagerAs<FXMgrArgs::FXStartCamShakeActionArgs>(args));
        return true;
    case FXMgrArgs::FXStopCamShakeActionArgs::kId:
        CamFXUtil::StopCamShake(FXManagerAs<FXMgrArgs::FXStopCamShakeActionArgs>(args));
        return true;
    case FXMgrArgs::FXStartCamShakeByDistanceActionArgs::kId:
        CamFXUtil::StartCamShakeByDistance(acting, FXManagerAs<FXMgrArgs::FXStartCamShakeByDistanceActionArgs>(args));
        return true;
    case FXManagerPostFX::kStartFog:
        PostFXUtil::StartFog(args);
        return true;
    case FXManagerPostFX::kStopFog:
        PostFXUtil::StopFog(args);
        return true;
    case FXManagerPostFX::kStartBloom:
        PostFXUtil::StartBloom(args);
        return true;
    case FXManagerPostFX::kStopBloom:
        PostFXUtil::StopBloom(args);
        return true;
    case FXManagerPostFX::kStartHalo:
        PostFXUtil::StartHalo(args, acting);
        return true;
    case FXManagerPostFX::kStopHalo:
        PostFXUtil::StopHalo(args, acting);
        return true;
    // The result is true even when the object or material is not found, because StartMultiMaterial
    // and StopMultiMaterial report nothing back.
    case FXMgrArgs::FXStartMultiMaterialActionArgs::kId:
        StartMultiMaterial(args, acting);
        return true;
    case FXMgrArgs::FXStopMultiMaterialActionArgs::kId:
        StopMultiMaterial(args, acting);
        return true;
    default:
        return false;
    }
}

// Used at both ends of a deferral: in HandleAction a match posts the action, in HandleMessage it
// runs the posted one.
bool FXManager::IsDeferred(uint32_t id)
{
    return std::find(std::begin(kFXManagerDeferred), std::end(kFXManagerDeferred), id) != std::end(kFXManagerDeferred);
}

// Asked only after RunNow has refused the id. A match makes HandleAction return 1, which keeps the
// action from reaching the base class.
bool FXManager::IsAcceptedNoOp(uint32_t id)
{
    return std::find(std::begin(kFXManagerNoOps), std::end(kFXManagerNoOps), id) != std::end(kFXManagerNoOps);
}
