// A fixture "crate": a web-rush prop at (10, 0, 0) whose pivot bone starts
// its animation 1 up and 2 ahead (target point (10, 1, 2)), with its
// settings, upgrade and ghost blocks in the recorded hero world, two
// enemies in the combat table (one 1 m from the target point, inside the
// inner radius; one 2.5 m away, outside it) and the hero.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../PC/ArgRecord.h"
#include "../PC/ContextualLayerShown.h"
#include "../PC/FakeHero.h"
#include "../PC/FakeHeroWorld.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Physic/PSBody.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/BaseVantor/Object/WebRushPropsModule.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"

// What a fixture crate is built with.
struct WebRushCrateOptions {
    // Written into the settings block, so it has no effect when settings is false.
    uint32_t endMode = 1;
    // At most 2, because WriteBlocks reads kAnchorCrc[i] for each i below this count and that
    // table has two entries.
    uint32_t anchorCount = 1;
    // CrateBone resolves eight consecutive rope names, so a ninth name would come back as kNoBone.
    // With 0 the array field in the settings block stays unwritten.
    uint32_t ropeBoneCount = 2;
    // When false the block is left out of the world while the object's record still names it, so
    // the crate meets a name that leads nowhere.
    bool settings = true;
    bool upgrades = true;
    bool ghostBlock = true;
    // Copied as it stands into the ghost block. With 1 the crate lists itself ahead of the visible
    // enemies when asked for its interact objects; with 0 it lists the enemies alone.
    uint32_t interactMode = 1;
};

// Drives one real WebRushPropsModule against recorded engine tables. SetUp builds the scene and
// swaps the tables, MakeCrate builds a module and brings it to Idle, and the tests then send it
// messages and read what mWorld and mCrate3d recorded. A test may call MakeCrate repeatedly: each
// call drops the previous crate, but the recordings, the enemies and the bone poses carry over, so
// a test clears what it counts.
class WebRushCrateFixture : public ::testing::Test {
public:
    using P = WebRushPropsModule;
    using S = WebRushPropsModule::Settings;
    using U = WebRushPropsModule::Upgrades;

    // The names made into objects here must differ from one another, since Named files each object
    // under its name. SetUp also uses 0x7C0A00AE, and a test derives a further crate name by
    // adding 0x100.
    static constexpr uint32_t kCrateName = 0x7C0A0001;
    static constexpr uint32_t kNearEnemyName = 0x7C0A0002;
    static constexpr uint32_t kFarEnemyName = 0x7C0A0003;
    static constexpr uint32_t kCameraManager = 0x7C0A0004;
    static constexpr uint32_t kLandRecorder = 0x7C0A0005;
    static constexpr uint32_t kDamageRecorder = 0x7C0A0006;
    static constexpr uint32_t kContextualName = 0x69EC5579;
    static constexpr uint32_t kSettingsName = 0x5E771005;
    static constexpr uint32_t kGeometry = 0x6E0E0001;
    static constexpr uint32_t kHeroAnim = 0x0A11CE01;
    static constexpr uint32_t kPropAnim = 0x0A11CE02;
    static constexpr uint32_t kGhostCue = 0x0A11CE03;
    static constexpr uint32_t kMaterialName = 0x3A7E0001;
    static constexpr uint32_t kMaterialIndex = 6;
    static constexpr uint32_t kActionId = 0x7A000002;
    // Bones of the crate: name -> index.
    static constexpr uint32_t kPivotCrc = 0xB0E00001;
    static constexpr uint32_t kPivotBone = 3;
    // The two arrays run in parallel: name i resolves to bone index i, so the first anchor is bone
    // 4 and the second is bone 5.
    static constexpr uint32_t kAnchorCrc[2] = {0xB0E00010, 0xB0E00011};
    static constexpr uint32_t kAnchorBone[2] = {4, 5};
    static constexpr uint32_t kRopeCrcBase = 0xB0E00020;
    static constexpr uint32_t kRopeBoneBase = 10;
    // Lies outside the pivot, anchor and rope names, so CrateBone answers kNoBone for it.
    static constexpr uint32_t kMissingCrc = 0xB0E000FF;

