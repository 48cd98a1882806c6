/*
 * Runs a scripted web-rush target by answering messages and actions. Init reads the object list
 * and looks up the dodge-challenge block, whose presence decides whether mbUseDodge can ever be
 * set. The two hero modules are built late, by the first message that needs them, and live until
 * the destructor. From then on mbUseDodge picks which module gives the land distance, the move
 * position and the module handed over at landing. The listener is static, so all targets share
 * one.
 */
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"

#include <cstring>
#include <limits>
#include <new>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/BaseVantor/PC/Vantor_WebRushDodgeChallenge.h"
#include "Gamelogic/BaseVantor/PC/Vantor_WebRushScripted.h"
#include "Gamelogic/BaseVantor/PC/WebRushInteractionData.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr uint32_t kStateCount = 0;
// Blocks are freed with the same tag they were allocated with, so both calls use this constant.
constexpr unsigned short kAllocTag = 1;
// The Done action's parameter: a u32 after the action's header.
constexpr uint32_t kDoneParam = BaseArgs::kHeaderSize;

// Infinity in all three axes is the answer for "no position", which no real place in the level can
// equal.
BXVector3 Unset()
{
    const float inf = std::numeric_limits<float>::infinity();
    return BXVector3(inf, inf, inf);
}

// Messages whose payload is read or written.
bool NeedsPayload(uint32_t id)
{
    // HandleMessage turns these away when the payload is null, because their cases dereference it
    // unchecked. The add-objects and chosen messages are left out since they test the pointer
    // themselves.
    switch (id) {
    case WebRushScripted::kMsgDone:
    case WebRushScripted::kMsgGetPosition:
    case WebRushScripted::kMsgCreateModules:
    case WebRushScripted::kMsgStartDirect:
    case WebRushScripted::kMsgIsScripted:
    case WebRushScripted::kMsgWebRushLand:
    case WebRushScripted::kMsgIsDone:
    case WebRushScripted::kMsgGetMovePos:
        return true;
    default:
        return false;
    }
}

} // namespace

BaseObject* GLInstanciateWebRushScripted(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<WebRushScripted>(args, first, second);
}

WebRushScripted::WebRushScripted(const BaseArgs* args)
    : BaseLogic(kStateCount, args), mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{}

WebRushScripted::~WebRushScripted()
{
    // The modules were built by placement new in memory from AllocUtil, so plain delete would be
    // wrong: the destructor is called by hand, then the block is freed.
    if (mpScriptedModule != nullptr) {
        mpScriptedModule->~Vantor_WebRushScripted();
        AllocUtil::MemFree(mpScriptedModule, kAllocTag);
        mpScriptedModule = nullptr;
    }
    if (mpDodgeModule != nullptr) {
        mpDodgeModule->~Vantor_WebRushDodgeChallenge();
        AllocUtil::MemFree(mpDodgeModule, kAllocTag);
        mpDodgeModule = nullptr;
    }
    muiObjectAnimCount = 0;
}

void WebRushScripted::Init()
{
    GLAPIGameObj::AddGroupMask(mhSelf, nullptr, kScriptedGroupBit);
    const BaseArgs* args = GetArgs();
    // A record too short to hold the list field leaves the table empty.
    if (args != nullptr && args->Covers(kArgObjects, sizeof(GLArgBlockArray<BaseArgs>))) {
        const auto* list =
            reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) + kArgObjects);
        const unsigned count = list->GetCount(*args);
        // The loop stops at whichever limit comes first: a list of 7 elements fills the 5 slots
        // and the last 2 are ignored.
        for (unsigned i = 0; i < count && muiObjectAnimCount < kMaxObjectAnims; ++i) {
            const BaseArgs* element = list->Get(i);
            // An element that ends before its name reads as kNoObjectName, so it is treated like
            // an explicit -1.
            const uint32_t name = element->ReadField<uint32_t>(kObjectName, kNoObjectName);
            WebRushObjectAndAnim entry;
            entry.mhObject =
                name == kNoObjectName ? kHeroParentObject : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, name);
            entry.mhAnim = gpAPIResource != nullptr
                               ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE,
                                                                    element->ReadField<uint32_t>(kObjectAnim, 0))
                               : kNoResourceHandle;
            entry.muiCue = element->ReadField<uint32_t>(kObjectCue, kNoResourceHandle);
            AddObjectAnim(entry);
        }
    }
    // A null result means no dodge challenge here: the dodge module is not created and requests to
    // use it change nothing.
    mpDodgeArgs = ContextualGhostManager::FindParams(mhSelf, kDodgeChallengeBlock);
}

