// The velocity query: its answers on small scenes, the linear programs on
// hand-made lines, and walks of agents that avoid each other.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "AvoidanceWorld.h"

namespace VelocityObstacleAvoidanceQueryTest_cpp {

namespace {

using VOA = VelocityObstacleAvoidance;

constexpr float kTimeHorizon = 2.0f;
constexpr float kTimeHorizonObst = 2.5f;
constexpr float kCollisionTime = 0.05f;
constexpr float kHeightTolerance = 0.5f;
// The walks move at 30 steps a second, so 150 steps are 5 seconds.
constexpr float kStep = 1.0f / 30.0f;

// Positive when b points to the left of a, zero when they are parallel; with a of length 1 it is
// the distance of b's tip from the line along a.
float Det(const BXVector2& a, const BXVector2& b) { return a.x * b.y - a.y * b.x; }

// How far v lies on the forbidden side of the line (negative: permitted).
float Violation(const VOA::ORCALine& line, const BXVector2& v) { return Det(line.mDirection, line.mPoint - v); }

// The line n . v >= offset, its permitted side toward n.
VOA::ORCALine HalfPlane(BXVector2 n, float offset, uint8_t obstacle)
{
    // Normalising first makes offset a true distance from the origin. The direction is n turned
    // right by a quarter, so the permitted side is on its left. A negative offset leaves the
    // origin permitted.
    n.Normalize();
    VOA::ORCALine line;
    line.mPoint = n * offset;
    line.mDirection = BXVector2(n.y, -n.x);
    line.mucObstacle = obstacle;
    return line;
}

// Runs queries for agents of the shared world with one fixed set of horizons and tolerances, so
// that a test names only the preferred velocity and the top speed.
class VelocityObstacleAvoidanceQueryTest : public AvoidanceWorld {
protected:
    // The agent's query object, owned by the fixture.
    VOA& Owner(GameObjHandle handle)
    {
        // Each query object is allocated on its own, so references and pointers to it stay valid
        // when the vector grows; the walkers keep such pointers.
        mOwners.push_back(std::make_unique<VOA>());
        mOwners.back()->SetOwner(handle);
        return *mOwners.back();
    }

    bool Query(VOA& owner, const BXVector2& preferred, float maxSpeed, BXVector2& out)
    {
        // The plane's second coordinate travels as z on the way in, while the answer comes back in
        // two dimensions.
        return owner.GetOptimalVelocity(BXVector3(preferred.x, 0.0f, preferred.y), out, kTimeHorizon,
                                        kTimeHorizonObst, maxSpeed, kCollisionTime, false, kNoGameObjHandle,
                                        kHeightTolerance);
    }

