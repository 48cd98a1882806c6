#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <new>

#include "../../NPC/EnemyFightRig.h"
#include "../../../Common/Util/EffectCopies.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/TauntManager.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlot.h"
#include "Gamelogic/BaseGameplay/BT/BTBaseGameplayFactory.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace EnemyCombatModuleTest_cpp {

namespace {

constexpr uint32_t kMeleeLeafType = 0x345607DB;
constexpr uint32_t kLeafLabel = 0x0C;

// The test attack kind: notes when the attack layer switches it on and off.
class TestAttackModule : public AttackModule {
public:
    explicit TestAttackModule(Enums::EnemyCombatModule_e kind) : AttackModule(0, kind, 1) { ++suiLive; }
    ~TestAttackModule() override { --suiLive; }

    void InitData(const BaseArgs* args) override
    {
        muiLabel = args != nullptr ? args->ReadField<uint32_t>(kLeafLabel, 0) : 0;
    }
    void Activate(LogicModuleEnabled_MsgData&) override { Note("128 "); }
    void Deactivate(LogicModuleDisabled_MsgData&) override { Note("129 "); }

    bool HandleAnimEvent(AnimEvent_MsgData* event) override
    {
        mEvents.push_back("event " + EnemyRig::Hex(event->muiId));
        return event->muiId == muiHandledEvent;
    }
    bool HandlePostAnimEvent(AnimEvent_MsgData* event) override
    {
        mEvents.push_back("post " + EnemyRig::Hex(event->muiId));
        return true;
    }

    std::string Label() const { return std::string(1, static_cast<char>(muiLabel)); }
    // Nothing is noted once the rig is gone (modules leave with their enemy).
    void Note(const char* what) const
    {
        if (EnemyRig::Rig() != nullptr)
            EnemyRig::Rig()->Note(what + Label());
    }
    void SetRestart(bool restart) { mbRestart = restart; }

    uint32_t muiLabel = 0;
    uint32_t muiHandledEvent = 0;
    std::vector<std::string> mEvents;
    static inline uint32_t suiLive = 0;
};

// An enemy whose melee leaves get the test kind.
class CombatEnemy : public FixtureEnemy {
public:
    explicit CombatEnemy(const BaseArgs* args) : FixtureEnemy(args) {}

    void AddAttackModule(AttackBehaviorSetupInfo& info) override
    {
        if (info.meKind != Enums::ENEMYCOMBATMODULE_MELEE_ATTACK) {
            BaseEnemy::AddAttackModule(info);
            return;
        }
        if (maAttackModules.IsFull())
            return;
        void* block = AllocUtil::MemAlloc(sizeof(TestAttackModule), kAttackModuleTag, MEMALLOCTYPE_OBJECT);
        auto* module = new (block) TestAttackModule(info.meKind);
        maAttackModules.PushBack(module);
        module->RegisterOwner(&mCombat, this, mhSelf);
        info.mpModule = module;
    }
};

class EnemyCombatModuleTest : public EnemyFightRig {
protected:
    static constexpr uint32_t kTreeId = 0x7EE1;
    static constexpr uint32_t kSwitchName = 0x5A11;
    static constexpr uint32_t kTauntActionId = 0x7A07;
    static constexpr float kfTauntDelay = 2.0f;

    static EnemyCombatModuleTest*& Current()
    {
        static EnemyCombatModuleTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        EnemyFightRig::SetUp();
        Current() = this;
        TestLogicClasses::Add("CombatEnemy", &GLInstanciate<CombatEnemy>);
        mpRigResource = gpAPIResource;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t name) -> ResourceHandle {
            if (type == CM_RESOURCE_PARAM_TREE)
                return name == kTreeId ? name : kNoResourceHandle;
            if (type == CM_RESOURCE_ANIMATION_CUE)
                return name;
            return Current()->mpRigResource->FindResourceFromCRC(type, name);
        };
        mResource.GetParamTree = [](ResourceHandle) -> const void* { return Current()->mNodes.data(); };
        gpAPIResource = &mResource;
        TauntManager::smuiAvailableTokens = TauntManager::kTokenCount;

