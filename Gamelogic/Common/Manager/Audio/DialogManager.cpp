/*
 * Plays dialogues by giving each one its own player object, copied from a template and tracked in
 * a slot of maPlayers. StartDialogImp checks the dialogue's parameter block, gathers its lines,
 * claims a free slot, and then copies, loads and activates the player. The player reports its end
 * by message, and EndSlot resets it, notifies the requester, kills it and empties the slot; stop
 * requests take the same path. muiNextIndex is shared by starting and stopping and marks the slot
 * that the next search tries first. Init must have found the template before a start can succeed.
 */
#include "Gamelogic/Common/Manager/Audio/DialogManager.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/Audio/DialogPlayer.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoStates = 0;
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
constexpr unsigned int kCopyPlain = 0;
constexpr unsigned int kActivate = 1;
constexpr float kAlways = 1.0f;
constexpr float kNever = 0.0f;

// An empty target is dropped here, so callers can pass a requester that was never given.
void PostTo(GameObjHandle target, uint32_t id, const void* data, uint32_t size)
{
    if (gpAPILogic != nullptr && target != kNoGameObjHandle)
        gpAPILogic->PostMessage(target, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

// Used where the receiver must have acted before the next line runs, as IsSlotFree reads the
// answer straight after the call.
void SendTo(GameObjHandle target, uint32_t id, void* data)
{
    if (gpAPILogic != nullptr && target != kNoGameObjHandle)
        gpAPILogic->SendMessage(target, nullptr, id, data);
}

} // namespace

BaseObject* GLInstanciateDialogManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DialogManager>(args, first, second);
}

DialogManager::DialogManager(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smhMyHandle = mhSelf;
}

DialogManager::~DialogManager()
{
    // Players are separate objects that would outlive the manager, so they are killed with it;
    // requesters get no notice.
    for (const DialogPlayersCopy& slot : maPlayers) {
        if (slot.mhPlayer != kNoGameObjHandle && !GLAPIGameObj::IsKilled(slot.mhPlayer, nullptr))
            GLAPIGameObj::Kill(slot.mhPlayer, nullptr);
    }
    if (smhMyHandle == mhSelf)
        smhMyHandle = kNoGameObjHandle;
}

void DialogManager::Init()
{
    mhTemplate = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kTemplateName);
}

// A player that reset itself (skipped line, busy or dead speaker, watchdog)
// holds no lines any more and never reports back: its slot is free.
bool DialogManager::IsSlotFree(uint32_t slot) const
{
    const GameObjHandle player = maPlayers[slot].mhPlayer;
    if (player == kNoGameObjHandle || GLAPIGameObj::IsKilled(player, nullptr))
        return true;
    // Preset to loaded, so a player that gives no answer keeps its slot.
    uint8_t loaded = 1;
    SendTo(player, DialogPlayer::kMsgIsLoaded, &loaded);
    return loaded == 0;
}

// Searches from muiNextIndex with wrap-around and leaves it on the free slot. With four slots, a
// start at 3 and slots 3 and 0 busy, it goes 3, 0, 1 and stops at 1. If all are busy, the index is
// back where it began.
bool DialogManager::UpdateNextIndex()
{
    for (uint32_t move = 0; move < kSlotCount; ++move) {
        if (IsSlotFree(muiNextIndex))
            return true;
        muiNextIndex = (muiNextIndex + 1) % kSlotCount;
    }
    return false;
}

