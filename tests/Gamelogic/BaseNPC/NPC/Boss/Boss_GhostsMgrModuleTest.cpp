// The boss's web-rush ghost offers: rule sets loaded from parameter-block
// resources, the ghosts each phase offers (rules before defaults, five at
// most, boss parts that no longer work skipped), switching ghosts on and
// off once each, the forced ghost's full-screen tap zone, and the criteria.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "../../../BaseVantor/Manager/WebRushRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseNPC/NPC/Boss/BaseBoss.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Boss_GhostsMgrModule.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "support/TestLogicClasses.h"

namespace Boss_GhostsMgrModuleTest_cpp {

namespace {

using Module = Boss_GhostsMgrModule;

// Layer on which Start puts the boss's mGhosts module.
constexpr uint32_t kGhostsLayer = 1;
// Second word of every block and record written by the helpers below, followed by a 1. The first
// word holds the size in bytes.
constexpr uint32_t kBlockType = 0xB055;
// All ones, used here for no condition, no reference object and, in MakeGhost, no web-rush block.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Bone index that the rig's bone table gives for the hero's reference bone name.
constexpr uint32_t kHeroReferenceBone = 3;
// Resource counts its names up from here: 0x9000, 0x9001 and so on.
constexpr uint32_t kFirstResource = 0x9000;
constexpr uint32_t kGhostPackage = 4;

// The table outlives a test because it is a function static, so SetUp and TearDown both clear it.
// A part left in it would otherwise count as broken in a later test.
std::set<GameObjHandle>& BrokenParts()
{
    static std::set<GameObjHandle> broken;
    return broken;
}

// A boss whose broken parts are the test's table.
class FixtureBoss : public BaseBoss {
public:
    explicit FixtureBoss(const BaseArgs* args) : BaseBoss(2, args, 2) {}
    void Init() override
    {
        // The base boss is set up first; the module is then registered with a boss whose Init has
        // run.
        BaseBoss::Init();
        mGhosts.RegisterOwner(this, nullptr, GOGameObjMgrBC::kHandleCurrentLogic);
    }
    // Parts work unless listed, so a test that leaves the table empty gets a boss with every part
    // working.
    bool IsFunctional(GameObjHandle part) override { return BrokenParts().count(part) == 0; }

    Module mGhosts;
};

// One criterion as Criteria writes it. The object is a name, not a handle, and the value is stored
// as the bits of a float.
struct Criterion {
    uint32_t type;
    uint32_t object;
    float value;
};

// What one phase offers: names of rule resources and names of default ghost sets. An empty list
// leaves its array field at zero.
struct StateEntry {
    uint32_t state;
    std::vector<uint32_t> rules;
    std::vector<uint32_t> defaults;
};

// Points the u16 offset of the array field at the words appended next.
void Link(std::vector<uint32_t>& words, size_t field, size_t count)
{
    // The offset counts from the field itself, not from the block's start, so this has to run
    // before the elements are appended. With two ghosts in GhostSet the block is 16 bytes long and
    // the field sits at 12: offset 4, count 2, stored as 0x00020004.
    const auto offset = static_cast<uint32_t>(words.size() * 4 - field);
    words[field / 4] = offset | static_cast<uint32_t>(count) << 16;
}

void Seal(std::vector<uint32_t>& words)
{
    // The size covers everything appended, so sealing comes last. A ghost set with two ghosts has
    // 4 + 2 * 5 = 14 words and gets 56 here.
    words[0] = static_cast<uint32_t>(words.size() * 4);
}

void AppendSetEntries(std::vector<uint32_t>& words, size_t field, const std::vector<uint32_t>& sets)
{
    // Without sets the field keeps its zero, which is how a rule that offers nothing is written.
    if (sets.empty())
        return;
    Link(words, field, sets.size());
    // Five words per entry, matching the 0x14 bytes in its first word; the last word names the
    // ghost set resource.
    for (uint32_t set : sets)
        words.insert(words.end(), {0x14, kBlockType, 1, std::bit_cast<uint32_t>(1.5f), set});
}

// Fixture that writes settings as raw words, serves the named blocks through the resource table
// and runs a boss holding the module. Switch calls are logged on the way to the real function, so
// tests can compare the offered list with what was done to the objects. Usual order: make ghosts
// and resources, Start, Run, then check.
class Boss_GhostsMgrModuleTest : public WebRushRig {
protected:
    void SetUp() override
    {
        // The base rig goes first: the lines below use its hero handle and replace entries in its
        // resource and camera tables.
        WebRushRig::SetUp();
        BrokenParts().clear();
        TestLogicClasses::Add("FixtureBoss", &GLInstanciate<FixtureBoss>);
        mBones[{mhHero, Module::kHeroReferenceBoneName}] = kHeroReferenceBone;
        // The replaced functions capture nothing and reach the running fixture through Self().
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // A cue is found if the test listed it in mCueAnims, and its own name serves as the
            // handle.
            if (type == CM_RESOURCE_ANIMATION_CUE)
                return Self().mCueAnims.count(crc) != 0 ? crc : kNoResourceHandle;
            auto& named = Self().mNamedResources;
            // The count check comes before the index, so asking for an unknown name adds nothing
            // to the map; Resource derives new names from the map's size. An unknown name yields
            // kNoResourceHandle, which is how tests get a missing resource.
            return type == CM_RESOURCE_PARAM_BLOCK && named.count(crc) != 0 ? named[crc] : kNoResourceHandle;
        };
        // The whole table is copied and one entry replaced, so the other calls still reach the
        // functions that were installed before.
        mGameObj = *gpAPIGameObj;
        mpPreviousGameObj = gpAPIGameObj;
        mGameObj.Activate = [](GameObjHandle object, GetObjParams* params, unsigned int mode) {
            // Logged first and then forwarded, so the object is really switched as well as
            // counted.
            Self().mSwitches.push_back({object, mode});
            GLAPIGameObj::Activate(object, params, mode);
        };
        gpAPIGameObj = &mGameObj;
        // Camera at the origin looking along +z, with x/z and y/z from -1 to 1 filling the screen.
        // A point at (30, 0, 20) lands at x = 0.5 + 0.5 * 1.5 = 1.25, outside. A point behind can
        // still land at the centre, and then just its negative depth tells it apart.
        mCamera.WorldToScreen = [](GameObjHandle, GetObjParams*, const BUVector3& point, uint32_t, BUVector3& out) {
            out = BUVector3(0.5f + 0.5f * point.x / point.z, 0.5f - 0.5f * point.y / point.z, point.z);
        };
        // The small centre zones are 0.1 / kAspect wide, so the expected values below depend on
        // this.
        WGM::smfCamAspectRatio = kAspect;
        HeroAt({0.0f, 0.0f, -10.0f});
    }

