// Object and graph utilities on objects of a game-object manager of the
// test: safe placement, attaching while keeping the world frame, bone and
// child look-ups, and graph nodes in world space.
#include <cmath>

#include "../Helper/PositionHelperFixture.h"
#include "Engine/GameObj/GOGraph.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/GraphUtil.h"

namespace GOUtilTest_cpp {

namespace {

// The object helpers come from the position fixture. SetTurned leaves an object facing +x, so its
// local z axis points along world +x and its local x axis along world -z; the expected numbers
// below rest on that.
class GOUtilTest : public PositionHelperFixture {};

TEST_F(GOUtilTest, SafeSetPosTurnsOnlyWithUsableDirections)
{
    struct Case {
        const char* what;
        BXVector3 up;
        BXVector3 front;
        bool turns;
    };
    // The limit is the angle between up and front. A front of (0, 1, 0.001) is about 0.06 degrees
    // off up, so it is refused, while (0, 0.001, 1) is almost at a right angle.
    const Case cases[] = {
        {"parallel", {0, 1, 0}, {0, 1, 0}, false},
        {"far from parallel", {0, 1, 0}, {0, 0.001f, 1}, true},
        {"within 0.57 degrees", {0, 1, 0}, {0, 1, 0.001f}, false},
        {"zero front", {0, 1, 0}, {0, 0, 0}, false},
        {"right angle", {0, 1, 0}, {0, 0, -1}, true},
    };
    for (const Case& c : cases) {
        // Facing +x before: a call that turns leaves it facing along front.
        GOGameObj* object = Listed();
        SetTurned(object, BXVector3(0, 0, 0));
        const BXVector3 position(1, 2, 3);
        GOUtil::SafeSetPos(object->GetHandle(), nullptr, &c.up, &c.front, &position);
        EXPECT_TRUE(Near(Position(object), position)) << c.what;
        // Facing +x means row 2 has x = 1. Each usable front here has x = 0, so a value below 0.5
        // shows that the object turned. The position must be applied in both outcomes.
        EXPECT_EQ(object->worldMatrix.GetRow(2).x < 0.5f, c.turns) << c.what;

        // Turned back to +x, since the first call may have changed the orientation and the second
        // would then prove nothing.
        SetTurned(object, BXVector3(0, 0, 0));
        GOUtil::SafeSetPosAt(object->GetHandle(), nullptr, &c.up, &c.front, &position);
        EXPECT_TRUE(Near(Position(object), position)) << c.what;
        EXPECT_EQ(object->worldMatrix.GetRow(2).x < 0.5f, c.turns) << c.what;
    }
    GOGameObj* object = Listed();
    Place(object, 0, 0, 0);
    const BXVector3 up(1, 0, 0);
    // Up alone is not enough to turn the object, and null is accepted for both front and position.
    GOUtil::SafeSetPos(object->GetHandle(), nullptr, &up, nullptr, nullptr);
    EXPECT_TRUE(Near(object->worldMatrix.GetRow(1), BXVector3(0, 1, 0))) << "no front: nothing turns";
}

TEST_F(GOUtilTest, AttachingKeepsTheChildsWorldFrame)
{
    GOGameObj* parent = Listed();
    GOGameObj* child = Listed();
    // The parent's right, up and front axes are (0, 0, -1), (0, 1, 0) and (1, 0, 0), so its local
    // frame differs from the world's and a missing conversion shows.
    SetFrame(parent, BXVector3(0, 0, -1), BXVector3(0, 1, 0), BXVector3(1, 0, 0), BXVector3(0, 0, 0));
    SetFrame(child, BXVector3(1, 0, 0), BXVector3(0, 1, 0), BXVector3(0, 0, 1), BXVector3(1, 0, 0));
    BXVector3 local;
    BXMatrix3 localOrientation;
    GOUtil::AddChildKeepPosOri(parent->GetHandle(), nullptr, child->GetHandle(), nullptr, GOUtil::kuiNoBone, &local,
                               &localOrientation);
    EXPECT_EQ(child->parent, parent);
    // The child is 1 along world x, which is the parent's front axis, so the offset becomes local
    // z.
    EXPECT_TRUE(Near(local, BXVector3(0, 0, 1)));
    EXPECT_TRUE(Near(Position(child), BXVector3(1, 0, 0)));
    EXPECT_TRUE(Near(child->worldMatrix.GetRow(2), BXVector3(0, 0, 1)));
    EXPECT_TRUE(Near(child->worldMatrix.GetRow(0), BXVector3(1, 0, 0)));
    // The child faces world +z, the opposite of the parent's right axis, hence -1 on local x.
    EXPECT_TRUE(Near(localOrientation.GetAt(), BXVector3(-1, 0, 0)));
}

TEST_F(GOUtilTest, AttachingToABoneKeepsTheWorldFrameToo)
{
    UseResources();
    // The bone sits 2 above the parent's origin. Turning about the vertical axis does not move
    // that offset, so with the parent at (5, 0, 0) the bone is at (5, 2, 0).
    GO3dObj* parent = Boned({Translation(0, 2, 0)});
    GOGameObj* child = Listed();
    SetTurned(parent, BXVector3(5, 0, 0));
    Place(child, 5, 2, 3);
    // Bone 0 is a real bone, unlike kuiNoBone. Both local outputs may be null.
    GOUtil::AddChildKeepPosOri(parent->GetHandle(), nullptr, child->GetHandle(), nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(child->parent, parent);
    EXPECT_TRUE(Near(Position(child), BXVector3(5, 2, 3)));
    EXPECT_TRUE(Near(child->worldMatrix.GetRow(2), BXVector3(0, 0, 1)));

    BXVector3 position;
    GOUtil::SafeBoneGetWorldPos(parent->GetHandle(), nullptr, 0, nullptr, nullptr, nullptr, &position);
    EXPECT_TRUE(Near(position, BXVector3(5, 2, 0)));
    // Without a bone the helper falls back to the object's own position.
    GOUtil::SafeBoneGetWorldPos(parent->GetHandle(), nullptr, GOUtil::kuiNoBone, nullptr, nullptr, nullptr,
                                &position);
    EXPECT_TRUE(Near(position, BXVector3(5, 0, 0)));
}

TEST_F(GOUtilTest, ChildInstancesAreFoundByTheirSource)
{
    GOGameObj* parent = Listed();
    EXPECT_EQ(GOUtil::GetChildInstanceFromSource(parent->GetHandle(), 77), GOGameObj::kNoHandle);
    GOGameObj* first = Listed();
    GOGameObj* second = Listed();
    // Only the second child gets the source, so returning simply the first child would fail.
    second->sourceHandle = 77;
    parent->AddChild(first);
    parent->AddChild(second);
    EXPECT_EQ(GOUtil::GetChildInstanceFromSource(parent->GetHandle(), 77), second->GetHandle());
    EXPECT_EQ(GOUtil::GetChildInstanceFromSource(parent->GetHandle(), 78), GOGameObj::kNoHandle);
    EXPECT_EQ(GOUtil::GetChildInstanceFromSource(GOGameObj::kNoHandle, 77), GOGameObj::kNoHandle);
}

TEST_F(GOUtilTest, GraphNodesAreTurnedAndMovedWithTheirGraph)
{
    GOGraph* graph = new GOGraph(0);
    graph->GetHandle();
    graph->flags |= GOGameObj::kFlagsFullyActive;
    mManager->Register(graph);
    SetTurned(graph, BXVector3(10, 0, 0));
    GOGraphNode node{};
    node.position = BUVector3(1, 2, 3);
    node.directions[0] = BUVector3(0, 1, 0);
    node.directions[1] = BUVector3(-1, 0, 0);
    node.directions[2] = BUVector3(0, 0, 1);
    BXVector3 position;
    GraphUtil::GetNodePos(graph->GetHandle(), node, position);
    // The node's z of 3 runs along world x and its x of 1 along world -z: 10 + 3 = 13, 2, and -1.
    EXPECT_TRUE(Near(position, BXVector3(13, 2, -1)));
    BXMatrix3 orientation;
    GraphUtil::GetNodeOri(graph->GetHandle(), node, orientation);
    // The three directions are right, up and front, each turned like the position but not moved.
    // The up direction (-1, 0, 0) becomes (0, 0, 1).
    EXPECT_TRUE(Near(orientation.GetRight(), BXVector3(0, 1, 0)));
    EXPECT_TRUE(Near(orientation.GetUp(), BXVector3(0, 0, 1)));
    EXPECT_TRUE(Near(orientation.GetAt(), BXVector3(1, 0, 0)));
    // Without a graph the node is where its numbers say.
    GraphUtil::GetNodePos(GOGameObj::kNoHandle, node, position);
    EXPECT_TRUE(Near(position, BXVector3(1, 2, 3)));
}

} // namespace

} // namespace GOUtilTest_cpp
