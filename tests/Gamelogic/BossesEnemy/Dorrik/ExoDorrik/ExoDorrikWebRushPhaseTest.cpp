// The exo-suit boss's web-rush struggle: the rush onto its ghost, the hero
// module given on arrival, the mash rounds, the finisher window under slow
// motion and the three endings with what follows each, after phase 1 and
// after phase 3 (whose action lists and animation set it keeps).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ExoDorrikRig.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/Common/Camera/ApplyPlayAndMove_MsgData.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Manager/TimeScaleRequestData.h"

namespace ExoDorrikWebRushPhaseTest_cpp {

namespace {

using namespace exorig;

// SetUp registers the prompter's handle in mObjects under this name, and the recorder made with it
// logs the messages that arrive.
constexpr uint32_t kPrompterName = 0xD67EA982;
// Names a second object that a rush can aim at. It is not the boss's ghost, so a rush onto it must
// leave the boss as he was.
constexpr uint32_t kOtherGhostName = 0xE0E9;
// Set A (after phase 1) and set B (after phase 3): the boss's intro, loop
// and finisher, and the first entry of each ending.
constexpr uint32_t kIntroA = 21, kLoopA = 24, kFinisherA = 27;
// There is no kIntroB, because both sets begin with entry 21. Tests therefore end kIntroA after
// phase 3 too, and only the loop and the finisher differ.
constexpr uint32_t kLoopB = 42, kFinisherB = 45;
// Used both as the length of the ending animations and, in EndingDone, as the cue time reached.
// The two being equal is what makes an ending count as played out.
constexpr uint32_t kEndingDuration = 1.0f;

// Fixture that adds to the boss rig a hero able to own the struggle's module, and recorders for
// the prompts, the time scale, the HUD and the prompter. The recorders write what they receive as
// text into mEvents. Trace joins that text with the boss's state, so a whole struggle can be
// compared with a list of lines. Tests bring the boss to a phase with InPhase, start the struggle
// with Rush, then move it on with EndBoss, Step and EndingDone.
class ExoDorrikWebRushPhaseTest : public ExoDorrikRig {
protected:
    // Gives the recorders' message hooks, which capture nothing, a way to the running fixture. It
    // returns a reference so that SetUp can set the pointer and TearDown can clear it. It is null
    // outside that span, so a hook must not run then.
    static ExoDorrikWebRushPhaseTest*& Me()
    {
        static ExoDorrikWebRushPhaseTest* me = nullptr;
        return me;
    }

