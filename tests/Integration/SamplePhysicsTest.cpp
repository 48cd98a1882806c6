// The sample street's physics world: its logic wakes the street's bodies (two
// crates, a ball thrown towards the back wall, a four-part doll held
// together by joints) at their drop points, so they fall onto the street's
// collision map, and casts a ray down over the crates every second.
// - The game runs in this process on the virtual clock for 600 frames. Every
//   60 physics steps from the drop (60 frames: the world takes one step of
//   the frame's time a frame), before that frame's step, every body's
//   position is taken and compared exactly with
//   tests/Integration/golden/SamplePhysicsTrace.txt. The bodies sleep until
//   the drop, the drop waits for the steady frames after the loading, and
//   on the virtual clock every steady frame is equally long, so the loading
//   time (which moves the frame of the drop) does not change the fall and
//   two runs give the same bits. A run that differs leaves its trace in
//   SamplePhysicsTrace.actual.txt in the test's working folder; to approve
//   a deliberate change, check that trace and copy it over the golden file.
// - The game program reports each ray's hit (at --log info) and the bodies,
//   the contact points at the peak and the rays in its exit summary.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GECallTrace.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "GoldenText.h"
#include "SampleRomTraceTest.h"
#include "Gamelogic/Sample/SamplePhysicsLayout.h"
#include "host/host.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace SamplePhysicsTest_cpp {

namespace {

using samplephysics::Body;
using samplephysics::kBodies;

constexpr unsigned int kFrames = 600;
constexpr uint32_t kTraceEvery = 60; // physics steps, one a frame
constexpr uint32_t kTraceRows = 9;    // the last one 18 s after the drop
constexpr const char* kPhysicsCall = "PSPhysicMgr::Update";
// The bodies that come to rest. The doll's head still moves at the end,
// held by its joint.
constexpr const char* kResting[] = {"CrateA", "CrateB", "Ball"};
constexpr const char* kGolden = "golden/SamplePhysicsTrace.txt";
// Frames of the program's run: 8 seconds at 30 frames a second.
constexpr unsigned int kProgramFrames = 240;
// The street: a floor at height 0 from -10 to 10 in x and 0 to 20 in z.
constexpr float kFloorHalfSize = 10.0f;
constexpr float kFloorCentreZ = 10.0f;
// A body lying on the floor may sink this far into it.
constexpr float kSink = 0.05f;
// A body at rest moves slower than this.
constexpr float kRestSpeed = 0.05f;
constexpr float kBallRoll = 1.0f;

bool IsResting(const Body& body)
{
    for (const char* name : kResting)
        if (std::strcmp(name, body.name) == 0)
            return true;
    return false;
}

GOGameObj* Object(const Body& body)
{
    const GameObjHandle handle = gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(body.name), false);
    return GOGameObjMgrBC::ResolveHandle(handle, false);
}

class SamplePhysicsTraceTest : public SampleRomTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }

    const char* TracedCall() const override { return kPhysicsCall; }
    void OnTracedCall() override { OnPhysicsUpdate(); }

    // Before the frame's steps: the drop is seen as the first body awake.
    void OnPhysicsUpdate()
    {
        const uint32_t steps = gpPhysicMgrPtr->GetPhysicFrameCount();
        if (!mbDropped) {
            const GOGameObj* first = Object(kBodies[0]);
            mbDropped = first != nullptr && first->physicBody != nullptr &&
                        first->physicBody->mActivationState != PSBody::kStateSleeping;
            muiDropStep = steps;
            return;
        }
        if (muiRows == kTraceRows || steps - muiDropStep < (muiRows + 1) * kTraceEvery)
            return;
        ++muiRows;
        host::SystemAllocationScope system;
        for (const Body& body : kBodies)
            Trace(body, steps - muiDropStep);
        if (muiRows == kTraceRows)
            Settle();
    }

    void Trace(const Body& body, uint32_t step)
    {
        const GOGameObj* object = Object(body);
        if (object == nullptr) {
            mTrace += "step " + std::to_string(step) + " " + body.name + " missing\n";
            return;
        }
        const BUVector3 at = object->worldMatrix.GetRow(3);
        char text[128];
        std::snprintf(text, sizeof text, "step %u %s %.4f %.4f %.4f\n", step, body.name, at.x, at.y, at.z);
        mTrace += text;
    }

    // Where each body ended and how fast it still moves.
    void Settle()
    {
        for (const Body& body : kBodies) {
            const GOGameObj* object = Object(body);
            Final end;
            end.name = body.name;
            if (object != nullptr && object->physicBody != nullptr) {
                end.at = object->worldMatrix.GetRow(3);
                end.speed = object->physicBody->mLinearVelocity.Length();
                end.found = true;
            }
            mFinal.push_back(end);
        }
    }

    struct Final {
        std::string name;
        bool found = false;
        BUVector3 at;
        float speed = 0.0f;
    };

    bool mbDropped = false;
    uint32_t muiDropStep = 0;
    uint32_t muiRows = 0;
    std::string mTrace;
    std::vector<Final> mFinal;
};

