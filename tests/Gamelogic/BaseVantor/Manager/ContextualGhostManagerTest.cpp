// The contextual ghost manager: layers, pool, the three-frame step, the
// choice between the centre query and the pool, the marker and highlights,
// the buffered centre ghost, and the statics when two managers overlap.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "WebRushRig.h"

namespace ContextualGhostManagerTest_cpp {

namespace {

using CGM = ContextualGhostManager;

// Distance in front of the camera used by AtScreen and therefore by GhostAt.
// MarkerMaterialScaleAndPlace also expects the marker at this z, so the two have to change
// together.
constexpr float kDepth = 40.0f;
constexpr uint32_t kSwapCRC = 0x5A5A;
// A ghost type with no slot in the manager's type table. The parameter block built in SetUp has
// one entry of this type, and the marker test gives it to a ghost.
constexpr uint32_t kBadType = 30;

// Sets the manager's static state before each test and puts recorders in the places of the camera
// manager and the ghost manager, so that tests can count the questions sent to them and script the
// answers. A manager writes its handle into statics that outlive it, which is why both SetUp and
// TearDown reset them.
class ContextualGhostManagerTest : public WebRushRig {
protected:
    void SetUp() override
    {
        WebRushRig::SetUp();
        CGM::smBitContextualLayer = 0;
        CGM::smhContextualGhostManager = kNoGameObjHandle;
        CGM::kuiStep = 0;
        Managers::smManagers[Managers::MANAGER_CONTEXTUALGHOST] = kNoGameObjHandle;
        CameraAt(BXVector3(0.0f, 0.0f, 0.0f));
        mhMarker = Plain(CGM::kMarkerName, GAMEOBJ_3DOBJ);
        mhCameraManager = Recorder(0xCA4A);
        // This static belongs to another class, so its value is kept and put back in TearDown
        // instead of being cleared.
        mSavedCameraManager = CameraManager::smhMyHandle;
        CameraManager::smhMyHandle = mhCameraManager;
        mhWebRush = Recorder(0x3E5A);
        PlayerData::smhWebRushManager = mhWebRush;
        PlayerData::smPlayerInfo.mhCameraHolder = mhCamera;

        // The ghost-type table: type t wears marker material 100 + t and
        // selected material 200 + t; one entry names a type past the table.
        std::vector<uint32_t> params(0x60 / 4, 0);
        // Word 0 is the block's size in bytes. It starts as the 24 header words (0x60) and is
        // written again once the type entries have been appended.
        params[0] = 0x60;
        params[1] = 0x1;
        params[2] = 1;
        params[CGM::kParamsSwapMaterial / 4] = kSwapCRC;
        // The table field packs two halves: the low 16 bits hold the distance from the field
        // itself to the first entry, the high 16 bits the number of entries. It has to be computed
        // before the loop, while params.size() * 4 is still 0x60 and so marks where the entries
        // begin.
        params[CGM::kParamsTypeTable / 4] =
            static_cast<uint32_t>(params.size() * 4 - CGM::kParamsTypeTable) | uint32_t(kTypeEntries) << 16;
        for (uint32_t t = 0; t < kTypeEntries; ++t) {
            // Entries 0 to 4 describe types 0 to 4, and the sixth describes type 30. The last two
            // words are the CRCs of the marker and selected materials, for type 3 0x1003 and
            // 0x2003, which the material lookup below turns into 103 and 203.
            const uint32_t type = t == kTypeEntries - 1 ? kBadType : t;
            params.insert(params.end(), {0x18, 0x7E, 1, type, 0x1000 + type, 0x2000 + type});
        }
        // Six entries of six words follow the 24 header words, so the final size is 60 words or
        // 240 bytes.
        params[0] = static_cast<uint32_t>(params.size() * 4);
        mResourceBlocks[kParamsResource].push_back(Block(params));

        // The rig's own lookup is kept so that the replacement can pass on all requests but the
        // one for the ghost parameters. It sits in a static member because a lambda that becomes a
        // plain function pointer cannot capture anything.
        sPreviousFind = mResource.FindResourceFromCRC;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_PARAM_BLOCK && crc == CGM::kGhostParamsName)
                return kParamsResource;
            return sPreviousFind(type, crc);
        };
        // Turns a CRC into a readable index: the low 12 bits plus 100 for each unit above them, so
        // 0x1003 gives 3 + 100 = 103. The swap material is tested first, because the formula would
        // give it 3150 instead of kSwapIndex.
        m3dObj.FindMaterialIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return crc == kSwapCRC ? kSwapIndex : (crc & 0xFFF) + ((crc >> 12) * 100);
        };
        // Records swaps on the marker alone, so swaps on other objects cannot disturb mSwaps. The
        // fixture is reached through Rig() since the function pointer leaves no room for a
        // captured this.
        m3dObj.MaterialSwap = [](GameObjHandle object, GetObjParams*, uint32_t material, uint32_t with) {
            if (object == static_cast<ContextualGhostManagerTest&>(Rig()).mhMarker)
                static_cast<ContextualGhostManagerTest&>(Rig()).mSwaps.push_back({material, with});
        };
        // Both messages carry a single byte. DisplayPayloads and the highlight log read it back
        // with payload.at(0), which throws if no byte was recorded.
        mPayloadSizes[CGM::kMsgDisplay] = 1;
        mPayloadSizes[CGM::kMsgHighlight] = 1;
    }

    void TearDown() override
    {
        // The camera handle goes back before the rig is torn down, while the contextual statics
        // are cleared after it, so that a handle left from this test does not reach the next one.
        CameraManager::smhMyHandle = mSavedCameraManager;
        WebRushRig::TearDown();
        CGM::smhContextualGhostManager = kNoGameObjHandle;
        Managers::smManagers[Managers::MANAGER_CONTEXTUALGHOST] = kNoGameObjHandle;
    }

    // Builds a manager by hand in the order parameter block, Constructor, Init, then runs one
    // frame. That frame advances the shared step counter and may send messages, so the counter
    // goes back to 0 and the record is emptied: a test's first Frame call then starts the
    // three-frame cycle from its beginning. Anything a test recorded before calling this is lost.
    GOGameObj* Contextual()
    {
        // The words live in a vector of their own on the heap, so the pointer given to Create
        // stays good when mArgWords grows for another manager. The first word, 16, is the size of
        // the four words in bytes.
        mArgWords.push_back(std::make_unique<std::vector<uint32_t>>(std::vector<uint32_t>{16, 0xC6A, 1, 0}));
        GOGameObj* object = Object("ContextualGhostManager");
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgWords.back()->data()),
                                   Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        mManagers.push_back(object);
        // Into its state; the first frame's step is let through and forgotten.
        Frame(object, mfDeltaTime);
        FlushAll();
        CGM::kuiStep = 0;
        mGot.clear();
        return object;
    }

    static CGM* Of(GOGameObj* object) { return As<CGM>(object); }

    // Undoes the projection for the camera at the origin. Screen coordinates run from 0 to 1 with
    // y growing downwards, so (0.5, 0.5) gives (0, 0, depth), and y = 0 gives a positive height of
    // depth * tan(kFov / 2). Dividing by cot widens the offset with the field of view, and kAspect
    // applies to x alone.
    static BXVector3 AtScreen(float x, float y, float depth = kDepth)
    {
        const float cot = 1.0f / std::tan(kFov * 0.5f);
        return BXVector3((2.0f * x - 1.0f) * depth * kAspect / cot, (1.0f - 2.0f * y) * depth / cot, depth);
    }

    // A ghost of a plain object at the screen point; its sphere radius 0.
    WebRushGhost GhostAt(float x, float y, uint32_t type, uint32_t priority = 0, GameObjHandle* objectOut = nullptr)
    {
        // The object stands exactly where the ghost aims and lands, so a score taken from either
        // place is the same. Each call makes a new object, which keeps two ghosts at one point
        // distinct in the pool.
        const GameObjHandle object = Plain(0, GAMEOBJ_3DOBJ, AtScreen(x, y));
        WebRushGhost ghost;
        ghost.AimPos.Init(AtScreen(x, y));
        ghost.LandPos.Init(AtScreen(x, y));
        ghost.Type = type;
        ghost.Priority = priority;
        ghost.Register.Object = object;
        ghost.Register.CombatSlot = 0;
        if (objectOut != nullptr)
            *objectOut = object;
        return ghost;
    }

    void Add(GOGameObj* manager, std::vector<WebRushGhost> ghosts, GameObjHandle owner, bool byOwner = false)
    {
        // The message points into the by-value vector, which lives until Send has returned. With
        // an empty vector Count is 0 and the pointer may be null; together with byOwner this is
        // how a test clears an owner's entries.
        ContextualGhosts_MsgData msg;
        msg.Ghosts = ghosts.data();
        msg.Count = static_cast<uint32_t>(ghosts.size());
        msg.Owner = owner;
        msg.ByOwner = byOwner ? 1 : 0;
        Send(manager, CGM::kMsgAddGhosts, &msg);
    }

    std::vector<GameObjHandle> PoolObjects(GOGameObj* manager)
    {
        std::vector<GameObjHandle> objects;
        for (const ContextualPoolEntry& entry : Of(manager)->GetPool())
            objects.push_back(entry.Ghost.Register.Object);
        return objects;
    }

    // The centre query's answer: at once, with the ghost given.
    void CentreAnswers(const WebRushGhost& ghost)
    {
        // The ghost is captured by value, so the answer does not change when the caller later
        // edits its own copy. UpdateCenterGhost can be checked right after the call because the
        // answer is written while the question is being sent.
        mAnswers[{mhWebRush, WGM::kMsgGetCenterGhost}] = [ghost](void* data) {
            static_cast<WebRushGetCenterGhost_MsgData*>(data)->Ghost = ghost;
        };
    }

    // Reads what arrived at the mhContextual recorder, so a test has to publish that handle as the
    // manager before it switches layers.
    std::vector<uint8_t> DisplayPayloads() const
    {
        std::vector<uint8_t> values;
        for (const Got& got : GotBy(mhContextual, CGM::kMsgDisplay))
            values.push_back(got.payload.at(0));
        return values;
    }

    static constexpr uint32_t kTypeEntries = 6;
    static constexpr ResourceHandle kParamsResource = 0x7100;
    static constexpr uint32_t kSwapIndex = 9;
    static inline ResourceHandle (*sPreviousFind)(CMResourceTypes_e, uint32_t) = nullptr;

    GameObjHandle mhMarker = kNoGameObjHandle;
    GameObjHandle mhCameraManager = kNoGameObjHandle;
    GameObjHandle mhWebRush = kNoGameObjHandle;
    GameObjHandle mSavedCameraManager = kNoGameObjHandle;
    // Swaps made on the marker, oldest first: the index of the material replaced, then the index
    // of the one put in its place.
    std::vector<std::pair<uint32_t, uint32_t>> mSwaps;
};

