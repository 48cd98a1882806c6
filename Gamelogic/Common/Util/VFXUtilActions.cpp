// The effect actions of level data carried out on the objects, materials,
// environments, trails and decals they name.
#include <algorithm>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/FX/FXDecalManager.h"
#include "Gamelogic/Common/FX/FXEmitter.h"
#include "Gamelogic/Common/FX/FXEmitterModuleCopyKiller.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Manager/TimeScaleRequestData.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/VFXActionArgs.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/SelfHandle.h"

using ParamDescBlocks::FXActivateMotionTrailActionArgs;
using ParamDescBlocks::FXActivateMotionTrailsActionArgs;
using ParamDescBlocks::FXActivateObjActionArgs;
using ParamDescBlocks::FXActivateObjEntryArgs;
using ParamDescBlocks::FXCreateDecalActionArgs;
using ParamDescBlocks::FXCreateLayeredDecalActionArgs;
using ParamDescBlocks::FXDetachSpawnedObjActionArgs;
using ParamDescBlocks::FXEnvSwapMatActionArgs;
using ParamDescBlocks::FXKillEmitterCopyActionArgs;
using ParamDescBlocks::FXKillObjActionArgs;
using ParamDescBlocks::FXKillSpawnedFXEmitterActionArgs;
using ParamDescBlocks::FXKillSpawnedObjActionArgs;
using ParamDescBlocks::FXMoveObjActionArgs;
using ParamDescBlocks::FXPlayMatAnimActionArgs;
using ParamDescBlocks::FXPositionArgs;
using ParamDescBlocks::FXSetMatAnimTimeScaleActionArgs;
using ParamDescBlocks::FXSetMatColorActionArgs;
using ParamDescBlocks::FXSetTimeScaleActionArgs;
using ParamDescBlocks::FXStartEnvMatAnimActionArgs;
using ParamDescBlocks::FXStartSpawnedFXEmitterActionArgs;
using ParamDescBlocks::FXStopEnvMatAnimActionArgs;
using ParamDescBlocks::FXStopMatAnimActionArgs;
using ParamDescBlocks::FXStopSpawnedFXEmitterActionArgs;
using ParamDescBlocks::FXSwapMatActionArgs;

