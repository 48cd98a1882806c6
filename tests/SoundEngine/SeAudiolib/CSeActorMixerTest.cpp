/*
 * Checks how an actor-mixer takes on children, loads them from an item body, and passes calls down
 * to them. Children are found by id in the node index, kept sorted by id, and hold their parent
 * alive, so a mixer goes only after its children have left it. Recording nodes stand in for sounds
 * and write each call they receive to a shared trace. Reached cuts that trace down to node and
 * verb, so the expected lists show both who was reached and in what order. The trace has to be
 * cleared before each step that is compared.
 */
#include "SoundEngine/SeAudiolib/CSeActorMixer.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SeNodeBlockWriter.h"
#include "SoundEngine/SeAudiolib/CSeGen3DParams.h"
#include "SoundEngine/SeAudiolib/SeRecordingNode.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeMutedMapItem.h"

namespace CSeActorMixerTest_cpp {

namespace {

constexpr SeUniqueID kMixer = 20;
constexpr SeUniqueID kOtherMixer = 21;
constexpr SeUniqueID kBus = 22;

// A child whose media preparation answers as scripted, logged.
class PreparingChild : public SeRecordingNode {
public:
    using SeRecordingNode::SeRecordingNode;
    SERESULT PrepareData() override
    {
        // Logged before answering, so a child that refuses to prepare still appears in the trace.
        SeCallTrace::Record("node=%u prepare", ID());
        return m_ePrepareAnswer;
    }
    void UnPrepareData() override { SeCallTrace::Record("node=%u unprepare", ID()); }
    SERESULT m_ePrepareAnswer = SE_Success;
};

class CSeActorMixerTest : public SeEngineTest {
protected:
    // The mixer is entered in mObjects for the fixture to release. Tests that let go of a mixer
    // themselves call CSeActorMixer::Create instead, so that it is not released twice.
    CSeActorMixer* MakeMixer(SeUniqueID id)
    {
        CSeActorMixer* mixer = CSeActorMixer::Create(id);
        mObjects.push_back(mixer);
        return mixer;
    }

    // An item body: id, node parameter block, child ids.
    static std::vector<uint8_t> Item(SeUniqueID id, const SeNodeBlock& block, const std::vector<uint32_t>& children)
    {
        SeTestBytes b;
        // The child count is written even for an empty list, so a body with no children ends in
        // four count bytes. The huge count case relies on this.
        b.U32(id).Raw(block.Bytes()).U32(static_cast<uint32_t>(children.size()));
        for (uint32_t child : children)
            b.U32(child);
        return b.Take();
    }

    static SERESULT Load(CSeActorMixer* mixer, const std::vector<uint8_t>& body)
    {
        return mixer->SetInitialValues(body.data(), static_cast<uint32_t>(body.size()));
    }

    static std::vector<SeUniqueID> ChildIDs(const CSeActorMixer* mixer)
    {
        std::vector<SeUniqueID> ids;
        for (const CSeParameterNodeBase* child : mixer->m_mapChildId)
            ids.push_back(child->ID());
        return ids;
    }

    static CounterParameters Counter()
    {
        return CounterParameters{50.0f, nullptr, nullptr, nullptr, SE_FORWARD_TO_BUS, 0, false, true};
    }

