/*
 * Builds small parent and child trees of game objects and checks how world matrices, links and
 * flags pass down them. A world matrix is the local one times the parent's, and attaching a child
 * or moving its parent recomputes it through all descendants. Leaving a parent or losing it to
 * deletion turns the child into a root that no longer follows. Parents are placed before children
 * are attached, so the expected numbers can be worked out by hand.
 */
#include "GOGameObjTestFixture.h"

namespace GOGameObjHierarchyTest_cpp {

namespace {

class GOGameObjHierarchyTest : public GOGameObjTestFixture {};

// Vectors are rows multiplied from the left, so each row is the image of an axis: x goes to y, y
// goes to -x, and row 3 is the translation.
BUMatrix RotationZ90(float x, float y, float z)
{
    BUMatrix m;
    m.SetIdentity();
    m.SetRow(0, BUVector3(0.0f, 1.0f, 0.0f));
    m.SetRow(1, BUVector3(-1.0f, 0.0f, 0.0f));
    m.SetRow(3, BUVector3(x, y, z));
    return m;
}

void ExpectNear(const BUVector3& a, const BUVector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// The child's offset is turned by the parent's rotation, then moved by its
// translation: world = local x parent. The reversed product gives (11, 0, 0).
TEST_F(GOGameObjHierarchyTest, WorldIsLocalTimesParentAndFollowsTheParent)
{
    GOGameObj* parent = Loose();
    GOGameObj* child = Loose();
    GOGameObj* grandchild = Loose();
    parent->localMatrix = RotationZ90(10.0f, 0.0f, 0.0f);
    parent->UpdateFrame();
    Place(child, 1.0f, 0.0f, 0.0f);
    Place(grandchild, 0.0f, 0.0f, 2.0f);
    parent->AddChild(child);
    child->AddChild(grandchild);
    // The offset (1, 0, 0) turns to (0, 1, 0) and moves by 10 along x. The grandchild's offset
    // lies on the turning axis, so it just adds 2 to z.
    ExpectNear(child->worldMatrix.GetRow(3), BUVector3(10.0f, 1.0f, 0.0f));
    ExpectNear(child->worldMatrix.GetRow(0), BUVector3(0.0f, 1.0f, 0.0f));
    ExpectNear(grandchild->worldMatrix.GetRow(3), BUVector3(10.0f, 1.0f, 2.0f));

    // Moving only the parent must reach two levels down: (0, 1, 0) + (0, 5, 0), then 2 in z.
    parent->SetPos(RotationZ90(0.0f, 5.0f, 0.0f), false, true, false);
    ExpectNear(grandchild->worldMatrix.GetRow(3), BUVector3(0.0f, 6.0f, 2.0f));
}

TEST_F(GOGameObjHierarchyTest, ChildTransformAppliesAfterTheParentsWorld)
{
    GOGameObj* parent = Loose();
    GOGameObj* child = Loose();
    Place(parent, 10.0f, 0.0f, 0.0f);
    const BUMatrix turn = RotationZ90(0.0f, 0.0f, 0.0f);
    // Kept by pointer, so the matrix must outlive its use. The child first lands at (11, 0, 0),
    // and the quarter turn then takes it to (0, 11, 0).
    parent->childTransform = &turn;
    Place(child, 1.0f, 0.0f, 0.0f);
    parent->AddChild(child);
    ExpectNear(child->worldMatrix.GetRow(3), BUVector3(0.0f, 11.0f, 0.0f));
}

TEST_F(GOGameObjHierarchyTest, LeavingTheParentRestoresLocalOrKeepsThePlace)
{
    for (const bool restore : {true, false}) {
        GOGameObj* parent = Loose();
        GOGameObj* child = Loose();
        Place(parent, 10.0f, 0.0f, 0.0f);
        Place(child, 1.0f, 0.0f, 0.0f);
        parent->AddChild(child);
        child->LeaveParent(restore);
        EXPECT_EQ(child->parent, nullptr);
        EXPECT_EQ(parent->firstChild, nullptr);
        ExpectNear(child->worldMatrix.GetRow(3), restore ? BUVector3(1, 0, 0) : BUVector3(11, 0, 0));
        ExpectNear(child->localMatrix.GetRow(3), child->worldMatrix.GetRow(3));
        // A parent that moves after the child has left must not drag it along.
        parent->SetPos(RotationZ90(50, 0, 0), false, true, false);
        ExpectNear(child->worldMatrix.GetRow(3), restore ? BUVector3(1, 0, 0) : BUVector3(11, 0, 0));
    }
}

TEST_F(GOGameObjHierarchyTest, DeletingAParentLeavesChildrenInPlaceAsRoots)
{
    GOGameObj* parent = Listed();
    GOGameObj* first = Loose();
    GOGameObj* second = Loose();
    Place(parent, 10.0f, 0.0f, 0.0f);
    Place(first, 1.0f, 0.0f, 0.0f);
    parent->AddChild(first);
    parent->AddChild(second);
    parent->Kill();
    // Kill only asks for deletion; the parent goes here, and its pointer is not used afterwards.
    mManager->ProcessKillRequests(false);
    for (GOGameObj* child : {first, second}) {
        EXPECT_EQ(child->parent, nullptr);
        EXPECT_EQ(child->nextSibling, nullptr);
        EXPECT_EQ(child->parentMatrix, nullptr);
    }
    ExpectNear(first->localMatrix.GetRow(3), BUVector3(11.0f, 0.0f, 0.0f));
    ExpectNear(first->worldMatrix.GetRow(3), BUVector3(11.0f, 0.0f, 0.0f));
}

TEST_F(GOGameObjHierarchyTest, FollowAndOverrideFlagsAreHandedDown)
{
    struct Case {
        uint32_t parentFlags;
        uint32_t childBefore;
        uint32_t childAfter;
    };
    constexpr uint32_t F = GOGameObj::kFlagFollowParent;
    constexpr uint32_t R = GOGameObj::kFlagInRange;
    constexpr uint32_t O = GOGameObj::kFlagRenderPosOverridden;
    // The third row shows that a child's own follow flag is cleared under a parent without it. The
    // first shows the range flag coming down with the follow flag.
    const Case cases[] = {
        {F | R, 0, F | R},
        {F, 0, F},
        {0, F, 0},
        {O, 0, O},
    };
    for (const Case& c : cases) {
        GOGameObj* parent = Loose();
        GOGameObj* child = Loose();
        GOGameObj* grandchild = Loose();
        parent->flags = c.parentFlags;
        child->flags = c.childBefore;
        child->AddChild(grandchild);
        parent->AddChild(child);
        EXPECT_EQ(child->flags & (F | R | O), c.childAfter) << c.parentFlags;
        EXPECT_EQ(grandchild->flags & (F | O), c.childAfter & (F | O)) << c.parentFlags;
        // Leaving clears both flags on the child and, through it, on the grandchild.
        child->LeaveParent(false);
        EXPECT_EQ(child->flags & (F | O), 0u) << c.parentFlags;
        EXPECT_EQ(grandchild->flags & (F | O), 0u) << c.parentFlags;
    }
}

// Hanging an object under itself or under one of its descendants is
// refused, so recursive walks of the hierarchy always end.
TEST_F(GOGameObjHierarchyTest, CyclesAreRefused)
{
    GOGameObj* a = Loose();
    GOGameObj* b = Loose();
    GOGameObj* c = Loose();
    a->AddChild(b);
    b->AddChild(c);
    // Four refused links: a root under its grandchild by either call, an object under itself, and
    // a parent under its child.
    c->AddChild(a);
    c->AddGOChild(a);
    a->AddChild(a);
    b->AddGOChild(a);
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_EQ(c->firstChild, nullptr);
    EXPECT_EQ(a->firstChild, b);
    EXPECT_EQ(b->firstChild, c);
    // Adding a child that already hangs there must not link it twice, or the sibling list would
    // loop.
    a->AddChild(b);
    EXPECT_EQ(a->firstChild, b);
    EXPECT_EQ(b->nextSibling, nullptr);
    a->KillWithChildren();
    EXPECT_TRUE(c->flags & GOGameObj::kFlagKilled);
}

class NotifyCounter : public GOGameObj {
public:
    NotifyCounter() : GOGameObj(0, GAMEOBJ_BASE) {}
    void NotifyUpdateFrame() override { ++mCount; }
    int mCount = 0;
};

TEST_F(GOGameObjHierarchyTest, NotifyUpdateFrameOnlyWithItsFlag)
{
    NotifyCounter object;
    object.UpdateFrame();
    EXPECT_EQ(object.mCount, 0);
    // UpdateFrame makes the virtual call only while this flag is set, so overriding the method is
    // not enough.
    object.flags |= GOGameObj::kFlagNotifyUpdateFrame;
    object.UpdateFrame();
    EXPECT_EQ(object.mCount, 1);
}

} // namespace

} // namespace GOGameObjHierarchyTest_cpp