namespace {

// The copy killers answer the kill message from this group of emitters.
constexpr uint32_t kVFXActionCopyKillerGroup = 44;
// The query mask gives each object type one bit, counted from GAMEOBJ_BASE: a type 3 above the
// base would be 1 << 3, or 8.
constexpr uint32_t kVFXActionEmitterTypeBit = 1u << (GAMEOBJ_EMITTER - GAMEOBJ_BASE);
// The same value as VFXUtil::kNone. It is also the default for name fields, so a record too short
// to hold a name behaves as if the name were -1.
constexpr uint32_t kVFXActionNoName = VFXUtil::kNone;

// The object a name field gives: the acting object for -1, else the object
// of that name and type.
GameObjHandle VFXActionTarget(const BaseArgs& args, size_t field, GameObjHandle acting,
                              GameObjectTypes_e type = GAMEOBJ_ALL)
{
    // The type narrows the lookup by name only; the acting object is handed back as it is,
    // whatever its type. A name that matches nothing gives kNoGameObjHandle, which callers test
    // before they use the result.
    const uint32_t name = args.ReadField<uint32_t>(field, kVFXActionNoName);
    return name == kVFXActionNoName ? acting : GLAPIGameObj::FindGameObjFromCRC(type, name);
}

// Returns the raw name, with no fallback to the acting object. Callers that want that fallback go
// through VFXActionTarget or test for -1 themselves.
uint32_t VFXActionName(const BaseArgs& args, size_t field)
{
    return args.ReadField<uint32_t>(field, kVFXActionNoName);
}

// Any nonzero word counts as set, and a field the record does not reach counts as clear.
bool VFXActionFlag(const BaseArgs& args, size_t field)
{
    return args.ReadField<uint32_t>(field, 0) != 0;
}

// Material calls take an index, not a name, so names are resolved here for the given object.
// Callers must compare the result with GLAPI3dObj::kNoIndex before they pass it on.
uint32_t VFXActionMaterial(GameObjHandle object, uint32_t name)
{
    return gpAPI3dObj->FindMaterialIndexFromCRC(object, nullptr, name);
}

// The environment counterpart of VFXActionMaterial. Its failure value is
// GLAPIEnvironment::kNoIndex, and the index belongs to this environment alone.
uint32_t VFXActionEnvMaterial(EnvironmentHandle environment, uint32_t name)
{
    return gpAPIEnvironment->FindMaterialIndexFromCRC(environment, name);
}

// The copies of the record's template on its parent and bone.
void VFXActionCopies(VFXUtil::ParentedInstances& out, const BaseArgs& args, size_t templateField, GameObjHandle acting)
{
    // The record must hold template, parent and bone names as three consecutive words. With
    // templateField at 12 they are read at 12, 16 and 20, so an args struct that reorders them
    // breaks each action using this helper.
    VFXUtil::FindParentedObjInstances(out, acting, VFXActionName(args, templateField),
                                      VFXActionName(args, templateField + sizeof(uint32_t)),
                                      VFXActionName(args, templateField + 2 * sizeof(uint32_t)));
}

// Sends every copy the message with the record's first size bytes.
void VFXActionSendToCopies(const BaseArgs& args, size_t templateField, GameObjHandle acting, uint32_t message,
                           uint32_t size)
{
    // The copies are gathered before the first message goes out, so a handler that detaches or
    // kills its object does not disturb the loop. The list holds at most kMaxParentedInstances, so
    // further copies get no message.
    VFXUtil::ParentedInstances copies;
    VFXActionCopies(copies, args, templateField, acting);
    for (GameObjHandle copy : copies) {
        // Each copy gets a fresh copy of the bytes: a handler may write to it.
        uint8_t payload[FXKillSpawnedFXEmitterActionArgs::kPayloadSize] = {};
        // The buffer is sized for the largest payload in use, that of KillSpawnedFXEmitter. An
        // action that needs more must enlarge it, as the copy below is bounded by size and the
        // record's length, not by the buffer.
        BU_ASSERT(size <= sizeof(payload), "payload larger than its buffer");
        // A record shorter than size is copied only as far as it goes, and the rest stays zero:
        // with size 20 and a 16-byte record, the last 4 bytes are 0.
        std::memcpy(payload, &args, std::min<size_t>(size, args.muiSize));
        gpAPILogic->SendMessage(copy, nullptr, message, payload);
    }
}

// The object's world frame as a decal transform: rows right, at, up, position.
bool VFXActionDecalTransform(GameObjHandle object, BXMatrix4& transform)
{
    // Lets callers pass the result of VFXActionTarget straight in; false tells them to create no
    // decal.
    if (object == kNoGameObjHandle)
        return false;
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    BXVector3 position;
    GLAPIGameObj::GetPos(object, nullptr, &right, &up, &at, &position);
    // The identity comes first so that whatever the four SetRow calls leave alone has a defined
    // value.
    transform.SetIdentity();
    transform.SetRow(BUMatrix::kRightRow, right);
    // The two axes trade places on purpose: the object's at fills the up row and its up fills the
    // forward row. An object with up (0,1,0) and at (0,0,1) gives an up row of (0,0,1) and a
    // forward row of (0,1,0).
    transform.SetRow(BUMatrix::kUpRow, at);
    transform.SetRow(BUMatrix::kForwardRow, up);
    transform.SetRow(BUMatrix::kTranslationRow, position);
    return true;
}

// Takes the transform by const reference so that CreateLayeredDecal can reuse one transform for
// all its layers.
void VFXActionSendDecal(const FXDecalArgs& decal, const BXMatrix4& transform)
{
    // The manager rewrites the transform: each decal gets its own copy.
    BXMatrix4 copy = transform;
    // The request holds only addresses, one of the caller's record and one of a local. It is valid
    // just for the length of this call, so it must not be turned into a posted message without
    // changing what it carries.
    FXCreateDecal_MsgData request{&decal, &copy};
    gpAPILogic->SendMessage(FXDecalManager::smhFXDecalManager, nullptr, FXDecalManager::kMsgCreateDecal, &request);
}

} // namespace

