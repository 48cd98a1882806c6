/*
 * Loads small banks built in memory and checks the events, actions and dialogue events that come
 * out of them. A test loads a bank, looks objects up through the global index, which adds a
 * reference to each one found, releases them and unloads. Events chain their actions through a
 * link inside the action and hold a reference to each, so most checks concern list order and
 * reference counts. An object stays indexed while someone holds it, so lookups have to be released
 * before an index is expected to be empty.
 */
#include "SoundEngine/SeAudiolib/CSeEvent.h"

#include <cstring>
#include <vector>

#include "SeBankLoadFixture.h"
#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSeDialogueEvent.h"

namespace CSeEventTest_cpp {

namespace {

constexpr uint32_t kBank = 500;
constexpr SeUniqueID kNode = 0x300;
constexpr SeUniqueID kEvent = 40;

class CSeEventTest : public SeBankLoadTest {
protected:
    using Objects = std::vector<std::pair<uint8_t, std::vector<uint8_t>>>;

    // Play actions 1, 2 and 3 and the objects given after them.
    SERESULT LoadWithActions(const Objects& more)
    {
        Objects objects = {{kHircAction, SeBankBuilder::PlayAction(1, kNode)},
                           {kHircAction, SeBankBuilder::PlayAction(2, kNode)},
                           {kHircAction, SeBankBuilder::PlayAction(3, kNode)}};
        // The extra objects go behind the actions because an event looks its actions up while it
        // is being read. Placed before them, it would fail as if they were not loaded.
        objects.insert(objects.end(), more.begin(), more.end());
        return Load(SeBankBuilder(kBank).Hirc(objects).Build());
    }

    // Follows the links in the actions and takes no references, so the caller must hold the event.
    // A list that closed on itself would keep this loop running forever.
    static std::vector<SeUniqueID> ListedIDs(const CSeEvent* event)
    {
        std::vector<SeUniqueID> ids;
        for (const CSeAction* action = event->FirstAction(); action; action = action->pNextLightItem)
            ids.push_back(action->ID());
        return ids;
    }

    // Counts the references others hold on an indexed action, or 0 if the index has none by that
    // id.
    static int32_t ActionRefs(SeUniqueID id)
    {
        CSeAction* action = g_pIndex->m_idxActions.GetPtrAndAddRef(id);
        if (!action)
            return 0;
        // The lookup itself added one reference, which is taken off again. The count is read
        // before Release, which may destroy the action.
        const int32_t refs = action->RefCount() - 1;
        action->Release();
        return refs;
    }
};

TEST_F(CSeEventTest, EventsListTheirActionsInOrderOrFailTheBank)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        SERESULT result;
        std::vector<SeUniqueID> listed;
    };
    // The ids 3, 1, 2 must come back in that order, not sorted. The short body promises three ids
    // and has two. The overrun count is chosen to wrap: 0x40000001 ids of 4 bytes come to
    // 0x100000004, which is 4 in 32 bits and would match the single id present if the size were
    // multiplied out without care.
    const Case cases[] = {
        {"no actions", SeBankBuilder::Event(kEvent, {}), SE_Success, {}},
        {"three in order", SeBankBuilder::Event(kEvent, {3, 1, 2}), SE_Success, {3, 1, 2}},
        {"id 0", SeBankBuilder::Event(kEvent, {2, 0, 1}), SE_InvalidID, {}},
        {"not loaded", SeBankBuilder::Event(kEvent, {1, 9}), SE_Fail, {}},
        {"short body", SeTestBytes().U32(kEvent).U32(3).U32(1).U32(2).Take(), SE_InvalidFile, {}},
        {"count overruns", SeTestBytes().U32(kEvent).U32(0x40000001).U32(1).Take(), SE_InvalidFile, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadWithActions({{kHircEvent, c.body}}), c.result);
        CSeEvent* event = g_pIndex->m_idxEvents.GetPtrAndAddRef(kEvent);
        // Only a complete event is indexed.
        ASSERT_EQ(event != nullptr, c.result == SE_Success);
        if (event) {
            EXPECT_EQ(ListedIDs(event), c.listed);
            event->Release();
        }
        // Needed after a refused bank too, as objects read before the failure stay indexed until
        // the unload. The event was released above for the same reason.
        UnloadAll();
        EXPECT_EQ(g_pIndex->m_idxActions.Count(), 0u);
        EXPECT_EQ(g_pIndex->m_idxEvents.Count(), 0u);
    }
}

