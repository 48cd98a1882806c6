/*
 * Starts effects by copying a template object, placing the copy and restarting it, and also ends
 * parented effects and switches motion trails. The direct start calls share the helpers CopyOf,
 * Place and Launch. The thread-safe variants create nothing themselves: they pack their arguments
 * into a message for the current logic, which CheckAnimEventForFxAndSound unpacks into a direct
 * call. SpawnGameObject and KillParentedObj instead read their choices from argument records. A
 * start that finds no template gives kNoGameObjHandle.
 */
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Math/RandGen.h"

using ParamDescBlocks::FXActivateFXEmitterOnObjectArgs;
using ParamDescBlocks::FXKillParentedObjArgs;
using ParamDescBlocks::FXSpawnObjArgs;

namespace {

void AnimEventFXPost(uint32_t id, const void* payload, uint32_t length)
{
    // Without the logic interface the request is dropped, and the caller gets no sign of it.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, id, payload, length,
                                ENGINE_STATE_CURRENT_PHASE);
}

void AnimEventFXSend(GameObjHandle object, uint32_t id, void* payload)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(object, nullptr, id, payload);
}

bool AnimEventFXIsTemplate(GameObjHandle source)
{
    // Both 0 and kNoGameObjHandle stand for no template, so neither value reaches the copy call.
    return source != kNoGameObjHandle && source != 0;
}

} // namespace

GameObjHandle AnimEventFXUtil::CopyOf(GameObjHandle source, bool copyOption)
{
    if (!AnimEventFXIsTemplate(source))
        return kNoGameObjHandle;
    return GLAPIGameObj::Copy(source, nullptr, nullptr, copyOption ? GLAPIGameObj::kCopyOption : 0);
}

void AnimEventFXUtil::Place(GameObjHandle copy, const BXVector3& up, const BXVector3& at, const BXVector3& pos,
                            bool keepAt)
{
    // Both calls receive the same axes and position; the flag only chooses which of them applies
    // these.
    if (keepAt)
        GOUtil::SafeSetPosAt(copy, nullptr, &up, &at, &pos);
    else
        GOUtil::SafeSetPos(copy, nullptr, &up, &at, &pos);
}

void AnimEventFXUtil::Launch(GameObjHandle copy, GameObjHandle reference)
{
    // The reference goes out before the restart message, so the effect already has its object when
    // it restarts. Activation comes last, after both messages have been sent.
    if (reference != kNoGameObjHandle) {
        FXSetRefObject_MsgData ref{GLAPIGameObj::GetGameObj(reference, nullptr), kNoRefDistance};
        AnimEventFXSend(copy, kMsgSetRefObject, &ref);
    }
    AnimEventFXSend(copy, kMsgRestart, nullptr);
    GLAPIGameObj::Activate(copy, nullptr, 1);
}