    // The trace reduced to who received what: "node=N verb".
    static std::vector<std::string> Reached()
    {
        std::vector<std::string> reached;
        for (const std::string& line : Trace()) {
            const size_t node = line.find("node=");
            // Looks for the end of the verb after the space that follows the id. When the verb
            // ends the line, the search returns npos and substr simply runs to the end, so
            // "node=30 prepare" is kept whole.
            const size_t verbEnd = line.find_first_of(" =", line.find(' ', node) + 1);
            reached.push_back(line.substr(node, verbEnd - node));
        }
        return reached;
    }
};

TEST_F(CSeActorMixerTest, ChildrenAreRefusedByTheRules)
{
    // The tree built here is 33 over 32 over 20 over 31, with 30 under the separate mixer 21. It
    // gives each refusal its own candidate.
    CSeActorMixer* mixer = MakeMixer(kMixer);
    CSeActorMixer* other = MakeMixer(kOtherMixer);
    MakeNode(kBus, CSeParameterNodeBase::kCategoryBus);
    SeRecordingNode* taken = MakeNode(30);
    ASSERT_EQ(other->AddChild(taken->ID()), SE_Success);
    SeRecordingNode* mine = MakeNode(31);
    ASSERT_EQ(mixer->AddChild(mine->ID()), SE_Success);
    // The mixer's parent, and that parent's parent.
    CSeActorMixer* above = MakeMixer(32);
    CSeActorMixer* top = MakeMixer(33);
    ASSERT_EQ(above->AddChild(kMixer), SE_Success);
    ASSERT_EQ(top->AddChild(above->ID()), SE_Success);
    struct Case {
        const char* name;
        SeUniqueID child;
        SERESULT result;
    };
    // The order of the checks shows in the results. A node already under this mixer is reported as
    // connected, not as having a parent. Node 33 has no parent, so it gets as far as the loop
    // check and is refused because it sits above the mixer.
    const std::vector<Case> cases = {
        {"id 0", 0, SE_InvalidID},
        {"unknown", 999, SE_IDNotFound},
        {"bus", kBus, SE_NotCompatible},
        {"another parent's child", taken->ID(), SE_ChildAlreadyHasAParent},
        {"twice", mine->ID(), SE_AlreadyConnected},
        // A child that already has a parent is refused as such first.
        {"itself, under a parent", kMixer, SE_ChildAlreadyHasAParent},
        {"its grandparent", top->ID(), SE_CannotAddItseflAsAChild},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mixer->AddChild(c.child), c.result) << c.name;
    // None of the refused calls may have changed anything: 31 is still the one child, and the top
    // mixer has not been given a parent.
    EXPECT_EQ(ChildIDs(mixer), (std::vector<SeUniqueID>{31}));
    EXPECT_EQ(top->Parent(), nullptr);
    // With no parent of its own, the top mixer passes the parent check that stopped kMixer above
    // and reaches the check for adding itself.
    EXPECT_EQ(top->AddChild(top->ID()), SE_CannotAddItseflAsAChild) << "itself, at the top";
}

TEST_F(CSeActorMixerTest, ChildrenLoadInIdOrderAndKeepTheirParentAlive)
{
    const SeUniqueID ids[] = {55, 15, 45, 35, 25};
    for (SeUniqueID id : ids)
        MakeNode(id);
    // Made without MakeMixer, because the test gives up the creator's reference below and the
    // children's hold is what must keep the mixer alive.
    CSeActorMixer* mixer = CSeActorMixer::Create(kMixer);
    ASSERT_EQ(Load(mixer, Item(kMixer, SeNodeBlock{}, {55, 15, 45, 35, 25})), SE_Success);
    EXPECT_EQ(ChildIDs(mixer), (std::vector<SeUniqueID>{15, 25, 35, 45, 55}));
    EXPECT_EQ(mixer->Children(), 5);
    for (const CSeParameterNodeBase* child : mixer->m_mapChildId)
        EXPECT_EQ(child->Parent(), mixer);
    // The loader lets go of the mixer; its children still hold it.
    mixer->Release();
    // The lookup would find nothing if the release had freed the mixer. It also adds a reference,
    // which is paid back right after the comparison.
    CSeParameterNodeBase* found = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kMixer);
    EXPECT_EQ(found, mixer);
    found->Release();
    // At the end the children leave one by one; the last one frees the mixer.
}

TEST_F(CSeActorMixerTest, LoadStopsAtTheFirstChildItCannotTakeOrAShortList)
{
    MakeNode(10);
    MakeNode(12);
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        SERESULT result;
        std::vector<SeUniqueID> children;
    };
    std::vector<uint8_t> shortList = Item(kMixer, SeNodeBlock{}, {10, 12});
    // One byte short, so the last id is incomplete. No child is expected, although id 10 is whole:
    // the length of the list is checked before the first child is attached.
    shortList.resize(shortList.size() - 1);
    std::vector<uint8_t> hugeCount = Item(kMixer, SeNodeBlock{}, {});
    hugeCount.resize(hugeCount.size() - sizeof(uint32_t));
    SeTestBytes count;
    // Four bytes per id times this count is exactly 2^32, which wraps to 0 in 32-bit arithmetic. A
    // length check that multiplies in 32 bits would let it through.
    count.U32(0x40000000);
    hugeCount.insert(hugeCount.end(), count.Bytes().begin(), count.Bytes().end());
    // Children attached before the failure stay: 12 is taken, 77 is unknown and stops the load,
    // and 10 is not tried although it exists.
    const std::vector<Case> cases = {
        {"unknown child", Item(kMixer, SeNodeBlock{}, {12, 77, 10}), SE_IDNotFound, {12}},
        {"list cut short", shortList, SE_Fail, {}},
        {"count past the body", hugeCount, SE_Fail, {}},
    };
    for (const Case& c : cases) {
        CSeActorMixer* mixer = CSeActorMixer::Create(kMixer);
        EXPECT_EQ(Load(mixer, c.body), c.result) << c.name;
        EXPECT_EQ(ChildIDs(mixer), c.children) << c.name;
        // What the loader does with a failed item: the children go first.
        std::vector<CSeParameterNodeBase*> children(mixer->m_mapChildId.begin(), mixer->m_mapChildId.end());
        // Walks a copy, because RemoveChild changes the map the children came from. Left in place,
        // a child would keep the mixer alive past the Release below, and the next case creates a
        // mixer with the same id.
        for (CSeParameterNodeBase* child : children)
            mixer->RemoveChild(child);
        mixer->Release();
    }
}

