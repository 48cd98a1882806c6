// The game's cameras follow the hero through his fixture level's scripted
// run (tests/Integration/input/HeroOnFoot.txt): the camera manager, its
// holder and the hero's ground, jump and fall cameras, which his modules
// register as he walks, falls off the ledge, jumps and lands.
// - Every frame, before its physics step, the manager's state is read: the
//   active camera, its slot, and the blend running (the camera or object
//   it starts from, and its kind). Each change is a line of the trace, and
//   every 30 frames a line gives where the holder (the view) is and where
//   it looks, with the hero's position. The trace is compared with
//   tests/Integration/golden/SampleHeroCameras.txt: names, slots and kinds
//   exactly, frame numbers within kFrameSlack, vectors within kTolerance.
//   A run that differs leaves its trace in SampleHeroCameras.actual.txt in
//   the test's working folder; to approve a deliberate change, check that
//   trace and copy it over the golden file.
// - Whatever the golden file says: the ground camera takes him at the
//   start, the fall camera when he walks off the ledge, the jump camera
//   when he jumps (it stays through the fall after the jump), the ground
//   camera after each landing, the fall camera again when he runs off the
//   platform's side; the fall, jump and ground cameras each come in with a
//   blend at least once (a blend cut short by the next switch ends in a
//   cut); the view stays behind him, looking at him, until he turns; the
//   +Control Pad at the end orbits the view around him.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Sample/SampleHeroCameraLayout.h"
#include "Gamelogic/Sample/SampleHeroLayout.h"
#include "HeroTraceTest.h"

namespace SampleHeroCamerasTest_cpp {

namespace {

using namespace samplehero;

constexpr const char* kScript = "input/HeroOnFoot.txt";
constexpr const char* kGolden = "golden/SampleHeroCameras.txt";
constexpr unsigned int kFrames = 360;
constexpr int64_t kSampleEvery = 30;
// Runs have repeated to the millimetre; a switch may come a frame apart
// when a key reaches the game a frame apart.
constexpr float kTolerance = 0.05f;
constexpr long long kFrameSlack = 1;
// The script's moves: he stands still until frame 90, turns right at 230,
// and the +Control Pad is held from 310 to 340.
constexpr int64_t kFirstMove = 90;
constexpr int64_t kTurn = 230;
constexpr int64_t kOrbitStart = 310;
constexpr int64_t kOrbitEnd = 340;
constexpr uint8_t kNoBlend = 3;

struct Vec {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// One line of the trace: a state (active camera, slot, blend) when it
// changes, or a sample of the view.
struct Line {
    long long frame = 0;
    bool sample = false;
    std::string active, from;
    unsigned priority = 0, layer = 0, kind = 0;
    Vec at, front, hero;
};

std::string Text(const Line& l)
{
    char text[256];
    if (l.sample)
        std::snprintf(text, sizeof text, "frame %lld view %.3f %.3f %.3f front %.3f %.3f %.3f hero %.3f %.3f %.3f\n",
                      l.frame, l.at.x, l.at.y, l.at.z, l.front.x, l.front.y, l.front.z, l.hero.x, l.hero.y, l.hero.z);
    else
        std::snprintf(text, sizeof text, "frame %lld active %s slot %u %u blend %s kind %u\n", l.frame,
                      l.active.c_str(), l.priority, l.layer, l.from.c_str(), l.kind);
    return text;
}

bool Parse(const std::string& text, Line& l)
{
    char a[32] = {}, b[32] = {};
    if (std::sscanf(text.c_str(), "frame %lld view %f %f %f front %f %f %f hero %f %f %f", &l.frame, &l.at.x, &l.at.y,
                    &l.at.z, &l.front.x, &l.front.y, &l.front.z, &l.hero.x, &l.hero.y, &l.hero.z) == 10) {
        l.sample = true;
        return true;
    }
    if (std::sscanf(text.c_str(), "frame %lld active %31s slot %u %u blend %31s kind %u", &l.frame, a, &l.priority,
                    &l.layer, b, &l.kind) != 6)
        return false;
    l.active = a;
    l.from = b;
    return true;
}

bool Near(const Vec& a, const Vec& b)
{
    return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance &&
           std::fabs(a.z - b.z) <= kTolerance;
}

bool SameState(const Line& a, const Line& b)
{
    return a.active == b.active && a.from == b.from && a.priority == b.priority && a.layer == b.layer &&
           a.kind == b.kind;
}

bool Matches(const std::string& actual, const std::string& golden)
{
    std::istringstream a(actual), g(golden);
    std::string lineA, lineG;
    while (std::getline(a, lineA)) {
        Line la, lg;
        if (!std::getline(g, lineG) || !Parse(lineA, la) || !Parse(lineG, lg) || la.sample != lg.sample)
            return false;
        if (la.sample &&
            (la.frame != lg.frame || !Near(la.at, lg.at) || !Near(la.front, lg.front) || !Near(la.hero, lg.hero)))
            return false;
        if (!la.sample && (std::llabs(la.frame - lg.frame) > kFrameSlack || !SameState(la, lg)))
            return false;
    }
    return !std::getline(g, lineG);
}

const GOGameObj* Object(GameObjHandle handle)
{
    return handle == kNoGameObjHandle ? nullptr : GOGameObjMgrBC::ResolveHandle(handle, false);
}

// The rig's objects by name; "none" for no object.
std::string NameOf(GameObjHandle handle)
{
    const GOGameObj* object = Object(handle);
    if (object == nullptr)
        return "none";
    const uint32_t name = object->nameCrc;
    return name == cameras::kGroundName        ? "ground"
           : name == cameras::kJumpName        ? "jump"
           : name == cameras::kFallName        ? "fall"
           : name == cameras::kTransitionName  ? "transition"
           : object->logicInstances == nullptr ? "holder"
                                               : "other";
}

Vec MatrixRow(const GOGameObj& object, int row)
{
    const BUVector3 v = object.worldMatrix.GetRow(row);
    return {v.x, v.y, v.z};
}

class SampleHeroCamerasTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_HERO_ROM_DIR; }
    std::string Script() const override { return kScript; }