    // Also called by hand, after TearDown, by tests that run several cases. Whatever is set here
    // must therefore be undone or overwritten when the pair runs again within one test.
    void SetUp() override
    {
        ExoDorrikRig::SetUp();
        Me() = this;
        // These handles are static members shared by the whole program. They are kept so that
        // TearDown can put them back, otherwise later tests would send to recorders that belong to
        // this one.
        mSavedPrompts = HUDButtonPrompts::smhMyHandle;
        mSavedTimeScale = TimeScaleManager::smhTimeScaleManager;
        mSavedHud = HUDManager::smHudData[HUDManager::kEntryContextualAction].object;
        GOGameObj* prompts = Recorder("prompts", 0xE0E1);
        GOGameObj* timeScale = Recorder("timescale", 0xE0E2);
        GOGameObj* hud = Recorder("hud", 0xE0E3);
        mpPrompter = Recorder("prompter", kPrompterName);
        mpOtherGhost = Recorder("otherghost", kOtherGhostName);
        // Makes the prompter findable by its name. The traces rely on it: they expect one message
        // to it when the finisher window opens and another when the ending starts.
        mObjects[kPrompterName] = mpPrompter->GetHandle();
        HUDButtonPrompts::smhMyHandle = prompts->GetHandle();
        TimeScaleManager::smhTimeScaleManager = timeScale->GetHandle();
        HUDManager::smHudData[HUDManager::kEntryContextualAction].object = hud->GetHandle();
        // Writes a prompt as priority, kind and two text ids, for example "prompt+ 8 2 FFED253E
        // 6D5A4709". A removal carries a bare priority instead of a record, hence the different
        // cast and a line such as "prompt- 8".
        Logic(prompts)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == HUDButtonPrompts::kMsgSetPrompt) {
                const auto* p = static_cast<const HUDButtonPromptData*>(data);
                Me()->Event("prompt+ " + std::to_string(p->priority) + " " + std::to_string(p->kind) + " " +
                            Hex(p->text) + " " + Hex(p->secondText));
            }
            if (id == HUDButtonPrompts::kMsgRemovePrompt)
                Me()->Event("prompt- " + std::to_string(*static_cast<const uint32_t*>(data)));
            return 1;
        };
        // Records slow motion starting and stopping. Both lines name the key's object, so a trace
        // shows that the stop uses the same key, the boss, as the start.
        Logic(timeScale)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == TimeScaleManager::kMsgSetTimeScale) {
                const auto* r = static_cast<const TimeScaleRequestData*>(data);
                char text[128];
                // The times are printed with %g because they range from 1e-06 to 3.1536e+08. A
                // notify handle is printed as "?", which no expected trace contains, so a request
                // that asked for a notification would fail the comparison.
                std::snprintf(text, sizeof(text), "slowmo %s %.2f prio %u flags %u in %g hold %g out %g notify %s",
                              Me()->NameOf(r->mhKey).c_str(), r->mfScale, r->muiPriority, r->muiFlags, r->mfBlendIn,
                              r->mfHold, r->mfBlendOut, r->mhNotify == kNoGameObjHandle ? "-" : "?");
                Me()->Event(text);
            }
            if (id == TimeScaleManager::kMsgStopTimeScale) {
                const auto* r = static_cast<const TimeScaleManager::StopTimeScale_MsgData*>(data);
                Me()->Event("slowmo stop " + Me()->NameOf(r->mhKey));
            }
            return 1;
        };
        // Only contextual actions are written down. Other HUD messages are answered with 1 and
        // leave no line in the trace.
        Logic(hud)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == HUDManager::kMsgContextualAction) {
                const auto* c = static_cast<const HUDManager::ContextualAction_MsgData*>(data);
                Me()->Event("contextual " + std::to_string(c->priority) + " " + Hex(c->text));
            }
            return 1;
        };
        // Logs the bare message id, whatever it is, so an unexpected message to the prompter also
        // shows up in a trace.
        Logic(mpPrompter)->mOnMessage = [](TestLogic&, uint32_t id, void*) -> uint32_t {
            Me()->Event("prompter " + Hex(id));
            return 1;
        };
        // The hero of the game, on the hero object, takes the module.
        GLLogicMgrBC::PushLogicInstance(Instance(mpHero));
        // Built between the push and the pop, so that the logic instance on top of the stack
        // during construction is the hero object's. The pop must follow at once, or later code
        // would run with the hero's instance still current.
        mpVantor = std::make_unique<Vantor>(nullptr);
        GLLogicMgrBC::PopLogicInstance();
        // The boss's six ending entries lie three apart: 30, 33 and 36 after phase 1, then 48, 51
        // and 54 after phase 3. The traces show 30 for a win after phase 1 and 54 for a missed
        // finisher after phase 3.
        mDurations[X::skauiAnimNames[30]] = kEndingDuration;
        mDurations[X::skauiAnimNames[33]] = kEndingDuration;
        mDurations[X::skauiAnimNames[36]] = kEndingDuration;
        mDurations[X::skauiAnimNames[48]] = kEndingDuration;
        mDurations[X::skauiAnimNames[51]] = kEndingDuration;
        mDurations[X::skauiAnimNames[54]] = kEndingDuration;
    }

    // Undoes SetUp in reverse: first the module's tie to the hero, then the hero, then the shared
    // handles, and the base rig last. Me() is cleared after the base, so hooks that run during its
    // teardown still find the fixture.
    void TearDown() override
    {
        // A test may end without having made a boss, and Boss() dereferences mpBoss without a
        // check.
        if (mpBoss != nullptr) {
            Vantor_ExoDorrikWebRush& module = Boss().GetWebRush();
            // Many tests stop while the hero still owns the module. It has to be unregistered
            // before mpVantor is destroyed, since the module would otherwise keep a pointer to a
            // hero that is gone.
            if (module.GetOwner() != nullptr)
                module.UnregisterOwner(mpHero->GetHandle());
        }
        mpVantor.reset();
        HUDButtonPrompts::smhMyHandle = mSavedPrompts;
        TimeScaleManager::smhTimeScaleManager = mSavedTimeScale;
        HUDManager::smHudData[HUDManager::kEntryContextualAction].object = mSavedHud;
        ExoDorrikRig::TearDown();
        Me() = nullptr;
    }

    // Needs a boss made beforehand, by InPhase for example, as the pointer is not checked.
    X& Boss() { return *As<X>(mpBoss); }

    void Event(const std::string& text) { mEvents.push_back(text); }

    // The phase the rush interrupts: 1, or 3 entered from phase 1.
    X& InPhase(const TriggerArgs& args, int phase)
    {
        // Started brings the boss into phase 1. Phase 3 is then reached by setting the next state
        // on the phase layer, and the Step lets the boss enter it before the rush begins.
        X& boss = Started(args);
        // Stands for where an ending leaves the boss: one unit off on x and z, facing +x. The
        // height of 5 is there to be dropped, as the traces show the boss moved to "1 0 1", which
        // is (1, 0, 3001).
        SetBone(X::BONE_REFERENCE, BXVector3(1, 5, 3001), BXVector3(1, 0, 0));
        if (phase == 3) {
            boss.SetNextState(X::STATE_PHASE3, X::LAYER_PHASE);
            Step();
        }
        // Ten units from the boss along z, so that the hero's move onto the boss's place is
        // visible: the first trace has him at "0 0 -10" and then at "0 0 0".
        HeroAt(BXVector3(0, 0, 2990));
        return boss;
    }

    // The hero's web rush onto the ghost: under way, then arrived; the
    // hero takes the module the boss answers with.
    void Rush(GameObjHandle ghostObject)
    {
        // The ghost and the record live on this stack frame. The same record is used for both
        // messages, and the boss writes the module into it only on arrival.
        WebRushGhost ghost;
        ghost.Register.Object = ghostObject;
        VantorWebRush::CustomModule_MsgData record{&ghost, nullptr};
        EXPECT_EQ(Send(mpBoss, VantorWebRush::kMsgCustomMoveIn, &record), 1u);
        EXPECT_EQ(record.mpModule, nullptr);
        // One frame with the rush under way but not arrived, in which the boss drops his shooting,
        // phase and Saurian states.
        Step();
        EXPECT_EQ(Send(mpBoss, VantorWebRush::kMsgCustomMoveOut, &record), 1u);
        // Without a module there is nothing for the hero to own, and registering would go through
        // a null pointer.
        if (record.mpModule == nullptr)
            return;
        EXPECT_EQ(record.mpModule, &Boss().GetWebRush());
        // Makes the hero the module's owner, as the game does on arrival. From here the module
        // holds mpVantor, and TearDown relies on GetOwner to know that it must be released.
        static_cast<BaseModule*>(record.mpModule)->RegisterOwner(mpVantor.get(), nullptr, mpHero->GetHandle());
    }
    void Rush() { Rush(mpGhost->GetHandle()); }

    // Reports the end of the table's animation with the given index on the boss and returns his
    // answer. Only muiEndedAnim is filled in and the cue keeps its default, so the struggle must
    // also accept an end that names no cue.
    uint32_t EndBoss(uint32_t entry)
    {
        AnimCueEnd_MsgData end;
        end.muiEndedAnim = X::skauiAnimNames[entry];
        return Send(mpBoss, X::kMsgAnimEnd, &end);
    }

    // The ending has played out on the boss's main layer.
    void EndingDone() { mCueTime[{mpBoss->GetHandle(), X::kBossLayer}] = kEndingDuration; }

    // Names the module the struggle wants the hero to change to: "-" for none, "ground" for his
    // own ground move, and "?" for anything else, which no expected value matches.
    std::string Request()
    {
        const BaseModule* request = Boss().GetWebRush().GetRequest();
        if (request == nullptr)
            return "-";
        return request == &mpVantor->GetGroundMove() ? "ground" : "?";
    }

    // Prints a layer without a state as "-", so that it can't be mistaken for state 0, which is a
    // real state of the move layer.
    static std::string State(uint32_t state) { return state == X::kNoState ? "-" : std::to_string(state); }

    // One line of the boss's and the hero module's state, then what the
    // frame did.
    void Trace(std::vector<std::string>& trace, int frame)
    {
        // The lines of a frame are grouped by source: state, animations, actions, events, zones.
        // The order between groups is therefore fixed here and says nothing about which call came
        // first, while the order within a group does.
        X& b = Boss();
        const BXVector3 hero = PosOf(mpHero->GetHandle());
        char line[200];
        // The hero's z is printed less 3000, the boss's place in these tests, so "0 0 0" means
        // that he stands on the boss.
        std::snprintf(
            line, sizeof(line), "%02d L0 %s L1 %s L2 %s L4 %s | round %u%s%s%s slow %.2f | hero %g %g %g %s %s", frame,
            State(b.GetCurrentState(X::LAYER_MOVE)).c_str(), State(b.GetCurrentState(X::LAYER_SHOOTING)).c_str(),
            State(b.GetCurrentState(X::LAYER_PHASE)).c_str(), State(b.GetCurrentState(X::LAYER_SAURIAN)).c_str(),
            b.GetWebRushRound(), b.IsMashing() ? " mash" : "", b.IsFinisherWindowOpen() ? " window" : "",
            b.IsFinisherPressed() ? " pressed" : "", b.GetSlowMashTime(), hero.x, hero.y, hero.z - 3000,
            b.GetWebRush().GetVantor() == mpVantor.get() ? "held" : "free", Request().c_str());
        trace.push_back(line);
        for (const std::string& anim : TakeAnimLog())
            trace.push_back("  " + anim);
        for (uint32_t action : Fired())
            trace.push_back("  action " + Hex(action));
        for (const std::string& event : mEvents)
            trace.push_back("  " + event);
        // Reading a frame also empties it. TakeAnimLog and Fired hand over what gathered since
        // their last call, and the events are cleared here, so each line belongs to one frame
        // only.
        mEvents.clear();
        // A zone is written only when its mode differs from the last one seen. The mode is 2
        // during a struggle and 1 once the zone is on again.
        for (int z = 0; z < 2; ++z) {
            const unsigned int mode = mActive[mpZones[z]->GetHandle()];
            if (mode != mZoneModes[z])
                trace.push_back("  zone " + std::to_string(z) + " " + std::to_string(mode));
            mZoneModes[z] = mode;
        }
    }

    // Takes what happened up to the rush, so that traces start with it.
    void Forget()
    {
        // The animation log and the fired actions are read only to empty them.
        TakeAnimLog();
        Fired();
        mEvents.clear();
        mLog.clear();
        // Takes the present modes as the starting point, so the first traced frame doesn't report
        // a zone change from before the rush.
        for (int z = 0; z < 2; ++z)
            mZoneModes[z] = mActive[mpZones[z]->GetHandle()];
    }

    // The fixture owns the hero, and the boss's module only points to him. He must therefore
    // outlive that tie, which TearDown sees to.
    std::unique_ptr<Vantor> mpVantor;
    GOGameObj* mpPrompter = nullptr;
    GOGameObj* mpOtherGhost = nullptr;
    // Text from the recorders' hooks since the last Trace or Forget, in the order the messages
    // came.
    std::vector<std::string> mEvents;
    // The zone modes as last seen by Trace or Forget, against which the next frame is compared.
    unsigned int mZoneModes[2] = {};
    GameObjHandle mSavedPrompts = kNoGameObjHandle;
    GameObjHandle mSavedTimeScale = kNoGameObjHandle;
    GameObjHandle mSavedHud = kNoGameObjHandle;
};