        // A sequence of two melee leaves, A then B.
        mNodes.resize(3, RZParamTreeNode{});
        Node(0, Block(BTBaseGameplayFactory::kTypeSequence, {}), 2, 1);
        Node(1, Block(kMeleeLeafType, {'A'}), 0, 0);
        Node(2, Block(kMeleeLeafType, {'B'}), 0, 0);
        mpSetup = Keep(Block(kPlainType, {kTreeId, kSwitchName}));
        mpParams = Keep(ParamsBlock());
        AddEnemyPackage();
    }

    void TearDown() override
    {
        gpAPIResource = mpRigResource;
        PlayerData::smHeroPos = BXMatrix4();
        TauntManager::smuiAvailableTokens = TauntManager::kTokenCount;
        Current() = nullptr;
        EnemyFightRig::TearDown();
    }

    const BaseArgs* Keep(const Bytes& bytes)
    {
        mBlocks.push_back(bytes);
        return reinterpret_cast<const BaseArgs*>(mBlocks.back().data());
    }

    void Node(size_t i, const Bytes& block, uint32_t childCount, size_t firstChild)
    {
        mNodes[i].mpParams = Keep(block);
        mNodes[i].muiChildCount = childCount;
        mNodes[i].mpFirstChild = childCount != 0 ? &mNodes[firstChild] : nullptr;
    }

    // Taunt delays (unreachable min/max, ordinary min/max), then the taunt
    // list: one action at the listener.
    static Bytes ParamsBlock()
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.F32(kfTauntDelay).F32(kfTauntDelay).F32(kfTauntDelay).F32(kfTauntDelay);
        const uint32_t list = w.Pos();
        w.U16(0).U16(0);
        w.PatchU16(list, static_cast<uint16_t>(w.Pos() - list));
        w.PatchU16(list + 2, 1);
        w.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(kListenerName);
        const uint32_t action = w.Pos();
        w.U16(0).U16(0);
        w.PatchU16(action, static_cast<uint16_t>(w.Pos() - action));
        w.U32(romwriter::ArgsRecordWriter::kHeaderSize).U32(kTauntActionId).U32(1);
        return w.Build();
    }

    // An enemy with the combat set-up, its tree built.
    GOGameObj* ReadyCombatEnemy()
    {
        GOGameObj* object = Place({}, {}, "CombatEnemy");
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        AsEnemy(object, [this](FixtureEnemy& e) {
            e.mCombat.SetParams(mpSetup, mpParams);
            e.mCombat.Reset();
        });
        TakeLog();
        TakeLogicLog();
        return object;
    }

    // The pending changes, the post-logic pass, and the changes it asked for.
    static void Think(GOGameObj* object, float dt)
    {
        GLLogicInstance* instance = Instance(object);
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->HandleStateTransition();
        instance->UpdatePostLogicState(dt);
        instance->HandleStateTransition();
        GLLogicMgrBC::PopLogicInstance();
    }

    // The pending changes only.
    static void Transitions(GOGameObj* object)
    {
        GLLogicInstance* instance = Instance(object);
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->HandleStateTransition();
        GLLogicMgrBC::PopLogicInstance();
    }

    static void EnterCombat(GOGameObj* object)
    {
        AsEnemy(object, [](FixtureEnemy& e) { e.SetNextModule(&e.mCombat, BaseEnemy::kLayerBehavior); });
        Think(object, 0.0f);
    }

    static void LeaveCombat(GOGameObj* object)
    {
        AsEnemy(object, [](FixtureEnemy& e) { e.SetNextModule(nullptr, BaseEnemy::kLayerBehavior); });
        Think(object, 0.0f);
    }

    // The attack layer's switches noted since the last call.
    std::vector<std::string> Switches()
    {
        std::vector<std::string> switches;
        for (const std::string& line : TakeLog())
            if (line.rfind("128 ", 0) == 0 || line.rfind("129 ", 0) == 0)
                switches.push_back(line);
        return switches;
    }

    static TestAttackModule* Attack(GOGameObj* object, uint32_t index)
    {
        return static_cast<TestAttackModule*>(Enemy(object)->maAttackModules[index]);
    }

    static void FireTimer(GOGameObj* object, uint32_t handle, uint32_t id)
    {
        GOTimer::Message message{handle, id, kfTauntDelay, 0, 0};
        Send(object, GOTimer::kMsgTimerFired, &message);
    }

    // A level 3D object named for the weapon look-ups (without the loaded
    // data a copy needs).
    GOGameObj* WeaponObject(uint32_t name)
    {
        GOGameObj* weapon = new GO3dObj(name);
        weapon->GetHandle();
        weapon->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(weapon);
        mGameObjMgr->SetObjectHandle(GAMEOBJ_3DOBJ, name, weapon->GetHandle());
        return weapon;
    }

    APIResource mResource{};
    APIResource* mpRigResource = nullptr;
    std::vector<RZParamTreeNode> mNodes;
    std::deque<Bytes> mBlocks;
    const BaseArgs* mpSetup = nullptr;
    const BaseArgs* mpParams = nullptr;
    // A combat slot given by hand; it outlives the enemies that point at it.
    CombatSlot mSlot;
};

