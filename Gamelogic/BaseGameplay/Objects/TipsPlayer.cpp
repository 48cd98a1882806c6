/*
 * Keeps a table of tips by name and plays them one at a time, with
 * TipsManager::smpTipsPlayingFromTipPlayer as the claim shared by the players. PostInit registers
 * the player, loads the tips and starts the active state; tip actions then change the enabled,
 * showable and count fields. UpdateActive looks for a due tip and Play puts it on show.
 * HideCurrentTip, reached by time, message, action or destruction, releases the claim and prepares
 * the tip's next showing. mpTipOnShow points into the table, so it must be cleared before the
 * table is.
 */
#include "Gamelogic/BaseGameplay/Objects/TipsPlayer.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Audio2/ADSoundEnded_MsgData.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "Gamelogic/BaseGameplay/Manager/OneLinerManager.h"
#include "Gamelogic/BaseGameplay/Manager/TipsManager.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Audio/VO/VO.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateTipsPlayer(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<TipsPlayer>(args, first, second);
}

TipsPlayer::TipsPlayer(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&TipsPlayer::UpdateActive),
               static_cast<TransitionFn>(&TipsPlayer::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // The tip on show is shared with the other players.
    if (gpAPILogic != nullptr)
        gpAPILogic->SetLogicMultithreadable(kSelf, nullptr, false);
}

TipsPlayer::~TipsPlayer()
{
    // Hiding comes first, as it still needs the table entry and releases the shared claim. A claim
    // left behind would keep the other players from showing a tip.
    HideCurrentTip();
    Unregister();
    mTips.Clear();
}

void TipsPlayer::PostInit()
{
    BaseLogic::PostInit();
    Register();
    LoadParams();
    SetNextState(STATE_ACTIVE, kExecutingSlot);
}

// A sixth player is left out: it hears no forwarded actions nor resets.
void TipsPlayer::Register()
{
    BU_ASSERT(TipsManager::smuiPlayerCount <= TipsManager::kMaxPlayers, "tips player count out of its table");
    if (TipsManager::smuiPlayerCount >= TipsManager::kMaxPlayers)
        return;
    TipsManager::smPlayerData[TipsManager::smuiPlayerCount++] = this;
}

// The last entry takes the freed place.
void TipsPlayer::Unregister()
{
    BU_ASSERT(TipsManager::smuiPlayerCount <= TipsManager::kMaxPlayers, "tips player count out of its table");
    for (uint32_t i = 0; i < TipsManager::smuiPlayerCount; ++i) {
        if (TipsManager::smPlayerData[i] != this)
            continue;
        // With A, B and C listed and A leaving, last is 2: C moves to place 0, place 2 becomes
        // null and the count is 2. A player that was left out of the list matches nothing and
        // changes nothing.
        const uint32_t last = --TipsManager::smuiPlayerCount;
        TipsManager::smPlayerData[i] = TipsManager::smPlayerData[last];
        TipsManager::smPlayerData[last] = nullptr;
        return;
    }
}

// A tip with neither voice line nor text is not loaded, nor a second tip of
// one name; loading stops when the table is full.
void TipsPlayer::LoadParams()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const unsigned count = TriggerHelper::SubRecordCount(args, kArgTips);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* entry = TriggerHelper::SubRecord(args, kArgTips, i);
        if (entry == nullptr)
            continue;
        TipDesc desc;
        if (!ReadDesc(*entry, desc))
            continue;
        if (desc.muiVOCRC == kNoName && desc.muiTextCRC == kNoName && !desc.mbHasTextKey)
            continue;
        const uint32_t name = entry->ReadField<uint32_t>(kEntryName, kNoName);
        if (mTips.Find(name) != mTips.end())
            continue;
        if (mTips.IsFull())
            return;
        TipMap::Iterator tip = mTips.Insert(name);
        BU_ASSERT(tip != mTips.end(), "a tip table with room refused an entry");
        tip->mValue.mDesc = desc;
        // Needs the description stored just before, as the start values come from it.
        InitTip(tip->mValue);
    }
}

