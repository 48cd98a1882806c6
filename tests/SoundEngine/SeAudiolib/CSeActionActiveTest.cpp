/*
 * Checks the actions that stop, pause, resume, seek and break playing sounds. Each test builds a
 * bank record as bytes, lets a fresh action read it, executes it for a waiting action made on the
 * stack, and compares the request lines that recording nodes leave in a shared trace. The trace
 * keeps growing until it is cleared, so tests clear it before the step they compare. The last test
 * also posts an event, because pausing and resuming must reach actions that still wait in the
 * audio manager.
 */
#include "SoundEngine/SeAudiolib/CSeActionActive.h"

#include <cstdint>
#include <string>
#include <vector>

#include "SeBankBuilder.h"
#include "SeEngineFixture.h"
#include "SeTestBytes.h"
#include "SoundEngine/SeAudiolib/CSeActionSeek.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/SeRecordingNode.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"

namespace CSeActionActiveTest_cpp {

namespace {

// Trace lines print ids in decimal, so 0x300 appears there as 768, 0x301 as 769 and the master
// bus's child 0x11 as 17.
constexpr SeUniqueID kNode = 0x300;
constexpr SeUniqueID kExcepted = 0x301;
constexpr SeUniqueID kBus = 0x10;
// Records what the master bus passes down.
constexpr SeUniqueID kMasterChild = 0x11;
constexpr SeGameObjectID kObj = 5;
constexpr uint8_t kCurve = 4;

// Stop, pause and resume read from bank records and executed for a waiting
// action, with the requests the stand-in node and the master bus's child log.
class CSeActionActiveTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        MakeNode(kNode);
        MakeRecordingMaster(kBus, kMasterChild);
        ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
        Frame();
        SeCallTrace::Clear();
    }

    // The record of the family's type part: curve, the flag of pause and
    // resume, then the exceptions.
    static std::vector<uint8_t> Record(uint16_t type, SeUniqueID element, uint8_t flag,
                                       const std::vector<SeUniqueID>& exceptions)
    {
        SeTestBytes specific;
        specific.U8(kCurve);
        // The high byte of the type is its family, 0x0203 giving 2. A pause record with one
        // exception takes 1 + 1 + 4 + 4 = 10 bytes, while a stop record leaves out the flag and
        // takes 9, so the flag argument has no effect there.
        if (type >> 8 != SeBankBuilder::kStopFamily)
            specific.U8(flag);
        specific.U32(static_cast<uint32_t>(exceptions.size()));
        for (SeUniqueID id : exceptions)
            specific.U32(id);
        return SeBankBuilder::ActionRecord(0, type, element, {}, {}, specific.Take());
    }

    // An unindexed action of the type holding the record; null when refused.
    static CSeAction* Read(uint16_t type, const std::vector<uint8_t>& record, SERESULT expected = SE_Success)
    {
        CSeAction* action = CSeAction::Create(type, 0);
        EXPECT_NE(action, nullptr);
        const SERESULT result = action->SetInitialValues(record.data(), static_cast<uint32_t>(record.size()));
        EXPECT_EQ(result, expected) << std::hex << type;
        // A refused action is released here and null returned, so the caller owns a reference
        // exactly when it gets a pointer.
        if (result != SE_Success) {
            action->Release();
            return nullptr;
        }
        return action;
    }

