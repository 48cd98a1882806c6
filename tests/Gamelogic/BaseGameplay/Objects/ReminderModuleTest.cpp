// The reminder module: which set-ups enable it, the prompt shown and taken
// away as the hero crosses the squared distance (the prompt object a
// recorder here), no change without a hero, and the prompt removed when the
// owner takes the module off while it shows.
#include <gtest/gtest.h>

#include <vector>

#include "../Trigger/TriggerFixture.h"
#include "Gamelogic/BaseGameplay/Objects/ReminderModule.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "support/TestLogicClasses.h"

namespace ReminderModuleTest_cpp {

namespace {

// The set-up cases swap each of these texts for kNoText in turn and expect the module to stay
// disabled, so both have to be real ids for a prompt to appear.
constexpr uint32_t kText = 0x1ADA16BF, kSecondText = 0x312FE64B;
constexpr uint32_t kReminderSlot = 1;
constexpr uint32_t kPromptsName = 0x7E0, kHeroName = 0x7E1;

// An owner that runs its reminder in slot 1 from its first frame.
class ReminderOwner : public BaseLogic {
public:
    // The owner is made through the class registry, which leaves no way to hand these to its
    // constructor. A test therefore writes them before MakeOwner, and Init reads them. The last
    // value is a squared distance: 49 means 7 units.
    static inline ReminderModule::ReminderModuleArgs sArgs{kText, kSecondText, 49.0f};

    explicit ReminderOwner(const BaseArgs* args) : BaseLogic(0, args, 2) {}
    void Init() override
    {
        mReminder.RegisterOwner(this, nullptr, GOGameObjMgrBC::kHandleCurrentLogic);
        mReminder.Init(sArgs);
        SetNextModule(&mReminder, kReminderSlot);
    }

    ReminderModule mReminder;
};

class ReminderModuleTest : public TriggerFixture {
protected:
    // One record serves both messages. A removal carries just a priority, so its kind is stored as
    // 0.
    struct Prompt {
        uint32_t id;
        uint32_t priority;
        uint32_t kind;
    };

    void SetUp() override
    {
        TriggerFixture::SetUp();
        TestLogicClasses::Add("ReminderOwner", &GLInstanciate<ReminderOwner>);
        mpPrompts = Recorder("prompts", kPromptsName);
        // The type behind data depends on the message id: setting passes a HUDButtonPromptData,
        // removing a bare uint32_t priority. Casting before the id is checked would misread one of
        // them.
        Logic(mpPrompts)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            if (id == HUDButtonPrompts::kMsgSetPrompt) {
                const auto* prompt = static_cast<const HUDButtonPromptData*>(data);
                mPrompts.push_back({id, prompt->priority, prompt->kind});
            } else if (id == HUDButtonPrompts::kMsgRemovePrompt) {
                mPrompts.push_back({id, *static_cast<const uint32_t*>(data), 0});
            }
            return 1u;
        };
        // This entry is static and outlives the fixture, so the old handle is kept for TearDown to
        // put back.
        mSavedPrompts = HUDManager::smHudData[HUDManager::kEntryButtonPrompts].object;
        HUDManager::smHudData[HUDManager::kEntryButtonPrompts].object = mpPrompts->GetHandle();
        mpHero = Recorder("hero", kHeroName);
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
    }

    void TearDown() override
    {
        HUDManager::smHudData[HUDManager::kEntryButtonPrompts].object = mSavedPrompts;
        // The arguments are static too. Without this, the last disabled case of the set-up test
        // would leave kNoText behind for the next test.
        ReminderOwner::sArgs = {kText, kSecondText, 49.0f};
        TriggerFixture::TearDown();
    }

    GOGameObj* MakeOwner()
    {
        // The record carries no reminder values; those come from sArgs.
        GOGameObj* owner = MakeTrigger("ReminderOwner", TriggerArgs(16));
        Frame(owner, 0.0f);
        return owner;
    }

    static ReminderOwner* OwnerOf(GOGameObj* owner) { return static_cast<ReminderOwner*>(Instance(owner)->GetLogic()); }

    ReminderModule& ReminderOf(GOGameObj* owner) { return OwnerOf(owner)->mReminder; }

