/*
 * Tracks the reasons for which the game is busy, paused, not rendering or short of input, and
 * turns their changes into engine calls. The flag sets and the input mask list are static, so
 * other code can raise an entry at any time. Once Init has given the sets the manager's handle, a
 * changed flag comes back to the manager as a message, and HandleMessage runs the matching
 * reaction. Action lists fire for single flag changes, while the global switches go out only with
 * the first flag raised or the last one lowered. Input masks and HUD flags skip the messages and
 * are applied directly.
 */
#include "Gamelogic/Common/Manager/GameStateManager.h"

#include <algorithm>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICutscene.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPISoftBody.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Audio/Music/MusicPlayer.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/NoHomeMenuHUD.h"
#include "Gamelogic/Common/Manager/Audio/VolumeManager.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr uint32_t kPackagePausableNone = 0;
constexpr uint32_t kAllInputBits = 0xFFFFFFFFu;
// Kinds whose changes the busy reaction looks at, lowest first.
constexpr uint32_t kBusyKindsTested = 16;
// A paused object's query: plain objects (type 257) of one category.
constexpr uint32_t kQueryTypePlain = 0x1;
// Cutscenes pause with this flag.
constexpr uint32_t kCutscenePauseFlag = 1;
// The music status held while paused: {type, value, -1, -1} at a priority.
const AudioManagerMusicStatus_deprecatedData kPauseMusicStatus = {AudioManagerMusicStatus_deprecatedData::KIND_PAUSE,
                                                                  0.3f, AudioManagerMusicStatus_deprecatedData::kNoWord,
                                                                  AudioManagerMusicStatus_deprecatedData::kNoWord};
constexpr uint32_t kPauseMusicPriority = 9;

// Offsets of the kinds' action lists in the construction arguments: the on
// list, the off list 4 bytes further. 0: the kind has none.
constexpr uint32_t kNoList = 0;
// Added to the on offset to reach the off list: pause kind 1 has its on list at 212 and its off
// list at 216.
constexpr uint32_t kOffListDelta = 4;
// Indexed by kind, and the offsets do not rise with it: kind 2 is at 108, kind 3 at 84 and kind 4
// at 204. A new kind needs its entry at its own index.
constexpr uint32_t kBusyLists[kBusyKindsTested] = {92,  100, 108, 84,  204, 116, 124, 132,
                                                   140, 148, 156, 164, 172, 180, 188, 196};
// Kinds 7 and 11 have no list, and kPauseKindOrder leaves them out as well.
constexpr uint32_t kPauseLists[GameStateManager::PAUSEFLAG_COUNT] = {12, 212,     20, 28, 36, 44,
                                                                     52, kNoList, 60, 68, 76, kNoList};
// The order in which the pause reaction tests the kinds.
constexpr uint32_t kPauseKindOrder[] = {0, 2, 1, 3, 4, 5, 6, 8, 9, 10};

void SendFlagChange(uint32_t id, GameObjHandle manager, unsigned int bits, bool on)
{
    GameStateManager::FlagChange_MsgData data{bits, static_cast<uint8_t>(on ? 1 : 0)};
    gpAPILogic->SendMessage(manager, nullptr, id, &data);
}

void PostSwitch(uint32_t id, GameObjHandle manager, bool on, EngineStates_e phase)
{
    const uint8_t value = on ? 1 : 0;
    gpAPILogic->PostMessage(manager, nullptr, id, &value, sizeof(value), phase);
}

// On null it returns false and leaves out untouched. Otherwise the sender must supply at least
// sizeof(T) readable bytes, because no length comes with the data. The copy also spares the sender
// any alignment duty.
template <class T>
bool ReadPayload(const void* data, T& out)
{
    if (data == nullptr)
        return false;
    std::memcpy(&out, data, sizeof(out));
    return true;
}

} // namespace

BaseObject* GLInstanciateGameStateManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<GameStateManager>(args, first, second);
}

// Without a manager the change goes unreported, and Init catches up later. Otherwise the change
// message goes first, so the kind's action list fires before the home menu is switched. A second
// flag raised on top of another still fires its list but leaves the menu alone.
void GameStateManager::BusyFlag::FlagStateChange(unsigned int bits, bool on)
{
    if (mhManager == kNoGameObjHandle)
        return;
    SendFlagChange(kMsgBusyChanged, mhManager, bits, on);
    if (!IsFirstOrLast(on))
        return;
    uint8_t value = on ? 1 : 0;
    gpAPILogic->SendMessage(mhManager, nullptr, kMsgSetGameBusy, &value);
}