// Copies the effect and places it by two choices: whether a bone is given, and whether mucFirst
// asks for parenting. Parented copies keep the caller's axes and offset, while the others take the
// world frame of the object or bone. Without a target the caller's values are used directly as the
// world frame.
GameObjHandle AnimEventFXUtil::StartFxEvent(const FXUtilStartFXParams& params)
{
    const GameObjHandle copy = CopyOf(params.muiEffect, false);
    if (copy != kNoGameObjHandle) {
        BXVector3 up = params.mUp;
        BXVector3 at = params.mFront;
        BXVector3 pos = params.mOffset;
        const GameObjHandle target = params.muiObject;
        const bool parent = params.mucFirst != 0;
        if (target != kNoGameObjHandle) {
            GLAPIGameObj::SetPackage(copy, nullptr, GLAPIGameObj::GetPackage(target, nullptr));
            if (params.muiBone == kNoBone && parent) {
                GLAPIGameObj::AddChild(target, nullptr, copy, nullptr);
            } else if (params.muiBone == kNoBone) {
                GLAPIGameObj::GetPos(target, nullptr, nullptr, &up, &at, &pos);
                // The offset is added along the world axes and is not turned with the target. A
                // target at (10, 0, 5) with an offset of (0, 2, 0) puts the effect at (10, 2, 5).
                pos = pos + params.mOffset;
            } else if (parent) {
                GLAPI3dObj::AddChild(target, nullptr, copy, nullptr, params.muiBone);
            } else {
                GLAPI3dObj::BoneGetWorldPos(target, nullptr, params.muiBone, nullptr, &up, &at, &pos);
                pos = pos + params.mOffset;
            }
            // Sent for parented and free copies alike, so an effect that is not a child still
            // learns which object it belongs to.
            FXSetRefObject_MsgData ref{GLAPIGameObj::GetGameObj(target, nullptr), kNoRefDistance};
            AnimEventFXSend(copy, kMsgSetRefObject, &ref);
            if (params.mucSecond != 0)
                up = FindNormalOrientation(target, pos, BXVector3(0.0f, -1.0f, 0.0f));
        }
        Place(copy, up, at, pos, params.mucFlags != 0);
        // The reference message has gone out already when there is a target, so Launch is given
        // none and does not send it twice.
        Launch(copy, kNoGameObjHandle);
    }
    // Written even when the copy failed, so the caller finds kNoGameObjHandle there and not an old
    // handle.
    if (params.mphResult != nullptr)
        *params.mphResult = copy;
    return copy;
}

void AnimEventFXUtil::StartFxEventThreadSafe(const FXUtilStartFXParams& params)
{
    // With no effect named nothing is posted, and the result handle is left untouched.
    if (params.muiEffect == kNone)
        return;
    // The result pointer travels inside the message and is written when the message is handled, so
    // its target must live until then.
    AnimEventFXPost(kMsgStartFx, &params, sizeof(params));
}

GameObjHandle AnimEventFXUtil::StartFxEventPosInWorld(GameObjHandle source, const BXVector3* pos, const BXVector3* up,
                                                      const BXVector3* at, bool keepAt, bool copyOption)
{
    const GameObjHandle copy = CopyOf(source, copyOption);
    if (copy == kNoGameObjHandle)
        return kNoGameObjHandle;
    // The axes count only as a pair. If one is missing the other is ignored too, and the copy
    // stands with Y up and Z forward.
    const bool axes = up != nullptr && at != nullptr;
    const BXVector3 worldUp = axes ? *up : BXVector3(0.0f, 1.0f, 0.0f);
    const BXVector3 worldAt = axes ? *at : BXVector3(0.0f, 0.0f, 1.0f);
    Place(copy, worldUp, worldAt, pos != nullptr ? *pos : BXVector3(), keepAt);
    Launch(copy, kNoGameObjHandle);
    return copy;
}

GameObjHandle AnimEventFXUtil::StartFxEventParentAtBone(GameObjHandle object, GetObjParams* query, GameObjHandle source,
                                                        unsigned int bone, const BXVector3* up, const BXVector3* at,
                                                        const BXVector3* offset, bool keepAt, bool copyOption)
{
    const GameObjHandle copy = CopyOf(source, copyOption);
    if (copy == kNoGameObjHandle)
        return kNoGameObjHandle;
    // Bone 0 is treated like no bone here and attaches the copy to the object itself. StartFxEvent
    // does that only for kNoBone.
    if (bone == 0 || bone == kNoBone)
        GLAPIGameObj::AddChild(object, query, copy, nullptr);
    else
        GLAPI3dObj::AddChild(object, query, copy, nullptr, bone);
    // Each missing axis gets its own default, so a caller may pass just one, unlike in
    // StartFxEventPosInWorld.
    Place(copy, up != nullptr ? *up : BXVector3(0.0f, 1.0f, 0.0f), at != nullptr ? *at : BXVector3(0.0f, 0.0f, 1.0f),
          offset != nullptr ? *offset : BXVector3(), keepAt);
    Launch(copy, GLAPIGameObj::GetGameObj(object, query));
    return copy;
}

