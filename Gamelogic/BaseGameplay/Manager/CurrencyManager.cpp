/*
 * Turns gameplay events into experience and tech points on two state layers. The fight layer sums
 * kills, combos and counters until the fight is over, then posts the totals back to this object,
 * where they become a queued reward. Other rewards join the same queue from messages or an action.
 * The reward layer takes one record at a time, enters the state of its kind, builds display lines,
 * then shows and pays them before going idle again. Most amounts are read from numbered fields of
 * the object's arguments, so the tables here hold field numbers, not points.
 */
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr StringHandle kNoText = 0xFFFFFFFFu;
constexpr uint32_t kNoTextName = 0xFFFFFFFFu;
// Field numbers in the tables are single bytes, so 255 is reserved and cannot name a real field.
constexpr uint8_t kNoField = 0xFF;

// XP and TP argument fields of each enemy type (none: kNoField).
struct EnemyFields {
    uint8_t muiXP;
    uint8_t muiTP;
};
// The enemy type is the index, so rows must keep their order. Type 12, for example, adds field 11
// to the XP and field 71 to the TP.
constexpr EnemyFields kEnemyFields[] = {
    {kNoField, kNoField}, // type 0
    {kNoField, kNoField}, // type 1
    {4, kNoField},        // type 2
    {13, kNoField},       // type 3
    {1, kNoField},        // type 4
    {2, kNoField},        // type 5
    {9, kNoField},        // type 6
    {8, kNoField},        // type 7
    {7, kNoField},        // type 8
    {3, kNoField},        // type 9
    {6, kNoField},        // type 10
    {5, kNoField},        // type 11
    {11, 71},             // type 12
    {12, 70},             // type 13
    {0, 68},              // type 14
    {10, 69},             // type 15
    {kNoField, kNoField}, // type 16
    {14, kNoField},       // type 17
    {16, kNoField},       // type 18
    {15, kNoField},       // type 19
    {21, kNoField},       // type 20
    {17, kNoField},       // type 21
    {19, kNoField},       // type 22
    {78, kNoField},       // type 23
    {18, kNoField},       // type 24
    {20, kNoField},       // type 25
    {27, kNoField},       // type 26
    {79, 72},             // type 27
    {22, 22},             // type 28
    {23, 74},             // type 29
    {24, 75},             // type 30
    {25, 76},             // type 31
    {26, 77},             // type 32
};
constexpr uint32_t kEnemyTypeCount = sizeof(kEnemyFields) / sizeof(kEnemyFields[0]);

// Combo XP field by the least number of hits of its band, largest first.
struct ComboBand {
    uint32_t muiHits;
    uint8_t muiField;
};
// The search stops at the first band reached, so the order must stay descending. A combo of 23
// fails 50, 40 and 30, then matches 20 and pays field 82; in ascending order it would stop at 5.
constexpr ComboBand kComboBands[] = {{50, 85}, {40, 84}, {30, 83}, {20, 82}, {15, 81}, {10, 80}, {5, 28}};

constexpr uint32_t kFieldCounterA = 29;
constexpr uint32_t kFieldCounterB = 30;
constexpr uint32_t kFieldCounterC = 32;
constexpr uint32_t kFieldStealth = 31;
constexpr uint32_t kFieldPhotoExtra = 49;
constexpr uint32_t kFieldTechPiece = 67;

struct FieldText {
    uint8_t muiField;
    uint32_t muiText;
};

constexpr FieldText kMagazines[] = {{33, 0x7912AE35}, {34, 0x1121E462}, {35, 0xAFC7F965}};
constexpr uint32_t kMagazineCount = sizeof(kMagazines) / sizeof(kMagazines[0]);

// Photo kinds from 2 on.
constexpr uint32_t kFirstPhotoKind = 2;
// Indexed by photo kind minus 2: kind 3 uses entry 1, which is field 50.
constexpr FieldText kPhotos[] = {{36, 0x2D8F2A97}, {50, 0xFA5757B3}, {51, 0x6FABFAAA}};
constexpr uint32_t kPhotoKindCount = sizeof(kPhotos) / sizeof(kPhotos[0]);