    static const CameraManager* TheManager()
    {
        const GOGameObj* object = Object(CameraManager::smhMyHandle);
        if (object == nullptr || object->logicInstances == nullptr)
            return nullptr;
        return static_cast<const CameraManager*>(object->logicInstances->GetLogic());
    }

    void OnFrame(int64_t frame) override
    {
        const CameraManager* manager = TheManager();
        if (manager == nullptr)
            return;
        const CameraManagerRecord& record = manager->GetRecord();
        Line state;
        state.frame = frame;
        state.active = NameOf(manager->GetActiveCamera());
        state.priority = record.muiPriority;
        state.layer = record.muiLayer;
        state.from = NameOf(record.mTransition.mhSource);
        state.kind = record.mTransition.muiTransitionType;
        if (mStates.empty() || !SameState(state, mStates.back())) {
            mStates.push_back(state);
            mTrace += Text(state);
        }
        const GOGameObj* holder = Object(PlayerData::smPlayerInfo.mhCameraHolder);
        const GOGameObj* hero = Object(PlayerData::smPlayerInfo.mhHero);
        if (holder == nullptr || hero == nullptr)
            return;
        Line sample;
        sample.frame = frame;
        sample.sample = true;
        sample.at = MatrixRow(*holder, 3);
        sample.front = MatrixRow(*holder, 2);
        sample.hero = MatrixRow(*hero, 3);
        mViews.push_back(sample);
        if (frame % kSampleEvery == 0)
            mTrace += Text(sample);
    }

    // The view of the last frame up to this one.
    const Line& ViewAt(int64_t frame) const
    {
        size_t at = 0;
        while (at + 1 < mViews.size() && mViews[at + 1].frame <= frame)
            ++at;
        return mViews[at];
    }

    std::vector<Line> mStates;
    std::vector<Line> mViews;
    std::string mTrace;
};

TEST_F(SampleHeroCamerasTest, TheCamerasFollowTheScriptedRun)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mStates.empty());
    ASSERT_FALSE(mViews.empty());
    goldentext::Expect(mTrace, kGolden, "SampleHeroCameras.actual.txt", Matches);

    // The cameras that were active, in turn, and the blends into them.
    std::vector<std::string> actives;
    std::vector<std::string> blendedInto;
    for (const Line& state : mStates) {
        if (state.active != "none" && (actives.empty() || actives.back() != state.active))
            actives.push_back(state.active);
        if (state.kind != kNoBlend)
            blendedInto.push_back(state.active);
    }
    const std::vector<std::string> expected = {"ground", "fall", "ground", "jump", "ground", "fall", "ground"};
    EXPECT_EQ(actives, expected);
    for (const char* camera : {"fall", "jump", "ground"})
        EXPECT_NE(std::find(blendedInto.begin(), blendedInto.end(), camera), blendedInto.end()) << camera;

    // Until he turns, the view is behind him and looks at him.
    for (const Line& view : mViews) {
        if (view.frame < kFirstMove || view.frame >= kTurn)
            continue;
        const Vec to = {view.hero.x - view.at.x, view.hero.y + cameras::kLookHeight - view.at.y,
                        view.hero.z - view.at.z};
        const float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        EXPECT_GT(to.z, 1.0f) << view.frame;
        EXPECT_GT((to.x * view.front.x + to.y * view.front.y + to.z * view.front.z) / length, 0.9f) << view.frame;
    }

    // The +Control Pad turns the view around him: its heading moves by a
    // good part of a right angle while he stands still.
    constexpr float kMinimumTurn = 0.5f; // radians
    const Line& before = ViewAt(kOrbitStart);
    const Line& after = ViewAt(kOrbitEnd);
    const float turn = std::fabs(std::atan2(after.front.x, after.front.z) - std::atan2(before.front.x, before.front.z));
    EXPECT_GT(turn, kMinimumTurn);
    EXPECT_TRUE(Near(before.hero, after.hero));
}

} // namespace

} // namespace SampleHeroCamerasTest_cpp