// Kills the named object, or the acting one when the name is -1. A name that finds nothing ends
// the action without effect.
void VFXUtil::KillObject(const FXKillObjActionArgs& args, GameObjHandle acting)
{
    const GameObjHandle target = VFXActionTarget(args, FXKillObjActionArgs::kObject, acting);
    if (target == kNoGameObjHandle)
        return;
    // The flag decides whether the children go too; a record without the field kills the object
    // alone.
    if (VFXActionFlag(args, FXKillObjActionArgs::kWithChildren))
        GLAPIGameObj::KillWithChildren(target, nullptr);
    else
        GLAPIGameObj::Kill(target, nullptr);
}

// Works out the whole placement first and touches the target only once that has succeeded, so a
// failed lookup leaves the object where it was and still attached to its parent.
void VFXUtil::MoveObject(const FXMoveObjActionArgs& args, GameObjHandle acting)
{
    const GameObjHandle target = VFXActionTarget(args, FXMoveObjActionArgs::kObject, acting);
    if (target == kNoGameObjHandle)
        return;
    // The position is an array of which only entry 0 is used. An empty array or an entry that does
    // not fit the record gives null, and the action does nothing.
    const FXPositionArgs* position =
        GLArgBlockArray<FXPositionArgs>::At(args, FXMoveObjActionArgs::kPosition).Get(args, 0, FXPositionArgs::kSize);
    if (position == nullptr)
        return;
    BXVector3 pos;
    BXVector3 up;
    BXVector3 at;
    GameObjHandle parent = kNoGameObjHandle;
    unsigned int bone = kNoBone;
    // On failure the vectors may already hold the reference's transform, so they must not be used
    // after a false return.
    if (!FindObjectPosition(*position, acting, pos, up, at, parent, bone))
        return;
    // The order matters: the old parent is dropped, the new transform set, and only then a new
    // parent added. AddChildKeepPosOri below relies on the target already standing at its final
    // place.
    GLAPIGameObj::LeaveParent(target, nullptr);
    GLAPIGameObj::SetPos(target, nullptr, &up, &at, &pos);
    // Without a parent from the record the target stays free, even if it was a child before the
    // move.
    if (parent == kNoGameObjHandle)
        return;
    // An attach word of 0, also the default for a short record, joins the target with the
    // transform just set. Any other value goes through SafeAddChild instead. Both use the bone
    // that FindObjectPosition gave.
    if (position->ReadField<uint32_t>(FXPositionArgs::kAttach, 0) == 0)
        GOUtil::AddChildKeepPosOri(parent, nullptr, target, nullptr, bone, nullptr, nullptr);
    else
        GOUtil::SafeAddChild(parent, nullptr, target, nullptr, bone);
}

namespace {

// Activates or deactivates the object and tells it so, through one query
// whose cursor names the object for the message.
void VFXActionActivateOne(GameObjHandle object, bool activate)
{
    // Both calls below must share this query, and Activate must come first, because
    // kHandleQueryLast refers to the object that call left in it. The message therefore follows
    // the change of state in both directions.
    GetObjParams query;
    GLAPIGameObj::Activate(object, &query, activate ? 1 : 0);
    gpAPILogic->SendMessage(GOGameObjMgrBC::kHandleQueryLast, &query,
                            activate ? VFXUtil::kMsgActivate : FXEmitter::kMsgDeActivate, nullptr);
}

} // namespace