    void TearDown() override
    {
        // Tests that build a boss per case terminate it themselves and clear mpBoss, which keeps
        // it from being terminated twice. The boss goes while the logging table is still
        // installed.
        if (mpBoss != nullptr)
            Instance(mpBoss)->Terminate();
        // The installed table is a member of this fixture, so the global pointer has to leave it
        // before the fixture is destroyed.
        gpAPIGameObj = mpPreviousGameObj;
        BrokenParts().clear();
        WebRushRig::TearDown();
    }

    static Boss_GhostsMgrModuleTest& Self() { return static_cast<Boss_GhostsMgrModuleTest&>(Rig()); }

    // --- Data -------------------------------------------------------------------------------

    uint32_t Resource(const std::vector<uint32_t>& words)
    {
        // Names stay unique because entries are added and not removed during a test. The name
        // doubles as the resource handle.
        const uint32_t name = kFirstResource + static_cast<uint32_t>(mNamedResources.size());
        mNamedResources[name] = name;
        mResourceBlocks[name].push_back(Block(words));
        return name;
    }

    // Builds a ghost set from pairs of ghost name and condition. The condition names a boss part
    // that must work for the ghost to be offered; kNone sets no such demand.
    uint32_t GhostSet(const std::vector<std::pair<uint32_t, uint32_t>>& ghosts)
    {
        std::vector<uint32_t> words{0, kBlockType, 1, 0};
        // An empty list leaves a valid block with a zero array field, the form
        // UnusableSettingsAreRefused needs.
        if (!ghosts.empty()) {
            Link(words, 0x0C, ghosts.size());
            for (const auto& [ghost, condition] : ghosts)
                words.insert(words.end(), {0x14, kBlockType, 1, ghost, condition});
        }
        Seal(words);
        return Resource(words);
    }

    // Builds a criteria block: the mode in the fourth word, the array field at 0x10, then seven
    // words per criterion, which is the 0x1C in each record.
    uint32_t Criteria(uint32_t mode, const std::vector<Criterion>& criteria)
    {
        std::vector<uint32_t> words{0, kBlockType, 1, mode, 0};
        if (!criteria.empty()) {
            Link(words, 0x10, criteria.size());
            for (const Criterion& c : criteria)
                words.insert(words.end(),
                             {0x1C, kBlockType, 1, c.type, c.object, kNone, std::bit_cast<uint32_t>(c.value)});
        }
        Seal(words);
        return Resource(words);
    }