// The kind's action list is triggered at once through kMsgPauseChanged, while the pause itself is
// only posted. Code run by that list therefore still sees the packages as they were before the
// switch.
void GameStateManager::PauseFlag::FlagStateChange(unsigned int bits, bool on)
{
    if (mhManager == kNoGameObjHandle)
        return;
    SendFlagChange(kMsgPauseChanged, mhManager, bits, on);
    // Pausing waits for the flush after physics.
    if (IsFirstOrLast(on))
        PostSwitch(kMsgSetPause, mhManager, on, ENGINE_STATE_FLUSH_PHASE_2);
}

// No change message is sent, since render flags have no action lists. Only the overall switch
// matters here.
void GameStateManager::DisableRenderFlag::FlagStateChange(unsigned int, bool on)
{
    if (mhManager == kNoGameObjHandle || !IsFirstOrLast(on))
        return;
    PostSwitch(kMsgSetDisableRender, mhManager, on, ENGINE_STATE_CURRENT_PHASE);
}

// Compares the top key before and after the insertion, so a mask that lands below the current top
// is stored without touching the engine. It takes effect only once the entries above it are
// removed. The returned key is what RemoveMask expects.
unsigned int GameStateManager::InputMask::AddMask(unsigned int mask, unsigned int priority)
{
    const unsigned int oldTop = GetTopKey();
    const unsigned int key = AddEntry(mask, priority);
    if (key == kuiNoKey)
        return kuiNoKey;
    SetInputMask(oldTop, GetTopKey());
    return key;
}

// Removing an entry below the top leaves the active mask as it is; removing the top brings the
// next entry into force. An unknown key changes nothing.
void GameStateManager::InputMask::RemoveMask(unsigned int key)
{
    const unsigned int oldTop = GetTopKey();
    if (!RemoveEntry(key))
        return;
    SetInputMask(oldTop, GetTopKey());
}

void GameStateManager::InputMask::SetInputMask(unsigned int oldTopKey, unsigned int newTopKey)
{
    if (oldTopKey == newTopKey)
        return;
    // The old mask is cleared in full before the new one goes in, so that bits of the former top
    // entry do not linger beside it.
    gpAPIInput->RemoveInputMask(kAllInputBits);
    gpAPIInput->AddInputMask(GetValue(newTopKey, 0));
}

GameStateManager::GameStateManager(const BaseArgs* args) : BaseObject(GAMESTATE_COUNT, args, false, 1)
{
    SetNextState(GAMESTATE_0, kMainSlot);
}

GameStateManager::~GameStateManager()
{
    smhGameStateManagerHandle = kNoGameObjHandle;
    MusicPlayer::TryRemoveMusicStatus(muiMusicStatus);
    VolumeManager::TryRemoveSoundStatus(smuiSoundStatusHandle);
}

void GameStateManager::Init()
{
    SetNextState(GAMESTATE_0, kMainSlot);
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePausableNone);
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // From here on, flag changes reach this object. Flags raised earlier found no handle and sent
    // nothing, which is why the checks at the end of Init are needed.
    smhGameStateManagerHandle = self;
    smInputMask.mhManager = self;
    smBusyFlag.mhManager = self;
    smPauseFlag.mhManager = self;
    smHUDManagerFlag.mhManager = self;
    smDisableRenderFlag.mhManager = self;
    smuiDisableRenderCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_CAMERA, kRenderCameraName);
    // Flags raised before the manager existed: catch up the state, not the
    // action lists.
    if (IsBusy())
        PostSwitch(kMsgSetGameBusy, self, true, ENGINE_STATE_CURRENT_PHASE);
    if (IsPaused())
        PostSwitch(kMsgSetPause, self, true, ENGINE_STATE_FLUSH_PHASE_2);
}

void GameStateManager::PostInit()
{
    NoHomeMenuHUD::RegisterGameStateManager(smhGameStateManagerHandle);
}