TEST_F(EnemyCombatModuleTest, TheTreeRunsItsLeavesOneAfterTheOtherOnTheAttackLayer)
{
    const uint32_t before = TestAttackModule::suiLive;
    GOGameObj* object = ReadyCombatEnemy();
    FixtureEnemy& enemy = *Enemy(object);
    // Two leaves of one kind: two modules.
    ASSERT_EQ(enemy.GetAttackModuleCount(), 2u);
    EXPECT_EQ(TestAttackModule::suiLive, before + 2);
    TestAttackModule* a = Attack(object, 0);
    TestAttackModule* b = Attack(object, 1);
    EXPECT_EQ(a->Label(), "A");
    EXPECT_EQ(b->Label(), "B");

    EnterCombat(object);
    EXPECT_EQ(Switches(), (std::vector<std::string>{"128 A"}));
    EXPECT_EQ(enemy.mCombat.GetCurrentAttack(), a);

    // A stopped tree is not evaluated, even with its behaviour complete.
    a->CompleteBehavior();
    a->StopThinking();
    for (int frame = 0; frame < 3; ++frame)
        Think(object, BaseEnemy::kfTreeInterval);
    EXPECT_TRUE(Switches().empty());
    EXPECT_EQ(enemy.mCombat.GetCurrentAttack(), a);

    // Started again: the leaf succeeds and the next one replaces it, off then on.
    a->StartThinking();
    Think(object, 0.0f);
    EXPECT_EQ(Switches(), (std::vector<std::string>{"129 A", "128 B"}));
    EXPECT_EQ(enemy.mCombat.GetCurrentAttack(), b);

    // A failure of the tree empties the layer.
    Send(object, BehaviorTreeModule::kMsgDropBehavior, &enemy.mCombat.GetBrain());
    Think(object, 0.0f);
    EXPECT_EQ(Switches(), (std::vector<std::string>{"129 B"}));
    EXPECT_EQ(enemy.mCombat.GetCurrentAttack(), nullptr);
}

TEST_F(EnemyCombatModuleTest, AModuleSelectedAgainWithItsRestartFlagIsEnteredAgain)
{
    GOGameObj* object = ReadyCombatEnemy();
    FixtureEnemy& enemy = *Enemy(object);
    EnterCombat(object);
    TestAttackModule* a = Attack(object, 0);
    ASSERT_EQ(Switches(), (std::vector<std::string>{"128 A"}));
    UpdateBehaviorMsgData again{&enemy.mCombat.GetBrain(), UpdateBehaviorMsgData::kNoState, 0, a, nullptr};

    Send(object, BehaviorTreeModule::kMsgUpdateBehavior, &again);
    Think(object, 0.0f);
    EXPECT_TRUE(Switches().empty());

    a->SetRestart(true);
    Send(object, BehaviorTreeModule::kMsgUpdateBehavior, &again);
    Think(object, 0.0f);
    EXPECT_EQ(Switches(), (std::vector<std::string>{"129 A", "128 A"}));
    EXPECT_EQ(enemy.mCombat.GetCurrentAttack(), a);
}