    // Builds a rule from the name of its criteria block and the ghost sets it offers. The criteria
    // name may be one that no resource has, which some tests use on purpose.
    uint32_t Rule(uint32_t criteria, const std::vector<uint32_t>& sets)
    {
        std::vector<uint32_t> words{0, kBlockType, 1, criteria, 0};
        AppendSetEntries(words, 0x10, sets);
        Seal(words);
        return Resource(words);
    }

    const Module::SettingsArgs* Settings(const std::vector<StateEntry>& entries)
    {
        // The module gets a raw pointer into these words, so every block lives in its own heap
        // vector. Adding more settings later may move the unique_ptrs but not the words they own.
        auto& words = *mSettingsWords.emplace_back(std::make_unique<std::vector<uint32_t>>(4, 0));
        words[1] = kBlockType;
        words[2] = 1;
        const size_t first = words.size();
        if (!entries.empty())
            Link(words, 0x0C, entries.size());
        // The entries are written as one run first, because an array needs a fixed stride of six
        // words. Their own lists follow behind the last entry and are linked in the second pass.
        for (const StateEntry& e : entries)
            words.insert(words.end(), {0x18, kBlockType, 1, 0, e.state, 0});
        for (size_t i = 0; i < entries.size(); ++i) {
            // Byte position of entry i: the header is four words, so entry 0 starts at 16 and
            // entry 1 at (4 + 6) * 4 = 40.
            const size_t base = (first + i * 6) * 4;
            if (!entries[i].rules.empty()) {
                // Rules are a plain list of names, one word each, while the defaults below are
                // five-word records.
                Link(words, base + 0x0C, entries[i].rules.size());
                words.insert(words.end(), entries[i].rules.begin(), entries[i].rules.end());
            }
            AppendSetEntries(words, base + 0x14, entries[i].defaults);
        }
        Seal(words);
        // The pointer is taken after the last insert, since a growing vector moves its words.
        return reinterpret_cast<const Module::SettingsArgs*>(words.data());
    }

    // A ghost object; with a web-rush block of the priority when asked.
    GameObjHandle MakeGhost(uint32_t name, const BXVector3& pos, uint32_t priority = kNone)
    {
        // Without a priority the object carries no web-rush block at all, which suits tests that
        // look just at the offer.
        if (priority == kNone)
            return Target(kGhostPackage, {}, pos, name, GAMEOBJ_BASE);
        WebRushRig::Ghost block;
        block.Set(P::kPriority, priority);
        return Target(kGhostPackage, {Words(block)}, pos, name, GAMEOBJ_BASE);
    }

    // Ghosts 0x100 + i behind the camera (never forced).
    std::vector<GameObjHandle> Ghosts(uint32_t count)
    {
        // At z = -20 the ghosts have a negative depth on screen. Ghost i is named 0x100 + i, so
        // the index in the returned list matches the name used in a set.
        std::vector<GameObjHandle> ghosts;
        for (uint32_t i = 0; i < count; ++i)
            ghosts.push_back(MakeGhost(0x100 + i, {static_cast<float>(i), 0.0f, -20.0f}));
        return ghosts;
    }

    // --- Running ----------------------------------------------------------------------------

    FixtureBoss& MakeBoss()
    {
        // Kept in the fixture so that Run can drive the boss and TearDown can end it, even if an
        // assertion leaves the test early.
        mpBoss = Object("FixtureBoss");
        Instance(mpBoss)->Constructor();
        Instance(mpBoss)->Init();
        return *static_cast<FixtureBoss*>(Instance(mpBoss)->GetLogic());
    }

    // Brings the module to a running phase: settings are loaded before it goes on its layer, and a
    // zero-length frame passes before the phase is set. The true given to SetState asks for rules
    // on every frame, so zero-length frames are enough in the tests.
    Module& Start(const Module::SettingsArgs* settings, uint32_t state = 0)
    {
        FixtureBoss& boss = MakeBoss();
        EXPECT_TRUE(boss.mGhosts.SetParams(settings));
        boss.SetNextModule(&boss.mGhosts, kGhostsLayer);
        Frame(mpBoss, 0.0f);
        boss.mGhosts.SetState(state, true);
        return boss.mGhosts;
    }

    // A frame of the boss, then its after-physics work.
    void Run()
    {
        // No time passes here; the test about the slower rate calls Evaluate with its own times.
        Frame(mpBoss, 0.0f);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
    }

