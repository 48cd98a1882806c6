/*
 * Runs a door through two branches, open and close, each with a moving state and an end state.
 * Actions request a change, the moving state plays its animation, and the cue's end message moves
 * the door on to the end state. A request made against a running movement is remembered and picked
 * up when that movement ends. Entering and leaving a branch switches collision flags, lights and
 * trigger lists. A checkpoint saves the state and the lock, and PostInit restores them through
 * Reset.
 */
#include "Gamelogic/BaseGameplay/Objects/Door.h"

#include <utility>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/SetAllObjColPrimData.h"
#include "Gamelogic/Common/Util/SphereMoveOnCol.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateDoor(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Door>(args, first, second);
}

Door::Door(const BaseArgs* args) : BaseLogic(STATE_COUNT, args), mTree(0, kSelf)
{
    using Self = Door;
    // No state has an update function, so the door advances only through actions, messages and the
    // transitions themselves. STATE_OPEN and STATE_CLOSE are parents that hold what their two
    // children share.
    const uint32_t none = BaseObjectStateEntry::kNoParent;
    SetStateFn(STATE_OPEN, nullptr, static_cast<TransitionFn>(&Self::EnterOpen),
               static_cast<TransitionFn>(&Self::ExitOpen), nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_OPENED, nullptr, static_cast<TransitionFn>(&Self::EnterOpened), nullptr, nullptr, nullptr, nullptr,
               STATE_OPEN);
    SetStateFn(STATE_OPENING, nullptr, static_cast<TransitionFn>(&Self::EnterOpening), nullptr, nullptr, nullptr,
               nullptr, STATE_OPEN);
    SetStateFn(STATE_CLOSE, nullptr, static_cast<TransitionFn>(&Self::EnterClose),
               static_cast<TransitionFn>(&Self::ExitClose), nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_CLOSING, nullptr, static_cast<TransitionFn>(&Self::EnterClosing), nullptr, nullptr, nullptr,
               nullptr, STATE_CLOSE);
    SetStateFn(STATE_CLOSED, nullptr, static_cast<TransitionFn>(&Self::EnterClosed),
               static_cast<TransitionFn>(&Self::ExitClosed), nullptr, nullptr, nullptr, STATE_CLOSE);
    const bool wanted = args != nullptr && args->ReadField<uint32_t>(kUsePrimCacheOffset, 0) != 0;
    // The cache is used only when the arguments ask for it and the object has physics to register.
    mbUsesPrimCache = wanted && GLAPIGameObj::HasPhysic(kSelf, nullptr);
}

void Door::Init()
{
    BaseLogic::Init();
    GameplayObjHelper::InitMainTree();
    const BaseArgs* args = GetArgs();
    if (args != nullptr) {
        // A cue that is not found leaves its handle empty, and the door then skips that movement
        // and goes straight to the end state.
        muiOpenAnim = GameplayObjHelper::FindResource(
            CM_RESOURCE_ANIMATION_CUE, args->ReadField<uint32_t>(kOpenAnimNameOffset, TriggerHelper::kNoName));
        muiCloseAnim = GameplayObjHelper::FindResource(
            CM_RESOURCE_ANIMATION_CUE, args->ReadField<uint32_t>(kCloseAnimNameOffset, TriggerHelper::kNoName));
    }
    // The flags start removed, so that only entering a closed state adds them. An open door would
    // otherwise begin with its environment collisions still on.
    ActivateEnvCols(false, kCloseEnvCollisionsOffset, kCloseEnvFlags);
    ActivateEnvCols(false, kClosedEnvCollisionsOffset, kClosedEnvFlags);
    if (GLAPIGameObj::HasPhysic(kSelf, nullptr) && gpAPIPhysic != nullptr) {
        ActivateObjCols(false, kCloseObjCollisionsOffset);
        // The body is made immovable by a zero mass and the static flag. The mass is set only when
        // there are primitives.
        if (gpAPIPhysic->ColPrimGetNb(kSelf, nullptr) != 0)
            gpAPIPhysic->SetMass(kSelf, nullptr, 0.0f);
        gpAPIPhysic->AddFlags(kSelf, nullptr, kPhysicFlagStatic);
    }
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
}

