/*
 * Runs a fight against the hunters listed in the argument record, phase by phase and wave by wave.
 * Restart picks the phase for the level section, loads the beaten mask and lets
 * ActivateHuntersFightPhase bring in the waves; level actions can also activate single hunters. A
 * beaten hunter reports by message, which sets its mask bit and may open the next wave. Its death
 * message then deactivates the entry, and DeactivateHunter ends the phase once all its hunters are
 * beaten. The entry states, the mask and the phase counts link these steps, so their order
 * matters.
 */
#include "Gamelogic/BaseNPC/Manager/HunterControl.h"

#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoSubjectManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Helper/PositionHelperArgs.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Records = GLArgBlockArray<BaseArgs>;
using ParamDescBlocks::PositionHelperArgs;

// Also the default for index fields: as the largest u32 it fails each check against muiEntryCount.
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kWebRushPointPackage = 0x83;
constexpr uint32_t kMaskRecordSize = sizeof(uint32_t);
constexpr unsigned int kActivateOff = 0;
constexpr uint8_t kSignalHeroFlagSet = 0;
constexpr uint8_t kSignalHeroFlagClear = 1;
constexpr uint8_t kControlsOff = 0;
constexpr uint8_t kControlsOn = 1;
// Each record size ends just past the last field read from such a record, so reading a field
// further in needs a larger size. A name record is the 12-byte header plus 4, or 16 bytes.
constexpr uint32_t kNameRecordSize = BaseArgs::kHeaderSize + sizeof(uint32_t);
constexpr uint32_t kWaveHunterSize = HunterControl::kWaveHunterPosition + sizeof(PositionHelperArgs);
constexpr uint32_t kSectionRecordSize = HunterControl::kSectionActions + sizeof(uint32_t);
constexpr uint32_t kPhaseRecordSize = HunterControl::kPhaseWaves + sizeof(uint32_t);
constexpr uint32_t kWaveRecordSize = HunterControl::kWaveThreshold + sizeof(uint32_t);
// Squared distance, so it stands for 1e-6 units. Below it Separate has no usable direction to
// divide out.
constexpr float kSeparationMinSquared = 1e-12f;
constexpr float kTapZoneMin = 0.0f;
constexpr float kTapZoneMax = 1.0f;
constexpr uint32_t kNoPriority = 0;
// The activation action may carry a position from this field on.
constexpr size_t kActionIndex = BaseArgs::kHeaderSize;
// After the 12-byte header the index is at 12, this flag at 16 and the position at 20.
constexpr size_t kActionHasPosition = kActionIndex + sizeof(uint32_t);
constexpr size_t kActionPosition = kActionHasPosition + sizeof(uint32_t);
constexpr uint32_t kFirstStagedEvent = 0;

// Level actions turned into messages to the acting object's hunter.
struct Relay {
    uint32_t muiAction;
    uint32_t muiMessage;
};
// HandleAction searches this table, so a new row is enough to relay another action. The hunter
// receives the whole ActionContext as the message data.
constexpr Relay kRelays[] = {
    {HunterControl::kActionWebRushHit, Hunter::kMsgWebRushHit},
    {0x1763CDFC, Hunter::kMsgDifficulty},
    {0x1950BA6B, Hunter::kMsgWebRushPhase},
    {0x7BAB30E0, Hunter::kMsgExactStreets},
    {0x7E3A67AD, Hunter::kMsgHideBodyParts},
    {0xBD953D7D, Hunter::kMsgPointPlacement},
    {0xCFDD9D12, 0x101813D2},
    {0xF5681861, Hunter::kMsgPlayAnim},
    {0xFDA6D845, Hunter::kMsgControlOnHunter},
};

// The u32 name at +12 of element i of a block array of names.
uint32_t NameAt(const BaseArgs& record, size_t offset, uint32_t i)
{
    const BaseArgs* element = Records::At(record, offset).Get(record, i, kNameRecordSize);
    return element != nullptr ? element->ReadField<uint32_t>(BaseArgs::kHeaderSize, kNoName) : kNoName;
}

BXVector3 ObjectPos(GameObjHandle object)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return BXVector3(position);
}

} // namespace

// Pairs of hero camera slot and name hash of the object to use there. StartFight sets these slots
// and EndPhase restores the same ones, so both must walk this one table. Slots 5 and 7 share an
// object.
const HunterControl::CameraOverride HunterControl::skCameraOverrides[4] = {
    {5, 0x21AB0669}, {7, 0x21AB0669}, {0, 0x3460130B}, {1, 0x876E36B6}};

