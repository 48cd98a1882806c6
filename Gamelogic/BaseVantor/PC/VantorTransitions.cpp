// The hero's module switching: the prioritised transition-check lists, the
// allowed-module groups and the power states that choose the group.
#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMsgPowerStateChanged = 0x7DB384EE;
constexpr ContextualLayers_e kPowerGhostLayer = CONTEXTUALLAYER_POWERSTATE;

// The module types of each allowed-module group, -1 closing a list.
constexpr uint32_t kEnd = 0xFFFFFFFFu;
// These lists hold the numbers returned by GetModuleType. The stumble module, type 20, is in
// groups 2, 3 and 4 but not in 0 or 1, while the shockwave module, type 41, is in none. That does
// not keep either from running, because the masks filter only the checks made by CheckTransition.
constexpr uint32_t kGroup0[] = {2, 3, 11, 17, 27, 33, kEnd};
constexpr uint32_t kGroup1[] = {0, 1, 2, 6, 7, 10, 16, 19, 21, 24, 27, kEnd};
constexpr uint32_t kGroup2[] = {0, 1, 2, 11, 12, 13, 16, 18, 19, 20, 21, 39, kEnd};
// Group 2 with type 10 added. Order within a list has no effect, since each entry only sets a bit.
constexpr uint32_t kGroup3[] = {0, 1, 2, 11, 12, 13, 16, 18, 19, 20, 21, 39, 10, kEnd};
constexpr uint32_t kGroup4[] = {0,  1,  2,  6,  7,  8,  9,  10, 11, 12, 13, 14,  16,
                                17, 18, 19, 20, 21, 22, 23, 24, 36, 37, 39, kEnd};
// Indexed by group number, so the order here must follow the group values.
constexpr const uint32_t* kGroups[Vantor::kAllowedMaskCount] = {kGroup0, kGroup1, kGroup2, kGroup3, kGroup4};

// One row per power state 0 to 4.
struct PowerRow {
    uint8_t muiGroup;
    bool mbTingleDisabled;
    bool mbGhostsShown;
    uint8_t muiCombatFlagA;
    uint8_t muiCombatFlagB;
    bool mbHumanJump;
    bool mbPhoto;
};
// Indexed by power state. State 1, for example, selects group 3, disables the tingle, hides the
// ghosts, passes combat flags 1 and 1, and turns on the human jump and photo. States 3 and 4 lift
// the module filter and differ only in photo.
constexpr PowerRow kPowerRows[Vantor::kPowerStateCount] = {
    {Vantor::VNALLOWED_GROUP2, true, false, 1, 0, true, false},
    {Vantor::VNALLOWED_GROUP3, true, false, 1, 1, true, true},
    {Vantor::VNALLOWED_GROUP4, true, false, 0, 1, false, true},
    {Vantor::VNALLOWED_ALL, false, true, 0, 1, false, false},
    {Vantor::VNALLOWED_ALL, false, true, 0, 1, false, true},
};

// Turns a module's own check into the base-class member pointer stored in the lists. The cast
// drops the module's type, so the function must always be paired with an object of that same
// class; the compiler will not catch a mismatch, and calling one is undefined.
template <class Module>
Vantor::CheckFn Check(bool (Module::*fn)(float))
{
    return static_cast<Vantor::CheckFn>(fn);
}

} // namespace