void Door::PostInit()
{
    // The record has to be fetched before Reset, which reads it.
    mpSaveRecord = TriggerHelper::GetCommitted(kSaveSize);
    // An inactive door is left alone here. The reset action can start it later, and then from its
    // arguments.
    if (GLAPIGameObj::IsActive(kSelf, nullptr))
        Reset(false);
    GameplayObjHelper::ApplyAutoDeactivationFix();
}

// Puts the door into an end state without playing a movement. The state comes from the save
// record, or from the arguments when there is none or the caller ignores it.
void Door::Reset(bool ignoreSave)
{
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->HierarchyReset(kSelf, nullptr, true);
    mucPendingRequest = REQUEST_NONE;
    // While this is set, the lists for locking and for reaching an end state do not fire, so a
    // restored door does not replay them. The first end state entered clears it.
    mbSilent = true;
    uint32_t target = STATE_CLOSED;
    if (mpSaveRecord != nullptr && !ignoreSave) {
        // The record holds the state in its first word and the lock in its second, in the order
        // Save writes them.
        SetLocked(TriggerHelper::ReadU32(mpSaveRecord + sizeof(uint32_t)) != 0);
        target = TriggerHelper::ReadU32(mpSaveRecord) & 0xFFu;
    } else {
        const BaseArgs* args = GetArgs();
        const uint32_t initial = args != nullptr ? args->ReadField<uint32_t>(kInitialStateOffset, 0) : 0;
        // A locked door starts closed, since only INITIAL_OPEN leads to STATE_OPENED.
        SetLocked(initial == INITIAL_LOCKED);
        target = initial == INITIAL_OPEN ? STATE_OPENED : STATE_CLOSED;
    }
    // A saved moving state comes back as its end state.
    if (target == STATE_OPENING || target == STATE_OPEN)
        target = STATE_OPENED;
    else if (target != STATE_OPENED)
        target = STATE_CLOSED;
    SetNextState(target, kExecutingSlot);
}

uint32_t Door::NextParent() const
{
    // The state the door is heading for is used, so a request also counts a transition that has
    // been set but not yet entered.
    const uint32_t next = GetNextState(kExecutingSlot);
    if (gpAPILogic == nullptr)
        return kNoState;
    return gpAPILogic->GetParentState(kSelf, nullptr, next);
}

uint32_t Door::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionOpen:
        // A locked door consumes the request without remembering it, so unlocking does not open it
        // afterwards.
        if (mbLocked)
            return 1;
        // The request is stored even when no transition follows. During STATE_CLOSING the state is
        // left alone, and EnterClosed finds the request and starts opening. During STATE_OPENING
        // it replaces an earlier close request and so cancels it.
        mucPendingRequest = REQUEST_OPEN;
        if (NextParent() != STATE_OPEN && GetNextState(kExecutingSlot) != STATE_CLOSING)
            SetNextState(STATE_OPENING, kExecutingSlot);
        return 1;
    case kActionClose:
        mucPendingRequest = REQUEST_CLOSE;
        // This mirrors the open case, but the lock is not tested: a close request is always
        // accepted.
        if (NextParent() != STATE_CLOSE && GetNextState(kExecutingSlot) != STATE_OPENING)
            SetNextState(STATE_CLOSING, kExecutingSlot);
        return 1;
    case kActionLock:
        // The lock can change only while the door is heading for the close branch, which includes
        // the closing movement. In the open branch the action is consumed without effect.
        if (NextParent() == STATE_CLOSE)
            SetLocked(true);
        return 1;
    case kActionUnlock:
        if (NextParent() == STATE_CLOSE)
            SetLocked(false);
        return 1;
    case kActionReset:
        // Only an inactive door is reset. It is activated first, then set up from its arguments
        // with the save record ignored.
        if (!GLAPIGameObj::IsActive(kSelf, nullptr)) {
            GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kActivate);
            Reset(true);
        }
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