BaseObject* GLInstanciateHunterControl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HunterControl>(args, first, second);
}

HunterControl::HunterControl(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&HunterControl::UpdateActive),
               static_cast<TransitionFn>(&HunterControl::EnterActive),
               static_cast<TransitionFn>(&HunterControl::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
}

// The points leave the web-rush manager; points and hunters go with the
// control.
HunterControl::~HunterControl()
{
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        HunterInfo& entry = maEntries[i];
        // An entry without a hunter has no points either, since InitializeHunter gives up before
        // registering them.
        if (entry.mhHunter == kNoGameObjHandle)
            continue;
        for (uint32_t p = 0; p < entry.muiWebRushPointCount; ++p) {
            GameObjHandle point = entry.mahWebRushPoints[p];
            gpAPILogic->PostMessage(WebRushGhostManager::smhWebRushManager, nullptr,
                                    WebRushGhostManager::kMsgUnregisterDynamic, &point, sizeof(point),
                                    ENGINE_STATE_CURRENT_PHASE);
            GLAPIGameObj::Kill(point, nullptr);
        }
        GLAPIGameObj::Kill(entry.mhHunter, nullptr);
    }
    muiEntryCount = 0;
}

void HunterControl::PostInit()
{
    const BaseArgs* args = GetArgs();
    const uint32_t signal = args != nullptr ? args->ReadField<uint32_t>(kArgSignalObject, kNoName) : kNoName;
    mhSignal = signal != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, signal) : kNoGameObjHandle;
    // Records past kMaxHunters are ignored. Each loop over the table relies on muiEntryCount
    // staying within its size.
    const uint32_t records = TriggerHelper::SubRecordCount(GetArgs(), kArgHunters);
    muiEntryCount = records < kMaxHunters ? records : kMaxHunters;
    // The whole table is cleared, not just the used part. The hunters themselves are looked up on
    // their first activation.
    for (uint32_t i = 0; i < kMaxHunters; ++i)
        maEntries[i] = HunterInfo{};
    SetNextState(STATE_ACTIVE, kExecutingSlot);
}

const HunterInfo& HunterControl::GetEntry(uint32_t index) const
{
    BU_ASSERT(index < muiEntryCount, "hunter entry past the table");
    return maEntries[index];
}

uint32_t HunterControl::GetActiveCount() const
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < muiEntryCount; ++i)
        count += maEntries[i].mucState == HunterInfo::kStateActive ? 1 : 0;
    return count;
}

// --- State ------------------------------------------------------------------------------

void HunterControl::EnterActive(uint32_t)
{
    // 1 means the object counts as having heard that the bit is clear. The first update therefore
    // sends something only if the hero's bit is already set.
    mucSignalSent = 1;
    mfTimer = Hunter::kfNoHitYet;
    mfBudget = 0.0f;
}

void HunterControl::UpdateActive(float dt)
{
    UpdateTapZones();
    UpdateSignal();
    // The budget drains once per active hunter: three of them take 0.3 off it in a step of 0.1.
    mfBudget -= dt * static_cast<float>(GetActiveCount());
    mfTimer += dt;
}

void HunterControl::ExitActive(uint32_t)
{
    // The object is left on the clear value: nothing is sent if that was the last value it heard.
    if (mucSignalSent == 1 || mhSignal == kNoGameObjHandle)
        return;
    TellSignal(1);
}

// A hunter in view makes the whole screen a tap zone for one frame.
void HunterControl::UpdateTapZones()
{
    if ((mucFlags & kFlagFullScreenTap) == 0) {
        WebRushGhostManager::smuiMinTapGhostPriority = kNoPriority;
        WebRushGhostManager::ResetDefaultCenterZone();
        return;
    }
    // The request is used up here, so the wide zone lasts only while kMsgHunterInView keeps
    // arriving between updates.
    mucFlags &= ~kFlagFullScreenTap;
    WebRushGhostManager::smuiMinTapGhostPriority = kInViewTapPriority;
    WebRushGhostManager::smfCenterTapZoneWidth = kTapZoneMax;
    WebRushGhostManager::smfCenterTapZoneHeight = kTapZoneMax;
    WebRushGhostManager::smfCenterTapZoneMinX = kTapZoneMin;
    WebRushGhostManager::smfCenterTapZoneMaxX = kTapZoneMax;
    WebRushGhostManager::smfCenterTapZoneMinY = kTapZoneMin;
    WebRushGhostManager::smfCenterTapZoneMaxY = kTapZoneMax;
}

