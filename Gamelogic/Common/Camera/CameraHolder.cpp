/*
 * Carries the game's camera on a bone of its own object and moves it by playing animations on a
 * base cue, a shake cue and a second cue. Shake requests arrive as messages and are stored in one
 * entry per priority; the highest live entry decides what the shake cue plays, and the active
 * state's update ages the entries and replays when the top one changes. HandleAction turns data
 * actions into those same messages and posts them to the holder registered in PlayerData. Init has
 * to run before activation, since it finds the camera object and the animations that Reset then
 * plays.
 */
#include "Gamelogic/Common/Camera/CameraHolder.h"

#include <cmath>
#include <cstring>

#include "BaseUtils/Math/BURect.h"
#include "Engine/Animation/AnimType/ANCamera.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraManagerCameraProperties.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Marks an absent name in the Args and in action records. FindAnim and FindPlace skip the lookup
// for it, and BlenderFade reads it as a request for the default blender.
constexpr uint32_t kNoName = 0xFFFFFFFF;
constexpr uint32_t kNoBoneIndex = 0xFFFFFFFF;
// The remaining play values every holder animation uses.
constexpr float kPlayStart = 0.0f;
constexpr float kPlaySpeed = 1.0f;
constexpr float kPlayWeight = 1.0f;
constexpr uint32_t kPlayLastWord = 3;
// The blender fade after a stopped camera animation.
constexpr uint32_t kStopFadeFlags = 0;
constexpr float kStopFadeTarget = 1.0f;
constexpr float kStopFadeTime = 0.2f;
// The camera renders the upper screen, every pass.
constexpr uint32_t kUpperScreen = 0;
constexpr uint32_t kRenderMask = 0xF;
// Word of the add factor in its payload, and of the fade values behind the
// fade record's tag and size.
constexpr size_t kAddFactorWord = 4;
constexpr size_t kFadeValuesWord = 3;
// Levels at or beyond the table give no shake.
constexpr uint32_t kLevelLimit = CameraHolder::kShakeSlotCount;

// Laid directly over the bytes of the Args block, so field order and sizes are the data's own
// layout. The size in the header is what LoadAnimations tests before it reads the three fields.
struct ShakeRecordArgs {
    BaseArgs header;
    uint32_t muiSlot;
    uint32_t muiMain;
    uint32_t muiAlternative;
};

// Action records: fields from 12.
constexpr size_t kStartSlot = 12, kStartKind = 16, kStartDuration = 20, kStartPriority = 24;
constexpr size_t kDistSource = 12, kDistTarget = 16, kDistNear = 20, kDistFar = 24, kDistPeriod = 28,
                 kDistNearLevel = 32, kDistFarLevel = 36, kDistDuration = 40, kDistPriority = 44, kDistSourceBone = 48,
                 kDistTargetBone = 52, kDistKind = 56;
constexpr size_t kCustomKind = 12, kCustomAnim = 16, kCustomPriority = 20;
constexpr size_t kStopPriority = 12, kStopKind = 16, kStopDuration = 20;

// An absent name and a missing resource API both give kNoResourceHandle, so callers can pass an
// optional field straight through without testing it first.
ResourceHandle FindAnim(uint32_t name)
{
    if (gpAPIResource == nullptr || name == kNoName)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
}

AnimCueGetParams Cue(uint32_t cue)
{
    AnimCueGetParams params;
    params.muiTree = 0;
    params.muiNameCRC = cue;
    return params;
}

// Addresses a blender in tree 0. BlenderFade overrides the tree when a camera animation has its
// own.
BlenderGetParams Blender(uint32_t blender)
{
    BlenderGetParams params;
    params.muiTree = 0;
    params.muiNameCRC = blender;
    return params;
}

// The helper is built in either case but asked only when there is an object; a place without one
// falls back to its stored fixed position.
BXVector3 PlacePos(const CameraHolder::ShakePlace& place)
{
    const PositionHelper helper(place.mhObject, place.muiBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    return place.mhObject == kNoGameObjHandle ? place.mPos : helper.GetPos();
}

} // namespace

BaseObject* GLInstanciateCameraHolder(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraHolder>(args, first, second);
}

// --- Shake entries --------------------------------------------------------------------------

void CameraHolder::ShakeScaleData::Reset()
{
    mShake = ShakeData{kSlotNoShake, 0, 0.0f, kDefaultShakeBlend, 0};
    ResetScale();
}