    // Copies the offer in the module's order, so comparing the lists checks order as well as
    // content.
    static std::vector<GameObjHandle> Active(const Module& module)
    {
        std::vector<GameObjHandle> active;
        for (uint32_t i = 0; i < module.GetActiveCount(); ++i)
            active.push_back(module.GetActive(i));
        return active;
    }

    size_t Switches(GameObjHandle object, unsigned int mode) const
    {
        size_t count = 0;
        // The log is not cleared within a test, so a count covers everything since SetUp,
        // including earlier phases.
        for (const auto& [handle, how] : mSwitches)
            count += handle == object && how == mode;
        return count;
    }

    std::map<uint32_t, ResourceHandle> mNamedResources;
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mSettingsWords;
    std::vector<std::pair<GameObjHandle, unsigned int>> mSwitches;
    APIGameObj mGameObj{};
    APIGameObj* mpPreviousGameObj = nullptr;
    GOGameObj* mpBoss = nullptr;
};

constexpr unsigned int kOn = GLAPIGameObj::kActivateOn;
constexpr unsigned int kOff = 0;

TEST_F(Boss_GhostsMgrModuleTest, DefaultsOnlyWhenNoRulePasses)
{
    const auto ghosts = Ghosts(2);
    // The rule passes within 5 units, so hero x = 100 fails it and x = 3 passes.
    const uint32_t near = Criteria(Module::RULE_ALL, {{Module::CRITERIA_NEAR, kNone, 5.0f}});
    const struct {
        float heroX;
        std::vector<uint32_t> ruleSets;
        std::vector<GameObjHandle> offered;
    } cases[] = {
        {100.0f, {GhostSet({{0x101, kNone}})}, {ghosts[0]}},
        {3.0f, {GhostSet({{0x101, kNone}})}, {ghosts[1]}},
        // A passing rule without sets hides the defaults.
        {3.0f, {}, {}},
    };
    for (const auto& c : cases) {
        HeroAt({c.heroX, 0.0f, 0.0f});
        Module& module = Start(Settings({{0, {Rule(near, c.ruleSets)}, {GhostSet({{0x100, kNone}})}}}));
        Run();
        Run();
        EXPECT_EQ(Active(module), c.offered) << c.heroX;
        // The next case builds its own boss; clearing the pointer keeps TearDown from ending this
        // one again.
        Instance(mpBoss)->Terminate();
        mpBoss = nullptr;
    }
}

TEST_F(Boss_GhostsMgrModuleTest, TheFirstFiveInSetAndGhostOrderWin)
{
    // Sets of four and three ghosts: the limit of five takes the whole first set and one ghost of
    // the second.
    const auto ghosts = Ghosts(7);
    Module& module = Start(Settings({{0,
                                      {},
                                      {GhostSet({{0x100, kNone}, {0x101, kNone}, {0x102, kNone}, {0x103, kNone}}),
                                       GhostSet({{0x104, kNone}, {0x105, kNone}, {0x106, kNone}})}}}));
    Run();
    Run();
    EXPECT_EQ(Active(module), (std::vector<GameObjHandle>{ghosts[0], ghosts[1], ghosts[2], ghosts[3], ghosts[4]}));
    // A ghost beyond the limit must not be switched on even for a moment, which the list alone
    // would not show.
    EXPECT_EQ(Switches(ghosts[5], kOn), 0u);
}

TEST_F(Boss_GhostsMgrModuleTest, AGhostIsSwitchedOnOnceAndOffOnceAsTheOfferChanges)
{
    // Ghost 1 is in both the defaults and the rule's set, so it stays offered when the hero's move
    // swaps one for the other.
    const auto ghosts = Ghosts(3);
    const uint32_t near = Criteria(Module::RULE_ALL, {{Module::CRITERIA_NEAR, kNone, 5.0f}});
    HeroAt({100.0f, 0.0f, 0.0f});
    Module& module = Start(Settings({{0,
                                      {Rule(near, {GhostSet({{0x101, kNone}, {0x102, kNone}})})},
                                      {GhostSet({{0x100, kNone}, {0x101, kNone}})}}}));
    Run();
    Run();
    // More runs with an unchanged offer, so switching on again per frame would show up in the
    // counts below.
    Run();
    EXPECT_EQ(Active(module), (std::vector<GameObjHandle>{ghosts[0], ghosts[1]}));
    HeroAt({1.0f, 0.0f, 0.0f});
    Run();
    Run();
    // Ghosts 0 and 1 give way to ghosts 1 and 2: 0 goes off, 2 comes on and 1 must see neither
    // call.
    EXPECT_EQ(Active(module), (std::vector<GameObjHandle>{ghosts[1], ghosts[2]}));
    EXPECT_EQ(Switches(ghosts[0], kOn), 1u);
    EXPECT_EQ(Switches(ghosts[0], kOff), 1u);
    EXPECT_EQ(Switches(ghosts[1], kOn), 1u);
    EXPECT_EQ(Switches(ghosts[1], kOff), 0u);
    EXPECT_EQ(Switches(ghosts[2], kOn), 1u);

    // Leaving the phase switches every offered ghost off.
    module.SetState(Module::kNoIndex, true);
    Run();
    EXPECT_TRUE(Active(module).empty());
    EXPECT_EQ(Switches(ghosts[1], kOff), 1u);
    EXPECT_EQ(Switches(ghosts[2], kOff), 1u);
}

TEST_F(Boss_GhostsMgrModuleTest, AGhostOfABrokenBossPartIsSkipped)
{
    const auto ghosts = Ghosts(2);
    // The set entry names the part by 0x5EA7 while BrokenParts holds handles, so the test also
    // covers finding the object by name.
    const GameObjHandle weakSpot = Plain(0x5EA7, GAMEOBJ_3DOBJ);
    Module& module = Start(Settings({{0, {}, {GhostSet({{0x100, 0x5EA7}, {0x101, kNone}})}}}));
    Run();
    Run();
    EXPECT_EQ(Active(module), (std::vector<GameObjHandle>{ghosts[0], ghosts[1]}));
    BrokenParts().insert(weakSpot);
    // The condition is read again on this run, so a part that breaks during a phase takes its
    // ghost out without a phase change.
    Run();
    EXPECT_EQ(Active(module), (std::vector<GameObjHandle>{ghosts[1]}));
    EXPECT_EQ(Switches(ghosts[0], kOff), 1u);
}

TEST_F(Boss_GhostsMgrModuleTest, AGhostInPlainViewWidensTheTapZoneWhileOffered)
{
    // In front of the camera at the origin, with its web-rush priority.
    const GameObjHandle visible = MakeGhost(0x200, {0.0f, 0.0f, 20.0f}, 7);
    // The default for the second half: it lies behind the camera, so it is offered without being
    // forced.
    const auto hidden = Ghosts(1);
    const uint32_t near = Criteria(Module::RULE_ALL, {{Module::CRITERIA_NEAR, kNone, 5.0f}});
    HeroAt({1.0f, 0.0f, 0.0f});
    Module& module = Start(Settings({{0, {Rule(near, {GhostSet({{0x200, kNone}})})}, {GhostSet({{0x100, kNone}})}}}));
    Run();
    Run();
    ASSERT_EQ(Active(module), (std::vector<GameObjHandle>{visible}));
    EXPECT_TRUE(module.IsForced());
    // The zone now spans the screen from 0 to 1, and the minimum priority is the forced ghost's
    // own 7.
    EXPECT_EQ(WGM::smuiMinTapGhostPriority, 7u);
    EXPECT_EQ(WGM::smfCenterTapZoneWidth, 1.0f);
    EXPECT_EQ(WGM::smfCenterTapZoneMinX, 0.0f);
    EXPECT_EQ(WGM::smfCenterTapZoneMaxY, 1.0f);
    ASSERT_FALSE(mRays.empty());
    // The last ray is the one from the ghost check; it has to ignore the hero, who could stand in
    // the line of sight.
    EXPECT_EQ(mRays.back().radius, Module::kfForceRayRadius);
    EXPECT_EQ(mRays.back().objectMask, Module::kForceRayObjectMask);
    EXPECT_EQ(mRays.back().environmentMask, Module::kForceRayMapMask);
    EXPECT_EQ(mRays.back().objectExclusionMask, Module::kForceRayExclusionMask);
    EXPECT_EQ(mRays.back().ignoredObject, mhHero);

    // The next offer without it puts the small centre zones back.
    HeroAt({100.0f, 0.0f, 0.0f});
    Run();
    ASSERT_EQ(Active(module), (std::vector<GameObjHandle>{hidden[0]}));
    EXPECT_FALSE(module.IsForced());
    EXPECT_EQ(WGM::smuiMinTapGhostPriority, 0u);
    // Back to zones 0.1 high around the centre, from 0.45 to 0.55; the width is divided by the
    // aspect ratio.
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneWidth, 0.1f / kAspect);
    EXPECT_FLOAT_EQ(WGM::smfCenterZoneHeight, 0.1f);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneMinY, 0.45f);
    EXPECT_FLOAT_EQ(WGM::smfCenterZoneMaxY, 0.55f);
}