// A won struggle after phase 1, frame by frame: three rounds of mashing
// (slow for its first frames), the finisher pressed, the ending held and
// the hero sent back to walking as phase 3 starts.
TEST_F(ExoDorrikWebRushPhaseTest, AWonStruggleAfterPhase1FrameByFrame)
{
    InPhase(Record(), 1);
    // Adds the "move" lines to the animation log. They show where each figure is put before its
    // animation starts.
    mbLogMoves = true;
    // Where the endings leave the hero's and the Saurian's reference bones.
    BoneFrame heroBone;
    // The three endings must each be placed from the figure's own bone, so hero and Saurian get
    // different spots and directions. Their heights, 9 and 7, must not come through: the trace
    // expects "0.5 2 0.5" for the hero and "2 0 3" for the Saurian.
    heroBone.mPos = BXVector3(0.5f, 9, 3000.5f);
    heroBone.mAxes.FromAtAndWantedUp(BXVector3(0, 0, -1), BXVector3(0, 1, 0));
    mBones[{mpHero->GetHandle(), mpVantor->GetBone(Vantor_ExoDorrikWebRush::kHeroReferenceBone)}] = heroBone;
    BoneFrame saurianBone;
    saurianBone.mPos = BXVector3(2, 7, 3003);
    saurianBone.mAxes.FromAtAndWantedUp(BXVector3(-1, 0, 0), BXVector3(0, 1, 0));
    mBones[{mpSaurian->GetHandle(), kOtherSkeletonBone}] = saurianBone;
    Forget();
    std::vector<std::string> trace;
    int frame = 0;
    // Rush is not used here because it sends both messages before returning. Doing the steps by
    // hand lets frame 00 be traced between the start of the rush and its arrival.
    WebRushGhost ghost;
    ghost.Register.Object = mpGhost->GetHandle();
    VantorWebRush::CustomModule_MsgData record{&ghost, nullptr};
    Send(mpBoss, VantorWebRush::kMsgCustomMoveIn, &record);
    trace.push_back("rush starts");
    Step();
    Trace(trace, frame++);
    Send(mpBoss, VantorWebRush::kMsgCustomMoveOut, &record);
    ASSERT_EQ(record.mpModule, &Boss().GetWebRush());
    static_cast<BaseModule*>(record.mpModule)->RegisterOwner(mpVantor.get(), nullptr, mpHero->GetHandle());
    trace.push_back("rush arrives");
    // Two frames of the intro: the first starts the animations, and the second must add nothing,
    // which shows that entering the struggle happens once.
    for (int i = 0; i < 2; ++i) {
        Step();
        Trace(trace, frame++);
    }
    trace.push_back("boss intro ends");
    // The end message only prepares the next step. The loop's animations and round 1 appear in the
    // Step that follows.
    EXPECT_EQ(EndBoss(kIntroA), 0u);
    for (int round = 0; round < 3; ++round) {
        // Inputs listed in mDown count as held until the list changes. Even so, the slow time
        // grows over the first three frames, to 0.03, 0.07 and 0.10, and then stays at 0.10 for
        // the remaining rounds.
        mDown = {X::kAttackInput};
        for (int i = 0; i < 3; ++i) {
            Step();
            Trace(trace, frame++);
        }
        mDown.clear();
        trace.push_back("boss loop ends");
        // The first two ends lead to rounds 2 and 3. The third comes with the number of rounds
        // reached, so it opens the finisher window instead of starting a fourth loop.
        EXPECT_EQ(EndBoss(kLoopA), 0u);
    }
    Step();
    Trace(trace, frame++);
    // Held for one frame only. Frame 14, traced after the release, must still say "pressed".
    mDown = {X::kFinisherInput};
    Step();
    Trace(trace, frame++);
    mDown.clear();
    Step();
    Trace(trace, frame++);
    trace.push_back("boss finisher ends");
    // The finisher's end decides the result. With the press recorded, frame 15 enters the ending,
    // state 10 on layer 0, removes both prompts and stops the slow motion.
    EXPECT_EQ(EndBoss(kFinisherA), 0u);
    Step();
    Trace(trace, frame++);
    Step();
    Trace(trace, frame++);
    trace.push_back("boss ending done");
    // Three frames follow: the figures are put where their bones ended and the hero is asked to
    // walk, then phase 3 is entered (state 7 on layer 2), then shooting and the Saurian start
    // again.
    EndingDone();
    for (int i = 0; i < 3; ++i) {
        Step();
        Trace(trace, frame++);
    }
    mLog.clear();
    // In the expected lines, L0 is the move layer, with 9 for the struggle, 10 for its ending and
    // 0 for normal movement. The hero stays "held ground" to the end because the test doesn't
    // carry out the requested change of module, so the request stays pending.
    const std::vector<std::string> golden = {
        "rush starts",
        "00 L0 0 L1 - L2 - L4 - | round 0 slow 0.00 | hero 0 0 -10 free -",
        "rush arrives",
        "01 L0 9 L1 - L2 - L4 - | round 0 slow 0.00 | hero 0 0 0 held -",
        "  stop boss shoot",
        "  move boss main to 0 0 0 facing 0 0 1",
        "  play boss main 21 flags 10 start 0.00",
        "  play saurian object 20 flags 8 start 0.00",
        "  play hero herolayer 19 flags 8 start 0.00",
        "  action 00000A58",
        "  zone 0 2",
        "  zone 1 2",
        "02 L0 9 L1 - L2 - L4 - | round 0 slow 0.00 | hero 0 0 0 held -",
        "boss intro ends",
        "03 L0 9 L1 - L2 - L4 - | round 1 mash slow 0.03 | hero 0 0 0 held -",
        "  play hero herolayer 22 flags 1 start 0.00",
        "  play saurian object 23 flags 1 start 0.00",
        "  play boss main 24 flags 10 start 0.00",
        "  action 00000A60",
        "  prompt+ 8 2 FFED253E 6D5A4709",
        "04 L0 9 L1 - L2 - L4 - | round 1 mash slow 0.07 | hero 0 0 0 held -",
        "  action 00000A60",
        "05 L0 9 L1 - L2 - L4 - | round 1 mash slow 0.10 | hero 0 0 0 held -",
        "  action 00000A60",
        "boss loop ends",
        "06 L0 9 L1 - L2 - L4 - | round 2 mash slow 0.10 | hero 0 0 0 held -",
        "  play hero herolayer 22 flags 1 start 0.00",
        "  play saurian object 23 flags 1 start 0.00",
        "  play boss main 24 flags 10 start 0.00",
        "  action 00000A60",
        "  prompt+ 8 2 FFED253E 6D5A4709",
        "07 L0 9 L1 - L2 - L4 - | round 2 mash slow 0.10 | hero 0 0 0 held -",
        "  action 00000A60",
        "08 L0 9 L1 - L2 - L4 - | round 2 mash slow 0.10 | hero 0 0 0 held -",
        "  action 00000A60",
        "boss loop ends",
        "09 L0 9 L1 - L2 - L4 - | round 3 mash slow 0.10 | hero 0 0 0 held -",
        "  play hero herolayer 22 flags 1 start 0.00",
        "  play saurian object 23 flags 1 start 0.00",
        "  play boss main 24 flags 10 start 0.00",
        "  action 00000A60",
        "  prompt+ 8 2 FFED253E 6D5A4709",
        "10 L0 9 L1 - L2 - L4 - | round 3 mash slow 0.10 | hero 0 0 0 held -",
        "  action 00000A60",
        "11 L0 9 L1 - L2 - L4 - | round 3 mash slow 0.10 | hero 0 0 0 held -",
        "  action 00000A60",
        "boss loop ends",
        "12 L0 9 L1 - L2 - L4 - | round 3 window slow 0.10 | hero 0 0 0 held -",
        "  play hero herolayer 25 flags 8 start 0.00",
        "  play saurian object 26 flags 8 start 0.00",
        "  play boss main 27 flags 10 start 0.00",
        "  prompt- 8",
        "  prompt+ 9 1 23274D05 4E962D73",
        "  prompter C6CD5FE5",
        "  slowmo boss 0.65 prio 3 flags 0 in 1e-06 hold 3.1536e+08 out 1e-06 notify -",
        "13 L0 9 L1 - L2 - L4 - | round 3 window pressed slow 0.10 | hero 0 0 0 held -",
        "14 L0 9 L1 - L2 - L4 - | round 3 window pressed slow 0.10 | hero 0 0 0 held -",
        "boss finisher ends",
        "15 L0 10 L1 - L2 - L4 - | round 3 window pressed slow 0.10 | hero 0 0 0 held -",
        "  play hero herolayer 28 flags 8 start 0.00",
        "  play saurian object 29 flags 8 start 0.00",
        "  play boss main 30 flags 8 start 0.00",
        "  action 00000A98",
        "  prompt- 8",
        "  prompt- 9",
        "  prompter 5CCFF3E8",
        "  contextual 5 FFFFFFFF",
        "  slowmo stop boss",
        "16 L0 10 L1 - L2 - L4 - | round 3 window pressed slow 0.10 | hero 0 0 0 held -",
        "boss ending done",
        "17 L0 10 L1 - L2 - L4 - | round 3 window pressed slow 0.10 | hero 0 0 0 held ground",
        "  move hero herolayer to 0.5 2 0.5 facing 0 0 -1",
        "  play hero herolayer 28 flags 8 start 0.00",
        "  move saurian object to 2 0 3 facing -1 0 0",
        "  play saurian object 29 flags 8 start 0.00",
        "  move boss main to 1 0 1 facing 1 -0 0",
        "  play boss main 30 flags 8 start 0.00",
        "18 L0 0 L1 - L2 7 L4 - | round 3 window pressed slow 0.10 | hero 0 0 0 held ground",
        "  play boss main 0 flags 8 start 0.00",
        "  action 00000A74",
        "  zone 0 1",
        "  zone 1 1",
        "19 L0 0 L1 1 L2 7 L4 4 | round 3 window pressed slow 0.10 | hero 0 0 0 held ground",
        "  play boss shoot 12 flags 10 start 0.00",
        "  play saurian object 15 flags 1 start 0.00",
        "  action 00000A84",
    };
    // The whole list is compared, so an extra, lost or reordered line in any frame fails the test.
    EXPECT_EQ(trace, golden);
}