// Drops the distance part only. A period of zero is what makes UpdateShake stop sampling the
// distance for this entry.
void CameraHolder::ShakeScaleData::ResetScale()
{
    mScale = ShakeScale{
        {kNoGameObjHandle, PositionHelper::kuiNoBone}, {kNoGameObjHandle, PositionHelper::kuiNoBone}, 0, 0, 0.0f, 0.0f};
    mfPeriod = 0.0f;
    mfAccumulator = 0.0f;
}

// A distance shake has to stay live while it is out of range. With a near level of 5 and a far
// level of 0, the slot is kSlotNoShake at the far distance, but the nonzero near level keeps the
// entry, so the shake can return when the distance shrinks.
bool CameraHolder::ShakeScaleData::IsLive() const
{
    return mShake.muiSlot != kSlotNoShake || mScale.muiFarLevel != 0 || mScale.muiNearLevel != 0 ||
           mShake.mfDuration > 0.0f;
}

// --- Life -------------------------------------------------------------------------------------

CameraHolder::CameraHolder(const BaseArgs* args) : BaseLogic(kStateCount, args), mAnimTree(0, kSelf)
{
    SetStateFn(kStateActive, static_cast<StepFn>(&CameraHolder::UpdateActive),
               static_cast<TransitionFn>(&CameraHolder::EnterActive),
               static_cast<TransitionFn>(&CameraHolder::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Slots that no record fills keep kNoResourceHandle, which PlayShakeEntry takes as nothing to
    // play.
    for (ShakeAnims& anims : maShakeAnims)
        anims = ShakeAnims{kNoResourceHandle, kNoResourceHandle};
    for (ShakeScaleData& entry : maShakes)
        entry.Reset();
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
}

void CameraHolder::Init()
{
    const BaseArgs* args = GetArgs();
    const uint32_t cameraName = args != nullptr ? args->ReadField<uint32_t>(kArgCameraName, kNoName) : kNoName;
    mhCameraObject = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_CAMERA, cameraName);
    GLAPIGameObj::SetScaleWithEngine(mhCameraObject, nullptr, false);
    // Published here already so that slot 0 names the camera before the holder is active; Activate
    // writes it again, together with the holder's own handle.
    PlayerData::smPlayerInfo.mahCameras[0] = mhCameraObject;
    SetBlender();
    LoadAnimations();
    mhBaseAnim = FindAnim(args != nullptr ? args->ReadField<uint32_t>(kArgBaseAnim, kNoName) : kNoName);
    mhCameraAnim = kNoResourceHandle;
    muiCameraAnimCue = kNoResourceHandle;
    muiPauseCount = 0;
    // The holder stays without a state after loading. It becomes active through the
    // kHolderActivate message.
    SetNextState(kNoState, 0);
}

// Records whose stride does not cover the three fields, or that leave the
// arguments, count as none; slots outside the table are skipped.
void CameraHolder::LoadAnimations()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kArgShakeRecords, sizeof(GLArgBlockArray<ShakeRecordArgs>)))
        return;
    // The Covers test above has to come first: it makes sure the array header lies inside the Args
    // before the raw offset is turned into a pointer.
    const auto* array = reinterpret_cast<const GLArgBlockArray<ShakeRecordArgs>*>(
        reinterpret_cast<const uint8_t*>(args) + kArgShakeRecords);
    const ShakeRecordArgs* first = array->Get(*args, 0);
    if (first == nullptr || first->header.muiSize < kShakeRecordSize)
        return;
    for (unsigned i = 0; i < array->GetCount(*args); ++i) {
        const ShakeRecordArgs* record = array->Get(*args, i);
        if (record->muiSlot >= kShakeSlotCount)
            continue;
        maShakeAnims[record->muiSlot].mhMain = FindAnim(record->muiMain);
        // An absent alternative leaves the handle as it is. If two records name the same slot, the
        // later main animation wins, while an alternative from the earlier one survives unless the
        // later record brings its own.
        if (record->muiAlternative != kNoName)
            maShakeAnims[record->muiSlot].mhAlternative = FindAnim(record->muiAlternative);
    }
}

void CameraHolder::PostInit()
{
    GLAPIGameObj::AutoDeactivationSetReferenceObject(mhCameraObject, nullptr);
}

void CameraHolder::SetBlender()
{
    if (gpAPIAnimation != nullptr)
        gpAPIAnimation->BlenderSetBlendMode(kSelf, nullptr, Blender(kBlenderId), kBlendMode);
}

void CameraHolder::Play(uint32_t cue, ResourceHandle anim, uint32_t flags, uint8_t transition, float blend)
{
    mAnimTree.Play(cue, anim, flags, transition, blend, kPlayStart, kPlaySpeed, kPlayWeight, kPlayLastWord);
}