// Unlike the per-frame reset in UpdateTapZones, this also drops the minimum priority of the ghosts
// themselves.
void HunterControl::ResetTapZones()
{
    WebRushGhostManager::smuiMinGhostPriority = kNoPriority;
    WebRushGhostManager::smuiMinTapGhostPriority = kNoPriority;
    WebRushGhostManager::ResetDefaultCenterZone();
}

// The signal object hears each edge of the hero's state bit once.
void HunterControl::UpdateSignal()
{
    // The value sent is the inverse of the bit: 0 when it becomes set, 1 when it becomes clear.
    // mucSignalSent keeps the last value, so a bit that stays the same sends nothing more.
    const bool set = (PlayerData::smuiHeroStateFlags & kHeroFlagSignal) != 0;
    if (set && mucSignalSent == kSignalHeroFlagClear)
        TellSignal(kSignalHeroFlagSet);
    else if (!set && mucSignalSent == kSignalHeroFlagSet)
        TellSignal(kSignalHeroFlagClear);
}

void HunterControl::TellSignal(uint8_t value)
{
    mucSignalSent = value;
    gpAPILogic->SendMessage(mhSignal, nullptr, kMsgSignal, &value);
}

// --- Hunters ----------------------------------------------------------------------------

void HunterControl::InitializeHunter(uint32_t index)
{
    BU_ASSERT(index < muiEntryCount, "hunter entry past the table");
    HunterInfo& entry = maEntries[index];
    const BaseArgs* settings = TriggerHelper::SubRecord(GetArgs(), kArgHunters, index);
    entry.mpSettings = settings;
    entry.muiIndex = index;
    if (settings == nullptr)
        return;
    const uint32_t name = settings->ReadField<uint32_t>(HunterInfo::kSettingsHunterName, kNoName);
    entry.mhHunter = name != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, name) : kNoGameObjHandle;
    if (entry.mhHunter == kNoGameObjHandle)
        return;
    gpAPI3dObj->SetCamVelocityMaskObj(entry.mhHunter, nullptr, true);
    const uint32_t points =
        Records::At(*settings, HunterInfo::kSettingsWebRushPoints).GetCount(*settings, kNameRecordSize);
    entry.muiWebRushPointCount = 0;
    // Points that are not found are skipped without leaving a gap: of three names with the second
    // missing, the first and third fill slots 0 and 1. FindIndexByWRScriptObj and the destructor
    // rely on the filled slots being contiguous.
    for (uint32_t p = 0; p < points && entry.muiWebRushPointCount < HunterInfo::kMaxWebRushPoints; ++p) {
        const uint32_t pointName = NameAt(*settings, HunterInfo::kSettingsWebRushPoints, p);
        const GameObjHandle point =
            pointName != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, pointName) : kNoGameObjHandle;
        if (point == kNoGameObjHandle)
            continue;
        GLAPIGameObj::SetPackage(point, nullptr, kWebRushPointPackage);
        // The order matters to the receiver: first the point, then the hunter it belongs to.
        const GameObjHandle registration[2] = {point, entry.mhHunter};
        gpAPILogic->PostMessage(WebRushGhostManager::smhWebRushManager, nullptr,
                                WebRushGhostManager::kMsgRegisterDynamicWithTarget, registration, sizeof(registration),
                                ENGINE_STATE_CURRENT_PHASE);
        entry.mahWebRushPoints[entry.muiWebRushPointCount++] = point;
    }
    // Sent last, because the hunter gets the entry itself and should find its points already
    // listed.
    gpAPILogic->SendMessage(entry.mhHunter, nullptr, Hunter::kMsgSetUp, &entry);
}

