/*
 * Runs an item that the hero collects by coming close, once per save slot. PostInit removes an
 * item already recorded as taken, otherwise posts itself a set-up message that caches type and
 * position and picks the starting state. While active, UpdateActive compares squared distances,
 * posts the pick-up message and keeps the proximity loop in step with the listener. HandleMessage
 * accepts the first pick-up, records it and moves to the picked-up state, whose entry fires the
 * action lists and posts the reward to the currency manager. mbTaken and the save record together
 * block a second reward.
 */
#include "Gamelogic/BaseGameplay/Objects/Collectible.h"

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Misc/InGameListener.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoName = TriggerHelper::kNoName;
// How often it updates, by the hero's distance beyond its radius: every
// frame near, then every 2.5 s, then every 5 s.
constexpr float kNearMargin = 3.0f;
constexpr float kMiddleMargin = 5.0f;
constexpr float kMiddleDelay = 2.5f;
constexpr float kFarMargin = 10.0f;
constexpr float kFarDelay = 5.0f;
// The proximity sound stops at once, on the usual curve.
constexpr float kStopFade = 0.0f;
constexpr uint32_t kStopCurve = 4;
constexpr ADAPIStopHandleType kStop = static_cast<ADAPIStopHandleType>(1);

// The rewards' payloads: {u8 kind, u32 0, u32 -1} and {u32 0, u32 -1}.
struct MagazineReward {
    // With usual alignment the words sit at offsets 4 and 8, so the payload is 12 bytes and not 9;
    // changing a member's type or order changes what is sent.
    uint8_t mucKind;
    uint32_t muiZero;
    uint32_t muiNone;
};
struct TechPieceReward {
    uint32_t muiZero;
    uint32_t muiNone;
};
constexpr uint8_t kMagazineKind = 0;
constexpr uint8_t kSpecialMagazineKind = 2;

float SquaredDistance(const BXVector3& a, const BXVector3& b)
{
    // Leaves out the square root, so callers must compare the result with a squared radius or
    // range.
    const BXVector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

void PostToSelf(uint32_t id)
{
    // Posted rather than handled on the spot, so the work comes back later through HandleMessage.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, id, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

BaseObject* GLInstanciateCollectible(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Collectible>(args, first, second);
}

Collectible::Collectible(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_INACTIVE, nullptr, static_cast<TransitionFn>(&Collectible::EnterInactive), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    // The sole state with a step function, so pick-up and sound are tested only while active.
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&Collectible::UpdateActive),
               static_cast<TransitionFn>(&Collectible::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_PICKED_UP, nullptr, static_cast<TransitionFn>(&Collectible::EnterPickedUp), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMaskBuilt);
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kGroupId);
}

Collectible::~Collectible()
{
    // Ends a loop that is still playing, as the handle to stop it goes away with the object.
    StopSound();
}

void Collectible::Init()
{
    BaseLogic::Init();
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMaskInit);
    const float radius = PickupRadius();
    // Squared once for the per-update test: a radius of 2 is stored as 4, and a missing argument
    // gives 0.
    mfPickupRadiusSq = radius * radius;
}

float Collectible::PickupRadius() const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<float>(kPickupRadiusOffset, 0.0f) : 0.0f;
}

// One already picked up in this slot is gone; the rest of the set-up waits
// until every object of the package has run its own.
void Collectible::PostInit()
{
    const uint32_t name = GLAPIGameObj::GetGameObjCRC(kSelf, nullptr);
    // Checked before anything is posted or looked up, so a taken item is not set up again.
    if (SaveDataManager::WasCollectiblePickedUp(name)) {
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    PostToSelf(kMsgSetUp);
    SetUpdateFrequency();
    // Must run before LoopSound, which reads the block found here.
    FindSoundBlock();
    const uint32_t sound = LoopSound();
    if (sound == kNoName || gpAPIResource == nullptr || gpAPIAudio2 == nullptr)
        return;
    const ResourceHandle event = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, sound);
    if (event == kNoResourceHandle)
        return;
    const float range = gpAPIAudio2->GetMaxDistanceByEvent(event);
    mfSoundRangeSq = range * range;
}

