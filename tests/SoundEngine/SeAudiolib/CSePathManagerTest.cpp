/*
 * Checks how the path manager moves the position of its users along lists of vertices, frame by
 * frame. A test adds a path, gives it its lists, adds a user and starts it; after that each Frame
 * call advances one audio frame, which is 4 ms in these numbers, so a 40 ms vertex lasts 10
 * frames. The engine's random generator is one shared global state. It is seeded before each test,
 * and where draws matter a separate replay predicts them, so an extra or missing draw shows up. A
 * path goes away with its last user, which is why most tests end by removing that user.
 */
#include "SoundEngine/SeAudiolib/CSePathManager.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SeTestPBIs.h"
#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"

namespace CSePathManagerTest_cpp {

namespace {

constexpr uint32_t kSeed = 12345;
// This is about 2 / 32767: it maps a draw of 0 to 32767 onto 0 to 2, and subtracting 1 then gives
// an offset factor from -1 to 1.
constexpr float kRandomToOffset = 6.1037e-5f;

// The generator's sequence, replayed independently.
class RandomReplay {
public:
    explicit RandomReplay(uint32_t seed) : m_state(seed) {}
    uint32_t Next()
    {
        // The unsigned product wraps modulo 2^32, which the sequence relies on. From seed 12345
        // the state becomes 2644521496, and its upper bits masked to 15 give 7584 as the first
        // draw.
        m_state = m_state * 214013u + 2531011u;
        return (m_state >> 16) & 0x7FFF;
    }
    // A vertex offset as a path draws it.
    SeVector Randomize(const SeVector& v, float rangeX, float rangeY)
    {
        // X is drawn before Z, and both draws are taken even when a range is zero. Swapping them
        // would give each axis the other's offset. Y is never offset.
        const float r1 = static_cast<float>(Next());
        const float r2 = static_cast<float>(Next());
        return SeVector{v.X + (r1 * kRandomToOffset - 1.0f) * rangeX, v.Y,
                        v.Z + (r2 * kRandomToOffset - 1.0f) * rangeY};
    }

    // Lets a test compare the whole generator state, and so the number of draws made, with the
    // engine's.
    uint32_t State() const { return m_state; }

private:
    uint32_t m_state;
};

class CSePathManagerTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        // Seeding comes after the engine's own setup, so draws made before this point cannot shift
        // the sequence.
        SERANDOM::g_uiRandom = kSeed;
        mUser = mMaker.Make();
    }

    void TearDown() override
    {
        // The test instances go first, while the engine they belong to is still up.
        mMaker.Clear();
        SeEngineTest::TearDown();
    }

    // A path over lists with one user.
    CSePath* MakePath(const SePathListItem* lists, uint16_t count, SePathMode mode, bool looping,
                      SePathState* state = nullptr)
    {
        CSePath* path = g_pPathManager->AddPathToList();
        // The helper returns a value, so the fatal ASSERT macros, which need a void function,
        // cannot be used here.
        EXPECT_NE(path, nullptr);
        // The path points into the caller's array instead of copying it, so lists and vertices
        // must outlive the path.
        EXPECT_EQ(g_pPathManager->SetPathsList(path, lists, count, mode, looping, state), SE_Success);
        EXPECT_EQ(g_pPathManager->AddPathUser(path, mUser), SE_Success);
        return path;
    }

    // The user's position after each of frames audio frames.
    std::vector<SeVector> Trace(uint32_t frames)
    {
        std::vector<SeVector> positions;
        for (uint32_t i = 0; i < frames; ++i) {
            // The position is read after the frame, so element k - 1 of the result belongs to
            // frame k.
            Frame();
            positions.push_back(mUser->m_PathPosition);
        }
        return positions;
    }

    static void ExpectNear(const SeVector& a, const SeVector& b, const char* what, uint32_t index)
    {
        // The path and the test reach the same point through different float steps, so a small
        // difference is allowed.
        constexpr float kTolerance = 1e-5f;
        EXPECT_NEAR(a.X, b.X, kTolerance) << what << " " << index;
        EXPECT_NEAR(a.Y, b.Y, kTolerance) << what << " " << index;
        EXPECT_NEAR(a.Z, b.Z, kTolerance) << what << " " << index;
    }

    SeTestPBIs mMaker;
    SeTestPBI* mUser = nullptr;
};