// Makes an entry active, sets its hunter up if needed, places it and gives it the focus. A null
// position leaves the hunter where it is, and an index past the table is ignored.
void HunterControl::ActivateHunter(uint32_t index, const PositionHelper* position)
{
    if (index >= muiEntryCount)
        return;
    HunterInfo& entry = maEntries[index];
    // Must be read before the state is overwritten, as it tells a returning hunter from one that
    // is already active.
    const bool wasInactive = entry.mucState == HunterInfo::kStateInactive;
    entry.mucState = HunterInfo::kStateActive;
    // InitializeHunter sends the set-up itself, so the other branch serves only hunters found
    // earlier.
    if (entry.mhHunter == kNoGameObjHandle)
        InitializeHunter(index);
    else if (wasInactive)
        // A hunter activates only after a set-up: one deactivated by a
        // restart gets its set-up again.
        gpAPILogic->SendMessage(entry.mhHunter, nullptr, Hunter::kMsgSetUp, &entry);
    if (entry.mhHunter == kNoGameObjHandle)
        return;
    // Row 1 of the orientation is the up vector and row 2 the facing vector that SetPos takes.
    if (position != nullptr) {
        BXMatrix3 orientation;
        position->GetOri(orientation);
        const BXVector3 point = position->GetPos();
        const BUVector3 up = orientation.GetRow(1);
        const BUVector3 at = orientation.GetRow(2);
        GLAPIGameObj::SetPos(entry.mhHunter, nullptr, &up, &at, &point);
    }
    // The hunter activated last holds the focus, so within a wave it ends on the last one
    // activated.
    muiFocus = index;
    GLAPIGameObj::Activate(entry.mhHunter, nullptr, GLAPIGameObj::kActivateOn);
    gpAPILogic->PostMessage(entry.mhHunter, nullptr, Hunter::kMsgActivate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    PhotoSubjectManager::RegisterSubjectData(&entry.mhHunter);
    // Only the first activation since the last EndPhase starts the fight; later waves join the
    // running one.
    if ((mucFlags & kFlagFightRunning) == 0)
        StartFight();
}

// The hero's cameras follow the fight's camera objects.
void HunterControl::StartFight()
{
    // Set before the list fires, so that an activation caused by one of its actions does not start
    // the fight again.
    mucFlags |= kFlagFightRunning;
    FireList(kArgFirstActivationActions);
    for (const CameraOverride& override : skCameraOverrides) {
        // Two words, the slot and the handle of the camera object, looked up anew for each fight.
        const uint32_t record[2] = {override.muiSlot,
                                    GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, override.muiObjectName)};
        PostHero(kMsgHeroCameraOverride, record, sizeof(record));
    }
    SetPlayerContext(true);
}

// Takes an active or a beaten hunter out of play. The entry keeps its handle, so a later
// activation only needs a new set-up.
void HunterControl::DeactivateHunter(uint32_t index)
{
    if (index >= muiEntryCount)
        return;
    HunterInfo& entry = maEntries[index];
    // Runs while the entry still counts as active. If no other hunter is active, the search comes
    // back round to this entry and the focus stays. A beaten hunter already passed the focus on in
    // HunterBeaten.
    if (entry.mucState == HunterInfo::kStateActive && muiFocus == index && muiEntryCount >= 2)
        MoveFocusFrom(index);
    entry.mucState = HunterInfo::kStateInactive;
    if (entry.mhHunter != kNoGameObjHandle) {
        PhotoSubjectManager::UnregisterSubjectData(&entry.mhHunter);
        GLAPIGameObj::Activate(entry.mhHunter, nullptr, kActivateOff);
        gpAPILogic->PostMessage(entry.mhHunter, nullptr, Hunter::kMsgDeactivate, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
    }
    // The beaten count can be complete while the last hunter is still dying, so the phase ends
    // here, on deactivation, and not in HunterBeaten.
    if (IsPhaseBeaten())
        EndPhase();
}

// The phase ends once: only while its fight runs, and only when there is a
// phase with hunters, all of them beaten.
bool HunterControl::IsPhaseBeaten() const
{
    // The count must not be zero, or an empty phase with 0 of 0 beaten would end at once.
    return (mucFlags & kFlagFightRunning) != 0 && miPhase != kNoPhase && muiPhaseHunters != 0 &&
           muiPhaseBeaten == muiPhaseHunters;
}

void HunterControl::EndPhase()
{
    // Cleared first: IsPhaseBeaten is false from here on, so a deactivation caused by the actions
    // below cannot end the phase twice.
    mucFlags &= ~kFlagFightRunning;
    for (const CameraOverride& override : skCameraOverrides) {
        // Restoring takes just the slot as a single byte, while the override took two words.
        uint8_t slot = static_cast<uint8_t>(override.muiSlot);
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgHeroCameraRestore, &slot);
    }
    ResetTapZones();
    FireList(kArgPhaseEndActions);
    gpAPILogic->PostMessage(CurrencyManager::smhMyHandle, nullptr, CurrencyManager::kMsgFightOver, nullptr, 0,
                            ENGINE_STATE_CURRENT_PHASE);
    FireSectionActions(kArgPhaseEndSectionActions);
    SetPlayerContext(false);
}