    // With the owner at the origin, x alone gives the distance and x * x the value compared with
    // the limit.
    void HeroAt(float x)
    {
        const BUVector3 p(x, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(mpHero->GetHandle(), nullptr, nullptr, nullptr, &p);
    }

    // Two frames: the state change the first asks for is made in the second.
    void Run(GOGameObj* owner)
    {
        Frame(owner, 0.0f);
        Frame(owner, 0.0f);
    }

    std::vector<uint32_t> PromptIds() const
    {
        std::vector<uint32_t> ids;
        for (const Prompt& p : mPrompts)
            ids.push_back(p.id);
        return ids;
    }

    GOGameObj* mpPrompts = nullptr;
    GOGameObj* mpHero = nullptr;
    GameObjHandle mSavedPrompts = kNoGameObjHandle;
    std::vector<Prompt> mPrompts;
};

TEST_F(ReminderModuleTest, SetUpsThatLeaveTheModuleDisabled)
{
    // The first case is the working set-up, and each of the others changes one value of it. A
    // squared distance of 1 is too small to enable the module.
    const struct {
        ReminderModule::ReminderModuleArgs args;
        bool enabled;
    } cases[] = {
        {{kText, kSecondText, 49.0f}, true},
        {{kText, kSecondText, 1.0f}, false},
        {{ReminderModule::kNoText, kSecondText, 49.0f}, false},
        {{kText, ReminderModule::kNoText, 49.0f}, false},
    };
    for (const auto& c : cases) {
        ReminderOwner::sArgs = c.args;
        GOGameObj* owner = MakeOwner();
        EXPECT_EQ(ReminderOf(owner).IsEnabled(), c.enabled);
        // At distance 0 an enabled module has to show its prompt, so an empty list can only come
        // from the module being off.
        HeroAt(0.0f);
        Run(owner);
        EXPECT_EQ(mPrompts.size(), c.enabled ? 1u : 0u);
        mPrompts.clear();
    }
}

TEST_F(ReminderModuleTest, ShowsAtTheDistanceAndGoesOnlyBeyondIt)
{
    // 20 * 20 = 400 lies well beyond 49, so the module starts with nothing shown.
    HeroAt(20.0f);
    GOGameObj* owner = MakeOwner();
    Run(owner);
    EXPECT_TRUE(mPrompts.empty());
    HeroAt(7.0f); // squared distance 49: shows
    Run(owner);
    ASSERT_EQ(mPrompts.size(), 1u);
    EXPECT_EQ(mPrompts[0].id, HUDButtonPrompts::kMsgSetPrompt);
    EXPECT_EQ(mPrompts[0].priority, ReminderModule::kPromptPriority);
    EXPECT_EQ(mPrompts[0].kind, ReminderModule::kPromptDisplayKind);
    // Two more frames within range must not send the prompt again; it is sent on the change, not
    // per frame.
    Run(owner);
    EXPECT_EQ(mPrompts.size(), 1u);
    // 7.01 * 7.01 is about 49.14, just past the limit. Together with the step at 7 this fixes the
    // comparison: exactly 49 still counts as near.
    HeroAt(7.01f);
    Run(owner);
    EXPECT_EQ(PromptIds(),
              (std::vector<uint32_t>{HUDButtonPrompts::kMsgSetPrompt, HUDButtonPrompts::kMsgRemovePrompt}));
    EXPECT_EQ(mPrompts[1].priority, ReminderModule::kPromptPriority);
}

TEST_F(ReminderModuleTest, WithoutAHeroNothingChanges)
{
    HeroAt(0.0f);
    GOGameObj* owner = MakeOwner();
    Run(owner);
    ASSERT_EQ(mPrompts.size(), 1u);
    // The recorder object still exists and is moved to 50, far out of range, but the module can no
    // longer find it as the hero. The prompt must then stay, and so must the shown state.
    PlayerData::smPlayerInfo.mhHero = kNoGameObjHandle;
    HeroAt(50.0f);
    Run(owner);
    EXPECT_EQ(mPrompts.size(), 1u);
    EXPECT_EQ(ReminderOf(owner).GetCurrentState(0), ReminderModule::STATE_REMINDER_SHOWN);
}

TEST_F(ReminderModuleTest, TakingTheModuleOffRemovesAShownPrompt)
{
    HeroAt(0.0f);
    GOGameObj* owner = MakeOwner();
    Run(owner);
    ASSERT_EQ(mPrompts.size(), 1u);
    // A null module empties the slot while the prompt is up and the hero is still at distance 0,
    // so the removal can only come from the module being taken off.
    OwnerOf(owner)->SetNextModule(nullptr, kReminderSlot);
    Run(owner);
    EXPECT_EQ(PromptIds(),
              (std::vector<uint32_t>{HUDButtonPrompts::kMsgSetPrompt, HUDButtonPrompts::kMsgRemovePrompt}));
    EXPECT_EQ(mPrompts[1].priority, ReminderModule::kPromptPriority);
    EXPECT_EQ(ReminderOf(owner).GetCurrentState(0), BaseObject::kNoState);
}

} // namespace

} // namespace ReminderModuleTest_cpp