SeVector Lerp(const SeVector& a, const SeVector& b, float t)
{
    return SeVector{a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y), a.Z + t * (b.Z - a.Z)};
}

TEST_F(CSePathManagerTest, OneVertexHoldsItsDrawnPointForItsDurationThenEnds)
{
    const struct {
        int32_t ms;
        // 40 ms make 10 frames, while 0 ms and 1 ms are both raised to one whole frame.
        uint32_t frames;
    } cases[] = {{40, 10}, {0, 1}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        const SePathVertex vertex{{1.0f, 2.0f, 3.0f}, c.ms};
        const SePathListItem list{&vertex, 1, 2.0f, 4.0f};
        // The engine's generator and the replay restart from the same seed, so each case sees the
        // same draws.
        SERANDOM::g_uiRandom = kSeed;
        RandomReplay replay(kSeed);
        CSePath* path = MakePath(&list, 1, SeStepSequence, false);
        ASSERT_EQ(g_pPathManager->Start(path, nullptr), SE_Success);
        // The first draw of 7584 gives a factor of about -0.537, so with a range of 2 the X of 1
        // becomes about -0.074.
        const SeVector point = replay.Randomize(vertex.Vertex, 2.0f, 4.0f);
        // The start position is there at once, before any frame has run.
        ExpectNear(mUser->m_PathPosition, point, "start", 0);
        for (uint32_t frame = 1; frame <= c.frames; ++frame) {
            // Checked before the frame, so the path must still be running when its last frame
            // begins and idle only after it.
            EXPECT_EQ(path->m_eState, CSePath::Running) << frame;
            Frame();
            ExpectNear(mUser->m_PathPosition, point, "held", frame);
        }
        EXPECT_TRUE(path->IsIdle());
        EXPECT_EQ(g_pPathManager->RemovePathUser(path, mUser), SE_Success);
        // Removing the only user also removed the path.
        EXPECT_EQ(g_pPathManager->NumPaths(), 0u);
    }
}

// Two lists: three segments of 10, 10 and 5 frames, then the end or a wrap.
const SePathVertex kList0[] = {{{0.0f, 0.0f, 0.0f}, 40}, {{4.0f, 0.0f, 0.0f}, 40}};
// A vertex's duration is the time until the next one, so these 20 ms cover the 5 frames back to
// the first vertex when looping, or the hold at the end when not.
const SePathVertex kList1[] = {{{4.0f, 1.0f, 4.0f}, 20}};
// Ranges of zero keep the vertices in place, so the expected positions need no random replay.
const SePathListItem kLists[] = {{kList0, 2, 0.0f, 0.0f}, {kList1, 1, 0.0f, 0.0f}};

TEST_F(CSePathManagerTest, ContinuousSequenceMovesLinearlyThroughEveryList)
{
    for (bool looping : {false, true}) {
        SCOPED_TRACE(looping);
        CSePath* path = MakePath(kLists, 2, SeContinuousSequence, looping);
        ASSERT_EQ(g_pPathManager->Start(path, nullptr), SE_Success);
        // The 30 frames run five past the last segment, so a path that does not loop has ended by
        // then and a looping one is in its second round.
        const std::vector<SeVector> trace = Trace(30);
        // At frame 5 the X is 2, halfway from 0 to 4. At frame 22 a looping path has done 2 of 5
        // frames of the wrap, so X is 4 - 0.4 * 4 = 2.4, while one that does not loop stays at 4.
        for (uint32_t k = 1; k <= 25; ++k) {
            SeVector expected;
            if (k <= 10)
                expected = Lerp(kList0[0].Vertex, kList0[1].Vertex, static_cast<float>(k) / 10.0f);
            else if (k <= 20)
                expected = Lerp(kList0[1].Vertex, kList1[0].Vertex, static_cast<float>(k - 10) / 10.0f);
            else if (!looping)
                expected = kList1[0].Vertex;
            else
                expected = Lerp(kList1[0].Vertex, kList0[0].Vertex, static_cast<float>(k - 20) / 5.0f);
            ExpectNear(trace[k - 1], expected, "frame", k);
        }
        EXPECT_EQ(path->IsIdle(), !looping);
        // The wrap happened either way; only looping goes on with it.
        EXPECT_EQ(path->m_ulCurrentListIndex, 0u);
        EXPECT_EQ(g_pPathManager->RemovePathUser(path, mUser), SE_Success);
    }
}

