/*
 * Checks the actions that change a property, bypass effects, set states, switches and game
 * parameters, send triggers and duck a bus. Small builders put together the bytes of a record,
 * Read turns them into an action the fixture owns, and Execute runs it for a waiting action with
 * or without an object. Results show in the trace of the recording nodes or in what the managers
 * answer afterwards. Resets beyond a single element walk lists of modified nodes kept by the
 * registry and the objects, so nodes are marked first, and earlier cases can change what later
 * ones reach.
 */
#include "SoundEngine/SeAudiolib/CSeActionSetValue.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "SeBankBuilder.h"
#include "SeEngineFixture.h"
#include "SeTestBytes.h"
#include "SoundEngine/SeAudiolib/CSeActionDuck.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeAudiolib/ISeTriggerAware.h"
#include "SoundEngine/SeAudiolib/SeRecordingNode.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"

namespace CSeActionSetValueTest_cpp {

namespace {

// Ids show in decimal in the trace: 0x300 is 768 and 0x301 is 769. A line with 770 would mean that
// kUnchanged, which no test marks as modified, had been reached.
constexpr SeUniqueID kNode = 0x300;
constexpr SeUniqueID kChild = 0x301;
constexpr SeUniqueID kUnchanged = 0x302;
// Listed as modified but no longer loaded.
constexpr SeUniqueID kGone = 0x3FF;
constexpr SeUniqueID kBus = 0x10;
constexpr SeGameObjectID kObj = 5;
constexpr SeGameObjectID kOtherObj = 6;
// The record's curve byte: high bits set, curve 6 below them.
constexpr uint8_t kCurveByte = 0xE6;
constexpr int32_t kTransitionMs = 100;
constexpr uint8_t kMask = 0x05;
const std::string kAll = "4294967295";

using Prop = SeBankBuilder::Prop;

std::vector<uint8_t> Exceptions(SeTestBytes bytes, const std::vector<SeUniqueID>& ids)
{
    // The count is written even for an empty list, as four zero bytes, because a record that ends
    // before its count is refused.
    bytes.U32(static_cast<uint32_t>(ids.size()));
    for (SeUniqueID id : ids)
        bytes.U32(id);
    return bytes.Take();
}

// A record of the family's part after a 100 ms transition property.
std::vector<uint8_t> Record(uint16_t type, SeUniqueID element, const std::vector<uint8_t>& specific)
{
    // The type's own part comes last, so shortening a record from its end cuts into that part
    // first; the test of cut records relies on it. The property is what the expected lines show as
    // ms=100.
    return SeBankBuilder::ActionRecord(0, type, element, {Prop{SePropID_TransitionTime, kTransitionMs}}, {}, specific);
}

std::vector<uint8_t> MutePart(const std::vector<SeUniqueID>& exceptions = {})
{
    // The byte written is 0xE6 but the lines expect curve=6, so the action has to drop the high
    // bits when it reads the record.
    return Exceptions(SeTestBytes().U8(kCurveByte), exceptions);
}

std::vector<uint8_t> ValuePart(uint8_t meaning, float base, float min, float max,
                               const std::vector<SeUniqueID>& exceptions = {})
{
    // Without exceptions this is 1 + 1 + 12 + 4 = 18 bytes: curve, meaning, three floats and the
    // count. Minimum and maximum are offsets from the base, so two zeros mean a fixed value.
    return Exceptions(SeTestBytes().U8(kCurveByte).U8(meaning).F32(base).F32(min).F32(max), exceptions);
}

std::vector<uint8_t> BypassPart(bool bypass, uint8_t mask, const std::vector<SeUniqueID>& exceptions = {})
{
    return Exceptions(SeTestBytes().U8(bypass ? 1 : 0).U8(mask), exceptions);
}

// Value, effect, state, switch and trigger actions read from bank records
// and executed for a waiting action, with what the stand-in nodes log and
// what the game-parameter and state managers keep.
class CSeActionSetValueTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        MakeNode(kNode);
        MakeNode(kChild)->Parent(Node(kNode));
        MakeNode(kUnchanged);
        mBus = MakeBus(kBus);
        ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
        ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kOtherObj), SE_Success);
        // The trace is cleared only after a frame has run, so what the set-up causes in the engine
        // is kept out of the tests' comparisons.
        Frame();
        SeCallTrace::Clear();
    }

    void TearDown() override
    {
        // The actions are released before the base tear-down runs. Swapping with an empty vector
        // also frees the list's buffer, which clear() would keep until the fixture itself is
        // destroyed.
        for (CSeAction* action : mActions)
            action->Release();
        std::vector<CSeAction*>().swap(mActions);
        SeEngineTest::TearDown();
    }

    // The test's node of the id.
    SeRecordingNode* Node(SeUniqueID id)
    {
        for (CSeIndexable* object : mObjects) {
            // The cast is unchecked, so ask only for ids made with MakeNode; an id that was not
            // made gives null.
            if (object->ID() == id)
                return static_cast<SeRecordingNode*>(object);
        }
        return nullptr;
    }

    // An unindexed action of the type holding the record, released at the
    // end; null when the record is refused.
    CSeAction* Read(uint16_t type, const std::vector<uint8_t>& record, SERESULT expected = SE_Success)
    {
        CSeAction* action = CSeAction::Create(type, 0);
        EXPECT_NE(action, nullptr) << std::hex << type;
        if (!action)
            return nullptr;
        const SERESULT result = action->SetInitialValues(record.data(), static_cast<uint32_t>(record.size()));
        EXPECT_EQ(result, expected) << std::hex << type;
        if (result != SE_Success) {
            action->Release();
            return nullptr;
        }
        // From here the fixture owns the action's reference. A refused action never gets onto the
        // list, since it is released above.
        mActions.push_back(action);
        return action;
    }

    // Executes for a waiting action on the object (SE_ALL_GAME_OBJECTS:
    // none).
    static SERESULT Execute(CSeAction* action, SeGameObjectID objID)
    {
        CSeRegisteredObj* obj = objID == SE_ALL_GAME_OBJECTS ? nullptr : g_pRegistryMgr->GetObjAndAddref(objID);
        SERESULT result = SE_Fail;
        {
            SePendingAction pending(obj);
            pending.pAction = action;
            result = action->Execute(&pending);
        }
        if (obj)
            obj->Release();
        return result;
    }

    // Trace lines without their frame.
    static std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : Trace())
            lines.push_back(line.substr(line.find(' ') + 1));
        return lines;
    }

    // kNode changed globally and for kObj, kChild for kOtherObj, and a node
    // since unloaded for kObj.
    void MarkModifiedNodes()
    {
        // The node has to exist to be marked, but its reference is dropped below, so object 5
        // keeps the id of a node that is gone. Resets must pass over it without logging a line.
        CSeParameterNodeBase* gone = SeRecordingNode::Create(kGone);
        CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
        CSeRegisteredObj* other = g_pRegistryMgr->GetObjAndAddref(kOtherObj);
        g_pRegistryMgr->SetNodeIDAsModified(Node(kNode));
        EXPECT_EQ(obj->SetNodeAsModified(Node(kNode)), SE_Success);
        EXPECT_EQ(obj->SetNodeAsModified(gone), SE_Success);
        EXPECT_EQ(other->SetNodeAsModified(Node(kChild)), SE_Success);
        gone->Release();
        obj->Release();
        other->Release();
    }

    struct ScopeCase {
        uint16_t type;
        std::vector<uint8_t> record;
        SeGameObjectID obj;
        std::vector<std::string> lines;
    };

    // Reads and executes each case, comparing what the nodes logged.
    void RunScopeCases(const std::vector<ScopeCase>& cases)
    {
        // The cases run in the given order on the same nodes, so marks left by one are seen by the
        // next. Reading comes before the trace is cleared, so only lines from executing are
        // compared.
        for (const ScopeCase& c : cases) {
            CSeAction* action = Read(c.type, c.record);
            ASSERT_NE(action, nullptr) << std::hex << c.type;
            SeCallTrace::Clear();
            EXPECT_EQ(Execute(action, c.obj), SE_Success) << std::hex << c.type;
            EXPECT_EQ(Lines(), c.lines) << std::hex << c.type;
        }
        SeCallTrace::Clear();
    }

    // Holds one reference per action until TearDown. A test that hands actions to an event has to
    // empty this list, or they would be released twice.
    std::vector<CSeAction*> mActions;
    CSeBus* mBus = nullptr;
};