// The switch frees every attack module while one runs: the layer lets it go
// first, so nothing is left pointing at freed memory.
TEST_F(EnemyCombatModuleTest, SwitchingToTheSameTreeDuringAnAttackRebuildsEveryModule)
{
    AddResource(kSwitchName, {Block(kPlainType, {kTreeId, kNone, 0, kNone})});
    const uint32_t before = TestAttackModule::suiLive;
    GOGameObj* object = ReadyCombatEnemy();
    FixtureEnemy& enemy = *Enemy(object);
    EnterCombat(object);
    ASSERT_EQ(Switches(), (std::vector<std::string>{"128 A"}));
    enemy.mCombat.mbTreeSwitched = false;

    Send(object, EnemyCombatModule::kMsgSwitchCombatTree, nullptr);
    EXPECT_EQ(Switches(), (std::vector<std::string>{"129 A"}));
    EXPECT_EQ(enemy.mCombat.GetCurrentAttack(), nullptr);
    EXPECT_EQ(enemy.GetAttackModuleCount(), 2u);
    EXPECT_EQ(TestAttackModule::suiLive, before + 2);
    EXPECT_TRUE(enemy.mCombat.mbTreeSwitched);

    // The new tree runs from its first leaf with the new modules.
    enemy.mCombat.ResetCombatBrain();
    Think(object, 0.0f);
    EXPECT_EQ(Switches(), (std::vector<std::string>{"128 A"}));
    EXPECT_EQ(enemy.mCombat.GetCurrentAttack(), Attack(object, 0));

    // The post-reset's rebuild does the same.
    AsEnemy(object, [](FixtureEnemy& e) { e.PostReset(); });
    EXPECT_EQ(Switches(), (std::vector<std::string>{"129 A"}));
    EXPECT_EQ(enemy.mCombat.GetCurrentAttack(), nullptr);
    EXPECT_FALSE(enemy.mCombat.mbTreeSwitched);
    EXPECT_EQ(TestAttackModule::suiLive, before + 2);
}

TEST_F(EnemyCombatModuleTest, OneTauntTokenIsSharedByTheEnemiesTargetingTheHero)
{
    GOGameObj* first = ReadyCombatEnemy();
    GOGameObj* second = ReadyCombatEnemy();
    for (GOGameObj* object : {first, second}) {
        Enemy(object)->mAIBank.mhTarget = Hero();
        EnterCombat(object);
    }
    EnemyCombatModule& one = Enemy(first)->mCombat;
    EnemyCombatModule& two = Enemy(second)->mCombat;
    EXPECT_TRUE(one.IsTauntTimerRunning());
    EXPECT_TRUE(two.IsTauntTimerRunning());
    TakeLog();

    // The first expiry takes the token and fires the taunt list once.
    FireTimer(first, one.GetTauntTimer(), 0);
    FlushAll();
    EXPECT_TRUE(one.HoldsTauntToken());
    EXPECT_EQ(TauntManager::smuiAvailableTokens, 0u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"list " + Hex(kTauntActionId)}));

    // The second finds none.
    FireTimer(second, two.GetTauntTimer(), 0);
    FlushAll();
    EXPECT_FALSE(two.HoldsTauntToken());
    EXPECT_TRUE(TakeLog().empty());

    // The single-shot timer gives it back.
    FireTimer(first, 0, EnemyCombatModule::kMsgTauntTokenBack);
    FlushAll();
    EXPECT_FALSE(one.HoldsTauntToken());
    EXPECT_EQ(TauntManager::smuiAvailableTokens, 1u);

    // A holder leaving combat gives it back; a late return adds nothing.
    Think(second, 0.0f);
    FireTimer(second, two.GetTauntTimer(), 0);
    FlushAll();
    ASSERT_TRUE(two.HoldsTauntToken());
    LeaveCombat(second);
    FlushAll();
    EXPECT_FALSE(two.HoldsTauntToken());
    EXPECT_EQ(TauntManager::smuiAvailableTokens, 1u);
    Send(second, EnemyCombatModule::kMsgTauntTokenBack, nullptr);
    FireTimer(first, 0, EnemyCombatModule::kMsgTauntTokenBack);
    FlushAll();
    EXPECT_EQ(TauntManager::smuiAvailableTokens, 1u);
}