void WebRushScripted::AddObjectAnim(const WebRushObjectAndAnim& entry)
{
    // Entries also arrive by message after Init has filled part of the table, so the bound is
    // tested here too; extra entries are dropped silently.
    if (muiObjectAnimCount < kMaxObjectAnims)
        maObjectAnims[muiObjectAnimCount++] = entry;
}

void WebRushScripted::InitVantorModule()
{
    // Several messages call this without knowing which comes first; once the scripted module
    // exists, later calls do nothing.
    if (mpScriptedModule != nullptr)
        return;
    void* memory = AllocUtil::MemAlloc(sizeof(Vantor_WebRushScripted), kAllocTag, MEMALLOCTYPE_OBJECT);
    // The pointer stays null after a failed allocation, so the next message that needs the module
    // tries again.
    if (memory == nullptr)
        return;
    mpScriptedModule = new (memory) Vantor_WebRushScripted();
    mpScriptedModule->SetOwner(this, mhSelf);
    if (mpDodgeArgs == nullptr)
        return;
    memory = AllocUtil::MemAlloc(sizeof(Vantor_WebRushDodgeChallenge), kAllocTag, MEMALLOCTYPE_OBJECT);
    if (memory == nullptr)
        return;
    mpDodgeModule = new (memory) Vantor_WebRushDodgeChallenge();
    mpDodgeModule->SetOwner(this, mhSelf);
    mpDodgeModule->SetDodgeChallengInfo(mpDodgeArgs);
}

bool WebRushScripted::IsDodgeHandedOver() const
{
    // The flag alone is not enough, as it can be set by an action before the module has been
    // created.
    return mbUseDodge && mpDodgeModule != nullptr;
}

bool WebRushScripted::IsNeedToStartDirect() const
{
    BUVector3 own(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, nullptr, nullptr, &own);
    const BXVector3 gap = BXVector3(own) - PlayerData::GetHeroPos().GetTranslation();
    // Both sides are compared squared, which saves a root. With a distance of 5, a gap of (3, 0,
    // 3) gives 18 < 25 and starts directly, while a gap of exactly 5 does not. A missing field
    // reads as 0 and makes the answer false.
    const float distance = ReadFloat(kArgLandDistance);
    return gap.SquaredLength() < distance * distance;
}

void WebRushScripted::SetListener(GameObjHandle listener, uint32_t flags)
{
    smhListener = listener;
    // Clearing the listener also clears its flags, so none outlive the object they were set for.
    smuiListenerFlags = listener == kNoGameObjHandle ? 0 : flags;
}

bool WebRushScripted::ReadFlag(uint32_t offset) const
{
    return ReadWord(offset) != 0;
}

uint32_t WebRushScripted::ReadWord(uint32_t offset) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(offset, 0) : 0;
}

float WebRushScripted::ReadFloat(uint32_t offset) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(offset, 0.0f) : 0.0f;
}

void WebRushScripted::FireActions(uint32_t offset)
{
    if (GetArgs() != nullptr)
        FireActions(*GetArgs(), offset);
}

void WebRushScripted::FireActions(const BaseArgs& record, uint32_t offset)
{
    // The offset counts from the record passed in, which need not be the object's own arguments. A
    // record that ends before the list fires nothing.
    if (!record.Covers(offset, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(&record) + offset);
    ActionContext context(mhSelf, 0);
    TriggerUtil::SendActions(record, *list, &context, TriggerDebugInfo());
}

uint32_t WebRushScripted::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionDone:
        // An action without the parameter reads as 0 and so clears the done state.
        mbDone = context->mpAction->ReadField<uint32_t>(kDoneParam, 0) != 0;
        return 1;
    case kActionUseDodge:
        // Without a dodge block the flag stays false, yet the action still counts as handled.
        if (mpDodgeArgs != nullptr)
            mbUseDodge = true;
        return 1;
    case kActionNoDodge:
        if (mpDodgeArgs != nullptr)
            mbUseDodge = false;
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

// An object facing the hero turns round, its up kept.
void WebRushScripted::FaceAwayFromHero()
{
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, &up, &at, &pos);
    const BXVector3 away = BXVector3(pos) - PlayerData::GetHeroPos().GetTranslation();
    // A negative dot product means the object looks towards the hero. With the object at the
    // origin facing (0, 0, 1) and the hero at (0, 0, 5), away is (0, 0, -5) and the product is -5,
    // so it turns to (0, 0, -1). Exactly sideways gives 0 and is left alone.
    if (BXVector3(at) * away >= 0.0f)
        return;
    const BUVector3 flipped = BXVector3(at) * -1.0f;
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &flipped, &pos);
}