void Collectible::SetUpdateFrequency() const
{
    const float radius = PickupRadius();
    UpdateFrequencyCurve curve;
    // With a radius of 2 the thresholds are 5, 7 and 12, and the cut-off equals the far distance.
    curve.nearDistance = radius + kNearMargin;
    curve.nearDelay = 0.0f;
    curve.middleDistance = radius + kMiddleMargin;
    curve.middleDelay = kMiddleDelay;
    curve.farDistance = radius + kFarMargin;
    curve.farDelay = kFarDelay;
    curve.cutOffDistance = radius + kFarMargin;
    const UpdateFrequencyParams frequency{{curve, curve}};
    if (gpAPILogic != nullptr)
        gpAPILogic->SetUpdateFrequency(kSelf, nullptr, frequency);
}

// The first block of the sound type among its model's blocks.
void Collectible::FindSoundBlock()
{
    // Cleared first, so each early return below leaves no sound block, which LoopSound reports as
    // no name.
    mpSoundBlock = nullptr;
    if (gpAPI3dObj == nullptr || gpAPIResource == nullptr)
        return;
    const ResourceHandle model = gpAPI3dObj->GeometryGet(kSelf, nullptr);
    if (model == kNoResourceHandle)
        return;
    const uint32_t count = gpAPIResource->GetParamBlockCount(model);
    for (uint32_t i = 0; i < count; ++i) {
        const GLParamBlock* block = gpAPIResource->GetParamBlock(model, i);
        const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
        if (data != nullptr && data->muiTypeId == kSoundBlockType) {
            mpSoundBlock = data;
            return;
        }
    }
}

uint32_t Collectible::LoopSound() const
{
    return mpSoundBlock != nullptr ? mpSoundBlock->ReadField<uint32_t>(kLoopSoundOffset, kNoName) : kNoName;
}

void Collectible::SetUp()
{
    const BaseArgs* args = GetArgs();
    muiType = args != nullptr ? args->ReadField<uint32_t>(kTypeOffset, 0) : 0;
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    // The distance tests use this cached position, so it has to be set before the item becomes
    // active.
    mPosition = BXVector3(position);
    ActivateFromArgs();
}

void Collectible::ActivateFromArgs()
{
    const BaseArgs* args = GetArgs();
    // A missing argument or a zero flag starts it inactive.
    if (args != nullptr && args->ReadField<uint32_t>(kStartActiveOffset, 0) != 0) {
        GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kActivate);
        SetNextState(STATE_ACTIVE, kExecutingSlot);
    } else {
        SetNextState(STATE_INACTIVE, kExecutingSlot);
    }
}

uint32_t Collectible::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetUp:
        SetUp();
        return 1;
    // Consumed without effect, so it does not reach BaseLogic.
    case kMsgPostRespawn:
        return 1;
    case kMsgLevelRespawn:
    case kMsgActivate:
        // A taken one never comes back in the same visit: it would be taken
        // and rewarded again.
        if (!IsTaken())
            ActivateFromArgs();
        return BaseLogic::HandleMessage(id, data);
    case kMsgPickedUp:
        // UpdateActive can post this message again before the first one is handled; the flag lets
        // just one through, so the item is saved and rewarded once.
        if (mbTaken)
            return 1;
        mbTaken = true;
        SetNextState(STATE_PICKED_UP, kExecutingSlot);
        // Stored under the object's name hash, the same key that PostInit and IsTaken look up.
        SaveDataManager::SetCollectiblePickedUp(GLAPIGameObj::GetGameObjCRC(kSelf, nullptr),
                                                GameManager::smuiCurrentLevel, muiType);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

bool Collectible::IsTaken() const
{
    return mbTaken || SaveDataManager::WasCollectiblePickedUp(GLAPIGameObj::GetGameObjCRC(kSelf, nullptr));
}

