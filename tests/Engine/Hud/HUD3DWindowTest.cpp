// 3D attributes of HUD windows: binding objects (and the flags that marks),
// names resolved with the package, the view matrix of clipped windows and
// the projection of points to window coordinates.
#include <memory>

#include <gtest/gtest.h>

#include "../GameObj/GOGameObjTestFixture.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BURect.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUD3DWindow.h"
#include "Engine/Hud/HUDWindow.h"

namespace HUD3DWindowTest_cpp {

namespace {

constexpr uint32_t kHUD = HUD3DWindowBC::kObjFlagHUD;
// Binding sets this object flag together with the HUD mark, but RemoveObj clears only the HUD
// mark, so the tests mask the two separately.
constexpr uint32_t kShown = 0x80;

// Puts a HUD manager on top of the game object fixture, so a window can bind real objects by
// handle. View makes the windows and Family the objects. The object fixture is set up first and
// torn down last, so it is there for the manager's whole life.
class HUD3DWindowTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        mHud = std::make_unique<HUDMgrImp>();
        gpHUDMgrPtr = mHud.get();
    }
    void TearDown() override
    {
        // Cleared before the manager is destroyed, so the global pointer never refers to a dead
        // manager.
        gpHUDMgrPtr = nullptr;
        mHud.reset();
        GOGameObjTestFixture::TearDown();
    }

    // A 3D window under the upper root at (x, y, w, h) pixels of 400 x 240.
    HUDWindow* View(float x, float y, float w, float h)
    {
        HUDWindow* window = mHud->CreateWin(HUD_WND_TYPE_3D, HUDWindowBC::kUpperRoot, 0, 0, "3d");
        HUDWndParam params;
        // The current parameters are read first, so the fields not set below go back unchanged.
        window->GetWndParams(&params);
        // Positions are stored as fractions of the parent, here the whole upper screen: x = 100
        // gives 0.25 and w = 100 gives a width of 0.25.
        params.afPosition[0] = x / 400.0f;
        params.afPosition[1] = y / 240.0f;
        params.afPosition[2] = w / 400.0f;
        params.afPosition[3] = h / 240.0f;
        params.uiFlags = HUDWindowBC::kFlagVisible;
        window->SetWndParams(&params);
        // Comes after SetWndParams because the position is worked out from the fractions just
        // stored. The projection test relies on the resulting pixels.
        window->ComputePos(true);
        return window;
    }

    // An object with one child, both active.
    GOGameObj* Family()
    {
        GOGameObj* parent = Loose(GAMEOBJ_3DOBJ);
        mpChild = Loose(GAMEOBJ_3DOBJ);
        for (GOGameObj* object : {parent, mpChild}) {
            // The result is dropped: the call only makes sure that each object has been asked for
            // its handle before a test binds it.
            object->GetHandle();
            object->flags |= GOGameObj::kFlagsFullyActive;
        }
        parent->AddChild(mpChild);
        return parent;
    }

    std::unique_ptr<HUDMgrImp> mHud;
    GOGameObj* mpChild = nullptr;
};

TEST_F(HUD3DWindowTest, BindingMarksTheObjectAndItsChildren)
{
    HUD3DWindow* view = View(0, 0, 100, 50)->Get3DAttribute();
    GOGameObj* object = Family();
    // Cleared first, so that finding 0x80 set afterwards proves that SetObj set it.
    object->flags &= ~kShown;
    view->SetObj(object->GetHandle(), nullptr);
    EXPECT_EQ(view->GetObj(), object->GetHandle());
    // Comparing with both bits means that either one missing fails the test; a plain non-zero
    // check would accept one alone.
    EXPECT_EQ(object->flags & (kHUD | kShown), kHUD | kShown);
    EXPECT_NE(mpChild->flags & kHUD, 0u);

    // -1 unbinds and leaves the flags; RemoveObj clears the HUD mark only.
    view->SetObj(kNoGameObjHandle, nullptr);
    EXPECT_EQ(view->GetObj(), kNoGameObjHandle);
    EXPECT_NE(object->flags & kHUD, 0u);
    // Bound again because the view has just lost its object, and RemoveObj can only unmark the
    // object the view still holds.
    view->SetObj(object->GetHandle(), nullptr);
    view->RemoveObj();
    EXPECT_EQ(view->GetObj(), kNoGameObjHandle);
    EXPECT_EQ(object->flags & kHUD, 0u);
    EXPECT_EQ(mpChild->flags & kHUD, 0u);
    EXPECT_NE(object->flags & kShown, 0u) << "0x80 stays";

    // The cached object needs a record; an unknown handle binds nothing.
    view->SetObj(0x80000006u, nullptr);
    EXPECT_EQ(view->GetObj(), kNoGameObjHandle);
    view->SetObj(0x7FFF1234u, nullptr);
    EXPECT_EQ(view->GetObj(), kNoGameObjHandle);
}