// A struggle after phase 3 with one round, the finisher missed, frame by
// frame: the second set, the phase-3 action lists, the zones back on, the
// boss settled planted where its ending left it and phase 3 again.
TEST_F(ExoDorrikWebRushPhaseTest, AMissedFinisherAfterPhase3FrameByFrame)
{
    // One round is enough to show the path through the second set, and it makes the first loop's
    // end open the window.
    InPhase(Record().Values(X::kPhase3Args.rounds, {1}), 3);
    mbLogMoves = true;
    Forget();
    std::vector<std::string> trace;
    int frame = 0;
    // Start and arrival both happen before the first trace, so frame 00 already shows the
    // struggle, here state 11, with its intro playing.
    Rush();
    trace.push_back("rush started and arrived");
    Step();
    Trace(trace, frame++);
    trace.push_back("boss intro ends");
    EndBoss(kIntroA);
    mDown = {X::kAttackInput};
    Step();
    Trace(trace, frame++);
    mDown.clear();
    trace.push_back("boss loop ends");
    EndBoss(kLoopB);
    Step();
    Trace(trace, frame++);
    trace.push_back("boss finisher ends");
    // The finisher ends without any press in the window, which makes the result a miss: the ending
    // uses entries 52 to 54 rather than those of a win.
    EndBoss(kFinisherB);
    Step();
    Trace(trace, frame++);
    trace.push_back("boss ending done");
    EndingDone();
    for (int i = 0; i < 3; ++i) {
        Step();
        Trace(trace, frame++);
    }
    // Unlike the win after phase 1, the zones are back on as soon as the lost ending starts, in
    // frame 03. In frame 04 hero and Saurian land at z "-3000" because no bone was set for them:
    // their z is 0, and the log subtracts 3000. The boss is moved twice there, once for the ending
    // and once to settle with entry 1.
    const std::vector<std::string> golden = {
        "rush started and arrived",
        "00 L0 11 L1 - L2 - L4 - | round 0 slow 0.00 | hero 0 0 0 held -",
        "  stop boss shoot",
        "  move boss main to 0 0 0 facing 0 0 1",
        "  play boss main 21 flags 10 start 0.00",
        "  move saurian object to 0 0 0 facing 0 0 1",
        "  play saurian object 20 flags 8 start 0.00",
        "  play hero herolayer 19 flags 8 start 0.00",
        "  action 00000A78",
        "  zone 0 2",
        "  zone 1 2",
        "boss intro ends",
        "01 L0 11 L1 - L2 - L4 - | round 1 mash slow 0.03 | hero 0 0 0 held -",
        "  play hero herolayer 40 flags 1 start 0.00",
        "  play saurian object 41 flags 1 start 0.00",
        "  play boss main 42 flags 10 start 0.00",
        "  action 00000A80",
        "  prompt+ 8 2 FFED253E 6D5A4709",
        "boss loop ends",
        "02 L0 11 L1 - L2 - L4 - | round 1 window slow 0.03 | hero 0 0 0 held -",
        "  play hero herolayer 43 flags 8 start 0.00",
        "  play saurian object 44 flags 8 start 0.00",
        "  play boss main 45 flags 10 start 0.00",
        "  prompt- 8",
        "  prompt+ 9 1 23274D05 4E962D73",
        "  prompter C6CD5FE5",
        "  slowmo boss 0.65 prio 3 flags 0 in 1e-06 hold 3.1536e+08 out 1e-06 notify -",
        "boss finisher ends",
        "03 L0 12 L1 - L2 - L4 - | round 1 window slow 0.03 | hero 0 0 0 held -",
        "  play hero herolayer 52 flags 8 start 0.00",
        "  play saurian object 53 flags 8 start 0.00",
        "  play boss main 54 flags 8 start 0.00",
        "  action 00000A90",
        "  prompt- 8",
        "  prompt- 9",
        "  prompter 5CCFF3E8",
        "  contextual 5 FFFFFFFF",
        "  slowmo stop boss",
        "  zone 0 1",
        "  zone 1 1",
        "boss ending done",
        "04 L0 12 L1 - L2 - L4 - | round 1 window slow 0.03 | hero 0 0 0 held ground",
        "  move hero herolayer to 0 2 -3000 facing 0 0 1",
        "  play hero herolayer 52 flags 8 start 0.00",
        "  move saurian object to 0 0 -3000 facing 0 0 1",
        "  play saurian object 53 flags 8 start 0.00",
        "  move boss main to 1 0 1 facing 1 -0 0",
        "  play boss main 54 flags 8 start 0.00",
        "  move boss main to 1 0 1 facing 1 -0 0",
        "  play boss main 1 flags 1 start 0.00",
        "05 L0 0 L1 - L2 7 L4 - | round 1 window slow 0.03 | hero 0 0 0 held ground",
        "  action 00000A74",
        "06 L0 0 L1 1 L2 7 L4 4 | round 1 window slow 0.03 | hero 0 0 0 held ground",
        "  play boss shoot 12 flags 10 start 0.00",
        "  play saurian object 15 flags 1 start 0.00",
        "  action 00000A84",
    };
    EXPECT_EQ(trace, golden);
}