// Switches one main object and then a list of others, each entry with its own flag, so a single
// action can turn one object on and another off.
void VFXUtil::ActivateObject(const FXActivateObjActionArgs& args, GameObjHandle acting)
{
    const uint32_t name = VFXActionName(args, FXActivateObjActionArgs::kObject);
    // A name of -1 means the acting object only when kUseActing is set. Otherwise the whole action
    // ends here, and the list is not processed either.
    if (name == kNone && !VFXActionFlag(args, FXActivateObjActionArgs::kUseActing))
        return;
    const GameObjHandle main = name == kNone ? acting : FindNamed(name);
    VFXActionActivateOne(main, VFXActionFlag(args, FXActivateObjActionArgs::kActivate));
    const auto& list = GLArgBlockArray<FXActivateObjEntryArgs>::At(args, FXActivateObjActionArgs::kList);
    // The count is taken against the record and the entry size, and it is what bounds the
    // unchecked Get(i) in the loop.
    const unsigned count = list.GetCount(args, FXActivateObjEntryArgs::kSize);
    for (unsigned i = 0; i < count; ++i) {
        const FXActivateObjEntryArgs& entry = *list.Get(i);
        // List entries have no fallback to the acting object: their names go through FindNamed,
        // which has no object for -1.
        VFXActionActivateOne(FindNamed(VFXActionName(entry, FXActivateObjEntryArgs::kObject)),
                             VFXActionFlag(entry, FXActivateObjEntryArgs::kActivate));
    }
}

// Does not look for the copies itself. It fills one kill request and sends it to each emitter of
// the copy-killer group, whose module answers it.
void VFXUtil::KillEmitterCopy(const FXKillEmitterCopyActionArgs& args, GameObjHandle acting)
{
    const uint32_t sourceName = VFXActionName(args, FXKillEmitterCopyActionArgs::kSource);
    FXCopyKill_MsgData kill{};
    kill.muiGroupId = args.ReadField<uint32_t>(FXKillEmitterCopyActionArgs::kGroupId, 0);
    // A source name of -1 means no source here, not the acting object, and a given name is looked
    // up among emitters only.
    kill.mhSource =
        sourceName == kNone ? kNoGameObjHandle : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, sourceName);
    // Unlike the source, the instance does fall back to the acting object at -1. The field takes
    // the object's handle, and kMatchInstance travels beside it to the receiver.
    kill.muiInstanceId = VFXActionTarget(args, FXKillEmitterCopyActionArgs::kInstance, acting);
    kill.mucMatchInstance = VFXActionFlag(args, FXKillEmitterCopyActionArgs::kMatchInstance) ? 1 : 0;
    kill.mucRemove = VFXActionFlag(args, FXKillEmitterCopyActionArgs::kRemove) ? 1 : 0;
    GetObjParams query;
    // Both parts are needed: the type bit picks emitters, and kFlagGroupId goes with the group
    // number set on the next line.
    query.muiFlags = kVFXActionEmitterTypeBit | GetObjParams::kFlagGroupId;
    query.muiGroupId = kVFXActionCopyKillerGroup;
    // The query carries the position of the search from First to Next, so the same object must be
    // passed throughout and not reused inside the loop. The loop ends at kNoGameObjHandle, at once
    // when no emitter matches.
    for (GameObjHandle emitter = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleQueryFirst, &query);
         emitter != kNoGameObjHandle; emitter = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleQueryNext, &query))
        gpAPILogic->SendMessage(emitter, nullptr, FXEmitterModuleCopyKiller::kMsgCopyKill, &kill);
}

// Ends the copies of a template found on a parent and bone, in one of two ways chosen by the
// record.
void VFXUtil::KillSpawnedObj(const FXKillSpawnedObjActionArgs& args, GameObjHandle acting)
{
    // Collected before anything is killed, since Kill can change the parent's children while they
    // are being walked.
    ParentedInstances copies;
    VFXActionCopies(copies, args, FXKillSpawnedObjActionArgs::kTemplate, acting);
    const bool remove = VFXActionFlag(args, FXKillSpawnedObjActionArgs::kRemove);
    for (GameObjHandle copy : copies) {
        // With the flag set the copy is killed outright; otherwise it only receives the deactivate
        // message and its own handler decides what follows.
        if (remove)
            GLAPIGameObj::Kill(copy, nullptr);
        else
            gpAPILogic->SendMessage(copy, nullptr, FXEmitter::kMsgDeActivate, nullptr);
    }
}