TEST_F(CSeEventTest, ActionsAppendedBeforeAFailureStay)
{
    // Gives actions 1 to 3 one reference each from the bank, the baseline that every case has to
    // return to.
    ASSERT_EQ(LoadWithActions({}), SE_Success);
    struct Case {
        std::vector<SeUniqueID> ids;
        SERESULT result;
        std::vector<SeUniqueID> listed;
    };
    // SetInitialValues does not roll back. For ids 1, 3, 7 the first two are appended before 7 is
    // not found, and they stay in the list.
    const Case cases[] = {
        {{2, 0, 1}, SE_InvalidID, {2}},
        {{1, 3, 7}, SE_Fail, {1, 3}},
        // Listed twice, the list would close on itself.
        {{1, 2, 1}, SE_Fail, {1, 2}},
    };
    for (const Case& c : cases) {
        // Made outside the index and filled by hand so that the event can still be examined after
        // a failure; a bank that fails leaves no such event to look up.
        CSeEvent* event = CSeEvent::CreateNoIndex(kEvent);
        ASSERT_NE(event, nullptr);
        const std::vector<uint8_t> body = SeBankBuilder::Event(kEvent, c.ids);
        EXPECT_EQ(event->SetInitialValues(body.data(), static_cast<uint32_t>(body.size())), c.result);
        EXPECT_EQ(ListedIDs(event), c.listed);
        // Releasing the event unlinks its actions and drops its references. The next case depends
        // on that, since it lists some of the same actions again.
        event->Release();
        EXPECT_EQ(ActionRefs(1) + ActionRefs(2) + ActionRefs(3), 3) << "back to the bank's references";
    }
}

TEST_F(CSeEventTest, EachListedActionHoldsOneReferenceUntilTheEventGoes)
{
    ASSERT_EQ(LoadWithActions({{kHircEvent, SeBankBuilder::Event(kEvent, {1, 2, 3})}}), SE_Success);
    // One reference from the bank and one from the event.
    for (SeUniqueID id : {1u, 2u, 3u})
        EXPECT_EQ(ActionRefs(id), 2) << id;
    // Keeps the event alive through the unload, which would otherwise take its last reference.
    CSeEvent* held = g_pIndex->m_idxEvents.GetPtrAndAddRef(kEvent);
    UnloadAll();
    // The bank's references are gone; the event's remain.
    for (SeUniqueID id : {1u, 2u, 3u})
        EXPECT_EQ(ActionRefs(id), 1) << id;
    // The event is still indexed although its bank is gone: it leaves the index with its last
    // reference. Releasing it then frees the three actions as well.
    EXPECT_EQ(g_pIndex->m_idxEvents.Count(), 1u);
    held->Release();
    EXPECT_EQ(g_pIndex->m_idxActions.Count(), 0u);
    EXPECT_EQ(g_pIndex->m_idxEvents.Count(), 0u);
}

