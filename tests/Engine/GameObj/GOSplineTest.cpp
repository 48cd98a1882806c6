// Splines: sampling counts, queries by distance, nearest point and sphere
// contact, node edits, degenerate paths and copies.
#include <cmath>
#include <numbers>

#include "Engine/GameObj/GOSpline.h"
#include "GOGameObjTypeTestSupport.h"

namespace GOSplineTest_cpp {

namespace {

// Builds splines from lists of points and checks what they report about them: sample counts and
// length, the place at a distance along the path, the nearest point, and where a sphere is met.
// Through makes and loads a spline and puts it in mSplines, from which TearDown deletes it. The
// expected numbers follow from putting a node's controls on its position, so that segments are
// straight and can be worked out by hand. Distances run from 0 to length, while the nearest-point
// and sphere queries answer with a fraction of the length, or -1 for no contact.
constexpr float kEps = 1e-4f;

class GOSplineTest : public GOParamBlockTestFixture {
protected:
    // Splines are deleted before the base fixture is torn down. A test that deletes a spline from
    // the list itself must also clear the list, or it is deleted twice here.
    void TearDown() override
    {
        for (GOSpline* spline : mSplines)
            delete spline;
        GOParamBlockTestFixture::TearDown();
    }

    // A spline through the points, each node's controls on its position.
    GOSpline* Through(std::vector<BUVector3> points, bool circular, unsigned perSegment, uint32_t blockSize = 0)
    {
        std::vector<BSplinePoint> nodes;
        for (const BUVector3& p : points) {
            BSplinePoint point;
            // With both controls on the node, a segment runs straight but not evenly: the fraction
            // covered at t is 3t² - 2t³. For t = 0.25 that is 0.15625, so samples crowd towards
            // the nodes.
            point.position = point.incoming = point.outgoing = p;
            nodes.push_back(point);
        }
        BSplineDefinition definition;
        // The definition holds a bare pointer into nodes, which lives until this function returns,
        // so the load has to happen in here.
        definition.points = nodes.data();
        definition.pointCount = static_cast<uint32_t>(nodes.size());
        definition.samplesPerSegment = perSegment;
        definition.flags = circular ? BSplineDefinition::kFlagCircular : 0;
        definition.paramBlockSize = blockSize;
        GOSpline* spline = new GOSpline(GOGameObj::kNoName);
        spline->LoadDynamic(definition, 0);
        mSplines.push_back(spline);
        return spline;
    }

    // Ten units along x. With three samples inside the segment, the samples stand at 0, 1.5625, 5,
    // 8.4375 and 10, which the tests below rely on.
    GOSpline* Straight(unsigned perSegment = 3) { return Through({{0, 0, 0}, {10, 0, 0}}, false, perSegment); }

    static void ExpectNear(const BUVector3& actual, const BUVector3& expected)
    {
        EXPECT_NEAR(actual.x, expected.x, kEps);
        EXPECT_NEAR(actual.y, expected.y, kEps);
        EXPECT_NEAR(actual.z, expected.z, kEps);
    }