void AnimEventFXUtil::StartFxEventParentAtBoneThreadSafe(GameObjHandle object, GetObjParams* query,
                                                         GameObjHandle source, unsigned int bone, GameObjHandle* out,
                                                         const BXVector3* up, const BXVector3* at,
                                                         const BXVector3* offset, bool keepAt, bool copyOption)
{
    // Only kNoGameObjHandle is stopped here; a template of 0 is still posted and is refused later
    // by CopyOf.
    if (source == kNoGameObjHandle)
        return;
    FXUtilStartFXRequest request;
    request.mhObject = object;
    // The query and the result address are stored as plain pointers, so what they point to must
    // outlive the posted message.
    request.mpQuery = query;
    request.mhTemplate = source;
    request.mphResult = out;
    request.muiBone = bone;
    // The vectors are stored by value, and a flag records that each was given. The decoder needs
    // the flags to tell a missing vector from one that holds default values.
    if (up != nullptr) {
        request.mUp = *up;
        request.mucFlags |= FXUtilStartFXRequest::kFlagUp;
    }
    if (at != nullptr) {
        request.mAt = *at;
        request.mucFlags |= FXUtilStartFXRequest::kFlagAt;
    }
    if (offset != nullptr) {
        request.mOffset = *offset;
        request.mucFlags |= FXUtilStartFXRequest::kFlagOffset;
    }
    if (keepAt)
        request.mucFlags |= FXUtilStartFXRequest::kFlagKeepAt;
    if (copyOption)
        request.mucFlags |= FXUtilStartFXRequest::kFlagCopyOption;
    AnimEventFXPost(kMsgStartFxParentAtBone, &request, sizeof(request));
}

// Places a copy at an object's or bone's world frame without making it a child. With probe set,
// the surface found on the vertical line through that position decides the placement. Otherwise
// the caller's axes and offset may adjust the frame.
GameObjHandle AnimEventFXUtil::StartFxEventPosAtObject(GameObjHandle object, GetObjParams* query, GameObjHandle source,
                                                       unsigned int bone, bool probe, const BXVector3* up,
                                                       const BXVector3* at, const BXVector3* offset, bool keepAt,
                                                       bool copyOption)
{
    const GameObjHandle copy = CopyOf(source, copyOption);
    if (copy == kNoGameObjHandle)
        return kNoGameObjHandle;
    BXVector3 baseUp;
    BXVector3 baseAt;
    BXVector3 basePos;
    // A query or a 3D object leads to the bone lookup; other objects have just their own frame to
    // read.
    if (query != nullptr || GLAPIGameObj::GetType(object, nullptr) == GAMEOBJ_3DOBJ) {
        // A bone only counts when the skeleton has it; else bone 0.
        const unsigned int count = gpAPI3dObj != nullptr ? gpAPI3dObj->BoneGetNb(object, query) : 0;
        // With 20 bones, bone 7 is used as given, while bone 20 falls back to 0. Without the 3D
        // interface the count is 0, so the index is 0 too.
        const unsigned int used = bone != kNoBone && bone != 0 && bone < count ? bone : 0;
        GLAPI3dObj::BoneGetWorldPos(object, query, used, nullptr, &baseUp, &baseAt, &basePos);
    } else {
        GLAPIGameObj::GetPos(object, query, nullptr, &baseUp, &baseAt, &basePos);
    }
    // The caller's axes, offset and keepAt have no effect in this branch.
    if (probe) {
        PSRayIntersectionOut hit;
        // Start and direction differ from the object's position in Y alone, so the ray stays on
        // the vertical line through it.
        const BXVector3 start = basePos + BXVector3(0.0f, kSurfaceProbeRaise, 0.0f);
        if (VFXUtil::EnvironmentRay(start, BXVector3(0.0f, kSurfaceProbeLength, 0.0f),
                                    GOGameObjMgrBC::kHandleCurrentLogic, hit)) {
            const BXVector3 normal(hit.normal);
            const BXVector3 point(hit.point);
            // The copy stands on the surface point with the normal as its up axis, but keeps the
            // forward axis of the object or bone.
            GOUtil::SafeSetPos(copy, nullptr, &normal, &baseAt, &point);
        } else {
            GOUtil::SafeSetPos(copy, nullptr, &baseUp, &baseAt, &basePos);
        }
    } else {
        // As in StartFxEventPosInWorld, the axes replace the frame only when both are given.
        if (up != nullptr && at != nullptr) {
            baseUp = *up;
            baseAt = *at;
        }
        if (offset != nullptr)
            basePos = basePos + *offset;
        Place(copy, baseUp, baseAt, basePos, keepAt);
    }
    // A copy made with the copy option gets no reference object; any other copy is told which
    // object it was placed at.
    Launch(copy, copyOption ? kNoGameObjHandle : GLAPIGameObj::GetGameObj(object, query));
    return copy;
}

