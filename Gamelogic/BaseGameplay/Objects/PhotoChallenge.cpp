/*
 * Builds the record of a photo challenge from an object's arguments and parameter blocks, and
 * keeps the photo-challenge manager informed by messages. The constructor fills mData, PostInit
 * sends it whole, HandleAction reports changes of the flag, and the destructor unregisters by the
 * same object handle. Rule reading is driven by a table that gives, for each block type, where the
 * count and conditions lie and how long the block must be. A rule is filled in a local copy and
 * joins the list only once it has proved valid.
 */
#include "Gamelogic/BaseGameplay/Objects/PhotoChallenge.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeManager.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoName = TriggerHelper::kNoName;
// The resource type a civilian rule's resource is found as.
constexpr CMResourceTypes_e kCivilianResourceType = static_cast<CMResourceTypes_e>(3);
// Where a rule block keeps its values, by kind.
constexpr size_t kFirstValue = 12;
constexpr size_t kSecondValue = 16;
constexpr size_t kThirdValue = 20;
constexpr size_t kFourthValue = 24;
constexpr size_t kFifthValue = 28;
constexpr size_t kSixthValue = 32;
constexpr size_t kWord = sizeof(uint32_t);
// The conditions record's animation and facing, after its own header.
constexpr size_t kConditionAnimation = 12;
constexpr size_t kConditionFacing = 16;
// A reference word packs a byte offset in its low half and an element count in its high half:
// 0x00020010 means two elements starting 16 bytes past the word itself.
constexpr uint32_t kHalfWordMask = 0xFFFF;
constexpr uint32_t kHalfWordShift = 16;

// Where a block's rule reads its count and conditions, and what more it holds.
struct RuleLayout {
    uint32_t typeId;
    uint32_t kind;
    // Offset of the number that goes to muiAnyOfKind; 0 for the subjects kind, which returns
    // before it is read.
    size_t count;
    // Offset of the self-relative reference to the conditions array, not of the conditions
    // themselves.
    size_t conditions;
    // One past the last word the kind reads: a shorter block makes no rule.
    size_t end;
};

// The end follows from the last value a kind reads: a civilian block needs 32 + 4 = 36 bytes, a
// subjects block 16 + 4 = 20. KIND_6 keeps its conditions before its count, the reverse of the
// other counted kinds that use the first two values. A kind that reads a further value needs its
// end moved as well, since ReadRule checks the block's length only against it.
constexpr RuleLayout kLayouts[] = {
    {PhotoChallenge::kRuleCivilians, PhotoChallenge::KIND_CIVILIAN, kFourthValue, kThirdValue, kSixthValue + kWord},
    {PhotoChallenge::kRuleKind1, PhotoChallenge::KIND_1, kFirstValue, kSecondValue, kSecondValue + kWord},
    {PhotoChallenge::kRuleEnemies, PhotoChallenge::KIND_ENEMY, kFirstValue, kSecondValue, kThirdValue + kWord},
    {PhotoChallenge::kRuleProps, PhotoChallenge::KIND_PROP, kFirstValue, kSecondValue, kThirdValue + kWord},
    {PhotoChallenge::kRuleVehicles, PhotoChallenge::KIND_VEHICLE, kFirstValue, kSecondValue, kFifthValue + kWord},
    {PhotoChallenge::kRuleKind6, PhotoChallenge::KIND_6, kSecondValue, kFirstValue, kSecondValue + kWord},
    {PhotoChallenge::kRuleSubjects, PhotoChallenge::KIND_SUBJECTS, 0, kSecondValue, kSecondValue + kWord},
};

const RuleLayout* LayoutOf(uint32_t typeId)
{
    for (const RuleLayout& layout : kLayouts)
        if (layout.typeId == typeId)
            return &layout;
    return nullptr;
}

// The place a self-relative reference at offset points to, and its count;
// false when the reference or its first element would lie outside the block.
bool Reference(const BaseArgs& block, size_t offset, size_t elementSize, size_t& at, uint32_t& count)
{
    const uint32_t word = block.ReadField<uint32_t>(offset, 0);
    // The offset counts from the reference word, not from the block's start: a word of 0x00010014
    // at offset 16 gives one element at 16 + 20 = 36.
    at = offset + (word & kHalfWordMask);
    count = word >> kHalfWordShift;
    // Only the first element is checked against the block, and a count of 0 is not refused. A
    // caller that reads further elements has to check the whole array itself, as ReadSubjects
    // does.
    return block.Covers(offset, sizeof(word)) && block.Covers(at, elementSize);
}