TEST_F(ContextualGhostManagerTest, LayersPostOneOnlyWhileAllThirteenAreShown)
{
    // The messages go to the published handle: the recorder here.
    CGM::smhContextualGhostManager = mhContextual;
    // Starts with all layers shown. Turning WEBRUSH back on still posts 0, because COMBAT is off
    // at that point; the first 1 comes when COMBAT returns. Switching on a layer that is already
    // on, as with UNUSED, posts another 1, so a message goes out for each call and not for each
    // change.
    CGM::smBitContextualLayer = CGM::kAllLayers;
    struct Step {
        ContextualLayers_e layer;
        bool on;
    } const steps[] = {{CONTEXTUALLAYER_WEBRUSH, false}, {CONTEXTUALLAYER_COMBAT, false},
                       {CONTEXTUALLAYER_WEBRUSH, true},  {CONTEXTUALLAYER_COMBAT, true},
                       {CONTEXTUALLAYER_UNUSED, true},   {CONTEXTUALLAYER_TUTORIAL, false},
                       {CONTEXTUALLAYER_TUTORIAL, true}};
    for (const Step& step : steps)
        CGM::DisplayContextualGhosts(step.layer, step.on);
    FlushAll();
    // Several switches in one frame: as many messages, in order.
    EXPECT_EQ(DisplayPayloads(), (std::vector<uint8_t>{0, 0, 0, 1, 1, 0, 1}));

    // Bits 13 to 15 never count.
    mGot.clear();
    // Just the PHOTO bit is lacking among the layer bits, and the bits above them are clear.
    // Turning PHOTO on must therefore post 1 even though the whole word differs from one with the
    // upper bits set.
    CGM::smBitContextualLayer = CGM::kLayerBits & ~(1u << CONTEXTUALLAYER_PHOTO);
    CGM::DisplayContextualGhosts(CONTEXTUALLAYER_PHOTO, true);
    FlushAll();
    EXPECT_EQ(DisplayPayloads(), (std::vector<uint8_t>{1}));
}