TEST_F(Boss_GhostsMgrModuleTest, AWallOrTheScreenEdgeKeepsTheGhostUnforced)
{
    // A wall between z = 9 and 10 in front of a centred ghost, a ghost at screen x = 1.25, and one
    // behind the camera that projects to the centre with a negative depth.
    const struct {
        BXVector3 ghost;
        bool wall;
    } cases[] = {
        {{0.0f, 0.0f, 20.0f}, true},
        {{30.0f, 0.0f, 20.0f}, false},
        {{0.0f, 0.0f, -20.0f}, false},
    };
    uint32_t name = 0x300;
    for (const auto& c : cases) {
        // The wall of the first case would otherwise stay up and hide the ghosts of the next ones.
        mBoxes.clear();
        if (c.wall)
            mBoxes.push_back({{-5.0f, -5.0f, 9.0f}, {5.0f, 5.0f, 10.0f}});
        const GameObjHandle ghost = MakeGhost(name, c.ghost, 3);
        Module& module = Start(Settings({{0, {}, {GhostSet({{name, kNone}})}}}));
        Run();
        Run();
        // Being hidden or off screen just prevents forcing; the ghost is still offered.
        EXPECT_EQ(Active(module), (std::vector<GameObjHandle>{ghost}));
        EXPECT_FALSE(module.IsForced()) << name;
        // Right edge of the small zone: the centre plus half of 0.1 / kAspect.
        EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneMaxX, 0.5f + 0.05f / kAspect) << name;
        Instance(mpBoss)->Terminate();
        mpBoss = nullptr;
        // Ghosts of earlier cases still exist, so a fresh name makes the set point at the new one.
        ++name;
    }
}