void WebRushScripted::OnChosen(void* data)
{
    if (ReadFlag(kArgFaceAway))
        FaceAwayFromHero();
    // Must run before the land distance is chosen: IsDodgeHandedOver is false until the dodge
    // module exists, and the ghost would get the argument's distance instead.
    InitVantorModule();
    // Without a ghost just the registration is skipped; the targeted actions below still fire.
    if (auto* ghost = static_cast<WebRushGhost*>(data)) {
        ghost->Register.LandType = kScriptedLandType;
        ghost->LandDistance = IsDodgeHandedOver() ? mpDodgeModule->GetLandDistance() : ReadFloat(kArgLandDistance);
    }
    FireActions(kArgOnTargetedActions);
}

uint32_t WebRushScripted::HandleMessage(uint32_t id, void* data)
{
    if (data == nullptr && NeedsPayload(id))
        return 0;
    switch (id) {
    case kMsgAddObjectAnims: {
        const auto* add = static_cast<const AddObjectAnims_MsgData*>(data);
        for (uint32_t i = 0; add != nullptr && add->mpRecords != nullptr && i < add->muiCount; ++i)
            AddObjectAnim(add->mpRecords[i]);
        return 1;
    }
    case kMsgRespawn:
        // Only the done state is reset; the dodge choice, the modules and the object table survive
        // a respawn. The base class still gets the message.
        mbDone = false;
        return BaseLogic::HandleMessage(id, data);
    case kMsgDone:
        mbDone = *static_cast<const uint8_t*>(data) != 0;
        return 1;
    case kMsgGetPosition: {
        BXVector3 answer = Unset();
        if (ReadFlag(kArgAnswerPosition)) {
            BUVector3 pos(0.0f, 0.0f, 0.0f);
            GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, nullptr, nullptr, &pos);
            answer = pos;
        }
        *static_cast<BXVector3*>(data) = answer;
        return 1;
    }
    case kMsgCreateModules:
        InitVantorModule();
        // The payload byte sets the choice in both directions, but only on an object with a dodge
        // block.
        if (mpDodgeArgs != nullptr)
            mbUseDodge = *static_cast<const uint8_t*>(data) != 0;
        return 1;
    case kMsgChosen:
        OnChosen(data);
        return 1;
    case kMsgNoLongerTarget:
        FireActions(kArgOnRushEndedActions);
        // The payload is this object's handle, which lets the shared listener tell which target
        // the rush has left.
        if (smhListener != kNoGameObjHandle && gpAPILogic != nullptr) {
            GameObjHandle self = mhSelf;
            gpAPILogic->SendMessage(smhListener, nullptr, kMsgNoLongerTarget, &self);
        }
        return 1;
    case kMsgGhostPosition:
        InitVantorModule();
        // The module is still null if its allocation failed. The hero's position at this moment is
        // what gets stored as the arrival position.
        if (mpScriptedModule != nullptr)
            mpScriptedModule->SetArrivalPos(PlayerData::GetHeroPos().GetTranslation());
        return 0;
    case kMsgStartDirect:
        *static_cast<uint8_t*>(data) = IsNeedToStartDirect() ? 1 : 0;
        return 1;
    case kMsgIsScripted:
        *static_cast<uint8_t*>(data) = 1;
        return 1;
    case kMsgWebRushLand: {
        InitVantorModule();
        auto* land = static_cast<WebRushInteractionData*>(data);
        land->mucVerdict = WebRushInteractionData::kRunModule;
        // The cast gives both branches the common type BaseModule*, since the two module classes
        // are unrelated pointer types to the conditional operator.
        land->mpModule = IsDodgeHandedOver() ? static_cast<BaseModule*>(mpDodgeModule) : mpScriptedModule;
        // The message takes a writable pointer, so the constant is copied to a local first. The
        // hero is sent this fixed 5.0, not the LandDistance argument.
        float distance = kfWantedLandDistance;
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgWantedLandDistance, &distance);
        return 1;
    }
    case kMsgIsDone:
        *static_cast<uint8_t*>(data) = mbDone ? 1 : 0;
        return 1;
    case kMsgGetMovePos: {
        auto* answer = static_cast<BXVector3*>(data);
        // Answered before InitVantorModule, so a target without a move position creates no modules
        // for this question.
        if (ReadFlag(kArgNoMovePos)) {
            *answer = Unset();
            return 1;
        }
        InitVantorModule();
        if (IsDodgeHandedOver())
            *answer = mpDodgeModule->GetMovePos();
        else if (mpScriptedModule != nullptr)
            *answer = mpScriptedModule->GetMovePos();
        return 1;
    }
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