// Every listed hunter counts into the phase: a beaten one as beaten, any
// other as pending, activated while waves are being activated. The next
// wave joins only while the pending count so far is within the wave's
// threshold. Without a phase, and for hunter indices past the entry table,
// nothing happens.
void HunterControl::ActivateHuntersFightPhase()
{
    if (GetArgs() == nullptr)
        return;
    const BaseArgs& args = *GetArgs();
    const Records& phases = Records::At(args, kArgPhases);
    if (miPhase < 0 || static_cast<uint32_t>(miPhase) >= phases.GetCount(args, kPhaseRecordSize))
        return;
    const BaseArgs& phase = *phases.Get(miPhase);
    // Both counts are rebuilt from the mask on each call, so calling this again after each beaten
    // hunter does not add up.
    muiPhaseHunters = 0;
    muiPhaseBeaten = 0;
    uint32_t pending = 0;
    bool activating = true;
    const Records& waves = Records::At(phase, kPhaseWaves);
    const uint32_t waveCount = waves.GetCount(phase, kWaveRecordSize);
    for (uint32_t w = 0; w < waveCount; ++w) {
        const BaseArgs& wave = *waves.Get(w);
        const Records& hunters = Records::At(wave, kWaveHunters);
        const uint32_t hunterCount = hunters.GetCount(wave, kWaveHunterSize);
        for (uint32_t h = 0; h < hunterCount; ++h) {
            const BaseArgs& listed = *hunters.Get(h);
            const uint32_t index = listed.ReadField<uint32_t>(kWaveHunterIndex, kNoName);
            if (index >= muiEntryCount)
                continue;
            ++muiPhaseHunters;
            // The mask holds one bit per entry index, so the entry table must not grow past 32.
            if ((muiBeatenMask & (1u << index)) != 0) {
                ++muiPhaseBeaten;
                continue;
            }
            // Hunters already fighting count as pending too, not just those about to be activated.
            ++pending;
            // An active hunter is left alone; activating it again would move it back to its listed
            // position.
            if (activating && maEntries[index].mucState != HunterInfo::kStateActive) {
                const auto* place = reinterpret_cast<const PositionHelperArgs*>(
                    reinterpret_cast<const uint8_t*>(&listed) + kWaveHunterPosition);
                const PositionHelper position(place);
                ActivateHunter(index, &position);
            }
        }
        // Take a first wave of two hunters with threshold 1. At the start 2 are pending, so the
        // second wave is counted but not activated. Once one is beaten the recount gives 1, and
        // the second wave joins. A threshold of 0 waits until every hunter so far is beaten. Once
        // false, activating stays false for the remaining waves.
        activating = activating && pending <= wave.ReadField<uint32_t>(kWaveThreshold, 0);
    }
}

// Accepts a hunter or any of its web-rush points, so messages and actions sent by a point reach
// the hunter that owns it.
int32_t HunterControl::FindIndexByWRScriptObj(GameObjHandle object) const
{
    // Entries not yet initialised hold this same handle, so without the check it would match the
    // first of them.
    if (object == kNoGameObjHandle)
        return kNotFound;
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        const HunterInfo& entry = maEntries[i];
        if (entry.mhHunter == object)
            return static_cast<int32_t>(i);
        for (uint32_t p = 0; p < entry.muiWebRushPointCount; ++p) {
            if (entry.mahWebRushPoints[p] == object)
                return static_cast<int32_t>(i);
        }
    }
    return kNotFound;
}

// The next active entry after index, cyclically; the focus stays without
// one.
void HunterControl::MoveFocusFrom(uint32_t index)
{
    // With three entries and index 2 the order is 0, 1, 2: the starting entry comes last and is
    // kept if it is the only active one. An empty table skips the loop, and with it the modulo by
    // zero.
    for (uint32_t step = 1; step <= muiEntryCount; ++step) {
        const uint32_t next = (index + step) % muiEntryCount;
        if (maEntries[next].mucState == HunterInfo::kStateActive) {
            muiFocus = next;
            return;
        }
    }
}