void SetOption(PhotoChallengeRule& rule, uint32_t option, const BaseArgs& block, size_t offset)
{
    rule.mauiOptions[option] = block.ReadField<uint32_t>(offset, 0);
}

// The animation and facing of the first conditions element; an empty
// conditions array leaves both 0.
void ReadConditions(const BaseArgs& block, size_t offset, PhotoChallengeRule& rule)
{
    size_t at = 0;
    uint32_t count = 0;
    // An element must reach 16 + 4 = 20 bytes to hold both values. A reference that leaves the
    // block is treated like an empty array: the rule stays valid, without conditions.
    if (!Reference(block, offset, kConditionFacing + sizeof(uint32_t), at, count) || count == 0)
        return;
    SetOption(rule, PhotoChallenge::OPTION_ANIMATION, block, at + kConditionAnimation);
    SetOption(rule, PhotoChallenge::OPTION_FACING, block, at + kConditionFacing);
}

// The named plain objects of a kind-9 rule; false unless one to three.
bool ReadSubjects(const BaseArgs& block, PhotoChallengeRule& rule)
{
    size_t at = 0;
    uint32_t count = 0;
    // The count is limited before the list is filled, and then the whole array is checked: three
    // names need 12 bytes from the place the reference gives.
    if (!Reference(block, kFirstValue, sizeof(uint32_t), at, count) || count == 0 ||
        count > PhotoChallengeRule::kMaxSubjects || !block.Covers(at, size_t{count} * sizeof(uint32_t)))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t name = block.ReadField<uint32_t>(at + i * sizeof(uint32_t), kNoName);
        // The lookup's result is stored as it comes, so the list holds one entry for each name in
        // the block, in the block's order.
        rule.mSubjects.PushBack(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, name));
    }
    return true;
}

} // namespace

BaseObject* GLInstanciatePhotoChallenge(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PhotoChallenge>(args, first, second);
}

// A challenge needs no updates: its object goes off at once.
PhotoChallenge::PhotoChallenge(const BaseArgs* args) : BaseLogic(0, args)
{
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kDeactivate);
    const uint32_t id = args != nullptr ? args->ReadField<uint32_t>(kChallengeIdOffset, 0) : 0;
    // Stopping here leaves the record at its defaults, with no rules read. It also covers null
    // arguments, which the reads below could not take.
    if (id == 0)
        return;
    ReadRules();
    mData.mhObject = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    mData.muiWord52 = args->ReadField<uint32_t>(kSettingOffset, PhotoChallengeData::kDefaultWord52);
    mData.muiId = id;
    // The flag starts raised without a message of its own, because PostInit sends it with the
    // record. A first deactivate action therefore reports a change, while a first activate does
    // not.
    mData.mbFlag9 = 1;
    mData.mbRequireAllRules = args->ReadField<uint32_t>(kAllRulesOffset, 0) != 0 ? 1 : 0;
}

// Unregistered at once while the level is being torn down, else posted.
PhotoChallenge::~PhotoChallenge()
{
    GameObjHandle handle = mData.mhObject;
    if (gpAPILogic != nullptr && gpAPILogic->IsInDestructor())
        gpAPILogic->SendMessage(PhotoChallengeManager::smhPhotoChallengeManager, nullptr,
                                PhotoChallengeManager::kMsgUnregister, &handle);
    else
        PostToManager(PhotoChallengeManager::kMsgUnregister, &handle, sizeof(handle));
    // The subject lists are emptied while their rules are still in the list; after mRules.Clear
    // the loop would find none to visit.
    for (PhotoChallengeRule& rule : mData.mRules)
        rule.mSubjects.Clear();
    mData.mRules.Clear();
}

// A block of an unknown type, or one that makes no valid rule, is left out;
// rules past the fifth are dropped.
void PhotoChallenge::ReadRules()
{
    const unsigned int count = GLAPIGameObj::GetParamBlockCount(kSelf, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        const auto* block = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(kSelf, nullptr, i));
        const BaseArgs* record = block != nullptr ? block->GetData() : nullptr;
        // A fresh rule for each block, so values read from a refused block cannot leak into the
        // next one.
        PhotoChallengeRule rule;
        if (record == nullptr || !ReadRule(*record, rule) || mData.mRules.IsFull())
            continue;
        mData.mRules.PushBack(rule);
    }
}