// Brings the holder back to a known start: no shakes, the camera at the origin under its bone,
// full view, and both looping cues restarted with a cut. It runs on activation, on entering the
// active state and on the respawn, reset and refresh messages, so it must cope with a camera that
// is already attached.
void CameraHolder::Reset()
{
    for (ShakeScaleData& entry : maShakes)
        entry.Reset();
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    const BXVector3 front(0.0f, 0.0f, 1.0f);
    GLAPIGameObj::SetPos(mhCameraObject, nullptr, &up, &front, &BXVector3::sZero);
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    const GameObjHandle parent = GLAPIGameObj::GetParent(mhCameraObject, nullptr);
    // The parent is read once and tested twice. A foreign parent is left first, then the camera is
    // attached to the holder's bone; a camera that already hangs on the holder skips both steps.
    if (parent != kNoGameObjHandle && parent != self)
        GLAPIGameObj::LeaveParent(mhCameraObject, nullptr);
    if (parent != self && gpAPI3dObj != nullptr)
        gpAPI3dObj->AddChild(kSelf, nullptr, mhCameraObject, nullptr,
                             gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kCameraBone));
    // The holder itself is detached as well, so that the camera no longer inherits movement from
    // whatever the holder was attached to.
    GLAPIGameObj::LeaveParent(kSelf, nullptr);
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->HierarchyReset(kSelf, nullptr, false);
    CameraManagerCameraProperties::RestoreData restore{
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_CAMERA, CameraManagerCameraProperties::kMainLensName), 0.0f};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kPropertyRestore, &restore);
    if (gpAPICamera != nullptr)
        gpAPICamera->SetViewRect(mhCameraObject, nullptr, BURect(0.0f, 0.0f, 1.0f, 1.0f));
    GLAPIGameObj::Activate(mhCameraObject, nullptr, 1);
    if (gpAPICamera != nullptr) {
        gpAPICamera->SetRenderCam(mhCameraObject, nullptr, kUpperScreen);
        gpAPICamera->SetRenderCamMask(mhCameraObject, nullptr, kRenderMask);
    }
    SetBlender();
    // Both loops start with a cut and no blend, so no pose from before the reset lingers. The base
    // cue gets the holder's own animation, and the shake cue the calm one.
    Play(kCueBase, mhBaseAnim, kPlayLoop, kTransitionCut, 0.0f);
    Play(kCueShake, maShakeAnims[kSlotNoShake].mhMain, kPlayLoop, kTransitionCut, 0.0f);
}

void CameraHolder::EnterActive(uint32_t)
{
    GLAPIGameObj::Activate(mhCameraObject, nullptr, 1);
    Reset();
}

void CameraHolder::UpdateActive(float dt)
{
    UpdateShake(dt);
}

// Switching off goes through here: Activate(false) only asks for no state, and the two objects are
// deactivated when the active state is left.
void CameraHolder::ExitActive(uint32_t)
{
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
    GLAPIGameObj::Activate(mhCameraObject, nullptr, 0);
}

void CameraHolder::Activate(bool on)
{
    if (!on) {
        SetNextState(kNoState, 0);
        return;
    }
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
    GLAPIGameObj::Activate(mhCameraObject, nullptr, 1);
    // Switching on a holder that is already active stops here, so running shakes and camera
    // animations are not wiped by the Reset below.
    if (GetCurrentState(0) == kStateActive)
        return;
    GLAPIGameObj::Activate(mhCameraObject, nullptr, 1);
    Reset();
    PlayerData::smPlayerInfo.mahCameras[0] = GLAPIGameObj::GetGameObj(mhCameraObject, nullptr);
    // PostToHolder and the custom shake action send to this handle.
    PlayerData::smPlayerInfo.mhCameraHolder = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    SetNextState(kStateActive, 0);
}

// --- Messages -----------------------------------------------------------------------------------