// Returns false when the dialogue can't be played, but true when its chance merely decided against
// it. The slot is claimed last, so a refused dialogue leaves the slots as they were.
bool DialogManager::StartDialogImp(uint32_t dialogue, GameObjHandle requester)
{
    if (dialogue == kNone || gpAPIResource == nullptr)
        return false;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, dialogue);
    const GLParamBlock* block = resource != kNoResourceHandle ? gpAPIResource->GetParamBlock(resource, 0) : nullptr;
    const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
    if (data == nullptr || !data->Covers(kBlockLines, sizeof(GLArgBlockArray<BaseArgs>)))
        return false;
    const auto* lines =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(data) + kBlockLines);
    // The count stored in the block must agree with the array's own count, and a count of exactly
    // kMaxLines is refused as well.
    const uint32_t count = data->ReadField<uint16_t>(kBlockLineCount, 0);
    // Lines that do not lie inside the block refuse the dialogue too.
    if (count >= DialogPlayer::kMaxLines || lines->GetCount(*data) != count)
        return false;

    // A block too short to hold the chance reads as kNever and stays silent.
    const float chance = data->ReadField<float>(kBlockChance, kNever);
    if (chance == kNever)
        return true;
    // A chance of 0.25 skips the dialogue on a draw of 0.4 and plays it on 0.1. At 1.0 no draw is
    // made.
    if (chance != kAlways && chance < AudioUtil::DrawUnit())
        return true;

    DialogPlayer::DialogStart_MsgData start{};
    for (uint32_t i = 0; i < count; ++i) {
        const BaseArgs* record = lines->Get(i);
        DialogPlayer::DialogLineData& line = start.maLines[i];
        line.muiEvent = record->ReadField<uint32_t>(DialogPlayer::kLineEvent, kNone);
        line.mfMinPause = record->ReadField<float>(DialogPlayer::kLineMinPause, 0.0f);
        line.mfMaxPause = record->ReadField<float>(DialogPlayer::kLineMaxPause, 0.0f);
        line.mucFlag = record->ReadField<uint32_t>(DialogPlayer::kLineFlag, 0) != 0 ? 1 : 0;
        const uint32_t speakerName = record->ReadField<uint32_t>(DialogPlayer::kLineSpeaker, kNone);
        // A line that names no speaker is spoken by the hero.
        const GameObjHandle speaker = speakerName == kNone ? PlayerData::smPlayerInfo.mhHero
                                                           : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, speakerName);
        line.mhSpeaker = DialogPlayer::Delegate(speaker);
        const uint32_t bone = record->ReadField<uint32_t>(DialogPlayer::kLineBone, kNone);
        // The bone is looked up on the delegate that will speak, not on the object named in the
        // record, as an index fits only the object it was found on.
        if (bone != kNone && gpAPI3dObj != nullptr)
            line.muiBone = gpAPI3dObj->FindBoneIndexFromCRC(line.mhSpeaker, nullptr, bone);
    }
    start.muiLineCount = count;
    start.mhDialogue = resource;
    start.mhRequester = requester;

    // With every slot playing, starting would orphan a running player.
    if (!UpdateNextIndex())
        return false;
    const GameObjHandle idle = maPlayers[muiNextIndex].mhPlayer;
    // A free slot can still hold a player that reset itself. It must be killed now, because
    // overwriting the slot loses its handle.
    if (idle != kNoGameObjHandle && !GLAPIGameObj::IsKilled(idle, nullptr))
        GLAPIGameObj::Kill(idle, nullptr);
    // Emptied before the copy, so that a failed copy leaves a free slot and not the handle of a
    // killed player.
    maPlayers[muiNextIndex] = DialogPlayersCopy{};
    const GameObjHandle player =
        gpAPIGameObj != nullptr ? gpAPIGameObj->Copy(mhTemplate, nullptr, nullptr, kCopyPlain) : kNoGameObjHandle;
    if (player == kNoGameObjHandle)
        return false;
    // Recorded before the player starts, since FindPlayerSlot can match a finish message only
    // through this entry.
    maPlayers[muiNextIndex] = {player, dialogue, requester};
    // The lines go in before activation, so the player never runs without them.
    SendTo(player, DialogPlayer::kMsgStart, &start);
    GLAPIGameObj::Activate(player, nullptr, kActivate);
    return true;
}