TEST_F(Boss_GhostsMgrModuleTest, Criteria)
{
    // At the origin, so the hero's position is also the offset from it. The first row shows that
    // height does not count for distance: (4, 100, 0) is 4 away. In the second, (3, 4.01) is just
    // over 5. The direction rows compare components of the unit offset: z for front, y for up, x
    // for side.
    const GameObjHandle reference = Plain(0xAEF, GAMEOBJ_3DOBJ, {0.0f, 0.0f, 0.0f});
    // A signal for this object must not satisfy a criterion that names the reference.
    const GameObjHandle other = Plain(0xAE0, GAMEOBJ_3DOBJ);
    const struct {
        uint32_t type;
        float value;
        BXVector3 hero;
        bool signal;
        GameObjHandle signalObject;
        bool passes;
    } cases[] = {
        {Module::CRITERIA_NEAR, 5.0f, {4.0f, 100.0f, 0.0f}, false, kNoGameObjHandle, true},
        {Module::CRITERIA_NEAR, 5.0f, {3.0f, 0.0f, 4.01f}, false, kNoGameObjHandle, false},
        {Module::CRITERIA_FAR, 5.0f, {3.0f, 0.0f, 4.01f}, false, kNoGameObjHandle, true},
        {Module::CRITERIA_FRONT_MIN, 0.5f, {0.0f, 0.0f, 3.0f}, false, kNoGameObjHandle, true},
        {Module::CRITERIA_FRONT_MIN, 0.5f, {0.0f, 0.0f, -3.0f}, false, kNoGameObjHandle, false},
        {Module::CRITERIA_FRONT_MAX, 0.5f, {0.0f, 0.0f, -3.0f}, false, kNoGameObjHandle, true},
        {Module::CRITERIA_UP_MIN, 0.9f, {0.0f, 10.0f, 0.0f}, false, kNoGameObjHandle, true},
        {Module::CRITERIA_SIDE_MAX, -0.9f, {-2.0f, 0.0f, 0.0f}, false, kNoGameObjHandle, true},
        {Module::CRITERIA_SIDE_EQUAL, 1.0f, {2.0f, 0.0f, 0.0f}, false, kNoGameObjHandle, true},
        // A hero on the reference point looks straight ahead.
        {Module::CRITERIA_FRONT_EQUAL, 1.0f, {0.0f, 0.0f, 0.0f}, false, kNoGameObjHandle, true},
        {Module::CRITERIA_WEBRUSH_ON, 0.0f, {}, true, reference, true},
        {Module::CRITERIA_WEBRUSH_ON, 0.0f, {}, true, other, false},
        {Module::CRITERIA_WEBRUSH_ON, 0.0f, {}, false, kNoGameObjHandle, false},
        {Module::CRITERIA_WEBRUSH_OFF, 0.0f, {}, false, kNoGameObjHandle, true},
        {Module::CRITERIA_WEBRUSH_OFF, 0.0f, {}, true, reference, false},
        {13, 0.0f, {}, false, kNoGameObjHandle, false},
    };
    const auto ghosts = Ghosts(2);
    for (const auto& c : cases) {
        const uint32_t criteria = Criteria(Module::RULE_ALL, {{c.type, 0xAEF, c.value}});
        HeroAt(c.hero);
        Module& module =
            Start(Settings({{0, {Rule(criteria, {GhostSet({{0x101, kNone}})})}, {GhostSet({{0x100, kNone}})}}}));
        // The message takes a pointer to a handle that may be changed, and the case table is
        // const, so a copy is passed.
        GameObjHandle signalObject = c.signalObject;
        if (c.signal)
            module.HandleMessage(Module::kMsgWebRushSignalOn, &signalObject);
        Run();
        Run();
        // Ghost 1 belongs to the rule and ghost 0 to the defaults, so the offer tells whether the
        // criterion passed. Type 13 fails like an unmet criterion.
        EXPECT_EQ(Active(module), (std::vector<GameObjHandle>{ghosts[c.passes ? 1 : 0]}))
            << "type " << c.type << " value " << c.value;
        module.HandleMessage(Module::kMsgWebRushSignalOff, nullptr);
        Instance(mpBoss)->Terminate();
        mpBoss = nullptr;
    }
}