// Handles the defeat, which comes before the death: the hunter is marked as beaten but stays
// activated until HunterDead or a release deactivates it.
void HunterControl::HunterBeaten(GameObjHandle sender)
{
    const int32_t found = FindIndexByWRScriptObj(sender);
    if (found == kNotFound)
        return;
    const uint32_t index = static_cast<uint32_t>(found);
    HunterInfo& entry = maEntries[index];
    // The bit must be set before ActivateHuntersFightPhase below, which counts beaten hunters from
    // the mask alone.
    muiBeatenMask |= 1u << index;
    WriteBeatenMask();
    // Taken before the recount, so it is the zero-based rank of this defeat: the first beaten
    // hunter of the phase fires progress entry 0, the second entry 1.
    const uint32_t beatenBefore = muiPhaseBeaten;
    const BaseArgs* progress = TriggerHelper::SubRecord(GetArgs(), kArgProgressActions, beatenBefore);
    if (progress != nullptr)
        TriggerHelper::Fire(GetArgs(), progress, kProgressList);
    entry.mucState = HunterInfo::kStateBeaten;
    // The entry no longer counts as active, so this is true when the last fighting hunter falls.
    // It is tested before the next wave can join.
    if (GetActiveCount() == 0) {
        const uint8_t off = kControlsOff;
        PostHero(kMsgHeroControls, &off, sizeof(off));
    }
    // Recounts the phase with the new bit and may activate the next wave, which then takes the
    // focus.
    ActivateHuntersFightPhase();
    // Still on this entry only if no new hunter took the focus above. The beaten state keeps the
    // search from choosing it again.
    if (muiFocus == index && muiEntryCount >= 2)
        MoveFocusFrom(index);
    FireList(kArgReleasedActions, entry.mhHunter);
    // Whoever activated the hunter by action is told its entry index.
    if (entry.mhActivator != kNoGameObjHandle)
        gpAPILogic->PostMessage(entry.mhActivator, nullptr, kMsgHunterBeaten, &index, sizeof(index),
                                ENGINE_STATE_CURRENT_PHASE);
}

void HunterControl::HunterDead(GameObjHandle sender)
{
    const int32_t found = FindIndexByWRScriptObj(sender);
    if (found == kNotFound)
        return;
    const uint32_t index = static_cast<uint32_t>(found);
    FireSectionActions(kArgDeathSectionActions);
    if (maEntries[index].mhActivator != kNoGameObjHandle)
        gpAPILogic->PostMessage(maEntries[index].mhActivator, nullptr, kMsgHunterDead, &index, sizeof(index),
                                ENGINE_STATE_CURRENT_PHASE);
    // Must come before the count below, so that this hunter is not included. If it was the last of
    // its phase, the phase ends inside this call.
    DeactivateHunter(index);
    // Turns the hero's controls message back on, the counterpart of the off value sent by
    // HunterBeaten.
    if (GetActiveCount() == 0) {
        const uint8_t on = kControlsOn;
        PostHero(kMsgHeroControls, &on, sizeof(on));
    }
}

// The phase of the current level section, else the last phase of section
// 1, else none.
void HunterControl::Restart()
{
    // Beaten entries are deactivated as well as active ones. This comes before the new phase is
    // chosen, so DeactivateHunter still judges the old phase and its counts.
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        if (maEntries[i].mucState != HunterInfo::kStateInactive)
            DeactivateHunter(i);
    }
    if (GetArgs() == nullptr)
        return;
    const BaseArgs& args = *GetArgs();
    const Records& phases = Records::At(args, kArgPhases);
    const uint32_t count = phases.GetCount(args, kPhaseRecordSize);
    int32_t chosen = kNoPhase;
    int32_t fallback = kNoPhase;
    // The first exact match ends the search, while the fallback is overwritten by each later one.
    // With phases for sections 1, 1 and 4, section 4 gives index 2 and section 3 gives index 1.
    for (uint32_t i = 0; i < count && chosen == kNoPhase; ++i) {
        const uint32_t section = phases.Get(i)->ReadField<uint32_t>(kSectionField, kNoName);
        if (section == GameManager::smuiCurrentLevelSection)
            chosen = static_cast<int32_t>(i);
        else if (section == kFallbackSection)
            fallback = static_cast<int32_t>(i);
    }
    // Loaded before the waves are activated, so that hunters beaten earlier are counted as beaten
    // and do not come back.
    ReadBeatenMask();
    miPhase = chosen != kNoPhase ? chosen : fallback;
    ActivateHuntersFightPhase();
}

// Asks the persistence manager for the four bytes stored under this object's own name hash. The
// message is sent, not posted, because the pointer is read right after it. The request starts with
// null, so callers must expect no record.
uint32_t* HunterControl::BeatenMaskRecord() const
{
    PersistanceManager::GetMemory_MsgData request{GLAPIGameObj::GetGameObjCRC(kSelf, nullptr), kMaskRecordSize,
                                                  nullptr};
    gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgGetMemory, &request);
    return static_cast<uint32_t*>(request.mpData);
}

void HunterControl::WriteBeatenMask()
{
    if (uint32_t* record = BeatenMaskRecord())
        std::memcpy(record, &muiBeatenMask, sizeof(muiBeatenMask));
}

void HunterControl::ReadBeatenMask()
{
    // Without a record the mask in memory stays as it is.
    if (const uint32_t* record = BeatenMaskRecord())
        std::memcpy(&muiBeatenMask, record, sizeof(muiBeatenMask));
}