// Frees the copies from their parent without killing them. They are listed first because
// LeaveParent changes the set of children that the search walks.
void VFXUtil::DetachSpawnedObj(const FXDetachSpawnedObjActionArgs& args, GameObjHandle acting)
{
    ParentedInstances copies;
    VFXActionCopies(copies, args, FXDetachSpawnedObjActionArgs::kTemplate, acting);
    for (GameObjHandle copy : copies)
        GLAPIGameObj::LeaveParent(copy, nullptr);
}

// The only one of the three emitter messages that carries fields beyond the header, which is why
// the payload buffer takes its size from this record.
void VFXUtil::KillSpawnedFXEmitter(const FXKillSpawnedFXEmitterActionArgs& args, GameObjHandle acting)
{
    VFXActionSendToCopies(args, FXKillSpawnedFXEmitterActionArgs::kTemplate, acting, FXEmitter::kMsgKillWithPayload,
                          FXKillSpawnedFXEmitterActionArgs::kPayloadSize);
}

// Only the header bytes go along, so the handler sees none of this record's own fields, such as
// the template name.
void VFXUtil::StopSpawnedFXEmitter(const FXStopSpawnedFXEmitterActionArgs& args, GameObjHandle acting)
{
    VFXActionSendToCopies(args, FXStopSpawnedFXEmitterActionArgs::kTemplate, acting, FXEmitter::kMsgStop,
                          BaseArgs::kHeaderSize);
}

// The counterpart of StopSpawnedFXEmitter: same search, same header-only payload. It reaches only
// copies that are still children of the parent, so a detached copy can no longer be started this
// way.
void VFXUtil::StartSpawnedFXEmitter(const FXStartSpawnedFXEmitterActionArgs& args, GameObjHandle acting)
{
    VFXActionSendToCopies(args, FXStartSpawnedFXEmitterActionArgs::kTemplate, acting,
                          FXEmitter::kMsgActivateResetPhysics, BaseArgs::kHeaderSize);
}

// Sets enable and pause of one trail found by name. A missing object, a trail name of -1 or a name
// the object lacks ends the action before either is changed.
void VFXUtil::ActivateMotionTrail(const FXActivateMotionTrailActionArgs& args, GameObjHandle acting)
{
    const GameObjHandle object = VFXActionTarget(args, FXActivateMotionTrailActionArgs::kObject, acting, GAMEOBJ_3DOBJ);
    const uint32_t name = VFXActionName(args, FXActivateMotionTrailActionArgs::kTrail);
    if (object == kNoGameObjHandle || name == kNone)
        return;
    // The trail calls take an index valid for this object, so the name is resolved after the
    // object is known.
    const uint32_t trail = gpAPI3dObj->FindMotionTrailIndexFromCRC(object, nullptr, name);
    if (trail == GLAPI3dObj::kNoIndex)
        return;
    gpAPI3dObj->MotionTrailSetEnable(object, nullptr, VFXActionFlag(args, FXActivateMotionTrailActionArgs::kEnable),
                                     trail);
    gpAPI3dObj->MotionTrailSetPause(object, nullptr, VFXActionFlag(args, FXActivateMotionTrailActionArgs::kPause),
                                    trail);
}

// Applies one pair of flags to all trails of the object, with no names involved. An object without
// trails gives a count of 0 and nothing happens.
void VFXUtil::ActivateMotionTrails(const FXActivateMotionTrailsActionArgs& args, GameObjHandle acting)
{
    const GameObjHandle object =
        VFXActionTarget(args, FXActivateMotionTrailsActionArgs::kObject, acting, GAMEOBJ_3DOBJ);
    if (object == kNoGameObjHandle)
        return;
    const uint32_t count = gpAPI3dObj->MotionTrailGetCount(object, nullptr);
    // Fields the record lacks read as clear, so a short record disables the trails and lifts their
    // pause.
    const bool enable = VFXActionFlag(args, FXActivateMotionTrailsActionArgs::kEnable);
    const bool pause = VFXActionFlag(args, FXActivateMotionTrailsActionArgs::kPause);
    for (uint32_t trail = 0; trail < count; ++trail) {
        gpAPI3dObj->MotionTrailSetEnable(object, nullptr, enable, trail);
        gpAPI3dObj->MotionTrailSetPause(object, nullptr, pause, trail);
    }
}