// Decodes the four start messages and runs the matching call. The return value tells whether the
// message was one of these, not whether an effect was created: a failed copy still gives true. A
// message without data gives false whatever its id.
bool AnimEventFXUtil::CheckAnimEventForFxAndSound(GameObjHandle, GetObjParams*, uint32_t message, void* data)
{
    if (data == nullptr)
        return false;
    if (message == kMsgStartFx) {
        StartFxEvent(*static_cast<const FXUtilStartFXParams*>(data));
        return true;
    }
    // Other messages are turned away before the cast below, because their data need not be an
    // FXUtilStartFXRequest.
    if (message != kMsgStartFxParentAtBone && message != kMsgStartFxPosAtObject && message != kMsgStartFxPosInWorld)
        return false;
    const auto& r = *static_cast<const FXUtilStartFXRequest*>(data);
    // A clear flag becomes a null pointer, which makes the direct call apply its own default.
    const BXVector3* up = (r.mucFlags & FXUtilStartFXRequest::kFlagUp) != 0 ? &r.mUp : nullptr;
    const BXVector3* at = (r.mucFlags & FXUtilStartFXRequest::kFlagAt) != 0 ? &r.mAt : nullptr;
    const BXVector3 zero;
    // The same field serves two purposes: an offset for the parented start, and the position
    // itself for the start in the world.
    const BXVector3* offset = (r.mucFlags & FXUtilStartFXRequest::kFlagOffset) != 0 ? &r.mOffset : &zero;
    const bool keepAt = (r.mucFlags & FXUtilStartFXRequest::kFlagKeepAt) != 0;
    const bool copyOption = (r.mucFlags & FXUtilStartFXRequest::kFlagCopyOption) != 0;
    GameObjHandle copy = kNoGameObjHandle;
    if (message == kMsgStartFxPosAtObject)
        copy = StartFxEventPosAtObject(r.mhObject, r.mpQuery, r.mhTemplate, r.muiBone,
                                       (r.mucFlags & FXUtilStartFXRequest::kFlagProbe) != 0, up, at, nullptr, keepAt,
                                       copyOption);
    else if (message == kMsgStartFxParentAtBone)
        copy = StartFxEventParentAtBone(r.mhObject, r.mpQuery, r.mhTemplate, r.muiBone, up, at, offset, keepAt,
                                        copyOption);
    else
        copy = StartFxEventPosInWorld(r.mhTemplate, offset, up, at, keepAt, copyOption);
    // The poster of the message has no other way to learn the handle, so a failure is written here
    // as well.
    if (r.mphResult != nullptr)
        *r.mphResult = copy;
    return true;
}

// Looks for a surface along dir and returns its normal. The callers use the result as the up axis
// of an effect that should lie on that surface.
BXVector3 AnimEventFXUtil::FindNormalOrientation(GameObjHandle object, const BXVector3& pos, const BXVector3& dir)
{
    PSRayIntersectionOut hit;
    // The ray starts behind pos, against dir, so that a surface lying right at pos can still be
    // crossed. Both distances are multiples of dir, so a dir that is not of unit length would
    // stretch them.
    if (VFXUtil::EnvironmentRay(pos - dir * kProbeBack, dir * kProbeLength, object, hit))
        return BXVector3(hit.normal);
    // Without a hit the caller gets its own direction back, so the result is not proof that a
    // surface was found.
    return dir;
}