// The description the entry links, checked against the whole record; its
// text key is a string linked from the description.
bool TipsPlayer::ReadDesc(const BaseArgs& entry, TipDesc& desc) const
{
    // LoadParams has already returned if there are no arguments, so this is not null here.
    const BaseArgs& args = *GetArgs();
    if (!entry.Covers(kEntryDescription, sizeof(GLArgPtr<BaseArgs>)))
        return false;
    const auto* link =
        reinterpret_cast<const GLArgPtr<BaseArgs>*>(reinterpret_cast<const uint8_t*>(&entry) + kEntryDescription);
    const BaseArgs* record = link->Get(args);
    if (record == nullptr || !record->Covers(0, kDescSize))
        return false;
    desc.mfDelay = record->ReadField<float>(kDescDelay, 0.0f);
    desc.mfDisplayTime = record->ReadField<float>(kDescDisplayTime, 0.0f);
    desc.muiMinCount = record->ReadField<uint32_t>(kDescMinCount, 0);
    desc.miRepeatCount = record->ReadField<int32_t>(kDescRepeatCount, 0);
    desc.muiTextCRC = record->ReadField<uint32_t>(kDescTextCRC, kNoName);
    desc.mbOnlyOnce = record->ReadField<uint32_t>(kDescOnlyOnce, 0) != 0;
    // Enabled at the start takes exactly 1, while the only-once field above takes any value but
    // zero.
    desc.mbStartEnabled = record->ReadField<uint32_t>(kDescStartEnabled, 0) == 1;
    desc.muiVOCRC = record->ReadField<uint32_t>(kDescVOCRC, kNoName);
    // Kept as a pointer because HideCurrentTip fires the hide actions from it, so the argument
    // record must outlive the table.
    desc.mpRecord = record;
    // The offset counts from the key field itself: 100 puts the text at byte 144 of the
    // description. An offset of 0 points back at the field, whose first byte is then zero, and so
    // reads as no text key.
    const uint16_t offset = record->ReadField<uint16_t>(kDescTextKey, 0);
    const uint8_t* text = reinterpret_cast<const uint8_t*>(record) + kDescTextKey + offset;
    desc.mbHasTextKey = args.Contains(text, 1) && *text != 0;
    return true;
}

// Serves both loading and Reset, so a reset also brings back tips used up by only-once or by
// DisableTips, and restores the enabled state of the description.
void TipsPlayer::InitTip(TipData& tip)
{
    tip.mfTimer = 0.0f;
    tip.muiCount = 0;
    tip.mbCanBeShown = true;
    tip.mbRepeating = false;
    tip.mbEnabled = tip.mDesc.mbStartEnabled;
    tip.mfDelayLeft = tip.mDesc.mfDelay;
    tip.mbHasTextKey = tip.mDesc.mbHasTextKey;
}

const TipsPlayer::TipData* TipsPlayer::FindTip(uint32_t name) const
{
    for (const TipMap::Entry& entry : mTips) {
        if (entry.muiKey == name)
            return &entry.mValue;
    }
    return nullptr;
}

// Names missing from this player's table are skipped, as an action may name tips held elsewhere. A
// name listed twice is handled twice, which for the count action adds 2.
template <class Fn>
void TipsPlayer::ForEachListed(const BaseArgs* action, Fn fn)
{
    if (action == nullptr)
        return;
    const GLArgArray<uint32_t>& names = GLArgArray<uint32_t>::At(*action, kActionTips);
    const unsigned count = names.GetCount(*action);
    for (unsigned i = 0; i < count; ++i) {
        TipMap::Iterator tip = mTips.Find(names.Get(i));
        if (tip != mTips.end())
            fn(tip->mValue);
    }
}