// The proposed position moves out to the radius around every other hunter
// nearer than it, and the velocity loses its part towards that hunter.
void HunterControl::Separate(const Separation_MsgData& request) const
{
    if (request.mpPosition == nullptr || request.mpVelocity == nullptr)
        return;
    BXVector3& position = *request.mpPosition;
    BXVector3& velocity = *request.mpVelocity;
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        const HunterInfo& entry = maEntries[i];
        // Beaten hunters still keep others at a distance; only inactive ones do not.
        if (entry.mucState == HunterInfo::kStateInactive || entry.mhHunter == kNoGameObjHandle ||
            entry.mhHunter == request.mhHunter)
            continue;
        BUVector3 up(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(entry.mhHunter, nullptr, nullptr, &up, nullptr, nullptr);
        // Distances are measured to a point kfCentreHeight along the hunter's own up vector, so
        // the proposed position should be a centre too.
        const BXVector3 other = ObjectPos(entry.mhHunter) + BXVector3(up) * Hunter::kfCentreHeight;
        BXVector3 direction = other - position;
        const float squared = direction.SquaredLength();
        const float distance = std::sqrt(squared);
        if (distance >= request.mfRadius)
            continue;
        // Two nearly coincident points give a zero direction, which leaves position and velocity
        // unchanged and avoids a division by almost zero.
        direction = squared < kSeparationMinSquared ? BXVector3() : direction / distance;
        // The product of two vectors is their dot product, here the speed towards the other
        // hunter. Only a positive part is removed, so moving away is not slowed.
        const float towards = direction * velocity;
        velocity = velocity - direction * (towards > 0.0f ? towards : 0.0f);
        // With a radius of 5 and a distance of 3 the position moves 2 units straight away from the
        // other hunter.
        position = position - direction * (request.mfRadius - distance);
    }
}

// --- Messages and actions -----------------------------------------------------------------