TEST_F(ContextualGhostManagerTest, ConstructionPublishesAndDisplayMessageSwitchesTheMarker)
{
    GOGameObj* manager = Contextual();
    EXPECT_EQ(CGM::smBitContextualLayer, CGM::kAllLayers);
    EXPECT_EQ(CGM::smhContextualGhostManager, manager->GetHandle());
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_CONTEXTUALGHOST], manager->GetHandle());
    EXPECT_EQ(Of(manager)->GetMarker(), mhMarker);
    EXPECT_FALSE(GLAPIGameObj::IsActive(mhMarker, nullptr));

    uint8_t on = 1;
    Send(manager, CGM::kMsgDisplay, &on);
    EXPECT_TRUE(GLAPIGameObj::IsActive(mhMarker, nullptr));
    EXPECT_TRUE(Of(manager)->IsDisplayed());
    // Context 2 hides the ghosts whatever the layers say.
    PlayerData::smPlayerInfo.muiPlayerContext = CGM::kHiddenContext;
    // The payload is the same 1 that showed the marker a moment ago, so the player's context alone
    // makes the difference here.
    Send(manager, CGM::kMsgDisplay, &on);
    EXPECT_FALSE(GLAPIGameObj::IsActive(mhMarker, nullptr));
    EXPECT_FALSE(Of(manager)->IsShown());
}