void TipsPlayer::DisableTips(const BaseArgs* action)
{
    ForEachListed(action, [this](TipData& tip) {
        // HideCurrentTip never sets this flag back, so the tip stays out until Reset.
        tip.mbCanBeShown = false;
        if (&tip == mpTipOnShow)
            HideCurrentTip();
    });
}

void TipsPlayer::IncrementTipsCount(const BaseArgs* action)
{
    ForEachListed(action, [](TipData& tip) {
        // Triggers that arrive while a tip is disabled are lost; enabling it later does not make
        // up for them.
        if (tip.mbEnabled && tip.mbCanBeShown)
            ++tip.muiCount;
    });
}

// A tip on show stays on show.
void TipsPlayer::SetTipsCannotBeShown(const BaseArgs* action)
{
    // Clears the enabled flag and not mbCanBeShown, so SetTipsCanBeShown can undo this but cannot
    // revive a tip that DisableTips or only-once has ended.
    ForEachListed(action, [](TipData& tip) { tip.mbEnabled = false; });
}

void TipsPlayer::SetTipsCanBeShown(const BaseArgs* action)
{
    ForEachListed(action, [](TipData& tip) { tip.mbEnabled = true; });
}

uint32_t TipsPlayer::HandleAction(const ActionContext* context)
{
    // A null action is accepted, since ForEachListed returns at once on it.
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    switch (TriggerHelper::ActionId(context)) {
    case kActionDisableTips:
        DisableTips(action);
        return 1;
    case kActionIncrementTipsCount:
        IncrementTipsCount(action);
        return 1;
    case kActionSetTipsCannotBeShown:
        SetTipsCannotBeShown(action);
        return 1;
    case kActionSetTipsCanBeShown:
        SetTipsCanBeShown(action);
        return 1;
    default:
        return 0;
    }
}