TEST_F(CSePathManagerTest, StepSequencePlaysOneListPerPlayThroughTheOwnersState)
{
    const SePathVertex v0{{0.0f, 0.0f, 0.0f}, 4};
    const SePathVertex v1{{1.0f, 0.0f, 0.0f}, 4};
    const SePathVertex v2{{2.0f, 0.0f, 0.0f}, 4};
    const SePathListItem lists[] = {{&v0, 1, 0.0f, 0.0f}, {&v1, 1, 0.0f, 0.0f}, {&v2, 1, 0.0f, 0.0f}};
    // The state outlives the paths. It begins at list 0 with no played flags, and each play leaves
    // behind where the next one has to go on.
    SePathState state{0, nullptr};
    std::vector<float> played;
    // Four plays over three lists show the wrap: the fourth plays list 0 again.
    for (int play = 0; play < 4; ++play) {
        CSePath* path = MakePath(lists, 3, SeStepSequence, false, &state);
        ASSERT_EQ(g_pPathManager->Start(path, &state), SE_Success);
        // Each vertex's X equals the number of its list, so the position tells which list was
        // played.
        played.push_back(mUser->m_PathPosition.X);
        Frame();
        EXPECT_TRUE(path->IsIdle());
        EXPECT_EQ(g_pPathManager->RemovePathUser(path, mUser), SE_Success);
        // The path is gone at this point, but the flags must still be there for the next play.
        ASSERT_NE(state.pbPlayed, nullptr);
    }
    EXPECT_EQ(played, (std::vector<float>{0.0f, 1.0f, 2.0f, 0.0f}));
    // The flags belong to the owner.
    SE::MemoryMgr::Free(g_DefaultPoolId, state.pbPlayed);
}

TEST_F(CSePathManagerTest, RandomListsLoopOnceEveryListWasPlayed)
{
    // The lists share one vertex because only the order in which they are picked matters here.
    const SePathVertex v{{0.0f, 0.0f, 0.0f}, 4};
    const SePathListItem lists[] = {{&v, 1, 0.0f, 0.0f}, {&v, 1, 0.0f, 0.0f}, {&v, 1, 0.0f, 0.0f}};
    RandomReplay replay(kSeed);
    CSePath* path = MakePath(lists, 3, SeContinuousRandom, false);
    bool seen[3] = {};
    // Setting the lists already draws the first one: 7584 % 3 = 0, so this seed begins with list
    // 0.
    uint32_t first = replay.Next() % 3;
    EXPECT_EQ(path->m_ulCurrentListIndex, first);
    EXPECT_EQ(path->m_pCurrentList, &lists[first]);
    seen[first] = true;
    int draws = 0;
    // The bound of 100 only keeps the test from running forever if the end is never reported.
    for (; draws < 100; ++draws) {
        // Taken before the draw, because the end is reported by the draw after the one that
        // completed the set. A repeated list before that is still a success.
        const bool allSeen = seen[0] && seen[1] && seen[2];
        const uint32_t next = replay.Next() % 3;
        const SERESULT result = path->GetNextPathList();
        EXPECT_EQ(path->m_ulCurrentListIndex, next);
        if (allSeen) {
            // The end is reported although a new list was picked, which the index check above
            // confirms.
            EXPECT_EQ(result, SE_NoMoreData);
            break;
        }
        EXPECT_EQ(result, SE_Success);
        seen[next] = true;
    }
    EXPECT_LT(draws, 100);
    // The flags were cleared before the looping draw marked its list.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(path->m_pbPlayed[i], i == path->m_ulCurrentListIndex) << i;
    EXPECT_EQ(g_pPathManager->RemovePathUser(path, mUser), SE_Success);
}