    // The radii bracket the enemies' distances from the target point: 1 < 2 < 2.5 < 5. The near
    // enemy therefore takes inner damage and the far one outer damage until an upgrade scales the
    // radius.
    static constexpr float kfInner = 2.0f;
    static constexpr float kfOuter = 5.0f;
    static constexpr uint32_t kInnerDamage = 40;
    static constexpr uint32_t kOuterDamage = 10;
    // The tests' usual hero spot (10, 0, 20) is about 18 m from the target point and so inside
    // this band, while z = 40 is about 38 m away and outside it.
    static constexpr float kfSightMin = 2.0f;
    static constexpr float kfSightMax = 30.0f;
    static constexpr float kfFrame = 0.05f;

    using Options = WebRushCrateOptions;

    // The fakes are lambdas without captures stored in function tables, so they have no other way
    // to reach the running fixture. The pointer is returned by reference to let SetUp and TearDown
    // assign it.
    static WebRushCrateFixture*& Current()
    {
        static WebRushCrateFixture* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        Current() = this;
        mGameObjFamily.Init();
        // The previous table is kept before the swap so that TearDown can put it back.
        mpSavedGameObj = gpAPIGameObj;
        gpAPIGameObj = mGameObjFamily.GetAPI();
        mhCrate = Named(kCrateName);
        mhNearEnemy = Named(kNearEnemyName);
        mhFarEnemy = Named(kFarEnemyName);
        mhContextual = Named(kContextualName);
        mhLandRecorder = Named(kLandRecorder);
        mhDamageRecorder = Named(kDamageRecorder);
        mhRushCamera = Named(VantorWebRushInteraction::kRushCameraName);
        Place(mhCrate, BXVector3(10.0f, 0.0f, 0.0f));
        // The near enemy ends up at (11, 1, 2) and the far one at (10, 1, 4.5). Both share the
        // target point's height, so their distances are purely horizontal.
        Place(mhNearEnemy, TargetPoint() + BXVector3(1.0f, 0.0f, 0.0f));
        Place(mhFarEnemy, TargetPoint() + BXVector3(0.0f, 0.0f, 2.5f));
        mpHero = std::make_unique<FakeHero>();
        PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        PlaceHero(BXVector3(10.0f, 0.0f, 20.0f));
        // The combat table is static and outlives a test, so it is emptied before the two enemies
        // go in. The near enemy is entry 0 and the far one entry 1, which tests rely on when they
        // alter a state by index.
        CombatTableManager::smEnemiesArray.Clear();
        for (const GameObjHandle enemy : {mhNearEnemy, mhFarEnemy})
            CombatTableManager::smEnemiesArray.PushBack(
                {nullptr, enemy, CombatTableManager::kStateTargetable, CombatTableManager::kFullMask});
        // Gives the area manager an object of its own, so the crate's area requests have an
        // address that To() can filter on.
        AoeManager::mhMyHandle = Named(0x7C0A00AE);
        UpgradeManager::smuiWebRushUpgradesUnlocked = 0;
        ShowAllLayers();
        mWorld.mAnswers[mhRushCamera] = [](uint32_t id, void* data) -> uint32_t {
            // This question is answered through the data pointer as well as by the return value:
            // the byte set to 1 is the permission. Other messages to the camera get the plain 1.
            if (id == CameraMsg::kMayRegister && data != nullptr)
                *static_cast<uint8_t*>(data) = 1;
            return 1;
        };
        // The crate answers what the hero module sends it.
        mWorld.mAnswers[mhCrate] = [](uint32_t id, void* data) -> uint32_t {
            // mpCrate is still null while MakeCrate is constructing a module and after DropCrate,
            // so a message arriving then gets 0 instead of reaching a half-built or deleted crate.
            WebRushPropsModule* crate = Current()->mpCrate.get();
            return crate != nullptr ? crate->HandleMessage(id, data) : 0;
        };
        mWorld.mfDeltaTime = kfFrame;
        InstallTables();
    }

    void TearDown() override
    {
        // The crate goes first, while the hero, the replaced tables and Current() are still in
        // place for anything its destruction touches. The engine's table pointers are put back
        // afterwards, before the members they point to are destroyed.
        DropCrate();
        mpHero.reset();
        gpAPI3dObj = mpSaved3dObj;
        gpAPIAnimation = mpSavedAnimation;
        gpAPIPhysic = mpSavedPhysic;
        gpAPIGameObj = mpSavedGameObj;
        CombatTableManager::smEnemiesArray.Clear();
        AoeManager::mhMyHandle = kNoGameObjHandle;
        UpgradeManager::smuiWebRushUpgradesUnlocked = 0;
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
        ShowAllLayers();
        Current() = nullptr;
    }