TEST_F(HUD3DWindowTest, LoadedNamesBindOnlyAtResolution)
{
    GOGameObj* object = Family();
    // Enters the object under the name 0xB0B, which is where ResolveCRC finds it later.
    mManager->SetObjectHandle(GAMEOBJ_3DOBJ, 0xB0B, object->GetHandle());
    HUD3dWndLoadParam load;
    load.uiObjectCRC = 0xB0B;
    load.fFov = 0.5f;
    HUD3DWindow view(nullptr, load);
    // The constructor only keeps the name. The object is neither bound nor marked until ResolveCRC
    // runs, so a window can be loaded before its object is known.
    EXPECT_EQ(view.GetObj(), kNoGameObjHandle);
    EXPECT_EQ(object->flags & kHUD, 0u);
    view.ResolveCRC();
    EXPECT_EQ(view.GetObj(), object->GetHandle());
    // The name is dropped once resolved, so it is no longer waiting for a lookup.
    EXPECT_EQ(view.GetPendingCRC(), HUD3dWndLoadParam::kNoName);

    // No object was entered under this name, so the second resolution fails its lookup.
    load.uiObjectCRC = 0xDEAD;
    view.SetWndLoadParams(&load);
    view.ResolveCRC();
    EXPECT_EQ(view.GetPendingCRC(), HUD3dWndLoadParam::kNoName) << "cleared even when nothing is found";
    HUD3dWndParam out;
    ASSERT_TRUE(view.GetWndParams(&out));
    // The field of view came in with the load parameters and is not touched by the failed name
    // lookup.
    EXPECT_EQ(out.fFov, 0.5f);
    // Null parameters are refused with false instead of being read.
    EXPECT_FALSE(view.SetWndParams(nullptr));
}

TEST_F(HUD3DWindowTest, CopyBindsTheSameObject)
{
    GOGameObj* object = Family();
    HUDWindow* source = View(0, 0, 100, 50);
    HUD3dWndParam params;
    // Here the object is bound through the parameter block, not by a direct SetObj call.
    params.hObject = object->GetHandle();
    params.afScale[1] = 2.0f;
    params.fReservedScale = 3.0f;
    source->Get3DAttribute()->SetWndParams(&params);
    HUDWindow* copy = mHud->CopyWin(source, HUDWindowBC::kUpperRoot);
    ASSERT_NE(copy->Get3DAttribute(), nullptr);
    EXPECT_EQ(copy->Get3DAttribute()->GetObj(), object->GetHandle());
    EXPECT_EQ(copy->Get3DAttribute()->GetScale()[1], 2.0f);
    EXPECT_EQ(copy->Get3DAttribute()->GetReservedScale(), 3.0f);
}