TEST_F(ContextualGhostManagerTest, TypeTableSkipsTypesPastItsEnd)
{
    GOGameObj* manager = Contextual();
    // Stops at type 4, the last one with an entry of its own. The expected index is the lookup's
    // result for 0x1000 + t, that is 100 + t.
    for (uint32_t t = 0; t + 1 < kTypeEntries; ++t)
        EXPECT_EQ(Of(manager)->GetTypeMarkerMaterial(t), 100u * 1u + t) << t;
    // Type 5 is the first without an entry, since the sixth entry names type 30. That entry must
    // leave these slots at kNoMaterial; a write to the wrong slot would show up here.
    for (uint32_t t = kTypeEntries - 1; t < CGM::kTypeCount; ++t)
        EXPECT_EQ(Of(manager)->GetTypeMarkerMaterial(t), CGM::kNoMaterial) << t;
}

// Follows one pool through a chain of messages, so each expected list depends on the steps before
// it. Entries are told apart by object and cue, while the owner matters for replacing by owner.
TEST_F(ContextualGhostManagerTest, PoolRefreshesReplacesAndRemovesWithTheLastTakingThePlace)
{
    GOGameObj* manager = Contextual();
    const GameObjHandle ownerA = 0xA1;
    const GameObjHandle ownerB = 0xB1;
    GameObjHandle a = 0, b = 0, c = 0, d = 0;
    WebRushGhost ga = GhostAt(0.5f, 0.5f, 3, 0, &a);
    const WebRushGhost gb = GhostAt(0.4f, 0.5f, 3, 0, &b);
    const WebRushGhost gc = GhostAt(0.6f, 0.5f, 3, 0, &c);
    const WebRushGhost gd = GhostAt(0.6f, 0.6f, 3, 0, &d);
    Add(manager, {ga, gb}, ownerA);
    Add(manager, {gc, gd}, ownerB);
    EXPECT_EQ(PoolObjects(manager), (std::vector<GameObjHandle>{a, b, c, d}));

    // The same object and cue again refreshes the entry in place.
    ga.Priority = 7;
    Add(manager, {ga}, ownerB);
    EXPECT_EQ(PoolObjects(manager), (std::vector<GameObjHandle>{a, b, c, d}));
    EXPECT_EQ(Of(manager)->GetPool()[0].Ghost.Priority, 7u);
    // B's refresh updated the priority but did not take the entry over. This matters below: when
    // B's entries are replaced, this one stays because it still belongs to A.
    EXPECT_EQ(Of(manager)->GetPool()[0].Owner, ownerA);

    // A ghost of another cue is another entry.
    WebRushGhost otherCue = ga;
    // The object is the same but the cue is not, so this becomes a fifth entry, owned by B. The
    // by-owner replacement that follows drops it together with c, and leaves a and b, which are
    // A's.
    otherCue.Register.AnimCue = 0x77;
    Add(manager, {otherCue}, ownerB);
    EXPECT_EQ(PoolObjects(manager), (std::vector<GameObjHandle>{a, b, c, d, a}));

    // Replacing by owner drops the owner's others; the last moves in.
    Add(manager, {gd}, ownerB, true);
    EXPECT_EQ(PoolObjects(manager), (std::vector<GameObjHandle>{a, b, d}));

    // Removing from the middle: the last entry takes the place.
    ContextualGhosts_MsgData remove;
    remove.Ghosts = &ga;
    remove.Count = 1;
    // Neither an owner nor a flag is filled in for the removal. The first entry matches ga by
    // object and cue, and d moves from the end to the front, giving d, b.
    Send(manager, CGM::kMsgRemoveGhosts, &remove);
    EXPECT_EQ(PoolObjects(manager), (std::vector<GameObjHandle>{d, b}));

    // An empty add by owner empties that owner's entries.
    Add(manager, {}, ownerA, true);
    EXPECT_EQ(PoolObjects(manager), (std::vector<GameObjHandle>{d}));

    // The pool stops at ten entries.
    std::vector<WebRushGhost> many;
    for (int i = 0; i < 12; ++i)
        many.push_back(GhostAt(0.5f, 0.5f, 3));
    // The entry d is still in the pool, so nine of the twelve new ghosts fit and the other three
    // are dropped without harm to the entries already there.
    Add(manager, many, ownerA);
    EXPECT_EQ(Of(manager)->GetPool().GetCount(), CGM::kPoolCapacity);
}