// A hero standing above the enemy's reach: strictly more than 1.5 higher
// than the enemy's combat slot and in a state melee enemies cannot reach.
TEST_F(EnemyCombatModuleTest, TheUnreachableTauntNeedsTheHeroStrictlyAboveReach)
{
    constexpr uint32_t kHeroOutOfReach = 0x10;
    constexpr float kfLedgeHeight = 1.0f;
    PlayerData::smuiHeroStateFlags = kHeroOutOfReach;
    GOGameObj* object = ReadyCombatEnemy();
    FixtureEnemy& enemy = *Enemy(object);
    enemy.mAIBank.mhTarget = Hero();
    mSlot.mvPosition = BXVector3(0.0f, kfLedgeHeight, 0.0f);
    enemy.mEnemyBank.mpCombatSlot = &mSlot;
    const struct {
        float height;
        bool unreachable;
    } cases[] = {{kfLedgeHeight + 1.5f, false}, {kfLedgeHeight + 1.51f, true}};
    for (const auto& c : cases) {
        PlayerData::smHeroPos.SetTranslation(BXVector3(0.0f, c.height, 0.0f));
        EXPECT_EQ(enemy.mCombat.ShouldDoHeroUnreachableTaunt(), c.unreachable) << c.height;
    }

    // Out of reach and standing at its slot, the timer runs the unreachable
    // taunt: the taunt event, no token. Nothing answers path requests here,
    // so the walk to the slot is ended by hand before the first think.
    AsEnemy(object, [](FixtureEnemy& e) { e.SetNextModule(&e.mCombat, BaseEnemy::kLayerBehavior); });
    Transitions(object);
    enemy.mOwnNavigation.mNavigation.mucState = NavigationHelper::STATE_ARRIVED;
    ASSERT_TRUE(enemy.mOwnNavigation.IsDoneMoving());
    Think(object, 0.0f);
    ASSERT_TRUE(enemy.mCombat.IsTauntTimerRunning());
    FireTimer(object, enemy.mCombat.GetTauntTimer(), 0);
    FlushAll();
    EXPECT_FALSE(enemy.mTaunt.mbSkipTauntAnim);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_TAUNT);
    EXPECT_FALSE(enemy.mCombat.HoldsTauntToken());

    // With a range attack the ordinary taunt runs instead.
    GOGameObj* ranged = ReadyCombatEnemy();
    FixtureEnemy& shooter = *Enemy(ranged);
    shooter.mAIBank.mhTarget = Hero();
    BaseEnemy::AttackBehaviorSetupInfo range{nullptr, Enums::ENEMYCOMBATMODULE_RANGE_ATTACK};
    Send(ranged, BaseEnemy::kMsgAddAttackModule, &range);
    ASSERT_NE(range.mpModule, nullptr);
    EnterCombat(ranged);
    FireTimer(ranged, shooter.mCombat.GetTauntTimer(), 0);
    FlushAll();
    EXPECT_TRUE(shooter.mCombat.HoldsTauntToken());
    EXPECT_TRUE(shooter.mTaunt.mbSkipTauntAnim);
}

// Without a weapon nothing is listed: bone 255 asks for none, and an object
// that cannot be copied leaves no entry behind.
TEST_F(EnemyCombatModuleTest, AWeaponThatIsNotMadeIsNotListed)
{
    constexpr uint32_t kSword = 0x5030;
    constexpr uint8_t kRightHand = 4;
    constexpr GameObjHandle kUntouched = 0x1234;
    GOGameObj* object = ReadyCombatEnemy();
    FixtureEnemy& enemy = *Enemy(object);
    enemy.mauiBones[7] = kRightHand;
    const GameObjHandle sword = WeaponObject(kSword)->GetHandle();

    GameObjHandle none = kUntouched;
    GameObjHandle failed = kUntouched;
    AsEnemy(object, [&](FixtureEnemy& e) {
        e.mCombat.ValidateAndCopyWeapon(kSword, EnemyCombatModule::kNoBone, none);
        e.mCombat.ValidateAndCopyWeapon(kSword, kRightHand, failed);
        e.mCombat.DropWeapon(sword);
    });
    EXPECT_EQ(none, kUntouched);
    EXPECT_EQ(failed, kNoGameObjHandle);
    EXPECT_EQ(enemy.mCombat.GetWeaponCount(), 0u);
    EXPECT_TRUE(enemy.mCombat.TryKillWeapons());
}