constexpr uint32_t kTextDungeon = 0x1A0A53BF;
constexpr uint32_t kTextDungeonEvent = 0x24017213;
// Dungeon rewards 1 to 16, by id.
constexpr FieldText kDungeons[] = {
    {kNoField, kNoTextName}, {37, kTextDungeon},      {38, kTextDungeon},      {39, kTextDungeon},
    {40, kTextDungeon},      {42, kTextDungeon},      {44, kTextDungeon},      {45, kTextDungeon},
    {46, kTextDungeon},      {47, kTextDungeon},      {48, kTextDungeon},      {41, kTextDungeon},
    {43, kTextDungeon},      {66, kTextDungeonEvent}, {66, kTextDungeonEvent}, {66, kTextDungeonEvent},
    {66, kTextDungeonEvent},
};
// The table has 17 entries because the blank entry 0 lets ids 1 to 16 index it directly.
constexpr uint32_t kDungeonCount = sizeof(kDungeons) / sizeof(kDungeons[0]);

// City gameplay rewards 0 to 17, by id.
constexpr FieldText kCities[] = {
    {56, 0x50808F13}, {54, 0xFA4C989F}, {54, 0xFA4C989F}, {54, 0xFA4C989F}, {61, 0x4DFC0190}, {53, 0xF9C2C1E0},
    {59, 0xFA38E8E5}, {60, 0x6542123D}, {55, 0x16C48761}, {63, 0x2301621F}, {62, 0x5F677AE0}, {kNoField, kNoTextName},
    {64, 0xA7C2D7CE}, {65, 0x519FAC7B}, {57, 0x63AEB226}, {58, 0x8967F5F9}, {66, 0x24017213}, {52, 0x2281923D},
};
// Bounds the id before the lookup. Id 11 is inside the range but has no field, so it pays nothing.
constexpr uint32_t kCityCount = sizeof(kCities) / sizeof(kCities[0]);

// The reward state of each kind.
constexpr uint32_t kKindStates[CurrencyManager::REWARD_KIND_COUNT] = {
    CurrencyManager::STATE_REWARDIDLE, CurrencyManager::STATE_PHOTO,    CurrencyManager::STATE_COMBAT,
    CurrencyManager::STATE_DUNGEON,    CurrencyManager::STATE_MAGAZINE, CurrencyManager::STATE_TECH,
    CurrencyManager::STATE_CITY,       CurrencyManager::STATE_STEALTH,  CurrencyManager::STATE_VIGILANTE,
};

// Summary texts in line order.
constexpr uint32_t kLineKillXP = 0;
constexpr uint32_t kLineKillTP = 1;
constexpr uint32_t kLineCombo = 2;
constexpr uint32_t kLineA = 3;
constexpr uint32_t kLineB = 4;
constexpr uint32_t kLineC = 5;

// Per-unit quotient of a counter; a field of 0 pays nothing and counts 0.
uint32_t Units(uint32_t total, uint32_t perUnit)
{
    return perUnit != 0 ? total / perUnit : 0;
}

// Copies the payload out byte by byte, so the message data needs no particular alignment. The
// sender must supply at least sizeof(T) bytes, and T must be trivially copyable.
template <class T>
T Read(const void* data)
{
    T value;
    std::memcpy(&value, data, sizeof(T));
    return value;
}

} // namespace

BaseObject* GLInstanciateCurrencyManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CurrencyManager>(args, first, second);
}

