/*
 * Carries out effect actions from level data and keeps a table of looping sounds shared by all
 * instances. HandleAction does the simple actions at once, but posts spawning and killing to
 * itself as messages, so that HandleMessage does that work later with the sender and action record
 * packed by Post. Actions that may leave their object unnamed get the acting object's name written
 * into the record. The sound table is emptied by a message, and pruned by either an action or a
 * message.
 */
#include "Gamelogic/Common/FX/Legacy/FXManager_deprecated.h"

#include <algorithm>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAudio.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

// Static, so all managers share the entries and the count. Entries from muiSoundsCount on are
// stale and must not be used.
AudioHandle FXManager_deprecated::mhLoopingSounds[kMaxLoopingSounds] = {};
uint32_t FXManager_deprecated::muiSoundsCount = 0;

namespace {

constexpr uint32_t kManagerDeprecatedNoName = 0xFFFFFFFFu;
// Action types reported as handled although nothing is done for them.
constexpr uint32_t kManagerDeprecatedNoOps[] = {0x94D9A8C1, 0x590855D0, 0x09D9F91B, 0xDDC127A8,
                                                0xE4C7AAC0, 0xAABE20B1, 0x30DF7473};
// A sound handle in this state has ended.
constexpr uint32_t kManagerDeprecatedSoundEnded = 0;
constexpr StopHandleModes_e kManagerDeprecatedStopMode = StopHandleModes_e(0);

bool ManagerDeprecatedFlag(const BaseArgs& args, size_t field)
{
    return args.ReadField<uint32_t>(field, 0) != 0;
}

GameObjHandle ManagerDeprecatedNamed(const BaseArgs& args, size_t field)
{
    const uint32_t name = args.ReadField<uint32_t>(field, kManagerDeprecatedNoName);
    // An unset name gives no handle without a search; otherwise objects of all types are searched.
    return name == kManagerDeprecatedNoName ? kNoGameObjHandle : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
}

} // namespace

BaseObject* GLInstanciateFXManager_deprecated(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* manager = GLInstanciate<FXManager_deprecated>(args, first, second);
    // It only answers actions and messages: it needs no update.
    if (manager != nullptr)
        GLAPIGameObj::Activate(kSelf, nullptr, 0);
    return manager;
}

FXManager_deprecated::FXManager_deprecated(const BaseArgs* args) : BaseLogic(0, args) {}

// The level data of these actions names the acting object by -1; the
// readers of the record expect its name there.
void FXManager_deprecated::NameActingIfNone(const BaseArgs& args, size_t field, GameObjHandle acting)
{
    // Covers makes sure that the four bytes written below lie inside the record. A field already
    // holding a name is left alone.
    if (!args.Covers(field, sizeof(uint32_t)) || args.ReadField<uint32_t>(field, 0) != kManagerDeprecatedNoName)
        return;
    const uint32_t name = GLAPIGameObj::GetGameObjCRC(acting, nullptr);
    // The record is changed in place, so the name remains there for later readers. Copying bytes
    // avoids any demand on the field's alignment.
    std::memcpy(reinterpret_cast<uint8_t*>(const_cast<BaseArgs*>(&args)) + field, &name, sizeof(name));
}

void FXManager_deprecated::PauseOrActivate(const BaseArgs& args)
{
    const GameObjHandle object = ManagerDeprecatedNamed(args, kArgName);
    if (object == kNoGameObjHandle)
        return;
    // A set flag means pause, which is why the plain object below is activated with the opposite
    // value: flag 1 gives 0, flag 0 gives 1.
    const uint8_t flag = ManagerDeprecatedFlag(args, kArgFlag) ? 1 : 0;
    if (GLAPIGameObj::GetType(object, nullptr) != GAMEOBJ_EMITTER) {
        GLAPIGameObj::Activate(object, nullptr, flag == 0 ? 1 : 0);
        return;
    }
    // An emitter that is active gets the flag as a pause message, so flag 0 resumes it. One that
    // is inactive is started by flag 0, and flag 1 leaves it as it is.
    if (GLAPIGameObj::IsActive(object, nullptr)) {
        uint8_t pause = flag;
        gpAPILogic->SendMessage(object, nullptr, kMsgPause, &pause);
    } else if (flag == 0) {
        gpAPILogic->SendMessage(object, nullptr, kMsgActivate, nullptr);
    }
}

void FXManager_deprecated::Post(uint32_t id, const ActionContext& context)
{
    // Only the pointer to the action record travels in the message, so the record must stay alive
    // until HandleMessage has dealt with it.
    const FXManagerDeprecatedPosted_MsgData posted{context.mhSender, context.mpAction};
    gpAPILogic->PostMessage(kSelf, nullptr, id, &posted, sizeof(posted), ENGINE_STATE_CURRENT_PHASE);
}

bool FXManager_deprecated::IsAcceptedNoOp(uint32_t id)
{
    return std::find(std::begin(kManagerDeprecatedNoOps), std::end(kManagerDeprecatedNoOps), id) !=
           std::end(kManagerDeprecatedNoOps);
}