uint32_t HunterControl::HandleMessage(uint32_t id, void* data)
{
    // The messages handled here return 1 even when data is null; the getters then just write
    // nothing.
    switch (id) {
    case kMsgGetActiveCount: {
        const uint32_t count = GetActiveCount();
        if (data != nullptr)
            std::memcpy(data, &count, sizeof(count));
        return 1;
    }
    case kMsgSetBusy: {
        uint8_t busy = 0;
        if (data != nullptr)
            std::memcpy(&busy, data, sizeof(busy));
        mucFlags = busy != 0 ? (mucFlags | kFlagBusy) : (mucFlags & ~kFlagBusy);
        return 1;
    }
    case kMsgGetBusy:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = (mucFlags & kFlagBusy) != 0 ? 1 : 0;
        return 1;
    case kMsgActivateHunter:
        return 1;
    case kMsgGetTimer:
        if (data != nullptr)
            std::memcpy(data, &mfTimer, sizeof(mfTimer));
        return 1;
    case kMsgSetTimer:
        if (data != nullptr)
            std::memcpy(&mfTimer, data, sizeof(mfTimer));
        return 1;
    case kMsgGetBudget:
        if (data != nullptr)
            std::memcpy(data, &mfBudget, sizeof(mfBudget));
        return 1;
    case kMsgSetBudget:
        if (data != nullptr)
            std::memcpy(&mfBudget, data, sizeof(mfBudget));
        // Setting a new budget also hands the focus to the next active hunter, which makes them
        // take turns.
        MoveFocusFrom(muiFocus);
        return 1;
    case kMsgGetFocus:
        if (data != nullptr)
            std::memcpy(data, &muiFocus, sizeof(muiFocus));
        return 1;
    case kMsgHunterInView:
        mucFlags |= kFlagFullScreenTap;
        return 1;
    case kMsgHunterBeaten:
        // The message carries no index: the sender, a hunter or one of its points, identifies the
        // entry.
        HunterBeaten(gpAPILogic->GetSender());
        return 1;
    case kMsgHunterDead:
        HunterDead(gpAPILogic->GetSender());
        return 1;
    case kMsgSeparate:
        if (data != nullptr)
            Separate(*static_cast<const Separation_MsgData*>(data));
        return 1;
    case kMsgSectionReady:
    case kMsgRestart:
        Restart();
        return 1;
    case kMsgHunterSpotted: {
        const uint8_t on = kControlsOn;
        PostHero(kMsgHeroControls, &on, sizeof(on));
        return 1;
    }
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t HunterControl::HandleAction(const ActionContext* context)
{
    const uint32_t id = TriggerHelper::ActionId(context);
    if (id == kActionActivateHunter) {
        // A missing field reads as kNoName, which fails the table checks here and in
        // ActivateHunter.
        const uint32_t index = TriggerHelper::ActionField(context, kActionIndex, kNoName);
        const BaseArgs* action = context->mpAction;
        // The flag alone is not enough: the record must also be long enough to hold the position,
        // otherwise the hunter is activated where it stands.
        const bool placed = TriggerHelper::ActionField(context, kActionHasPosition, 0) != 0 &&
                            action->Covers(kActionPosition, sizeof(PositionHelperArgs));
        // Remembered before the activation; HunterBeaten and HunterDead report back to this
        // object.
        if (index < muiEntryCount)
            maEntries[index].mhActivator = context->mhSender;
        if (!placed) {
            ActivateHunter(index, nullptr);
            return 1;
        }
        const PositionHelper position(
            reinterpret_cast<const PositionHelperArgs*>(reinterpret_cast<const uint8_t*>(action) + kActionPosition));
        ActivateHunter(index, &position);
        return 1;
    }
    for (const Relay& relay : kRelays) {
        // For an unknown sender kNotFound becomes an unsigned index, which RelayTo rejects as past
        // the table.
        if (relay.muiAction == id)
            return RelayTo(static_cast<uint32_t>(FindIndexByWRScriptObj(context->mhSender)), relay.muiMessage, context);
    }
    if (id != kActionStartStagedEvent && id != kActionEndStagedEvent && id != kActionReleaseHunter)
        return BaseLogic::HandleAction(context);
    const int32_t found = FindIndexByWRScriptObj(context->mhSender);
    // An unknown sender still ends the action here; the base class does not see it.
    if (found == kNotFound)
        return 1;
    const uint32_t index = static_cast<uint32_t>(found);
    const GameObjHandle hunter = maEntries[index].mhHunter;
    if (id == kActionStartStagedEvent) {
        uint32_t first = kFirstStagedEvent;
        gpAPILogic->SendMessage(hunter, nullptr, Hunter::kMsgStartStagedEvent, &first);
    } else if (id == kActionEndStagedEvent) {
        // Reduced to 0 or 1, so any nonzero field means success.
        const uint8_t success = TriggerHelper::ActionField(context, kActionIndex, 0) != 0 ? 1 : 0;
        gpAPILogic->PostMessage(hunter, nullptr, kMsgStagedEventEnd, &success, sizeof(success),
                                ENGINE_STATE_CURRENT_PHASE);
    } else {
        // Fires the same list as a defeat but leaves the beaten mask alone, so a hunter released
        // without being beaten still counts as pending in its phase.
        FireList(kArgReleasedActions, hunter);
        DeactivateHunter(index);
    }
    return 1;
}

uint32_t HunterControl::RelayTo(uint32_t index, uint32_t id, const ActionContext* context)
{
    if (index >= muiEntryCount)
        return 1;
    gpAPILogic->SendMessage(maEntries[index].mhHunter, nullptr, id, const_cast<ActionContext*>(context));
    return 1;
}

// --- Small helpers ----------------------------------------------------------------------

void HunterControl::FireList(size_t offset, GameObjHandle sender) const
{
    // Without a sender the list fires without a context. With one, the hunter appears as the
    // sender of the actions, under action id 0.
    if (sender == kNoGameObjHandle) {
        TriggerHelper::Fire(GetArgs(), offset);
        return;
    }
    ActionContext context(sender, 0);
    TriggerHelper::Fire(GetArgs(), offset, &context);
}

// The entries of the current level section.
void HunterControl::FireSectionActions(size_t offset) const
{
    const BaseArgs* args = GetArgs();
    const uint32_t count = TriggerHelper::SubRecordCount(args, offset);
    for (uint32_t i = 0; i < count; ++i) {
        const BaseArgs* entry = TriggerHelper::SubRecord(args, offset, i);
        // The entry must reach past its action list field before anything is read from it. Each
        // matching entry fires, not just the first.
        if (entry != nullptr && entry->Covers(kSectionField, kSectionRecordSize - kSectionField) &&
            entry->ReadField<uint32_t>(kSectionField, kNoName) == GameManager::smuiCurrentLevelSection)
            TriggerHelper::Fire(args, entry, kSectionActions);
    }
}

void HunterControl::PostHero(uint32_t id, const void* data, uint32_t size) const
{
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

void HunterControl::SetPlayerContext(bool on) const
{
    // The flag is stored before the notification, so listeners that read it find the new value.
    PlayerData::smPlayerInfo.mbBossFight = on ? 1 : 0;
    PlayerData::NotifyPlayerContextHasChanged(0, ManagerMessaging::ShouldPost(false));
}