namespace {

// The template of a spawn event: the one named, else one drawn by weight
// in percent; -1 when none.
GameObjHandle AnimEventFXPickTemplate(const FXSpawnObjArgs& args)
{
    const GameObjHandle named =
        VFXUtil::FindNamed(args.ReadField<uint32_t>(FXSpawnObjArgs::kTemplate, AnimEventFXUtil::kNone));
    // A named template that exists wins, and no random number is drawn. A name that is not found
    // falls through to the weighted list.
    if (named != kNoGameObjHandle)
        return named;
    const auto& entries = GLArgBlockArray<BaseArgs>::At(args, FXSpawnObjArgs::kTemplates);
    const unsigned int count = entries.GetCount(args, FXSpawnObjArgs::kEntrySize);
    if (count == 0)
        return kNoGameObjHandle;
    // Each weight is taken off the roll until it reaches 0 or less. With weights 30, 50 and 20, a
    // roll of 60 drops to 30 and then to -20, so the second entry is chosen.
    float roll = static_cast<float>(MathUtil::smRandGen.Rand()) * RandGen::DrawScale() * AnimEventFXUtil::kPercent;
    for (unsigned int i = 0; i < count; ++i) {
        const BaseArgs& entry = *entries.Get(i);
        roll -= entry.ReadField<float>(FXSpawnObjArgs::kEntryWeight, 0.0f);
        // The chosen entry is final: if its template is not found, no other entry is tried.
        if (roll <= 0.0f)
            return VFXUtil::FindNamed(
                entry.ReadField<uint32_t>(FXSpawnObjArgs::kEntryTemplate, AnimEventFXUtil::kNone));
    }
    // Weights that add up to less than the roll choose nothing. With weights 20 and 30, a roll of
    // 70 still has 20 left at the end, so a total under 100 leaves a chance of no spawn.
    return kNoGameObjHandle;
}

} // namespace