// The end or skip of a line hides the tip in the next flush. Only the bytes
// each message carries are copied; the rest of the payload stays zero.
uint32_t TipsPlayer::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgHideTip:
    case kMsgHideTipSecond:
    case kMsgHideTipThird:
        HideCurrentTip();
        return 1;
    case kMsgSoundEnded:
    case kMsgVOSkipped: {
        uint8_t payload[kHidePayloadSize] = {};
        const size_t carried = id == kMsgSoundEnded ? sizeof(ADSoundEnded_MsgData) : sizeof(uint32_t);
        static_assert(sizeof(ADSoundEnded_MsgData) <= kHidePayloadSize, "sound end does not fit the hide payload");
        if (data != nullptr)
            std::memcpy(payload, data, carried);
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgHideTip, payload, kHidePayloadSize, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void TipsPlayer::Reset()
{
    // Clears the show by hand because HideCurrentTip would fire the hide actions. Unlike that
    // method, it also asks for the tip's voice line to be cancelled.
    if (mpTipOnShow != nullptr) {
        if (mpTipOnShow->mDesc.muiTextCRC != kNoName)
            HUDManager::RemoveContextualAction(kPromptPriority);
        if (mpTipOnShow->mDesc.muiVOCRC != kNoName)
            OneLinerManager::CheckToCancelVO();
        // Another player may hold the claim, so it is dropped only when it is this player's own.
        if (TipsManager::smpTipsPlayingFromTipPlayer == this)
            TipsManager::smpTipsPlayingFromTipPlayer = nullptr;
        mpTipOnShow = nullptr;
    }
    for (TipMap::Entry& entry : mTips)
        InitTip(entry.mValue);
}

void TipsPlayer::HideCurrentTip()
{
    TipData* tip = mpTipOnShow;
    if (tip == nullptr)
        return;
    if (tip->mDesc.mbOnlyOnce)
        tip->mbCanBeShown = false;
    // A repeating tip restarts from its minimum count and not from zero. With a minimum of 3 and a
    // repeat of 2, it is first due at 3, goes back to 3 when hidden and is due again at 5. Without
    // a repeat count it starts at 0 and needs all 3 again.
    if (tip->mDesc.miRepeatCount > 0) {
        tip->muiCount = tip->mDesc.muiMinCount;
        tip->mbRepeating = true;
    } else {
        tip->muiCount = 0;
    }
    tip->mfTimer = 0.0f;
    tip->mfDelayLeft = tip->mDesc.mfDelay;
    if (tip->mDesc.muiTextCRC != kNoName)
        HUDManager::RemoveContextualAction(kPromptPriority);
    BU_ASSERT(TipsManager::smpTipsPlayingFromTipPlayer == this || TipsManager::smpTipsPlayingFromTipPlayer == nullptr,
              "a tip on show while another player holds the show");
    // Both pointers are cleared before the hide actions fire, so an action that leads back here
    // finds no tip on show and returns. The local pointer stays usable, as the entry remains in
    // the table.
    TipsManager::smpTipsPlayingFromTipPlayer = nullptr;
    mpTipOnShow = nullptr;
    TriggerHelper::Fire(GetArgs(), tip->mDesc.mpRecord, kDescHideActions);
}

void TipsPlayer::EnterActive(uint32_t)
{
    mpTipOnShow = nullptr;
}

// The first showing needs the minimum count, later ones of a repeating tip the minimum plus the
// repeat count. The repeat count is tested above zero before the cast, so a negative one cannot
// wrap into a huge number. The delay is left to UpdateActive.
bool TipsPlayer::IsDue(const TipData& tip)
{
    if (!tip.mbCanBeShown || !tip.mbEnabled || tip.muiCount < tip.mDesc.muiMinCount)
        return false;
    if (tip.mbRepeating && tip.mDesc.miRepeatCount > 0)
        return tip.muiCount >= tip.mDesc.muiMinCount + static_cast<uint32_t>(tip.mDesc.miRepeatCount);
    return true;
}

// A timed tip (no text key, no voice line) hides itself; otherwise the first
// due tip whose delay has run out plays, while no player shows one.
void TipsPlayer::UpdateActive(float dt)
{
    if (mpTipOnShow != nullptr) {
        TipData& tip = *mpTipOnShow;
        if (tip.mDesc.mfDisplayTime > 0.0f && !tip.mbHasTextKey && tip.mDesc.muiVOCRC == kNoName) {
            tip.mfTimer += dt;
            if (tip.mfTimer > tip.mDesc.mfDisplayTime)
                HideCurrentTip();
        }
        return;
    }
    // Delays run only below this point, so they stand still while this or another player has a tip
    // on show.
    if (TipsManager::smpTipsPlayingFromTipPlayer != nullptr)
        return;
    for (TipMap::Entry& entry : mTips) {
        TipData& tip = entry.mValue;
        if (!IsDue(tip))
            continue;
        // A waiting tip does not block those after it. With a delay of 1.0 and updates of 0.5, two
        // updates count down and the third plays the tip. Playing ends the loop, so tips further
        // on keep their delay for that update.
        if (tip.mfDelayLeft > 0.0f) {
            tip.mfDelayLeft -= dt;
            continue;
        }
        Play(tip);
        return;
    }
}

void TipsPlayer::Play(TipData& tip)
{
    // A tip without a voice line only takes the show.
    if (tip.mDesc.muiVOCRC != kNoName) {
        const GameObjHandle speaker = PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0);
        VOManager::ScheduleVO(VO(tip.mDesc.muiVOCRC, speaker, kWholeSpeaker, GLAPIGameObj::GetGameObj(kSelf, nullptr)));
    }
    // Claim and pointer are set together, as the assertion in HideCurrentTip expects. The entry's
    // address can be kept because tips are added in LoadParams only and cleared in the destructor.
    TipsManager::smpTipsPlayingFromTipPlayer = this;
    mpTipOnShow = &tip;
}