TEST_F(SamplePhysicsTraceTest, TheBodiesFallRollAndComeToRestAsTheGoldenTraceSays)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_TRUE(mbDropped);
    ASSERT_EQ(muiRows, kTraceRows) << mTrace;
    goldentext::ExpectSame(mTrace, kGolden, "SamplePhysicsTrace.actual.txt");

    // Whatever the golden file says: every body fell from its drop point and
    // lies on the street; the crates and the ball lie still.
    ASSERT_EQ(mFinal.size(), std::size(kBodies));
    for (size_t i = 0; i < mFinal.size(); ++i) {
        const Final& end = mFinal[i];
        const Body& body = kBodies[i];
        ASSERT_TRUE(end.found) << end.name;
        EXPECT_LT(end.at.y, body.drop[1] - 1.0f) << end.name;
        EXPECT_GT(end.at.y, -kSink) << end.name;
        if (IsResting(body)) {
            EXPECT_LT(end.speed, kRestSpeed) << end.name;
        }
        EXPECT_LT(std::fabs(end.at.x), kFloorHalfSize) << end.name;
        EXPECT_LT(std::fabs(end.at.z - kFloorCentreZ), kFloorHalfSize) << end.name;
        // The ball was thrown: it rolled away from below its drop point.
        if (end.name == "Ball") {
            EXPECT_GT(std::hypot(end.at.x - body.drop[0], end.at.z - body.drop[2]), kBallRoll);
        }
    }
}

class SamplePhysicsProgramTest : public HostTest {
protected:
    std::string RunGame() const
    {
        const std::string command = std::string(GAME_BINARY) + " --rom " + GAME_STREET_ROM_DIR + " --save " + Root() +
                                    "/save --system " + Root() + "/system --frames " +
                                    std::to_string(kProgramFrames) + " --clock virtual --log info 2>&1";
        return CommandOutput(command);
    }
};

std::vector<std::string> RayLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("SamplePhysics: ray ", 0) == 0)
            lines.push_back(line);
    return lines;
}

TEST_F(SamplePhysicsProgramTest, EachRaysHitIsReportedAndTheSummaryCountsBodiesContactsAndRays)
{
    const std::string output = RunGame();
    const std::vector<std::string> rays = RayLines(output);
    // One a second of the eight, the first after a second.
    ASSERT_GE(rays.size(), 7u) << output;
    // The last ray, with everything at rest, meets the upper crate.
    EXPECT_NE(rays.back().find("met a body"), std::string::npos) << rays.back();

    const size_t line = output.rfind("game: ", output.find(" frames drawn, "));
    ASSERT_NE(line, std::string::npos) << output;
    unsigned long long drawn = 0, draws = 0, triangles = 0, bodies = 0, contacts = 0, cast = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + line,
                          "game: %llu frames drawn, %llu draws, %llu triangles, %llu bodies, %llu contacts at the "
                          "peak, %llu rays",
                          &drawn, &draws, &triangles, &bodies, &contacts, &cast),
              6)
        << output;
    EXPECT_EQ(drawn, kProgramFrames);
    EXPECT_EQ(bodies, std::size(kBodies));
    EXPECT_GT(contacts, 0u);
    // The summary also counts the decal manager's probe under each crate's
    // first landing.
    EXPECT_EQ(cast, rays.size() + samplephysics::kCrateCount);
}

} // namespace

} // namespace SamplePhysicsTest_cpp