// Works in a fixed order: find the reference object, pick and copy a template, attach or place the
// copy, adjust its orientation, then activate it. Failing to find a template or make a copy ends
// the call early with kNoGameObjHandle. A missing reference does not.
GameObjHandle AnimEventFXUtil::SpawnGameObject(const FXSpawnObjArgs* args, GameObjHandle caller, unsigned int package,
                                               ResourceHandle)
{
    if (args == nullptr)
        return kNoGameObjHandle;
    const uint32_t referenceName = args->ReadField<uint32_t>(FXSpawnObjArgs::kReference, kNone);
    GameObjHandle reference = referenceName == kNone ? caller : VFXUtil::FindNamed(referenceName);
    // The named object may be a source from which the caller has its own child instance. That
    // instance is preferred, and the named object itself stays the reference when there is none.
    if (referenceName != kNone && args->ReadField<uint32_t>(FXSpawnObjArgs::kUseChildInstance, 0) != 0) {
        const GameObjHandle instance = GOUtil::GetChildInstanceFromSource(caller, reference);
        if (instance != kNoGameObjHandle)
            reference = instance;
    }
    const GameObjHandle source = AnimEventFXPickTemplate(*args);
    if (source == kNoGameObjHandle)
        return kNoGameObjHandle;
    const GameObjHandle copy = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    if (copy == kNoGameObjHandle)
        return kNoGameObjHandle;
    // Package 0 means no choice, so the copy's package is left as it is.
    if (package != 0)
        GLAPIGameObj::SetPackage(copy, nullptr, package);
    const BXVector3 offset = VFXUtil::ReadVector(*args, FXSpawnObjArgs::kOffset);
    // A parented copy gets no other position unless the orientation step below sets one. For a
    // free copy this one is replaced by the world position.
    GLAPIGameObj::SetPos(copy, nullptr, nullptr, nullptr, &offset);

    const uint32_t boneName = args->ReadField<uint32_t>(FXSpawnObjArgs::kBone, kNone);
    const unsigned int bone = GLAPI3dObj::FindBoneIndexFromCRC(reference, nullptr, boneName);
    const bool parent = args->ReadField<uint32_t>(FXSpawnObjArgs::kParent, 0) != 0;
    BXVector3 up;
    BXVector3 at;
    BXVector3 pos = offset;
    if (parent && boneName == kNone) {
        GLAPIGameObj::AddChild(reference, nullptr, copy, nullptr);
        // Only the axes are read, so pos keeps the offset for a parented copy.
        GLAPIGameObj::GetPos(reference, nullptr, nullptr, &up, &at, nullptr);
    } else if (parent) {
        GLAPI3dObj::AddChild(reference, nullptr, copy, nullptr, bone);
        GOUtil::SafeBoneGetWorldPos(reference, nullptr, bone, nullptr, &up, &at, nullptr);
    } else {
        // Without a reference or a caller the template gives the frame.
        GameObjHandle frame = reference;
        if (frame == kNoGameObjHandle)
            frame = source;
        // When no bone is named, kNoBone is passed in place of the lookup result for an empty
        // name.
        GOUtil::SafeBoneGetWorldPos(frame, nullptr, boneName == kNone ? kNoBone : bone, nullptr, &up, &at, &pos);
        pos = pos + offset;
        GLAPIGameObj::SetPos(copy, nullptr, &up, &at, &pos);
    }
    // Value 1 probes straight down for a surface, 2 probes along the forward axis, 3 turns the
    // copy at random and 4 stands it upright. Other values, and a missing field, keep the
    // orientation set above.
    switch (args->ReadField<uint32_t>(FXSpawnObjArgs::kOrientation, 0)) {
    case 1:
        up = FindNormalOrientation(copy, pos, BXVector3(0.0f, -1.0f, 0.0f));
        GOUtil::SafeSetPos(copy, nullptr, &up, &at, &pos);
        break;
    case 2:
        up = FindNormalOrientation(copy, pos, at);
        GOUtil::SafeSetPos(copy, nullptr, &up, &at, &pos);
        break;
    case 3: {
        // The draws sit in separate statements so that their order is fixed, which C++ does not
        // promise for function arguments. Each scales one limit in degrees: a draw of 0.5 with a
        // yaw limit of 90 turns the copy by 45 degrees. A missing limit reads as 0 and gives no
        // turn about that axis.
        const float r1 = static_cast<float>(MathUtil::smRandGen.Rand()) * RandGen::DrawScale();
        const float r2 = static_cast<float>(MathUtil::smRandGen.Rand()) * RandGen::DrawScale();
        const float r3 = static_cast<float>(MathUtil::smRandGen.Rand()) * RandGen::DrawScale();
        BXMatrix3 m;
        m.FromYawPitchRoll(r3 * args->ReadField<float>(FXSpawnObjArgs::kRandomYaw, 0.0f) * VFXUtil::kDegreesToRadians,
                           r2 * args->ReadField<float>(FXSpawnObjArgs::kRandomPitch, 0.0f) * VFXUtil::kDegreesToRadians,
                           r1 * args->ReadField<float>(FXSpawnObjArgs::kRandomRoll, 0.0f) * VFXUtil::kDegreesToRadians);
        const BXVector3 randomUp = m.GetUp();
        const BXVector3 randomAt = m.GetAt();
        GLAPIGameObj::SetPos(copy, nullptr, &randomUp, &randomAt, &pos);
        break;
    }
    case 4: {
        // Only the up axis is replaced; the forward axis still comes from the reference frame.
        const BXVector3 worldUp(0.0f, 1.0f, 0.0f);
        GOUtil::SafeSetPos(copy, nullptr, &worldUp, &at, &pos);
        break;
    }
    default:
        break;
    }
    // Activated after all placement is done, so the copy does not become active at the template's
    // position.
    GLAPIGameObj::Activate(copy, nullptr, 1);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(copy, nullptr, kMsgActivate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    return copy;
}

// Walks the direct children of one object and ends those that match by source template and parent
// bone. The type of the first child decides whether matches are compared by geometry, asked to
// deactivate or simply killed.
void AnimEventFXUtil::KillParentedObj(const FXKillParentedObjArgs* args, GameObjHandle caller)
{
    if (args == nullptr)
        return;
    const uint32_t parentName = args->ReadField<uint32_t>(FXKillParentedObjArgs::kParent, kNone);
    // No parent name means the caller's own children are searched.
    const GameObjHandle parent = parentName == kNone ? caller : VFXUtil::FindNamed(parentName);
    const unsigned int bone = GLAPI3dObj::FindBoneIndexFromCRC(
        parent, nullptr, args->ReadField<uint32_t>(FXKillParentedObjArgs::kBone, kNone));
    const GameObjHandle source = VFXUtil::FindNamed(args->ReadField<uint32_t>(FXKillParentedObjArgs::kSource, kNone));
    GameObjHandle child = GLAPIGameObj::GetChild(parent, nullptr);
    if (child == kNoGameObjHandle)
        return;
    // The first child's type picks the rule for every child.
    const GameObjectTypes_e rule = GLAPIGameObj::GetType(child, nullptr);
    const uint32_t geometryName = args->ReadField<uint32_t>(FXKillParentedObjArgs::kGeometry, kNone);
    // The geometry is needed only under the 3D object rule, so it is not looked up for other
    // types.
    const ResourceHandle geometry = rule == GAMEOBJ_3DOBJ && gpAPIResource != nullptr
                                        ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_GEOMETRY, geometryName)
                                        : kNoResourceHandle;
    const bool killEmitters = args->ReadField<uint32_t>(FXKillParentedObjArgs::kKillEmitters, 0) != 0;
    while (child != kNoGameObjHandle) {
        // The sibling is fetched before the child may be killed, because the link could not be
        // relied on afterwards.
        const GameObjHandle next = GLAPIGameObj::GetSibling(child, nullptr);
        // Without a source any template matches, but the bone must still be equal.
        const bool matches = (source == kNoGameObjHandle || GLAPIGameObj::GetSourceGameObj(child, nullptr) == source) &&
                             GLAPIGameObj::GetParentBone(child, nullptr) == bone;
        if (matches && rule == GAMEOBJ_3DOBJ) {
            // Under this rule a child of another type is passed over, even when its source and
            // bone match.
            if (GLAPIGameObj::GetType(child, nullptr) == GAMEOBJ_3DOBJ && gpAPI3dObj != nullptr &&
                gpAPI3dObj->GeometryGet(child, nullptr) == geometry)
                GLAPIGameObj::Kill(child, nullptr);
        } else if (matches && rule == GAMEOBJ_EMITTER && !killEmitters) {
            // The emitter gets a message in place of being killed, so it remains a child of the
            // parent after this call.
            AnimEventFXSend(child, kMsgDeActivate, nullptr);
        } else if (matches) {
            // Takes in emitters when killEmitters is set, and the children found under a rule for
            // any other type.
            GLAPIGameObj::Kill(child, nullptr);
        }
        child = next;
    }
}