// Builds the 44 lists in one store, each closed by a null module; lists
// without entries stay absent.
void Vantor::InitCheckStatesInfo()
{
    // One cursor runs through the whole store, so lists lie back to back and each begin must be
    // matched by an end before the next. The ground list has 13 checks and a terminator in slots 0
    // to 13, so the next list starts at 14 and, with one check and its terminator, the one after
    // at 16.
    uint32_t used = 0;
    auto add = [this, &used](VantorBaseModule* module, CheckFn fn) {
        BU_ASSERT(used < kCheckStoreSize, "check store too small");
        maCheckStore[used++] = {module, fn};
    };
    // The list pointer points into this object's own store, so a bytewise copy of the hero would
    // still refer to the first object's lists.
    auto begin = [this, &used](uint32_t list) { mapCheckLists[list] = &maCheckStore[used]; };
    auto end = [this, &used]() {
        BU_ASSERT(used < kCheckStoreSize, "check store too small");
        maCheckStore[used++] = {nullptr, nullptr};
    };
    VantorPhoto* photo = &mPhoto;
    VantorInteraction* interaction = &mInteraction;
    VantorCombat* combat = &mCombat;
    VantorCrawl* crawl = &mCrawl;
    VantorObstacleAvoidance* avoid = &mObstacleAvoidance;
    VantorJump* jump = &mJump;
    VantorWebSwing* swing = &mWebSwing;
    VantorWebSwingIndoors* indoors = &mWebSwingIndoors;
    VantorLedgeRun* ledge = &mLedgeRun;
    VantorWebRushSelector* selector = &mWebRushSelector;
    VantorGroundMove* ground = &mGroundMove;
    VantorWallIdle* wallIdle = &mWallIdle;
    VantorWallRun* wallRun = &mWallRun;
    VantorPerch* perch = &mPerch;
    VantorFall* fall = &mFall;

    // Checks that share a module are filtered together: if the mask excludes the combat module,
    // its combat, dodge and web attack checks are all skipped.
    const auto photo1st = [&] { add(photo, Check(&VantorPhoto::CheckPhoto1st)); };
    const auto interact = [&] { add(interaction, Check(&VantorInteraction::CheckInteraction)); };
    const auto combatCheck = [&] { add(combat, Check(&VantorCombat::CheckCombat)); };
    const auto dodge = [&] { add(combat, Check(&VantorCombat::CheckDodgeAttack)); };
    const auto webAttack = [&] { add(combat, Check(&VantorCombat::CheckWebAttack)); };
    const auto jumpCheck = [&] { add(jump, Check(&VantorJump::CheckJump)); };
    const auto swingGround = [&] { add(swing, Check(&VantorWebSwing::CheckWebSwingFromGround)); };
    const auto swingCheck = [&] { add(swing, Check(&VantorWebSwing::CheckWebSwing)); };
    const auto indoorsCheck = [&] { add(indoors, Check(&VantorWebSwingIndoors::CheckWebSwingIndoors)); };
    const auto rush = [&] { add(selector, Check(&VantorWebRushSelector::AllowWebRush)); };
    const auto rushAir = [&] { add(selector, Check(&VantorWebRushSelector::AllowWebRushAirborne)); };
    const auto land = [&] { add(ground, Check(&VantorGroundMove::CheckLand)); };
    const auto move = [&] { add(ground, Check(&VantorGroundMove::CheckMove)); };
    const auto wallStick = [&] { add(crawl, Check(&VantorCrawl::CheckWallStick)); };
    const auto wallToJump = [&] { add(crawl, Check(&VantorCrawl::CheckWallToJump)); };
    const auto wallMove = [&] { add(crawl, Check(&VantorCrawl::CheckWallMove)); };
    const auto wallToWalk = [&] { add(crawl, Check(&VantorCrawl::CheckWallToWalk)); };
    const auto landOnLedge = [&] { add(ledge, Check(&VantorLedgeRun::CheckLandOnLedge)); };
    const auto avoidCheck = [&] { add(avoid, Check(&VantorObstacleAvoidance::CheckAvoid)); };
    const auto drop = [&] { add(avoid, Check(&VantorObstacleAvoidance::CheckDrop)); };
    const auto crawlToWallRun = [&] { add(wallRun, Check(&VantorWallRun::CheckCrawlToWallRun)); };
    const auto wallIdleCheck = [&] { add(wallIdle, Check(&VantorWallIdle::CheckWallIdle)); };

    // Lists that are never begun must be null, which CheckTransition reads as an empty list.
    for (const CheckInfo*& entry : mapCheckLists)
        entry = nullptr;

    // The order of the calls is the priority, as CheckTransition stops at the first check that
    // succeeds. Here a photo or interaction wins over combat, and the rushes come last. The comma
    // operator guarantees left-to-right evaluation, so the entries are stored as written.
    begin(CHECK_GROUNDMOVE);
    photo1st(), interact(), combatCheck(), add(crawl, Check(&VantorCrawl::CheckWalkToWall)), avoidCheck(), dodge(),
        webAttack(), jumpCheck(), swingGround(), indoorsCheck(), add(ledge, Check(&VantorLedgeRun::CheckWalkToLedge)),
        rush(), rushAir(), end();
    begin(CHECK_GROUNDMOVE_INTERACTION);
    interact(), end();
    begin(CHECK_LANDIDLE);
    photo1st(), interact(), combatCheck(), dodge(), webAttack(), jumpCheck(), indoorsCheck(), swingGround(),
        landOnLedge(), rush(), rushAir(), end();
    begin(CHECK_JUMP);
    indoorsCheck(), swingCheck(), wallStick(), combatCheck(), dodge(), webAttack(), rush(), end();
    // The jump list without the indoor swing.
    begin(CHECK_JUMP_ALT);
    swingCheck(), wallStick(), combatCheck(), dodge(), webAttack(), rush(), end();
    // The alternate jump list with landing put first, so touching ground wins over a swing or wall
    // stick.
    begin(CHECK_JUMP_LAND);
    land(), swingCheck(), wallStick(), combatCheck(), dodge(), webAttack(), rush(), end();
    begin(CHECK_FALL);
    swingCheck(), indoorsCheck(), landOnLedge(), land(), wallStick(), combatCheck(), dodge(), webAttack(), rush(),
        end();
    // Like the fall list, but without the indoor swing and the dodge.
    begin(CHECK_AERIALFALL);
    swingCheck(), landOnLedge(), land(), wallStick(), combatCheck(), webAttack(), rush(), end();
    begin(CHECK_WEBSWING);
    rush(), end();
    begin(CHECK_WEBSWINGOUT);
    land(), wallStick(), indoorsCheck(), combatCheck(), dodge(), webAttack(), rush(), end();
    begin(CHECK_SWINGFROMGROUND);
    rush(), wallStick(), end();
    begin(CHECK_SWINGINDOORS);
    rush(), wallStick(), end();
    // The rush comes first here, whereas after an ordinary swing it is the last choice.
    begin(CHECK_SWINGINDOORSOUT);
    rush(), land(), wallStick(), indoorsCheck(), end();
    begin(CHECK_WEBRUSH);
    rush(), end();
    begin(CHECK_WEBRUSH_SWING);
    rush(), indoorsCheck(), swingCheck(), end();
    begin(CHECK_WALLIDLE);
    photo1st(), swingCheck(), indoorsCheck(), wallToJump(), wallMove(), add(crawl, Check(&VantorCrawl::CheckWallIdle)),
        combatCheck(), webAttack(), rush(), rushAir(), end();
    // Compared with CHECK_WALLIDLE, the rush moves up to second place and combat goes ahead of
    // leaving the wall, while the wall move and airborne rush are dropped.
    begin(CHECK_WALLIDLE_ALT);
    photo1st(), rush(), swingCheck(), indoorsCheck(), combatCheck(), webAttack(), wallToJump(),
        add(crawl, Check(&VantorCrawl::CheckWallIdle)), end();
    begin(CHECK_CRAWL);
    interact(), rush(), wallIdleCheck(), wallToJump(), wallToWalk(), wallMove(), crawlToWallRun(), end();
    // Holds the same checks in the same order as CHECK_CRAWL but in its own slots, so a change to
    // one has to be repeated in the other to keep them equal.
    begin(CHECK_CRAWL_WALLMOVE);
    interact(), rush(), wallIdleCheck(), wallToJump(), wallToWalk(), wallMove(), crawlToWallRun(), end();
    begin(CHECK_CRAWL_WALLTOJUMP);
    land(), rush(), swingCheck(), indoorsCheck(), end();
    begin(CHECK_CRAWL_WALLTOFLOOR);
    landOnLedge(), rush(), end();
    begin(CHECK_CRAWL_AIRTOWALL);
    wallToWalk(), rush(), end();
    begin(CHECK_CRAWL_WALLIDLE);
    wallMove(), end();
    begin(CHECK_CRAWL_WALLIDLE_INDOORS);
    indoorsCheck(), end();
    begin(CHECK_WALLRUN);
    rush(), add(wallRun, Check(&VantorWallRun::CheckWallRunToCrawl)),
        add(wallRun, Check(&VantorWallRun::CheckWallRunToSwing)), end();
    begin(CHECK_WALLRUN_TOPOUT);
    rush(), combatCheck(), dodge(), webAttack(), end();
    begin(CHECK_WALLRUN_FROMSWING);
    rush(), end();
    begin(CHECK_PERCH);
    photo1st(), jumpCheck(), swingGround(), indoorsCheck(), add(ledge, Check(&VantorLedgeRun::CheckLedgeMove)),
        combatCheck(), avoidCheck(), add(perch, Check(&VantorPerch::CheckInteraction)), drop(), webAttack(), rush(),
        rushAir(), end();
    // The perch list without the ledge move, obstacle avoidance, perch interaction and drop.
    begin(CHECK_PERCH_ALT);
    photo1st(), jumpCheck(), swingGround(), indoorsCheck(), combatCheck(), webAttack(), rush(), rushAir(), end();
    begin(CHECK_PERCH_JUMP);
    jumpCheck(), swingGround(), indoorsCheck(), rush(), rushAir(), end();
    begin(CHECK_LEDGERUN_IDLE);
    jumpCheck(), swingGround(), indoorsCheck(), combatCheck(), avoidCheck(), drop(), webAttack(), rush(), rushAir(),
        end();
    begin(CHECK_LEDGERUN_MOVE);
    jumpCheck(), swingGround(), indoorsCheck(), combatCheck(), avoidCheck(), drop(), webAttack(),
        add(crawl, Check(&VantorCrawl::CheckWalkToWall)), rush(), rushAir(), end();
    begin(CHECK_COMBAT_NAVIGATION);
    jumpCheck(), add(fall, Check(&VantorFall::CheckFall)), swingCheck(), indoorsCheck(), move(), end();
    begin(CHECK_COMBAT_ALT);
    combatCheck(), dodge(), webAttack(), jumpCheck(), swingCheck(), indoorsCheck(), end();
    // The dodge is tried before combat, the reverse of CHECK_COMBAT_ALT, so it wins when both
    // would succeed.
    begin(CHECK_COMBAT_HURT);
    dodge(), combatCheck(), webAttack(), end();
    begin(CHECK_COMBAT_MODULE);
    rush(), end();
    // Ground movement outranks the rush here.
    begin(CHECK_HURT_RECOVERY);
    move(), rush(), end();
    begin(CHECK_SWING_ONLY);
    swingCheck(), indoorsCheck(), rush(), end();
    begin(CHECK_AVOIDOUT);
    jumpCheck(), swingGround(), rush(), end();
    begin(CHECK_JUMP_ONLY);
    jumpCheck(), end();
    begin(CHECK_GUIDEDJUMP);
    rush(), indoorsCheck(), swingCheck(), wallStick(), end();
    begin(CHECK_WEBRUSHDODGE);
    move(), end();
}

