// The game-object and 3D-object operations that read and place objects and
// bones, on objects of a game-object manager of the test: defaults for a
// missing object, the two ways of building a frame, and the look-ups.
#include <cmath>

#include "../GameObj/GOGameObjTestFixture.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"

namespace GLAPIGameObjPlacementTest_cpp {

namespace {

// Calls the static game-object and 3D-object operations on objects placed by the base fixture and
// compares the rows of the resulting matrices. Rows 0 to 2 are the right, up and front directions
// and row 3 is the position. SetPos keeps up and bends the front to fit, while SetPosAt keeps the
// front and bends up; a null pointer leaves a part out. The bone calls go through the model's
// world matrix, and look-ups that fail answer a fixed value.
constexpr float kEps = 1e-5f;
constexpr GameObjHandle kNone = 0xFFFFFFFFu;

class GLAPIGameObjPlacementTest : public GOGameObjTestFixture {
protected:
    // Compares by component within kEps, since the rows come from normalising and cross products
    // and need not be exact.
    static void ExpectNear(const BUVector3& actual, const BUVector3& expected)
    {
        EXPECT_NEAR(actual.x, expected.x, kEps);
        EXPECT_NEAR(actual.y, expected.y, kEps);
        EXPECT_NEAR(actual.z, expected.z, kEps);
    }

    // The offset goes into row 3, the row in which this matrix layout keeps the position.
    static BUMatrix Translation(float x, float y, float z)
    {
        BUMatrix m;
        m.SetIdentity();
        m.SetRow(3, BUVector3(x, y, z));
        return m;
    }
};

TEST_F(GLAPIGameObjPlacementTest, AMissingObjectReadsAsTheIdentityOrAsZeros)
{
    // Filled with 9 so that a call that wrote nothing cannot pass for one that wrote the defaults.
    BUVector3 rows[4] = {BUVector3(9, 9, 9), BUVector3(9, 9, 9), BUVector3(9, 9, 9), BUVector3(9, 9, 9)};
    GLAPIGameObj::GetPos(kNone, nullptr, &rows[0], &rows[1], &rows[2], &rows[3]);
    ExpectNear(rows[0], BUVector3(1, 0, 0));
    ExpectNear(rows[1], BUVector3(0, 1, 0));
    ExpectNear(rows[2], BUVector3(0, 0, 1));
    ExpectNear(rows[3], BUVector3(0, 0, 0));
    // The local variant differs from GetPos: its direction rows are zero too, not the identity.
    GLAPIGameObj::GetLocalPos(kNone, nullptr, &rows[0], &rows[1], &rows[2], &rows[3]);
    for (const BUVector3& row : rows)
        ExpectNear(row, BUVector3(0, 0, 0));
    // Any output may be left out; with none given the call must simply return.
    GLAPIGameObj::GetPos(kNone, nullptr, nullptr, nullptr, nullptr, nullptr);

    EXPECT_EQ(GLAPIGameObj::GetType(kNone, nullptr), static_cast<GameObjectTypes_e>(256));
    EXPECT_EQ(GLAPIGameObj::GetChild(kNone, nullptr), kNone);
    EXPECT_EQ(GLAPIGameObj::GetSibling(kNone, nullptr), kNone);
    EXPECT_EQ(GLAPIGameObj::GetSourceGameObj(kNone, nullptr), kNone);
    EXPECT_EQ(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, 0xFFFFFFFFu), kNone);
    // With its top bit set the value comes back unchanged as a handle, although no object was
    // created for it; 0xFFFFFFFF above is the exception and finds nothing.
    EXPECT_EQ(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, 0x80000001u), 0x80000001u);

    // The rows hold zeros from GetLocalPos by now, so row 0 turning into (1, 0, 0) shows that the
    // identity was written.
    GLAPI3dObj::BoneGetWorldPos(kNone, nullptr, 0, &rows[0], &rows[1], &rows[2], &rows[3]);
    ExpectNear(rows[0], BUVector3(1, 0, 0));
    ExpectNear(rows[3], BUVector3(0, 0, 0));
    EXPECT_EQ(GLAPI3dObj::FindBoneIndexFromCRC(kNone, nullptr, 5), 255u);
}

TEST_F(GLAPIGameObjPlacementTest, SetPosBuildsTheFrameAroundUp)
{
    GOGameObj* object = Listed();
    Place(object, 0, 0, 0);
    // Scales the x axis alone, so just the right row should grow to length 2.
    object->scale[0] = 2.0f;
    // An up of zero length gives no direction, so the y axis takes its place.
    const BUVector3 up(0, 0, 0);
    const BUVector3 position(1, 2, 3);
    GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, nullptr, &position);
    ExpectNear(object->worldMatrix.GetRow(1), BUVector3(0, 1, 0));
    // The rows carry the scale.
    ExpectNear(object->worldMatrix.GetRow(0), BUVector3(2, 0, 0));
    ExpectNear(object->worldMatrix.GetRow(3), position);

    // Without up only the position changes.
    const BUVector3 at(1, 0, 0);
    const BUVector3 moved(4, 5, 6);
    GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, &at, &moved);
    // The front that was passed without an up is ignored, and the row keeps its earlier direction.
    ExpectNear(object->worldMatrix.GetRow(2), BUVector3(0, 0, 1));
    ExpectNear(object->worldMatrix.GetRow(3), moved);

    // A tilted at is straightened against up.
    const BUVector3 up2(0, 1, 0);
    // Taking the part along up out of (1, 1, 0) leaves (1, 0, 0), the front row expected below.
    const BUVector3 tilted(1, 1, 0);
    GLAPIGameObj::SafeSetPos(object->GetHandle(), nullptr, &up2, &tilted, nullptr);
    ExpectNear(object->worldMatrix.GetRow(2), BUVector3(1, 0, 0));
    // No position was passed this time, so the last one must survive the turn.
    ExpectNear(object->worldMatrix.GetRow(3), moved);
}