// Turns an argument record into the parameters of StartFxEvent and posts them, so the emitter is
// created when the message is handled and not during this call.
void AnimEventFXUtil::ActivateFXEmitterOnObject(GameObjHandle caller, const FXActivateFXEmitterOnObjectArgs* args,
                                                ResourceHandle)
{
    if (args == nullptr)
        return;
    const GameObjHandle source =
        VFXUtil::FindNamed(args->ReadField<uint32_t>(FXActivateFXEmitterOnObjectArgs::kEmitter, kNone));
    if (source == kNoGameObjHandle)
        return;
    GameObjHandle target = caller;
    // When the record asks for a named object, the caller is no longer the target, even if the
    // name is not found.
    if (args->ReadField<uint32_t>(FXActivateFXEmitterOnObjectArgs::kUseObject, 0) != 0)
        target = VFXUtil::FindNamed(args->ReadField<uint32_t>(FXActivateFXEmitterOnObjectArgs::kObject, kNone));
    if (args->ReadField<uint32_t>(FXActivateFXEmitterOnObjectArgs::kUseChildInstance, 0) != 0) {
        const GameObjHandle instance = GOUtil::GetChildInstanceFromSource(caller, target);
        // Without an instance under the caller, the target chosen above stays in use.
        if (instance != kNoGameObjHandle)
            target = instance;
    }
    // One setting controls both choices: the emitter is parented to the bone, or it is placed
    // freely at the object's world frame. StartFxEvent reads these as muiBone and mucFirst.
    const bool onBone = args->ReadField<uint32_t>(FXActivateFXEmitterOnObjectArgs::kUseBoneAndParent, 0) != 0;
    FXUtilStartFXParams params;
    params.muiObject = target;
    params.muiEffect = source;
    params.muiBone =
        onBone ? GLAPI3dObj::FindBoneIndexFromCRC(
                     target, nullptr, args->ReadField<uint32_t>(FXActivateFXEmitterOnObjectArgs::kBone, kNone))
               : kNoBone;
    params.mucFirst = onBone ? 1 : 0;
    // Makes StartFxEvent replace the up axis with the result of a downward surface probe.
    params.mucSecond = args->ReadField<uint32_t>(FXActivateFXEmitterOnObjectArgs::kGround, 0) != 0 ? 1 : 0;
    params.mOffset = VFXUtil::ReadVector(*args, FXActivateFXEmitterOnObjectArgs::kOffset);
    AnimEventFXPost(kMsgStartFx, &params, sizeof(params));
}