TEST_F(CSeEventTest, APlayActionMadeBeforeItsBankTakesTheBanksRecord)
{
    // Created by id before a bank is loaded, so the loader finds this object under id 2 and fills
    // it in where it would otherwise make a new one.
    CSeAction* early = CSeAction::Create(SeActionType_Play, 2);
    ASSERT_NE(early, nullptr);
    ASSERT_FALSE(early->WasLoadedFromBank());
    ASSERT_EQ(LoadWithActions({}), SE_Success);
    EXPECT_TRUE(early->WasLoadedFromBank());
    EXPECT_EQ(early->ElementID(), kNode);
    // The test's own reference and the bank's.
    EXPECT_EQ(early->RefCount(), 2);
    // Once read, a later bank shares it as it is.
    const std::vector<uint8_t> other = SeBankBuilder::PlayAction(2, kNode + 1);
    // The second bank names another node for the same action. Its record is not applied, but the
    // bank still takes a reference, which makes three.
    ASSERT_EQ(Load(SeBankBuilder(kBank + 1).Hirc({{kHircAction, other}}).Build()), SE_Success);
    EXPECT_EQ(early->ElementID(), kNode);
    EXPECT_EQ(early->RefCount(), 3);
    UnloadAll();
    EXPECT_EQ(early->RefCount(), 1);

    // A record that fails the re-read fails the bank and keeps no reference.
    CSeAction* again = CSeAction::Create(SeActionType_Play, 5);
    std::vector<uint8_t> shortRecord = SeBankBuilder::PlayAction(5, kNode);
    // One byte short is enough for the record to be refused.
    shortRecord.pop_back();
    EXPECT_EQ(Load(SeBankBuilder(kBank).Hirc({{kHircAction, shortRecord}}).Build()), SE_InvalidFile);
    EXPECT_EQ(again->RefCount(), 1);
    EXPECT_FALSE(again->WasLoadedFromBank());
    UnloadAll();
    again->Release();
    early->Release();
}

// The list link lives in the action, so an action one event lists is
// refused to every other: the first event's list stays whole, and the
// action may be listed again once that event is gone.
TEST_F(CSeEventTest, AnActionAnotherEventListsIsRefused)
{
    // Both actions are made with id 0 yet are separate objects, so appending goes by the object
    // and not by its id.
    CSeAction* a = CSeAction::Create(SeActionType_Play, 0);
    CSeAction* b = CSeAction::Create(SeActionType_Play, 0);
    CSeEvent* first = CSeEvent::CreateNoIndex(1);
    CSeEvent* second = CSeEvent::CreateNoIndex(2);
    ASSERT_TRUE(first->AppendAction(a));
    ASSERT_TRUE(first->AppendAction(b));
    // The two refusals differ: a links on to b, while b is last and its link is null. A null link
    // therefore does not tell that an action is free.
    EXPECT_FALSE(second->AppendAction(a));
    EXPECT_FALSE(second->AppendAction(b));
    EXPECT_EQ(first->NumActions(), 2u);
    EXPECT_EQ(second->NumActions(), 0u);
    // The test and the first event hold one reference each; the refused appends took none.
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(b->RefCount(), 2);
    // The last reference to the first event goes here, which unlinks both actions and lets b be
    // listed again.
    first->Release();
    EXPECT_TRUE(second->AppendAction(b));
    EXPECT_EQ(second->FirstAction(), b);
    second->Release();
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(b->RefCount(), 1);
    a->Release();
    b->Release();
}

// A bank whose second event lists the first event's action is refused; the
// first event still launches its own actions, and unloading the bank gives
// every reference and byte back (measured from the second load on, once the
// loader keeps what it keeps from its first bank on).
TEST_F(CSeEventTest, ABankListingOneActionInTwoEventsIsRefused)
{
    const std::vector<uint8_t> bank = SeBankBuilder(kBank)
                                          .HircUnchecked({{kHircAction, SeBankBuilder::PlayAction(1, kNode)},
                                                          {kHircAction, SeBankBuilder::PlayAction(2, kNode)},
                                                          {kHircAction, SeBankBuilder::PlayAction(3, kNode)},
                                                          {kHircEvent, SeBankBuilder::Event(kEvent, {1, 2})},
                                                          {kHircEvent, SeBankBuilder::Event(kEvent + 1, {3, 2})}})
                                          .Build();
    uint32_t used = 0;
    // The first round just records the memory in use after the unload; the second compares with it
    // before recording again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The second event appends action 3 and then fails on action 2, which the first event
        // lists. Its reference to 3 has to be given back, or the indexes would not be empty after
        // the unload.
        EXPECT_EQ(Load(bank), SE_Fail);
        CSeEvent* first = g_pIndex->m_idxEvents.GetPtrAndAddRef(kEvent);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(ListedIDs(first), (std::vector<SeUniqueID>{1, 2}));
        first->Release();
        EXPECT_EQ(g_pIndex->m_idxEvents.GetPtrAndAddRef(kEvent + 1), nullptr);
        UnloadAll();
        EXPECT_EQ(g_pIndex->m_idxActions.Count(), 0u);
        EXPECT_EQ(g_pIndex->m_idxEvents.Count(), 0u);
        SeCallTrace::Clear();
        if (round == 1) {
            EXPECT_EQ(Used(), used);
        }
        used = Used();
    }
}