    std::vector<GOSpline*> mSplines;
};

// An open path has one sample per node plus the detail inside its segments: 2 + 3 = 5. A closed
// path gains a box and length for the closing segment, but no repeated first sample: three nodes
// without detail give 3 samples, 3 boxes and a length of 12.
TEST_F(GOSplineTest, SampleBoxAndLengthCountsFollowNodesAndDetail)
{
    GOSpline* open = Through({{0, 0, 0}, {1, 2, 0}}, false, 3);
    ASSERT_EQ(open->samples.size(), 5u);
    EXPECT_EQ(open->segmentBoxes.size(), 1u);
    // Length is the sum of the chords between neighbouring samples, not of an exact curve.
    float sum = 0.0f;
    for (size_t j = 1; j < open->samples.size(); ++j)
        sum += (open->samples[j].position - open->samples[j - 1].position).Length();
    EXPECT_NEAR(open->length, sum, kEps);

    GOSpline* triangle = Through({{0, 0, 0}, {3, 0, 0}, {3, 0, 4}}, true, 0);
    EXPECT_EQ(triangle->samples.size(), 3u);
    EXPECT_EQ(triangle->segmentBoxes.size(), 3u);
    EXPECT_NEAR(triangle->length, 3.0f + 4.0f + 5.0f, kEps);
    // The closing box holds the last sample and the first.
    EXPECT_NEAR(triangle->segmentBoxes[2].mMin.x, 0.0f, kEps);
    EXPECT_NEAR(triangle->segmentBoxes[2].mMax.z, 4.0f, kEps);
}

TEST_F(GOSplineTest, TooFewNodesGiveAnEmptySplineThatAnswersWithItsPosition)
{
    struct Case {
        std::vector<BUVector3> points;
        bool circular;
    };
    // Open without nodes, open with one node, and closed without nodes: none of them has a segment
    // to sample.
    const Case cases[] = {{{}, false}, {{{1, 0, 0}}, false}, {{}, true}};
    for (const Case& c : cases) {
        GOSpline* spline = Through(c.points, c.circular, 2);
        Place(spline, 5.0f, 6.0f, 7.0f);
        EXPECT_TRUE(spline->samples.empty());
        EXPECT_EQ(spline->length, 0.0f);
        BUVector3 position;
        // Starts as non-zero so that the zero tangent expected below must have been written by the
        // query.
        BUVector3 tangent(1, 1, 1);
        spline->GetPosAbsolute(0.5f, &position, &tangent, nullptr);
        ExpectNear(position, BUVector3(5, 6, 7));
        ExpectNear(tangent, BUVector3(0, 0, 0));
        // The sphere is centred on the spline's own position, yet without samples there is no path
        // to touch.
        EXPECT_EQ(spline->GetContactWithSphere(BUSphere(BUVector3(5, 6, 7), 100.0f)), -1.0f);
        EXPECT_EQ(spline->GetNearestPoint(BUVector3(1, 1, 1), BUVector3(0, 0, 0), &position, nullptr), 0.0f);
    }
    // One node closes on itself.
    EXPECT_EQ(Through({{1, 0, 0}}, true, 0)->samples.size(), 1u);
}

TEST_F(GOSplineTest, PositionByDistanceClampsAtTheEndsAndInterpolatesBetweenSamples)
{
    GOSpline* open = Straight();
    BUVector3 position;
    BUVector3 tangent;
    // A negative distance is held at the start, and the tangent there is still that of the first
    // segment.
    open->GetPosAbsolute(-1.0f, &position, &tangent, nullptr);
    ExpectNear(position, BUVector3(0, 0, 0));
    ExpectNear(tangent, BUVector3(1, 0, 0));
    open->GetPosAbsolute(open->length, &position, nullptr, nullptr);
    ExpectNear(position, BUVector3(10, 0, 0));
    // Distance 3 lies between the samples at 1.5625 and 5, so the result has to be interpolated
    // rather than snapped to a sample.
    open->GetPosAbsolute(3.0f, &position, nullptr, nullptr);
    ExpectNear(position, BUVector3(3, 0, 0));

    // Sides of 4, 3 and 5 give length 12, with one sample halfway along each side. The last sample
    // is at distance 9.5, at (2, 0, 1.5).
    GOSpline* loop = Through({{0, 0, 0}, {4, 0, 0}, {4, 0, 3}}, true, 1);
    loop->GetPosAbsolute(loop->length, &position, nullptr, nullptr);
    ExpectNear(position, BUVector3(0, 0, 0));
    // Past the last sample the path runs back to the first.
    loop->GetPosAbsolute(loop->length - 1.25f, &position, nullptr, nullptr);
    ExpectNear(position, BUVector3(1.0f, 0, 0.75f));
}

TEST_F(GOSplineTest, PositionAndTangentFollowTheWorldMatrix)
{
    GOSpline* spline = Straight();
    spline->localMatrix.SetIdentity();
    spline->localMatrix.SetYawPitchRoll(std::numbers::pi_v<float> * 0.5f, 0.0f, 0.0f);
    spline->localMatrix.SetRow(3, BUVector3(1, 2, 3));
    spline->UpdateFrame();
    BUVector3 position;
    BUVector3 tangent;
    spline->GetPosAbsolute(4.0f, &position, &tangent, nullptr);
    BUVector3 expected;
    // The expected point goes through the spline's own world matrix, so the test doesn't depend on
    // which way a positive yaw turns.
    spline->worldMatrix.TransformPoint(expected, BUVector3(4, 0, 0));
    ExpectNear(position, expected);
    // The path runs along local x, and row 0 is where the matrix takes that axis.
    ExpectNear(tangent, spline->worldMatrix.GetRow(0));
}

TEST_F(GOSplineTest, CursorIsIgnoredAfterAnEditAndStaysInRangeBackwardsFromTheEnd)
{
    GOSpline* spline = Straight();
    BSplineCursor cursor;
    BUVector3 position;
    // A distance past the end leaves the cursor on the last sample, which has no following sample
    // to read. The next query starts from there and must search backwards.
    spline->GetPosAbsolute(spline->length + 5.0f, &position, nullptr, &cursor);
    EXPECT_EQ(cursor.sample, spline->samples.size() - 1);
    spline->GetPosAbsolute(8.0f, &position, nullptr, &cursor);
    ExpectNear(position, BUVector3(8, 0, 0));
    // Controls on the nodes bunch the samples towards the ends: 5 to 8.4375.
    EXPECT_EQ(cursor.sample, 2u);

    // Moving the end node from 10 to 20 changes the sample distances, so an index remembered from
    // before the edit may name the wrong stretch.
    spline->SetNodePosition(1, BUVector3(20, 0, 0), BUVector3(20, 0, 0), BUVector3(20, 0, 0), false, true);
    // The query updates the cursor in place, so the old stamp has to be saved first to be
    // compared.
    const BSplineCursor stale = cursor;
    spline->GetPosAbsolute(1.0f, &position, nullptr, &cursor);
    ExpectNear(position, BUVector3(1, 0, 0));
    EXPECT_NE(cursor.stamp, stale.stamp);
}

// The halving search over sample distances, step by step as the spline's
// search is defined, without any shortcut.
unsigned HalvingSearch(const GOSpline& spline, float x, unsigned lo, unsigned hi)
{
    const std::vector<GOSplineSample>& s = spline.samples;
    // The samples must not be empty, as the subtraction would wrap round.
    const unsigned last = static_cast<unsigned>(s.size()) - 1;
    for (;;) {
        if (x >= s[lo].distance) {
            // The test for the last sample comes first because it keeps lo + 1 inside the array.
            if (lo == last || x < s[lo + 1].distance)
                return lo;
            if (spline.IsCircular() && lo + 1 == hi)
                return hi;
        }
        if (x >= s[hi].distance)
            return hi;
        // Reaching this means x lies before s[lo], since a distance inside the last gap has
        // returned above. The answer is held at the low end of the range.
        if (hi - lo <= 1)
            return lo;
        // The same as halving and rounding down: a gap of 2 or 3 adds 1, a gap of 4 adds 2. With a
        // gap of at least 2, mid lies strictly between lo and hi, so the range shrinks and the
        // loop ends.
        const unsigned mid = lo + static_cast<unsigned>((static_cast<float>(hi - lo) + 0.5f) * 0.5f);
        // An exact hit returns at once, so in a run of equal distances the answer depends on where
        // the halving lands. That is why the comparison needs the same steps and not just the same
        // distance.
        if (x < s[mid].distance)
            hi = mid;
        else if (x > s[mid].distance)
            lo = mid;
        else
            return mid;
    }
}

TEST_F(GOSplineTest, TheSampleSearchGivesTheHalvingSearchsSampleOnEveryRange)
{
    // Open, closed, and with two nodes on one point: a run of samples at one
    // distance, where the halving search may stop on any of them.
    const std::vector<GOSpline*> splines = {
        Through({{0, 0, 0}, {3, 0, 0}, {3, 0, 4}, {9, 0, 4}}, false, 3),
        Through({{0, 0, 0}, {4, 0, 0}, {4, 0, 3}}, true, 2),
        Through({{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {6, 0, 0}}, false, 2),
    };
    for (size_t which = 0; which < splines.size(); ++which) {
        const GOSpline& spline = *splines[which];
        const unsigned n = static_cast<unsigned>(spline.samples.size());
        // Distances before the start, at the end and beyond it, joined below by the samples' own
        // distances and the midpoints between them, so both exact hits and gaps are tried.
        std::vector<float> distances = {-0.5f, spline.length, spline.length + 0.5f};
        for (unsigned i = 0; i < n; ++i) {
            distances.push_back(spline.samples[i].distance);
            if (i + 1 < n)
                distances.push_back(0.5f * (spline.samples[i].distance + spline.samples[i + 1].distance));
        }
        // Ranges include single samples and ones that don't hold x at all, so holding the answer
        // at either end is compared too.
        for (unsigned lo = 0; lo < n; ++lo)
            for (unsigned hi = lo; hi < n; ++hi)
                for (const float x : distances)
                    ASSERT_EQ(spline.FindMinSampleFromDistance(x, lo, hi), HalvingSearch(spline, x, lo, hi))
                        << "spline " << which << ", distance " << x << ", range " << lo << " to " << hi;
    }
}

TEST_F(GOSplineTest, NearestPointIsTheProjectionOnAStraightPath)
{
    GOSpline* spline = Straight();
    BUVector3 position;
    BUVector3 tangent;
    // The result is a fraction of the length: the foot of the perpendicular is at 3 of 10 units,
    // hence 0.3, however far off the path the point lies.
    EXPECT_NEAR(spline->GetNearestPoint(BUVector3(1, 1, 1), BUVector3(3, 5, 0), &position, &tangent), 0.3f, kEps);
    ExpectNear(position, BUVector3(3, 0, 0));
    ExpectNear(tangent, BUVector3(1, 0, 0));
    // Points beyond either end project outside the path and are held at 0 and 1.
    EXPECT_NEAR(spline->GetNearestPoint(BUVector3(1, 1, 1), BUVector3(-4, 1, 0), &position, nullptr), 0.0f, kEps);
    EXPECT_NEAR(spline->GetNearestPoint(BUVector3(1, 1, 1), BUVector3(14, 1, 0), &position, nullptr), 1.0f, kEps);
    ExpectNear(position, BUVector3(10, 0, 0));
}

TEST_F(GOSplineTest, SphereContactGivesTheEntryPointAndNoFalseClosingSegment)
{
    GOSpline* spline = Straight();
    // The path enters a sphere of radius 1 around x = 5 at x = 4, and 4 of 10 units is 0.4.
    EXPECT_NEAR(spline->GetContactWithSphere(BUSphere(BUVector3(5, 0, 0), 1.0f)), 0.4f, kEps);
    EXPECT_EQ(spline->GetContactWithSphere(BUSphere(BUVector3(5, 3, 0), 1.0f)), -1.0f);
    // Starting inside, the path only leaves the sphere.
    EXPECT_EQ(spline->GetContactWithSphere(BUSphere(BUVector3(0, 0, 0), 1.0f)), -1.0f);

    // An open U: the chord from its end back to its start is no segment.
    GOSpline* u = Through({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, false, 0);
    // The path starts inside this sphere and leaves it. The missing chord from (0, 0, 10) to the
    // origin would enter it at about z = 2.09, so counting that chord would report a contact.
    EXPECT_EQ(u->GetContactWithSphere(BUSphere(BUVector3(0.5f, 0, 1.0f), 1.2f)), -1.0f);
    GOSpline* loop = Through({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, true, 0);
    // The closing side begins after 30 of 40 units, at 0.75. It meets the sphere near z = 5.87,
    // about 0.85 of the way round.
    EXPECT_GT(loop->GetContactWithSphere(BUSphere(BUVector3(-0.5f, 0, 5.0f), 1.0f)), 0.75f);
}

TEST_F(GOSplineTest, NodeEditsKeepTheirLimitsAndBalanceParameterBlocks)
{
    const unsigned blocksBefore = GLParamBlock::sPool.GetLive();
    GOSpline* spline = Through({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, false, 1, 16);
    // One parameter block of the requested size is live for each of the three nodes.
    EXPECT_EQ(GLParamBlock::sPool.GetLive(), blocksBefore + 3);
    EXPECT_TRUE(spline->RemoveNode(1));
    EXPECT_EQ(spline->nodes.size(), 2u);
    // An open path is kept at two nodes or more, so a removal that would leave one is refused.
    EXPECT_FALSE(spline->RemoveNode(0));
    // The index may be at most the node count, now 2: 5 is refused, while 2 further down appends.
    EXPECT_FALSE(spline->AddNode(5, BSplinePoint{}, false));
    BSplinePoint point;
    point.position = point.incoming = point.outgoing = BUVector3(20, 0, 0);
    EXPECT_TRUE(spline->AddNode(2, point, false));
    EXPECT_NEAR(spline->length, 20.0f, kEps);
    // Still two blocks for three nodes, because the added node came without one.
    EXPECT_EQ(GLParamBlock::sPool.GetLive(), blocksBefore + 2);
    GOGameObj* copy = spline->Copy(nullptr, true, 0, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(static_cast<GOSpline*>(copy)->length, 20.0f, kEps);
    delete copy;
    delete spline;
    // The spline was deleted by hand to count the blocks afterwards, so TearDown must not find it
    // in the list.
    mSplines.clear();
    EXPECT_EQ(GLParamBlock::sPool.GetLive(), blocksBefore);
}

TEST_F(GOSplineTest, WorldNodesAreTakenIntoSplineSpace)
{
    GOSpline* spline = Straight();
    Place(spline, 100.0f, 0.0f, 0.0f);
    BSplinePoint point;
    point.position = point.incoming = point.outgoing = BUVector3(120, 0, 0);
    // The last argument marks the point as given in world space: 120 less the spline's offset of
    // 100 is stored as 20. A failure stops the test before nodes[2] is read.
    ASSERT_TRUE(spline->AddNode(2, point, true));
    ExpectNear(spline->nodes[2].position, BUVector3(20, 0, 0));
    BUVector3 position;
    spline->GetPosAbsolute(spline->length, &position, nullptr, nullptr);
    ExpectNear(position, BUVector3(120, 0, 0));
}

} // namespace

} // namespace GOSplineTest_cpp