void VFXUtil::CreateDecal(const FXCreateDecalActionArgs& args, GameObjHandle acting)
{
    // The decal record lies in place inside the action's own record.
    if (!args.Covers(0, sizeof(FXDecalArgs)))
        return;
    BXMatrix4 transform;
    if (!VFXActionDecalTransform(VFXActionTarget(args, FXCreateDecalActionArgs::kObject, acting), transform))
        return;
    // The cast rests on the action record beginning with the decal record at offset 0, and on the
    // Covers test above having shown that all its bytes are present. Moving the decal fields
    // within the action record would break it.
    VFXActionSendDecal(reinterpret_cast<const FXDecalArgs&>(args), transform);
}

// Creates several decals at one object's transform. The action record only names a parameter
// block; the layers themselves are stored in that block, so many actions can share one set.
void VFXUtil::CreateLayeredDecal(const FXCreateLayeredDecalActionArgs& args, GameObjHandle acting)
{
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(
        CM_RESOURCE_PARAM_BLOCK, VFXActionName(args, FXCreateLayeredDecalActionArgs::kLayers));
    if (resource == kNoResourceHandle)
        return;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    // A block may be absent or carry no data; both end up as a null pointer and are handled by the
    // single test below.
    const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
    if (data == nullptr)
        return;
    BXMatrix4 transform;
    if (!VFXActionDecalTransform(VFXActionTarget(args, FXCreateLayeredDecalActionArgs::kObject, acting), transform))
        return;
    // Offsets are relative to the block's data, not to the action record, so *data must be passed
    // here and to GetCount, never args.
    const auto& layers = GLArgBlockArray<FXDecalArgs>::At(*data, FXCreateLayeredDecalActionArgs::kBlockLayers);
    const unsigned count = layers.GetCount(*data, sizeof(FXDecalArgs));
    // One message per layer, sent in array order. VFXActionSendDecal copies the transform each
    // time, so changes made for one layer do not reach the next.
    for (unsigned i = 0; i < count; ++i)
        VFXActionSendDecal(*layers.Get(i), transform);
}

// Resolves names step by step, object, then material, then animation, since each lookup needs the
// result of the one before. The first failure ends the action with nothing played.
void VFXUtil::PlayMatAnim(const FXPlayMatAnimActionArgs& args, GameObjHandle acting)
{
    const GameObjHandle object = VFXActionTarget(args, FXPlayMatAnimActionArgs::kObject, acting);
    if (object == kNoGameObjHandle)
        return;
    const uint32_t material = VFXActionMaterial(object, VFXActionName(args, FXPlayMatAnimActionArgs::kMaterial));
    if (material == GLAPI3dObj::kNoIndex)
        return;
    const MaterialAnimHandle animation = gpAPI3dObj->FindMaterialAnimHandleFromCRC(
        object, nullptr, material, VFXActionName(args, FXPlayMatAnimActionArgs::kAnimation));
    if (animation == kNoMaterialAnimHandle)
        return;
    // The flags word is reduced to 0 or 1: a stored 4 is passed as 1, so single bits of the field
    // do not reach the call.
    gpAPI3dObj->MaterialAnimPlay(object, nullptr, material, animation,
                                 VFXActionFlag(args, FXPlayMatAnimActionArgs::kFlags) ? 1 : 0, kNoGameObjHandle,
                                 nullptr);
}

// Needs no animation name, because the stop call is addressed to the material alone.
void VFXUtil::StopMatAnim(const FXStopMatAnimActionArgs& args, GameObjHandle acting)
{
    const GameObjHandle object = VFXActionTarget(args, FXStopMatAnimActionArgs::kObject, acting);
    if (object == kNoGameObjHandle)
        return;
    const uint32_t material = VFXActionMaterial(object, VFXActionName(args, FXStopMatAnimActionArgs::kMaterial));
    if (material != GLAPI3dObj::kNoIndex)
        gpAPI3dObj->MaterialAnimStop(object, nullptr, material);
}