CurrencyManager::CurrencyManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args, kLayerCount)
{
    constexpr uint32_t kNoParent = BaseObjectStateEntry::kNoParent;
    SetStateFn(STATE_FIGHT, static_cast<StepFn>(&CurrencyManager::UpdateFight),
               static_cast<TransitionFn>(&CurrencyManager::EnterFight), nullptr, nullptr, nullptr, nullptr, kNoParent);
    SetStateFn(STATE_REWARDIDLE, static_cast<StepFn>(&CurrencyManager::UpdateRewardIdle), nullptr, nullptr, nullptr,
               nullptr, nullptr, kNoParent);
    // Shared parent of the kind states below. It has no update of its own; its enter function
    // empties the display lines.
    SetStateFn(STATE_REWARD, nullptr, static_cast<TransitionFn>(&CurrencyManager::EnterReward), nullptr, nullptr,
               nullptr, nullptr, kNoParent);
    // Entry i is installed on STATE_COMBAT + i, so this order must match the order of the states
    // in the enum. A swapped pair would play one kind's record with another kind's update.
    const StepFn updates[] = {
        static_cast<StepFn>(&CurrencyManager::UpdateCombat),   static_cast<StepFn>(&CurrencyManager::UpdateDungeon),
        static_cast<StepFn>(&CurrencyManager::UpdateMagazine), static_cast<StepFn>(&CurrencyManager::UpdateTech),
        static_cast<StepFn>(&CurrencyManager::UpdatePhoto),    static_cast<StepFn>(&CurrencyManager::UpdateCity),
        static_cast<StepFn>(&CurrencyManager::UpdateStealth),  static_cast<StepFn>(&CurrencyManager::UpdateVigilante),
    };
    for (uint32_t i = 0; i < sizeof(updates) / sizeof(updates[0]); ++i)
        SetStateFn(STATE_COMBAT + i, updates[i], nullptr, nullptr, nullptr, nullptr, nullptr, STATE_REWARD);

    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smhMyHandle = mhSelf;
    // The layers run side by side, so a fight can be counted while an earlier reward is being
    // shown.
    SetNextState(STATE_FIGHT, kLayerFight);
    SetNextState(STATE_REWARDIDLE, kLayerReward);
    Managers::Register(Managers::MANAGER_CURRENCY, mhSelf);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupPostRespawn);
}

CurrencyManager::~CurrencyManager()
{
    // The static handle is cleared only if it still names this object, so destroying an old
    // manager does not wipe the handle of a newer one.
    if (smhMyHandle == mhSelf)
        smhMyHandle = kNoGameObjHandle;
    Managers::Unregister(Managers::MANAGER_CURRENCY, mhSelf);
    mQueue.Clear();
    // This points into mDisplay, so it is reset before the lines go away.
    mpCurrentLine = nullptr;
    mDisplay.Clear();
}

uint32_t CurrencyManager::Field(uint32_t index) const
{
    const BaseArgs* args = GetArgs();
    // Fields are consecutive 32-bit values after the header: field 4 lies 16 bytes past it.
    // Without arguments every field reads 0.
    return args != nullptr ? args->ReadField<uint32_t>(BaseArgs::kHeaderSize + size_t{index} * sizeof(uint32_t), 0) : 0;
}

StringHandle CurrencyManager::FindText(uint32_t name)
{
    // A reward without a text handle is still queued, since only its display depends on the text.
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : kNoText;
}

// --- Queueing -----------------------------------------------------------------------------

void CurrencyManager::QueueReward(const RewardRecord& record)
{
    // The kind later indexes maPlaying and kKindStates, so values outside the table are stopped
    // here, before they enter the queue.
    if (record.muiKind == REWARD_NONE || record.muiKind >= REWARD_KIND_COUNT)
        return;
    // A full queue keeps what it holds: the newest reward is the one dropped.
    if (mQueue.IsFull())
        return;
    mQueue.PushBack(record);
}

void CurrencyManager::QueueAward(RewardKind_e kind, uint32_t id, uint32_t xp, uint32_t textName)
{
    RewardRecord record;
    record.muiKind = kind;
    // The text is looked up when the reward is queued, not when it is shown.
    record.mAward = {id, xp, FindText(textName)};
    QueueReward(record);
}

void CurrencyManager::RegisterEnemyDeathImp(const EnemyDeathData& data)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(data.mhEnemy, nullptr, nullptr, nullptr, nullptr, &position);
    mvLastEnemyPos = BXVector3(position.x, position.y, position.z);
    // Counted before the type check, so an enemy of a type past the table still raises the kill
    // count but adds no points.
    ++mFight.muiKills;
    if (data.muiType >= kEnemyTypeCount)
        return;
    const EnemyFields& fields = kEnemyFields[data.muiType];
    if (fields.muiXP != kNoField)
        mFight.muiKillXP += Field(fields.muiXP);
    if (fields.muiTP != kNoField)
        mFight.muiKillTP += Field(fields.muiTP);
}