TEST_F(Boss_GhostsMgrModuleTest, RuleModes)
{
    const auto ghosts = Ghosts(2);
    // Passes because no web-rush signal is raised in this test.
    const Criterion yes{Module::CRITERIA_WEBRUSH_OFF, kNone, 0.0f};
    // Fails because SetUp leaves the hero 10 units from the origin, far short of 1000.
    const Criterion no{Module::CRITERIA_FAR, kNone, 1000.0f};
    const struct {
        uint32_t mode;
        std::vector<Criterion> criteria;
        bool passes;
    } cases[] = {
        {Module::RULE_ALL, {yes, no}, false},
        {Module::RULE_ALL, {yes, yes}, true},
        {Module::RULE_ANY, {no, yes}, true},
        {Module::RULE_ANY, {no, no}, false},
        {Module::RULE_NONE, {no, no}, true},
        {Module::RULE_NONE, {no, yes}, false},
        {3, {yes}, false},
    };
    // The last row has a mode outside the three: the rule fails although its one criterion passes.
    for (const auto& c : cases) {
        Module& module = Start(Settings(
            {{0, {Rule(Criteria(c.mode, c.criteria), {GhostSet({{0x101, kNone}})})}, {GhostSet({{0x100, kNone}})}}}));
        Run();
        Run();
        EXPECT_EQ(Active(module), (std::vector<GameObjHandle>{ghosts[c.passes ? 1 : 0]})) << "mode " << c.mode;
        Instance(mpBoss)->Terminate();
        mpBoss = nullptr;
    }
}

TEST_F(Boss_GhostsMgrModuleTest, AMissingRuleResourcePassesEmptyAndHidesTheRest)
{
    const auto ghosts = Ghosts(2);
    // A rule that would pass and offer ghost 1 if the search ever got to it.
    const uint32_t always = Criteria(Module::RULE_ALL, {{Module::CRITERIA_WEBRUSH_OFF, kNone, 0.0f}});
    // A missing criteria block leaves a rule that always passes too.
    const uint32_t missing = 0x0DDBA11;
    Module& module =
        Start(Settings({{0, {missing, Rule(always, {GhostSet({{0x101, kNone}})})}, {GhostSet({{0x100, kNone}})}},
                        {1, {Rule(missing, {GhostSet({{0x101, kNone}})})}, {}}}));
    Run();
    Run();
    // The rule that cannot be found counts as passed and has no sets, so the search ends there:
    // neither the second rule nor the default is offered.
    EXPECT_TRUE(Active(module).empty());
    module.SetState(1, true);
    Run();
    // Here the rule is found and just its criteria block is not, so its set is offered.
    EXPECT_EQ(Active(module), (std::vector<GameObjHandle>{ghosts[1]}));
}