// The centre question goes to the ghost manager on the first frame of three, the HUD question to
// the hero on the second, and neither goes out on the third. The counts are running totals, as
// mGot is not cleared between frames, so {2, 1} on the fourth frame means that one new centre
// query was sent.
TEST_F(ContextualGhostManagerTest, FrameStepRunsQueryThenHUDThenNothing)
{
    GOGameObj* manager = Contextual();
    const uint32_t ids[] = {WGM::kMsgGetCenterGhost, CGM::kMsgHeroCentreGhost};
    // Each frame: how many of each question went out in total.
    const std::vector<std::vector<size_t>> expected = {{1, 0}, {1, 1}, {1, 1}, {2, 1}, {2, 2}, {2, 2}};
    for (size_t frame = 0; frame < expected.size(); ++frame) {
        Frame(manager, mfDeltaTime);
        FlushAll();
        std::vector<size_t> counts;
        for (uint32_t id : ids)
            counts.push_back(GotBy(id == WGM::kMsgGetCenterGhost ? mhWebRush : mhHero, id).size());
        EXPECT_EQ(counts, expected[frame]) << frame;
    }
}

TEST_F(ContextualGhostManagerTest, SelectedAddressIsAnsweredEvenWhenInvalid)
{
    GOGameObj* manager = Contextual();
    WebRushGhost* address = nullptr;
    // The payload is a pointer to a pointer: the manager writes the address of its own selected
    // ghost into it. What the caller gets is the live ghost and not a copy, so it has to check
    // IsValid itself.
    Send(manager, CGM::kMsgGetSelectedAddress, &address);
    EXPECT_EQ(address, &Of(manager)->GetSelectedGhost());
    EXPECT_FALSE(address->IsValid());
    // The copying form leaves the caller's ghost alone while invalid.
    WebRushGhost out = GhostAt(0.5f, 0.5f, 3);
    Send(manager, CGM::kMsgGetSelectedGhost, &out);
    // Had the invalid selection been copied out, this ghost would have turned invalid too.
    EXPECT_TRUE(out.IsValid());
}