void VFXUtil::SetMatAnimTimeScale(const FXSetMatAnimTimeScaleActionArgs& args, GameObjHandle acting)
{
    const float scale = args.ReadField<float>(FXSetMatAnimTimeScaleActionArgs::kScale, 0.0f);
    // Zero, which is also what a record without the field gives, means leave the speed alone. This
    // action therefore cannot freeze an animation by a scale of 0; other values, negative ones
    // included, are passed on unchanged.
    if (scale == 0.0f)
        return;
    const GameObjHandle object = VFXActionTarget(args, FXSetMatAnimTimeScaleActionArgs::kObject, acting);
    if (object == kNoGameObjHandle)
        return;
    const uint32_t material =
        VFXActionMaterial(object, VFXActionName(args, FXSetMatAnimTimeScaleActionArgs::kMaterial));
    if (material != GLAPI3dObj::kNoIndex)
        gpAPI3dObj->MaterialAnimSetSpeedScale(object, nullptr, material, scale);
}

// The colour is set with no material index, so the record offers no way to limit it to one
// material of the object.
void VFXUtil::SetMatColor(const FXSetMatColorActionArgs& args, GameObjHandle acting)
{
    const GameObjHandle object = VFXActionTarget(args, FXSetMatColorActionArgs::kObject, acting, GAMEOBJ_3DOBJ);
    if (object == kNoGameObjHandle)
        return;
    const size_t at = FXSetMatColorActionArgs::kColor;
    // Four floats in a row, at kColor plus 0, 4, 8 and 12. Components beyond the end of the record
    // become 0, the fourth one included.
    const BUVector4 color(args.ReadField<float>(at, 0.0f), args.ReadField<float>(at + sizeof(float), 0.0f),
                          args.ReadField<float>(at + 2 * sizeof(float), 0.0f),
                          args.ReadField<float>(at + 3 * sizeof(float), 0.0f));
    gpAPI3dObj->SetMaterialColor(object, nullptr, color);
}

void VFXUtil::SwapMat(const FXSwapMatActionArgs& args, GameObjHandle acting)
{
    const GameObjHandle object = VFXActionTarget(args, FXSwapMatActionArgs::kObject, acting);
    if (object == kNoGameObjHandle)
        return;
    const uint32_t a = VFXActionMaterial(object, VFXActionName(args, FXSwapMatActionArgs::kMaterialA));
    const uint32_t b = VFXActionMaterial(object, VFXActionName(args, FXSwapMatActionArgs::kMaterialB));
    // Both names must resolve. If either is unknown on this object, neither material is touched.
    if (a != GLAPI3dObj::kNoIndex && b != GLAPI3dObj::kNoIndex)
        gpAPI3dObj->MaterialSwap(object, nullptr, a, b);
}

// The acting object is ignored: an environment is found by name only, and there is no fallback for
// it. The rest follows PlayMatAnim, with the environment's own lookups and failure values.
void VFXUtil::StartEnvMatAnim(const FXStartEnvMatAnimActionArgs& args, GameObjHandle)
{
    const EnvironmentHandle environment =
        gpAPIEnvironment->FindEnvironmentFromCRC(VFXActionName(args, FXStartEnvMatAnimActionArgs::kEnvironment));
    if (environment == GLAPIEnvironment::kNoEnvironment)
        return;
    const uint32_t material =
        VFXActionEnvMaterial(environment, VFXActionName(args, FXStartEnvMatAnimActionArgs::kMaterial));
    if (material == GLAPIEnvironment::kNoIndex)
        return;
    const MaterialAnimHandle animation = gpAPIEnvironment->FindMaterialAnimHandleFromCRC(
        environment, material, VFXActionName(args, FXStartEnvMatAnimActionArgs::kAnimation));
    if (animation == kNoMaterialAnimHandle)
        return;
    gpAPIEnvironment->MaterialAnimPlay(environment, material, animation,
                                       VFXActionFlag(args, FXStartEnvMatAnimActionArgs::kFlags) ? 1 : 0,
                                       kNoGameObjHandle, nullptr);
}