TEST_F(CSeActorMixerTest, TwoItemsNamingEachOtherCannotCloseALoop)
{
    // A names B as its parent and lists B as its child.
    CSeActorMixer* b = MakeMixer(kOtherMixer);
    CSeActorMixer* a = MakeMixer(kMixer);
    SeNodeBlock aBlock;
    aBlock.parentID = kOtherMixer;
    // The parent named in the block is set before the child list is read, so mixer 20 is already
    // under 21 when it lists 21 as a child. The load fails, but the parent link stays, as the next
    // check shows.
    EXPECT_EQ(Load(a, Item(kMixer, aBlock, {kOtherMixer})), SE_CannotAddItseflAsAChild);
    EXPECT_EQ(a->Parent(), b);
    EXPECT_EQ(b->Parent(), nullptr);
    // B then names A as its parent.
    SeNodeBlock bBlock;
    bBlock.parentID = kMixer;
    // The same loop tried from the other side, through the parent field instead of the child list;
    // it has to be refused there too.
    EXPECT_EQ(Load(b, Item(kOtherMixer, bBlock, {})), SE_CannotAddItseflAsAChild);
    EXPECT_EQ(b->Parent(), nullptr);
    EXPECT_TRUE(b->IsOrIsChildOf(kOtherMixer));
    // Asks for an id that is not above this mixer, so the walk has to climb to the top. With a
    // closed loop it would not return.
    EXPECT_FALSE(b->IsOrIsChildOf(kMixer)) << "the upward walk ends";
}