    std::vector<std::unique_ptr<VOA>> mOwners;
};

TEST_F(VelocityObstacleAvoidanceQueryTest, QueriesWithoutConstraintsAnswerFalseAndKeepTheVelocity)
{
    struct Case {
        const char* name;
        BXVector2 other;
        float otherHeight;
        bool partition;
        bool registerOwner;
    };
    // Each row takes away one thing a query needs: the partition, a neighbour in range, a usable
    // direction to it (0.0009 apart), a shared height (0.6 against a tolerance of 0.5) or the
    // owner's own registration.
    const Case cases[] = {
        {"no partition yet", {1.0f, 0.0f}, 0.0f, false, true},
        {"nothing near", {40.0f, 0.0f}, 0.0f, true, true},
        {"coincident neighbour", {0.0009f, 0.0f}, 0.0f, true, true},
        {"neighbour above the tolerance", {0.5f, 0.0f}, 0.6f, true, true},
        {"owner not registered", {1.0f, 0.0f}, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        // The registry is shared by all query objects, so agents of the previous case would
        // otherwise still be neighbours here.
        VOA::Reset();
        mBodies.clear();
        // The owner's body is made by hand, so that it can exist without being registered, as the
        // last case needs.
        const GameObjHandle self = muiNextHandle++;
        mBodies[self].position = BUVector3(0.0f, 0.0f, 0.0f);
        if (c.registerOwner)
            VOA::RegisterAgent(self, 0.5f, true);
        const GameObjHandle other = Agent(c.other.x, c.other.y);
        mBodies[other].position.y = c.otherHeight;
        VOA::RegisterAgent(other, 0.5f, true);
        if (c.partition)
            Partition();
        // The values are ones no query here would choose, so any write to out shows up even when
        // the call returns false.
        BXVector2 out(7.0f, 7.0f);
        EXPECT_FALSE(Query(Owner(self), {1.0f, 0.0f}, 1.5f, out)) << c.name;
        EXPECT_FLOAT_EQ(out.x, 7.0f) << c.name;
        EXPECT_FLOAT_EQ(out.y, 7.0f) << c.name;
    }
}

TEST_F(VelocityObstacleAvoidanceQueryTest, NoConflictGivesThePreferredVelocityClippedToMaxSpeed)
{
    const GameObjHandle self = Agent(0.0f, 0.0f);
    // This neighbour makes the query answer true, unlike an empty scene, but its constraint does
    // not bind: the preferred velocity comes back unchanged, or shortened from 3.0 to 1.5.
    Agent(0.0f, 3.0f); // beside the way, standing still
    Partition();
    VOA& owner = Owner(self);
    BXVector2 out;
    ASSERT_TRUE(Query(owner, {1.0f, 0.0f}, 1.5f, out));
    EXPECT_NEAR(out.x, 1.0f, 1e-5f);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    ASSERT_TRUE(Query(owner, {3.0f, 0.0f}, 1.5f, out));
    EXPECT_NEAR(out.x, 1.5f, 1e-5f);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
}

TEST_F(VelocityObstacleAvoidanceQueryTest, OverlappingAgentsPartAtTheCollisionTimeRate)
{
    const GameObjHandle a = Agent(0.0f, 0.0f, 0.5f);
    const GameObjHandle b = Agent(0.8f, 0.0f, 0.5f);
    Partition();
    BXVector2 va;
    BXVector2 vb;
    // Both queries run before anything moves, so they answer for the same overlap. The top speed
    // of 10 leaves room for the parting speed of 4.
    ASSERT_TRUE(Query(Owner(a), {0.0f, 0.0f}, 10.0f, va));
    ASSERT_TRUE(Query(Owner(b), {0.0f, 0.0f}, 10.0f, vb));
    // Along their axis, (cr - dist) / collision time = 0.2 / 0.05.
    EXPECT_GE(vb.x - va.x, 4.0f - 1e-3f);
}

// All preferred velocities here violate the line, so the answer lies on the piece of it inside the
// circle. For an agent line the sign of the dot product with the direction (1, 0) picks an end.
// For an obstacle line it is the nearest point, so (5, -1) is clamped to the right end, unless
// optimizeDirection asks for an end again.
TEST_F(VelocityObstacleAvoidanceQueryTest, BindingLinesPickASegmentEndOrTheNearestPoint)
{
    // Permitted: y >= 1, inside the speed circle of radius 2 (x within ±sqrt 3).
    const float end = std::sqrt(3.0f);
    struct Case {
        uint8_t obstacle;
        bool optimizeDirection;
        BXVector2 preferred;
        BXVector2 expected;
    };
    const Case cases[] = {
        {0, false, {1.0f, 0.0f}, {end, 1.0f}},
        {0, false, {-1.0f, 0.0f}, {-end, 1.0f}},
        // Straight at the line: the dot rule falls to the left end.
        {0, false, {0.0f, -1.0f}, {-end, 1.0f}},
        {1, false, {1.0f, 0.0f}, {1.0f, 1.0f}},
        {1, false, {5.0f, -1.0f}, {end, 1.0f}},
        {1, true, {1.0f, 0.0f}, {end, 1.0f}},
    };
    for (const Case& c : cases) {
        VOA::Lines lines;
        lines.PushBack(HalfPlane({0.0f, 1.0f}, 1.0f, c.obstacle));
        BXVector2 result;
        // A return value equal to the number of lines means that all of them were met; a smaller
        // one is the index of the line that failed.
        EXPECT_EQ(VOA::LinearProgram2D(lines, 2.0f, c.preferred, c.optimizeDirection, result), 1u);
        EXPECT_NEAR(result.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(result.y, c.expected.y, 1e-5f);
    }
}

TEST_F(VelocityObstacleAvoidanceQueryTest, InfeasibleLinesMinimiseTheWorstAgentViolation)
{
    struct Case {
        std::vector<VOA::ORCALine> obstacles;
        std::vector<VOA::ORCALine> agents;
    };
    // A third of a full turn in radians. The three normals add up to zero, so no velocity can
    // reach 1 along all of them; the best is the origin, which misses each by 1.
    const float third = 2.0943951f;
    std::vector<VOA::ORCALine> surround;
    for (int i = 0; i < 3; ++i)
        surround.push_back(HalfPlane({std::cos(third * i), std::sin(third * i)}, 1.0f, 0));
    std::vector<VOA::ORCALine> skewed = surround;
    skewed.push_back(HalfPlane({0.3f, -1.0f}, 1.5f, 0));
    // In the second case the obstacle demands x <= -0.5, which shuts out the origin. The first
    // agent line wants x >= 1, so the least possible worst violation rises from 1 to 1.5.
    const Case cases[] = {
        {{}, surround},
        {{HalfPlane({-1.0f, 0.0f}, 0.5f, 1)}, surround},
        {{HalfPlane({0.0f, 1.0f}, -0.2f, 1), HalfPlane({-1.0f, -1.0f}, -1.0f, 1)}, skewed},
    };
    constexpr float kSpeed = 2.0f;
    for (const Case& c : cases) {
        // Obstacle lines have to come first, because numObst is all that tells the solver where
        // the agent lines begin.
        VOA::Lines lines;
        for (const VOA::ORCALine& line : c.obstacles)
            lines.PushBack(line);
        for (const VOA::ORCALine& line : c.agents)
            lines.PushBack(line);
        const uint32_t numObst = static_cast<uint32_t>(c.obstacles.size());
        BXVector2 result;
        const uint32_t fail = VOA::LinearProgram2D(lines, kSpeed, {1.0f, 0.0f}, false, result);
        // LinearProgram3D starts from the failing line and from the result left so far, so it is
        // called only when the first program did fail.
        ASSERT_LT(fail, lines.GetCount());
        VOA::LinearProgram3D(lines, numObst, fail, kSpeed, result);

        // Only agent lines are measured: they may be broken as little as possible, while obstacle
        // lines and the speed circle must hold, which allowed checks.
        auto worst = [&](const BXVector2& v) {
            float w = -1e30f;
            for (uint32_t i = numObst; i < lines.GetCount(); ++i)
                w = std::max(w, Violation(lines[i], v));
            return w;
        };
        auto allowed = [&](const BXVector2& v, float slack) {
            if (v.SquaredLength() > (kSpeed + slack) * (kSpeed + slack))
                return false;
            for (uint32_t i = 0; i < numObst; ++i) {
                if (Violation(lines[i], v) > slack)
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(allowed(result, 1e-4f));
        float best = 1e30f;
        // The search tries 801 by 801 velocities, 0.005 apart, without slack. Its best can only be
        // equal to or worse than the true optimum, so the solver may beat it and the check is
        // one-sided.
        constexpr int kGrid = 400;
        for (int ix = -kGrid; ix <= kGrid; ++ix) {
            for (int iy = -kGrid; iy <= kGrid; ++iy) {
                const BXVector2 v(kSpeed * ix / kGrid, kSpeed * iy / kGrid);
                if (allowed(v, 0.0f))
                    best = std::min(best, worst(v));
            }
        }
        EXPECT_LE(worst(result), best + 1e-3f);
    }
}

// A small walk: agents steer to their goals at a fixed speed through the
// query, the registry refreshing as in the game.
class AvoidanceWalk : public VelocityObstacleAvoidanceQueryTest {
protected:
    struct Walker {
        // The handle finds the body in mBodies; the query object belongs to the fixture's mOwners
        // and is only borrowed here.
        GameObjHandle handle;
        BXVector2 goal;
        VOA* owner;
    };

    void Add(const BXVector2& start, const BXVector2& goal, float radius)
    {
        const GameObjHandle handle = Agent(start.x, start.y, radius);
        mWalkers.push_back({handle, goal, &Owner(handle)});
    }

    // Moves all walkers by one step. Velocities are first chosen for everyone and only then
    // applied, so no agent reacts to a neighbour that has already moved and the order of the
    // walkers gives no advantage.
    void Step(float speed)
    {
        std::vector<BXVector2> velocities;
        for (const Walker& w : mWalkers) {
            const BUVector3& p = mBodies[w.handle].position;
            BXVector2 preferred = w.goal - BXVector2(p.x, p.z);
            // Within speed units of the goal the preferred velocity is the remaining way itself,
            // so a walker slows down as it arrives: 0.3 away it wants 0.3 a second.
            if (preferred.SquaredLength() > speed * speed)
                preferred.SetLength(speed);
            // A query that finds no constraints returns false and leaves its output alone, so the
            // walker then keeps its preferred velocity.
            BXVector2 chosen = preferred;
            Query(*w.owner, preferred, speed, chosen);
            velocities.push_back(chosen);
        }
        for (size_t i = 0; i < mWalkers.size(); ++i) {
            Body& body = mBodies[mWalkers[i].handle];
            body.velocity = BUVector3(velocities[i].x, 0.0f, velocities[i].y);
            body.position.x += velocities[i].x * kStep;
            body.position.z += velocities[i].y * kStep;
        }
        // The registry is refreshed last, so that the next step's queries work from the new
        // positions and velocities.
        VOA::Update(kStep);
    }

    // The smallest distance between two walkers over their summed radii.
    float ClosestRatio(float radius) const
    {
        // A ratio of 1 means two walkers just touch and 0.95 that they overlap by 5 %. With fewer
        // than two walkers the large start value is returned. All are taken to have the same
        // radius.
        float ratio = 1e30f;
        for (size_t i = 0; i < mWalkers.size(); ++i) {
            for (size_t j = i + 1; j < mWalkers.size(); ++j) {
                const BUVector3& a = mBodies.at(mWalkers[i].handle).position;
                const BUVector3& b = mBodies.at(mWalkers[j].handle).position;
                ratio = std::min(ratio, std::hypot(a.x - b.x, a.z - b.z) / (2.0f * radius));
            }
        }
        return ratio;
    }

    BXVector2 Where(size_t i) const
    {
        const BUVector3& p = mBodies.at(mWalkers[i].handle).position;
        return BXVector2(p.x, p.z);
    }

    std::vector<Walker> mWalkers;
};

TEST_F(AvoidanceWalk, TwoAgentsHeadOnStepRoundEachOther)
{
    constexpr float kRadius = 0.5f;
    constexpr float kSpeed = 1.5f;
    Add({-4.0f, 0.0f}, {4.0f, 0.0f}, kRadius);
    Add({4.0f, 0.0f}, {-4.0f, 0.0f}, kRadius);
    Partition();
    // Positions every 40 steps.
    constexpr int kEvery = 40;
    // Row step / kEvery - 1 holds both walkers, so step 40 reads row 0. Unhindered, 40 steps at
    // 1.5 cover 2 units, from -4 to -2, close to the first entry. More steps need more rows.
    const BXVector2 golden[][2] = {
        {{-2.0447f, -0.2610f}, {2.0133f, 0.0730f}},  {{-0.1370f, -0.8595f}, {0.0146f, 0.1340f}},
        {{1.8143f, -0.5531f}, {-1.9842f, 0.0682f}},  {{3.3750f, -0.1582f}, {-3.4515f, 0.0186f}},
        {{3.8389f, -0.0408f}, {-3.8587f, 0.0048f}},
    };
    float closest = 1e30f;
    for (int step = 1; step <= 200; ++step) {
        Step(kSpeed);
        closest = std::min(closest, ClosestRatio(kRadius));
        if (step % kEvery != 0)
            continue;
        for (size_t i = 0; i < 2; ++i) {
            const BXVector2 at = Where(i);
            const BXVector2& expected = golden[step / kEvery - 1][i];
            EXPECT_NEAR(at.x, expected.x, 1e-3f) << step << " " << i;
            EXPECT_NEAR(at.y, expected.y, 1e-3f) << step << " " << i;
        }
    }
    // No interpenetration deeper than 5 % of the radii.
    EXPECT_GE(closest, 0.95f);
}

TEST_F(AvoidanceWalk, TwentyAgentsOnARingSwapSides)
{
    constexpr float kRadius = 0.5f;
    constexpr float kSpeed = 1.5f;
    constexpr float kRing = 8.0f;
    constexpr int kAgents = 20;
    for (int i = 0; i < kAgents; ++i) {
        // Neighbours start about 2.5 apart, well clear of each other, but every straight way leads
        // through the centre, where all 20 would meet.
        const float angle = 6.2831853f * i / kAgents;
        const BXVector2 start(kRing * std::cos(angle), kRing * std::sin(angle));
        Add(start, -start, kRadius);
    }
    Partition();
    // Four agents a quarter of the ring apart, every 150 steps.
    constexpr int kEvery = 150;
    constexpr size_t kTraced = 4;
    constexpr size_t kTracedAgents[kTraced] = {0, 5, 10, 15};
    // Agents 0 and 10, and 5 and 15, start opposite each other, so their positions mirror through
    // the centre to within rounding. In the third row agent 0 is pushed past its goal at x = -8
    // and has come back by the fourth.
    const BXVector2 golden[][kTraced] = {
        {{1.1797f, 0.8027f}, {-2.0038f, 1.3585f}, {-1.1797f, -0.8028f}, {2.0038f, -1.3585f}},
        {{-5.8802f, -1.4865f}, {-0.5316f, -5.5325f}, {5.8802f, 1.4865f}, {0.5316f, 5.5325f}},
        {{-9.1892f, -3.3679f}, {-0.0037f, -7.9819f}, {9.1892f, 3.3678f}, {0.0037f, 7.9819f}},
        {{-8.0129f, -0.0356f}, {-0.0000f, -7.9999f}, {8.0129f, 0.0356f}, {0.0000f, 7.9999f}},
    };
    float closest = 1e30f;
    constexpr int kFirstSecond = 30;
    for (int step = 1; step <= 600; ++step) {
        Step(kSpeed);
        // The first 30 steps, one second, are left out of the closest distance.
        if (step > kFirstSecond)
            closest = std::min(closest, ClosestRatio(kRadius));
        if (step % kEvery != 0)
            continue;
        for (size_t k = 0; k < kTraced; ++k) {
            const BXVector2 at = Where(kTracedAgents[k]);
            const BXVector2& expected = golden[step / kEvery - 1][k];
            EXPECT_NEAR(at.x, expected.x, 1e-3f) << step << " " << k;
            EXPECT_NEAR(at.y, expected.y, 1e-3f) << step << " " << k;
        }
    }
    EXPECT_GE(closest, 0.9f);
    // The 600 steps last 20 seconds, enough for 30 units at full speed against a straight way of
    // 16, which leaves time for the detours; each walker must end within one radius of its goal.
    for (size_t i = 0; i < mWalkers.size(); ++i)
        EXPECT_LT((Where(i) - mWalkers[i].goal).Length(), 0.5f) << i;
}

} // namespace

} // namespace VelocityObstacleAvoidanceQueryTest_cpp