// One way through the struggle and what must follow. The first fields steer the inputs, and the
// rest are compared after the ending.
struct EndingCase {
    const char* name;
    int phase;
    // True means that attack is left alone until the slow limit ends the struggle. No finisher
    // window is reached then, so press has no effect.
    bool slow;
    bool press;
    uint8_t result;
    std::vector<uint32_t> actions; // the struggle's, after its first mash frame
    // In the form that Request returns: "ground" when the hero is to walk again, "-" when nothing
    // is asked of him.
    std::string request;
    // The states two frames after the ending is done, when the next phase has been entered.
    uint32_t moveState;
    uint32_t phaseState;
    // The mode expected of both zones: 1 when on, 2 when still off.
    unsigned int zones;
};

// Each ending, after each phase: its action lists (those of the phase the
// rush began in), the zones (on again after a lost struggle and with phase
// 3), the next states and whether the hero walks again.
TEST_F(ExoDorrikWebRushPhaseTest, EndingsLeadOnByResultAndByThePhaseTheRushBeganIn)
{
    // The win after phase 3 stands apart: it leads to phase 4 with the zones off, no state on the
    // move layer and no request for the hero to walk. The other five return him to the ground and
    // the boss to a phase with normal movement.
    const EndingCase cases[] = {
        {"won after 1", 1, false, true, X::WEBRUSH_RESULT_WON, {kActWon1}, "ground", X::STATE_MOVE, X::STATE_PHASE3, 1},
        {"slow after 1",
         1,
         true,
         false,
         X::WEBRUSH_RESULT_SLOW,
         {kActSlow1},
         "ground",
         X::STATE_MOVE,
         X::STATE_PHASE1,
         1},
        {"missed after 1",
         1,
         false,
         false,
         X::WEBRUSH_RESULT_MISSED,
         {kActMissed1},
         "ground",
         X::STATE_MOVE,
         X::STATE_PHASE1,
         1},
        {"won after 3", 3, false, true, X::WEBRUSH_RESULT_WON, {kActWon3}, "-", X::kNoState, X::STATE_PHASE4, 2},
        {"slow after 3",
         3,
         true,
         false,
         X::WEBRUSH_RESULT_SLOW,
         {kActSlow3},
         "ground",
         X::STATE_MOVE,
         X::STATE_PHASE3,
         1},
        {"missed after 3",
         3,
         false,
         false,
         X::WEBRUSH_RESULT_MISSED,
         {kActMissed3},
         "ground",
         X::STATE_MOVE,
         X::STATE_PHASE3,
         1},
    };
    // The test framework has already called SetUp for the first case and will call TearDown after
    // the last. Only the cases between need the pair by hand, which gives each a new boss and a
    // new hero.
    bool first = true;
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        X& boss = InPhase(Record(), c.phase);
        const bool after3 = c.phase == 3;
        Rush();
        // Drops the actions of the phase start, so that the next check sees only what entering the
        // struggle fires.
        Fired();
        Step();
        EXPECT_EQ(boss.GetCurrentState(X::LAYER_MOVE),
                  after3 ? X::STATE_WEBRUSH_AFTER_PHASE3 : X::STATE_WEBRUSH_AFTER_PHASE1);
        EXPECT_EQ(Fired(), std::vector<uint32_t>{after3 ? kActRush3 : kActRush1});
        EndBoss(kIntroA);
        // With attack held the mash action fires in the next frame. The slow cases leave it up, so
        // that their slow time can reach the limit.
        if (!c.slow)
            mDown = {X::kAttackInput};
        Step();
        if (!c.slow) {
            EXPECT_EQ(Fired(), std::vector<uint32_t>{after3 ? kActMash3 : kActMash1});
        }
        // The round counts that Record() gives the two phases by default. With one loop too few
        // the window would not open, and the check below would fail.
        const uint32_t rounds = after3 ? 4 : 3;
        // In each pass one frame plays, the loop ends, and another frame starts what comes next.
        // After the last pass the finisher window is open.
        for (uint32_t r = 0; !c.slow && r < rounds; ++r) {
            Step();
            EndBoss(after3 ? kLoopB : kLoopA);
            Step();
        }
        mDown.clear();
        const uint32_t ending = after3 ? X::STATE_WEBRUSH_END_AFTER_PHASE3 : X::STATE_WEBRUSH_END_AFTER_PHASE1;
        // Waits for the slow limit to end the struggle. The bound of 200 frames keeps a struggle
        // that doesn't end from hanging the test; the state check below fails instead.
        for (int i = 0; c.slow && i < 200 && boss.GetCurrentState(X::LAYER_MOVE) != ending; ++i)
            Step();
        if (!c.slow) {
            EXPECT_TRUE(boss.IsFinisherWindowOpen());
            if (c.press)
                mDown = {X::kFinisherInput};
            Step();
            mDown.clear();
            EXPECT_EQ(EndBoss(after3 ? kFinisherB : kFinisherA), 0u);
            Step();
        }
        EXPECT_EQ(boss.GetCurrentState(X::LAYER_MOVE), ending);
        EXPECT_EQ(boss.GetWebRushResult(), c.result);
        std::vector<uint32_t> fired = Fired();
        // The mash action can fire in many frames, and how many is not the point here. With it
        // removed, what remains must be exactly the ending's own actions.
        fired.erase(std::remove(fired.begin(), fired.end(), after3 ? kActMash3 : kActMash1), fired.end());
        EXPECT_EQ(fired, c.actions);
        // Empties the log, so that the animations read after the next Step are those of the frame
        // in which the ending is done.
        TakeAnimLog();
        EndingDone();
        Step();
        EXPECT_EQ(Request(), c.request);
        const std::vector<std::string> anims = TakeAnimLog();
        // The last place the boss was moved to. It must be that of the reference bone from
        // InPhase, (1, 5, 3001) facing +x, with the height set to 0.
        const BoneFrame boss3 = mMoveTargets[mpBoss->GetHandle()];
        ExpectNearVector(boss3.mPos, BXVector3(1, 0, 3001));
        ExpectNearVector(boss3.mAxes.GetAt(), BXVector3(1, 0, 0));
        const bool lost = c.result != X::WEBRUSH_RESULT_WON;
        // Checked both ways: a lost struggle must finish the frame with entry 1, and a won one
        // must not.
        EXPECT_EQ(!anims.empty() && anims.back() == "play boss main 1 flags 1 start 0.00", lost)
            << "a lost struggle settles the boss planted where the ending left it";
        mLaunches.clear();
        // Puts muzzle k at x = k, so that a launch's x position tells which muzzle fired.
        for (uint32_t k = 1; k <= 7; ++k)
            SetBone(X::BONE_MUZZLE1 + k - 1, BXVector3(static_cast<float>(k), 10, 3000));
        // The first frame enters the next phase, and the second starts the shooting with its first
        // volley.
        Step();
        Step();
        EXPECT_EQ(boss.GetCurrentState(X::LAYER_MOVE), c.moveState);
        EXPECT_EQ(boss.GetCurrentState(X::LAYER_PHASE), c.phaseState);
        EXPECT_EQ(mActive[mpZones[0]->GetHandle()], c.zones);
        EXPECT_EQ(mActive[mpZones[1]->GetHandle()], c.zones);
        // Reached by a win after phase 1 and by both losses after phase 3. The win fires from
        // muzzles 2 and 4, while the losses fire from 5 and 7, though the phase is the same.
        if (c.phaseState == X::STATE_PHASE3) {
            // Two arms left; a struggle lost in phase 3 fires from the last
            // muzzles from then on.
            EXPECT_FALSE(boss.IsArmPresent(0));
            EXPECT_TRUE(boss.IsArmPresent(2));
            ASSERT_EQ(mLaunches.size(), 2u);
            EXPECT_EQ(static_cast<int>(mLaunches[0].pos.x), after3 ? 5 : 2);
            EXPECT_EQ(static_cast<int>(mLaunches[1].pos.x), after3 ? 7 : 4);
        }
        // Falling back to phase 1 must cost the boss none of his arms.
        if (c.phaseState == X::STATE_PHASE1) {
            for (uint32_t arm = 0; arm < X::kArmCount; ++arm)
                EXPECT_TRUE(boss.IsArmPresent(arm));
        }
    }
}

