// Fixture of the hero's fixture-level runs: the game runs in this process on
// the virtual clock on one hero ROM, its input script loaded as the host's
// --input would; OnFrame runs once for every presented frame, before that
// frame's physics step, and Take reads the hero there: his position, his
// main module and his ground animation state. A run's trace (one row per
// line) is compared with a golden file: modules and states exactly,
// positions within a tolerance. A run that differs leaves its trace in
// NAME.actual.txt in the test's working folder; to approve a deliberate
// change, check that trace and copy it over the golden file.
#pragma once

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "GoldenText.h"
#include "SampleRomTraceTest.h"
#include "host/applet.h"
#include "host/host.h"
#include "host/input_script.h"
#include "nn/hid.h"

namespace herotrace {

constexpr uint32_t kNoModule = 0xFFFFFFFFu;

using goldentext::SourcePath;

struct Row {
    int64_t frame = 0;
    BUVector3 at;
    uint32_t module = kNoModule;
    uint32_t anim = 0;
};

inline std::string Text(const Row& row)
{
    char text[160];
    std::snprintf(text, sizeof text, "frame %lld at %.3f %.3f %.3f module %u anim %u\n",
                  static_cast<long long>(row.frame), row.at.x, row.at.y, row.at.z, row.module, row.anim);
    return text;
}

inline bool Parse(const std::string& line, Row& row)
{
    long long frame = 0;
    const int read = std::sscanf(line.c_str(), "frame %lld at %f %f %f module %u anim %u", &frame, &row.at.x, &row.at.y,
                                 &row.at.z, &row.module, &row.anim);
    row.frame = frame;
    return read == 6;
}

inline bool Near(const BUVector3& a, const BUVector3& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// Two traces line by line: every line of both parses (parse(line, row)
// fills a RowT) and each pair of rows is the same by same(a, g); neither
// trace has a line left over.
template <class RowT, class ParseFn, class SameFn>
bool MatchRows(const std::string& actual, const std::string& golden, ParseFn parse, SameFn same)
{
    std::istringstream a(actual), g(golden);
    std::string lineA, lineG;
    while (std::getline(a, lineA)) {
        RowT rowA, rowG;
        if (!std::getline(g, lineG) || !parse(lineA, rowA) || !parse(lineG, rowG) || !same(rowA, rowG))
            return false;
    }
    return !std::getline(g, lineG);
}

// Same frames, modules and states; positions within the tolerance.
inline bool Matches(const std::string& actual, const std::string& golden, float tolerance)
{
    return MatchRows<Row>(
        actual, golden, [](const std::string& line, Row& row) { return Parse(line, row); },
        [tolerance](const Row& a, const Row& g) {
            return a.frame == g.frame && a.module == g.module && a.anim == g.anim && Near(a.at, g.at, tolerance);
        });
}

// Rows sampled every `every` frames, `count` at most, the first at frame
// `every`: once `frame` reaches the next one, take(row) fills it, and it
// joins rows and its text (Text, found by the row's namespace) the trace.
template <class RowT, class TakeFn>
void SampleRow(int64_t frame, int64_t every, uint32_t count, std::vector<RowT>& rows, std::string& trace, TakeFn take)
{
    const int64_t next = static_cast<int64_t>(rows.size() + 1) * every;
    if (rows.size() == count || frame < next)
        return;
    RowT row;
    row.frame = next;
    take(row);
    rows.push_back(row);
    trace += Text(row);
}

} // namespace herotrace

class HeroTraceTest : public SampleRomTraceTest {
protected:
    using Row = herotrace::Row;

    // The input script, relative to tests/Integration.
    virtual std::string Script() const = 0;
    virtual void OnFrame(int64_t frame) = 0;

    const char* TracedCall() const override { return "PSPhysicMgr::Update"; }
    std::vector<const char*> Packages() const override { return {"Data/Main.pak"}; }

    void SetUp() override
    {
        SampleRomTraceTest::SetUp();
        host::SystemAllocationScope system;
        std::string error;
        ASSERT_TRUE(host::LoadInputScript(herotrace::SourcePath(Script()), error)) << error;
        // The pad reads the script once the program's start-up has brought
        // the pad up.
        nn::hid::Initialize();
    }

    void TearDown() override
    {
        // The camera manager keeps its handle for the program's life, and
        // the player data the rig's handles; the next run in this process
        // makes its own.
        CameraManager::smhMyHandle = kNoGameObjHandle;
        BaseCameraController::ResetAlternateInput();
        PlayerData::smPlayerInfo = PlayerData::PlayerInfo{kNoGameObjHandle, kNoGameObjHandle};
        // The shared generator carries on from where the run left it (a
        // fixture level has no start-up to seed it): the next run starts
        // from the state a fresh process has.
        MathUtil::smRandGen.SetSeed(0);
        nn::hid::Finalize();
        host::SetInputSource(nullptr);
        SampleRomTraceTest::TearDown();
    }

    // Runs on every physics step, before OnFrame, under the system's
    // allocations.
    virtual void OnPhysicsStep() {}

    void OnTracedCall() override
    {
        {
            host::SystemAllocationScope system;
            OnPhysicsStep();
        }
        const int64_t frame = host::PresentedFrames();
        if (frame == mLastFrame)
            return;
        mLastFrame = frame;
        host::SystemAllocationScope system;
        OnFrame(frame);
    }

    // The hero's object, and his logic when it runs.
    static void Take(Row& row)
    {
        const GameObjHandle handle = PlayerData::smPlayerInfo.mhHero;
        const GOGameObj* object = GOGameObjMgrBC::ResolveHandle(handle, false);
        if (object == nullptr)
            return;
        row.at = object->worldMatrix.GetRow(3);
        row.anim = PlayerData::muiAnimState;
        const GLLogicInstance* instance = object->logicInstances;
        if (instance != nullptr && instance->GetLogic() != nullptr)
            row.module = static_cast<const Vantor*>(instance->GetLogic())->GetCurrentMainModuleType();
    }

    // The trace against the golden file (relative to tests/Integration);
    // a differing trace is left in actualName.
    static void ExpectGolden(const std::string& trace, const std::string& golden, const std::string& actualName,
                             float tolerance)
    {
        goldentext::Expect(trace, golden, actualName, [tolerance](const std::string& a, const std::string& g) {
            return herotrace::Matches(a, g, tolerance);
        });
    }

private:
    int64_t mLastFrame = -1;
};