// The high byte picks the family and the low byte the scope. Scope 02 asks for all objects even
// when the waiting action has object 5, as 0x0602 shows, and 03 asks for that object alone.
// Property resets on an object ignore the record's value: 0x0B03 holds meaning 2 and value 5 but
// sends meaning 0 and value 0.
TEST_F(CSeActionSetValueTest, ElementScopesAskTheNodeWithTheFamilysPropertyAndTransition)
{
    const std::string tail = " curve=6 ms=100";
    const std::vector<ScopeCase> cases = {
        {0x0602, Record(0x0602, kNode, MutePart()), kObj, {"node=768 mute obj=" + kAll + tail}},
        {0x0603, Record(0x0603, kNode, MutePart()), kObj, {"node=768 mute obj=5" + tail}},
        {0x0702, Record(0x0702, kNode, MutePart()), SE_ALL_GAME_OBJECTS, {"node=768 unmute obj=" + kAll + tail}},
        {0x0703, Record(0x0703, kNode, MutePart()), kObj, {"node=768 unmute obj=5" + tail}},
        // Set: the family's property, the record's meaning and value.
        {0x0802,
         Record(0x0802, kNode, ValuePart(1, 100.0f, 0.0f, 0.0f)),
         SE_ALL_GAME_OBJECTS,
         {"node=768 set-prop prop=2 obj=" + kAll + " meaning=1 value=100" + tail}},
        {0x0A03,
         Record(0x0A03, kNode, ValuePart(2, -6.0f, 0.0f, 0.0f)),
         kObj,
         {"node=768 set-prop prop=0 obj=5 meaning=2 value=-6" + tail}},
        {0x0E02,
         Record(0x0E02, kNode, ValuePart(0, 30.0f, 0.0f, 0.0f)),
         SE_ALL_GAME_OBJECTS,
         {"node=768 set-prop prop=3 obj=" + kAll + " meaning=0 value=30" + tail}},
        // Reset: the node's own reset globally, the default 0 for an object.
        {0x0902, Record(0x0902, kNode, ValuePart(2, 5.0f, 0.0f, 0.0f)), kObj, {"node=768 reset-prop prop=2" + tail}},
        {0x0B03,
         Record(0x0B03, kNode, ValuePart(2, 5.0f, 0.0f, 0.0f)),
         kObj,
         {"node=768 set-prop prop=0 obj=5 meaning=0 value=0" + tail}},
        {0x0F02,
         Record(0x0F02, kNode, ValuePart(2, 5.0f, 0.0f, 0.0f)),
         SE_ALL_GAME_OBJECTS,
         {"node=768 reset-prop prop=3" + tail}},
        // Bypass: the masked slots set, or cleared when the flag is clear.
        {0x1A02,
         Record(0x1A02, kNode, BypassPart(true, kMask)),
         SE_ALL_GAME_OBJECTS,
         {"node=768 notify-bypass bits=0x5 mask=0x5 obj=" + kAll + " except=-"}},
        {0x1A03,
         Record(0x1A03, kNode, BypassPart(false, kMask)),
         kObj,
         {"node=768 notify-bypass bits=0x0 mask=0x5 obj=5 except=-"}},
        {0x1B02,
         Record(0x1B02, kNode, BypassPart(true, kMask)),
         SE_ALL_GAME_OBJECTS,
         {"node=768 notify-bypass bits=0x0 mask=0x5 obj=" + kAll + " except=-"}},
        {0x1B03,
         Record(0x1B03, kNode, BypassPart(true, kMask)),
         kObj,
         {"node=768 notify-bypass bits=0x0 mask=0x5 obj=5 except=-"}},
        // Using states or not: the node recomputes (its flag is checked below).
        {0x1002, Record(0x1002, kNode, {}), kObj, {"node=768 recalc"}},
        {0x1102, Record(0x1102, kNode, {}), kObj, {"node=768 recalc"}},
        // A missing element, and set scopes no family has, do nothing.
        {0x0602, Record(0x0602, 0x999, MutePart()), kObj, {}},
        {0x0A02, Record(0x0A02, 0x999, ValuePart(2, 1.0f, 0.0f, 0.0f)), kObj, {}},
        {0x1A02, Record(0x1A02, 0x999, BypassPart(true, kMask)), kObj, {}},
        {0x1002, Record(0x1002, 0x999, {}), kObj, {}},
        {0x0604, Record(0x0604, kNode, MutePart()), SE_ALL_GAME_OBJECTS, {}},
        {0x0A08, Record(0x0A08, kNode, ValuePart(2, 1.0f, 0.0f, 0.0f)), SE_ALL_GAME_OBJECTS, {}},
        {0x1A04, Record(0x1A04, kNode, BypassPart(true, kMask)), SE_ALL_GAME_OBJECTS, {}},
    };
    // Nodes are marked first so that the scopes expected to do nothing, such as 0x0604 and 0x1A04,
    // are shown to leave modified nodes alone and not just to find empty lists.
    MarkModifiedNodes();
    RunScopeCases(cases);
    // 0x1102 came last for the node: states off.
    EXPECT_FALSE(Node(kNode)->UsesState());
}