uint32_t GameStateManager::HandleMessage(uint32_t id, void* data)
{
    uint32_t word = 0;
    uint8_t byte = 0;
    FlagChange_MsgData change{};
    switch (id) {
    case kMsgSetState:
        if (!ReadPayload(data, word))
            return 0;
        SetNextState(word, kMainSlot);
        return 1;
    case kMsgGetState:
        if (data == nullptr)
            return 0;
        // While a state change is pending, the lower of the two states is reported: current 0 with
        // next 3 reads as 0, and so does current 3 with next 0. The caller's buffer must have room
        // for 4 bytes, as the answer is written into it.
        word = std::min(GetCurrentState(kMainSlot), GetNextState(kMainSlot));
        std::memcpy(data, &word, sizeof(word));
        return 1;
    case kMsgAddBusy:
        if (data == nullptr)
            return 0;
        // The sender cannot choose the kind. It gets the new key back in its own buffer and must
        // hand that key to kMsgRemoveBusy to lower the flag.
        word = AddBusyFlag(BUSYFLAG_NOHOMEMENU);
        std::memcpy(data, &word, sizeof(word));
        return 1;
    case kMsgRemoveBusy:
        if (!ReadPayload(data, word))
            return 0;
        RemoveBusyFlag(word);
        return 1;
    case kMsgBusyChanged:
        if (!ReadPayload(data, change))
            return 0;
        OnBusyFlagChanged(change.muiBits, change.mbOn != 0);
        break;
    case kMsgPauseChanged:
        if (!ReadPayload(data, change))
            return 0;
        OnPauseFlagChanged(change.muiBits, change.mbOn != 0);
        break;
    case kMsgSetGameBusy:
        if (!ReadPayload(data, byte))
            return 0;
        SetGameBusy(byte != 0);
        break;
    case kMsgSetPause:
        if (!ReadPayload(data, byte))
            return 0;
        SetPause(byte != 0);
        break;
    case kMsgSetDisableRender:
        if (!ReadPayload(data, byte))
            return 0;
        SetDisableRender(byte != 0);
        break;
    case kMsgSetInputMask:
        if (!ReadPayload(data, word))
            return 0;
        // This path bypasses the priority list in smInputMask. The mask set here holds until the
        // next such message or until the list's top entry changes, which overwrites it.
        smuiCurrentInputMask = word;
        gpAPIInput->RemoveInputMask(kAllInputBits);
        gpAPIInput->AddInputMask(word);
        break;
    default:
        return BaseObject::HandleMessage(id, data);
    }
    // The reactions are passed on to the base as well.
    BaseObject::HandleMessage(id, data);
    return 1;
}

void GameStateManager::SetGameBusy(bool busy)
{
    // Lowering the last busy flag is not enough on its own: the home menu stays blocked while the
    // legal wait lasts.
    gpAPI3DS->AllowHomeMenu(!busy && !NoHomeMenuHUD::MustWaitForLegal());
}

// Acts on the value carried by the message, not on the current flag count. Every system stopped
// here must also be released by the same call with false, so a new one should take the switch in
// both directions.
void GameStateManager::SetPause(bool pause)
{
    for (uint32_t package = kFirstPausedPackage; package <= kLastPausedPackage; ++package) {
        if (!gpAPIPackage->IsLoaded(package))
            continue;
        // Only the manager's own bit is changed, so pause bits set in the mask for other reasons
        // survive both the pause and the resume.
        const uint32_t mask = gpAPIPackage->GetPausedMask(package);
        gpAPIPackage->Pause(package, pause ? mask | kPackagePauseBit : mask & ~kPackagePauseBit);
    }
    const uint8_t value = pause ? 1 : 0;
    gpAPILogic->PostMessage(TimeScaleManager::smhTimeScaleManager, nullptr, kMsgTimeScalePause, &value, sizeof(value),
                            ENGINE_STATE_CURRENT_PHASE);

    // One send through the query handle addresses all matching objects: the type bit and the group
    // flag together restrict it to plain objects of the paused category.
    GetObjParams query;
    query.muiFlags = kQueryTypePlain | GetObjParams::kFlagGroupId;
    query.muiGroupId = kPausedObjectCategory;
    uint8_t objectValue = value;
    gpAPILogic->SendMessage(GOGameObjMgrBC::kHandleQueryNextAfterCurrent, &query, kMsgPauseObject, &objectValue);

    gpAPIPhysic->PauseGlobalWind(pause);
    gpAPISoftBody->PauseAllSoftBodies(pause);
    gpAPICutscene->PauseAll(pause, kCutscenePauseFlag);
    // One music status for the whole run, released only on destruction.
    if (pause)
        MusicPlayer::TryAddMusicStatus(muiMusicStatus, kPauseMusicStatus, kPauseMusicPriority);
}

// Fires at most one action list per change, that of the first matching kind in kPauseKindOrder.
// With bits 0x6, kinds 1 and 2 both match, but 2 is tested first, so raising fires the list at 20
// and lowering the one at 24.
void GameStateManager::OnPauseFlagChanged(unsigned int bits, bool on)
{
    for (uint32_t kind : kPauseKindOrder) {
        BU_ASSERT(kind < PAUSEFLAG_COUNT, "pause kind outside its list table");
        if ((bits & (1u << kind)) == 0)
            continue;
        FireList(kPauseLists[kind], on);
        break;
    }
    // The sum covers every kind, including those without a list, so lowering one flag while
    // another is still up reports paused again rather than resumed.
    unsigned int raised = 0;
    for (uint32_t kind = 0; kind < PAUSEFLAG_COUNT; ++kind)
        raised += smPauseFlag.GetFlagCount(kind);
    const GameObjHandle voManager = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kVOManagerName);
    gpAPILogic->SendMessage(voManager, nullptr, raised != 0 ? kMsgVOPaused : kMsgVOResumed, nullptr);
}

