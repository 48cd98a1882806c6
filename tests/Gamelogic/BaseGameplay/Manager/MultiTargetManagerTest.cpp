/*
 * Tests the static table of targets, in which each entry counts its users and leaves when the last
 * one unregisters. The hero's entry is put in by the manager itself, has no users and stays.
 * Register, Unregister and Act send the messages and trigger actions; Listed and Entry read the
 * table, and Released counts the notices that reach the combat table manager. That manager and its
 * token listener are set up first, so that both ends of a release can be observed.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "CombatManagersFixture.h"

namespace MultiTargetManagerTest_cpp {

namespace {

using MTM = MultiTargetManager;

// The bone's number. The constant of the same name in the manager is the index under which this
// number is stored in the player data.
constexpr uint8_t kHeroAimBone = 12;

class MultiTargetManagerTest : public CombatManagersFixture {
protected:
    void SetUp() override
    {
        CombatManagersFixture::SetUp();
        mPayloadSizes[MTM::kMsgTargetReleased] = sizeof(GameObjHandle);
        // Must be set before the manager is built, as its initialisation copies the hero's bone
        // into the first entry.
        PlayerData::smPlayerInfo.mauiBoneIndices[MTM::kHeroAimBone] = kHeroAimBone;
        mpTable = Manager("CombatTableManager");
        mhToken = Recorder("tokens");
        // The listener is added to the combat table manager, and a release must then be posted to
        // it as well.
        CombatTableManager::Listener_MsgData listener{mhToken, CombatTableManager::LISTENER_TOKEN};
        Send(mpTable, CombatTableManager::kMsgAddListener, &listener);
        mpMulti = Manager("MultiTargetManager");
    }

    void Register(GameObjHandle target, AIBaseKnowledgeBank* bank = nullptr, uint8_t bone = 5)
    {
        // The bone goes into the first data byte too, so a test can see that the data is copied
        // along with it. The bank is optional; after a successful registration it names the
        // target.
        MTM::TargetRegistrationInfo info;
        info.mInfo.mhObject = target;
        info.mInfo.muiCentralBone = bone;
        info.mInfo.mauiData[0] = bone;
        info.mpBank = bank;
        Send(mpMulti, MTM::kMsgRegisterTarget, &info);
    }

    void Unregister(GameObjHandle target) { Send(mpMulti, MTM::kMsgUnregisterTarget, &target); }

    static std::vector<GameObjHandle> Listed()
    {
        std::vector<GameObjHandle> handles;
        for (const TargetInfo& info : MTM::mTargets)
            handles.push_back(info.mhObject);
        return handles;
    }

    // Released targets the combat table heard of.
    size_t Released(GameObjHandle target) const
    {
        size_t count = 0;
        // The size is checked before the bytes, so the comparison never reads past a shorter
        // payload. Each match adds 1.
        for (const Message& m : Of(mpTable->GetHandle(), MTM::kMsgTargetReleased))
            count += m.payload.size() == sizeof(target) && std::memcmp(m.payload.data(), &target, sizeof(target)) == 0;
        return count;
    }

    // A named object of the type that describes itself with the bone and
    // data bytes counting up from it.
    GameObjHandle Described(uint32_t nameCrc, GameObjectTypes_e type, uint8_t bone)
    {
        GOGameObj* object = new GOGameObj(nameCrc, type);
        // Called for its effect: the handle is needed below, where the code and the name are tied
        // to the object.
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("TestLogic")->GetHandle());
        object->AddLogicInstance(instance);
        mGameObjMgr->Register(object);
        // Ties the name to the handle, which lets an action find the object by the name in its
        // fields.
        mGameObjMgr->SetObjectHandle(type, nameCrc, object->GetHandle());
        instance->Constructor();
        // The bone is captured by value because the hook outlives this call. Messages other than
        // the request for a description are left alone.
        Logic(object)->mOnMessage = [bone](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id != MTM::kMsgDescribeTarget || data == nullptr)
                return 1;
            auto& description = *static_cast<MTM::TargetDescription_MsgData*>(data);
            // The description must arrive with no bone set, so that an object that doesn't answer
            // can be told from one that does.
            EXPECT_EQ(description.muiBone, TargetInfo::kNoBone);
            description.muiBone = bone;
            for (uint32_t i = 0; i < TargetInfo::kDataSize; ++i)
                description.mauiData[i] = static_cast<uint8_t>(bone + i);
            return 1;
        };
        return object->GetHandle();
    }

    void Act(uint32_t type, std::vector<uint32_t> fields)
    {
        std::vector<uint32_t> words = {0, type, 1};
        words.insert(words.end(), fields.begin(), fields.end());
        // The length can be filled in once the fields are appended: two fields make five words, so
        // 20 bytes.
        words[0] = static_cast<uint32_t>(words.size() * 4);
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words.data());
        Send(mpMulti, TriggerUtil::kMsgDoAction, &context);
    }

    // The reference points at a place in the table, not at a target. A removal can move another
    // entry into that place, so look the entry up again afterwards.
    static const TargetInfo& Entry(GameObjHandle target)
    {
        for (const TargetInfo& info : MTM::mTargets)
            if (info.mhObject == target)
                return info;
        // Static, so the reference stays valid after the failure has been recorded and the test
        // can run on.
        static const TargetInfo none;
        ADD_FAILURE() << "not listed: " << target;
        return none;
    }

    GOGameObj* mpTable = nullptr;
    GOGameObj* mpMulti = nullptr;
    GameObjHandle mhToken = kNoGameObjHandle;
};

TEST_F(MultiTargetManagerTest, InitialisationPutsTheHeroFirstAndRespawnRefreshesIt)
{
    EXPECT_EQ(MTM::smhMyHandle, mpMulti->GetHandle());
    ASSERT_EQ(Listed(), std::vector<GameObjHandle>{mhHero});
    const TargetInfo& hero = MTM::mTargets[0];
    EXPECT_EQ(hero.muiCentralBone, kHeroAimBone);
    EXPECT_EQ(hero.muiUseCount, 0u);
    EXPECT_EQ(hero.muiType, TargetInfo::kDefaultType);
    EXPECT_EQ(hero.mbForceMiss, 0);

    const GameObjHandle newHero = Recorder("newHero");
    PlayerData::smPlayerInfo.mhHero = newHero;
    PlayerData::smPlayerInfo.mauiBoneIndices[MTM::kHeroAimBone] = 3;
    // A respawn reads the hero and his bone afresh and overwrites the first entry in place.
    Send(mpMulti, MTM::kMsgPostRespawn, nullptr);
    EXPECT_EQ(MTM::mTargets[0].mhObject, newHero);
    EXPECT_EQ(MTM::mTargets[0].muiCentralBone, 3);

    // The hero's entry is held by no user: unregistering it changes nothing.
    Unregister(newHero);
    EXPECT_EQ(Listed(), std::vector<GameObjHandle>{newHero});
    EXPECT_EQ(Released(newHero), 0u);

    Instance(mpMulti)->Terminate();
    // The manager under test was built last, so it is the last in the fixture's list and is taken
    // off after being terminated by hand.
    mManagers.pop_back();
    EXPECT_EQ(MTM::smhMyHandle, kNoGameObjHandle);
}

TEST_F(MultiTargetManagerTest, EveryUserMustUnregisterBeforeTheTargetLeavesAndTheTokensHear)
{
    const GameObjHandle a = Recorder("a");
    const GameObjHandle b = Recorder("b");
    AIBaseKnowledgeBank firstUser;
    AIBaseKnowledgeBank secondUser;
    Register(a, &firstUser);
    Register(b);
    // A second registration of the same target adds a user, not an entry, and still fills in the
    // second user's bank.
    Register(a, &secondUser);
    EXPECT_EQ(firstUser.mhTarget, a);
    EXPECT_EQ(secondUser.mhTarget, a);
    EXPECT_EQ(Entry(a).muiUseCount, 2u);
    EXPECT_EQ(Entry(b).muiUseCount, 1u);

    // One of two users leaves: the entry stays and nobody is told.
    Unregister(a);
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{mhHero, a, b}));
    EXPECT_EQ(Released(a), 0u);
    Unregister(a);
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{mhHero, b})) << "the last entry moves in";
    EXPECT_EQ(Released(a), 1u);
    // One post for the one real release; the first unregistration must not have added any.
    ASSERT_EQ(mPosts.size(), 1u);
    EXPECT_EQ(mPosts[0].target, mhToken);
    EXPECT_EQ(mPosts[0].id, MTM::kMsgUnregisterTarget);

    // The target is no longer listed, so this sends no second notice.
    Unregister(a);
    EXPECT_EQ(Released(a), 1u);
}

TEST_F(MultiTargetManagerTest, SixthDistinctTargetIsRefused)
{
    std::vector<GameObjHandle> targets;
    for (const char* name : {"t1", "t2", "t3", "t4", "t5"})
        targets.push_back(Recorder(name));
    AIBaseKnowledgeBank user;
    for (GameObjHandle target : targets)
        Register(target, &user);
    // The hero takes one of the five places, so four targets fit and t5 is refused.
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{mhHero, targets[0], targets[1], targets[2], targets[3]}));
    EXPECT_EQ(user.mhTarget, targets[3]) << "a refused registration names no target";
    Register(kNoGameObjHandle);
    EXPECT_EQ(MTM::mTargets.GetCount(), MTM::kMaxTargets);
}

TEST_F(MultiTargetManagerTest, TargetInfoCopiesTheEntryOrAnswersMinusOne)
{
    const GameObjHandle a = Recorder("a");
    Register(a, nullptr, 9);
    TargetInfo info;
    MTM::GetTargetInfo(a, info);
    EXPECT_EQ(info.mhObject, a);
    EXPECT_EQ(info.muiCentralBone, 9);
    EXPECT_EQ(info.mauiData[0], 9);
    EXPECT_EQ(info.muiUseCount, 1u);

    TargetInfo unknown;
    // A marker value: for an unlisted target the handle alone is overwritten, so a caller must
    // check mhObject before using the other fields.
    unknown.muiCentralBone = 44;
    MTM::GetTargetInfo(Recorder("stranger"), unknown);
    EXPECT_EQ(unknown.mhObject, kNoGameObjHandle);
    EXPECT_EQ(unknown.muiCentralBone, 44);
}

TEST_F(MultiTargetManagerTest, ForceMissRegistersAnUnlistedTargetWithItsOwnDescription)
{
    constexpr uint32_t kCrate = 0xC7A7E001;
    const GameObjHandle crate = Described(kCrate, GAMEOBJ_3DOBJ, 20);
    // The fields are the switch and then the object's name. The crate is not listed yet, so it is
    // asked to describe itself and is entered with one user.
    Act(MTM::kActionForceMiss, {1, kCrate});
    ASSERT_EQ(Listed(), (std::vector<GameObjHandle>{mhHero, crate}));
    const TargetInfo& entry = Entry(crate);
    EXPECT_EQ(entry.muiUseCount, 1u);
    EXPECT_EQ(entry.mbForceMiss, 1);
    EXPECT_EQ(entry.muiCentralBone, 20);
    EXPECT_EQ(entry.mauiData[0], 20);
    // The hook counts up from the bone, so the last byte shows that the full data was copied.
    EXPECT_EQ(entry.mauiData[TargetInfo::kDataSize - 1], 20 + TargetInfo::kDataSize - 1);
    EXPECT_EQ(entry.muiType, GAMEOBJ_3DOBJ);

    // Listed: only the switch changes.
    Act(MTM::kActionForceMiss, {0, kCrate});
    EXPECT_EQ(Entry(crate).mbForceMiss, 0);
    // Setting the switch on a listed target does not count as another user.
    EXPECT_EQ(Entry(crate).muiUseCount, 1u);
    Act(MTM::kActionMark, {kCrate});
    EXPECT_EQ(Entry(crate).mbMarked, 1);

    // Unknown names change nothing; an unlisted object is not marked.
    constexpr uint32_t kBarrel = 0xBA77E1;
    const GameObjHandle barrel = Described(kBarrel, GAMEOBJ_BASE, 2);
    // Marking does not register, so this has no effect, and it is not remembered when the barrel
    // is listed later.
    Act(MTM::kActionMark, {kBarrel});
    Act(MTM::kActionForceMiss, {1, 0x12345678});
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{mhHero, crate}));
    // Switching the miss off still registers an unlisted target, with the switch at 0.
    Act(MTM::kActionForceMiss, {0, kBarrel});
    EXPECT_EQ(Entry(barrel).mbForceMiss, 0);
    EXPECT_EQ(Entry(barrel).mbMarked, 0);
    EXPECT_EQ(Entry(barrel).muiType, GAMEOBJ_BASE);
}

} // namespace

} // namespace MultiTargetManagerTest_cpp
