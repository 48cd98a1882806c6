/*
 * Checks the static array of tracker splines: a handle appears once, leaves when its object
 * terminates, and is refused when the array is full. Real splines are used for the lifetime and
 * bare handles for the limit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../Manager/TraversalLevelFixture.h"
#include "Gamelogic/BaseVantor/Object/ArkelTrackerSpline.h"

namespace ArkelTrackerSplineTest_cpp {

namespace {

using ArkelTrackerSplineTest = TraversalLevelFixture;

TEST_F(ArkelTrackerSplineTest, ListedOnceUntilDestroyed)
{
    GOGameObj* first = Spline("ArkelTrackerSpline", {BXVector3(0, 0, 0), BXVector3(1, 0, 0)});
    GOGameObj* second = Spline("ArkelTrackerSpline", {BXVector3(0, 0, 0), BXVector3(1, 0, 0)});
    // The spline was already listed when it was built, so registering it again must not add a
    // second entry.
    ArkelTrackerSpline::RegisterSpline(first->GetHandle());
    EXPECT_EQ(Listed(ArkelTrackerSpline::smSplineArray),
              (std::vector<GameObjHandle>{first->GetHandle(), second->GetHandle()}));
    Instance(first)->Terminate();
    EXPECT_EQ(Listed(ArkelTrackerSpline::smSplineArray), std::vector<GameObjHandle>{second->GetHandle()});
    // The handle is already gone; a repeated removal must not take the remaining spline with it.
    ArkelTrackerSpline::UnregisterSpline(first->GetHandle());
    EXPECT_EQ(ArkelTrackerSpline::smSplineArray.GetCount(), 1u);
}

TEST_F(ArkelTrackerSplineTest, TheSixtyFifthIsNotListed)
{
    // Handles run from 1 to one past the limit, so the last place holding kuiMaxSplines shows that
    // the extra one was dropped and displaced nothing.
    for (GameObjHandle h = 1; h <= ArkelTrackerSpline::kuiMaxSplines + 1; ++h)
        ArkelTrackerSpline::RegisterSpline(h);
    EXPECT_EQ(ArkelTrackerSpline::smSplineArray.GetCount(), ArkelTrackerSpline::kuiMaxSplines);
    EXPECT_EQ(ArkelTrackerSpline::smSplineArray[ArkelTrackerSpline::kuiMaxSplines - 1],
              ArkelTrackerSpline::kuiMaxSplines);
}

} // namespace

} // namespace ArkelTrackerSplineTest_cpp