uint32_t FXManager_deprecated::HandleAction(const ActionContext* context)
{
    // Returns 0 for "not handled" and 1 for "handled"; an action that finds no object to work on
    // still counts as handled.
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs& args = *context->mpAction;
    const GameObjHandle acting = context->mhSender;
    switch (args.muiTypeId) {
    case kActionEmitterOnObject:
        NameActingIfNone(args, kArgName, acting);
        // The type id decides which record layout the cast may assume, so each case must match its
        // own argument type.
        AnimEventFXUtil::ActivateFXEmitterOnObject(
            acting, static_cast<const ParamDescBlocks::FXActivateFXEmitterOnObjectArgs*>(&args), kNoResourceHandle);
        return 1;
    case kActionNameAt16:
        // Filling in the name is all that is done for this action and the next; they differ only
        // in where the field lies.
        NameActingIfNone(args, kArgName, acting);
        return 1;
    case kActionNameAt28:
        NameActingIfNone(args, kArgLateName, acting);
        return 1;
    case kActionPauseOrActivate:
        PauseOrActivate(args);
        return 1;
    case kActionActivateObject: {
        const GameObjHandle object = ManagerDeprecatedNamed(args, kArgName);
        if (object != kNoGameObjHandle)
            GLAPIGameObj::Activate(object, nullptr, ManagerDeprecatedFlag(args, kArgFlag) ? 1 : 0);
        return 1;
    }
    case kActionMotionTrail: {
        const uint32_t trail = gpAPI3dObj->FindMotionTrailIndexFromCRC(
            acting, nullptr, args.ReadField<uint32_t>(kArgTrail, kManagerDeprecatedNoName));
        // The same trail index serves both calls: the first flag enables the trail and the second
        // pauses it.
        gpAPI3dObj->MotionTrailSetEnable(acting, nullptr, ManagerDeprecatedFlag(args, kArgFlag), trail);
        gpAPI3dObj->MotionTrailSetPause(acting, nullptr, ManagerDeprecatedFlag(args, kArgSecondFlag), trail);
        return 1;
    }
    case kActionSpawn:
        Post(kMsgSpawn, *context);
        return 1;
    case kActionKillObject:
        Post(kMsgKillObject, *context);
        return 1;
    case kActionKillParented:
        Post(kMsgKillParented, *context);
        return 1;
    case kActionAddLoopingSound:
        // When the table is full the request is dropped, yet still reported as handled.
        if (muiSoundsCount < kMaxLoopingSounds)
            mhLoopingSounds[muiSoundsCount++] = kNoSound;
        return 1;
    case kActionPruneSounds:
        PruneSounds();
        return 1;
    default:
        return IsAcceptedNoOp(args.muiTypeId) ? 1 : 0;
    }
}

void FXManager_deprecated::KillObject(const BaseArgs& args)
{
    const GameObjHandle object = ManagerDeprecatedNamed(args, kArgKillObject);
    if (object == kNoGameObjHandle)
        return;
    // With the flag set the object and its children are killed outright. Otherwise they are only
    // told to deactivate, direct children first and the object last.
    if (ManagerDeprecatedFlag(args, kArgKillWithChildren)) {
        GLAPIGameObj::KillWithChildren(object, nullptr);
        return;
    }
    for (GameObjHandle child = GLAPIGameObj::GetChild(object, nullptr); child != kNoGameObjHandle;
         child = GLAPIGameObj::GetSibling(child, nullptr))
        gpAPILogic->SendMessage(child, nullptr, kMsgDeActivate, nullptr);
    gpAPILogic->SendMessage(object, nullptr, kMsgDeActivate, nullptr);
}

void FXManager_deprecated::StopSounds()
{
    for (uint32_t i = 0; i < muiSoundsCount; ++i) {
        if (mhLoopingSounds[i] != kNoSound)
            gpAPIAudio->StopHandle(mhLoopingSounds[i], kManagerDeprecatedStopMode);
    }
    // Resetting the count is enough to empty the table, since entries past it are not read.
    muiSoundsCount = 0;
}

// An ended sound's place is taken by the last entry.
void FXManager_deprecated::PruneSounds()
{
    BU_ASSERT(muiSoundsCount <= kMaxLoopingSounds, "looping-sound count beyond its table");
    // Runs from the end so that the entry moved into a gap has already been checked. With A, B, C,
    // D where B and D have ended, D is dropped, C is kept, C then takes B's place, and A, C remain
    // with a count of 2. The test comes before the decrement, so the unsigned index never wraps
    // inside the loop.
    for (uint32_t i = muiSoundsCount; i-- > 0;) {
        if (gpAPIAudio->GetHandleState(mhLoopingSounds[i]) != kManagerDeprecatedSoundEnded)
            continue;
        mhLoopingSounds[i] = mhLoopingSounds[muiSoundsCount - 1];
        --muiSoundsCount;
    }
}

uint32_t FXManager_deprecated::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgSpawn || id == kMsgKillObject || id == kMsgKillParented) {
        // These three ids need the payload built by Post; without one the message is refused with
        // 0, while a payload without an action is accepted and ignored.
        if (data == nullptr)
            return 0;
        FXManagerDeprecatedPosted_MsgData posted;
        // Reads a full payload's worth of bytes, so a sender of these ids has to supply at least
        // that many.
        std::memcpy(&posted, data, sizeof(posted));
        if (posted.mpAction == nullptr)
            return 1;
        if (id == kMsgSpawn)
            AnimEventFXUtil::SpawnGameObject(static_cast<const ParamDescBlocks::FXSpawnObjArgs*>(posted.mpAction),
                                             posted.mhActing, 0, kNoResourceHandle);
        else if (id == kMsgKillParented)
            AnimEventFXUtil::KillParentedObj(
                static_cast<const ParamDescBlocks::FXKillParentedObjArgs*>(posted.mpAction), posted.mhActing);
        else
            KillObject(*posted.mpAction);
        return 1;
    }
    if (id == kMsgStopSounds) {
        StopSounds();
        return 1;
    }
    if (id == kMsgPruneSounds) {
        PruneSounds();
        return 1;
    }
    return BaseLogic::HandleMessage(id, data);
}
