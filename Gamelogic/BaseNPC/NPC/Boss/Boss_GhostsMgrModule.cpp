/*
 * Turns nested parameter blocks into rule tables, one per phase, and keeps the ghosts of the
 * chosen phase switched on or off to match. SetParams resolves object names to handles up front;
 * SetState picks a table and starts or stops the single state, whose step queues Evaluate.
 * Evaluate gathers ghosts in mahSelected, compares them with mahActive from the pass before, then
 * makes the selection the new active list. Tap priority and tap zone are static members of
 * WebRushGhostManager, so writing them reaches beyond this module. SetState has to come after
 * Activate, which clears the phase.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/Boss_GhostsMgrModule.h"

#include <cmath>
#include <limits>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseNPC/NPC/Boss/BaseBoss.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

using namespace ParamDescBlocks;

// Zero cannot mark a missing offset, because CalculateGhostOffset stores zero as a real result.
constexpr float kfUnsetOffset = std::numeric_limits<float>::infinity();
constexpr uint32_t kFirstParamBlock = 0;
constexpr unsigned int kActivateOff = 0;
constexpr unsigned short kAllocTag = 1;
// A forced ghost's tap zone: the whole screen.
constexpr float kfFullScreen = 1.0f;

// The elements start from their member defaults, null pointers and zero counts, so a table whose
// loading stops halfway can still be walked by the Free functions. Callers test the result for
// null and then store a count of zero.
template <class T>
T* NewCleared(uint32_t count)
{
    return AllocUtil::ConstructArray(AllocUtil::NewTable<T>(count, MEMALLOCTYPE_OBJECT), count);
}

// Takes the pointer by reference and nulls it, which the null tests in FreeSets and FreeStateSet
// rely on.
template <class T>
void Free(T*& table)
{
    AllocUtil::MemFree(table, kAllocTag);
    table = nullptr;
}

void FreeSets(Boss_GhostsMgrModule::GhostSet*& sets, uint32_t& count)
{
    // The ghost tables go first, since the pointers to them live in the set table freed below.
    if (sets != nullptr) {
        for (uint32_t i = 0; i < count; ++i)
            Free(sets[i].mpGhosts);
    }
    Free(sets);
    count = 0;
}

void FreeStateSet(Boss_GhostsMgrModule::GhostStateSet& set)
{
    for (uint32_t i = 0; set.mpRules != nullptr && i < set.muiRuleCount; ++i) {
        Free(set.mpRules[i].mpCriteria);
        FreeSets(set.mpRules[i].mpSets, set.mpRules[i].muiSetCount);
    }
    Free(set.mpRules);
    set.muiRuleCount = 0;
    FreeSets(set.mpDefaults, set.muiDefaultCount);
}

// The first parameter block of the parameter-block resource named by hash.
const BaseArgs* FindFirstBlock(uint32_t name, bool& found)
{
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    // Keeps two cases apart that both return null: no such resource, which LoadRule and
    // LoadCriteria accept, and a resource without a usable block, which fails the load.
    found = resource != kNoResourceHandle;
    if (!found)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, kFirstParamBlock);
    return block != nullptr ? block->GetData() : nullptr;
}

// The cast is made only when the block is large enough to hold T; a shorter block reads as null,
// like a missing one.
template <class T>
const T* BlockAs(const BaseArgs* block)
{
    return block != nullptr && block->Covers(0, sizeof(T)) ? static_cast<const T*>(block) : nullptr;
}

bool IsUnset(const BXVector3& v)
{
    return !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z);
}

} // namespace

Boss_GhostsMgrModule::GhostInfo::GhostInfo() : mOffset(kfUnsetOffset, kfUnsetOffset, kfUnsetOffset) {}

// The state is registered here but not entered; the module stays idle until SetState names a
// phase.
Boss_GhostsMgrModule::Boss_GhostsMgrModule() : BaseModule(STATE_COUNT)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&Boss_GhostsMgrModule::UpdateActive),
               static_cast<TransitionFn>(&Boss_GhostsMgrModule::EnterActive),
               static_cast<TransitionFn>(&Boss_GhostsMgrModule::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

Boss_GhostsMgrModule::~Boss_GhostsMgrModule()
{
    Release();
}

void Boss_GhostsMgrModule::Release()
{
    for (GhostStateSet& set : maStateSets)
        FreeStateSet(set);
}

// --- Loading ----------------------------------------------------------------------------------

bool Boss_GhostsMgrModule::SetParams(const SettingsArgs* settings)
{
    if (settings == nullptr)
        return false;
    const auto& entries = GLArgBlockArray<BossGhostsStateArgs>::At(*settings, SettingsArgs::kStates);
    const uint32_t count = entries.GetCount(*settings, sizeof(BossGhostsStateArgs));
    // An empty list is refused before Release, so the tables loaded earlier stay in use.
    if (count == 0)
        return false;
    Release();
    mpSettings = settings;
    const uint32_t used = count < kMaxStateSets ? count : kMaxStateSets;
    for (uint32_t i = 0; i < used; ++i) {
        if (!LoadStateEntry(*settings, *entries.Get(i)))
            return false;
    }
    // The hero and his bone are resolved once, after the tables have loaded. Criteria and the
    // camera ray use these stored values, so a new hero object needs another SetParams.
    mhHero = PlayerData::smPlayerInfo.mhHero;
    muiHeroBone = gpAPI3dObj->FindBoneIndexFromCRC(mhHero, nullptr, kHeroReferenceBoneName);
    return true;
}

bool Boss_GhostsMgrModule::LoadStateEntry(const SettingsArgs& settings, const BossGhostsStateArgs& entry)
{
    // The entry names its own phase, so the order of entries does not matter. A phase of 10 or
    // more is skipped without failing the load.
    if (entry.muiState >= kMaxStateSets)
        return true;
    GhostStateSet& set = maStateSets[entry.muiState];
    // A phase named twice keeps its last entry.
    FreeStateSet(set);

    if (!LoadSets(settings, entry.mDefaults, set.mpDefaults, set.muiDefaultCount))
        return false;
    const uint32_t ruleCount = entry.mRules.GetCount(settings);
    set.muiRuleCount = ruleCount < kMaxRules ? ruleCount : kMaxRules;
    // The count is already stored in the set, so if a rule fails below, FreeStateSet can still
    // reach the rules loaded before it.
    set.mpRules = NewCleared<GhostRule>(set.muiRuleCount);
    if (set.mpRules == nullptr)
        set.muiRuleCount = 0;
    for (uint32_t i = 0; i < set.muiRuleCount; ++i) {
        if (!LoadRule(entry.mRules.Get(i), set.mpRules[i]))
            return false;
    }
    return true;
}

// An unresolved rule name does not fail the load and leaves the rule at its defaults; a resource
// that exists but holds no fitting block does fail it.
bool Boss_GhostsMgrModule::LoadRule(uint32_t ruleName, GhostRule& rule)
{
    bool found = false;
    const auto* args = BlockAs<BossGhostRuleArgs>(FindFirstBlock(ruleName, found));
    if (!found)
        return true;
    if (args == nullptr)
        return false;
    if (!LoadSets(*args, args->mSets, rule.mpSets, rule.muiSetCount))
        return false;
    return LoadCriteria(args->muiCriteria, rule);
}

bool Boss_GhostsMgrModule::LoadCriteria(uint32_t criteriaName, GhostRule& rule)
{
    bool found = false;
    const auto* args = BlockAs<BossGhostCriteriaArgs>(FindFirstBlock(criteriaName, found));
    // Without a criteria resource the rule keeps RULE_ALL and zero criteria, which RulePasses
    // accepts, so its sets are offered unconditionally.
    if (!found)
        return true;
    if (args == nullptr)
        return false;
    const uint32_t count = args->mCriteria.GetCount(*args, sizeof(BossGhostCriterionArgs));
    // A criteria block that exists must hold at least one criterion; an empty list would otherwise
    // turn into an unconditional rule under RULE_ALL.
    if (count == 0)
        return false;
    rule.muiMode = args->muiMode;
    rule.muiCriteriaCount = count < kMaxCriteria ? count : kMaxCriteria;
    rule.mpCriteria = NewCleared<RuleCriteria>(rule.muiCriteriaCount);
    if (rule.mpCriteria == nullptr)
        rule.muiCriteriaCount = 0;
    for (uint32_t i = 0; i < rule.muiCriteriaCount; ++i) {
        const BossGhostCriterionArgs& in = *args->mCriteria.Get(i);
        RuleCriteria& out = rule.mpCriteria[i];
        out.muiType = in.muiType;
        out.mfValue = in.mfValue;
        if (in.muiObject != kNoName)
            out.mhObject = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, in.muiObject);
        // A bone is looked up only when both names are given; otherwise kNoBone goes to
        // BossUtil::GetFrame with the object.
        out.muiBone = in.muiObject != kNoName && in.muiBone != kNoName
                          ? gpAPI3dObj->FindBoneIndexFromCRC(out.mhObject, nullptr, in.muiBone)
                          : GLAPI3dObj::kNoBone;
    }
    return true;
}

// Stricter than LoadRule: a set whose name does not resolve, or whose block has no ghosts, fails
// the whole load. Entries past the twelfth are ignored.
bool Boss_GhostsMgrModule::LoadSets(const BaseArgs& record, const GLArgBlockArray<BossGhostSetEntryArgs>& entries,
                                    GhostSet*& sets, uint32_t& count)
{
    const uint32_t available = entries.GetCount(record, sizeof(BossGhostSetEntryArgs));
    const uint32_t used = available < kMaxSets ? available : kMaxSets;
    sets = NewCleared<GhostSet>(used);
    // Stored before the loop so that FreeSets covers the sets already parsed when a later one
    // fails.
    count = sets != nullptr ? used : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const BossGhostSetEntryArgs& entry = *entries.Get(i);
        sets[i].mfValue = entry.mfValue;
        bool found = false;
        const BaseArgs* block = FindFirstBlock(entry.muiSet, found);
        if (!found || !ParseGhostSet(BlockAs<BossGhostSetArgs>(block), sets[i]))
            return false;
    }
    return true;
}

// Fills one set with handles and leaves each ghost's offset and priority for CalculateGhostOffset,
// which runs when the ghost is first picked. Of 40 listed ghosts the first 30 are kept.
bool Boss_GhostsMgrModule::ParseGhostSet(const BossGhostSetArgs* args, GhostSet& out)
{
    if (args == nullptr)
        return false;
    const uint32_t count = args->mGhosts.GetCount(*args, sizeof(BossGhostArgs));
    if (count == 0)
        return false;
    const uint32_t used = count < kMaxGhostsPerSet ? count : kMaxGhostsPerSet;
    out.mpGhosts = NewCleared<GhostInfo>(used);
    if (out.mpGhosts == nullptr)
        return false;
    out.muiGhostCount = used;
    for (uint32_t i = 0; i < used; ++i) {
        const BossGhostArgs& in = *args->mGhosts.Get(i);
        out.mpGhosts[i].mhGhost = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, in.muiGhost);
        // Without a condition name the handle stays kNoGameObjHandle, which ActivateGhost takes as
        // no condition at all.
        if (in.muiCondition != kNoName)
            out.mpGhosts[i].mhCondition = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, in.muiCondition);
    }
    return true;
}

// --- Phase and switching ----------------------------------------------------------------------

void Boss_GhostsMgrModule::SetState(uint32_t index, bool everyFrame)
{
    // Only phases the table can hold; anything else leaves the module as it is.
    if (index != kNoIndex && index >= kMaxStateSets)
        return;
    muiCurrentIndex = index;
    mbEveryFrame = everyFrame;
    // Asks for the next state, not the current one, so a second call before the switch happens
    // sees what the first requested. Moving from one phase to another while active changes only
    // the index and the flag; the state is not entered again and the timer runs on.
    const uint32_t state = GetNextState(0);
    if (state == kNoState && index != kNoIndex)
        SetNextState(STATE_ACTIVE, 0);
    else if (state == STATE_ACTIVE && index == kNoIndex)
        SetNextState(kNoState, 0);
}

uint32_t Boss_GhostsMgrModule::HandleMessage(uint32_t id, void* data)
{
    // The signal is only recorded here; CheckCriteria reads it at the next evaluation.
    if (id == kMsgWebRushSignalOn) {
        mbWebRushSignal = true;
        // With null data the earlier object stays. After an off signal that is kNoGameObjHandle,
        // which matches criteria that name no object.
        if (data != nullptr)
            mhWebRushSignalObject = *static_cast<const GameObjHandle*>(data);
        return 1;
    }
    if (id == kMsgWebRushSignalOff) {
        mbWebRushSignal = false;
        mhWebRushSignalObject = kNoGameObjHandle;
        return 1;
    }
    return BaseModule::HandleMessage(id, data);
}

// Enabling leaves the module idle and drops a phase chosen earlier, so the boss has to call
// SetState afterwards.
void Boss_GhostsMgrModule::Activate(LogicModuleEnabled_MsgData&)
{
    muiCurrentIndex = kNoIndex;
    SetNextState(kNoState, 0);
}

void Boss_GhostsMgrModule::Deactivate(LogicModuleDisabled_MsgData&)
{
    // Switches the ghosts off at once instead of waiting for the state change. The active count is
    // then zero, so a later ExitActive finds nothing left to do.
    if (GetCurrentState(0) == STATE_ACTIVE)
        DeactivateAll();
    SetNextState(kNoState, 0);
}

void Boss_GhostsMgrModule::EnterActive(uint32_t)
{
    // Starting from zero puts the first throttled evaluation a full 0.2 s after entry.
    mfTimer = 0.0f;
    mbForced = false;
}

void Boss_GhostsMgrModule::ExitActive(uint32_t)
{
    DeactivateAll();
}

void Boss_GhostsMgrModule::DeactivateAll()
{
    // Walks the stored active list and not the rule tables, so it works whichever phase is now
    // chosen.
    for (uint32_t i = 0; i < muiActiveCount; ++i)
        gpAPIGameObj->Activate(mahActive[i], nullptr, kActivateOff);
    muiActiveCount = 0;
}

void Boss_GhostsMgrModule::UpdateActive(float)
{
    // Nothing is picked in the step itself; the work is queued as a post-update call.
    CallPostUpdate(ENGINE_STATE_FLUSH_PHASE_2, static_cast<StepFn>(&Boss_GhostsMgrModule::Evaluate));
}

// --- Evaluation -------------------------------------------------------------------------------

void Boss_GhostsMgrModule::Evaluate(float dt)
{
    if (!mbEveryFrame) {
        // The remainder is carried over to keep the average rate: steps of 0.07 reach 0.21 on the
        // third, the rules run, and 0.01 stays in the timer. On the steps between, the selection
        // and mbForced keep their last values.
        mfTimer += dt;
        if (mfTimer < kfEvaluationPeriod)
            return;
        mfTimer -= kfEvaluationPeriod;
    }
    muiSelectedCount = 0;
    mbForced = false;

    // This also shuts out kNoIndex, which can still arrive here from a call queued before the
    // phase was cleared.
    if (muiCurrentIndex < kMaxStateSets) {
        const GhostStateSet& set = maStateSets[muiCurrentIndex];
        bool passed = false;
        // Rules are tried in data order and the first that passes ends the search. It counts as
        // passed even when none of its ghosts is accepted, so the defaults are not used then.
        for (uint32_t i = 0; i < set.muiRuleCount && !passed; ++i) {
            if (RulePasses(set.mpRules[i])) {
                passed = true;
                OfferSets(set.mpRules[i].mpSets, set.mpRules[i].muiSetCount);
            }
        }
        if (!passed)
            OfferSets(set.mpDefaults, set.muiDefaultCount);
    }

    // New picks were switched on while being offered, so this only removes the rest. With A and B
    // active and B and C selected, C is already on, B is left alone and A goes off here.
    for (uint32_t i = 0; i < muiActiveCount; ++i) {
        if (!IsSelected(mahActive[i]))
            gpAPIGameObj->Activate(mahActive[i], nullptr, kActivateOff);
    }
    // Must follow the loop above, which still needs the list of the previous pass.
    for (uint32_t i = 0; i < muiSelectedCount; ++i)
        mahActive[i] = mahSelected[i];
    muiActiveCount = muiSelectedCount;

    // A pass without a forced ghost gives the priority and the tap zone back their defaults.
    if (!mbForced || muiActiveCount == 0) {
        WebRushGhostManager::smuiMinTapGhostPriority = 0;
        WebRushGhostManager::ResetDefaultCenterZone();
    }
}

// Takes sets and ghosts in data order, so earlier ones win the five places. A refused ghost uses
// no place: of seven with the second refused, numbers 1, 3, 4, 5 and 6 are selected.
void Boss_GhostsMgrModule::OfferSets(const GhostSet* sets, uint32_t count)
{
    for (uint32_t s = 0; s < count; ++s) {
        for (uint32_t g = 0; g < sets[s].muiGhostCount; ++g) {
            if (muiSelectedCount >= kMaxSelected)
                return;
            // The set is const but its ghost table is not, which lets the computed offset and
            // priority be kept for later passes.
            ActivateGhost(sets[s].mpGhosts[g]);
        }
    }
}

// With no criteria, RULE_ALL and RULE_NONE pass and RULE_ANY fails. Evaluation stops at the first
// criterion that settles the answer.
bool Boss_GhostsMgrModule::RulePasses(const GhostRule& rule) const
{
    switch (rule.muiMode) {
    case RULE_ALL:
        for (uint32_t i = 0; i < rule.muiCriteriaCount; ++i) {
            if (!CheckCriteria(rule.mpCriteria[i]))
                return false;
        }
        return true;
    case RULE_ANY:
        for (uint32_t i = 0; i < rule.muiCriteriaCount; ++i) {
            if (CheckCriteria(rule.mpCriteria[i]))
                return true;
        }
        return false;
    case RULE_NONE:
        for (uint32_t i = 0; i < rule.muiCriteriaCount; ++i) {
            if (CheckCriteria(rule.mpCriteria[i]))
                return false;
        }
        return true;
    default:
        return false;
    }
}

bool Boss_GhostsMgrModule::CheckCriteria(const RuleCriteria& criterion) const
{
    // The signal must come from the very object the criterion names, whereas the off test below
    // ignores the object.
    if (criterion.muiType == CRITERIA_WEBRUSH_ON)
        return mbWebRushSignal && mhWebRushSignalObject == criterion.mhObject;
    if (criterion.muiType == CRITERIA_WEBRUSH_OFF)
        return !mbWebRushSignal;
    // Covers the default type kNoIndex too. False means not met, so under RULE_NONE an unknown
    // type does not stop the rule.
    if (criterion.muiType > CRITERIA_FAR)
        return false;

    BXVector3 side, up, front, reference;
    BossUtil::GetFrame(criterion.mhObject, criterion.muiBone, &side, &up, &front, &reference);
    BXVector3 hero;
    BossUtil::GetFrame(mhHero, muiHeroBone, nullptr, nullptr, nullptr, &hero);
    BXVector3 toHero = hero - reference;
    const float value = criterion.mfValue;
    // Distance is measured on the horizontal plane and compared as squares. For a value of 10 and
    // a hero 6 and 8 units away along the two axes, both sides are 100 and both near and far hold.
    if (criterion.muiType >= CRITERIA_NEAR) {
        toHero.y = 0.0f;
        const float squared = toHero.SquaredLength();
        return criterion.muiType == CRITERIA_NEAR ? squared <= value * value : squared >= value * value;
    }
    // Only the direction is left, height included, so with unit axes the dot product is a cosine:
    // a front minimum of 0.5 accepts a hero within 60 degrees of the front.
    toHero.Normalize();
    // Types 2-10 come in threes (at least, at most, equal) per axis.
    const uint32_t relative = criterion.muiType - CRITERIA_FRONT_MIN;
    // The order must match the enum. Type 6 gives relative 4: 4 / 3 picks index 1, up, and 4 % 3
    // picks case 1, at most.
    const BXVector3* axes[] = {&front, &up, &side};
    const float dot = *axes[relative / 3] * toHero;
    switch (relative % 3) {
    case 0:
        return dot >= value;
    case 1:
        return dot <= value;
    default:
        return dot == value;
    }
}

// Returns false only when the boss reports the part the ghost depends on as not functional; a
// refused ghost is neither selected nor switched on.
bool Boss_GhostsMgrModule::ActivateGhost(GhostInfo& info)
{
    if (info.mhCondition != kNoGameObjHandle) {
        BaseObject* owner = GetOwner();
        BU_ASSERT(owner != nullptr, "a ghosts manager runs only under its boss");
        // The owner of this module is always a boss.
        if (owner != nullptr && !static_cast<BaseBoss*>(owner)->IsFunctional(info.mhCondition))
            return false;
    }
    // Computed once per ghost, at its first pick. A ghost without web-rush parameters stays unset
    // and is looked up again on the next pass.
    if (IsUnset(info.mOffset))
        CalculateGhostOffset(info);
    BU_ASSERT(muiSelectedCount < kMaxSelected, "the offer stops at five ghosts");
    mahSelected[muiSelectedCount++] = info.mhGhost;
    // mahActive still holds the previous pass, so a ghost that stays selected gets no second
    // activation.
    if (!IsActive(info.mhGhost))
        gpAPIGameObj->Activate(info.mhGhost, nullptr, GLAPIGameObj::kActivateOn);
    if (CheckForceGhost(info)) {
        // With several forced ghosts the highest priority stands: 2 followed by 5 leaves 5, and so
        // does 5 followed by 2.
        if (info.muiPriority > WebRushGhostManager::smuiMinTapGhostPriority)
            WebRushGhostManager::smuiMinTapGhostPriority = info.muiPriority;
        WebRushGhostManager::smfCenterTapZoneWidth = kfFullScreen;
        WebRushGhostManager::smfCenterTapZoneHeight = kfFullScreen;
        WebRushGhostManager::smfCenterTapZoneMinX = 0.0f;
        WebRushGhostManager::smfCenterTapZoneMaxX = kfFullScreen;
        WebRushGhostManager::smfCenterTapZoneMinY = 0.0f;
        WebRushGhostManager::smfCenterTapZoneMaxY = kfFullScreen;
        mbForced = true;
    }
    return true;
}

// Uses the position of one hero bone in the first frame of the ghost's animation as the aim point,
// and stores the priority alongside.
void Boss_GhostsMgrModule::CalculateGhostOffset(GhostInfo& info) const
{
    const WebRushGhostParams* params =
        WebRushGhostParams::From(WebRushGhostManager::FindParams(info.mhGhost, WebRushGhostParams::kTypeId));
    if (params == nullptr)
        return;
    info.muiPriority = params->Word(WebRushGhostParams::kPriority);
    // Set before the cue is looked up, so a ghost with parameters but no animation aims at its own
    // origin and counts as computed.
    info.mOffset = BXVector3(0.0f, 0.0f, 0.0f);
    const ResourceHandle cue =
        gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, params->Name(WebRushGhostParams::kAnimCueCRC));
    if (cue == kNoResourceHandle || gpAPIAnimation->AnimCueResourceGetAnimsCount(cue) == 0)
        return;
    ResourceHandle animation = kNoResourceHandle;
    // Asks for one animation, so the first of the cue stands for the whole cue.
    gpAPIAnimation->AnimCueResourceGetAnims(cue, 1, &animation);
    const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(mhHero, nullptr, WebRushGhostManager::kHeroBoneName);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPIAnimation->AnimGetBoneFirstFramePosition(mhHero, nullptr, bone, animation, nullptr, nullptr, nullptr,
                                                  &position);
    info.mOffset = BXVector3(position.x, position.y, position.z);
}

// Three tests in turn, each able to refuse: the aim point must not lie behind the camera, must
// project onto the screen, and must be reached by a ray from the camera without a hit.
bool Boss_GhostsMgrModule::CheckForceGhost(const GhostInfo& info) const
{
    BXVector3 x, y, z, ghost;
    gpAPIGameObj->GetPos(info.mhGhost, nullptr, &x, &y, &z, &ghost);
    // A ghost without its web-rush block has no offset: aim at its origin.
    const BXVector3 offset = IsUnset(info.mOffset) ? BXVector3(0.0f, 0.0f, 0.0f) : info.mOffset;
    const BXVector3 aim = ghost + BXVector3(x * offset, y * offset, z * offset);

    const GameObjHandle camera = PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0);
    BXVector3 cameraFront, cameraPos;
    GetObjParams query;
    gpAPIGameObj->GetPos(camera, &query, nullptr, nullptr, &cameraFront, &cameraPos);
    const BXVector3 ray = aim - cameraPos;
    // Has to come before the projection, because a point behind the camera can still project to
    // coordinates between 0 and 1.
    if (ray * cameraFront < 0.0f)
        return false;

    BUVector3 screen(0.0f, 0.0f, 0.0f);
    // Unclamped coordinates are needed for the range test below; clamped ones could not show that
    // the point is off screen.
    gpAPICamera->WorldToScreen(camera, nullptr, aim, GLAPICamera::kWorldToScreenUnclamped, screen);
    if (screen.x < 0.0f || screen.x > 1.0f || screen.y < 0.0f || screen.y > 1.0f)
        return false;

    PSRayIntersectionIn request;
    request.start = cameraPos;
    // The full vector from camera to aim point, not a unit direction, so the ray ends at the ghost
    // and ignores what lies beyond.
    request.rayVector = ray;
    request.radius = kfForceRayRadius;
    request.flags = PSRayIntersectionIn::kFlagFirstContact;
    request.objectMask = kForceRayObjectMask;
    request.environmentMask = kForceRayMapMask;
    request.objectExclusionMask = kForceRayExclusionMask;
    // The hero can stand between the camera and the ghost, and must not count as cover.
    request.ignoredObject = mhHero;
    PSRayIntersectionOut result;
    // Zero means nothing was hit; the details in result are not needed.
    return gpAPIPhysic->RayIntersect(request, result) == 0;
}

// Inside a pass this tells what was on before it, since Evaluate replaces mahActive only at the
// end.
bool Boss_GhostsMgrModule::IsActive(GameObjHandle ghost) const
{
    for (uint32_t i = 0; i < muiActiveCount; ++i) {
        if (mahActive[i] == ghost)
            return true;
    }
    return false;
}

// Meaningful once the sets have been offered; before that the list is empty or still filling.
bool Boss_GhostsMgrModule::IsSelected(GameObjHandle ghost) const
{
    for (uint32_t i = 0; i < muiSelectedCount; ++i) {
        if (mahSelected[i] == ghost)
            return true;
    }
    return false;
}