TEST_F(CSePathManagerTest, VerticesAreOffsetInXAndZAndTwoEqualVerticesStayStill)
{
    const SePathVertex moving[] = {{{1.0f, 5.0f, 1.0f}, 40}, {{3.0f, 5.0f, 1.0f}, 40}};
    const SePathVertex still[] = {{{1.0f, 5.0f, 1.0f}, 40}, {{1.0f, 5.0f, 1.0f}, 40}};
    for (const SePathVertex* vertices : {moving, still}) {
        SERANDOM::g_uiRandom = kSeed;
        RandomReplay replay(kSeed);
        const SePathListItem list{vertices, 2, 0.5f, 2.0f};
        CSePath* path = MakePath(&list, 1, SeStepSequence, false);
        ASSERT_EQ(g_pPathManager->Start(path, nullptr), SE_Success);
        const SeVector start = replay.Randomize(vertices[0].Vertex, 0.5f, 2.0f);
        // For two equal vertices the path reuses the start point without drawing. Two separate
        // draws would give them different offsets and the sound would drift.
        const SeVector target = vertices == still ? start : replay.Randomize(vertices[1].Vertex, 0.5f, 2.0f);
        ExpectNear(mUser->m_PathPosition, start, "start", 0);
        EXPECT_EQ(mUser->m_PathPosition.Y, 5.0f);
        const std::vector<SeVector> trace = Trace(10);
        for (uint32_t k = 1; k <= 10; ++k)
            ExpectNear(trace[k - 1], Lerp(start, target, static_cast<float>(k) / 10.0f), "frame", k);
        // The segment's end draws the reached vertex again before the play ends.
        replay.Randomize(vertices[1].Vertex, 0.5f, 2.0f);
        // Equal states mean equal numbers of draws: six for the moving pair, from start, target
        // and end, and four for the still one, which skips the target.
        EXPECT_EQ(SERANDOM::g_uiRandom, replay.State());
        EXPECT_TRUE(path->IsIdle());
        EXPECT_EQ(g_pPathManager->RemovePathUser(path, mUser), SE_Success);
    }
}

TEST_F(CSePathManagerTest, PausingShiftsTheSegmentEnd)
{
    CSePath* path = MakePath(kLists, 2, SeContinuousSequence, false);
    // A path that was never started cannot be paused.
    EXPECT_EQ(g_pPathManager->Pause(path), SE_PathNotRunning);
    ASSERT_EQ(g_pPathManager->Start(path, nullptr), SE_Success);
    // The end of the segment is kept in audio frames, as the shift by 50 below shows.
    const uint32_t end = path->m_EndTime;
    Trace(4);
    EXPECT_EQ(g_pPathManager->Resume(path), SE_PathNotPaused);
    ASSERT_EQ(g_pPathManager->Pause(path), SE_Success);
    const SeVector held = mUser->m_PathPosition;
    Trace(50);
    ExpectNear(mUser->m_PathPosition, held, "paused", 0);
    ASSERT_EQ(g_pPathManager->Resume(path), SE_Success);
    // The 50 paused frames are added to the end, so the segment keeps the six frames it had left.
    EXPECT_EQ(path->m_EndTime, end + 50);
    // Movement goes on from frame 4 of 10, and the sixth of these frames reaches the second
    // vertex.
    const std::vector<SeVector> trace = Trace(6);
    for (uint32_t k = 1; k <= 6; ++k)
        ExpectNear(trace[k - 1], Lerp(kList0[0].Vertex, kList0[1].Vertex, static_cast<float>(4 + k) / 10.0f), "after",
                   k);
    EXPECT_EQ(g_pPathManager->RemovePathUser(path, mUser), SE_Success);
}