TEST_F(ExoDorrikWebRushPhaseTest, TheSecondSetIsPlayedAfterPhase3)
{
    X& boss = InPhase(Record(), 3);
    Rush();
    Step();
    EXPECT_TRUE(boss.GetRushInPhase3());
    // Drops the intro's lines, so that the comparison below holds the loop's three alone.
    TakeAnimLog();
    EndBoss(kIntroA);
    Step();
    const std::vector<std::string> loops = {"play hero herolayer 40 flags 1 start 0.00",
                                            "play saurian object 41 flags 1 start 0.00",
                                            "play boss main 42 flags 10 start 0.00"};
    EXPECT_EQ(TakeAnimLog(), loops);
    // The foreign end is still answered with 0, so the answer alone proves nothing. The proof is
    // the next frame, which must start no animation.
    EXPECT_EQ(EndBoss(kLoopA), 0u) << "the first set's loop is not this struggle's";
    Step();
    EXPECT_TRUE(TakeAnimLog().empty());
}

// With no round before the finisher the window opens at the end of the
// first loop; a press held before the window does not count.
TEST_F(ExoDorrikWebRushPhaseTest, NoRoundsOpensTheWindowAfterTheFirstLoopAndAnEarlyPressIsLost)
{
    // The loop still plays once and counts as round 1. The round limit of 0 is only compared when
    // that loop ends.
    X& boss = InPhase(Record().Values(X::kPhase1Args.rounds, {0}), 1);
    Rush();
    Step();
    EndBoss(kIntroA);
    // The finisher button goes down during the mash, before there is a window, and must not be
    // recorded.
    mDown = {X::kAttackInput, X::kFinisherInput};
    Step();
    EXPECT_EQ(boss.GetWebRushRound(), 1u);
    EXPECT_FALSE(boss.IsFinisherPressed());
    // The window opens while the end message is handled, so it can be checked without a Step.
    EndBoss(kLoopA);
    EXPECT_TRUE(boss.IsFinisherWindowOpen());
    EXPECT_FALSE(boss.IsMashing());
    // Let go before the first frame inside the window, so that frame has no press to take. The
    // result must then be a miss.
    mDown.clear();
    Step();
    Step();
    EXPECT_FALSE(boss.IsFinisherPressed());
    EndBoss(kFinisherA);
    Step();
    EXPECT_EQ(boss.GetCurrentState(X::LAYER_MOVE), X::STATE_WEBRUSH_END_AFTER_PHASE1);
    EXPECT_EQ(boss.GetWebRushResult(), X::WEBRUSH_RESULT_MISSED);
}