TEST_F(HUD3DWindowTest, ViewMatrixOfClippedWindows)
{
    BUMatrix projection;
    projection.SetIdentity();
    // Only this element differs from 1, so its part in the eye offset below can be told apart from
    // the other factors.
    projection.m[0][0] = 2.0f;
    const BUVector3 scale(1.0f, 2.0f, 3.0f);
    BUMatrix view;
    BUVector3 eye;
    // Window and clip rectangle are equal, so nothing is cut off: the eye stays centred and the
    // diagonal is the bare scale. The scale's three different values would show up swapped axes.
    HUD3DWindowBC::GenerateViewMat(view, eye, projection, 1.5f, scale, BURect(10, 20, 100, 50),
                                   BURect(10, 20, 100, 50));
    EXPECT_FLOAT_EQ(eye.x, 0.0f);
    EXPECT_FLOAT_EQ(eye.y, 0.0f);
    EXPECT_FLOAT_EQ(eye.z, -1.0f);
    EXPECT_FLOAT_EQ(view.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(view.m[1][1], 2.0f);
    EXPECT_FLOAT_EQ(view.m[2][2], 3.0f);
    EXPECT_FLOAT_EQ(view.m[3][2], 1.0f);
    EXPECT_FLOAT_EQ(view.m[3][3], 1.0f);

    // Half hidden on the left: 50 pixels clipped, 50 visible.
    HUD3DWindowBC::GenerateViewMat(view, eye, projection, 1.5f, scale, BURect(-40, 20, 100, 50),
                                   BURect(10, 20, 50, 50));
    // The eye moves by the clipped pixels over projection m[0][0] times the visible width: 50 / (2
    // * 50) = 0.5.
    EXPECT_FLOAT_EQ(eye.x, 50.0f / (2.0f * 50.0f));
    EXPECT_FLOAT_EQ(eye.y, 0.0f);
    // The scale grows by full over visible width, 100 / 50 * 1 = 2, so the visible half is drawn
    // at its old size. The height is not clipped and keeps its 2.
    EXPECT_FLOAT_EQ(view.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(view.m[1][1], 2.0f);
    // The translation row is the negated eye position, as it was for z above: eye -1 gave 1.
    EXPECT_FLOAT_EQ(view.m[3][0], -0.5f);

    // Clipped at the top and bottom by 10 each.
    HUD3DWindowBC::GenerateViewMat(view, eye, projection, 1.5f, scale, BURect(0, 0, 100, 50), BURect(0, 10, 100, 30));
    // Equal cuts on opposite sides cancel, so the eye stays centred and only the scale changes: 50
    // / 30 * 2 is about 3.33.
    EXPECT_FLOAT_EQ(eye.y, 0.0f);
    EXPECT_FLOAT_EQ(view.m[1][1], 50.0f / 30.0f * 2.0f);
}

// Field of view 0, a window twice as wide as high at (100, 40) on the upper
// screen.
TEST_F(HUD3DWindowTest, ProjectionTable)
{
    // Mode 0 gives fractions of the window, mode 2 pixels inside it and mode 3 pixels of the
    // screen. Point x = 0.5 is the right edge: 1.0, then 1.0 * 100 = 100, then 100 + 100 = 200.
    // Point y = 0.25 is the top edge, because y turns downwards and the aspect of 2 doubles it:
    // 0.5 - 0.25 * 2 = 0. Without a field of view depth has no effect, as the last row shows.
    HUD3DWindow* view = View(100, 40, 100, 50)->Get3DAttribute();
    const struct {
        unsigned mode;
        BUVector3 point;
        float x;
        float y;
    } cases[] = {
        {0, {0.5f, 0.0f, 0.0f}, 1.0f, 0.5f},    {0, {0.0f, 0.25f, 0.0f}, 0.5f, 0.0f},
        {2, {0.5f, 0.0f, 0.0f}, 100.0f, 25.0f}, {2, {0.0f, 0.25f, 0.0f}, 50.0f, 0.0f},
        {3, {0.5f, 0.0f, 0.0f}, 200.0f, 65.0f}, {3, {0.0f, 0.25f, 0.0f}, 150.0f, 40.0f},
        {0, {0.0f, 0.0f, 0.7f}, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        BUVector2 out;
        view->Wnd3DGetScreenCoordFrom3d(c.mode, c.point, &out);
        EXPECT_FLOAT_EQ(out.x, c.x) << c.mode << " " << c.point.x << " " << c.point.y;
        EXPECT_FLOAT_EQ(out.y, c.y) << c.mode << " " << c.point.x << " " << c.point.y;
    }

    // Perspective: a quarter turn of view (c = 1), a point at depth 0.5
    // (turned to 0.5): x' = x / aspect / 0.5.
    HUD3dWndParam params;
    params.fFov = 1.5707963f;
    view->SetWndParams(&params);
    BUVector2 out;
    view->Wnd3DGetScreenCoordFrom3d(0, BUVector3(0.5f, 0.25f, 0.5f), &out);
    // In numbers, x = 0.5 + 0.5 * 0.5 = 0.75 and y = 0.5 - 0.5 * 0.5 = 0.25. Only x is divided by
    // the aspect of 2.
    EXPECT_NEAR(out.x, 0.5f + 0.5f * (0.5f / 2.0f / 0.5f), 1e-5f);
    EXPECT_NEAR(out.y, 0.5f - 0.5f * (0.25f / 0.5f), 1e-5f);
}

} // namespace

} // namespace HUD3DWindowTest_cpp