TEST_F(CSeActionSetValueTest, ResetScopesWalkTheModifiedNodesOfTheRegistryAndTheObjects)
{
    // Node 768 is now on the registry's list and on object 5's, and node 769 on object 6's. A
    // reset for all therefore logs 768 twice and 769 once, while one for object 5 logs 768 once.
    MarkModifiedNodes();
    const std::string tail = " curve=6 ms=100";
    // Excepting kNode leaves object 5 with nothing but the unloaded node, so 0x0B09 on it expects
    // no line, whereas object 6 still has kChild reset.
    const std::vector<SeUniqueID> except = {kNode};
    const std::string mask = " mask=0x5 obj=";
    const std::string bypass = " bits=0x0 mask=0x5 obj=";
    const std::string kNone = " except=-";
    // Objects are visited by id: 0, then 5 (kNode, the unloaded node), then 6
    // (kChild). kUnchanged is never reached.
    const std::vector<ScopeCase> cases = {
        {0x0B04,
         Record(0x0B04, 0, ValuePart(2, 0.0f, 0.0f, 0.0f)),
         SE_ALL_GAME_OBJECTS,
         {"node=768 reset-prop prop=0" + tail, "node=768 reset-prop prop=0" + tail,
          "node=769 reset-prop prop=0" + tail}},
        {0x0B05,
         Record(0x0B05, 0, ValuePart(2, 0.0f, 0.0f, 0.0f)),
         kObj,
         {"node=768 set-prop prop=0 obj=5 meaning=0 value=0" + tail}},
        // The excepted node is skipped; its child, changed itself, is reset.
        {0x0B08,
         Record(0x0B08, 0, ValuePart(2, 0.0f, 0.0f, 0.0f, except)),
         SE_ALL_GAME_OBJECTS,
         {"node=769 reset-prop prop=0" + tail}},
        {0x0B09,
         Record(0x0B09, 0, ValuePart(2, 0.0f, 0.0f, 0.0f, except)),
         kOtherObj,
         {"node=769 set-prop prop=0 obj=6 meaning=0 value=0" + tail}},
        {0x0B09, Record(0x0B09, 0, ValuePart(2, 0.0f, 0.0f, 0.0f, except)), kObj, {}},
        {0x0704,
         Record(0x0704, 0, MutePart()),
         SE_ALL_GAME_OBJECTS,
         {"node=768 unmute-all" + tail, "node=768 unmute-all" + tail, "node=769 unmute-all" + tail}},
        {0x0705, Record(0x0705, 0, MutePart()), kObj, {"node=768 unmute obj=5" + tail}},
        {0x0708, Record(0x0708, 0, MutePart(except)), SE_ALL_GAME_OBJECTS, {"node=769 unmute-all" + tail}},
        {0x0709, Record(0x0709, 0, MutePart(except)), kOtherObj, {"node=769 unmute obj=6" + tail}},
        {0x1B04,
         Record(0x1B04, 0, BypassPart(true, kMask)),
         SE_ALL_GAME_OBJECTS,
          {"node=768 notify-bypass" + bypass + kAll + kNone, "node=768 notify-bypass" + bypass + kAll + kNone,
          "node=769 notify-bypass" + bypass + kAll + kNone}},
        {0x1B05, Record(0x1B05, 0, BypassPart(true, kMask)), kObj, {"node=768 notify-bypass" + bypass + "5" + kNone}},
        // Resetting for all marked 769 as changed for all: it is now reached
        // through the registry as well as through its object.
        {0x1B08,
         Record(0x1B08, 0, BypassPart(true, kMask, except)),
         SE_ALL_GAME_OBJECTS,
         {"node=769 notify-bypass" + bypass + kAll + kNone, "node=769 notify-bypass" + bypass + kAll + kNone}},
        // The object's nodes are reset for every object.
        {0x1B09,
         Record(0x1B09, 0, BypassPart(true, kMask, except)),
         kOtherObj,
         {"node=769 notify-bypass" + bypass + kAll + kNone}},
        // Game parameters have nothing to reset for all.
        {0x1404, Record(0x1404, 0, ValuePart(2, 0.0f, 0.0f, 0.0f)), SE_ALL_GAME_OBJECTS, {}},
    };
    // The order of the table matters. After 0x1B04 node 769 is on the registry's list as well, so
    // 0x1B08 expects two lines for it, where the earlier 0x0B08 and 0x0708 expect one.
    RunScopeCases(cases);
}

