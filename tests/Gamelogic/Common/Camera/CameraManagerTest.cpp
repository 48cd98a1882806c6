/*
 * Exercises the camera manager as a whole, from registration to the position of the holder on
 * screen. Cameras register into a table of priorities and layers; in the next frame the manager
 * switches to the highest occupied slot, by a cut or a blend, and moves the holder. The test
 * cameras write each call they receive into a shared trace, so the tests can check the order of
 * calls as well as the outcome. Many tests clear that trace just before the step they examine, and
 * whether a change shows during the message or after a frame is often the point being tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CameraRig.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/ActiveCameraChangedData.h"
#include "Gamelogic/Common/Camera/CameraTransition.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Camera/RegisterDifferedCamData.h"

namespace CameraManagerTest_cpp {

namespace {

// Adds a transition camera and a running manager to the rig, so each test starts with a manager
// but no registered camera.
class CameraManagerTest : public CameraRig {
protected:
    void SetUp() override
    {
        CameraRig::SetUp();
        // Placed before the manager, which knows this object by name, so it is there whenever the
        // manager looks for it.
        mTransitionCamera = TransitionCamera();
        mManager = Manager();
    }

    // Builds the object by hand with a logic instance running the transition code. The instance
    // has to be attached to the object and given its code before Constructor, Init and PostInit
    // run, in that order.
    GOGameObj* TransitionCamera()
    {
        GOGameObj* object = Plain(GAMEOBJ_3DOBJ, CameraManager::kTransitionCameraName);
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("CameraTransition")->GetHandle());
        object->AddLogicInstance(instance);
        instance->Constructor();
        instance->Init();
        instance->PostInit();
        return object;
    }

    CameraManager* Mgr() { return TheManager(mManager); }
    GameObjHandle Active() { return Mgr()->GetActiveCamera(); }

    // The handler fills in the priority and layer of the slot the camera holds. A camera without a
    // slot comes back as 14 and 3, one past the last of each.
    CameraManager::SlotQuery SlotOf(GOGameObj* camera)
    {
        CameraManager::SlotQuery query{0, 0, camera->GetHandle()};
        SendToManager(CameraMsg::kGetCameraSlot, &query);
        return query;
    }

    // How many times the camera's trace holds the line.
    static size_t Count(const std::string& line)
    {
        const std::vector<std::string>& trace = CameraTrace();
        return static_cast<size_t>(std::count(trace.begin(), trace.end(), line));
    }

    // A frame is 1/60 s, so a blend of 0.1 s takes 6 of them.
    void Frames(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            RunFrame(mManager);
    }

    // Becomes the source of a blend when a switch interrupts another blend.
    GOGameObj* mTransitionCamera = nullptr;
    GOGameObj* mManager = nullptr;
};

TEST_F(CameraManagerTest, SlotTableEvictionAndUnregistration)
{
    GOGameObj* a = Camera("A", {0, 0, 0});
    GOGameObj* b = Camera("B", {1, 0, 0});
    GOGameObj* c = Camera("C", {2, 0, 0});
    GOGameObj* d = Camera("D", {3, 0, 0});
    // The two numbers are priority and layer. C wins below: it shares the top priority 5 with B
    // but has the higher layer.
    Register(a, 2, 0);
    Register(b, 5, 0);
    Register(c, 5, 2);
    RunFrame(mManager);
    EXPECT_EQ(Active(), c->GetHandle());

    CameraTrace().clear();
    Register(d, 5, 2);
    // The camera pushed out is told during the call, while the new one hears nothing until the
    // next frame makes the switch.
    EXPECT_EQ(CameraTrace(), std::vector<std::string>{"C Evicted"});
    RunFrame(mManager);
    EXPECT_EQ(Active(), d->GetHandle());
    EXPECT_EQ(Mgr()->GetSlot(5, 2), d->GetHandle());

    const CameraManager::SlotQuery held = SlotOf(b);
    EXPECT_EQ(held.muiPriority, 5u);
    EXPECT_EQ(held.muiLayer, 0u);

    // Re-registering into the slot it holds sends nothing.
    CameraTrace().clear();
    Register(d, 5, 2);
    EXPECT_TRUE(CameraTrace().empty());

    // With any layer and no handle this empties the whole of priority 5, so both B and D are
    // evicted and A is the highest left.
    Unregister(5, Enums::CAMERA_LAYER_ANY, kNoGameObjHandle);
    EXPECT_EQ(TraceOf("B"), std::vector<std::string>{"B Evicted"});
    EXPECT_EQ(TraceOf("D"), std::vector<std::string>{"D Evicted"});
    RunFrame(mManager);
    EXPECT_EQ(Active(), a->GetHandle());
    const CameraManager::SlotQuery gone = SlotOf(b);
    // B holds no slot any more, hence the values past the end of the table.
    EXPECT_EQ(gone.muiPriority, 14u);
    EXPECT_EQ(gone.muiLayer, 3u);
}

TEST_F(CameraManagerTest, SameSlotLaterWinsAndHigherLayerWinsWithinAPriority)
{
    GOGameObj* a = Camera("A", {0, 0, 0});
    GOGameObj* b = Camera("B", {1, 0, 0});
    Register(a, 4, 1);
    // B comes later but on the lower layer. Within one priority the layer decides, not the order
    // of registration.
    Register(b, 4, 0);
    RunFrame(mManager);
    EXPECT_EQ(Active(), a->GetHandle());
}

TEST_F(CameraManagerTest, FirstRegistrationIsACutAndNegotiatedSwitchIsImmediate)
{
    GOGameObj* a = Camera("A", {0, 0, 0});
    GOGameObj* q = Camera("Q", {4, 0, 0});
    // Q prefers a negotiated transition both ways, so nothing asks for a blend in the second
    // switch.
    Rig(q)->SetPreferences(CAMERA_TRANSITION_NEGOTIATE, CAMERA_TRANSITION_NEGOTIATE);
    Register(a, 2, 0, CAMERA_TRANSITION_LINEAR);
    RunFrame(mManager);
    // Nothing on screen yet: a cut, whatever kind was asked for.
    EXPECT_EQ(TraceOf("A"),
              (std::vector<std::string>{"A SwitchPending", "A Activate", "A EnterTransition", "A Recentre",
                                        "A UpdateActive", "A UpdateTransition", "A ExitTransition"}));
    EXPECT_FLOAT_EQ(HolderPos(mHolder).x, 0.0f);

    CameraTrace().clear();
    Register(q, 5, 0, CAMERA_TRANSITION_NEGOTIATE);
    RunFrame(mManager);
    std::vector<std::string> cameras;
    // Lines of other traced objects are left out, so the list shows just the dealings between the
    // two cameras.
    for (const std::string& line : CameraTrace())
        if (line[0] == 'A' || line[0] == 'Q')
            cameras.push_back(line);
    // The outgoing camera is updated and asked for its orientation, kind and blend time while it
    // is still active. Q then enters and leaves its transition in the same frame, and A is let go
    // before Q's first update.
    EXPECT_EQ(cameras, (std::vector<std::string>{"A SwitchPending", "Q SwitchPending", "A UpdateBeforeSwitch",
                                                 "A HandsOverOrientation", "A OutgoingKind", "A GetImposedBlendTime",
                                                 "Q Activate", "Q EnterTransition", "Q ExitTransition", "A Deactivate",
                                                 "Q UpdateActive"}));
    EXPECT_EQ(Active(), q->GetHandle());
    EXPECT_FLOAT_EQ(HolderPos(mHolder).x, 4.0f);
    // A camera without a manager record has been deactivated.
    EXPECT_EQ(Rig(a)->GetManagerRecord(), nullptr);
    EXPECT_FALSE(Rig(q)->IsInTransition());
}

TEST_F(CameraManagerTest, OutgoingImposedBlendTimeReachesTheIncomingCamera)
{
    // The last argument is the blend time A imposes on whichever camera follows it.
    GOGameObj* a = Camera("A", {0, 0, 0}, 1.0f, 1.0f, 0.25f);
    GOGameObj* b = Camera("B", {1, 0, 0});
    Register(a, 2, 0);
    RunFrame(mManager);
    CameraTrace().clear();
    Register(b, 3, 0, CAMERA_TRANSITION_LINEAR);
    RunFrame(mManager);
    EXPECT_FLOAT_EQ(Rig(b)->GetBlendTime(), 0.25f);
    const std::vector<std::string> trace = TraceOf("B");
    // Guards the range taken below, which would run past the end of a shorter trace.
    ASSERT_GE(trace.size(), 4u);
    // The imposed time has to arrive before the transition is entered, so that the blend starts
    // with 0.25 s.
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 4),
              (std::vector<std::string>{"B SwitchPending", "B Activate", "B SetBlendTime", "B EnterTransition"}));
}

// A second switch during a blend freezes the view on screen in the
// transition camera and blends from there: the holder does not jump.
TEST_F(CameraManagerTest, InterruptedBlendContinuesFromTheTransitionCamera)
{
    GOGameObj* a = Camera("A", {0, 0, 0});
    GOGameObj* b = Camera("B", {10, 0, 0});
    GOGameObj* c = Camera("C", {0, 0, 20});
    for (GOGameObj* camera : {a, b, c})
        Named(camera);
    // The transition camera gets a name too, so that it can be told apart in the dumps.
    mCameraNames.push_back({mTransitionCamera, "T"});
    Register(a, 2, 0);
    RunFrame(mManager);
    Register(b, 5, 0, CAMERA_TRANSITION_LINEAR);
    std::vector<std::string> dump;
    std::vector<BXVector3> holder;
    for (int i = 0; i < 3; ++i) {
        RunFrame(mManager);
        dump.push_back(Dump(mManager));
        holder.push_back(HolderPos(mHolder));
    }
    // Makes sure the blend from 0 to 10 is really under way, since the interruption below would
    // otherwise prove nothing.
    ASSERT_GT(holder.back().x, 0.0f);
    ASSERT_LT(holder.back().x, 10.0f);

    CameraTrace().clear();
    Register(c, 7, 0, CAMERA_TRANSITION_LINEAR);
    RunFrame(mManager);
    dump.push_back(Dump(mManager));
    holder.push_back(HolderPos(mHolder));
    RunFrame(mManager);
    holder.push_back(HolderPos(mHolder));

    EXPECT_EQ(dump[0].substr(0, 4), "2 B ");
    EXPECT_EQ(dump[3].substr(0, 4), "5 C ");
    // The blend to C starts neither at A nor at B but at the frozen view.
    EXPECT_EQ(Mgr()->GetRecord().mTransition.mhSource, mTransitionCamera->GetHandle());
    // Filters the trace down to the calls whose order matters here. Both old cameras get a last
    // update before they are let go, and B is still asked for its anchor after that, before C
    // enters.
    const std::vector<std::string> interrupt = {"A UpdateActiveOut", "B UpdateTransition", "A Deactivate",
                                                "B Deactivate",      "B GetAnchor",        "C Activate",
                                                "C EnterTransition"};
    std::vector<std::string> seen;
    for (const std::string& line : CameraTrace())
        for (const std::string& wanted : interrupt)
            if (line == wanted)
                seen.push_back(line);
    EXPECT_EQ(seen, (std::vector<std::string>{"A UpdateActiveOut", "B UpdateTransition", "A Deactivate", "B Deactivate",
                                              "B GetAnchor", "C Activate", "C EnterTransition"}));
    // Each frame of a one-second blend moves at most a fraction of the way.
    for (size_t i = 3; i < holder.size(); ++i)
        EXPECT_LT((holder[i] - holder[i - 1]).Length(), 1.0f) << i;
    // Both are free although the blend is still running, because the transition camera now stands
    // in for them as the source.
    EXPECT_EQ(Rig(b)->GetManagerRecord(), nullptr);
    EXPECT_EQ(Rig(a)->GetManagerRecord(), nullptr);
}

TEST_F(CameraManagerTest, BlendEndsAtTheCameraAndDeactivatesTheSource)
{
    GOGameObj* a = Camera("A", {0, 0, 0});
    GOGameObj* b = Camera("B", {6, 0, 0}, 0.1f);
    Register(a, 2, 0);
    RunFrame(mManager);
    Register(b, 5, 0, CAMERA_TRANSITION_LINEAR);
    // The blend time of B is 0.1 s, or 6 frames; 8 leave some room for it to end.
    Frames(8);
    EXPECT_FLOAT_EQ(HolderPos(mHolder).x, 6.0f);
    // No source means that no blend is running.
    EXPECT_EQ(Mgr()->GetRecord().mTransition.mhSource, kNoGameObjHandle);
    EXPECT_EQ(Rig(a)->GetManagerRecord(), nullptr);
    EXPECT_FALSE(Rig(b)->IsInTransition());
}

TEST_F(CameraManagerTest, KilledTopCameraHandsOverInTheSameSwitch)
{
    GOGameObj* a = Camera("A", {0, 0, 0});
    GOGameObj* b = Camera("B", {1, 0, 0});
    Register(a, 2, 0);
    Register(b, 5, 0);
    RunFrame(mManager);
    ASSERT_EQ(Active(), b->GetHandle());
    // B is killed without being unregistered, so its slot still names it when the next frame
    // begins.
    b->Kill();
    CameraTrace().clear();
    RunFrame(mManager);
    EXPECT_EQ(Active(), a->GetHandle());
    // The switch clears the dead camera's slot on its way to the next one, and the dead camera is
    // sent nothing.
    EXPECT_EQ(Mgr()->GetSlot(5, 0), kNoGameObjHandle);
    EXPECT_TRUE(TraceOf("B").empty());
}

TEST_F(CameraManagerTest, UnregisterAllLeavesTheManagerIdleWithTheLastCameraKept)
{
    GOGameObj* a = Camera("A", {0, 0, 0});
    Register(a, 2, 0);
    RunFrame(mManager);
    uint8_t active = 0;
    SendToManager(CameraMsg::kIsActive, &active);
    EXPECT_EQ(active, 1);

    SendToManager(CameraMsg::kUnregisterAll, nullptr);
    CameraTrace().clear();
    RunFrame(mManager);
    // The removal itself shows in the next frame, where A gets its Deactivate and no further
    // update.
    EXPECT_EQ(TraceOf("A"), (std::vector<std::string>{"A Deactivate"}));
    EXPECT_EQ(Active(), kNoGameObjHandle);
    // The last camera stays known although there is no active one.
    EXPECT_EQ(Mgr()->GetLastCamera(), a->GetHandle());
    GameObjHandle handle = 0;
    SendToManager(CameraMsg::kGetActiveCamHandle, &handle);
    EXPECT_EQ(handle, kNoGameObjHandle);
    // Going idle is checked one frame after the switch to no camera; the test after this one
    // relies on that gap.
    RunFrame(mManager);
    SendToManager(CameraMsg::kIsActive, &active);
    EXPECT_EQ(active, 0);
}

// A camera registered after a switch that found no camera, before the
// manager has gone idle, is not lost: it comes on screen in the next frame,
// and registering it again (it already holds its slot) keeps it there.
TEST_F(CameraManagerTest, ARegistrationAfterTheSwitchToNoCameraWinsOverGoingIdle)
{
    GOGameObj* a = Camera("A", {0, 0, 0});
    GOGameObj* b = Camera("B", {10, 0, 0});
    Register(a, 2, 0);
    RunFrame(mManager);
    ASSERT_EQ(Active(), a->GetHandle());
    // Any priority and any layer with a handle removes this camera wherever it sits.
    Unregister(Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, a->GetHandle());
    RunFrame(mManager);
    ASSERT_EQ(Active(), kNoGameObjHandle);

    Register(b, 7, 0, CAMERA_TRANSITION_NEGOTIATE);
    RunFrame(mManager);
    EXPECT_EQ(Active(), b->GetHandle());
    // B already holds this slot, so the repeat must neither evict it nor let the manager go idle.
    Register(b, 7, 0, CAMERA_TRANSITION_NEGOTIATE);
    RunFrame(mManager);
    uint8_t active = 0;
    SendToManager(CameraMsg::kIsActive, &active);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(Active(), b->GetHandle());
}

// Dropping every camera during a blend ends the blend properly: the
// incoming camera leaves its transition and the source is deactivated.
TEST_F(CameraManagerTest, NoCameraDuringABlendEndsItProperly)
{
    GOGameObj* a = Camera("A", {0, 0, 0});
    GOGameObj* b = Camera("B", {10, 0, 0});
    Register(a, 2, 0);
    RunFrame(mManager);
    Register(b, 5, 0, CAMERA_TRANSITION_LINEAR);
    RunFrame(mManager);
    // Confirms that the blend is running and still holds A as its source before every camera is
    // dropped.
    ASSERT_TRUE(Rig(b)->IsInTransition());
    ASSERT_NE(Rig(a)->GetManagerRecord(), nullptr);
    SendToManager(CameraMsg::kUnregisterAll, nullptr);
    CameraTrace().clear();
    RunFrame(mManager);
    // Losing the last slot must not leave either camera believing it is on screen: the transition
    // is left, both records are gone and the blend has no source.
    EXPECT_FALSE(Rig(b)->IsInTransition());
    EXPECT_EQ(Rig(a)->GetManagerRecord(), nullptr);
    EXPECT_EQ(Rig(b)->GetManagerRecord(), nullptr);
    EXPECT_EQ(Mgr()->GetRecord().mTransition.mhSource, kNoGameObjHandle);
}

// A recentre request reaches the active camera once, in the next frame
// update, and not again.
TEST_F(CameraManagerTest, RecentreRequestReachesTheActiveCameraOnce)
{
    GOGameObj* a = Camera("A", {0, 0, 0});
    Register(a, 2, 0);
    RunFrame(mManager);
    CameraTrace().clear();
    // The first frame has its own recentre. Running one more shows that it is not repeated before
    // a new request is made.
    RunFrame(mManager);
    EXPECT_EQ(Count("A Recentre"), 0u) << "the start's recentre went with the first frame";
    SendToManager(CameraMsg::kRequestRecentre, nullptr);
    EXPECT_EQ(Count("A Recentre"), 0u);
    // The request is kept as a flag until the next frame, so nothing reaches the camera during the
    // message.
    EXPECT_NE(Mgr()->GetFlags() & CameraManager::kFlagRecentre, 0);
    RunFrame(mManager);
    const std::vector<std::string> trace = TraceOf("A");
    ASSERT_GE(trace.size(), 2u);
    // The recentre comes directly before the update, so the update of the same frame already works
    // with it.
    EXPECT_EQ(std::vector<std::string>(trace.end() - 2, trace.end()),
              (std::vector<std::string>{"A Recentre", "A UpdateActive"}));
    RunFrame(mManager);
    EXPECT_EQ(Count("A Recentre"), 1u);
    EXPECT_EQ(Mgr()->GetFlags() & CameraManager::kFlagRecentre, 0);
}

// Reset with a camera in a slot places the holder at once, ends a running
// blend and gives the camera stick back; without a camera the next
// registration starts with a cut and a recentre.
TEST_F(CameraManagerTest, ResetPlacesAtOnceOrWaitsForAFirstCamera)
{
    GOGameObj* a = Camera("A", {0, 0, 0});
    GOGameObj* b = Camera("B", {10, 0, 0});
    Register(a, 2, 0);
    RunFrame(mManager);
    Register(b, 5, 0, CAMERA_TRANSITION_LINEAR);
    RunFrame(mManager);
    ASSERT_TRUE(Rig(b)->IsInTransition());
    ASSERT_LT(HolderPos(mHolder).x, 10.0f);
    // Both switches are set to the opposite of what the reset leaves, so the checks below show
    // that it changes them.
    BaseCameraController::smbManualControlActivated = 0;
    BaseCameraController::smbAdaptDistanceToFOV = 1;
    CameraTrace().clear();
    SendToManager(CameraMsg::kReset, nullptr);
    // B leaves the blend and is updated inside the message itself, which is how the holder can be
    // in place without a frame.
    EXPECT_EQ(TraceOf("B"), (std::vector<std::string>{"B ExitTransition", "B UpdateActive"}));
    EXPECT_EQ(TraceOf("A"), (std::vector<std::string>{"A Deactivate"}));
    EXPECT_FALSE(Rig(b)->IsInTransition());
    EXPECT_EQ(Mgr()->GetRecord().mTransition.mhSource, kNoGameObjHandle);
    EXPECT_FLOAT_EQ(HolderPos(mHolder).x, 10.0f) << "placed without waiting for a frame";
    EXPECT_EQ(BaseCameraController::smbManualControlActivated, 1);
    EXPECT_EQ(BaseCameraController::smbAdaptDistanceToFOV, 0);

    SendToManager(CameraMsg::kUnregisterAll, nullptr);
    // Two frames: one to switch to no camera and one to go idle.
    Frames(2);
    SendToManager(CameraMsg::kReset, nullptr);
    // With no camera to place, the reset leaves these two flags for the next registration.
    EXPECT_EQ(Mgr()->GetFlags() & (CameraManager::kFlagNoCameraYet | CameraManager::kFlagRecentre),
              CameraManager::kFlagNoCameraYet | CameraManager::kFlagRecentre);
    CameraTrace().clear();
    Register(a, 2, 0, CAMERA_TRANSITION_LINEAR);
    RunFrame(mManager);
    // The same sequence as for the very first camera: a linear blend was asked for, but it is
    // entered and left in one frame.
    EXPECT_EQ(TraceOf("A"),
              (std::vector<std::string>{"A SwitchPending", "A Activate", "A EnterTransition", "A Recentre",
                                        "A UpdateActive", "A UpdateTransition", "A ExitTransition"}));
    EXPECT_FLOAT_EQ(HolderPos(mHolder).x, 0.0f);
}

// Made inactive, the manager stops updating and forgets its camera; made
// active again, it picks the camera of the highest slot anew and wakes the
// holder.
TEST_F(CameraManagerTest, InactiveManagerSleepsAndActivationPicksTheCameraAgain)
{
    GOGameObj* a = Camera("A", {3, 0, 0});
    Register(a, 2, 0);
    RunFrame(mManager);
    ASSERT_EQ(Active(), a->GetHandle());
    SendToManager(CameraMsg::kSetInactive, nullptr);
    // The active camera is forgotten during the message, although its slot stays filled.
    EXPECT_EQ(Active(), kNoGameObjHandle);
    // One frame runs before the trace is cleared, so that any farewell to the camera does not
    // count as an update by a sleeping manager.
    RunFrame(mManager);
    CameraTrace().clear();
    RunFrame(mManager);
    RunFrame(mManager);
    EXPECT_TRUE(TraceOf("A").empty());
    uint8_t active = 1;
    SendToManager(CameraMsg::kIsActive, &active);
    EXPECT_EQ(active, 0);

    SendToManager(CameraMsg::kSetActive, nullptr);
    RunFrame(mManager);
    SendToManager(CameraMsg::kIsActive, &active);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(Active(), a->GetHandle());
    const std::vector<std::string> trace = TraceOf("A");
    ASSERT_FALSE(trace.empty());
    // The camera is treated as newly chosen, although it never left its slot.
    EXPECT_EQ(trace.front(), "A SwitchPending");
    // Once for the first start and once for this activation.
    EXPECT_EQ(Received("Holder", CameraMsg::kHolderActivate), 2u);
}

// Ending a running blend: the incoming camera leaves its transition, the
// source is deactivated and the holder sits at the incoming camera from the
// next frame on; without a blend the request does nothing.
TEST_F(CameraManagerTest, EndTransitionStopsTheBlendAtTheIncomingCamera)
{
    GOGameObj* a = Camera("A", {0, 0, 0});
    GOGameObj* b = Camera("B", {10, 0, 0});
    Register(a, 2, 0);
    RunFrame(mManager);
    Register(b, 5, 0, CAMERA_TRANSITION_LINEAR);
    RunFrame(mManager);
    ASSERT_LT(HolderPos(mHolder).x, 10.0f);
    CameraTrace().clear();
    SendToManager(CameraMsg::kEndTransition, nullptr);
    // Exactly these two calls, in this order and during the message: the incoming camera is
    // finished before the source is let go.
    EXPECT_EQ(CameraTrace(), (std::vector<std::string>{"B ExitTransition", "A Deactivate"}));
    EXPECT_EQ(Mgr()->GetRecord().mTransition.mhSource, kNoGameObjHandle);
    // The transition type goes back to this value together with the source.
    EXPECT_EQ(Mgr()->GetRecord().mTransition.muiTransitionType, CAMERA_TRANSITION_NEGOTIATE);
    RunFrame(mManager);
    // Unlike a reset, ending the blend leaves the holder where it is until the next frame.
    EXPECT_FLOAT_EQ(HolderPos(mHolder).x, 10.0f);
    EXPECT_EQ(Count("B UpdateTransition"), 0u) << "the blend does not go on";
    CameraTrace().clear();
    SendToManager(CameraMsg::kEndTransition, nullptr);
    EXPECT_TRUE(CameraTrace().empty());
}

TEST_F(CameraManagerTest, RequestsOutsideTheTablesChangeNothing)
{
    GOGameObj* a = Camera("A", {0, 0, 0});
    Register(a, 2, 0);
    RunFrame(mManager);
    GOGameObj* x = Camera("X", {1, 0, 0});
    // Kept for comparison, so that a refused request which still marks a switch as pending would
    // be noticed.
    const uint8_t flags = Mgr()->GetFlags();
    CameraTrace().clear();
    // One past the last priority with a valid layer. The values 14 and 3 match anything when
    // unregistering, but no camera can be registered there.
    Register(x, 14, 2);
    Register(x, 15, 0);
    Register(x, 3, 3);
    Register(x, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // Deferred registrations go through the same limits and must not leave a waiting entry.
    const RegisterDifferedCamData differed{{14, 2, x->GetHandle(), 0}, 0.0f, 0.0f, CameraManager::DIFFERED_DELAY};
    SendToManager(CameraMsg::kRegisterDiffered, &differed);
    // 15 lies beyond even the value that stands for any priority, as 4 does for layers. With no
    // handle given, a request that got through could take A along.
    Unregister(15, Enums::CAMERA_LAYER_ANY, kNoGameObjHandle);
    Unregister(Enums::CAMERA_PRIORITY_ANY, 4, kNoGameObjHandle);
    EXPECT_TRUE(CameraTrace().empty());
    EXPECT_EQ(Mgr()->GetFlags(), flags);
    // Every slot and every waiting entry is looked at, since a bad index could have written into a
    // neighbouring one.
    for (uint32_t p = 0; p < Enums::CAMERA_PRIORITY_COUNT; ++p) {
        for (uint32_t l = 0; l < Enums::CAMERA_LAYER_COUNT; ++l) {
            EXPECT_EQ(Mgr()->GetSlot(p, l), p == 2 && l == 0 ? a->GetHandle() : kNoGameObjHandle);
            EXPECT_EQ(Mgr()->GetDiffered(p, l).mhCamera, kNoGameObjHandle);
        }
    }
    RunFrame(mManager);
    EXPECT_EQ(Active(), a->GetHandle());
}

TEST_F(CameraManagerTest, DeferredRegistrationKinds)
{
    // input means that the cameras report stick input, occupied that slot 9, 2 is already held.
    // The last two give the outcome: the late camera is in the slot, still waiting, or neither,
    // when the request was dropped.
    struct Case {
        uint8_t kind;
        bool input;
        bool occupied;
        bool registered;
        bool waiting;
    };
    // A plain delay ignores both conditions and takes over an occupied slot. A quiet delay keeps
    // waiting during input, while the kind that waits until input is dropped by it. The two kinds
    // that want a free slot are dropped when the slot is held.
    const Case cases[] = {
        {CameraManager::DIFFERED_DELAY, false, false, true, false},
        {CameraManager::DIFFERED_DELAY, true, true, true, false},
        {CameraManager::DIFFERED_QUIET_DELAY, false, false, true, false},
        {CameraManager::DIFFERED_QUIET_DELAY, true, false, false, true},
        {CameraManager::DIFFERED_UNTIL_INPUT, false, false, false, true},
        {CameraManager::DIFFERED_UNTIL_INPUT, true, false, false, false},
        {CameraManager::DIFFERED_WAIT_FREE_SLOT, true, false, true, false},
        {CameraManager::DIFFERED_WAIT_FREE_SLOT, false, true, false, false},
        {CameraManager::DIFFERED_DELAY_FREE_SLOT, true, false, true, false},
        {CameraManager::DIFFERED_DELAY_FREE_SLOT, false, true, false, false},
    };
    GOGameObj* base = Camera("Base", {0, 0, 0});
    Register(base, 2, 0);
    RunFrame(mManager);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " input " << c.input << " occupied " << c.occupied);
        GOGameObj* occupant = Camera("Occupant", {1, 0, 0});
        GOGameObj* late = Camera("Late", {2, 0, 0});
        if (c.occupied)
            Register(occupant, 9, 2);
        RunFrame(mManager);
        // Either camera can be the active one, depending on whether the slot is occupied, so both
        // get the same input.
        for (GOGameObj* camera : {base, occupant}) {
            Rig(camera)->mbScriptedInput = true;
            Rig(camera)->mfInputX = c.input ? 0.5f : 0.0f;
        }
        // Both times are 0.05 s, or 3 frames, so the 10 frames below pass them with room to spare.
        const RegisterDifferedCamData request{{9, 2, late->GetHandle(), 0}, 0.05f, 0.05f, c.kind};
        SendToManager(CameraMsg::kRegisterDiffered, &request);
        Frames(10);
        EXPECT_EQ(Mgr()->GetSlot(9, 2) == late->GetHandle(), c.registered);
        EXPECT_EQ(Mgr()->GetDiffered(9, 2).mhCamera == late->GetHandle(), c.waiting);
        SendToManager(CameraMsg::kUnregisterAll, nullptr);
        // Without a handle this clears whatever waits for the slot. Waiting entries have a message
        // of their own, sent here besides the one that empties the slots.
        const RegisterCamData clear{9, 2, kNoGameObjHandle, 0};
        SendToManager(CameraMsg::kUnregisterDiffered, &clear);
        EXPECT_EQ(Mgr()->GetDiffered(9, 2).mhCamera, kNoGameObjHandle);
        // The base camera went with the others and has to be active again before the next case.
        Register(base, 2, 0);
        RunFrame(mManager);
        RunFrame(mManager);
    }
}

TEST_F(CameraManagerTest, RefreshesTheHerosSharedDataAfterPhysics)
{
    GOGameObj* a = Camera("A", {0, 0, 0});
    Register(a, 2, 0);
    muiHeroFlags = 0x81;
    const BXVector3 heroPos(3.0f, 1.0f, -2.0f);
    GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, &heroPos);
    RunFrame(mManager);
    EXPECT_EQ(PlayerData::smuiHeroStateFlags, 0x81u);
    // The fourth row of the matrix holds the position, with 1 in its last place; the 1 in the
    // first row shows that the hero is not turned.
    EXPECT_FLOAT_EQ(PlayerData::smHeroPos.m[3][0], 3.0f);
    EXPECT_FLOAT_EQ(PlayerData::smHeroPos.m[3][2], -2.0f);
    EXPECT_FLOAT_EQ(PlayerData::smHeroPos.m[3][3], 1.0f);
    EXPECT_FLOAT_EQ(PlayerData::smHeroPos.m[0][0], 1.0f);
    EXPECT_EQ(PlayerData::smPlayerInfo.mhCameraManager, mManager->GetHandle());
    // Lens measured: near-plane half diagonal with the margin.
    const float h = std::tan(0.5f) * 0.1f;
    EXPECT_NEAR(Mgr()->GetRecord().mfNearPlaneRadius, std::sqrt(h * h + h * h * mfAspect * mfAspect) * 1.33f, 1e-6f);
    EXPECT_EQ(Mgr()->GetRecord().mhCameraObject, mLens->GetHandle());
}

TEST_F(CameraManagerTest, ListenersAreToldAfterTheCameraMoved)
{
    GOGameObj* a = Camera("A", {0, 0, 0});
    GOGameObj* one = Traced("One", GAMEOBJ_BASE, 0);
    GOGameObj* two = Traced("Two", GAMEOBJ_BASE, 0);
    Register(a, 2, 0);
    // The messages take a pointer to a handle, so each listener is added and removed separately.
    GameObjHandle handles[] = {one->GetHandle(), two->GetHandle()};
    SendToManager(CameraMsg::kAddUpdateListener, &handles[0]);
    SendToManager(CameraMsg::kAddUpdateListener, &handles[1]);
    RunFrame(mManager);
    EXPECT_EQ(Received("One", CameraMsg::kCameraUpdated), 1u);
    EXPECT_EQ(Received("Two", CameraMsg::kCameraUpdated), 1u);
    SendToManager(CameraMsg::kRemoveUpdateListener, &handles[0]);
    RunFrame(mManager);
    // The counts add up over the test: One stays at 1 after its removal while Two goes on to 2.
    EXPECT_EQ(Received("One", CameraMsg::kCameraUpdated), 1u);
    EXPECT_EQ(Received("Two", CameraMsg::kCameraUpdated), 2u);
}

TEST_F(CameraManagerTest, StaticRegistrationAsksTheCameraAndPosts)
{
    // The fourth argument is the camera's answer when asked whether it may be registered: 1
    // accepts, 0 refuses.
    GOGameObj* yes = Camera("Yes", {0, 0, 0}, 1.0f, 1.0f);
    GOGameObj* no = Camera("No", {1, 0, 0}, 1.0f, 0.0f);
    EXPECT_TRUE(CameraManager::RegisterCamera(yes->GetHandle(), Enums::CameraPriority_e(2),
                                              Enums::CameraPriorityLayer_e(0), CAMERA_TRANSITION_LINEAR));
    EXPECT_FALSE(CameraManager::RegisterCamera(no->GetHandle(), Enums::CameraPriority_e(3),
                                               Enums::CameraPriorityLayer_e(0), CAMERA_TRANSITION_LINEAR));
    // True means accepted, not yet registered: the request is posted, so the slot is still empty
    // right after the call.
    EXPECT_EQ(Mgr()->GetSlot(2, 0), kNoGameObjHandle);
    RunFrame(mManager);
    RunFrame(mManager);
    EXPECT_EQ(CameraManager::GetActiveCamHandle(), yes->GetHandle());
    CameraManager::UnregisterCamera(yes->GetHandle());
    // Letting go is checked after a frame as well, in keeping with the posted registration.
    RunFrame(mManager);
    EXPECT_EQ(Mgr()->GetSlot(2, 0), kNoGameObjHandle);
    EXPECT_EQ(CameraManager::GetActiveCamHandle(), kNoGameObjHandle);
}

// A caller whose camera the level never placed registers nothing and, when
// it lets its camera go, takes no other camera with it.
TEST_F(CameraManagerTest, LettingNoCameraGoLeavesTheOthers)
{
    GOGameObj* yes = Camera("Yes", {0, 0, 0}, 1.0f, 1.0f);
    ASSERT_TRUE(CameraManager::RegisterCamera(yes->GetHandle(), Enums::CameraPriority_e(2),
                                              Enums::CameraPriorityLayer_e(0), CAMERA_TRANSITION_LINEAR));
    EXPECT_FALSE(CameraManager::RegisterCamera(kNoGameObjHandle, Enums::CameraPriority_e(5),
                                               Enums::CameraPriorityLayer_e(0), CAMERA_TRANSITION_LINEAR));
    RunFrame(mManager);
    // In a direct message, a missing handle matches any camera in the slots named. This call must
    // not turn into such a request.
    CameraManager::UnregisterCamera(kNoGameObjHandle);
    RunFrame(mManager);
    RunFrame(mManager);
    EXPECT_EQ(Mgr()->GetSlot(2, 0), yes->GetHandle());
    EXPECT_EQ(CameraManager::GetActiveCamHandle(), yes->GetHandle());
}

// A second manager kills itself; once the first is gone a new one takes
// over.
TEST_F(CameraManagerTest, OneManagerAtATime)
{
    GOGameObj* second = Manager();
    EXPECT_TRUE(Killed(second));
    EXPECT_EQ(CameraManager::smhMyHandle, mManager->GetHandle());
    // Ending the refused manager must leave the handle of the first one alone; the handle is
    // cleared when its owner ends.
    Instance(second)->Terminate();
    EXPECT_EQ(CameraManager::smhMyHandle, mManager->GetHandle());
    Instance(mManager)->Terminate();
    EXPECT_EQ(CameraManager::smhMyHandle, kNoGameObjHandle);
    GOGameObj* third = Manager();
    EXPECT_FALSE(Killed(third));
    EXPECT_EQ(CameraManager::smhMyHandle, third->GetHandle());
    // The fixture's helpers go through this pointer, which would otherwise still name the
    // terminated manager.
    mManager = third;
}

TEST_F(CameraManagerTest, ManualControlActions)
{
    // The action starts with its own size, followed by the type that HandleAction looks at.
    BaseArgs action{sizeof(BaseArgs), CameraManager::kActionManualControlOff, 1};
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = &action;
    EXPECT_EQ(Mgr()->HandleAction(&context), 1u);
    EXPECT_EQ(BaseCameraController::smbManualControlActivated, 0);
    action.muiTypeId = CameraManager::kActionManualControlOn;
    // The same action object is used again with another type, and the manual control comes back
    // on.
    EXPECT_EQ(Mgr()->HandleAction(&context), 1u);
    EXPECT_EQ(BaseCameraController::smbManualControlActivated, 1);
}

// The stereo base plane eases toward the closest object at 6 per second,
// within the minimum and maximum, nearer in player contexts 2 and 3 and
// never beyond a wall ahead of the holder.
TEST_F(CameraManagerTest, StereoBasePlaneEasesTowardTheClosestObject)
{
    // A hitFraction of -1 means that the ray meets nothing; 0.5 puts the wall half way along it.
    struct Case {
        const char* name;
        float closest;
        uint32_t context;
        float hitFraction;
        float target;
    };
    // The target stays between 0.2 and 1. A closest distance of 0, with nothing drawn, ends at the
    // minimum too, and contexts 2 and 3 give the minimum although the object is far away.
    const Case cases[] = {
        {"far object: the maximum", 3.0f, 0, -1.0f, 1.0f},
        {"object within the range", 0.4f, 0, -1.0f, 0.4f},
        {"object nearer than the minimum", 0.1f, 0, -1.0f, 0.2f},
        {"nothing drawn", 0.0f, 0, -1.0f, 0.2f},
        {"player context 2", 3.0f, 2, -1.0f, 0.2f},
        {"player context 3", 3.0f, 3, -1.0f, 0.2f},
        {"wall half way", 3.0f, 0, 0.5f, 0.5f},
    };
    GOGameObj* camera = Camera("A", {0, 0, -5});
    Register(camera, 2, 0);
    RunFrame(mManager);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mfClosestObject = c.closest;
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        mfRayHitFraction = c.hitFraction;
        // Each case starts from the same value, as the easing would otherwise carry on from the
        // case before.
        mfParallaxBase = 0.5f;
        RunFrame(mManager);
        EXPECT_FLOAT_EQ(Mgr()->GetBasePlaneTarget(), c.target);
        // At 6 per second a frame of 1/60 s covers a tenth of the way: toward 1 the value goes
        // from 0.5 to 0.55, toward 0.2 from 0.5 to 0.47.
        EXPECT_NEAR(mfParallaxBase, 0.5f + (c.target - 0.5f) * 0.1f, 1e-6f);
        EXPECT_FLOAT_EQ(mfParallaxLimit, CameraManager::smfParallaxLimit);
    }
    // The search for a wall uses a ray with a radius, so it also meets objects slightly beside the
    // line of view. The values read here are from the last case.
    EXPECT_FLOAT_EQ(mLastRay.radius, 0.5f);
    EXPECT_EQ(mLastRay.environmentMask, 3u);
}

} // namespace

} // namespace CameraManagerTest_cpp