void CurrencyManager::RegisterCombo(uint32_t hits)
{
    if (hits < kMinComboHits)
        return;
    for (const ComboBand& band : kComboBands) {
        if (hits < band.muiHits)
            continue;
        mFight.muiComboXP += Field(band.muiField);
        break;
    }
    // Points add up over the accepted combos of a fight, but only the highest hit count is kept
    // for the text: 23 followed by 12 leaves 23.
    if (hits > mFight.muiLargestCombo)
        mFight.muiLargestCombo = hits;
}

void CurrencyManager::TriggerDungeonRewardImp(uint32_t id)
{
    if (id >= kDungeonCount || kDungeons[id].muiField == kNoField)
        return;
    const uint32_t xp = Field(kDungeons[id].muiField);
    // A field of 0 turns the reward off: nothing is queued and no text appears.
    if (xp != 0)
        QueueAward(REWARD_DUNGEON, id, xp, kDungeons[id].muiText);
}

void CurrencyManager::TriggerCityGameplayRewardImp(uint32_t id)
{
    if (id >= kCityCount || kCities[id].muiField == kNoField)
        return;
    const uint32_t xp = Field(kCities[id].muiField);
    if (xp != 0)
        QueueAward(REWARD_CITY, id, xp, kCities[id].muiText);
}

void CurrencyManager::QueueCombatReward(const CombatSummary& summary)
{
    RewardRecord record;
    record.muiKind = REWARD_COMBAT;
    record.mCombat = summary;
    // Fills in the handles that UpdateFight left blank. The order of kSummaryTexts has to follow
    // the kLine constants, because UpdateCombat picks its texts by those indices.
    for (uint32_t i = 0; i < kSummaryTextCount; ++i)
        record.mCombat.mahTexts[i] = FindText(kSummaryTexts[i]);
    QueueReward(record);
}

void CurrencyManager::QueueMagazineReward(uint8_t kind)
{
    if (kind >= kMagazineCount)
        return;
    // There is no test for 0 here, so a magazine whose field is 0 is still queued and goes through
    // the display.
    QueueAward(REWARD_MAGAZINE, kind, Field(kMagazines[kind].muiField), kMagazines[kind].muiText);
}

void CurrencyManager::QueuePhotoReward(const PhotoReward_MsgData& data)
{
    // Kinds 2 to 4 map to entries 0 to 2. Kind 5 gives 3, which equals the table's count, and is
    // refused.
    if (data.muiPhotoKind < kFirstPhotoKind || data.muiPhotoKind - kFirstPhotoKind >= kPhotoKindCount)
        return;
    const FieldText& photo = kPhotos[data.muiPhotoKind - kFirstPhotoKind];
    const uint32_t xp = Field(photo.muiField);
    if (xp == 0)
        return;
    RewardRecord record;
    record.muiKind = REWARD_PHOTO;
    record.mPhoto = {xp, data.muiPhotoKind, FindText(photo.muiText), data.mbExtra};
    QueueReward(record);
}

void CurrencyManager::QueueStealthReward(uint32_t count)
{
    RewardRecord record;
    record.muiKind = REWARD_STEALTH;
    // The total is fixed when queued: 3 takedowns at 20 each store 60 XP, with the 3 kept
    // separately for the text.
    record.mStealth = {count * Field(kFieldStealth), FindText(kTextStealth), count};
    QueueReward(record);
}

void CurrencyManager::QueueTechReward()
{
    RewardRecord record;
    record.muiKind = REWARD_TECH;
    record.mTech = {Field(kFieldTechPiece), FindText(kTextTechPiece)};
    QueueReward(record);
}

// The experience the vigilante mode earned for the main game, paid once.
void CurrencyManager::PayVigilante()
{
    VigilanteSaveData* vigilante = SaveDataManager::GetVigilanteSaveData();
    if (vigilante == nullptr || vigilante->muiAreaRewardPoints == 0)
        return;
    const uint32_t xp = vigilante->muiAreaRewardPoints;
    RewardRecord record;
    record.muiKind = REWARD_VIGILANTE;
    record.mVigilante = {xp, FindText(kTextVigilante)};
    QueueReward(record);
    // Raises the saved total at once. When the queued line plays, UpdateReward assigns the live
    // total to this value instead of adding to it.
    if (PlayerDataSaveData* player = SaveDataManager::GetPlayerDataSaveData())
        player->muiExperience += xp;
    // With the points at 0, the next respawn message takes the early return above.
    vigilante->muiAreaRewardPoints = 0;
}