// Reference of the engine's generator, stepped apart from it.
struct ReferenceRandom {
    uint32_t state;
    uint32_t Next()
    {
        // The unsigned arithmetic wraps at 32 bits. From state 0 the new state is 2531011, which
        // shifted by 16 gives 38; from state 1 it is 2745024, giving 41. Results lie between 0 and
        // 32767.
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFF;
    }
};

// The value= field of a logged set-prop.
float LoggedValue(const std::string& line)
{
    // Skips the 6 characters of value= and lets strtof stop at the next space. A missing field
    // gives -1000, far outside the tested range, so the comparison fails.
    const size_t at = line.find("value=");
    return at == std::string::npos ? -1000.0f : std::strtof(line.c_str() + at + 6, nullptr);
}

TEST_F(CSeActionSetValueTest, SetValuesDrawOnceInTheirRangeAndNotAtAllWithoutOne)
{
    CSeAction* ranged = Read(0x0A02, Record(0x0A02, kNode, ValuePart(2, 0.0f, -3.0f, 3.0f)));
    CSeAction* fixed = Read(0x0A02, Record(0x0A02, kNode, ValuePart(2, 2.5f, 0.0f, 0.0f)));
    ASSERT_TRUE(ranged && fixed);
    for (uint32_t seed : {0u, 1u, 12345u, 0x7FFF0000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        ReferenceRandom reference{seed};
        // The 15-bit draw is scaled onto the range of width 6. Seed 0 draws 38, and -3 + 38 /
        // 32767 * 6 is about -2.993.
        const float expected = -3.0f + static_cast<float>(reference.Next()) / 32767 * 6.0f;
        SERANDOM::g_uiRandom = seed;
        SeCallTrace::Clear();
        EXPECT_EQ(Execute(ranged, SE_ALL_GAME_OBJECTS), SE_Success);
        // The reference was stepped once, so equal states show that executing drew one number; the
        // fixed action below must leave the state where it is.
        EXPECT_EQ(SERANDOM::g_uiRandom, reference.state);
        ASSERT_EQ(Lines().size(), 1u);
        const float logged = LoggedValue(Lines()[0]);
        EXPECT_NEAR(logged, expected, 1e-4f);
        EXPECT_GE(logged, -3.0f);
        EXPECT_LE(logged, 3.0f);

        SeCallTrace::Clear();
        EXPECT_EQ(Execute(fixed, SE_ALL_GAME_OBJECTS), SE_Success);
        EXPECT_EQ(SERANDOM::g_uiRandom, reference.state) << "no draw without a range";
        EXPECT_EQ(Lines(), (std::vector<std::string>{"node=768 set-prop prop=0 obj=" + kAll +
                                                     " meaning=2 value=2.5 curve=6 ms=100"}));
    }
    SeCallTrace::Clear();
}

TEST_F(CSeActionSetValueTest, GameParametersFollowTheScopeNotTheObjectTheEventWasPostedOn)
{
    constexpr SeUniqueID kRtpc = 77;
    constexpr SeUniqueID kEvent = 40;
    SeUniqueID event = kEvent;
    const auto post = [&](uint16_t type, uint8_t meaning, float base) {
        CSeAction* action = CSeAction::Create(type, 0);
        ASSERT_NE(action, nullptr);
        const std::vector<uint8_t> record =
            SeBankBuilder::ActionRecord(0, type, kRtpc, {}, {}, ValuePart(meaning, base, 0.0f, 0.0f));
        ASSERT_EQ(action->SetInitialValues(record.data(), static_cast<uint32_t>(record.size())), SE_Success);
        // Each call uses a new event id, starting at 41. The action is not made through Read,
        // because the event takes over the reference and TearDown must not release it again.
        MakeEvent(++event, {action});
        ASSERT_NE(SE::SoundEngine::PostEvent(event, kObj), 0u);
        Frame();
    };
    CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
    float value = 0.0f;
    bool specific = true;

    // 0x1302 has the object bit clear, so 40 becomes the global value although the event is posted
    // on object 5, which then reads it as not its own.
    post(0x1302, SeValueMeaning_Default, 40.0f);
    ASSERT_TRUE(g_pRTPCMgr->GetRTPCValue(kRtpc, nullptr, value, specific));
    EXPECT_EQ(value, 40.0f);
    ASSERT_TRUE(g_pRTPCMgr->GetRTPCValue(kRtpc, obj, value, specific));
    EXPECT_FALSE(specific) << "the object bit is clear: the global value is set";

    // An offset on the object adds to the value the object has now.
    post(0x1303, SeValueMeaning_Offset, 10.0f);
    // The object had no value of its own and so starts from the global 40; 40 + 10 = 50 is stored
    // for it, and the global value stays 40.
    ASSERT_TRUE(g_pRTPCMgr->GetRTPCValue(kRtpc, obj, value, specific));
    EXPECT_TRUE(specific);
    EXPECT_EQ(value, 50.0f);
    ASSERT_TRUE(g_pRTPCMgr->GetRTPCValue(kRtpc, nullptr, value, specific));
    EXPECT_EQ(value, 40.0f);

    // Resetting on the object drops its own value, so it reads the global 40 again; the meaning
    // and value in the record play no part.
    post(0x1403, SeValueMeaning_Offset, 0.0f);
    ASSERT_TRUE(g_pRTPCMgr->GetRTPCValue(kRtpc, obj, value, specific));
    EXPECT_FALSE(specific);
    EXPECT_EQ(value, 40.0f);

    post(0x1402, SeValueMeaning_Offset, 0.0f);
    EXPECT_FALSE(g_pRTPCMgr->GetRTPCValue(kRtpc, nullptr, value, specific)) << "back to the default";

    // Run directly for a waiting action that carries an object all the same.
    CSeAction* direct = Read(0x1302, SeBankBuilder::ActionRecord(0, 0x1302, kRtpc, {}, {},
                                                                 ValuePart(SeValueMeaning_Default, 7.0f, 0.0f, 0.0f)));
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(Execute(direct, kObj), SE_Success);
    ASSERT_TRUE(g_pRTPCMgr->GetRTPCValue(kRtpc, obj, value, specific));
    EXPECT_FALSE(specific);
    EXPECT_EQ(value, 7.0f);
    obj->Release();
}

// Records the triggers it hears.
class TriggerRecorder : public ISeTriggerAware {
public:
    void Trigger(SeUniqueID triggerID, CSeRegisteredObj* gameObj) override
    {
        // A null object is written as the number for all objects, so trigger 98 sent globally is
        // heard as 98@4294967295.
        heard.push_back(std::to_string(triggerID) + "@" + (gameObj ? std::to_string(gameObj->ID()) : kAll));
    }
    std::vector<std::string> heard;
};

TEST_F(CSeActionSetValueTest, StatesSwitchesAndTriggersReachTheirManagers)
{
    constexpr SeUniqueID kStateGroup = 90;
    constexpr SeUniqueID kState = 91;
    constexpr SeUniqueID kSwitchGroup = 95;
    constexpr SeUniqueID kSwitch = 96;
    ASSERT_EQ(g_pStateMgr->AddStateGroup(kStateGroup), SE_Success);
    TriggerRecorder recorder;
    CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
    CSeRegisteredObj* other = g_pRegistryMgr->GetObjAndAddref(kOtherObj);
    ASSERT_EQ(g_pStateMgr->RegisterTrigger(&recorder, obj), SE_Success);

    CSeAction* state = Read(
        0x1204, SeBankBuilder::ActionRecord(0, 0x1204, 0, {}, {}, SeTestBytes().U32(kStateGroup).U32(kState).Take()));
    CSeAction* swtch = Read(
        0x1901, SeBankBuilder::ActionRecord(0, 0x1901, 0, {}, {}, SeTestBytes().U32(kSwitchGroup).U32(kSwitch).Take()));
    // A trigger's id is the record's element and needs no type part, whereas the state and switch
    // records leave the element 0 and write group and value in that part.
    CSeAction* globalTrigger = Read(0x1D00, SeBankBuilder::ActionRecord(0, 0x1D00, 98, {}, {}, {}));
    CSeAction* objectTrigger = Read(0x1D01, SeBankBuilder::ActionRecord(0, 0x1D01, 99, {}, {}, {}));
    ASSERT_TRUE(state && swtch && globalTrigger && objectTrigger);
    constexpr uint32_t kFirstEvent = 40;
    MakeEvent(kFirstEvent, {state, swtch, globalTrigger, objectTrigger});
    // The event holds them now.
    mActions.clear();
    ASSERT_NE(SE::SoundEngine::PostEvent(kFirstEvent, kObj), 0u);
    Frame();

    EXPECT_EQ(g_pStateMgr->GetState(kStateGroup), kState);
    EXPECT_EQ(g_pRTPCMgr->GetSwitch(kSwitchGroup, obj), kSwitch);
    EXPECT_EQ(g_pRTPCMgr->GetSwitch(kSwitchGroup, other), 0u) << "the switch is the object's";
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"98@" + kAll, "99@5"}));
    // The recorder lives on the stack, so it is unregistered before it goes out of scope.
    g_pStateMgr->UnregisterTrigger(&recorder);
    obj->Release();
    other->Release();
}