uint32_t Door::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAnimEnd: {
        const auto* end = static_cast<const AnimCueEnd_MsgData*>(data);
        // An empty cue has to be refused here, because a door without one of its animations holds
        // the same empty handle and would match it.
        if (end == nullptr || end->muiCue == kNoResourceHandle)
            return 1;
        // The close cue is tested first, so a door using one cue for both movements ends up
        // closed.
        if (end->muiCue == muiCloseAnim)
            SetNextState(STATE_CLOSED, kExecutingSlot);
        else if (end->muiCue == muiOpenAnim)
            SetNextState(STATE_OPENED, kExecutingSlot);
        return 1;
    }
    case kMsgPrimCache:
        // The message can move the door in and out of the cache only when the constructor enabled
        // its use.
        if (data != nullptr && mbUsesPrimCache) {
            const bool on = *static_cast<const uint8_t*>(data) != 0;
            SetPrimCache(on);
        }
        return 1;
    case TriggerHelper::kMsgCheckpointReached:
        Save();
        return 1;
    case GameplayObjHelper::kMsgPostRespawn:
        GameplayObjHelper::ApplyAutoDeactivationFix();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void Door::Save() const
{
    uint8_t* memory = TriggerHelper::GetMemory(kSaveSize);
    if (memory == nullptr)
        return;
    // A moving state is written as it is, and Reset turns it into its end state when the record is
    // read.
    TriggerHelper::WriteU32(memory, GetNextState(kExecutingSlot));
    TriggerHelper::WriteU32(memory + sizeof(uint32_t), mbLocked ? kSavedLocked : 0);
}

void Door::SetLocked(bool lock)
{
    // Setting the same value again is ignored, so the lists fire only on a real change.
    if (lock == mbLocked)
        return;
    if (!mbSilent)
        Fire(lock ? kOnLockedOffset : kOnUnlockedOffset);
    mbLocked = lock;
}

void Door::Fire(size_t offset) const
{
    TriggerHelper::Fire(GetArgs(), offset);
}

void Door::EnterOpen(uint32_t)
{
    // The collision setup, the lights and the list belong to the whole branch, so they are done
    // here and not again in the child states.
    ActivateObjCols(true, kOpenObjCollisionsOffset);
    ApplyFX(STATE_OPEN);
    Fire(kOnOpenOffset);
}

void Door::ExitOpen(uint32_t)
{
    ActivateObjCols(false, kOpenObjCollisionsOffset);
}

// Without an opening animation no end would ever come: the door is open at
// once.
void Door::EnterOpening(uint32_t)
{
    // The notify flag asks for the end message. HandleMessage needs it to move the door to
    // STATE_OPENED.
    if (muiOpenAnim != kNoResourceHandle)
        PlayAnim(muiOpenAnim, AnimCueParams::kNotifyEnd, 0.0f);
    Fire(kOnOpeningOffset);
    if (muiOpenAnim == kNoResourceHandle)
        SetNextState(STATE_OPENED, kExecutingSlot);
}

void Door::EnterOpened(uint32_t)
{
    if (!mbSilent)
        Fire(kOnOpenedOffset);
    // This also poses a door that Reset placed here directly, without any movement played before.
    HoldPose(muiOpenAnim);
    // A close request made during the opening is carried out now.
    if (mucPendingRequest == REQUEST_CLOSE)
        SetNextState(STATE_CLOSING, kExecutingSlot);
    // Both fields are cleared last because the lines above still read them.
    mucPendingRequest = REQUEST_NONE;
    mbSilent = false;
}

void Door::EnterClose(uint32_t)
{
    ActivateObjCols(true, kCloseObjCollisionsOffset);
    // These flags hold for the whole branch, during the movement as well. EnterClosed adds a
    // second list for the fully closed door.
    ActivateEnvCols(true, kCloseEnvCollisionsOffset, kCloseEnvFlags);
    if (mbUsesPrimCache)
        SetPrimCache(true);
    ApplyFX(STATE_CLOSE);
    Fire(kOnCloseOffset);
}

void Door::ExitClose(uint32_t)
{
    ActivateObjCols(false, kCloseObjCollisionsOffset);
    // The list and the flags must be the same as in EnterClose, or some bits would stay behind on
    // the materials.
    ActivateEnvCols(false, kCloseEnvCollisionsOffset, kCloseEnvFlags);
    if (mbUsesPrimCache)
        SetPrimCache(false);
}