uint32_t CameraHolder::HandleMessage(uint32_t id, void* data)
{
    // A null payload is not an error: the message is skipped and still answered with 1. Two
    // messages give null a meaning: kHolderActivate takes it as off, and kMsgStopCameraAnim as a
    // stop without blending.
    switch (id) {
    case kMsgGetAnimTree:
        if (data != nullptr)
            *static_cast<AnimTreeHelper**>(data) = &mAnimTree;
        return 1;
    case CameraMsg::kHolderGetCameraObject:
        if (data != nullptr)
            *static_cast<GameObjHandle*>(data) = mhCameraObject;
        return 1;
    case kMsgShakePause:
        if (data != nullptr)
            PauseShake(*static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgCustomShakeAnim:
        if (data != nullptr)
            maShakeAnims[kSlotCustom].mhMain = FindAnim(*static_cast<const uint32_t*>(data));
        return 1;
    case CameraMsg::kHolderActivate:
        Activate(data != nullptr && *static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgRespawn:
    case CameraMsg::kReset:
        Reset();
        return 1;
    // Same Reset as above, but answered with 0 where the other messages handled here return 1.
    case kMsgRefresh:
        Reset();
        return 0;
    case kMsgAnimEnd:
        if (data != nullptr)
            HandleAnimEnd(*static_cast<AnimCueEnd_MsgData*>(data));
        return 1;
    case kMsgPlayCameraAnim:
        if (data != nullptr)
            PlayCameraAnim(*static_cast<CameraAnimRequest*>(data));
        return 1;
    case kMsgPlaySecondAnim:
        if (data != nullptr)
            PlaySecondAnim(*static_cast<CameraAnimRequest*>(data));
        return 1;
    case kMsgStopCameraAnim:
        StopCameraAnim(static_cast<const float*>(data));
        return 1;
    case kMsgStopSecondAnim:
        if (gpAPIAnimation != nullptr)
            gpAPIAnimation->AnimCueStop(kSelf, nullptr, Cue(kCueSecond));
        return 1;
    case kMsgBlenderFade:
        if (data != nullptr)
            BlenderFade(static_cast<const uint32_t*>(data));
        return 1;
    case kMsgSecondAddFactor:
        if (data != nullptr && gpAPIAnimation != nullptr)
            gpAPIAnimation->AnimCueSetAddFactor(kSelf, nullptr, Cue(kCueSecond),
                                                static_cast<const float*>(data)[kAddFactorWord]);
        return 1;
    case kMsgShake:
        if (data != nullptr) {
            // A plain request carries no distance part: the entry's goes.
            ShakeScaleData request{};
            request.ResetScale();
            request.mShake = *static_cast<const ShakeData*>(data);
            HandleCameraShake(request);
        }
        return 1;
    case kMsgShakeByDistance:
        if (data != nullptr) {
            // Works on a copy because the slot is filled in here: whatever slot the sender wrote
            // is replaced by the level for the present distance, so the first shake is right
            // without waiting for a period to pass.
            ShakeScaleData request = *static_cast<const ShakeScaleData*>(data);
            request.mShake.muiSlot = ComputeShakeByDistance(request.mScale);
            HandleCameraShake(request);
        }
        return 1;
    case ANCamera::kMsgCameraAnimUpdate:
        if (data != nullptr)
            CameraManager::HandleCameraAnimUpdate(*static_cast<const CameraAnimUpdate_MsgData*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// --- Shakes ---------------------------------------------------------------------------------------

CameraHolder::ShakeScaleData& CameraHolder::GetMostPioritaryShakeData()
{
    for (uint32_t priority = kShakePriorityCount; priority-- > 0;)
        if (maShakes[priority].IsLive())
            return maShakes[priority];
    return maShakes[0];
}

// Requests outside the table (priority above 2, slot 12 or more) are
// ignored. The entry keeps the request's distance part, so a distance
// shake follows the distance while it lasts. A request plays only when its
// entry is the top one before or after it: a stop of the top entry hands
// the shake cue to the entry below, or, with no live entry left, plays
// the stop itself.
void CameraHolder::HandleCameraShake(ShakeScaleData& request)
{
    // A reference, so the alias replacement below changes the request itself. When the request is
    // already a table entry, the replaced slot stays in the table.
    ShakeData& d = request.mShake;
    if (d.muiSlot == kSlotAlias)
        d.muiSlot = kSlotAliasTarget;
    if (d.muiSlot >= kShakeSlotCount || d.muiPriority >= kShakePriorityCount)
        return;
    ShakeScaleData& entry = maShakes[d.muiPriority];
    // Has to be taken before the entry is overwritten, because a stop can make a live entry dead
    // and the old top would then be lost.
    const bool wasTop = &GetMostPioritaryShakeData() == &entry;
    // UpdateShake and PauseShake pass an entry of the table itself to have it played again; there
    // is nothing to copy then.
    if (&entry != &request) {
        entry.mShake = d;
        entry.mScale = request.mScale;
        entry.mfPeriod = request.mfPeriod;
        entry.mfAccumulator = request.mfAccumulator;
    }
    // The request is already stored at this point, so one that arrives during a pause is not lost:
    // the last resume plays whatever entry is on top by then.
    if (muiPauseCount != 0)
        return;
    ShakeScaleData& newTop = GetMostPioritaryShakeData();
    // Example: with priority 2 live, a request at priority 1 is stored but plays nothing. When 2
    // is stopped later, it was the top, so the code goes on and plays entry 1.
    if (!wasTop && &newTop != &entry)
        return;
    PlayShakeEntry(newTop.IsLive() ? newTop : entry);
}

// What an entry plays on the shake cue: a shake loops or ends with the end
// message, blended in; an entry without a shake loops the calm animation,
// blended back or cut.
CameraHolder::ShakePlay CameraHolder::ShakePlayOf(const ShakeScaleData& entry) const
{
    const ShakeData& shake = entry.mShake;
    // Used as an index without a test. The slot is kept in range by HandleCameraShake, which
    // rejects larger ones, and by ComputeShakeByDistance, which returns 0 for them.
    const ShakeAnims& anims = maShakeAnims[shake.muiSlot];
    // The alternative animation serves looping shakes only, and a slot that has none uses its main
    // animation for both kinds.
    ShakePlay play{shake.muiKind == kKindLoop && anims.mhAlternative != kNoResourceHandle ? anims.mhAlternative
                                                                                          : anims.mhMain,
                   kPlayLoop, kTransitionCut, 0.0f};
    if (shake.muiSlot != kSlotNoShake) {
        play.muiFlags = shake.muiKind == kKindLoop ? kPlayLoop : kPlayNotifyEnd;
        play.mucTransition = kTransitionBlend;
        play.mfBlend = shake.mfBlendTime;
    } else if (shake.muiKind == kKindBlendBack) {
        play.mucTransition = kTransitionBlend;
        play.mfBlend = shake.mfBlendTime;
    }
    return play;
}

// Plays an entry on the shake cue; an entry without a shake returns to the
// calm loop and is cleared unless its distance part keeps it.
void CameraHolder::PlayShakeEntry(ShakeScaleData& top)
{
    const ShakePlay play = ShakePlayOf(top);
    // Without an animation the cue goes on with what it was playing, and the entry is left as it
    // is.
    if (play.mhAnim == kNoResourceHandle)
        return;
    Play(kCueShake, play.mhAnim, play.muiFlags, play.mucTransition, play.mfBlend);
    if (top.mShake.muiSlot == kSlotNoShake && top.mScale.muiFarLevel == 0 && top.mScale.muiNearLevel == 0)
        top.Reset();
}

// Ages the entries and samples distances, then compares the top entry with the one from before.
// The shake cue is touched only if priority or slot differ, so a lower entry running out does not
// restart the shake on top.
void CameraHolder::UpdateShake(float dt)
{
    const ShakeScaleData& before = GetMostPioritaryShakeData();
    // Priority and slot are copied as values because the reference points into the table, which
    // the loop changes.
    const uint32_t priority = before.mShake.muiPriority;
    const uint32_t slot = before.mShake.muiSlot;
    bool running = false;
    for (uint32_t p = kShakePriorityCount; p-- > 0;) {
        ShakeScaleData& entry = maShakes[p];
        if (entry.mfPeriod > 0.0f) {
            // The level follows the distance every period.
            entry.mfAccumulator += dt;
            if (entry.mfAccumulator >= entry.mfPeriod) {
                // Restarts from zero instead of keeping the remainder. With a period of 0.1 and
                // steps of 0.04, the distance is sampled on the third step, at 0.12, and the extra
                // 0.02 is dropped.
                entry.mfAccumulator = 0.0f;
                const uint32_t level = ComputeShakeByDistance(entry.mScale);
                if (level != entry.mShake.muiSlot) {
                    entry.mShake.muiSlot = level;
                    running = true;
                }
            }
        }
        // A duration of zero or less means no time limit, so such an entry is not aged here. It
        // ends through a new request, the end of its animation or a Reset.
        if (entry.mShake.mfDuration <= 0.0f)
            continue;
        running = true;
        // Tested before subtracting, so a timed entry cannot slip to zero or below and turn into
        // an unlimited one. A duration of 0.05 with steps of 0.02 goes to 0.03, then 0.01, and the
        // third step clears the entry.
        if (dt >= entry.mShake.mfDuration)
            entry.Reset();
        else
            entry.mShake.mfDuration -= dt;
    }
    if (!running)
        return;
    ShakeScaleData& now = GetMostPioritaryShakeData();
    if (now.mShake.muiPriority != priority || now.mShake.muiSlot != slot)
        HandleCameraShake(now);
}

// Blends linearly from the near level to the far level and rounds to a whole slot. With near level
// 5 at distance 2 and far level 1 at distance 10, a distance of 4 gives u = 0.25, so 1 + round(4 *
// 0.75) = 4.
uint32_t CameraHolder::ComputeShakeByDistance(const ShakeScale& scale)
{
    const float d = (PlacePos(scale.mSource) - PlacePos(scale.mTarget)).Length();
    // Equal distances divide by zero here, giving infinity or NaN; the value is made harmless
    // below and then replaced by the branch for equal distances.
    float u = (d - scale.mfNearDistance) / (scale.mfFarDistance - scale.mfNearDistance);
    if (std::isnan(u))
        u = 0.0f;
    u = std::fmin(std::fmax(u, 0.0f), 1.0f);
    // Equal distances: inside or at the distance the near level applies.
    if (scale.mfFarDistance == scale.mfNearDistance)
        u = d > scale.mfFarDistance ? 1.0f : 0.0f;
    const float span = static_cast<float>(scale.muiNearLevel) - static_cast<float>(scale.muiFarLevel);
    // The levels are unsigned and the span can be negative, so the sum is done in signed 64 bits,
    // where it cannot wrap before the range test.
    const int64_t level = static_cast<int64_t>(scale.muiFarLevel) + static_cast<int64_t>(std::round(span * (1.0f - u)));
    return level < 0 || static_cast<uint64_t>(level) >= kLevelLimit ? 0 : static_cast<uint32_t>(level);
}

// Pauses are counted: the calm animation starts with the first one, and only the resume that
// brings the count back to zero restarts the shakes. A resume without a pause is ignored.
// Durations keep running in UpdateShake meanwhile, so a shake may be over when the pause ends.
void CameraHolder::PauseShake(bool pause)
{
    if (pause) {
        if (muiPauseCount++ == 0)
            Play(kCueShake, maShakeAnims[kSlotNoShake].mhAlternative, kPlayLoop, kTransitionBlend, kDefaultShakeBlend);
        return;
    }
    if (muiPauseCount == 0 || --muiPauseCount != 0)
        return;
    HandleCameraShake(GetMostPioritaryShakeData());
}

// --- Camera animations ----------------------------------------------------------------------------

void CameraHolder::PlayCameraAnim(CameraAnimRequest& request)
{
    // The cue is set here whatever the request says, so a camera animation always replaces the one
    // on the base cue.
    request.mGet.muiTree = 0;
    request.mGet.muiNameCRC = kCueBase;
    // The extra flags are added, not or-ed, which relies on them not being set in the request
    // already.
    if ((request.mPlay.muiFlags & kPlayLoop) == 0)
        request.mPlay.muiFlags += kPlayOnceExtra;
    mhCameraAnim = request.mPlay.muiCue;
    mhRequester = request.mhRequester;
    // The returned handle is kept because BlenderFade uses it as the tree of the playing
    // animation; StopCameraAnim clears it.
    if (gpAPIAnimation != nullptr)
        muiCameraAnimCue = gpAPIAnimation->AnimCuePlay(kSelf, nullptr, request.mGet, &request.mPlay);
}

void CameraHolder::StopCameraAnim(const float* blend)
{
    // Stops only what PlayCameraAnim started: if another animation has taken over the base cue, it
    // is left alone. The extra test for no handle is needed because an idle cue and a cleared
    // mhCameraAnim could otherwise compare equal.
    if (gpAPIAnimation == nullptr || gpAPIAnimation->AnimCueGetPlaying(kSelf, nullptr, Cue(kCueBase)) != mhCameraAnim ||
        mhCameraAnim == kNoResourceHandle)
        return;
    mhCameraAnim = kNoResourceHandle;
    muiCameraAnimCue = kNoResourceHandle;
    const float b = blend != nullptr ? *blend : 0.0f;
    Play(kCueBase, mhBaseAnim, kPlayLoop, b > 0.0f ? kTransitionStop : kTransitionCut, b);
    BlenderFadeParams fade;
    fade.muiFlags = kStopFadeFlags;
    fade.mfTarget = kStopFadeTarget;
    fade.mfTime = kStopFadeTime;
    gpAPIAnimation->BlenderSetFade(kSelf, nullptr, Blender(kBlenderId), fade);
}

void CameraHolder::PlaySecondAnim(CameraAnimRequest& request)
{
    request.mGet.muiTree = 0;
    request.mGet.muiNameCRC = kCueSecond;
    if ((request.mPlay.muiFlags & kPlayLoop) == 0)
        request.mPlay.muiFlags += kPlayOnceExtra;
    // Shared with PlayCameraAnim, so the later request of either kind sets who is told.
    // mhCameraAnim is not changed here, so StopCameraAnim does not act on the second cue.
    mhRequester = request.mhRequester;
    mAnimTree.Play(kCueSecond, request.mPlay.muiCue, request.mPlay.muiFlags, request.mPlay.mucTransition,
                   request.mPlay.mfTransitionTime, request.mPlay.mfStartTime, kPlaySpeed, kPlayWeight, kPlayLastWord);
}

// A one-shot shake that ends clears its entry; the shake cue then follows
// with what the new top entry plays, or with the calm loop when no shake
// is left (or shakes are paused).
void CameraHolder::HandleAnimEnd(AnimCueEnd_MsgData& end)
{
    ShakePlay next{kNoResourceHandle, kPlayLoop, kTransitionCut, 0.0f};
    if (end.muiCueName == kCueBase) {
        // The base animation may have driven the field of view. Clearing the property at the
        // animated priority withdraws that value before the base loop takes over.
        CamPropertySet clear{CAMPROPERTY_FOV, CameraManager::kAnimatedFovPriority,
                             PlayerData::smPlayerInfo.mahCameras[0]};
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kPropertyClear, &clear);
        next.mhAnim = mhBaseAnim;
    } else if (end.muiCueName == kCueShake) {
        next.mhAnim = maShakeAnims[kSlotNoShake].mhMain;
        // The finished animation is taken to be the top entry's, as that is the one the shake cue
        // plays. It is cleared first so that the next lookup finds the entry below it.
        GetMostPioritaryShakeData().Reset();
        const ShakeScaleData& top = GetMostPioritaryShakeData();
        if (muiPauseCount == 0 && top.IsLive()) {
            const ShakePlay shake = ShakePlayOf(top);
            if (shake.mhAnim != kNoResourceHandle)
                next = shake;
        }
    }
    // The answer is written into the message record itself, which tells the animation what to play
    // next. Ends on other cues leave the record untouched.
    if (end.muiCueName == kCueBase || end.muiCueName == kCueShake) {
        end.muiNextCue = next.mhAnim;
        end.muiFlags = next.muiFlags;
        end.mucTransition = next.mucTransition;
        end.mfTransitionTime = next.mfBlend;
        end.mfStartTime = kPlayStart;
        end.mfSpeed = kPlaySpeed;
        end.mfWeight = kPlayWeight;
        end.muiTransitionFlags = kPlayLastWord;
    }
    // Sent last, so the requester receives the record with the follow-up animation already filled
    // in. It is told only about the end of the camera animation, not about shakes.
    if (mhRequester != kNoGameObjHandle && end.muiEndedAnim == mhCameraAnim && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhRequester, nullptr, kMsgAnimEnd, &end);
}

// Payload: blender id (-1: the tree's), then a fade record of which the
// last three words are the values.
void CameraHolder::BlenderFade(const uint32_t* payload)
{
    const uint32_t blender = payload[0] == kNoName ? kBlenderId : payload[0];
    BlenderFadeParams fade;
    // The payload must hold at least six words. The values are copied bytewise because words 4 and
    // 5 carry floats in an array of integers.
    std::memcpy(&fade.muiFlags, payload + kFadeValuesWord, sizeof(uint32_t));
    std::memcpy(&fade.mfTarget, payload + kFadeValuesWord + 1, sizeof(float));
    std::memcpy(&fade.mfTime, payload + kFadeValuesWord + 2, sizeof(float));
    if (gpAPIAnimation == nullptr)
        return;
    // While a camera animation is registered, the fade goes to the blender in that animation's
    // tree; otherwise it goes to tree 0.
    if (muiCameraAnimCue != kNoResourceHandle) {
        BlenderGetParams params = Blender(blender);
        params.muiTree = muiCameraAnimCue;
        gpAPIAnimation->BlenderSetFade(kSelf, nullptr, params, fade);
        return;
    }
    gpAPIAnimation->BlenderSetFade(kSelf, nullptr, Blender(blender), fade);
}

// --- Data actions ---------------------------------------------------------------------------------

CameraHolder::ShakePlace CameraHolder::FindPlace(uint32_t objectName, uint32_t boneName, GameObjHandle fallback)
{
    ShakePlace place{fallback, PositionHelper::kuiNoBone};
    // The fallback stands in only for an absent name. A given name replaces it with whatever the
    // lookup returns, so a failed lookup does not fall back to the hero or the sender.
    if (objectName != kNoName)
        place.mhObject = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, objectName);
    if (boneName != kNoName && place.mhObject != kNoGameObjHandle && gpAPI3dObj != nullptr) {
        const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(place.mhObject, nullptr, boneName);
        // The 3D object API and PositionHelper mark a missing bone differently, so one marker is
        // translated into the other; the place then has no bone.
        place.muiBone = bone == kNoBoneIndex ? PositionHelper::kuiNoBone : bone;
    }
    return place;
}

// Sends to the holder registered in PlayerData, not to this object. With no holder registered or
// no logic API, the request is dropped silently.
void CameraHolder::PostToHolder(uint32_t id, const void* data, uint32_t size) const
{
    const GameObjHandle holder = PlayerData::smPlayerInfo.mhCameraHolder;
    if (gpAPILogic != nullptr && holder != kNoGameObjHandle)
        gpAPILogic->PostMessage(holder, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

uint32_t CameraHolder::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs& a = *context->mpAction;
    switch (a.muiTypeId) {
    case kActionStartShake: {
        const ShakeData shake{a.ReadField<uint32_t>(kStartSlot, 0), a.ReadField<uint32_t>(kStartKind, 0),
                              a.ReadField<float>(kStartDuration, 0.0f), kDefaultShakeBlend,
                              a.ReadField<uint32_t>(kStartPriority, 0)};
        PostToHolder(kMsgShake, &shake, sizeof(shake));
        return 1;
    }
    case kActionStartShakeByDistance: {
        ShakeScaleData shake{};
        // The slot is left empty on purpose: the holder works out the level when it handles
        // kMsgShakeByDistance, from the positions at that moment.
        shake.mShake =
            ShakeData{kSlotNoShake, a.ReadField<uint32_t>(kDistKind, 0), a.ReadField<float>(kDistDuration, 0.0f),
                      kDefaultShakeBlend, a.ReadField<uint32_t>(kDistPriority, 0)};
        // Without names in the record, the distance is measured from the hero to the sender of the
        // action.
        shake.mScale.mSource =
            FindPlace(a.ReadField<uint32_t>(kDistSource, kNoName), a.ReadField<uint32_t>(kDistSourceBone, kNoName),
                      PlayerData::smPlayerInfo.mhHero);
        shake.mScale.mTarget = FindPlace(a.ReadField<uint32_t>(kDistTarget, kNoName),
                                         a.ReadField<uint32_t>(kDistTargetBone, kNoName), context->mhSender);
        shake.mScale.muiFarLevel = a.ReadField<uint32_t>(kDistFarLevel, 0);
        shake.mScale.muiNearLevel = a.ReadField<uint32_t>(kDistNearLevel, 0);
        shake.mScale.mfFarDistance = a.ReadField<float>(kDistFar, 0.0f);
        shake.mScale.mfNearDistance = a.ReadField<float>(kDistNear, 0.0f);
        // A period of zero gives a level that is worked out once, on arrival, and not followed
        // afterwards.
        shake.mfPeriod = a.ReadField<float>(kDistPeriod, 0.0f);
        shake.mfAccumulator = 0.0f;
        PostToHolder(kMsgShakeByDistance, &shake, sizeof(shake));
        return 1;
    }
    case kActionCustomShake: {
        const uint32_t anim = a.ReadField<uint32_t>(kCustomAnim, kNoName);
        const GameObjHandle holder = PlayerData::smPlayerInfo.mhCameraHolder;
        // Has to be posted before the shake request below: the custom slot must hold the new
        // animation when HandleCameraShake looks it up, or the previous one would play.
        if (gpAPILogic != nullptr && holder != kNoGameObjHandle)
            gpAPILogic->PostMessage(holder, nullptr, kMsgCustomShakeAnim, &anim, sizeof(anim),
                                    ENGINE_STATE_CURRENT_PHASE);
        const ShakeData shake{kSlotCustom, a.ReadField<uint32_t>(kCustomKind, 0), 0.0f, kDefaultShakeBlend,
                              a.ReadField<uint32_t>(kCustomPriority, 0)};
        PostToHolder(kMsgShake, &shake, sizeof(shake));
        return 1;
    }
    case kActionStopShake: {
        // A stop is an ordinary request with an empty slot. It overwrites only the entry of its
        // own priority, so shakes of other priorities stay stored and the highest of them can take
        // over the cue.
        const ShakeData shake{kSlotNoShake, a.ReadField<uint32_t>(kStopKind, 0),
                              a.ReadField<float>(kStopDuration, 0.0f), 0.0f, a.ReadField<uint32_t>(kStopPriority, 0)};
        PostToHolder(kMsgShake, &shake, sizeof(shake));
        return 1;
    }
    default:
        return BaseLogic::HandleAction(context);
    }
}