void VFXUtil::StopEnvMatAnim(const FXStopEnvMatAnimActionArgs& args, GameObjHandle)
{
    const EnvironmentHandle environment =
        gpAPIEnvironment->FindEnvironmentFromCRC(VFXActionName(args, FXStopEnvMatAnimActionArgs::kEnvironment));
    if (environment == GLAPIEnvironment::kNoEnvironment)
        return;
    const uint32_t material =
        VFXActionEnvMaterial(environment, VFXActionName(args, FXStopEnvMatAnimActionArgs::kMaterial));
    // A material index found in one environment means nothing in another, so it is looked up
    // afresh here and used at once.
    if (material != GLAPIEnvironment::kNoIndex)
        gpAPIEnvironment->MaterialAnimStop(environment, material);
}

void VFXUtil::EnvSwapMat(const FXEnvSwapMatActionArgs& args, GameObjHandle)
{
    const uint32_t name = VFXActionName(args, FXEnvSwapMatActionArgs::kEnvironment);
    // A name of -1 is turned away before the lookup, as no default environment stands in for it.
    if (name == kNone)
        return;
    const EnvironmentHandle environment = gpAPIEnvironment->FindEnvironmentFromCRC(name);
    if (environment == GLAPIEnvironment::kNoEnvironment)
        return;
    const uint32_t a = VFXActionEnvMaterial(environment, VFXActionName(args, FXEnvSwapMatActionArgs::kMaterialA));
    const uint32_t b = VFXActionEnvMaterial(environment, VFXActionName(args, FXEnvSwapMatActionArgs::kMaterialB));
    // As in SwapMat, the swap needs both indices, so one unknown name leaves the environment
    // unchanged.
    if (a != GLAPIEnvironment::kNoIndex && b != GLAPIEnvironment::kNoIndex)
        gpAPIEnvironment->MaterialSwap(environment, a, b);
}

// Builds a request from the record, brings its values into the manager's limits and posts it.
// Nothing is changed here directly; the manager acts on the message.
void VFXUtil::SetTimeScale(const FXSetTimeScaleActionArgs& args)
{
    TimeScaleRequestData request;
    // The key is the object whose logic is running, not an object named by the record, so the
    // request is made in that object's name.
    request.mhKey = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    request.mhManager = TimeScaleManager::smhTimeScaleManager;
    // A scale that is missing, zero or negative is raised to kMinScale.
    request.mfScale =
        std::max(args.ReadField<float>(FXSetTimeScaleActionArgs::kScale, 0.0f), TimeScaleManager::kMinScale);
    request.muiPriority = args.ReadField<uint32_t>(FXSetTimeScaleActionArgs::kPriority, 0);
    request.mfBlendIn =
        std::max(args.ReadField<float>(FXSetTimeScaleActionArgs::kBlendIn, 0.0f), TimeScaleManager::kMinBlendTime);
    // The hold is capped from above, while the two blend times are raised from below; the limits
    // are not interchangeable.
    request.mfHold =
        std::min(args.ReadField<float>(FXSetTimeScaleActionArgs::kDuration, 0.0f), TimeScaleManager::kMaxHoldTime);
    request.mfBlendOut =
        std::max(args.ReadField<float>(FXSetTimeScaleActionArgs::kBlendOut, 0.0f), TimeScaleManager::kMinBlendTime);
    // Tests the scale after clamping, so this must stay below the line that sets mfScale. With the
    // field set, a clamped scale of 0.5 gives the slow-motion flag, while 1.0 or 1.5 gives 0.
    request.muiFlags = VFXActionFlag(args, FXSetTimeScaleActionArgs::kSlowMotion) && request.mfScale < 1.0f
                           ? TimeScaleRequestData::kFlagSlowMotion
                           : 0;
    // Posted with its size, where the other actions send theirs with a bare pointer. The request
    // must therefore stay free of pointers to locals, since it may be read after this function has
    // returned.
    gpAPILogic->PostMessage(request.mhManager, nullptr, TimeScaleManager::kMsgSetTimeScale, &request, sizeof(request),
                            ENGINE_STATE_CURRENT_PHASE);
}