    // Executes for a waiting action on the object (none when global).
    static SERESULT Execute(CSeAction* action, bool onObject)
    {
        CSeRegisteredObj* obj = onObject ? g_pRegistryMgr->GetObjAndAddref(kObj) : nullptr;
        SERESULT result = SE_Fail;
        {
            // The inner block destroys the waiting action before the object's reference is given
            // back, so it never points at an object this function no longer holds.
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
};

TEST_F(CSeActionActiveTest, ScopesReachTheNodeOrTheMasterBusWithTheirParameters)
{
    struct Case {
        uint16_t type;
        std::vector<std::string> lines;
    };
    const std::string any = "4294967295";
    // The low byte of the type picks the scope: 02 and 03 go to the record's element, 04 and 05 to
    // the master bus's child, and 08 and 09 there too with the exceptions. The odd types here log
    // object 5, the even ones that log anything the number for all objects.
    const Case cases[] = {
        {0x0102, {"node=768 action=0 obj=" + any + " pid=0 ms=0 curve=4 target=0"}},
        {0x0103, {"node=768 action=0 obj=5 pid=0 ms=0 curve=4 target=0"}},
        {0x0104, {"node=17 action=0 obj=" + any + " pid=0 ms=0 curve=4 target=0 master-call"}},
        {0x0105, {"node=17 action=0 obj=5 pid=0 ms=0 curve=4 target=0"}},
        {0x0108, {"node=17 action-except=0 obj=" + any + " pid=0 ms=0 curve=4 resume=0 except=769"}},
        {0x0109, {"node=17 action-except=0 obj=5 pid=0 ms=0 curve=4 resume=0 except=769"}},
        {0x0203, {"node=768 action=1 obj=5 pid=0 ms=0 curve=4 target=0"}},
        {0x0204, {"node=17 action=1 obj=" + any + " pid=0 ms=0 curve=4 target=0 master-call"}},
        {0x0209, {"node=17 action-except=1 obj=5 pid=0 ms=0 curve=4 resume=0 except=769"}},
        // The master-resume flag travels with resumes.
        {0x0303, {"node=768 action=2 obj=5 pid=0 ms=0 curve=4 target=0 master-resume"}},
        {0x0305, {"node=17 action=2 obj=5 pid=0 ms=0 curve=4 target=0 master-resume"}},
        {0x0308, {"node=17 action-except=2 obj=" + any + " pid=0 ms=0 curve=4 resume=1 except=769"}},
        // Scopes the family does not have do nothing.
        {0x0106, {}},
    };
    for (const Case& c : cases) {
        // The same element, flag and exception are asked for whatever the type, so the expected
        // lines also show what is ignored: except=769 appears just for 08 and 09, and the flag set
        // in a pause does not turn into a resume flag.
        CSeAction* action = Read(c.type, Record(c.type, kNode, 1, {kExcepted}));
        ASSERT_NE(action, nullptr);
        SeCallTrace::Clear();
        EXPECT_EQ(Execute(action, (c.type & SeActionType_GameObjScope) != 0), SE_Success) << std::hex << c.type;
        EXPECT_EQ(Lines(), c.lines) << std::hex << c.type;
        action->Release();
    }
    SeCallTrace::Clear();
}

// Execute hands back the result of the request: an id that was never made gives SE_IDNotFound, and
// a node told to fail its next request has its SE_Fail passed through.
TEST_F(CSeActionActiveTest, ElementMissingOrRefusingAnswersItsResult)
{
    CSeAction* missing = Read(0x0103, Record(0x0103, 0x999, 0, {}));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(Execute(missing, true), SE_IDNotFound);
    missing->Release();

    CSeAction* refused = Read(0x0202, Record(0x0202, kNode, 0, {}));
    ASSERT_NE(refused, nullptr);
    auto* node = static_cast<SeRecordingNode*>(g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kNode));
    node->m_eNextActionResult = SE_Fail;
    EXPECT_EQ(Execute(refused, false), SE_Fail);
    node->Release();
    refused->Release();
    SeCallTrace::Clear();
}

TEST_F(CSeActionActiveTest, RecordsShorterThanTheirExceptionsAreRefused)
{
    struct Case {
        uint16_t type;
        std::vector<uint8_t> record;
        SERESULT result;
    };
    // The type part is 1 + 4 + 8 = 13 bytes, so cutting 2 leaves a count of two with only half of
    // the second id behind it.
    std::vector<uint8_t> shortList = Record(0x0108, kNode, 0, {kExcepted, kExcepted + 1});
    shortList.resize(shortList.size() - 2);
    std::vector<uint8_t> noFlag = Record(0x0202, kNode, 0, {});
    noFlag.resize(noFlag.size() - 5);
    // The count 0x40000000 times 4 bytes an id is 2^32, which wraps to 0 in 32 bits. A size check
    // that multiplied that way would let the last record through.
    const Case cases[] = {
        {0x0108, Record(0x0108, kNode, 0, {kExcepted, kExcepted + 1}), SE_Success},
        {0x0108, shortList, SE_InvalidFile},
        {0x0202, noFlag, SE_InvalidFile},
        // A count past the body is refused before anything is reserved.
        {0x0309,
         SeBankBuilder::ActionRecord(0, 0x0309, 0, {}, {}, SeTestBytes().U8(kCurve).U8(0).U32(0x40000000).Take()),
         SE_InvalidFile},
    };
    for (const Case& c : cases) {
        CSeAction* action = Read(c.type, c.record, c.result);
        // Only the complete record yields an action, and its type has an exception scope, which is
        // what makes the cast valid.
        if (action) {
            const SeExceptionList list = static_cast<CSeActionExcept*>(action)->Exceptions();
            ASSERT_EQ(list.uCount, 2u);
            EXPECT_EQ(list.pIDs[0], kExcepted);
            EXPECT_EQ(list.pIDs[1], kExcepted + 1);
            action->Release();
        }
    }
}

} // namespace