// The engine's end names the cue that ended and, apart, the animation the
// cue played: the struggle goes on by the cue (the animation is no entry
// of the table).
TEST_F(ExoDorrikWebRushPhaseTest, EndsAreKnownByTheCueThatEndedNotTheAnimationItPlayed)
{
    // Any value that is not in the animation table serves here; a struggle that looked at it would
    // find no entry and stop.
    constexpr ResourceHandle kPlayedAnimation = 0x00240001;
    X& boss = InPhase(Record().Values(X::kPhase1Args.rounds, {0}), 1);
    Rush();
    Step();
    // Fills in both fields, unlike EndBoss, which sets only muiEndedAnim. Together the two helpers
    // cover ends with and without a cue.
    const auto endCue = [&](uint32_t entry) {
        AnimCueEnd_MsgData end;
        end.muiCue = X::skauiAnimNames[entry];
        end.muiEndedAnim = kPlayedAnimation;
        return Send(mpBoss, X::kMsgAnimEnd, &end);
    };
    endCue(kIntroA);
    Step();
    EXPECT_EQ(boss.GetWebRushRound(), 1u);
    endCue(kLoopA);
    EXPECT_TRUE(boss.IsFinisherWindowOpen());
}

// A press in the window holds even when the button is let go.
TEST_F(ExoDorrikWebRushPhaseTest, AFinisherPressHolds)
{
    X& boss = InPhase(Record().Values(X::kPhase1Args.rounds, {0}), 1);
    Rush();
    Step();
    EndBoss(kIntroA);
    Step();
    EndBoss(kLoopA);
    Step();
    // Held for a single frame. The frame after the release must neither clear the press nor need a
    // new one.
    mDown = {X::kFinisherInput};
    Step();
    mDown.clear();
    Step();
    EXPECT_TRUE(boss.IsFinisherPressed());
}

// Slow frames count over every round of one struggle; the next struggle
// starts from nothing.
TEST_F(ExoDorrikWebRushPhaseTest, SlowTimeAddsUpOverRoundsAndRestartsWithTheNextRush)
{
    // No input is held in this test, so every mash frame counts as slow.
    X& boss = InPhase(Record(), 1);
    Rush();
    Step();
    EndBoss(kIntroA);
    // 30 frames of 0.05 s make 1.5 s. After the loop's end, 10 more in round 2 bring it to 2.0 s,
    // which shows that a new round doesn't reset the time.
    for (int i = 0; i < 30; ++i)
        Step(0.05f);
    EXPECT_NEAR(boss.GetSlowMashTime(), 1.5f, 1e-4f);
    EndBoss(kLoopA);
    for (int i = 0; i < 10; ++i)
        Step(0.05f);
    EXPECT_EQ(boss.GetWebRushRound(), 2u);
    EXPECT_NEAR(boss.GetSlowMashTime(), 2.0f, 1e-4f);
    EXPECT_EQ(boss.GetCurrentState(X::LAYER_MOVE), X::STATE_WEBRUSH_AFTER_PHASE1) << "exactly the limit is not over";
    // Goes past the 2.0 s limit. After these two frames the ending must be the current state,
    // without any animation end having been sent.
    Step(0.05f);
    Step(0.05f);
    EXPECT_EQ(boss.GetCurrentState(X::LAYER_MOVE), X::STATE_WEBRUSH_END_AFTER_PHASE1);
    EndingDone();
    // As in the traces, three frames lead from the finished ending back into a phase, here phase
    // 1. The second rush needs that phase to interrupt.
    Step();
    Step();
    Step();
    EXPECT_EQ(boss.GetCurrentState(X::LAYER_PHASE), X::STATE_PHASE1);
    // The same boss is used again on purpose, since a new one would start from zero anyway.
    Rush();
    Step();
    EXPECT_EQ(boss.GetSlowMashTime(), 0.0f);
    EXPECT_EQ(boss.GetWebRushRound(), 0u);
    EXPECT_FALSE(boss.GetRushInPhase3());
}