void Vantor::InitAllowedTransitionStates()
{
    for (uint32_t group = 0; group < kAllowedMaskCount; ++group) {
        // Bits are only ever added below, so clearing first lets the masks be rebuilt without
        // leftovers.
        maAllowedModules[group].ClearAll();
        for (const uint32_t* type = kGroups[group]; *type != kEnd; ++type)
            maAllowedModules[group].SetBit(*type);
    }
}

// A group outside 0 to 4 selects no mask: every module is allowed.
const BitSet<Vantor::kModuleTypeCount>* Vantor::GetAllowedMask() const
{
    return muiAllowedGroup < kAllowedMaskCount ? &maAllowedModules[muiAllowedGroup] : nullptr;
}

bool Vantor::IsModuleTransitionAllowed(VNModuleType_e type) const
{
    const BitSet<kModuleTypeCount>* mask = GetAllowedMask();
    if (mask == nullptr)
        return true;
    // The range test comes first because the type is used as a bit index. Under a mask an
    // out-of-range type is refused; with no mask the early return lets it through.
    return type < kModuleTypeCount && mask->TestBit(type);
}

// Walks the list in priority order and returns true at the first check that succeeds, or false for
// an absent or exhausted list. It switches no module itself.
bool Vantor::CheckTransition(CheckStates_e list, float dt)
{
    if (list >= kCheckListCount)
        return false;
    for (const CheckInfo* entry = mapCheckLists[list]; entry != nullptr && entry->mpModule != nullptr; ++entry) {
        // The mask is tested before the check is called, so an excluded module's check never runs.
        // In power state 0, for example, a type 10 module is passed over and the walk goes on; in
        // state 1 it is asked.
        if (!IsModuleTransitionAllowed(static_cast<VNModuleType_e>(entry->mpModule->GetModuleType())))
            continue;
        if ((entry->mpModule->*entry->mCheck)(dt))
            return true;
    }
    return false;
}