void Door::EnterClosing(uint32_t)
{
    // As with opening, the end message brings the end state, and a missing animation goes there at
    // once below.
    if (muiCloseAnim != kNoResourceHandle)
        PlayAnim(muiCloseAnim, AnimCueParams::kNotifyEnd, 0.0f);
    Fire(kOnClosingOffset);
    if (muiCloseAnim == kNoResourceHandle)
        SetNextState(STATE_CLOSED, kExecutingSlot);
}

// An open request made while closing is dropped when the door was locked
// meanwhile: a locked door never opens.
void Door::EnterClosed(uint32_t)
{
    if (!mbSilent)
        Fire(kOnClosedOffset);
    HoldPose(muiCloseAnim);
    // ExitClosed removes these again as soon as the door leaves this state, before the opening
    // movement has run.
    ActivateEnvCols(true, kClosedEnvCollisionsOffset, kClosedEnvFlags);
    if (mucPendingRequest == REQUEST_OPEN && !mbLocked)
        SetNextState(STATE_OPENING, kExecutingSlot);
    mucPendingRequest = REQUEST_NONE;
    mbSilent = false;
}

void Door::ExitClosed(uint32_t)
{
    ActivateEnvCols(false, kClosedEnvCollisionsOffset, kClosedEnvFlags);
}

// Both movements and held poses go through here. They differ only in the cue, the flags and the
// start time.
void Door::PlayAnim(ResourceHandle anim, uint32_t flags, float startTime)
{
    AnimCuePlayParams params;
    params.muiFlags = flags;
    params.muiCue = anim;
    params.mfStartTime = startTime;
    params.mfSpeed = 1.0f;
    params.mfWeight = 1.0f;
    params.muiBone = mTree.muiPlayValue;
    mTree.Play(kCue, params);
}

void Door::HoldPose(ResourceHandle anim)
{
    if (anim == kNoResourceHandle)
        return;
    const ResourceHandle first = AnimUtil::GetCueFirstAnim(anim);
    // Starting at the full duration of the cue's first animation shows its last frame. Without a
    // duration the cue starts at zero.
    const float end =
        first != kNoResourceHandle && gpAPIAnimation != nullptr ? gpAPIAnimation->AnimationGetDuration(first) : 0.0f;
    // No notify flag is passed, so holding a pose does not ask for another end message.
    PlayAnim(anim, 0, end);
}

void Door::SetPrimCache(bool on)
{
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    constexpr unsigned int kAllFaces = 0xFFFFFFFFu;
    // The flag guards against registering twice or removing an entry that is not there, so callers
    // may repeat a request.
    if (on && !mbInPrimCache)
        SphereMoveOnCol::smObjPrimCache.Register(self, kPrimCacheKind, kAllFaces);
    else if (!on && mbInPrimCache)
        SphereMoveOnCol::smObjPrimCache.Unregister(self);
    mbInPrimCache = on;
}

// The enable argument changes nothing: an exit always comes before the next
// enter, which sets the flags again.
void Door::ActivateObjCols(bool, size_t listOffset)
{
    if (gpAPIPhysic == nullptr || gpAPIPhysic->ColPrimGetNb(kSelf, nullptr) == 0)
        return;
    // Every primitive is cleared first, so one that the list does not name ends up with no object
    // collision flags.
    SetAllObjColPrimData clear{};
    clear.collisionFlagsObjRemove = 0xFFFFFFFFu;
    PhysicUtil::SetAllObjColPrim(kSelf, nullptr, &clear);
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const auto& list = GLArgBlockArray<BaseArgs>::At(*args, listOffset);
    const unsigned count = list.GetCount(*args, kObjColBitsOffset + sizeof(GameplayObjHelper::Values));
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* element = list.Get(i);
        const auto& bits = GameplayObjHelper::ValuesAt(*element, kObjColBitsOffset);
        uint32_t flags = 0;
        // An entry whose bits cannot be turned into flags ends the whole list, and the entries
        // after it are not applied.
        if (!GameplayObjHelper::FlagsFromBits(*args, bits, flags))
            return;
        // An entry without bits gets the default flags instead of none.
        if (bits.GetCount(*args) == 0)
            flags = kDefaultObjColFlags;
        const unsigned int prim = gpAPIPhysic->ColPrimFindIndexFromCRC(
            kSelf, nullptr, element->ReadField<uint32_t>(kObjColPrimOffset, TriggerHelper::kNoName));
        SetAllObjColPrimData data{};
        // The full remove mask goes along with the new flags, so they are meant to replace the old
        // ones and not to join them.
        data.collisionFlagsObjRemove = 0xFFFFFFFFu;
        data.collisionFlagsObjAdd = flags;
        PhysicUtil::SetObjColPrim(kSelf, nullptr, prim, &data);
    }
}

