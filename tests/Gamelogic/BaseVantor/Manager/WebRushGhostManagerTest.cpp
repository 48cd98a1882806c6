/*
 * Drives the web rush manager from outside and reads back what it keeps. A test places objects
 * with ghost blocks in packages, builds a manager, sends it notices, messages or action records,
 * and compares the resulting tables, entries and zones. The published handle, the package tables
 * and the screen zones are statics of the manager class, so they are shared between managers, and
 * several tests check who may reset them. Order matters: a load notice builds a package's table
 * from the objects present at that moment, so targets, cues and names are set up before it, and
 * later objects need a message of their own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Gamelogic/BaseVantor/Manager/WebRushGhostMsgData.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/GLLogicRegistry.h"
#include "WebRushRig.h"

namespace WebRushGhostManagerTest_cpp {

namespace {

constexpr uint32_t kPackage = 7;
constexpr uint32_t kOtherPackage = 8;
constexpr uint32_t kEmptyPackage = 9;
// The cue and animation numbers are only keys into the rig's maps: a ghost names the cue, the cue
// lists the animation, and the animation has a first-frame position.
constexpr uint32_t kCue = 0xC0E;
constexpr ResourceHandle kAnim = 0xA11;

using Tables = std::vector<std::pair<uint32_t, std::vector<GameObjHandle>>>;

// Adds the three kinds of block the tests hand out and a way to send action records; managers,
// targets and notices come from the rig.
class WebRushGhostManagerTest : public WebRushRig {
protected:
    // A default ghost already counts as static, which is why the dynamic variant only has to clear
    // that one field.
    static std::vector<uint32_t> Static() { return Words(Ghost{}); }
    static std::vector<uint32_t> Dynamic() { return Words(Ghost{}.Set(P::kStatic, 0)); }
    // A block of another type, 4 words or 16 bytes long by its first word. It lets a test show
    // that the manager goes by block type and looks past a first block that does not match.
    static std::vector<uint32_t> Other() { return {16, 0x0DDB10C, 1, 0}; }

    // Runs one action record through the manager and returns its answer. Callers leave word 0 as
    // zero, since the size is filled in here.
    uint32_t Action(GOGameObj* manager, std::vector<uint32_t> words)
    {
        // The first word is the record's size in bytes, appended names included: {0, id, 1,
        // 0x4147} becomes 16.
        words[0] = static_cast<uint32_t>(words.size() * 4);
        // The context only points at the words, so the fixture keeps them until the test ends in
        // case the manager holds on to the record after the call.
        mActionWords.push_back(std::make_unique<std::vector<uint32_t>>(std::move(words)));
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(mActionWords.back()->data());
        return Of(manager)->HandleAction(&context);
    }

    // An action record: {header, word, names} or {header, names, word}.
    static std::vector<uint32_t> NamesAction(uint32_t id, uint32_t word, const std::vector<uint32_t>& names,
                                             bool namesFirst)
    {
        // Three header words, then the two fields at indices 3 and 4 in the order the action
        // expects. The names go after these five words.
        std::vector<uint32_t> words = {0, id, 1, 0, 0};
        const size_t arrayField = namesFirst ? 3 : 4;
        words[namesFirst ? 4 : 3] = word;
        // The array field packs the byte offset from itself to the first name in the low half and
        // the count in the high half. Names first with three names gives (5 - 3) * 4 = 8, so
        // 0x30008; word first with two names gives 0x20004. It must be computed before the names
        // are appended, while the size still marks where they start.
        words[arrayField] = static_cast<uint32_t>((words.size() - arrayField) * 4) | uint32_t(names.size()) << 16;
        for (uint32_t name : names)
            words.insert(words.end(), {16, 0x4A3E, 1, name});
        return words;
    }

    // Owns the words of each record sent, one allocation apiece, so adding another never moves an
    // earlier one.
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mActionWords;
};

// Covers both ends of a manager's life: what it publishes and subscribes to when built, and what
// it takes back when destroyed.
TEST_F(WebRushGhostManagerTest, ConstructionPublishesTheManagerAndListensToTheLevel)
{
    mPayloadSizes[WGM::kMsgAddListener] = 4;
    mPayloadSizes[WGM::kMsgRemoveListener] = 4;
    GOGameObj* manager = Manager();
    const GameObjHandle self = manager->GetHandle();
    EXPECT_EQ(WGM::smhWebRushManager, self);
    EXPECT_EQ(PlayerData::smhWebRushManager, self);
    EXPECT_EQ(GLAPIGameObj::GetGroupId(self, nullptr), WGM::kGroupId);
    EXPECT_NE(GLAPIGameObj::GetGroupMask(self, nullptr) & WGM::kGroupMask, 0u);
    // Inside the fixture the plain name Tables finds the inherited method, so the expected value
    // has to name the alias through its namespace.
    EXPECT_EQ(Tables(), (WebRushGhostManagerTest_cpp::Tables{{PackageInteractiveObject::kOwnPackage, {}}}));
    EXPECT_EQ(Of(manager)->GetOwnTable()->Capacity, WGM::kOwnCapacity);
    EXPECT_EQ(Of(manager)->GetContextualManagerObject(), mhContextual);
    EXPECT_EQ(Of(manager)->GetScriptedClassCRC(), GLLogicRegistry::ComputeClassId("WebRushScripted"));
    EXPECT_NE(Of(manager)->GetOutdoorParams(), nullptr);
    EXPECT_EQ(Of(manager)->GetIndoorParams(), nullptr);
    // The zones start small around the centre, by the camera's aspect.
    EXPECT_FLOAT_EQ(WGM::smfCenterZoneWidth, 0.1f / kAspect);
    // Only the horizontal extent is divided by the aspect ratio. Vertically the zone is 0.5 - 0.1
    // / 2 = 0.45; horizontally a ratio of 2, for example, would give 0.475 to 0.525.
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneMinY, 0.45f);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneMaxX, 0.5f + 0.05f / kAspect);

    const std::vector<Got> added = GotBy(mhLevelManager, WGM::kMsgAddListener);
    ASSERT_EQ(added.size(), 1u);
    // The listener is registered by handle, so the payload must be the manager's own.
    EXPECT_EQ(std::memcmp(added[0].payload.data(), &self, 4), 0);

    // Two statics are moved off their defaults first; otherwise the checks after the destruction
    // would pass even if nothing were reset.
    WGM::smuiMinGhostPriority = 3;
    WGM::smfCenterZoneMinX = 0.0f;
    Destroy(manager);
    ASSERT_EQ(GotBy(mhLevelManager, WGM::kMsgRemoveListener).size(), 1u);
    EXPECT_EQ(WGM::smhWebRushManager, kNoGameObjHandle);
    EXPECT_EQ(PlayerData::smhWebRushManager, kNoGameObjHandle);
    EXPECT_EQ(WGM::smuiMinGhostPriority, 0u);
    EXPECT_FLOAT_EQ(WGM::smfCenterZoneMinX, 0.5f - 0.05f / kAspect);
    EXPECT_TRUE(WGM::smInteractivePackages.IsEmpty());
}

// A package's table holds its objects with a static ghost block: an
// object's own blocks first; a 3D object without one contributes its
// geometry's blocks; a package without ghost objects gets no table.
// The camera gives no ratio while the manager starts (it is not there yet):
// the centre zones come out inside out, so no target is ever in one; the
// next request asks the camera again and lays them anew.
TEST_F(WebRushGhostManagerTest, CameraRatioAskedAgainWhenTheCameraCameLate)
{
    // Static, so the lambda below can read it without a capture and sees the later change. It
    // keeps its value between runs, hence the assignment that follows.
    static float ratio = 0.0f;
    constexpr float kNoRatio = -1.0f;
    ratio = kNoRatio;
    gpAPICamera->GetAspectRatio = [](GameObjHandle, GetObjParams*) -> float { return ratio; };
    GOGameObj* manager = Manager();
    // With a ratio of -1 the half width is negative: 0.5 - 0.05 / -1 = 0.55 for the minimum and
    // 0.45 for the maximum.
    EXPECT_GT(WGM::smfCenterTapZoneMinX, WGM::smfCenterTapZoneMaxX);
    ratio = kAspect;
    // Sent only for its side effect of asking the camera again; the answer in the record is not
    // looked at.
    WebRushGetCenterGhost_MsgData request{};
    Send(manager, WGM::kMsgGetCenterGhost, &request);
    EXPECT_EQ(WGM::smfCamAspectRatio, kAspect);
    EXPECT_LT(WGM::smfCenterTapZoneMinX, WGM::smfCenterTapZoneMaxX);
    EXPECT_LT(WGM::smfCenterZoneMinX, WGM::smfCenterZoneMaxX);
}

// A fight that set its tap zone before the camera's ratio came (a boss
// started with the manager, widening it over the whole screen) keeps it:
// only the zones left at their default are laid anew.
TEST_F(WebRushGhostManagerTest, ALateCameraRatioKeepsATapZoneAFightSet)
{
    static float ratio = 0.0f;
    constexpr float kNoRatio = -1.0f;
    ratio = kNoRatio;
    gpAPICamera->GetAspectRatio = [](GameObjHandle, GetObjParams*) -> float { return ratio; };
    GOGameObj* manager = Manager();
    // Set after the manager is built, because its start lays the default zones and would overwrite
    // these values.
    WGM::smfCenterTapZoneWidth = WGM::smfCenterTapZoneHeight = 1.0f;
    WGM::smfCenterTapZoneMinX = WGM::smfCenterTapZoneMinY = 0.0f;
    WGM::smfCenterTapZoneMaxX = WGM::smfCenterTapZoneMaxY = 1.0f;
    ratio = kAspect;
    WebRushGetCenterGhost_MsgData request{};
    Send(manager, WGM::kMsgGetCenterGhost, &request);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneWidth, 1.0f);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneHeight, 1.0f);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneMinX, 0.0f);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneMaxX, 1.0f);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneMinY, 0.0f);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneMaxY, 1.0f);
    // The centre zone was not touched by the test, so it must follow the new ratio although the
    // tap zone beside it stays.
    EXPECT_FLOAT_EQ(WGM::smfCenterZoneMinX, 0.5f - 0.05f / kAspect);
    EXPECT_FLOAT_EQ(WGM::smfCenterZoneMaxX, 0.5f + 0.05f / kAspect);
}

// Six objects go into one package, and only three of them may be listed. The rest of the test
// follows the tables through reload, kill and the special packages.
TEST_F(WebRushGhostManagerTest, PackageTablesFollowLoadAndKillNotices)
{
    GOGameObj* manager = Manager();
    // The static block comes second here, so the search must not stop at the first block.
    const GameObjHandle own = Target(kPackage, {Other(), Static()});
    const GameObjHandle plain = Target(kPackage, {Other()});
    const GameObjHandle dynamic = Target(kPackage, {Dynamic()});
    const GameObjHandle geometry = Target(kPackage, {Other()});
    GiveGeometry(geometry, {Other(), Static()});
    const GameObjHandle both = Target(kPackage, {Static()});
    // Three static blocks in reach, its own and two in the geometry, must still give a single
    // entry.
    GiveGeometry(both, {Static(), Static()});
    // Its geometry has a static block, but the object is not a 3D object, so the geometry is not
    // consulted.
    const GameObjHandle notModel = Target(kPackage, {}, {}, 0, GAMEOBJ_BASE);
    GiveGeometry(notModel, {Static()});
    const GameObjHandle other = Target(kOtherPackage, {Static()});
    Target(kEmptyPackage, {Other()});

    // The tables follow the order of the notices. The empty package is announced in the middle to
    // show that it leaves no gap.
    Loaded(manager, kPackage);
    Loaded(manager, kEmptyPackage);
    Loaded(manager, kOtherPackage);
    EXPECT_EQ(Tables(), (WebRushGhostManagerTest_cpp::Tables{{PackageInteractiveObject::kOwnPackage, {}},
                                                             {kPackage, {own, geometry, both}},
                                                             {kOtherPackage, {other}}}));
    // The capacity is the number of listed objects, 3, and not the 6 objects in the package.
    EXPECT_EQ(WGM::smInteractivePackages[1].Capacity, 3u);
    (void)plain;
    (void)dynamic;

    // A second notice rebuilds the table at the end; a kill drops it and
    // keeps the others in order.
    Loaded(manager, kPackage);
    // Index 2 is the last place: the old table at index 1 was dropped, the other package moved up,
    // and the rebuilt one was appended.
    EXPECT_EQ(Tables()[2].first, kPackage);
    KillLevel(manager, kPackage);
    EXPECT_EQ(Tables(), (WebRushGhostManagerTest_cpp::Tables{{PackageInteractiveObject::kOwnPackage, {}},
                                                             {kOtherPackage, {other}}}));

    // A notice naming the manager's own table frees nothing.
    KillLevel(manager, PackageInteractiveObject::kOwnPackage);
    EXPECT_EQ(Tables().size(), 2u);

    // Package 131 always has room for 512.
    mActivePackages.insert(WGM::kFullPackage);
    // No object was placed in this package, yet it gets a table, unlike the empty package above.
    Loaded(manager, WGM::kFullPackage);
    EXPECT_EQ(WGM::smInteractivePackages.GetCount(), 3u);
    EXPECT_EQ(WGM::smInteractivePackages[2].Capacity, WGM::kOwnCapacity);
}

TEST_F(WebRushGhostManagerTest, PostInitBuildsTheFullPackageWhenActivated)
{
    // The package and its object are in place before the manager is built, because no load notice
    // is sent here: the table has to come from the manager's own start.
    mActivePackages.insert(WGM::kFullPackage);
    const GameObjHandle object = Target(WGM::kFullPackage, {Static()});
    Manager();
    EXPECT_EQ(Tables(), (WebRushGhostManagerTest_cpp::Tables{{PackageInteractiveObject::kOwnPackage, {}},
                                                             {WGM::kFullPackage, {object}}}));
}

TEST_F(WebRushGhostManagerTest, NoMoreThanFifteenTables)
{
    GOGameObj* manager = Manager();
    // The manager's own table already takes one place, so the last of these kMaxTables packages
    // finds no room.
    for (uint32_t package = 20; package < 20 + WGM::kMaxTables; ++package) {
        Target(package, {Static()});
        Loaded(manager, package);
    }
    EXPECT_EQ(WGM::smInteractivePackages.GetCount(), WGM::kMaxTables);
    // The last package accepted is one short of the last one announced. If kMaxTables is 15,
    // packages 20 to 34 are announced and 33 is the last to get a table.
    EXPECT_EQ(Tables().back().first, 20u + WGM::kMaxTables - 2);
}

// Entry contents: the position cached for static objects, computed at use
// time for the others; the animation offset from the first frame of the
// cue's first animation, +infinity while the object is inactive.
TEST_F(WebRushGhostManagerTest, EntriesCacheStaticPositionsAndAnimationOffsets)
{
    // The offset is reached in two steps, from cue to animation to first-frame position. Both maps
    // and the named target are filled before the load notice, which is when the entries are worked
    // out.
    mCueAnims[kCue] = {kAnim};
    mFirstFrames[kAnim] = BXVector3(0.5f, 1.0f, -0.25f);
    GOGameObj* manager = Manager();
    const GameObjHandle target = Plain(0x7A6, GAMEOBJ_3DOBJ);
    const GameObjHandle cached =
        Target(kPackage, {Words(Ghost{}.Set(P::kAnimCueCRC, kCue).Set(P::kTargetCRC, 0x7A6))}, {3.0f, 4.0f, 5.0f});
    const GameObjHandle asleep = Target(kPackage, {Words(Ghost{}.Set(P::kAnimCueCRC, kCue))});
    SetActive(asleep, false);
    // This cue has no animations in the rig, which is a different case from an object that is
    // merely inactive.
    const GameObjHandle noCue = Target(kPackage, {Words(Ghost{}.Set(P::kAnimCueCRC, 0x404))});
    std::vector<GameObjHandle> atUse;
    // Each ghost differs from the default in one field, so each of the six settings is shown to be
    // enough by itself to put off the position until use.
    for (const Ghost& ghost :
         {Ghost{}.Set(P::kOption94, 1), Ghost{}.Set(P::kAskPosition, 1), Ghost{}.Set(P::kGhostType, 12),
          Ghost{}.Set(P::kGhostType, 7), Ghost{}.Set(P::kGhostType, 11), Ghost{}.Set(P::kGhostType, 4)})
        atUse.push_back(Target(kPackage, {Words(ghost)}));
    Loaded(manager, kPackage);

    const WebRushInteractiveObject* entry = Entry(cached);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Target, target);
    EXPECT_FLOAT_EQ(entry->Position.GetPos().z, 5.0f);
    EXPECT_FLOAT_EQ(entry->Orientation.GetUp().y, 1.0f);
    EXPECT_FLOAT_EQ(entry->AnimOffset.x, 0.5f);
    EXPECT_FLOAT_EQ(entry->AnimOffset.z, -0.25f);
    // An exact comparison, so it also proves that neither the pending-offset flag nor the
    // position-at-use flag is set on a cached entry.
    EXPECT_EQ(entry->Flags, WebRushInteractiveObject::kFlagEnabled | WebRushInteractiveObject::kFlagFoundInactive);

    entry = Entry(asleep);
    // An infinite offset does not count as valid, and the pending flag tells it apart from an
    // offset that is settled.
    EXPECT_FALSE(entry->AnimOffset.IsValid());
    EXPECT_NE(entry->Flags & WebRushInteractiveObject::kFlagOffsetPending, 0);

    entry = Entry(noCue);
    // A cue without animations settles at a zero offset and is not left pending, so there is
    // nothing to wait for.
    EXPECT_EQ(entry->AnimOffset.SquaredLength(), 0.0f);
    EXPECT_EQ(entry->Flags & WebRushInteractiveObject::kFlagOffsetPending, 0);
    EXPECT_EQ(entry->Target, kNoGameObjHandle);

    for (GameObjHandle object : atUse)
        EXPECT_NE(Entry(object)->Flags & WebRushInteractiveObject::kFlagPositionAtUse, 0) << object;
}

// Dynamic objects go to the manager's own table once; removal moves the
// last entry into the gap.
TEST_F(WebRushGhostManagerTest, DynamicRegistrationByMessageAndAction)
{
    GOGameObj* manager = Manager();
    const GameObjHandle listed = Target(kPackage, {Static()});
    Loaded(manager, kPackage);
    const GameObjHandle a = Target(kPackage, {Dynamic()}, {}, 0xA1);
    const GameObjHandle b = Target(kPackage, {Dynamic()}, {}, 0xB1);
    const GameObjHandle c = Target(kPackage, {Dynamic()}, {}, 0xC1);
    const GameObjHandle target = Plain(0x7A7);
    const GameObjHandle noBlock = Target(kPackage, {Other()});

    GameObjHandle handle = a;
    Send(manager, WGM::kMsgRegisterDynamic, &handle);
    // The same handle again must not create a second entry.
    Send(manager, WGM::kMsgRegisterDynamic, &handle);
    // The message carries two handles in a row, the object and then its target.
    GameObjHandle pair[2] = {b, target};
    Send(manager, WGM::kMsgRegisterDynamicWithTarget, pair);
    // Three requests that must leave the table as it is: an object already listed in its package's
    // table, an object without a ghost block, and a null payload.
    handle = listed;
    Send(manager, WGM::kMsgRegisterDynamic, &handle);
    handle = noBlock;
    Send(manager, WGM::kMsgRegisterDynamic, &handle);
    Send(manager, WGM::kMsgRegisterDynamic, nullptr);
    EXPECT_EQ(Tables()[0].second, (std::vector<GameObjHandle>{a, b}));
    EXPECT_EQ(Entry(b)->Target, target);

    // Word 1 means register. The name 0x404 belongs to no object and is passed over, while the
    // known name beside it is still registered and the action answers 1.
    EXPECT_EQ(Action(manager, NamesAction(WGM::kActionRegisterDynamic, 1, {0xC1, 0x404}, false)), 1u);
    EXPECT_EQ(Tables()[0].second, (std::vector<GameObjHandle>{a, b, c}));
    handle = a;
    Send(manager, WGM::kMsgUnregisterDynamic, &handle);
    // Removing the first of {a, b, c} puts c in its place, so the order of entries is not kept and
    // an index must not be held across a removal.
    EXPECT_EQ(Tables()[0].second, (std::vector<GameObjHandle>{c, b}));
    // The slot the last entry moved out of is cleared, so no stale handle stays behind the end.
    EXPECT_EQ(Of(manager)->GetOwnTable()->Items[2].Object, kNoGameObjHandle);
    // Word 0 makes the same action unregister: {c, b} loses c and b moves to the front.
    Action(manager, NamesAction(WGM::kActionRegisterDynamic, 0, {0xC1}, false));
    EXPECT_EQ(Tables()[0].second, std::vector<GameObjHandle>{b});
}

TEST_F(WebRushGhostManagerTest, StaticObjectsAddAndRemoveBySwappingTheLast)
{
    GOGameObj* manager = Manager();
    const GameObjHandle a = Target(kPackage, {Static()});
    const GameObjHandle b = Target(kPackage, {Static()});
    const GameObjHandle c = Target(kPackage, {Static()});
    Loaded(manager, kPackage);
    GameObjHandle handle = a;
    Send(manager, WGM::kMsgRemoveStatic, &handle);
    EXPECT_EQ(Tables()[1].second, (std::vector<GameObjHandle>{c, b}));
    // The table keeps its size: a later object fits in the freed slot only.
    Send(manager, WGM::kMsgAddStatic, &handle);
    // The re-added object goes to the end and not back to its old place.
    EXPECT_EQ(Tables()[1].second, (std::vector<GameObjHandle>{c, b, a}));
    const GameObjHandle late = Target(kPackage, {Static()});
    handle = late;
    Send(manager, WGM::kMsgAddStatic, &handle);
    // All three slots are taken again, so the late object is left out and the table does not grow.
    EXPECT_EQ(Tables()[1].second.size(), 3u);
}

TEST_F(WebRushGhostManagerTest, HotSpotsSwitchTheirEntries)
{
    GOGameObj* manager = Manager();
    const GameObjHandle a = Target(kPackage, {Static()}, {}, 0x501);
    const GameObjHandle b = Target(kPackage, {Static()}, {}, 0x502);
    const GameObjHandle c = Target(kOtherPackage, {Static()}, {}, 0x503);
    Loaded(manager, kPackage);
    Loaded(manager, kOtherPackage);
    // Word 0 switches off. The names reach entries in two packages with one action, and 0x999,
    // which matches nothing, does not stop the others.
    Action(manager, NamesAction(WGM::kActionActivateHotSpots, 0, {0x501, 0x503, 0x999}, true));
    EXPECT_EQ(Entry(a)->Flags & WebRushInteractiveObject::kFlagEnabled, 0);
    EXPECT_NE(Entry(b)->Flags & WebRushInteractiveObject::kFlagEnabled, 0);
    EXPECT_EQ(Entry(c)->Flags & WebRushInteractiveObject::kFlagEnabled, 0);
    Action(manager, NamesAction(WGM::kActionActivateHotSpots, 1, {0x503}, true));
    EXPECT_NE(Entry(c)->Flags & WebRushInteractiveObject::kFlagEnabled, 0);
}

// Goes through the single-value state of the manager: the forced object, the combat providers, the
// display switches, the section reset and the hint.
TEST_F(WebRushGhostManagerTest, ForcedObjectCombatProvidersAndSwitches)
{
    mCueAnims[kCue] = {kAnim};
    mFirstFrames[kAnim] = BXVector3(0.0f, 2.0f, 0.0f);
    GOGameObj* manager = Manager();
    const GameObjHandle forced = Target(kPackage, {Other()});
    // The forced object finds its block through its geometry, as a package entry does, and also
    // gets the animation offset from the cue.
    GiveGeometry(forced, {Words(Ghost{}.Set(P::kAnimCueCRC, kCue))});
    // An object without a ghost block in itself or its geometry cannot be forced, so the slot
    // stays empty.
    GameObjHandle handle = Target(kPackage, {Other()});
    Send(manager, WGM::kMsgRegisterForced, &handle);
    EXPECT_EQ(Of(manager)->GetForcedObject().Object, kNoGameObjHandle);
    handle = forced;
    Send(manager, WGM::kMsgRegisterForced, &handle);
    EXPECT_EQ(Of(manager)->GetForcedObject().Object, forced);
    EXPECT_FLOAT_EQ(Of(manager)->GetForcedObject().AnimOffset.y, 2.0f);
    EXPECT_EQ(Of(manager)->GetForcedObject().Flags, WebRushInteractiveObject::kInitialFlags);
    Send(manager, WGM::kMsgClearForced, nullptr);
    EXPECT_EQ(Of(manager)->GetForcedObject().Object, kNoGameObjHandle);
    // Clearing also drops the pointer to the block, so nothing refers to the former object's data.
    EXPECT_EQ(Of(manager)->GetForcedObject().Params, nullptr);

    // There is room for two providers: 0x11 and 0x22 are taken, the repeated 0x11 is not stored
    // twice, and 0x33 comes too late.
    for (GameObjHandle provider : {0x11u, 0x22u, 0x11u, 0x33u}) {
        handle = provider;
        Send(manager, WGM::kMsgAddCombatProvider, &handle);
    }
    ASSERT_EQ(Of(manager)->GetCombatProviders().GetCount(), 2u);
    handle = 0x11;
    Send(manager, WGM::kMsgRemoveCombatProvider, &handle);
    ASSERT_EQ(Of(manager)->GetCombatProviders().GetCount(), 1u);
    // With 0x11 gone only 0x22 is left, which also shows that the refused 0x33 was not kept to
    // fill the gap.
    EXPECT_EQ(Of(manager)->GetCombatProviders()[0], 0x22u);

    uint8_t off = 0;
    uint8_t on = 1;
    Send(manager, WGM::kMsgGhostDisplayed, &off);
    Send(manager, WGM::kMsgCombatOnly, &on);
    EXPECT_FALSE(WGM::smbGhostDisplayed);
    EXPECT_TRUE(WGM::smbCombatOnly);

    // Moved off their defaults so that the reset by the section notice can be seen while the
    // manager lives on.
    WGM::smuiMinGhostPriority = 2;
    WGM::smfCenterTapZoneMinX = 0.0f;
    EXPECT_EQ(Send(manager, WGM::kMsgSectionReady, nullptr), 1u);
    EXPECT_EQ(WGM::smuiMinGhostPriority, 0u);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneMinX, 0.5f - 0.05f / kAspect);

    const GameObjHandle hint = Plain(0x4147);
    // The hint object is given by name and looked up, so it has to exist before the action runs.
    Action(manager, {0, WGM::kActionSetHint, 1, 0x4147});
    EXPECT_EQ(Of(manager)->GetHintObject(), hint);
    Action(manager, {0, WGM::kActionClearHint, 1});
    EXPECT_EQ(Of(manager)->GetHintObject(), kNoGameObjHandle);
    EXPECT_EQ(Send(manager, WGM::kMsgIgnoredA, nullptr), 1u);
}

// The rush-back entry posts its request without a record; the manager
// accepts it and starts nothing.
TEST_F(WebRushGhostManagerTest, RushBackRequestIsPostedAndDoesNothing)
{
    GOGameObj* manager = Manager();
    WGM::RequestWebRushBack();
    const std::vector<GLPostedMessage*> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->muiId, WGM::kMsgWebRushBack);
    // Delivers the posted request to the manager with no payload; the direct send after it checks
    // that such a request is answered with 1.
    mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase());
    EXPECT_EQ(Send(manager, WGM::kMsgWebRushBack, nullptr), 1u);
}

// A new level's manager built before the old one goes keeps the handle
// and its tables when the old one is destroyed.
TEST_F(WebRushGhostManagerTest, OldManagerLeavesTheLiveOnesStatics)
{
    // Both managers are alive at once and add to the same static tables, so each must remove only
    // what is its own.
    GOGameObj* old = Manager();
    const GameObjHandle oldObject = Target(kPackage, {Static()});
    Loaded(old, kPackage);
    GOGameObj* live = Manager();
    const GameObjHandle liveObject = Target(kOtherPackage, {Static()});
    Loaded(live, kOtherPackage);
    // The dynamic entry marks the live manager's own table. The old manager's own table has the
    // same package number but is empty, so the final check can tell which one survived.
    GameObjHandle handle = Target(kOtherPackage, {Dynamic()});
    Send(live, WGM::kMsgRegisterDynamic, &handle);
    EXPECT_EQ(WGM::smhWebRushManager, live->GetHandle());
    // Four tables: an own table and one package table for each of the two managers.
    EXPECT_EQ(WGM::smInteractivePackages.GetCount(), 4u);
    // Not the default, so a reset by the departing manager would show.
    WGM::smuiMinGhostPriority = 2;

    Destroy(old);
    EXPECT_EQ(WGM::smhWebRushManager, live->GetHandle());
    EXPECT_EQ(PlayerData::smhWebRushManager, live->GetHandle());
    EXPECT_EQ(WGM::smuiMinGhostPriority, 2u);
    // The old manager's two tables are gone, and the live one's keep their order and contents.
    EXPECT_EQ(Tables(), (WebRushGhostManagerTest_cpp::Tables{{PackageInteractiveObject::kOwnPackage, {handle}},
                                                             {kOtherPackage, {liveObject}}}));
    (void)oldObject;
}

} // namespace

} // namespace WebRushGhostManagerTest_cpp