// --- Messages and actions -------------------------------------------------------------------

uint32_t CurrencyManager::HandleMessage(uint32_t id, void* data)
{
    // These messages need no payload, so they are handled before the null check. The second switch
    // reads data in each of its cases and relies on that check.
    switch (id) {
    case kMsgFightOver:
        // Only raises a flag. Kills and combos handled before the next UpdateFight still count
        // towards this fight.
        smbCombatOver = true;
        return 1;
    case kMsgTechPiece:
        QueueTechReward();
        return 1;
    case kMsgPostRespawn:
        PayVigilante();
        return 1;
    default:
        break;
    }
    if (data == nullptr)
        return BaseLogic::HandleMessage(id, data);
    switch (id) {
    case kMsgEnemyDeath:
        RegisterEnemyDeathImp(Read<EnemyDeathData>(data));
        return 1;
    case kMsgCombo:
        RegisterCombo(Read<uint32_t>(data));
        return 1;
    case kMsgCounterA:
        // Stores points, not units: 3 units at 50 each add 150. UpdateFight divides by the same
        // field to get the 3 back.
        mFight.muiCounterA += Read<uint32_t>(data) * Field(kFieldCounterA);
        return 1;
    case kMsgCounterB:
        mFight.muiCounterB += Read<uint32_t>(data) * Field(kFieldCounterB);
        return 1;
    case kMsgCounterC:
        mFight.muiCounterC += Read<uint32_t>(data) * Field(kFieldCounterC);
        return 1;
    case kMsgCombatSummary:
        QueueCombatReward(Read<CombatSummary>(data));
        return 1;
    case kMsgStealth:
        QueueStealthReward(Read<StealthTakedown_MsgData>(data).muiCount);
        return 1;
    case kMsgMagazine:
        QueueMagazineReward(Read<uint8_t>(data));
        return 1;
    case kMsgPhoto:
        QueuePhotoReward(Read<PhotoReward_MsgData>(data));
        return 1;
    case kMsgTaskComplete: {
        const DungeonReward_MsgData reward{Read<uint32_t>(data), 0, kNoText};
        for (int i = 0; i < 2; ++i)
            gpAPILogic->PostMessage(mhSelf, nullptr, kMsgDungeon, &reward, sizeof(reward), ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    case kMsgDungeon:
        TriggerDungeonRewardImp(Read<uint32_t>(data));
        return 1;
    case kMsgCity:
        TriggerCityGameplayRewardImp(Read<uint32_t>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t CurrencyManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionCityReward)
        return BaseLogic::HandleAction(context);
    const BaseArgs& action = *context->mpAction;
    // Here the amount and text come from the action itself instead of the manager's fields. The id
    // passed on is 0 and has no effect, as UpdateCity does not read it.
    const uint32_t xp = action.ReadField<uint32_t>(kActionXPOffset, 0);
    const uint32_t text = action.ReadField<uint32_t>(kActionTextOffset, kNoTextName);
    QueueAward(REWARD_CITY, 0, xp, text);
    return 1;
}

// --- Fight tracking (layer 0) -------------------------------------------------------------

void CurrencyManager::ClearFight()
{
    mFight = CombatSummary{};
    smbCombatOver = false;
}

void CurrencyManager::EnterFight(uint32_t)
{
    ClearFight();
}

void CurrencyManager::UpdateFight(float)
{
    if (!smbCombatOver)
        return;
    CombatSummary summary = mFight;
    // Recovers the unit counts for the texts from the summed points, for example 150 / 50 = 3.
    // This holds only while the field has the value it had when the points were added.
    summary.muiCountA = Units(summary.muiCounterA, Field(kFieldCounterA));
    summary.muiCountB = Units(summary.muiCounterB, Field(kFieldCounterB));
    summary.muiCountC = Units(summary.muiCounterC, Field(kFieldCounterC));
    for (StringHandle& text : summary.mahTexts)
        text = kNoText;
    // The posted summary comes back through HandleMessage, which hands it to QueueCombatReward.
    gpAPILogic->PostMessage(mhSelf, nullptr, kMsgCombatSummary, &summary, sizeof(summary), ENGINE_STATE_CURRENT_PHASE);
    // Lowers the flag along with the totals; otherwise the next update would post the same fight
    // again.
    ClearFight();
}

// --- Rewards (layer 1) --------------------------------------------------------------------

void CurrencyManager::UpdateRewardIdle(float)
{
    if (mQueue.IsEmpty())
        return;
    // Taken by value because the erase on the next line removes the queue's own entry.
    const RewardRecord record = mQueue[0];
    mQueue.Erase(0);
    BU_ASSERT(record.muiKind != REWARD_NONE && record.muiKind < REWARD_KIND_COUNT, "queued reward of no kind");
    // State functions receive only the step time, so each kind's update finds its record here
    // under its kind.
    maPlaying[record.muiKind] = record;
    SetNextState(kKindStates[record.muiKind], kLayerReward);
}

void CurrencyManager::EnterReward(uint32_t)
{
    // UpdateReward leaves its lines in the display, so without this reset the previous reward
    // would be shown and paid again with the next one.
    mpCurrentLine = nullptr;
    mDisplay.Clear();
}

void CurrencyManager::AddLine(TextFn text, uint32_t xp, uint32_t tp, uint32_t count, StringHandle handle)
{
    BU_ASSERT(!mDisplay.IsFull(), "more reward lines than the display holds");
    // A line that does not fit is lost with its points, because UpdateReward pays only what the
    // display holds. The capacity must cover the six lines a combat reward can add.
    if (mDisplay.IsFull())
        return;
    DisplayItem item;
    item.mpfnText = text;
    item.muiXP = xp;
    item.muiTP = tp;
    item.muiCount = count;
    item.mhText = handle;
    mDisplay.PushBack(item);
}

void CurrencyManager::UpdateCombat(float)
{
    const CombatSummary& summary = maPlaying[REWARD_COMBAT].mCombat;
    const StringHandle* texts = summary.mahTexts;
    // Each line depends on its points, not its count: kills that earned no XP produce no kill
    // line.
    if (summary.muiKillXP != 0)
        AddLine(&CurrencyManager::SetXPAndCountText, summary.muiKillXP, 0, summary.muiKills, texts[kLineKillXP]);
    if (summary.muiKillTP != 0)
        AddLine(&CurrencyManager::SetTPText, 0, summary.muiKillTP, 0, texts[kLineKillTP]);
    if (summary.muiComboXP != 0)
        AddLine(&CurrencyManager::SetXPAndCountText, summary.muiComboXP, 0, summary.muiLargestCombo, texts[kLineCombo]);
    if (summary.muiCounterA != 0)
        AddLine(&CurrencyManager::SetXPAndCountText, summary.muiCounterA, 0, summary.muiCountA, texts[kLineA]);
    if (summary.muiCounterB != 0)
        AddLine(&CurrencyManager::SetXPAndCountText, summary.muiCounterB, 0, summary.muiCountB, texts[kLineB]);
    if (summary.muiCounterC != 0)
        AddLine(&CurrencyManager::SetXPAndCountText, summary.muiCounterC, 0, summary.muiCountC, texts[kLineC]);
    UpdateReward();
}

void CurrencyManager::UpdateDungeon(float)
{
    const RewardRecord::Award& award = maPlaying[REWARD_DUNGEON].mAward;
    AddLine(&CurrencyManager::SetXPText, award.muiXP, 0, 0, award.mhText);
    UpdateReward();
}

void CurrencyManager::UpdateMagazine(float)
{
    const RewardRecord::Award& award = maPlaying[REWARD_MAGAZINE].mAward;
    AddLine(&CurrencyManager::SetXPText, award.muiXP, 0, 0, award.mhText);
    UpdateReward();
}

void CurrencyManager::UpdateTech(float)
{
    const RewardRecord::Tech& tech = maPlaying[REWARD_TECH].mTech;
    // The amount goes into the TP slot, so a tech piece raises tech points and leaves experience
    // alone.
    AddLine(&CurrencyManager::SetTPText, 0, tech.muiTP, 0, tech.mhText);
    UpdateReward();
}

void CurrencyManager::UpdatePhoto(float)
{
    const RewardRecord::Photo& photo = maPlaying[REWARD_PHOTO].mPhoto;
    AddLine(&CurrencyManager::SetXPText, photo.muiXP, 0, 0, photo.mhText);
    // The bonus is a second line whose amount is read now, not when the photo was queued. It
    // cannot appear alone, since a photo worth 0 is not queued.
    if (photo.mbExtra != 0)
        AddLine(&CurrencyManager::SetXPText, Field(kFieldPhotoExtra), 0, 0, FindText(kTextPhotoExtra));
    UpdateReward();
}

void CurrencyManager::UpdateCity(float)
{
    const RewardRecord::Award& award = maPlaying[REWARD_CITY].mAward;
    AddLine(&CurrencyManager::SetXPText, award.muiXP, 0, 0, award.mhText);
    UpdateReward();
}

void CurrencyManager::UpdateStealth(float)
{
    const RewardRecord::Stealth& stealth = maPlaying[REWARD_STEALTH].mStealth;
    AddLine(&CurrencyManager::SetXPAndCountText, stealth.muiXP, 0, stealth.muiCount, stealth.mhText);
    UpdateReward();
}

void CurrencyManager::UpdateVigilante(float)
{
    const RewardRecord::Vigilante& vigilante = maPlaying[REWARD_VIGILANTE].mVigilante;
    AddLine(&CurrencyManager::SetXPText, vigilante.muiXP, 0, 0, vigilante.mhText);
    UpdateReward();
}

// Shows every line in order and pays its amounts into the player data and
// the current slot's record.
void CurrencyManager::UpdateReward()
{
    PlayerDataInfo& player = PlayerData::smPlayerInfo;
    for (const DisplayItem& line : mDisplay) {
        mpCurrentLine = &line;
        (this->*line.mpfnText)(line);
        // Paid whatever the text call did: a text that is missing or too long hides the line but
        // does not cost the player its points.
        player.muiExperiencePoints += line.muiXP;
        player.muiTechPoints += line.muiTP;
        // The saved totals are overwritten with the live ones after each line. Without a save
        // record only the live totals change.
        if (PlayerDataSaveData* saved = SaveDataManager::GetPlayerDataSaveData()) {
            saved->muiExperience = player.muiExperiencePoints;
            saved->muiTechPoints = player.muiTechPoints;
        }
    }
    // Has to be requested in the same update that added the lines, or the next update of the kind
    // would add and pay them a second time.
    SetNextState(STATE_REWARDIDLE, kLayerReward);
}

void CurrencyManager::SetXPText(const DisplayItem& item)
{
    SetText(item.mhText, item.muiXP, 0, true);
}

void CurrencyManager::SetTPText(const DisplayItem& item)
{
    // False selects the tech point message instead of the experience one.
    SetText(item.mhText, item.muiTP, 0, false);
}

void CurrencyManager::SetXPAndCountText(const DisplayItem& item)
{
    SetText(item.mhText, item.muiXP, item.muiCount, true);
}

// The text formatted with the value (and the count, for texts that show
// one) goes to the reward display when it is short enough for its line. The
// count is always passed: a text that shows a count of 0 then reads 0.
void CurrencyManager::SetText(StringHandle text, uint32_t value, uint32_t count, bool isXP)
{
    if (gpAPIString == nullptr)
        return;
    char16_t buffer[kTextUnits] = {};
    const uint32_t written = gpAPIString->FormatWString(buffer, kTextUnits, text, value, count);
    if (written == 0)
        return;
    // The scan stops at the buffer's end, so it stays in bounds even if no terminator was written.
    uint32_t length = 0;
    while (length < kTextUnits && buffer[length] != 0)
        ++length;
    // A text over the limit is dropped whole, not cut short.
    if (length > kMaxTextLength)
        return;
    const GameObjHandle display = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, kRewardDisplayName);
    // The message carries a pointer to the local buffer, valid only until this function returns. A
    // receiver that keeps the text has to copy it.
    AddXP_MsgData line{value, buffer, length};
    gpAPILogic->SendMessage(display, nullptr, isXP ? kMsgAddXP : kMsgAddTP, &line);
}