TEST_F(ContextualGhostManagerTest, ChoiceBetweenCentreQueryAndPool)
{
    // A received ghost of the given score and priority (invalid when the
    // score is negative) against pool ghosts; the winner's object.
    struct PoolGhost {
        float x, y;
        uint32_t type, priority;
    };
    // Scores are distances from the screen centre and the lowest wins. In the band case (0.62,
    // 0.5) scores 0.12, while (0.6, 0.55) scores 0.1 because its small dy is not counted; adding
    // it would give 0.15 and lose. At (0.6, 0.65) dy is counted, 0.1 + 0.15 = 0.25, and the other
    // ghost wins. In the penalty cases both ghosts are of type 3: a received 0.01 escapes the
    // penalty and beats the pool's 0 plus penalty, while 0.02 pays it as well and loses.
    struct Case {
        const char* what;
        std::vector<PoolGhost> pool;
        float receivedScore;
        uint32_t receivedPriority;
        int expected; // index in pool, -1 the received ghost, -2 none
    } const cases[] = {
        {"type 1 anywhere on screen, no penalty", {{0.9f, 0.9f, 1, 0}}, -1.0f, 0, 0},
        {"other types must reach the centre zone", {{0.9f, 0.9f, 3, 0}}, -1.0f, 0, -2},
        {"band: |dx| alone beats |dx|+|dy|", {{0.62f, 0.5f, 1, 0}, {0.6f, 0.55f, 1, 0}}, -1.0f, 0, 1},
        {"outside the band both count", {{0.62f, 0.5f, 1, 0}, {0.6f, 0.65f, 1, 0}}, -1.0f, 0, 0},
        {"tie goes to the received ghost", {{0.5f, 0.5f, 1, 0}}, 0.0f, 0, -1},
        {"received at most 0.01 keeps its score", {{0.5f, 0.5f, 3, 0}}, 0.01f, 0, -1},
        {"received above 0.01 pays the penalty", {{0.5f, 0.5f, 3, 0}}, 0.02f, 0, 0},
        {"higher priority wins over score", {{0.5f, 0.5f, 1, 0}}, 0.3f, 1, -1},
        {"the pool's higher priority wins too", {{0.5f, 0.5f, 3, 2}}, 0.0f, 1, 0},
        {"first of equal scores", {{0.55f, 0.5f, 1, 0}, {0.45f, 0.5f, 1, 0}}, -1.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new manager for each case, destroyed at the end of the loop, so that neither the pool
        // nor the selection of one row can influence the next.
        GOGameObj* manager = Contextual();
        std::vector<GameObjHandle> objects;
        std::vector<WebRushGhost> ghosts;
        for (const PoolGhost& p : c.pool) {
            GameObjHandle object = kNoGameObjHandle;
            ghosts.push_back(GhostAt(p.x, p.y, p.type, p.priority, &object));
            objects.push_back(object);
        }
        Add(manager, ghosts, 0xA1);
        GameObjHandle receivedObject = kNoGameObjHandle;
        WebRushGhost received = GhostAt(0.5f, 0.5f, 3, c.receivedPriority, &receivedObject);
        received.CentreScore = c.receivedScore;
        // A negative score in the table stands for a centre query that found nothing; the ghost is
        // made invalid so that just the pool can supply a winner.
        if (c.receivedScore < 0.0f)
            received.Invalidate();
        // The result is handed over directly, without a query or a frame, so the score and
        // priority of the row reach the comparison unchanged.
        Of(manager)->HandleGhostResult(&received);
        const WebRushGhost& selected = Of(manager)->GetSelectedGhost();
        if (c.expected == -2) {
            EXPECT_FALSE(selected.IsValid());
            EXPECT_FALSE(GLAPIGameObj::IsActive(mhMarker, nullptr));
        } else {
            EXPECT_EQ(selected.Register.Object, c.expected == -1 ? receivedObject : objects[c.expected]);
            EXPECT_TRUE(GLAPIGameObj::IsActive(mhMarker, nullptr));
        }
        Destroy(manager);
    }
}

TEST_F(ContextualGhostManagerTest, DestinationsNeverWinAndSourcesChooseWhatIsAsked)
{
    GOGameObj* manager = Contextual();
    GameObjHandle dest = 0, prev = 0, free = 0;
    Add(manager, {GhostAt(0.5f, 0.5f, 1, 0, &dest), GhostAt(0.5f, 0.5f, 1, 0, &prev), GhostAt(0.6f, 0.5f, 1, 0, &free)},
        0xA1);
    // Both of these ghosts sit at the centre with a score of 0 and would beat the free one at 0.1.
    // Naming them as the hero's destination and previous object has to rule them out.
    mHeroAnswers.destination = dest;
    mHeroAnswers.previous = prev;
    GameObjHandle centre = 0;
    WebRushGhost answer = GhostAt(0.5f, 0.5f, 3, 0, &centre);
    // Worse than the free ghost's 0.1, so the pool wins while both sources are on. The same answer
    // is chosen further down, once the pool is switched off, which shows that the source and not
    // the score decided.
    answer.CentreScore = 0.3f;
    CentreAnswers(answer);

    Of(manager)->UpdateCenterGhost();
    EXPECT_EQ(Of(manager)->GetSelectedGhost().Register.Object, free);

    // Only the pool: the ghost manager is never asked.
    uint8_t sources = CGM::kSourcePool;
    Send(manager, CGM::kMsgGhostSources, &sources);
    // The first update has already asked the ghost manager, so the record is emptied before
    // checking that nothing more is sent.
    mGot.clear();
    Of(manager)->UpdateCenterGhost();
    EXPECT_TRUE(GotBy(mhWebRush, WGM::kMsgGetCenterGhost).empty());
    EXPECT_EQ(Of(manager)->GetSelectedGhost().Register.Object, free);

    // Only the centre query: the pool is ignored.
    sources = CGM::kSourceCentre;
    Send(manager, CGM::kMsgGhostSources, &sources);
    Of(manager)->UpdateCenterGhost();
    EXPECT_EQ(Of(manager)->GetSelectedGhost().Register.Object, centre);

    // The hero's combat rush answers yes: no query either.
    mAnswers[{mhHero, CGM::kMsgHeroInCombatRush}] = [](void* data) { *static_cast<uint8_t*>(data) = 1; };
    mGot.clear();
    Of(manager)->UpdateCenterGhost();
    EXPECT_TRUE(GotBy(mhWebRush, WGM::kMsgGetCenterGhost).empty());
    EXPECT_FALSE(Of(manager)->GetSelectedGhost().IsValid());
}

// A payload of 0 goes to an object that becomes a target and 1 to one that is dropped. Selecting
// the same ghost again sends 1 and then 0, so its log reads 0, 1, 0; moving to the other ghost
// adds a final 1 to the old object and a single 0 to the new one.
TEST_F(ContextualGhostManagerTest, HighlightsDropOnTargetChangeAndReSendOnReselect)
{
    GOGameObj* manager = Contextual();
    const GameObjHandle litA = Recorder(0x11A);
    const GameObjHandle litB = Recorder(0x11B);
    WebRushGhost a = GhostAt(0.5f, 0.5f, 4);
    a.Register.InteractObjs[0] = litA;
    a.Register.InteractCount = 1;
    WebRushGhost b = GhostAt(0.5f, 0.5f, 4);
    b.Register.InteractObjs[0] = litB;
    b.Register.InteractCount = 1;

    auto log = [&](GameObjHandle object) {
        std::vector<uint8_t> values;
        for (const Got& got : GotBy(object, CGM::kMsgHighlight))
            values.push_back(got.payload.at(0));
        return values;
    };
    Of(manager)->HandleGhostResult(&a);
    Of(manager)->HandleGhostResult(&a);
    EXPECT_EQ(log(litA), (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_EQ(Of(manager)->GetTarget(0).Target, litA);
    Of(manager)->HandleGhostResult(&b);
    EXPECT_EQ(log(litA), (std::vector<uint8_t>{0, 1, 0, 1}));
    EXPECT_EQ(log(litB), (std::vector<uint8_t>{0}));
    EXPECT_EQ(Of(manager)->GetTargetCount(), 1u);
    EXPECT_EQ(Of(manager)->GetTarget(0).Target, litB);
}

TEST_F(ContextualGhostManagerTest, MarkerMaterialScaleAndPlace)
{
    GOGameObj* manager = Contextual();
    WebRushGhost ghost = GhostAt(0.5f, 0.5f, 3);
    Of(manager)->HandleGhostResult(&ghost);
    EXPECT_EQ(Of(manager)->GetCurrentMaterial(), 103u);
    ASSERT_FALSE(mSwaps.empty());
    // The pair says that the swap material, index 9, was replaced by the marker material of type
    // 3, whose CRC 0x1003 the lookup turns into 103.
    EXPECT_EQ(mSwaps.back(), (std::pair<uint32_t, uint32_t>{kSwapIndex, 103u}));

    // A type past the table keeps the marker's material.
    mSwaps.clear();
    ghost.Type = kBadType;
    Of(manager)->HandleGhostResult(&ghost);
    EXPECT_TRUE(mSwaps.empty());
    EXPECT_EQ(Of(manager)->GetCurrentMaterial(), 103u);

    // A bound object off screen: marked at the aim point, scaled by the
    // object's radius (below distance x 0.2887).
    const GameObjHandle bound = Plain(0, GAMEOBJ_3DOBJ, BXVector3(0.0f, 0.0f, -30.0f));
    mSpheres[bound] = {BXVector3(0.0f, 0.0f, -30.0f), 4.0f};
    ghost.Type = 3;
    ghost.BoundObject = bound;
    Of(manager)->HandleGhostResult(&ghost);
    BXVector3 right, up, at, pos;
    GLAPIGameObj::GetPos(mhMarker, nullptr, &right, &up, &at, &pos);
    EXPECT_NEAR(pos.z, kDepth, 1e-3f);
    // The marker's scale is read back as the length of one of its axes, which would be 1 without
    // scaling.
    EXPECT_NEAR(std::sqrt(right.SquaredLength()), 4.0f, 1e-3f);
}

TEST_F(ContextualGhostManagerTest, BufferedGhostHeldForThreeHUDUpdates)
{
    GOGameObj* manager = Contextual();
    mfDeltaTime = 0.1f;
    WebRushGhost centre = GhostAt(0.5f, 0.5f, 3);
    // Captured by reference on purpose: the Invalidate call below changes what the hero answers
    // from then on.
    mAnswers[{mhHero, CGM::kMsgHeroCentreGhost}] = [&centre](void* data) {
        *static_cast<WebRushGhost*>(data) = centre;
    };
    Of(manager)->UpdateHUD();
    EXPECT_TRUE(Of(manager)->GetBufferedGhost().IsValid());
    centre.Invalidate();
    // 0.25 held: 0.15, 0.05 left, then below zero drops it.
    const bool held[] = {true, true, false};
    for (bool expected : held) {
        Of(manager)->UpdateHUD();
        EXPECT_EQ(Of(manager)->GetBufferedGhost().IsValid(), expected);
    }

    // The blocking camera active hides the display and the buffer.
    const GameObjHandle blocking = Plain(CGM::kBlockingCameraName, GAMEOBJ_BASE);
    // The first manager was made before the blocking object existed, so a second one is made now
    // that the object can be found by name.
    GOGameObj* second = Contextual();
    mAnswers[{mhCameraManager, CGM::kMsgActiveCamera}] = [blocking](void* data) {
        *static_cast<GameObjHandle*>(data) = blocking;
    };
    Of(second)->UpdateHUD();
    EXPECT_FALSE(Of(second)->IsShown());
}

// The newest manager owns the static handle. One that goes may clear the handle just when it is
// its own, otherwise destroying the old manager late would cut off the new one.
TEST_F(ContextualGhostManagerTest, OldManagerGoingKeepsTheNewOnesHandle)
{
    GOGameObj* old = Contextual();
    GOGameObj* current = Contextual();
    EXPECT_EQ(CGM::smhContextualGhostManager, current->GetHandle());
    Destroy(old);
    EXPECT_EQ(CGM::smhContextualGhostManager, current->GetHandle());
    Destroy(current);
    EXPECT_EQ(CGM::smhContextualGhostManager, kNoGameObjHandle);
}

TEST_F(ContextualGhostManagerTest, CreateGhostFromTheObjectsBlock)
{
    const GameObjHandle named = Plain(0x4A7E, GAMEOBJ_3DOBJ);
    Ghost block;
    // Option 14 is set to zero explicitly because a zero there has to raise kFlagOption14Zero in
    // the register, as checked below. The interact name is the one given to the plain object, so
    // the ghost must resolve it to that object's handle.
    block.Set(P::kGhostType, 4).Set(P::kPriority, 5).Set(P::kInteractMode, 3).Set(P::kOption14, 0);
    block.interactNames = {0x4A7E};
    const GameObjHandle object = Target(1, {Words(block)}, BXVector3(1.0f, 2.0f, 3.0f));
    WebRushGhost ghost;
    ASSERT_TRUE(CGM::CreateGhost(object, &ghost));
    EXPECT_EQ(ghost.Type, 4u);
    EXPECT_EQ(ghost.Priority, 5u);
    EXPECT_EQ(ghost.Register.Object, object);
    EXPECT_EQ(ghost.Register.InteractCount, 1u);
    EXPECT_EQ(ghost.Register.InteractObjs[0], named);
    EXPECT_NE(ghost.Register.Flags & WebRushDynamicGhostRegister::kFlagOption14Zero, 0u);
    EXPECT_NEAR(ghost.AimPos.GetPos().y, 2.0f, 1e-5f);
    // An object without a ghost block and the null handle both make CreateGhost return false.
    EXPECT_FALSE(CGM::CreateGhost(Plain(0), &ghost));
    EXPECT_FALSE(CGM::CreateGhost(kNoGameObjHandle, &ghost));

    // By object: added replacing its earlier ghosts, removed likewise.
    GOGameObj* manager = Contextual();
    // The message is sent twice with the same words, and the pool must still hold one entry for
    // the object.
    uint32_t add[2] = {object, 0};
    Send(manager, CGM::kMsgAddObject, add);
    Send(manager, CGM::kMsgAddObject, add);
    EXPECT_EQ(PoolObjects(manager), (std::vector<GameObjHandle>{object}));
    GameObjHandle gone = object;
    Send(manager, CGM::kMsgRemoveObject, &gone);
    EXPECT_TRUE(PoolObjects(manager).empty());
}

TEST_F(ContextualGhostManagerTest, HeightMapIsBelowOneHundred)
{
    // The start point is far above the limit and the first two checks still pass, so the height of
    // the target decides. The limit itself, 100, already fails.
    const BXVector3 from(0.0f, 500.0f, 0.0f);
    EXPECT_TRUE(CGM::CheckHeightMap(from, BXVector3(0.0f, -50.0f, 0.0f)));
    EXPECT_TRUE(CGM::CheckHeightMap(from, BXVector3(0.0f, 99.9f, 0.0f)));
    EXPECT_FALSE(CGM::CheckHeightMap(from, BXVector3(0.0f, 100.0f, 0.0f)));
}

} // namespace

} // namespace ContextualGhostManagerTest_cpp