TEST_F(Boss_GhostsMgrModuleTest, UnusableSettingsAreRefused)
{
    // Ghost 0x100 exists, so the set built next is usable and a refusal comes from the other part
    // of the settings.
    Ghosts(1);
    const uint32_t set = GhostSet({{0x100, kNone}});
    const uint32_t empty = GhostSet({});
    const uint32_t noCriteria = Criteria(Module::RULE_ALL, {});
    // An unknown default set is refused, unlike an unknown rule, which the test above loads. Two
    // cases pair a bad rule with a good default set: one bad part refuses the whole settings.
    const struct {
        const char* what;
        std::vector<StateEntry> entries;
    } cases[] = {
        {"no entries", {}},
        {"missing default set", {{0, {}, {0x0DDBA11}}}},
        {"set without ghosts", {{0, {}, {empty}}}},
        {"rule set without ghosts", {{0, {Rule(kNone, {empty})}, {set}}}},
        {"criteria block without criteria", {{0, {Rule(noCriteria, {set})}, {set}}}},
    };
    // One boss serves all cases, since refused settings are not run.
    FixtureBoss& boss = MakeBoss();
    EXPECT_FALSE(boss.mGhosts.SetParams(nullptr));
    for (const auto& c : cases)
        EXPECT_FALSE(boss.mGhosts.SetParams(Settings(c.entries))) << c.what;
}

TEST_F(Boss_GhostsMgrModuleTest, PhasesOutsideTheLoadedOnesOfferNothing)
{
    const auto ghosts = Ghosts(2);
    // One entry for phase 7, one for a phase the table cannot hold.
    Module& module =
        Start(Settings({{7, {}, {GhostSet({{0x100, kNone}})}}, {12, {}, {GhostSet({{0x101, kNone}})}}}), 7);
    // Start expected the settings to load, so an entry for phase 12 is passed over rather than
    // refused.
    Run();
    Run();
    EXPECT_EQ(Active(module), (std::vector<GameObjHandle>{ghosts[0]}));
    module.SetState(3, true);
    // Phase 3 has no entry; the offer empties instead of keeping phase 7's ghost.
    Run();
    EXPECT_TRUE(Active(module).empty());
    module.SetState(12, true);
    Run();
    EXPECT_TRUE(Active(module).empty());
    // The entry for phase 12 must not have landed in another phase's place either.
    EXPECT_EQ(Switches(ghosts[1], kOn), 0u);
}

TEST_F(Boss_GhostsMgrModuleTest, WithoutTheEveryFrameFlagRulesRunFiveTimesASecond)
{
    const auto ghosts = Ghosts(1);
    Module& module = Start(Settings({{0, {}, {GhostSet({{0x100, kNone}})}}}));
    // Replaces the flag from Start before any frame has run in the phase, so nothing has been
    // offered yet.
    module.SetState(0, false);
    Run();
    module.Evaluate(0.15f);
    EXPECT_TRUE(Active(module).empty());
    // 0.15 + 0.06 = 0.21 s, past the fifth of a second between two rule checks; 0.15 alone was
    // short of it.
    module.Evaluate(0.06f);
    EXPECT_EQ(Active(module), (std::vector<GameObjHandle>{ghosts[0]}));
}

TEST_F(Boss_GhostsMgrModuleTest, TheOffsetComesFromTheGhostBlockAndTheCue)
{
    constexpr uint32_t kCue = 0xC0E;
    constexpr ResourceHandle kAnim = 0xA1;
    // The offset is found in steps: the ghost block names the cue, the cue lists the animation and
    // the animation's first frame gives (0, 2, 0).
    mCueAnims[kCue] = {kAnim};
    mFirstFrames[kAnim] = BXVector3(0.0f, 2.0f, 0.0f);
    WebRushRig::Ghost block;
    block.Set(P::kPriority, 4).Set(P::kAnimCueCRC, kCue);
    // Off screen by itself, on screen once lifted by the cue's offset.
    const GameObjHandle ghost = Target(kGhostPackage, {Words(block)}, {0.0f, -12.0f, 10.0f}, 0x400, GAMEOBJ_BASE);
    // At y = -12 and depth 10 the screen height is 0.5 + 0.6 = 1.1, off the bottom. Lifted by 2 it
    // is exactly 1.0, so the edge itself counts as on screen.
    Module& module = Start(Settings({{0, {}, {GhostSet({{0x400, kNone}})}}}));
    Run();
    Run();
    ASSERT_EQ(Active(module), (std::vector<GameObjHandle>{ghost}));
    EXPECT_TRUE(module.IsForced());
    // Read from the loaded default set of phase 0, where the module keeps the priority and offset
    // of each ghost.
    const Module::GhostInfo& info = module.GetStateSet(0).mpDefaults[0].mpGhosts[0];
    EXPECT_EQ(info.muiPriority, 4u);
    EXPECT_EQ(info.mOffset.y, 2.0f);
}

} // namespace

} // namespace Boss_GhostsMgrModuleTest_cpp