    // The hero lets go of the crate's module before the crate goes.
    void DropCrate()
    {
        // Both the current and the next module pointer are cleared, because a landing may have
        // left either one on the crate's interaction module, which dies with the crate. TearDown
        // and MakeCrate both come through here, so a missing hero is tolerated.
        if (mpHero != nullptr) {
            BaseObjectStateInfo* main = (*mpHero)->GetStateInfo(Vantor::kMainSlot);
            main->mpCurrentModule = nullptr;
            main->mpNextModule = nullptr;
        }
        mpCrate.reset();
    }

    // The crate's place (10, 0, 0) plus pivotFirstFrame (0, 1, 2). It is written out by hand, so a
    // change to either of those must be made here too.
    static BXVector3 TargetPoint() { return BXVector3(10.0f, 1.0f, 2.0f); }

    static GameObjHandle Named(uint32_t name)
    {
        auto* object = new GOGameObj(name, GAMEOBJ_BASE);
        object->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(object);
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, name, object->GetHandle());
        return object->GetHandle();
    }

    static void Place(GameObjHandle object, const BXVector3& pos)
    {
        // Upright and facing +z, the same axes as the world. A local offset such as the pivot's
        // first frame can thus be added to the object's position without any rotation.
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, 0.0f, 1.0f);
        const BUVector3 where = pos;
        GLAPIGameObj::SetPos(object, nullptr, &up, &at, &where);
    }

    static BXVector3 PositionOf(GameObjHandle object)
    {
        BUVector3 pos(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
        return pos;
    }

    static void PlaceHero(const BXVector3& pos)
    {
        // Only the shared hero matrix is written; no game object moves. The crate's tests steer
        // distance and movement checks through this matrix alone.
        BXMatrix4 at = BXMatrix4::sIdentity;
        at.SetTranslation(pos);
        PlayerData::smHeroPos = at;
    }

    // The blocks the crate reads, laid out for the options.
    void WriteBlocks(const Options& options)
    {
        // Old blocks are removed first, so an option switched off really means an absent block
        // even when an earlier crate in the same test had written one.
        mWorld.mBlocks.erase(kSettingsName);
        mWorld.mBlocks.erase(U::kResourceName);
        mWorld.mBlocks.erase(kGeometry);
        if (options.settings) {
            ArgRecord s(0x5E771000, 0x3C);
            s.Set<float>(S::kSightMinDistance, kfSightMin);
            s.Set<float>(S::kInnerRadius, kfInner);
            s.Set<float>(S::kOuterRadius, kfOuter);
            s.Set<uint32_t>(S::kInnerDamage, kInnerDamage);
            s.Set<uint32_t>(S::kOuterDamage, kOuterDamage);
            s.Set<uint32_t>(S::kHeroAnim, kHeroAnim);
            s.Set<uint32_t>(S::kPropAnim, kPropAnim);
            s.Set<uint32_t>(S::kEndMode, options.endMode);
            s.Set<uint32_t>(S::kPivotBone, kPivotCrc);
            s.Set<float>(S::kSightMaxDistance, kfSightMax);
            SetNames(s, S::kRopeBones, kRopeCrcBase, options.ropeBoneCount);
            mWorld.mBlocks[kSettingsName] = s.Bytes();
        }
        if (options.upgrades) {
            ArgRecord u(0x0B6A0000, 0x1C);
            // With the base values these give an outer radius of 5 x 1.5 = 7.5 and inner damage of
            // 40 x 2 = 80 at level 8, and 5 x 2.25 = 11.25 and 40 x 3 = 120 at level 9.
            u.Set<float>(U::kLevel8RadiusScale, 1.5f);
            u.Set<float>(U::kLevel8DamageScale, 2.0f);
            u.Set<float>(U::kLevel9RadiusScale, 2.25f);
            u.Set<float>(U::kLevel9DamageScale, 3.0f);
            mWorld.mBlocks[U::kResourceName] = u.Bytes();
        }
        if (options.ghostBlock) {
            ArgRecord g(WebRushGhostParams::kTypeId, 0x9C);
            g.Set<uint32_t>(WebRushGhostParams::kAnimCueCRC, kGhostCue);
            g.Set<uint32_t>(WebRushGhostParams::kLandType, 5);
            g.Set<uint32_t>(WebRushGhostParams::kMaterialCRC, kMaterialName);
            g.Set<uint32_t>(WebRushGhostParams::kInteractMode, options.interactMode);
            g.Set<uint32_t>(WebRushGhostParams::kOption38, 1);
            // The first element is appended on its own to keep its offset; the rest follow
            // directly behind it. Names sit 0x0C into each 0x10-byte element, so two anchors have
            // theirs at anchors + 0x0C and anchors + 0x1C.
            const uint32_t anchors = g.Append(0x10);
            for (uint32_t i = 1; i < options.anchorCount; ++i)
                g.Append(0x10);
            for (uint32_t i = 0; i < options.anchorCount; ++i)
                g.Set<uint32_t>(anchors + i * 0x10 + 0x0C, kAnchorCrc[i]);
            g.SetArray(WebRushGhostParams::kAnchorBones, anchors, static_cast<uint16_t>(options.anchorCount));
            mWorld.mBlocks[kGeometry] = g.Bytes();
        }
    }

    static void SetNames(ArgRecord& record, uint32_t field, uint32_t firstName, uint32_t count)
    {
        if (count == 0)
            return;
        // Elements are appended back to back before the names are filled in, so element i starts
        // at first + i * 0x10. A count of 2 from kRopeCrcBase stores 0xB0E00020 and 0xB0E00021.
        const uint32_t first = record.Append(0x10);
        for (uint32_t i = 1; i < count; ++i)
            record.Append(0x10);
        for (uint32_t i = 0; i < count; ++i)
            record.Set<uint32_t>(first + i * 0x10 + 0x0C, firstName + i);
        record.SetArray(field, first, static_cast<uint16_t>(count));
    }

    // The object's own record: land and damage actions aimed at recorders.
    void WriteArgs(bool withSettings = true)
    {
        mArgs = ArgRecord(P::Args::kTypeId, 0x18);
        mArgs.Set<uint32_t>(P::Args::kSettingsCrc, withSettings ? kSettingsName : P::kNoName);
        // Both lists carry the same action id, so a test tells land from damage by which recorder
        // received the action.
        mArgs.SetActions(P::Args::kOnLandActions, kLandRecorder, kActionId);
        mArgs.SetActions(P::Args::kOnDamageActions, kDamageRecorder, kActionId);
    }

    // The crate built while its object's logic runs, registered and
    // switched on: state Idle.
    // Blocks already written (and perhaps altered) stay as they are.
    P& MakeCrate(const Options& options = Options(), bool writeBlocks = true)
    {
        // The old crate must go before WriteArgs replaces mArgs, the record it was constructed
        // from.
        DropCrate();
        // Registered with the hero a little off the spot the tests check
        // from, so that the first check sees him moved.
        PlaceHero(BXVector3(10.0f, 0.0f, 25.0f));
        if (writeBlocks)
            WriteBlocks(options);
        WriteArgs();
        GLLogicInstance instance;
        // The crate's object is made the owner of the running logic for the length of the
        // constructor only. The instance is a local, so it is popped straight after, and its owner
        // is cleared before it goes out of scope.
        instance.mpOwner = gpGameObjMgrPtr->GetObj(mhCrate, nullptr, nullptr, GAMEOBJ_ALL, false, false);
        GLLogicMgrBC::PushLogicInstance(&instance);
        mpCrate = std::make_unique<P>(reinterpret_cast<const P::Args*>(mArgs.Args()));
        GLLogicMgrBC::PopLogicInstance();
        instance.mpOwner = nullptr;
        // Registration comes before Activate, as the crate finds its blocks and bones there.
        // Activate leaves a state pending, and Settle then enters it.
        mpCrate->OnModuleRegistered();
        LogicModuleEnabled_MsgData enabled{nullptr};
        mpCrate->Activate(enabled);
        Settle(*mpCrate);
        return *mpCrate;
    }

    // One idle check, with the hero moved there first.
    void IdleCheck(const BXVector3& hero)
    {
        PlaceHero(hero);
        // One update as long as the whole check interval makes the periodic check fall due at
        // once. The normal frame time is put back so that later updates are not stretched.
        mWorld.mfDeltaTime = P::kfCheckInterval;
        FakeHero::Update(*mpCrate, P::STATE_IDLE, 0.0f);
        mWorld.mfDeltaTime = kfFrame;
    }

    uint8_t Available()
    {
        // Neither 0 nor 1, so an answer the crate failed to write shows up as a mismatch.
        uint8_t answer = 0xCC;
        mpCrate->HandleMessage(P::kMsgIsAvailable, &answer);
        return answer;
    }

    // The module's pending state becomes its current one, entered, as the
    // runtime's switch would.
    static void Settle(BaseObject& module)
    {
        // The pending state is read before its slot is cleared. Values from kFirstSpecialState up
        // are markers rather than states that can be entered, so they end in kNoState.
        const uint32_t next = module.GetNextState(0);
        module.GetStateInfo(0)->muiNextState = BaseObjectStateInfo::kNoState;
        if (next < BaseObject::kFirstSpecialState)
            FakeHero::Enter(module, next);
        else
            FakeHero::SetState(module, BaseObject::kNoState);
    }

    std::vector<FakeHeroWorld::Message> To(GameObjHandle to, uint32_t id) const
    {
        // Matches are copied in the order they were recorded, so the result outlives a later
        // mMessages.clear().
        std::vector<FakeHeroWorld::Message> found;
        for (const FakeHeroWorld::Message& message : mWorld.Of(id))
            if (message.to == to)
                found.push_back(message);
        return found;
    }

    // What the crate's own object tables saw.
    struct Crate3d {
        std::map<uint32_t, BXVector3> bonePositions;
        // A bone without an entry is reported with identity axes, that is, facing +z.
        std::map<uint32_t, BXMatrix3> boneAxes;
        std::vector<uint32_t> localZeroed;
        uint32_t hierarchyResets = 0;
        uint32_t camVelocityMasks = 0;
        std::vector<std::pair<uint32_t, uint32_t>> materialSwaps;
        // The flags of each call are combined into one word, so this is a mask and not a number of
        // calls.
        uint32_t removedFromAll = 0;
        std::vector<std::pair<uint32_t, uint32_t>> collisionAdds;
        std::vector<unsigned int> activationStates;
        std::vector<uint32_t> stoppedCues;
        uint32_t treeInits = 0;
        // The answer for the pivot bone in the prop animation's first frame, relative to the
        // crate. TargetPoint() depends on it.
        BXVector3 pivotFirstFrame{0.0f, 1.0f, 2.0f};
    } mCrate3d;

    // Declared ahead of the hero and the crate, so it is built before them and destroyed after
    // them.
    FakeHeroWorld mWorld;
    GLAPIGameObj mGameObjFamily;
    APIGameObj* mpSavedGameObj = nullptr;
    std::unique_ptr<FakeHero> mpHero;
    // A member rather than a local of MakeCrate, because the module is constructed from a pointer
    // into it. Being declared before mpCrate, it also outlives the crate.
    ArgRecord mArgs{0, 0x18};
    std::unique_ptr<P> mpCrate;
    GameObjHandle mhCrate = kNoGameObjHandle;
    GameObjHandle mhNearEnemy = kNoGameObjHandle;
    GameObjHandle mhFarEnemy = kNoGameObjHandle;
    GameObjHandle mhContextual = kNoGameObjHandle;
    GameObjHandle mhLandRecorder = kNoGameObjHandle;
    GameObjHandle mhDamageRecorder = kNoGameObjHandle;
    GameObjHandle mhRushCamera = kNoGameObjHandle;

private:
    static uint32_t CrateBone(uint32_t crc)
    {
        if (crc == kPivotCrc)
            return kPivotBone;
        for (uint32_t i = 0; i < 2; ++i)
            if (crc == kAnchorCrc[i])
                return kAnchorBone[i];
        // Eight consecutive names map onto consecutive indices: 0xB0E00022 is two past the base
        // and gives bone 12.
        if (crc >= kRopeCrcBase && crc < kRopeCrcBase + 8)
            return kRopeBoneBase + (crc - kRopeCrcBase);
        return P::kNoBone;
    }

    // The hero world's tables, with the crate's object, animation and
    // collision calls answered here; the hero's go on as before.
    void InstallTables()
    {
        mpSaved3dObj = gpAPI3dObj;
        mpSavedAnimation = gpAPIAnimation;
        mpSavedPhysic = gpAPIPhysic;
        // The tables are copied by value and only the copies are altered. Entries not replaced
        // below keep the hero world's behaviour, and undoing it all takes no more than restoring
        // the three pointers.
        m3dObj = *gpAPI3dObj;
        mAnimation = *gpAPIAnimation;
        mPhysic = *gpAPIPhysic;
        m3dObj.GeometryGet = [](GameObjHandle object, GetObjParams*) -> ResourceHandle {
            // The handle doubles as the name under which WriteBlocks stores the ghost block, which
            // is how the crate gets from its geometry to that block.
            return object == Current()->mhCrate ? kGeometry : kNoResourceHandle;
        };
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle object, GetObjParams*, uint32_t crc) -> uint32_t {
            return object == Current()->mhCrate ? CrateBone(crc) : 0u;
        };
        m3dObj.BoneGetWorldPos = [](GameObjHandle object, GetObjParams* params, uint32_t bone, BUVector3* right,
                                    BUVector3* up, BUVector3* at, BUVector3* position) {
            WebRushCrateFixture* f = Current();
            if (object != f->mhCrate) {
                // The hero's bones are still served by the saved table. Without this forwarding
                // his code would read the crate's poses.
                f->mpSaved3dObj->BoneGetWorldPos(object, params, bone, right, up, at, position);
                return;
            }
            // Counted before indexing, so that a bone without axes gets identity instead of a new
            // map entry. Each output pointer below may be null and is then skipped.
            const BXMatrix3 axes =
                f->mCrate3d.boneAxes.count(bone) != 0 ? f->mCrate3d.boneAxes[bone] : BXMatrix3::sIdentity;
            if (right != nullptr)
                *right = axes.GetRow(0);
            if (up != nullptr)
                *up = axes.GetRow(1);
            if (at != nullptr)
                *at = axes.GetRow(2);
            if (position != nullptr)
                *position = f->mCrate3d.bonePositions[bone];
        };
        m3dObj.BoneSetLocalPos = [](GameObjHandle, GetObjParams*, uint32_t bone, const BUVector3*, const BUVector3*,
                                    const BUVector3*) { Current()->mCrate3d.localZeroed.push_back(bone); };
        m3dObj.HierarchyReset = [](GameObjHandle, GetObjParams*, bool) { ++Current()->mCrate3d.hierarchyResets; };
        m3dObj.SetCamVelocityMaskObj = [](GameObjHandle, GetObjParams*, bool) {
            ++Current()->mCrate3d.camVelocityMasks;
        };
        m3dObj.FindMaterialIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return crc == kMaterialName ? kMaterialIndex : 0u;
        };
        m3dObj.MaterialSwap = [](GameObjHandle, GetObjParams*, uint32_t material, uint32_t with) {
            Current()->mCrate3d.materialSwaps.push_back({material, with});
        };
        mAnimation.AnimGetBoneFirstFramePosition = [](GameObjHandle object, GetObjParams*, unsigned int bone,
                                                      ResourceHandle anim, BUVector3*, BUVector3*, BUVector3*,
                                                      BUVector3* position) -> bool {
            // The object, the bone and the animation must all match. Otherwise the call fails and
            // leaves the position unwritten, so a lookup with the wrong animation cannot yield a
            // target point.
            if (object != Current()->mhCrate || bone != kPivotBone || anim != kPropAnim)
                return false;
            *position = Current()->mCrate3d.pivotFirstFrame;
            return true;
        };
        mAnimation.AnimCueStop = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) {
            Current()->mCrate3d.stoppedCues.push_back(cue.muiNameCRC);
        };
        mAnimation.TreeInitializeFromResourceID = [](GameObjHandle, GetObjParams*, ResourceHandle) {
            ++Current()->mCrate3d.treeInits;
        };
        mPhysic.ColPrimFlagsRemoveFromAllPrimitives = [](GameObjHandle, GetObjParams*, unsigned int flags) {
            Current()->mCrate3d.removedFromAll |= flags;
        };
        mPhysic.ColPrimCollisionFlagsObjAdd = [](GameObjHandle, GetObjParams*, unsigned int primitive,
                                                 unsigned int flags) {
            Current()->mCrate3d.collisionAdds.push_back({primitive, flags});
        };
        mPhysic.SetBodyActivationState = [](GameObjHandle, GetObjParams*, PSBody::ActivationState state) {
            Current()->mCrate3d.activationStates.push_back(state);
        };
        // From here on engine calls go to the copies, which is why they are members: they must
        // exist until TearDown restores the saved pointers.
        gpAPI3dObj = &m3dObj;
        gpAPIAnimation = &mAnimation;
        gpAPIPhysic = &mPhysic;
    }

    API3dObj m3dObj;
    APIAnimation mAnimation;
    APIPhysic mPhysic;
    API3dObj* mpSaved3dObj = nullptr;
    APIAnimation* mpSavedAnimation = nullptr;
    APIPhysic* mpSavedPhysic = nullptr;
};