uint32_t Collectible::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionActivate:
        if (IsTaken())
            return 1;
        GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kActivate);
        // An item already active fires the lists directly, the same ones EnterActive fires on a
        // change of state.
        if (GetCurrentState(kExecutingSlot) == STATE_ACTIVE)
            FireLists(kActiveListOffset, kSoundActiveListOffset);
        else
            SetNextState(STATE_ACTIVE, kExecutingSlot);
        return 1;
    case kActionDeactivate:
        SetNextState(STATE_INACTIVE, kExecutingSlot);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

void Collectible::FireLists(size_t offset, size_t soundOffset) const
{
    TriggerHelper::Fire(GetArgs(), offset);
    // The sound block has its own list for the same event, fired after the item's own.
    if (mpSoundBlock != nullptr)
        TriggerHelper::Fire(mpSoundBlock, soundOffset);
}

void Collectible::EnterInactive(uint32_t)
{
    FireLists(kInactiveListOffset, kSoundInactiveListOffset);
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kDeactivate);
}

void Collectible::EnterActive(uint32_t)
{
    FireLists(kActiveListOffset, kSoundActiveListOffset);
}

// Taken at the radius itself.
void Collectible::UpdateActive(float)
{
    // Row 3 of the hero's matrix holds its translation.
    const BXVector3 hero(PlayerData::smHeroPos.GetRow(3));
    // For a radius of 2 the limit is 4: an offset of (1, 1, 1) gives 3 and (2, 0, 0) gives 4, and
    // both are taken.
    if (SquaredDistance(hero, mPosition) <= mfPickupRadiusSq)
        PostToSelf(kMsgPickedUp);
    UpdateSound();
}

// The loop plays while the listener is within its audible distance.
void Collectible::UpdateSound()
{
    const uint32_t sound = LoopSound();
    if (sound == kNoName)
        return;
    BUVector3 listener(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(InGameListener::GetHandle(), nullptr, nullptr, nullptr, nullptr, &listener);
    // Strictly less, so a range of zero plays nothing even at the item's own position.
    const bool inRange = SquaredDistance(BXVector3(listener), mPosition) < mfSoundRangeSq;
    if (!inRange) {
        StopSound();
        return;
    }
    // A loop already running is left alone; without this test a new one would start on each
    // update.
    if (mhSound != kInvalidAudioHandle)
        return;
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    mhSound = AudioUtil::TriggerAudioEventByName(sound, self, AudioUtil::kWholeObjectKey);
}

void Collectible::StopSound()
{
    if (mhSound == kInvalidAudioHandle)
        return;
    if (gpAPIAudio2 != nullptr)
        gpAPIAudio2->StopHandle(kStop, mhSound, kStopFade, ADMapCurve(kStopCurve));
    // Reset even without the audio API, so a repeated call returns early.
    mhSound = kInvalidAudioHandle;
}

void Collectible::EnterPickedUp(uint32_t)
{
    // Picked-up is a passing state: inactive is requested straight away, so EnterInactive runs its
    // lists as well.
    SetNextState(STATE_INACTIVE, kExecutingSlot);
    FireLists(kPickedUpListOffset, kSoundPickedUpListOffset);
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kDeactivate);
    PostReward();
}

void Collectible::PostReward() const
{
    if (gpAPILogic == nullptr)
        return;
    const GameObjHandle currency = CurrencyManager::smhMyHandle;
    // Both magazine types share one message and differ in the kind byte, 0 or 2; a type that
    // matches neither branch posts no reward.
    if (muiType == TYPE_MAGAZINE || muiType == TYPE_SPECIAL_MAGAZINE) {
        const MagazineReward reward{muiType == TYPE_MAGAZINE ? kMagazineKind : kSpecialMagazineKind, 0, kNoName};
        gpAPILogic->PostMessage(currency, nullptr, CurrencyManager::kMsgMagazine, &reward, sizeof(reward),
                                ENGINE_STATE_CURRENT_PHASE);
    } else if (muiType == TYPE_TECH_PIECE) {
        const TechPieceReward reward{0, kNoName};
        gpAPILogic->PostMessage(currency, nullptr, CurrencyManager::kMsgTechPiece, &reward, sizeof(reward),
                                ENGINE_STATE_CURRENT_PHASE);
    }
}