bool PhotoChallenge::ReadRule(const BaseArgs& block, PhotoChallengeRule& rule)
{
    const RuleLayout* layout = LayoutOf(block.muiTypeId);
    // Passing this test puts the reads at fixed offsets below inside the block. Places reached
    // through a reference are checked separately in Reference.
    if (layout == nullptr || !block.Covers(0, layout->end))
        return false;
    rule.muiKind = layout->kind;
    ReadConditions(block, layout->conditions, rule);
    // This kind names its objects instead of counting them, so it must leave before the count
    // test, where its layout offset of 0 would read the block's own header.
    if (layout->kind == KIND_SUBJECTS)
        return ReadSubjects(block, rule);
    rule.muiAnyOfKind = block.ReadField<uint32_t>(layout->count, 0);
    // Compared as signed, so a count of 0xFFFFFFFF reads as -1 and is refused like 0.
    if (static_cast<int32_t>(rule.muiAnyOfKind) <= 0)
        return false;
    switch (layout->kind) {
    case KIND_CIVILIAN: {
        SetOption(rule, OPTION_CIVILIAN_VALUE1, block, kFirstValue);
        SetOption(rule, OPTION_CIVILIAN_VALUE2, block, kSecondValue);
        SetOption(rule, OPTION_CIVILIAN_OPTION, block, kFifthValue);
        const uint32_t name = block.ReadField<uint32_t>(kSixthValue, kNoName);
        // Without a name or the resource interface, no lookup is made and the handle stays
        // kNoResourceHandle.
        const ResourceHandle resource = name != kNoName && gpAPIResource != nullptr
                                            ? gpAPIResource->FindResourceFromCRC(kCivilianResourceType, name)
                                            : kNoResourceHandle;
        rule.mauiOptions[OPTION_CIVILIAN_RESOURCE] = resource;
        // A nonzero option makes the resource compulsory: with option 0 a missing resource is
        // accepted, with option 1 it refuses the rule.
        return rule.mauiOptions[OPTION_CIVILIAN_OPTION] == 0 || resource != kNoResourceHandle;
    }
    case KIND_ENEMY:
        SetOption(rule, OPTION_ENEMY_VALUE, block, kThirdValue);
        return true;
    case KIND_PROP:
        SetOption(rule, OPTION_PROP_VALUE, block, kThirdValue);
        return true;
    case KIND_VEHICLE:
        SetOption(rule, OPTION_VEHICLE_VALUE1, block, kThirdValue);
        SetOption(rule, OPTION_VEHICLE_VALUE2, block, kFourthValue);
        SetOption(rule, OPTION_VEHICLE_VALUE3, block, kFifthValue);
        return true;
    // KIND_1 and KIND_6 end up here: their blocks hold just the count and the conditions, both
    // already read.
    default:
        return true;
    }
}

// Registered even when construction stopped early (handle -1, id 0).
void PhotoChallenge::PostInit()
{
    PostToManager(PhotoChallengeManager::kMsgRegisterAndActivate, &mData, sizeof(mData));
}

// Only a real change of the flag is posted, so repeating an action sends nothing more. The return
// value is 1 for the three known actions, including the one that does nothing, and 0 for others.
uint32_t PhotoChallenge::HandleAction(const ActionContext* context)
{
    GameObjHandle handle = mData.mhObject;
    switch (TriggerHelper::ActionId(context)) {
    case kActionActivate:
        if (mData.mbFlag9 == 0) {
            mData.mbFlag9 = 1;
            PostToManager(PhotoChallengeManager::kMsgRaiseFlag, &handle, sizeof(handle));
        }
        return 1;
    case kActionDeactivate:
        if (mData.mbFlag9 != 0) {
            mData.mbFlag9 = 0;
            PostToManager(PhotoChallengeManager::kMsgLowerFlag, &handle, sizeof(handle));
        }
        return 1;
    case kActionNothing:
        return 1;
    default:
        return 0;
    }
}

uint32_t PhotoChallenge::HandleMessage(uint32_t id, void* data)
{
    if (id != PhotoChallengeManager::kMsgCompleted)
        return BaseLogic::HandleMessage(id, data);
    // Nothing here records the completion, so the list fires once for each such message received.
    TriggerHelper::Fire(GetArgs(), kCompletedListOffset);
    return 1;
}

void PhotoChallenge::PostToManager(uint32_t id, const void* data, uint32_t size) const
{
    // With no logic interface the message is dropped and the caller is not told; the destructor
    // can therefore call this without a test of its own.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(PhotoChallengeManager::smhPhotoChallengeManager, nullptr, id, data, size,
                                ENGINE_STATE_CURRENT_PHASE);
}