TEST_F(GLAPIGameObjPlacementTest, SetPosAtKeepsAtAndTurnsOnlyWithBothDirections)
{
    GOGameObj* object = Listed();
    Place(object, 0, 0, 0);
    const BUVector3 at(0, 1, 1);
    GLAPIGameObj::SetPosAt(object->GetHandle(), nullptr, nullptr, &at, nullptr);
    // At alone turns nothing.
    ExpectNear(object->worldMatrix.GetRow(2), BUVector3(0, 0, 1));

    const BUVector3 up(0, 1, 0);
    GLAPIGameObj::SetPosAt(object->GetHandle(), nullptr, &up, &at, nullptr);
    // The front (0, 1, 1) has length sqrt(2), so it normalises to (0, h, h). Up loses its part
    // along that, (0, 1, 0) - h * (0, h, h) = (0, 0.5, -0.5), which normalises to (0, h, -h).
    const float h = std::sqrt(0.5f);
    ExpectNear(object->worldMatrix.GetRow(2), BUVector3(0, h, h));
    ExpectNear(object->worldMatrix.GetRow(1), BUVector3(0, h, -h));
    ExpectNear(object->worldMatrix.GetRow(0), BUVector3(1, 0, 0));

    // Up along at: the axis of at's smallest component stands in.
    const BUVector3 along(0, 2, 0);
    const BUVector3 position(7, 0, 0);
    GLAPIGameObj::SafeSetPosAt(object->GetHandle(), nullptr, &along, &along, &position);
    ExpectNear(object->worldMatrix.GetRow(2), BUVector3(0, 1, 0));
    // The x and z components of the front are equally small, so the check asks for an up at right
    // angles and does not fix which axis was chosen.
    EXPECT_NEAR(object->worldMatrix.GetRow(1).Dot(BUVector3(0, 1, 0)), 0.0f, kEps);
    ExpectNear(object->worldMatrix.GetRow(3), position);
}

TEST_F(GLAPIGameObjPlacementTest, HierarchyAndSourceLookUps)
{
    GOGameObj* parent = Listed();
    GOGameObj* first = Listed(GAMEOBJ_3DOBJ);
    GOGameObj* second = Listed();
    parent->AddChild(first);
    parent->AddChild(second);
    second->sourceHandle = first->GetHandle();
    // The test relies on no order among the two children: it takes whichever comes first and
    // expects one sibling after it, then the end of the chain.
    const GameObjHandle child = GLAPIGameObj::GetChild(parent->GetHandle(), nullptr);
    ASSERT_NE(child, kNone);
    const GameObjHandle sibling = GLAPIGameObj::GetSibling(child, nullptr);
    ASSERT_NE(sibling, kNone);
    EXPECT_EQ(GLAPIGameObj::GetSibling(sibling, nullptr), kNone);
    EXPECT_EQ(GLAPIGameObj::GetSourceGameObj(second->GetHandle(), nullptr), first->GetHandle());
    EXPECT_EQ(GLAPIGameObj::GetType(first->GetHandle(), nullptr), GAMEOBJ_3DOBJ);
}

TEST_F(GLAPIGameObjPlacementTest, BonesAreReadSetAndFoundByName)
{
    // Resources have to be in place before the model with bones is built.
    UseResources();
    GO3dObj* model = Boned({Translation(0, 1, 0), Translation(0, 2, 0)});
    Place(model, 5, 0, 0);
    // Bone names count up from kFirstBoneName, so adding 1 names bone 1.
    EXPECT_EQ(GLAPI3dObj::FindBoneIndexFromCRC(model->GetHandle(), nullptr, kFirstBoneName + 1), 1u);
    EXPECT_EQ(GLAPI3dObj::FindBoneIndexFromCRC(model->GetHandle(), nullptr, 0xFFFFFFFFu), 255u);
    BUVector3 position;
    GLAPI3dObj::BoneGetWorldPos(model->GetHandle(), nullptr, 1, nullptr, nullptr, nullptr, &position);
    // The model's position (5, 0, 0) and the bone's (0, 2, 0) add up to this. Bone 0's offset is
    // not included, which would have given a height of 3.
    ExpectNear(position, BUVector3(5, 2, 0));
    GLAPI3dObj::BoneGetWorldPos(model->GetHandle(), nullptr, 2, nullptr, nullptr, nullptr, &position);
    // No such bone.
    ExpectNear(position, BUVector3(0, 0, 0));

    const BUVector3 up(0, 1, 0);
    const BUVector3 at(1, 0, 0);
    // A target in world space: the model stands at x = 5, so the call must convert it for the same
    // point to be read back.
    const BUVector3 target(6, 3, 1);
    GLAPI3dObj::BoneSetWorldPos(model->GetHandle(), nullptr, 1, &up, &at, &target);
    BUVector3 front;
    GLAPI3dObj::BoneGetWorldPos(model->GetHandle(), nullptr, 1, nullptr, nullptr, &front, &position);
    ExpectNear(position, target);
    ExpectNear(front, at);
}

} // namespace

} // namespace GLAPIGameObjPlacementTest_cpp