// Returns the lowest match. Nothing stops one dialogue from holding two slots, and then a stop
// ends only the first.
uint32_t DialogManager::FindSlot(uint32_t dialogue) const
{
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        if (maPlayers[i].mhPlayer != kNoGameObjHandle && maPlayers[i].muiDialogue == dialogue)
            return i;
    }
    return kNoSlot;
}

uint32_t DialogManager::FindPlayerSlot(GameObjHandle player) const
{
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        // Empty slots hold kNoGameObjHandle, so without this guard an empty handle would match one
        // of them.
        if (player != kNoGameObjHandle && maPlayers[i].mhPlayer == player)
            return i;
    }
    return kNoSlot;
}

// The slot must hold a player. The order matters: the reset needs a living player, and the notice
// reads the dialogue through copy, so the slot is cleared last.
void DialogManager::EndSlot(uint32_t slot, uint32_t requesterMessage)
{
    DialogPlayersCopy& copy = maPlayers[slot];
    SendTo(copy.mhPlayer, DialogPlayer::kMsgReset, nullptr);
    PostTo(copy.mhRequester, requesterMessage, &copy.muiDialogue, sizeof(copy.muiDialogue));
    GLAPIGameObj::Kill(copy.mhPlayer, nullptr);
    copy = DialogPlayersCopy{};
}

void DialogManager::StopDialogImp(uint32_t dialogue)
{
    const uint32_t slot = FindSlot(dialogue);
    if (slot == kNoSlot)
        return;
    EndSlot(slot, kMsgDialogStopped);
    // The slot just freed is the first one tried by the next start.
    muiNextIndex = slot;
}

void DialogManager::StopAll()
{
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        // Each requester gets its own notice with the name of its own dialogue.
        if (maPlayers[i].mhPlayer != kNoGameObjHandle)
            EndSlot(i, kMsgAllDialogsStopped);
    }
    muiNextIndex = 0;
}

void DialogManager::Forward(uint32_t dialogue, uint8_t value)
{
    // The switch reaches the player only while the dialogue holds a slot; otherwise it is dropped.
    const uint32_t slot = FindSlot(dialogue);
    if (slot != kNoSlot)
        PostTo(maPlayers[slot].mhPlayer, kMsgPlayerSwitch, &value, sizeof(value));
}

uint32_t DialogManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgStart:
        if (data != nullptr) {
            const auto* start = static_cast<const Start_MsgData*>(data);
            StartDialogImp(start->muiDialogue, start->mhRequester);
        }
        return 1;
    case kMsgStop:
        if (data != nullptr)
            StopDialogImp(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgFinished:
        if (data != nullptr) {
            // A player identifies itself by handle, not by dialogue. One whose slot was already
            // ended, for example by a stop, is no longer found and its message is ignored.
            const uint32_t slot = FindPlayerSlot(*static_cast<const GameObjHandle*>(data));
            if (slot != kNoSlot) {
                EndSlot(slot, kMsgDialogFinished);
                muiNextIndex = slot;
            }
        }
        return 1;
    case kMsgStopAll:
        StopAll();
        return 1;
    case kMsgForwardOff:
    case kMsgForwardOn:
        if (data != nullptr)
            Forward(*static_cast<const uint32_t*>(data), id == kMsgForwardOn ? 1 : 0);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t DialogManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs* action = context->mpAction;
    switch (action->muiTypeId) {
    case kActionStart: {
        const uint32_t dialogue = action->ReadField<uint32_t>(kActionStartDialogue, kNone);
        // An action names no requester, so nobody is notified at the end.
        if (dialogue != kNone)
            StartDialogImp(dialogue, kNoGameObjHandle);
        return 1;
    }
    case kActionStop:
        // A missing name becomes kNone, which matches no slot because StartDialogImp refuses to
        // start it.
        StopDialogImp(action->ReadField<uint32_t>(kActionStopDialogue, kNone));
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