// Adds or removes collision flags on materials of other environments, one list entry at a time.
// Unlike the object version it uses the enable argument, and bits not in the entry are left alone.
void Door::ActivateEnvCols(bool enable, size_t listOffset, uint32_t defaultFlags)
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || gpAPIEnvironment == nullptr || gpAPIPhysic == nullptr)
        return;
    const auto& list = GLArgBlockArray<BaseArgs>::At(*args, listOffset);
    const unsigned count = list.GetCount(*args, kEnvColBitsOffset + sizeof(GameplayObjHelper::Values));
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* element = list.Get(i);
        const uint32_t envName = element->ReadField<uint32_t>(kEnvColEnvironmentOffset, TriggerHelper::kNoName);
        // An entry without an environment name ends the list, while an environment or material
        // that is not found only skips its own entry.
        if (envName == TriggerHelper::kNoName)
            return;
        const EnvironmentHandle env = gpAPIEnvironment->FindEnvironmentFromCRC(envName);
        if (env == GLAPIEnvironment::kNoEnvironment)
            continue;
        const int32_t material = gpAPIPhysic->ColMaterialFindIndexFromCRC(
            env, element->ReadField<uint32_t>(kEnvColMaterialOffset, TriggerHelper::kNoName));
        if (material < 0)
            continue;
        const auto& bits = GameplayObjHelper::ValuesAt(*element, kEnvColBitsOffset);
        const unsigned bitCount = bits.GetCount(*args);
        // The defaults apply only to an entry without bits. Otherwise the flags are built from its
        // values alone.
        uint32_t flags = bitCount == 0 ? defaultFlags : 0;
        for (unsigned b = 0; b < bitCount; ++b) {
            const uint32_t bit = bits.Get(b) & 0xFFu;
            // The entries are bit numbers, so 0 and 3 give 1 | 8 = 9. The range test ignores
            // numbers that would shift too far.
            if (bits.Get(b) < GameplayObjHelper::kFlagBits)
                flags |= 1u << bit;
        }
        if (enable)
            gpAPIPhysic->ColMaterialAddCollisionFlags(env, static_cast<unsigned int>(material), flags);
        else
            gpAPIPhysic->ColMaterialRemoveCollisionFlags(env, static_cast<unsigned int>(material), flags);
    }
}

void Door::ApplyFX(uint32_t state)
{
    BU_ASSERT(state == STATE_OPEN || state == STATE_CLOSE, "door lights follow the two branch states only");
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const size_t onList = state == STATE_OPEN ? kOpenLightsOffset : kClosedLightsOffset;
    const size_t offList = state == STATE_OPEN ? kClosedLightsOffset : kOpenLightsOffset;
    // The lights of the new branch are switched on before those of the other are switched off, so
    // a light named in both lists ends up off.
    for (const auto& [offset, on] : {std::pair{onList, true}, std::pair{offList, false}}) {
        const auto& names = GameplayObjHelper::ValuesAt(*args, offset);
        const unsigned count = names.GetCount(*args);
        for (unsigned i = 0; i < count; ++i) {
            const GameObjHandle light = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_LIGHT, names.Get(i));
            // A name without a matching light is skipped and the rest of the list still applies.
            if (light == kNoGameObjHandle)
                continue;
            GLAPIGameObj::Activate(light, nullptr, on ? TriggerHelper::kActivate : TriggerHelper::kDeactivate);
            if (gpAPILogic != nullptr)
                gpAPILogic->SendMessage(light, nullptr,
                                        on ? TriggerHelper::kMsgActivate : TriggerHelper::kMsgDeActivate, nullptr);
        }
    }
}