// Holds until the next call that sets the group, which includes SetPowerState with a state that
// has a row.
void Vantor::SetAllowedModuleTransitionGroup(VNAllowedModulesGroup_e group)
{
    muiAllowedGroup = group;
}

void Vantor::AllowAllModuleTransitions()
{
    muiAllowedGroup = VNALLOWED_ALL;
}

bool Vantor::IsDeathCurrentOrNext() const
{
    // The queued module counts too: otherwise a request made after death was queued but before it
    // started would replace it.
    return GetCurrentModule(kMainSlot) == &mDeath || GetNextModule(kMainSlot) == &mDeath;
}

// A refused request is dropped without notice, so a caller that must know has to test for death
// itself. The allowed-module mask is not consulted here.
void Vantor::SafeSetNextMainModule(BaseObject* module)
{
    if (IsDeathCurrentOrNext())
        return;
    SetNextModule(module, kMainSlot);
}

VantorModule* Vantor::GetMainModule() const
{
    // The cast is unchecked, so whatever occupies the main slot must be a VantorModule. An empty
    // slot gives null.
    return static_cast<VantorModule*>(GetCurrentModule(kMainSlot));
}

uint32_t Vantor::GetCurrentMainModuleType() const
{
    const VantorModule* main = GetMainModule();
    return main != nullptr ? main->GetModuleType() : VNMODULE_NONE;
}

void Vantor::SetPowerState(VNPowerStates_e state)
{
    // Stored before the message goes out, because the message carries no payload. The state is
    // recorded even when it has no row; in that case the group, effects and flags keep their
    // previous values and the message is still posted.
    PlayerData::smPlayerInfo.muiPowerState = static_cast<uint8_t>(state);
    if (state < kPowerStateCount) {
        const PowerRow& row = kPowerRows[state];
        // Replaces any group chosen earlier through SetAllowedModuleTransitionGroup or
        // AllowAllModuleTransitions.
        muiAllowedGroup = row.muiGroup;
        ArkelSenseTingle::smbForceDisableTingleFX = row.mbTingleDisabled;
        ContextualGhostManager::DisplayContextualGhosts(kPowerGhostLayer, row.mbGhostsShown);
        mCombat.SetCombatFlags(row.muiCombatFlagA, row.muiCombatFlagB);
        mJump.SetHumanJump(row.mbHumanJump);
        mPhoto.SetPhotoEnabled(row.mbPhoto);
    }
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgPowerStateChanged, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}