// Rushes onto another ghost, or records without a ghost, are answered and
// change nothing; neither do the struggle's animation ends outside it.
TEST_F(ExoDorrikWebRushPhaseTest, OtherGhostsAndStrayEndsChangeNothing)
{
    X& boss = InPhase(Record(), 1);
    Step();
    WebRushGhost other;
    other.Register.Object = mpOtherGhost->GetHandle();
    WebRushGhost none;
    // Three records that must not start a struggle: a ghost on another object, a ghost whose
    // object was not set, and no ghost at all. The loop adds a message without any data.
    VantorWebRush::CustomModule_MsgData records[] = {{&other, nullptr}, {&none, nullptr}, {nullptr, nullptr}};
    for (uint32_t id : {VantorWebRush::kMsgCustomMoveIn, VantorWebRush::kMsgCustomMoveOut}) {
        for (VantorWebRush::CustomModule_MsgData& record : records) {
            // The answer is 1 even for a foreign ghost, so whether the rush was accepted shows
            // only in the module and the states.
            EXPECT_EQ(Send(mpBoss, id, &record), 1u);
            EXPECT_EQ(record.mpModule, nullptr);
        }
        EXPECT_EQ(Send(mpBoss, id, nullptr), 1u);
    }
    for (uint32_t entry : {kIntroA, kLoopA, kFinisherA})
        EXPECT_EQ(EndBoss(entry), 0u);
    // State changes take effect in a frame, so a change wrongly asked for by the messages above
    // would show only after this Step.
    Step();
    EXPECT_EQ(boss.GetCurrentState(X::LAYER_MOVE), X::STATE_MOVE);
    EXPECT_EQ(boss.GetCurrentState(X::LAYER_SHOOTING), X::STATE_SHOOTING);
    EXPECT_EQ(boss.GetCurrentState(X::LAYER_PHASE), X::STATE_PHASE1);
    EXPECT_FALSE(boss.IsFinisherWindowOpen());
    EXPECT_EQ(boss.GetWebRushRound(), 0u);
}

// The hero's intro starts from the boss's frame: a camera following the
// hero, and the camera it blends from, are carried there with him.
TEST_F(ExoDorrikWebRushPhaseTest, CamerasFollowingTheHeroAreCarriedToTheBossFrame)
{
    // The cameras are moved only when the hero is playing an animation and the camera is anchored
    // to him. Each of the last two cases takes away one of these conditions and expects no move.
    struct Case {
        bool heroPlaying;
        bool followsHero;
        size_t expected;
    };
    bool first = true;
    for (const Case& c : {Case{true, true, 2}, Case{false, true, 0}, Case{true, false, 0}}) {
        SCOPED_TRACE(std::to_string(c.heroPlaying) + std::to_string(c.followsHero));
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        GOGameObj* second = Recorder("second", 0xE0EA);
        // Static, so that the hooks can use these variables without capturing them. They outlive
        // each case, which is why every one is set anew on each pass.
        static std::vector<std::string> moves;
        moves.clear();
        static GameObjHandle followed;
        followed = c.followsHero ? mpHero->GetHandle() : mpSaurian->GetHandle();
        static GameObjHandle blended;
        blended = second->GetHandle();
        static GameObjHandle active;
        active = mpCamera->GetHandle();
        // Makes the same hook for both cameras, differing only in the name written to moves. Both
        // give the same anchor, so they follow the same figure.
        auto onCamera = [](const char* name) {
            return [name](TestLogic&, uint32_t id, void* data) -> uint32_t {
                if (id == CameraMsg::kGetAnchor)
                    *static_cast<GameObjHandle*>(data) = followed;
                if (id == CameraMsg::kApplyPlayAndMove) {
                    const auto* m = static_cast<const ApplyPlayAndMove_MsgData*>(data);
                    char text[96];
                    std::snprintf(text, sizeof(text), "%s %g %g %g at %g %g %g", name, m->mTarget.x, m->mTarget.y,
                                  m->mTarget.z - 3000, m->mOri.GetAt().x, m->mOri.GetAt().y, m->mOri.GetAt().z);
                    moves.push_back(text);
                }
                return 1u;
            };
        };
        Logic(mpCamera)->mOnMessage = onCamera("camera");
        Logic(second)->mOnMessage = onCamera("second");
        // Stands in for the camera manager: it names the active camera, and the second one as the
        // source of a running blend.
        Logic(mpCameras)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetActiveCamHandle)
                *static_cast<GameObjHandle*>(data) = active;
            if (id == CameraMsg::kGetTransitionSource)
                *static_cast<GameObjHandle*>(data) = blended;
            return 1;
        };
        InPhase(Record(), 1);
        // The facing has length 2 on purpose. The cameras must receive a direction of unit length,
        // "0 0 -1".
        Place(mpBoss, BXVector3(0, 0, 3000), BXVector3(0, 0, -2));
        // Marks the hero as playing something. Without this entry the boss must leave the cameras
        // where they are.
        if (c.heroPlaying)
            mPlaying[{mpHero->GetHandle(), 0xB37092DC}] = 0x4EE0;
        Rush();
        Step();
        // Stops here on a wrong count, as the lines below index into moves.
        ASSERT_EQ(moves.size(), c.expected);
        if (c.expected == 2) {
            // The target is the boss's place, with 3000 taken off z. The active camera must be
            // moved first and the one it blends from second.
            EXPECT_EQ(moves[0], "camera 0 0 0 at 0 0 -1");
            EXPECT_EQ(moves[1], "second 0 0 0 at 0 0 -1");
        }
    }
}

} // namespace

} // namespace ExoDorrikWebRushPhaseTest_cpp