// A held weapon follows its bone: the first reading only keeps the bone's
// position, the next ones the move since the previous reading. A weapon on
// the ground is not read.
TEST_F(EnemyCombatModuleTest, HeldWeaponsKeepTheirBonesMoveBetweenReadings)
{
    constexpr uint32_t kSword = 0x5031;
    constexpr uint8_t kRightHand = 4, kLeftHand = 5;
    EffectCopies copies;
    copies.Install();
    GOGameObj* object = ReadyCombatEnemy();
    FixtureEnemy& enemy = *Enemy(object);
    enemy.mauiBones[7] = kLeftHand;
    const GameObjHandle sword = EffectCopies::Template(kSword, GAMEOBJ_3DOBJ);
    GameObjHandle right = kNoGameObjHandle, left = kNoGameObjHandle;
    AsEnemy(object, [&](FixtureEnemy& e) {
        e.mCombat.ValidateAndCopyWeapon(kSword, kRightHand, right);
        e.mCombat.ValidateAndCopyWeapon(kSword, kLeftHand, left);
    });
    ASSERT_EQ(enemy.mCombat.GetWeaponCount(), 2u);

    static BUVector3 sBone;
    API3dObj objects = *gpAPI3dObj;
    API3dObj* saved = gpAPI3dObj;
    objects.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, BUVector3*, BUVector3*, BUVector3*,
                                 BUVector3* position) { *position = sBone + BUVector3(static_cast<float>(bone), 0, 0); };
    gpAPI3dObj = &objects;
    const auto track = [&](const BUVector3& where) {
        sBone = where;
        AsEnemy(object, [](FixtureEnemy& e) { e.mCombat.TrackWeaponVelocities(); });
    };
    using C = EnemyCombatModule;
    const C::WeaponEntry& held = enemy.mCombat.GetWeapon(0);
    const C::WeaponEntry& dropped = enemy.mCombat.GetWeapon(1);
    AsEnemy(object, [&](FixtureEnemy& e) { e.mCombat.DropWeapon(sword); });
    ASSERT_TRUE(held.mbHeld);
    ASSERT_FALSE(dropped.mbHeld);

    track(BUVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(held.mafData[C::kWeaponPosition], 1.0f + kRightHand);
    EXPECT_EQ(held.mafData[C::kWeaponPosition + 2], 3.0f);
    EXPECT_TRUE(std::isinf(held.mafData[C::kWeaponVelocity]));
    track(BUVector3(1.5f, 1.0f, 3.0f));
    EXPECT_FLOAT_EQ(held.mafData[C::kWeaponVelocity], 0.5f);
    EXPECT_FLOAT_EQ(held.mafData[C::kWeaponVelocity + 1], -1.0f);
    EXPECT_FLOAT_EQ(held.mafData[C::kWeaponVelocity + 2], 0.0f);
    for (float value : dropped.mafData)
        EXPECT_TRUE(std::isinf(value));
    gpAPI3dObj = saved;
    copies.Uninstall();
}

// An animation event the module leaves alone is posted back to the object
// once, with the same record; a handled one is not.
TEST_F(EnemyCombatModuleTest, AnUnhandledAnimationEventIsPostedBackOnce)
{
    GOGameObj* object = ReadyCombatEnemy();
    EnterCombat(object);
    ASSERT_EQ(Switches(), (std::vector<std::string>{"128 A"}));
    TestAttackModule* a = Attack(object, 0);
    a->muiHandledEvent = 0x4A4D;
    const auto postedEvents = [this] {
        std::vector<GLPostedMessage*> events;
        for (GLPostedMessage* message : Posted())
            if (message->muiId == BaseEnemyModule::kMsgPostAnimEvent)
                events.push_back(message);
        return events;
    };
    AnimEvent_MsgData event{};
    event.muiAnim = 0x33;
    event.muiId = 0xE7E;
    event.mfTime = 0.5f;
    AsEnemy(object,
            [&](FixtureEnemy&) { EXPECT_EQ(a->HandleMessageWhenActive(BaseEnemyModule::kMsgAnimEvent, &event), 0u); });
    const std::vector<GLPostedMessage*> posted = postedEvents();
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0]->muiLength, sizeof(event));
    EXPECT_EQ(std::memcmp(posted[0]->mpPayload, &event, sizeof(event)), 0);
    EXPECT_EQ(a->mEvents, (std::vector<std::string>{"event 00000E7E"}));
    FlushAll();
    EXPECT_EQ(a->mEvents, (std::vector<std::string>{"event 00000E7E", "post 00000E7E"}));

    event.muiId = a->muiHandledEvent;
    AsEnemy(object,
            [&](FixtureEnemy&) { EXPECT_EQ(a->HandleMessageWhenActive(BaseEnemyModule::kMsgAnimEvent, &event), 1u); });
    EXPECT_TRUE(postedEvents().empty());
}

} // namespace

} // namespace EnemyCombatModuleTest_cpp