namespace {

// A seek record: relative flag, base, range, snap flag, exceptions.
std::vector<uint8_t> SeekRecord(uint16_t type, bool relative, float base, float min, float max)
{
    return SeBankBuilder::ActionRecord(
        0, type, kNode, {}, {},
        SeTestBytes().U8(relative).F32(base).F32(min).F32(max).U8(1).U32(1).U32(kExcepted).Take());
}

// With an empty range the position is the base, and 123.9 ms is logged as 123, not rounded to 124.
// The percentage is 50 plus a draw between -10 and 10, so it must fall in 40 to 60 for every seed
// tried.
TEST_F(CSeActionActiveTest, SeekPositionsDrawInTheirRangeAndMillisecondsAreTruncated)
{
    CSeAction* ms = Read(0x1E03, SeekRecord(0x1E03, false, 123.9f, 0.0f, 0.0f));
    ASSERT_NE(ms, nullptr);
    SeCallTrace::Clear();
    EXPECT_EQ(Execute(ms, true), SE_Success);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"node=768 seek obj=5 pos=123 relative=0 snap=1"}));
    ms->Release();

    CSeAction* percent = Read(0x1E04, SeekRecord(0x1E04, true, 50.0f, -10.0f, 10.0f));
    ASSERT_NE(percent, nullptr);
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        SERANDOM::g_uiRandom = seed;
        const float value = static_cast<CSeActionSeek*>(percent)->GetModValue();
        EXPECT_GE(value, 40.0f) << seed;
        EXPECT_LE(value, 60.0f) << seed;
    }
    SERANDOM::g_uiRandom = 7;
    SeCallTrace::Clear();
    EXPECT_EQ(Execute(percent, false), SE_Success);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].rfind("node=17 seek obj=4294967295 pos=", 0), 0u);
    EXPECT_NE(Lines()[0].find("% relative=1 snap=1 master-call"), std::string::npos);
    percent->Release();
    SeCallTrace::Clear();
}

// A break record has no type part, so the logged curve=4 does not come from it. The request's
// target is the element itself, 768, where stops, pauses and resumes log target=0.
TEST_F(CSeActionActiveTest, BreakTargetsItsElementAndAnswersTheNodesResult)
{
    CSeAction* brk = Read(0x1C03, SeBankBuilder::ActionRecord(0, 0x1C03, kNode, {}, {}, {}));
    ASSERT_NE(brk, nullptr);
    SeCallTrace::Clear();
    EXPECT_EQ(Execute(brk, true), SE_Success);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"node=768 action=3 obj=5 pid=0 ms=0 curve=4 target=768"}));
    auto* node = static_cast<SeRecordingNode*>(g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kNode));
    node->m_eNextActionResult = SE_Fail;
    EXPECT_EQ(Execute(brk, true), SE_Fail);
    node->Release();
    brk->Release();
    SeCallTrace::Clear();
}

} // namespace

namespace {

constexpr SeUniqueID kEvent = 40;
// Sample frames of one audio frame.
constexpr uint32_t kFrame = 160;

TEST_F(CSeActionActiveTest, PauseAndResumeFlagsDecideWhichWaitingActionsTheyReach)
{
    // A waiting play and a waiting resume of the node on the object.
    MakeEvent(kEvent, {MakeAction(1, SeActionType_Play, kNode, 4 * kFrame), MakeAction(2, 0x0303, kNode, 4 * kFrame)});
    // Both actions are delayed by 4 * 160 = 640 sample frames, so after one frame they are still
    // waiting and can be paused.
    ASSERT_NE(SE::SoundEngine::PostEvent(kEvent, kObj), 0u);
    Frame();
    ASSERT_EQ(g_pAudioMgr->NumPending(), 2u);

    CSeAction* pauseOthers = Read(0x0203, Record(0x0203, kNode, 0, {}));
    CSeAction* pauseAll = Read(0x0203, Record(0x0203, kNode, 1, {}));
    CSeAction* resume = Read(0x0303, Record(0x0303, kNode, 0, {}));
    CSeAction* masterResume = Read(0x0303, Record(0x0303, kNode, 1, {}));
    ASSERT_TRUE(pauseOthers && pauseAll && resume && masterResume);
    // Without the flag, waiting resumes are left alone.
    EXPECT_EQ(Execute(pauseOthers, true), SE_Success);
    EXPECT_EQ(g_pAudioMgr->NumPending(), 1u);
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 1u);
    // The waiting resume becomes paused too, giving 0 pending and 2 paused, and the play, paused
    // already, gets a second pause on its count.
    EXPECT_EQ(Execute(pauseAll, true), SE_Success);
    EXPECT_EQ(g_pAudioMgr->NumPending(), 0u);
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 2u);
    // The play is paused twice now: one plain resume leaves it paused, a
    // master resume releases everything whatever its count.
    EXPECT_EQ(Execute(resume, true), SE_Success);
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 1u);
    EXPECT_EQ(Execute(masterResume, true), SE_Success);
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 0u);
    // Released actions go back to waiting instead of running at once, so both count as pending
    // again.
    EXPECT_EQ(g_pAudioMgr->NumPending(), 2u);
    for (CSeAction* action : {pauseOthers, pauseAll, resume, masterResume})
        action->Release();
    SeCallTrace::Clear();
}

} // namespace

} // namespace CSeActionActiveTest_cpp