TEST_F(CSeActorMixerTest, ActionsReachEveryChildLastFirstAndNotificationsOnlyActiveOnes)
{
    CSeActorMixer* mixer = MakeMixer(kMixer);
    SeRecordingNode* bus = MakeNode(kBus, CSeParameterNodeBase::kCategoryBus);
    SeRecordingNode* idle = MakeNode(30);
    SeRecordingNode* playing = MakeNode(31);
    SeRecordingNode* ownBus = MakeNode(32);
    SeRecordingNode* overrides = MakeNode(33);
    // Each child covers one rule: 30 has no playing instance, 31 is plain, 32 has a bus of its
    // own, and 33 overrides priority, effects and positioning.
    for (SeRecordingNode* child : {idle, playing, ownBus, overrides})
        ASSERT_EQ(mixer->AddChild(child->ID()), SE_Success);
    ownBus->ParentBus(bus);
    overrides->m_bPriorityOverrideParent = true;
    overrides->m_bIsFXOverrideParent = true;
    overrides->m_p3DParameters = SeNew<CSeGen3DParamsEx>(g_DefaultPoolId);

    ActionParams stop{};
    stop.eType = ActionParamType_Stop;
    SeCallTrace::Clear();
    EXPECT_EQ(mixer->ExecuteAction(stop), SE_Success);
    EXPECT_TRUE(Trace().empty()) << "an idle mixer passes nothing down";

    // Counting a play on a child also makes the mixer above it active, and without that it passes
    // nothing down. Child 30 is left out on purpose.
    for (SeRecordingNode* child : {playing, ownBus, overrides}) {
        CounterParameters counter = Counter();
        ASSERT_EQ(child->IncrementPlayCount(counter), SE_Success);
    }
    const NotifParams fromBus{RTPC_Volume, nullptr, true, nullptr, 1.0f};
    const NotifParams plain{RTPC_Volume, nullptr, false, nullptr, 1.0f};
    const SeMutedMapItem item{};
    struct Case {
        const char* name;
        std::function<void()> call;
        std::vector<std::string> reached;
    };
    // Actions run from the last child to the first and include the idle one; notifications run in
    // id order and skip it. Calls that come from a bus pass over 32, which is routed elsewhere.
    // Child 33 is skipped for priority, positioning and bypass, but still gets UpdateFx.
    const std::vector<Case> cases = {
        {"stop",
         [&] { mixer->ExecuteAction(stop); },
         {"node=33 action", "node=32 action", "node=31 action", "node=30 action"}},
        {"stop from a bus",
         [&] {
             ActionParams p = stop;
             p.bIsFromBus = true;
             mixer->ExecuteAction(p);
         },
         {"node=33 action", "node=31 action", "node=30 action"}},
        {"param", [&] { mixer->ParamNotification(plain); }, {"node=31 notif", "node=32 notif", "node=33 notif"}},
        {"param from a bus", [&] { mixer->ParamNotification(fromBus); }, {"node=31 notif", "node=33 notif"}},
        {"priority", [&] { mixer->PriorityNotification(plain); }, {"node=31 notif", "node=32 notif"}},
        {"mute from a bus",
         [&] { mixer->MuteNotification(0.5f, item, true); },
         {"node=31 mute-notif", "node=33 mute-notif"}},
        {"object mute",
         [&] { mixer->MuteNotification(0.5f, nullptr, item, false); },
         {"node=31 mute-notif", "node=32 mute-notif", "node=33 mute-notif"}},
        {"positioning",
         [&] { mixer->PositioningChangeNotification(1.0f, 20, nullptr, nullptr); },
         {"node=31 positioning", "node=32 positioning"}},
        {"bypass",
         [&] { mixer->NotifyBypass(1, 1, nullptr, nullptr); },
         {"node=31 notify-bypass", "node=32 notify-bypass"}},
        {"recalc", [&] { mixer->RecalcNotification(); }, {"node=31 recalc", "node=32 recalc", "node=33 recalc"}},
        {"effect", [&] { mixer->UpdateFx(0); }, {"node=31 update-fx", "node=32 update-fx", "node=33 update-fx"}},
    };
    for (const Case& c : cases) {
        SeCallTrace::Clear();
        c.call();
        EXPECT_EQ(Reached(), c.reached) << c.name;
    }
    // Takes back the plays counted above, so the nodes are idle again before the fixture tears
    // them down.
    for (SeRecordingNode* child : {playing, ownBus, overrides}) {
        CounterParameters counter = Counter();
        child->DecrementPlayCount(counter);
    }
}

TEST_F(CSeActorMixerTest, APreparationFailureUnpreparesTheChildrenBeforeIt)
{
    CSeActorMixer* mixer = MakeMixer(kMixer);
    std::vector<PreparingChild*> children;
    for (SeUniqueID id : {30, 31, 32, 33}) {
        auto* child = SeNew<PreparingChild>(g_DefaultPoolId, id, SeRecordingNode::kCategorySound);
        // AddChild finds its child by id through the index, so the node must be entered there
        // first.
        child->AddToIndex();
        mObjects.push_back(child);
        ASSERT_EQ(mixer->AddChild(id), SE_Success);
        children.push_back(child);
    }
    // The third of four children fails. The two prepared before it are undone in reverse order,
    // the failing one is not undone, and 33 is never asked. The failing child's own result is
    // returned.
    children[2]->m_ePrepareAnswer = SE_InsufficientMemory;
    SeCallTrace::Clear();
    EXPECT_EQ(mixer->PrepareData(), SE_InsufficientMemory);
    EXPECT_EQ(Reached(), (std::vector<std::string>{"node=30 prepare", "node=31 prepare", "node=32 prepare",
                                                   "node=31 unprepare", "node=30 unprepare"}));
}

TEST_F(CSeActorMixerTest, AnActorMixerDoesNotPlay)
{
    CSeActorMixer* mixer = MakeMixer(kMixer);
    EXPECT_EQ(mixer->NodeCategory(), 1);
    // Sounds under the mixer are played directly; the mixer itself refuses a play whatever the
    // parameters hold, so empty ones are enough here.
    EXPECT_EQ(mixer->Play(SePBIParams{}), SE_NotImplemented);
}

} // namespace

} // namespace CSeActorMixerTest_cpp