// Enables or pauses motion trails as told by the record of an animation event. It acts on all
// trails of the object or on up to three numbered ones, and writes both settings for each trail it
// touches.
void AnimEventFXUtil::StartFXEnableMotionTrail(GameObjHandle object, GetObjParams* query, AnimEvent_MsgData* event)
{
    // The trail record: first, third, enable, second, all, pause.
    static constexpr size_t kFirst = 12;
    static constexpr size_t kThird = 16;
    static constexpr size_t kEnable = 20;
    static constexpr size_t kSecond = 24;
    static constexpr size_t kAll = 28;
    static constexpr size_t kPause = 32;
    // The event, its value and the value's data may each be missing, and any gap leaves the trails
    // unchanged.
    const BaseArgs* record = event != nullptr && event->mpValue != nullptr ? event->mpValue->GetData() : nullptr;
    if (record == nullptr || gpAPI3dObj == nullptr)
        return;
    const bool enable = record->ReadField<uint32_t>(kEnable, 0) != 0;
    const bool pause = record->ReadField<uint32_t>(kPause, 0) != 0;
    // This setting takes precedence: the three numbered fields are not read when it is on.
    if (record->ReadField<uint32_t>(kAll, 0) != 0) {
        const uint32_t count = gpAPI3dObj->MotionTrailGetCount(object, query);
        for (uint32_t i = 0; i < count; ++i) {
            gpAPI3dObj->MotionTrailSetEnable(object, query, enable, i);
            gpAPI3dObj->MotionTrailSetPause(object, query, pause, i);
        }
        return;
    }
    for (size_t field : {kFirst, kSecond, kThird}) {
        const uint32_t number = record->ReadField<uint32_t>(field, 0);
        // A missing field reads as 0, and a number outside the permitted range is skipped without
        // stopping the others.
        if (number < kFirstTrailNumber || number > kLastTrailNumber)
            continue;
        // Trail numbers in the record count from kFirstTrailNumber while the interface counts from
        // 0, so the first number maps to index 0.
        gpAPI3dObj->MotionTrailSetEnable(object, query, enable, number - kFirstTrailNumber);
        gpAPI3dObj->MotionTrailSetPause(object, query, pause, number - kFirstTrailNumber);
    }
}
