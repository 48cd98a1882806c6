/*
 * Builds action lists as binary records, fires them through TriggerUtil and checks who receives
 * which action, from whom and with which properties. Normally the actions are delivered at once,
 * in list order. If the bottom of the logic stack is in a constructor or an initialisation, they
 * are posted with a copy of the context and arrive at the next flush. Receiving objects append to
 * mDelivered, which must be cleared between firings. SendActions() takes the sender from the
 * running logic, so an instance has to be on the stack first.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLLogicObjFixture.h"
#include "Engine/GameLogic/GLPostedMessage.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "support/writer/ParamBlockWriter.h"

namespace TriggerUtilTest_cpp {

namespace {

using romwriter::ArgsRecordWriter;
using romwriter::Bytes;

// As a target this means the firing object itself; Receiver() therefore never registers it as a
// name.
constexpr uint32_t kSelf = 0x80000001;
// An action with this target is passed over, as is one whose name nobody registered.
constexpr uint32_t kNoTarget = 0xFFFFFFFF;
constexpr uint32_t kUnknownName = 0x0BADBEEF;
constexpr uint32_t kNameB = 0xB0B0B0B0;
constexpr uint32_t kNameC = 0xC0C0C0C0;
// The list header follows directly after the record's three header words.
constexpr uint32_t kListOffset = 12;

struct ActionSpec {
    uint32_t target;
    uint32_t actionType;
};

// A record holding one action list at offset 12: the list header, the
// actions (stride bytes each, the first word of each its size), then each
// action's own 12-byte record.
Bytes ActionListRecord(const std::vector<ActionSpec>& actions, uint32_t stride, uint32_t claimedSize = 0)
{
    ArgsRecordWriter writer(0xA11);
    // The offset is not known yet, so a zero holds its place before the count.
    writer.U16(0).U16(static_cast<uint16_t>(actions.size()));
    // Offsets count from where they are stored: the actions begin at 16, so the header at 12
    // receives 4.
    writer.PatchU16(kListOffset, static_cast<uint16_t>(writer.Pos() - kListOffset));
    std::vector<uint32_t> links;
    for (const ActionSpec& action : actions) {
        // An action is at least 20 bytes: size, type, a word of 1, target and the link to its own
        // record. The size word holds the stride as given, even when that is smaller than what is
        // written, which is how the malformed lists are made.
        writer.U32(stride).U32(0xAC7).U32(1).U32(action.target);
        links.push_back(writer.Pos());
        writer.U16(0).U16(0);
        // Fills longer actions with words that a reader has to step over.
        for (uint32_t at = 20; at < stride; at += 4)
            writer.U32(0xF111);
    }
    for (size_t i = 0; i < actions.size(); ++i) {
        // With two actions of 20 bytes the links lie at 32 and 52 and the records at 56 and 68, so
        // the links hold 24 and 16.
        writer.PatchU16(links[i], static_cast<uint16_t>(writer.Pos() - links[i]));
        writer.U32(12).U32(actions[i].actionType).U32(1);
    }
    // Changes only the size the record states; the bytes behind it stay.
    if (claimedSize != 0)
        writer.ClaimSize(claimedSize);
    return writer.Build();
}

// A record as loaded: 4-byte aligned storage of its bytes.
class Record {
public:
    explicit Record(const Bytes& bytes) : mWords((bytes.size() + 3) / 4)
    {
        std::memcpy(mWords.data(), bytes.data(), bytes.size());
    }
    // Both accessors give views into the storage, not copies, so the Record must outlive anything
    // still pointing to its actions.
    const BaseArgs& Args() const { return *reinterpret_cast<const BaseArgs*>(mWords.data()); }
    const GLArgBlockArray<GLActionArgs>& List() const
    {
        return *reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(mWords.data()) +
                                                                       kListOffset);
    }

private:
    std::vector<uint32_t> mWords;
};

// One received action. A property of 0 also stands for none found, so tests that expect one use a
// non-zero value.
struct Delivery {
    std::string receiver;
    uint32_t actionType;
    GameObjHandle sender;
    uint32_t savedSize;
    uint32_t property;

    bool operator==(const Delivery&) const = default;
};

// A context followed by one 4-byte property {id 9}.
struct ContextWithProperty {
    ActionContext context{kSelf, 0};
    // FindProperty() reads the memory right behind the context, so this array must stay the next
    // member. Its words are id, length in bytes and value, 12 bytes in all.
    uint32_t property[3] = {9, 4, 0};
};

class TriggerUtilTest : public GLLogicObjFixture {
protected:
    void SetUp() override
    {
        GLLogicObjFixture::SetUp();
        mFiring = Receiver("A", kSelf);
        mB = Receiver("B", kNameB);
        mC = Receiver("C", kNameC);
    }

    // A built, initialised object named by nameId whose logic records the
    // actions it receives.
    GOGameObj* Receiver(const char* name, uint32_t nameId)
    {
        GOGameObj* object = Built(name);
        // The flag is set directly, without running an initialisation.
        Instance(object)->AddFlags(GLLogicInstance::kFlagInitialised);
        if (nameId != kSelf)
            mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, nameId, object->GetHandle());
        Logic(object)->mOnMessage = [this](TestLogic& logic, uint32_t id, void* data) {
            if (id != TriggerUtil::kMsgDoAction)
                return 0u;
            const auto* context = static_cast<const ActionContext*>(data);
            // Looks the property up during delivery, which shows that it travelled with the
            // context.
            const void* property = context->FindProperty(9, 4);
            uint32_t value = 0;
            if (property != nullptr)
                std::memcpy(&value, property, sizeof(value));
            mDelivered.push_back(
                Delivery{logic.mName, context->mpAction->muiTypeId, context->mhSender, context->muiSavedSize, value});
            return 1u;
        };
        return object;
    }

    // Fires the list with the firing object's logic running.
    void FireFromA(const Record& record, ActionContext* context)
    {
        // The pushed instance is what makes A the sender and the meaning of kSelf.
        ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(Instance(mFiring)));
        TriggerUtil::SendActions(record.Args(), record.List(), context, TriggerDebugInfo{});
        GLLogicMgrBC::PopLogicInstance();
    }

    std::vector<std::pair<uint32_t, GameObjHandle>> Posted(uint32_t phase) const
    {
        std::vector<std::pair<uint32_t, GameObjHandle>> posted;
        for (GLPostedMessage* it = mLogicMgr->GetPhaseList(phase).GetHead(); it != nullptr; it = it->mpNext)
            posted.emplace_back(it->muiId, it->mhTarget);
        return posted;
    }

    GOGameObj* mFiring = nullptr;
    GOGameObj* mB = nullptr;
    GOGameObj* mC = nullptr;
    std::vector<Delivery> mDelivered;
};

TEST_F(TriggerUtilTest, ImmediateActionsReachTheirTargetsInOrderSkippingTheUnresolved)
{
    const std::vector<ActionSpec> actions{
        {kNameB, 1}, {kNoTarget, 2}, {kUnknownName, 3}, {kSelf, 4}, {kNameC, 5},
    };
    const GameObjHandle a = mFiring->GetHandle();
    // The longer stride shows that the walk goes by each action's size and not by a fixed 20
    // bytes.
    for (uint32_t stride : {20u, 24u}) {
        mDelivered.clear();
        const Record record(ActionListRecord(actions, stride));
        ContextWithProperty fired;
        fired.property[2] = 0x5EED;
        fired.context.muiPropertySize = sizeof(fired.property);
        FireFromA(record, &fired.context);

        // Actions 2 and 3 have no receiver, yet they do not end the walk: 4 and 5 still arrive.
        // The saved size is the 12 bytes of the property.
        const std::vector<Delivery> expected{{"B", 1, a, 12, 0x5EED}, {"A", 4, a, 12, 0x5EED}, {"C", 5, a, 12, 0x5EED}};
        EXPECT_EQ(mDelivered, expected) << stride;
        // The caller's context names the last action delivered.
        ASSERT_NE(fired.context.mpAction, nullptr);
        EXPECT_EQ(fired.context.mpAction->muiTypeId, 5u);
        // The context was created with kSelf as its sender; firing replaced that with the real
        // handle.
        EXPECT_EQ(fired.context.mhSender, a);
    }
}

TEST_F(TriggerUtilTest, NullContextSendsAsTheFiringObjectWithoutProperties)
{
    const Record record(ActionListRecord({{kNameB, 1}}, 20));
    FireFromA(record, nullptr);
    // Without a context there is nothing to save, so size and property are both 0.
    const std::vector<Delivery> expected{{"B", 1, mFiring->GetHandle(), 0, 0}};
    EXPECT_EQ(mDelivered, expected);

    // In-memory form: the same list without its record.
    mDelivered.clear();
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(Instance(mFiring)));
    // This overload gets no record and so has no stated size to check the list against.
    TriggerUtil::SendActions(record.List(), nullptr, TriggerDebugInfo{});
    ClearStack();
    EXPECT_EQ(mDelivered, expected);
}

TEST_F(TriggerUtilTest, ListsThatCannotBeReadDeliverNothing)
{
    const std::vector<ActionSpec> two{{kNameB, 1}, {kNameC, 2}};
    // For two actions this is 12 + 4 + 2 * 20 + 2 * 12 = 80 bytes.
    const uint32_t fullSize = static_cast<uint32_t>(ActionListRecord(two, 20).size());
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::string> delivered;
    };
    // A stated size of 40 ends inside the second action, which spans 36 to 56, and nothing is
    // sent. With 76 the list fits and so does the first action's record, ending at 68; only the
    // second, ending at 80, is cut off. The check on an action's own record is thus made per
    // action, and B has already been served by then.
    const std::vector<Case> cases{
        {"actions overlap their headers (size 12)", ActionListRecord(two, 12), {}},
        {"actions too short for the action link (size 16)", ActionListRecord(two, 16), {}},
        {"misaligned actions (size 22)", ActionListRecord(two, 22), {}},
        {"record ends inside the list", ActionListRecord(two, 20, 40), {}},
        {"record ends before the last action's own record", ActionListRecord(two, 20, fullSize - 4), {"B"}},
        {"empty list", ActionListRecord({}, 20), {}},
    };
    for (const Case& c : cases) {
        mDelivered.clear();
        const Record record(c.bytes);
        FireFromA(record, nullptr);
        std::vector<std::string> receivers;
        for (const Delivery& d : mDelivered)
            receivers.push_back(d.receiver);
        EXPECT_EQ(receivers, c.delivered) << c.name;
    }
}

TEST_F(TriggerUtilTest, FiredFromAConstructorOrAnInitialisationTheActionsArePostedWithACopy)
{
    const Record record(ActionListRecord({{kNameB, 1}, {kSelf, 2}}, 20));
    struct Case {
        const char* name;
        uint32_t bottomFlag;
    };
    for (const Case c : {Case{"constructor", GLLogicInstance::kFlagInConstructor},
                         Case{"initialisation", GLLogicInstance::kFlagInInit}}) {
        // The flag goes on an instance below A, not on A: an object that fires while another is
        // still being set up must also post its actions.
        GLLogicInstance* bottom = NewInstance();
        bottom->AddFlags(c.bottomFlag);
        ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(bottom));
        ContextWithProperty fired;
        fired.property[2] = 0x1111;
        fired.context.muiPropertySize = sizeof(fired.property);
        FireFromA(record, &fired.context);
        // FireFromA() pops only A, so the bottom instance is still on the stack here.
        ClearStack();
        // The caller changes its context afterwards: the posted copies keep
        // what was fired.
        fired.property[2] = 0x2222;
        EXPECT_TRUE(mDelivered.empty()) << c.name;

        const uint32_t phase = mLogicMgr->GetNextPhase();
        const std::vector<std::pair<uint32_t, GameObjHandle>> expected{
            {TriggerUtil::kMsgDoAction, mB->GetHandle()}, {TriggerUtil::kMsgDoAction, mFiring->GetHandle()}};
        ASSERT_EQ(Posted(phase), expected) << c.name;
        uint32_t expectedType = 1;
        for (GLPostedMessage* it = mLogicMgr->GetPhaseList(phase).GetHead(); it != nullptr; it = it->mpNext) {
            // The payload holds the context and its properties but not the action. mpAction still
            // leads into the record, which must therefore live until the flush.
            ASSERT_EQ(it->muiLength, sizeof(ActionContext) + sizeof(fired.property));
            const auto* copy = static_cast<const ActionContext*>(it->mpPayload);
            EXPECT_NE(copy, &fired.context);
            // The copies share nothing that changes per action: the first still names type 1 after
            // the second was sent.
            EXPECT_EQ(copy->mpAction->muiTypeId, expectedType++);
            EXPECT_EQ(copy->mhSender, mFiring->GetHandle());
            const void* property = copy->FindProperty(9, 4);
            ASSERT_NE(property, nullptr);
            uint32_t value = 0;
            std::memcpy(&value, property, sizeof(value));
            EXPECT_EQ(value, 0x1111u);
        }
        // Delivered at the flush, from the copies.
        mLogicMgr->ProcessPostedMessages(static_cast<EngineStates_e>(phase));
        const GameObjHandle a = mFiring->GetHandle();
        const std::vector<Delivery> delivered{{"B", 1, a, 12, 0x1111}, {"A", 2, a, 12, 0x1111}};
        EXPECT_EQ(mDelivered, delivered) << c.name;
        mDelivered.clear();
    }
}

TEST_F(TriggerUtilTest, ActionFromAConstructorAtTheFiringObjectIsPostedToItself)
{
    const Record record(ActionListRecord({{kSelf, 7}}, 20));
    // Runs inside Constructor(), where the object is already on the stack and kSelf can be
    // resolved to it.
    TestLogic::sOnConstruct = [&record](TestLogic&) {
        TriggerUtil::SendActions(record.Args(), record.List(), nullptr, TriggerDebugInfo{});
    };
    GOGameObj* object = Object("TestLogic");
    Instance(object)->Constructor();
    // The hook is static and refers to a local record, so it must not outlast this test.
    TestLogic::sOnConstruct = nullptr;
    const std::vector<std::pair<uint32_t, GameObjHandle>> expected{{TriggerUtil::kMsgDoAction, object->GetHandle()}};
    EXPECT_EQ(Posted(mLogicMgr->GetNextPhase()), expected);
    // Drops what construction logged, so that the last entry can only come from the flush.
    LogicLog().clear();
    mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase());
    ASSERT_FALSE(LogicLog().empty());
    EXPECT_EQ(LogicLog().back(), "Message  " + std::to_string(TriggerUtil::kMsgDoAction));
}

} // namespace

} // namespace TriggerUtilTest_cpp