// Only the lowest set bit below 16 is handled. Bits 0x6 pick kind 1, whose list is at 100 when
// raised and 104 when lowered; higher bits in the same change are ignored.
void GameStateManager::OnBusyFlagChanged(unsigned int bits, bool on)
{
    for (uint32_t kind = 0; kind < kBusyKindsTested; ++kind) {
        if ((bits & (1u << kind)) == 0)
            continue;
        FireList(kBusyLists[kind], on);
        // The loading screen is activated only when streaming starts, after the kind's own list.
        // Nothing is sent to it here when streaming ends.
        if (kind == BUSYFLAG_LEVELSTREAMING && on)
            gpAPILogic->SendMessage(smuiLoadingScreenId, nullptr, kMsgActivate, nullptr);
        return;
    }
}

void GameStateManager::SetDisableRender(bool disable)
{
    // A zero mask takes the camera found in Init out of rendering; enabling puts back the fixed
    // kRenderCamMaskOn, not whatever mask it had before.
    gpAPI3dObj->SetRenderCamMask(smuiDisableRenderCamera, nullptr, disable ? 0 : kRenderCamMaskOn);
}

void GameStateManager::FireList(uint32_t onList, bool on) const
{
    using ActionList = GLArgBlockArray<GLActionArgs>;
    const BaseArgs* args = GetArgs();
    // The no-list test below looks at onList, not at this sum, because a kind without a list would
    // give offset 4 when lowered. The Covers check keeps the read inside the construction
    // arguments, so a block too short for the list fires nothing.
    const uint32_t offset = onList + (on ? 0 : kOffListDelta);
    if (onList == kNoList || args == nullptr || !args->Covers(offset, sizeof(ActionList)))
        return;
    const auto* list = reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(args) + offset);
    TriggerUtil::SendActions(*args, *list, nullptr, TriggerDebugInfo{});
}

// The caller must keep the key, since RemoveBusyFlag takes the key and not the kind.
unsigned int GameStateManager::AddBusyFlag(BusyFlag_e kind)
{
    return smBusyFlag.AddFlag(kind);
}

unsigned int GameStateManager::AddPauseFlag(PauseFlag_e kind)
{
    return smPauseFlag.AddFlag(kind);
}

// The HUD is given the highest flag now standing, not the kind just added, so adding a lower kind
// repeats the state already in force.
unsigned int GameStateManager::AddHUDManagerFlag(uint32_t kind)
{
    const unsigned int key = smHUDManagerFlag.AddFlag(kind);
    HUDManager::StateChange(smHUDManagerFlag.GetHighestFlag());
    return key;
}

void GameStateManager::RemoveBusyFlag(unsigned int key)
{
    smBusyFlag.RemoveFlag(key);
}

void GameStateManager::RemovePauseFlag(unsigned int key)
{
    smPauseFlag.RemoveFlag(key);
}

void GameStateManager::RemoveHUDManagerFlag(unsigned int key)
{
    smHUDManagerFlag.RemoveFlag(key);
    HUDManager::StateChange(smHUDManagerFlag.GetHighestFlag());
}

// Unlike the add and remove functions, this makes no StateChange call of its own.
void GameStateManager::ResetHUDManagerFlag()
{
    smHUDManagerFlag.Reset();
}

unsigned int GameStateManager::GetBusyFlagCount(BusyFlag_e kind)
{
    return smBusyFlag.GetFlagCount(kind);
}

unsigned int GameStateManager::GetPauseFlagCount(PauseFlag_e kind)
{
    return smPauseFlag.GetFlagCount(kind);
}

// Counts the flags of every kind except the one given, which tells a caller whether anything else
// holds the pause. With two flags of kind 0 and one of kind 3, asking for kind 0 gives 1.
unsigned int GameStateManager::GetTotalPauseFlagCount(PauseFlag_e kind)
{
    unsigned int total = 0;
    for (uint32_t other = 0; other < PAUSEFLAG_COUNT; ++other) {
        if (other != kind)
            total += smPauseFlag.GetFlagCount(other);
    }
    return total;
}

bool GameStateManager::IsBusy()
{
    return smBusyFlag.GetCount() != 0;
}

bool GameStateManager::IsPaused()
{
    return smPauseFlag.GetCount() != 0;
}

// The handler passes the value to SetNextState, so this requests a state change; until it
// completes, kMsgGetState may still report the old state.
void GameStateManager::SetGameState(GameStateManagerState_e state)
{
    uint32_t value = state;
    gpAPILogic->SendMessage(smhGameStateManagerHandle, nullptr, kMsgSetState, &value);
}