TEST_F(CSePathManagerTest, UsersAndPotentialUsersKeepAPathAlive)
{
    CSePath* path = MakePath(kLists, 2, SeContinuousSequence, false);
    // MakePath has already added this user, and a second entry is refused.
    EXPECT_EQ(g_pPathManager->AddPathUser(path, mUser), SE_PathNodeAlreadyInList);
    SeTestPBI* others[8];
    for (SeTestPBI*& other : others)
        other = mMaker.Make();
    // With mUser these seven make eight users, which fills the path, so the eighth instance is
    // refused below.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(g_pPathManager->AddPathUser(path, others[i]), SE_Success);
    EXPECT_EQ(g_pPathManager->AddPathUser(path, others[7]), SE_Fail);
    EXPECT_EQ(g_pPathManager->RemovePathUser(path, others[7]), SE_PathNodeNotInList);
    ASSERT_EQ(g_pPathManager->Start(path, nullptr), SE_Success);
    // Start writes the first vertex to every user, not just to the first one added.
    for (int i = 0; i < 7; ++i)
        ExpectNear(others[i]->m_PathPosition, kList0[0].Vertex, "user", i);

    // Potential users are only counted, not named, so two calls need two removals.
    g_pPathManager->AddPotentialUser(path);
    g_pPathManager->AddPotentialUser(path);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(g_pPathManager->RemovePathUser(path, others[i]), SE_Success);
    EXPECT_EQ(g_pPathManager->RemovePathUser(path, mUser), SE_Success);
    // No user is left, but the two potential users still hold the path.
    EXPECT_EQ(g_pPathManager->NumPaths(), 1u);
    EXPECT_EQ(g_pPathManager->RemovePotentialUser(path), SE_Success);
    EXPECT_EQ(g_pPathManager->NumPaths(), 1u);
    // The last potential user leaves a path without users, and that removes it.
    EXPECT_EQ(g_pPathManager->RemovePotentialUser(path), SE_Success);
    EXPECT_EQ(g_pPathManager->NumPaths(), 0u);

    // This path did not come from the manager, so it is not found in its list.
    CSePath unlisted;
    EXPECT_EQ(g_pPathManager->RemovePathFromList(&unlisted), SE_PathNotFound);
}

TEST_F(CSePathManagerTest, StartOnlyOncePerPath)
{
    const SePathVertex vertex{{7.0f, 0.0f, 0.0f}, 4};
    const SePathListItem list{&vertex, 1, 0.0f, 0.0f};
    CSePath* path = MakePath(&list, 1, SeStepSequence, false);
    ASSERT_EQ(g_pPathManager->Start(path, nullptr), SE_Success);
    // Refused because the path is already running.
    EXPECT_EQ(g_pPathManager->Start(path, nullptr), SE_Fail);
    Frame();
    ASSERT_TRUE(path->IsIdle());
    // Started before: the start position is written again, nothing runs.
    mUser->m_PathPosition = SeVector{};
    EXPECT_EQ(g_pPathManager->Start(path, nullptr), SE_Fail);
    // The position was zeroed just before, so the 7 can only come from the refused Start.
    EXPECT_EQ(mUser->m_PathPosition.X, 7.0f);
    EXPECT_TRUE(path->IsIdle());
    EXPECT_EQ(g_pPathManager->RemovePathUser(path, mUser), SE_Success);
}

TEST_F(CSePathManagerTest, RefusedListsAndEmptyLists)
{
    CSePath* path = g_pPathManager->AddPathToList();
    ASSERT_NE(path, nullptr);
    // A null array is refused, and so is a count of zero below; neither gives the path a list, so
    // Start fails as well.
    EXPECT_EQ(g_pPathManager->SetPathsList(path, nullptr, 1, SeStepSequence, false, nullptr), SE_InvalidParameter);
    EXPECT_EQ(g_pPathManager->SetPathsList(path, kLists, 0, SeStepSequence, false, nullptr), SE_InvalidParameter);
    EXPECT_EQ(g_pPathManager->Start(path, nullptr), SE_Fail);
    // The list itself is valid but holds no vertices. SetPathsList accepts it, and only Start
    // reports the problem.
    const SePathListItem empty{kList0, 0, 0.0f, 0.0f};
    ASSERT_EQ(g_pPathManager->SetPathsList(path, &empty, 1, SeStepSequence, false, nullptr), SE_Success);
    EXPECT_EQ(g_pPathManager->Start(path, nullptr), SE_PathNoVertices);
    // The path never had a user whose removal would free it, so it is taken from the list
    // directly.
    EXPECT_EQ(g_pPathManager->RemovePathFromList(path), SE_Success);
}

TEST_F(CSePathManagerTest, TheMaximumNumberOfPathsIsKept)
{
    // The manager is already running from the fixture's setup, so it is shut down and started
    // again with a maximum of 2.
    g_pPathManager->Term();
    ASSERT_EQ(g_pPathManager->Init(2), SE_Success);
    EXPECT_NE(g_pPathManager->AddPathToList(), nullptr);
    EXPECT_NE(g_pPathManager->AddPathToList(), nullptr);
    EXPECT_EQ(g_pPathManager->AddPathToList(), nullptr);
    // The refused third path leaves the count at 2.
    EXPECT_EQ(g_pPathManager->NumPaths(), 2u);
}

} // namespace

} // namespace CSePathManagerTest_cpp