TEST_F(CSeEventTest, DialogueEventsKeepArgumentsAndTheNodeBlockAsGiven)
{
    SeTestBytes nodes;
    // Each node takes 12 bytes, 36 in all. The four bytes after the first field are read as a pair
    // with a child count in the first node and as an audio node id in the second, as the checks
    // below show.
    nodes.U32(0xA).U16(1).U16(2).U16(50).U16(100);
    nodes.U32(0xB).U32(0x300).U16(30).U16(100);
    nodes.U32(0xC).U32(0x301).U16(20).U16(90);
    const std::vector<uint8_t> block = nodes.Take();
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        SERESULT result;
        std::vector<SeUniqueID> arguments;
        std::vector<uint8_t> nodes;
    };
    // A body holds the id, the number of arguments, the arguments, the size of the node block, two
    // single bytes and the block. The failing cases declare 3 arguments with one present, and 37
    // bytes of nodes with 36 present.
    const Case cases[] = {
        {"depth 0, no nodes", SeTestBytes().U32(60).U32(0).U32(0).U8(100).U8(1).Take(), SE_Success, {}, {}},
        {"depth 2, three nodes",
         SeTestBytes().U32(60).U32(2).U32(7).U32(8).U32(36).U8(80).U8(2).Raw(block).Take(),
         SE_Success,
         {7, 8},
         block},
        {"arguments past the body", SeTestBytes().U32(60).U32(3).U32(7).Take(), SE_InvalidFile, {}, {}},
        {"block past the body", SeTestBytes().U32(60).U32(0).U32(37).U8(0).U8(0).Raw(block).Take(), SE_InvalidFile,
         {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Load(SeBankBuilder(kBank).Hirc({{kHircDialogueEvent, c.body}}).Build()), c.result);
        if (c.result == SE_Success) {
            CSeDialogueEvent* event = g_pIndex->m_idxDialogueEvents.GetPtrAndAddRef(60);
            ASSERT_NE(event, nullptr);
            const SeDecisionTree& tree = event->DecisionTree();
            EXPECT_EQ(tree.Depth(), c.arguments.size());
            // With no arguments the pointer is null and not an empty array; the same holds for the
            // nodes below. Code that reads either must check the depth or size first.
            EXPECT_EQ(event->Arguments() == nullptr, c.arguments.empty());
            for (size_t i = 0; i < c.arguments.size(); ++i)
                EXPECT_EQ(event->Arguments()[i], c.arguments[i]);
            ASSERT_EQ(tree.NodesSize(), c.nodes.size());
            EXPECT_EQ(tree.Nodes() == nullptr, c.nodes.empty());
            if (!c.nodes.empty()) {
                // The block is kept byte for byte, and the two checks after it read those same
                // bytes as nodes.
                EXPECT_EQ(std::memcmp(tree.Nodes(), c.nodes.data(), c.nodes.size()), 0);
                EXPECT_EQ(tree.Nodes()[1].audioNodeID, 0x300u);
                EXPECT_EQ(tree.Nodes()[0].children.uCount, 2u);
            }
            event->Release();
        }
        UnloadAll();
        EXPECT_EQ(g_pIndex->m_idxDialogueEvents.Count(), 0u);
    }
}

} // namespace

} // namespace CSeEventTest_cpp