TEST_F(CSeActionSetValueTest, RecordsCutShortAnywhereInTheirOwnPartAreRefused)
{
    struct Case {
        uint16_t type;
        std::vector<uint8_t> specific;
    };
    const std::vector<SeUniqueID> two = {kNode, kChild};
    const Case cases[] = {
        {0x0708, MutePart(two)},
        {0x0B08, ValuePart(2, 1.0f, -1.0f, 1.0f, two)},
        {0x1302, ValuePart(0, 1.0f, -1.0f, 1.0f)},
        {0x1B08, BypassPart(true, kMask, two)},
        {0x1204, SeTestBytes().U32(1).U32(2).Take()},
        {0x1901, SeTestBytes().U32(1).U32(2).Take()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The whole record must be accepted first, so that a refusal below can only come from the
        // cut.
        EXPECT_NE(Read(c.type, Record(c.type, kNode, c.specific)), nullptr);
        // Each length is tried down to the loss of the whole part. For 0x0708 that is 1 + 4 + 8 =
        // 13 cuts; the bytes before the part stay intact.
        for (size_t cut = 1; cut <= c.specific.size(); ++cut) {
            std::vector<uint8_t> record = Record(c.type, kNode, c.specific);
            record.resize(record.size() - cut);
            EXPECT_EQ(Read(c.type, record, SE_InvalidFile), nullptr) << "cut " << cut;
        }
    }
    // An exception count past the body is refused before anything is reserved.
    constexpr uint32_t kHugeCount = 0x40000000;
    // 0x40000000 ids of 4 bytes make 2^32 bytes, which is 0 in 32-bit arithmetic, so a check that
    // multiplied without widening would accept these records.
    const Case overruns[] = {
        {0x0709, SeTestBytes().U8(kCurveByte).U32(kHugeCount).Take()},
        {0x0F08, SeTestBytes().U8(kCurveByte).U8(2).F32(0.0f).F32(0.0f).F32(0.0f).U32(kHugeCount).Take()},
        {0x1B09, SeTestBytes().U8(1).U8(kMask).U32(kHugeCount).Take()},
    };
    for (const Case& c : overruns)
        EXPECT_EQ(Read(c.type, Record(c.type, kNode, c.specific), SE_InvalidFile), nullptr) << std::hex << c.type;
}

TEST_F(CSeActionSetValueTest, AWaitingDuckNotifiesItsBusOnceItsDelayHasPassedAndOutlivesStops)
{
    constexpr uint32_t kFrame = 160;
    // Starts the bus in a pending recovery, so that leaving this state shows the duck action has
    // run.
    mBus->m_eDuckingState = SeDuckingState_RecoveryPending;
    CSeActionDuck* duck = CSeActionDuck::Create(SeActionType_Duck, 0);
    ASSERT_NE(duck, nullptr);
    duck->SetElementID(kBus);
    // The delay is 3 * 160 = 480 sample frames, which is three audio frames.
    ASSERT_EQ(duck->SetSeProp(SePropID_DelayTime, 3 * kFrame, 0, 0), SE_Success);
    auto* pending = SeNew<SePendingAction>(g_DefaultPoolId, nullptr);
    ASSERT_NE(pending, nullptr);
    pending->pAction = duck;
    g_pAudioMgr->EnqueueOrExecuteAction(pending);
    // The test drops its reference while the action still waits, so the waiting action's own one
    // has to keep it alive until it runs.
    duck->Release();
    ASSERT_EQ(g_pAudioMgr->NumPending(), 1u);
    // A stop of everything leaves ducks alone.
    g_pAudioMgr->StopPendingAction(0, nullptr, 0);
    EXPECT_EQ(g_pAudioMgr->NumPending(), 1u);
    // The bus hears of it in the third frame and leaves its recovery.
    for (int i = 0; i < 3; ++i) {
        // The state is checked before each frame, so frames one and two must leave it unchanged
        // and only the third may change it.
        EXPECT_EQ(mBus->m_eDuckingState, SeDuckingState_RecoveryPending) << i;
        Frame();
    }
    EXPECT_EQ(mBus->m_eDuckingState, SeDuckingState_NotDucking);
    Frame();
    EXPECT_EQ(g_pAudioMgr->NumPending(), 0u);
}

} // namespace

} // namespace CSeActionSetValueTest_cpp
