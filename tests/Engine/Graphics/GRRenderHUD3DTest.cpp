// HUD 3D windows: the depth slice of each window met in a tree, the
// projections, the view that keeps a clipped window's object in place, the
// state left for what follows, and a menu with two objects drawn into a
// frame.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOEmitter.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD3D.h"
#include "Engine/Graphics/Cameras/3ds/GRHudCamera.h"
#include "Engine/Hud/HUD3DWindow.h"
#include "HUD3DWindowTestAccess.h"
#include "HUDRenderFixture.h"
#include "ObjectPassFixture.h"
#include "ParticleDrawFixture.h"
#include "gpu/regs.h"
#include "host/gpu.h"
#include "host/host.h"

namespace GRRenderHUD3DTest_cpp {

namespace {

using R3 = GRRenderHUD3D;

// The upper screen and the render target.
constexpr float kW = 400.0f, kH = 240.0f;
constexpr uint32_t kTW = 256, kTH = 512;
constexpr uint32_t kWhite = 0xFFFFFFFF;
// A field of view whose cotangent of the half angle is 2.
const float kFovCot2 = 2.0f * std::atan(0.5f);
// Depth-map registers: scale (near - far) and offset (near).
constexpr uint32_t kRegDepthScale = 0x4D, kRegDepthOffset = 0x4E;

struct Slice {
    float nearValue, farValue;
};

// One object draw as the HUD asked for it, with the state it ran in.
struct ObjectDraw {
    GO3dObj* object;
    float fade;
    unsigned pass;
    Slice depth;
    uint16_t viewport[4];
    GRCamera* camera;
};
std::vector<ObjectDraw>* gpObjectDraws = nullptr;

class GRRenderHUD3DTest : public HUDRenderTestT<ObjectPassTest> {
protected:
    void SetUp() override
    {
        HUDRenderTestT<ObjectPassTest>::SetUp();
        gpObjectDraws = &mObjectDraws;
    }

    void TearDown() override
    {
        host::Gpu().SetDrawObserver(nullptr);
        gpObjectDraws = nullptr;
        std::vector<ObjectDraw>().swap(mObjectDraws);
        HUDRenderTestT<ObjectPassTest>::TearDown();
    }

    // Object draws are recorded instead of run.
    void RecordObjectDraws()
    {
        GRObjectDraw::smpfnDraw = [](GO3dObj* object, unsigned, GRCamera* camera, float fade, unsigned pass, unsigned) {
            const GRCmdCache& c = Cache();
            gpObjectDraws->push_back(
                {object,
                 fade,
                 pass,
                 {c.mCommon.depthNear, c.mCommon.depthFar},
                 {c.mCommon.viewportX, c.mCommon.viewportY, c.mCommon.viewportWidth, c.mCommon.viewportHeight},
                 camera});
        };
    }

    // A square of side 1 about the origin in the z = 0 plane, in one colour.
    GO3dObj* Square(uint32_t name)
    {
        romwriter::GeomLOD lod;
        for (const float y : {-0.5f, 0.5f})
            for (const float x : {-0.5f, 0.5f})
                for (const float value : {x, y, 0.0f}) {
                    uint32_t bits;
                    std::memcpy(&bits, &value, sizeof bits);
                    romwriter::PutU32(lod.vertices, bits);
                }
        for (const uint16_t index : {0, 1, 3, 0, 3, 2})
            romwriter::PutU16(lod.indices, index);
        romwriter::GeomPrimitive primitive;
        primitive.vertexArrayWord = 12u << 16;
        primitive.vertexCount = 4;
        primitive.indexCount = 6;
        lod.counts = {1, 0, 0};
        lod.primitives = {primitive};
        romwriter::Geometry geometry;
        geometry.sphere = {0.0f, 0.0f, 0.0f, 1.0f};
        ContextDesc context;
        context.stages[0].constant = kWhite;
        context.stages[0].colorSources = kSourceConstant;
        context.stages[0].alphaSources = kSourceConstant;
        romwriter::MaterialDesc material;
        material.key = 0x5C0;
        material.contexts[0] = context.Encode();
        geometry.materials = {romwriter::MaterialChunk(material)};
        geometry.materialNames = {{0x3A71, 0}};
        geometry.lods = {lod};
        RZGeometry* model = LoadedModel(name, geometry);
        return model != nullptr ? Object(model) : nullptr;
    }

    // A shown window under parent whose 3D attribute shows the object.
    HUDWindow* Window3D(HUDWndHandle parent, float x, float y, float w, float h, GameObjHandle object,
                        HudColour colour = {})
    {
        HUDWindow* window = Window(parent, x, y, w, h, 0, colour);
        window->Create3DAttribute()->SetObj(object, nullptr);
        return window;
    }

    // An object that draws through the test's recorder.
    GameObjHandle Recorded()
    {
        auto* object = new GO3dObj(0);
        mObjects.push_back(object);
        object->flags |= GOGameObj::kFlagsFullyActive;
        return object->GetHandle();
    }

    static constexpr uint16_t kSourceConstant = 0xE;
    std::vector<ObjectDraw> mObjectDraws;
};

TEST_F(GRRenderHUD3DTest, DepthSlicesNearerForLaterWindows)
{
    struct Case {
        unsigned index, count;
        Slice slice;
    };
    const Case cases[] = {
        {0, 3, {2.0f / 3, 1.0f}},
        {1, 3, {1.0f / 3, 2.0f / 3}},
        {2, 3, {0.0f, 1.0f / 3}},
        {0, 1, {0.0f, 1.0f}},
        {1, 2, {0.0f, 0.5f}},
        // No count, or a counter past it: the nearest slice of index + 1.
        {0, 0, {0.0f, 1.0f}},
        {3, 3, {0.0f, 0.25f}},
        {5, 2, {0.0f, 1.0f / 6}},
    };
    for (const Case& c : cases) {
        Slice s{-1.0f, -1.0f};
        R3::DepthSlice(c.index, c.count, s.nearValue, s.farValue);
        EXPECT_NEAR(s.nearValue, c.slice.nearValue, 1e-6f) << c.index << "/" << c.count;
        EXPECT_NEAR(s.farValue, c.slice.farValue, 1e-6f) << c.index << "/" << c.count;
        EXPECT_LE(s.nearValue, s.farValue);
        EXPECT_GE(s.nearValue, 0.0f);
    }
}

// A tree of three 3D windows: the slices by the order met; a window with
// nothing to show still takes its slot, a transparent one takes none.
TEST_F(GRRenderHUD3DTest, WindowsOfATreeTakeTheirSlicesInOrder)
{
    RecordObjectDraws();
    const GameObjHandle first = Recorded(), second = Recorded(), third = Recorded();
    HUDWindow* a = Window3D(kUpper, 0.0f, 0.0f, 0.3f, 0.3f, first);
    Window3D(kUpper, 0.3f, 0.0f, 0.3f, 0.3f, second);
    Window3D(a->GetHandle(), 0.0f, 0.0f, 0.5f, 0.5f, third);
    Draw(SCREEN_TOP);
    ASSERT_EQ(mObjectDraws.size(), 3u);
    const GO3dObj* order[] = {mObjects[0], mObjects[2], mObjects[1]}; // a, its child, then a's sibling
    const Slice slices[] = {{2.0f / 3, 1.0f}, {1.0f / 3, 2.0f / 3}, {0.0f, 1.0f / 3}};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(mObjectDraws[i].object, order[i]) << i;
        EXPECT_NEAR(mObjectDraws[i].depth.nearValue, slices[i].nearValue, 1e-6f) << i;
        EXPECT_NEAR(mObjectDraws[i].depth.farValue, slices[i].farValue, 1e-6f) << i;
        EXPECT_EQ(mObjectDraws[i].fade, 1.0f);
        EXPECT_EQ(mObjectDraws[i].pass, R3::kRenderFlags);
        EXPECT_EQ(mObjectDraws[i].camera, mHud->GetHudCamera());
    }

    // The first shows the query record's cached object: nothing drawn, the
    // others keep their slices.
    a->Get3DAttribute()->SetObj(kNoGameObjHandle, nullptr);
    mObjectDraws.clear();
    unsigned counter = 0;
    HUD3DWindowTestAccess::SetObjHandle(a->Get3DAttribute(), GOGameObjMgrBC::kHandleQueryLast);
    R3::Render(a->Get3DAttribute(), 3, &counter);
    EXPECT_EQ(counter, 1u);
    EXPECT_TRUE(mObjectDraws.empty());
}

// Render alone, with a counter of 1 of 3 windows: what is drawn and counted.
TEST_F(GRRenderHUD3DTest, WhatIsDrawnAndWhatIsCounted)
{
    RecordObjectDraws();
    const GameObjHandle shown = Recorded(), inactive = Recorded();
    mObjects.back()->flags &= ~GOGameObj::kFlagInRange;
    // The shown object's logic, running while its own window draws.
    GLLogicInstance* running = new GLLogicInstance;
    mObjects.front()->AddLogicInstance(running);
    GOEmitter emitter(0);
    emitter.flags |= GOGameObj::kFlagsFullyActive;
    // One particle in view, so a drawn emitter leaves its vertex buffer.
    ParticleEmitters pools;
    TestParticleType type;
    APIParticleData particle = ParticleEmitters::Particle(BUVector3(0, 0, 2));
    {
        host::SystemAllocationScope system;
        emitter.InitEmissionData(1);
    }
    emitter.emissionCount = 1;
    emitter.GetEmission(0)->particleType = &type;
    emitter.GetEmission(0)->particles = &particle;
    emitter.GetEmission(0)->capacity = 1;
    struct Case {
        const char* name;
        GameObjHandle object;
        float alpha;
        unsigned counted;
        bool drawn;
        bool logicRunning = false;
        bool emitterDrawn = false;
    };
    const Case cases[] = {
        {"shown", shown, 0.5f, 1, true},
        {"cached object", GOGameObjMgrBC::kHandleQueryLast, 1.0f, 1, false},
        {"no object", 0x00ABCDEF, 1.0f, 1, false},
        {"out of range", inactive, 1.0f, 1, false},
        {"transparent owner", shown, 0.0f, 0, false},
        {"no logic running", GOGameObjMgrBC::kHandleCurrentLogic, 1.0f, 1, false},
        {"running logic's object", GOGameObjMgrBC::kHandleCurrentLogic, 1.0f, 1, true, true},
        {"emitter", emitter.GetHandle(), 1.0f, 1, false, false, true},
    };
    for (const Case& c : cases) {
        HUDWindow* window = Window(kUpper, 0.1f, 0.1f, 0.5f, 0.5f, 0, {1, 1, 1, c.alpha});
        Place(SCREEN_TOP);
        HUD3DWindow* attribute = window->Create3DAttribute();
        HUD3DWindowTestAccess::SetObjHandle(attribute, c.object);
        mObjectDraws.clear();
        mTrace.clear();
        unsigned counter = 1;
        if (c.logicRunning) {
            ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(running));
        }
        R3::Render(attribute, 3, &counter);
        if (c.logicRunning)
            GLLogicMgrBC::PopLogicInstance();
        EXPECT_EQ(counter, 1 + c.counted) << c.name;
        ASSERT_EQ(mObjectDraws.size(), c.drawn ? 1u : 0u) << c.name;
        EXPECT_EQ(emitter.vtxBuffers[0] != nullptr, c.emitterDrawn) << c.name;
        if (c.drawn) {
            EXPECT_EQ(mObjectDraws[0].object, mObjects.front());
            EXPECT_EQ(mObjectDraws[0].fade, c.alpha);
            EXPECT_NEAR(mObjectDraws[0].depth.nearValue, 1.0f / 3, 1e-6f);
            EXPECT_NEAR(mObjectDraws[0].depth.farValue, 2.0f / 3, 1e-6f);
        }
        // Whatever happened, the whole screen is back.
        const GRCmdCache& cache = Cache();
        EXPECT_EQ(cache.mCommon.depthNear, 0.0f) << c.name;
        EXPECT_EQ(cache.mCommon.depthFar, 1.0f) << c.name;
        mHud->DestroyWin(window, false);
    }
    emitter.GetEmission(0)->particles = nullptr;
    emitter.GetEmission(0)->particleType = nullptr;
}

// Field of view 0 and a perspective: view depth 0.05 lands on 0 and 1000
// on 1, the orthographic one without division (w = 1); the centre moves
// the origin.
TEST_F(GRRenderHUD3DTest, ProjectionsMapTheSameDepthSpan)
{
    const float aspect = 2.0f;
    const auto project = [](const BUMatrix& p, float x, float y, float z) {
        float out[4];
        for (int c = 0; c < 4; ++c)
            out[c] = x * p.m[0][c] + y * p.m[1][c] + z * p.m[2][c] + p.m[3][c];
        return std::vector<float>{out[0], out[1], out[2], out[3]};
    };
    for (const float fov : {0.0f, 1.2f}) {
        const BUMatrix p = R3::Projection(fov, aspect, 0.5f, 0.5f);
        for (const auto& [z, depth] : {std::pair{R3::kNear, 0.0f}, std::pair{R3::kFar, 1.0f}}) {
            const std::vector<float> v = project(p, 0.0f, 0.0f, z);
            EXPECT_NEAR(v[2] / v[3], depth, 1e-5f) << fov << " " << z;
            EXPECT_EQ(v[3], fov == 0.0f ? 1.0f : z) << fov;
        }
        const std::vector<float> origin = project(p, 0.0f, 0.0f, 1.0f);
        EXPECT_EQ(origin[0], 0.0f) << "centred";
        EXPECT_EQ(origin[1], 0.0f);
    }
    const BUMatrix ortho = R3::Projection(0.0f, aspect, 1.0f, 0.25f);
    const std::vector<float> v = project(ortho, 0.25f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(v[0], 2.0f * 0.25f + 1.0f);
    EXPECT_FLOAT_EQ(v[1], 2.0f * aspect * 0.5f - 0.5f);
    const float c = std::cos(0.6f) / std::sin(0.6f);
    const BUMatrix perspective = R3::Projection(1.2f, aspect, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(perspective.m[0][0], c / aspect);
    EXPECT_FLOAT_EQ(perspective.m[1][1], c);
}

// A centred window half hidden by its parent: the viewport shrinks to the
// visible half and the view moves, so that every point of the object lands
// where it does in the whole window.
TEST_F(GRRenderHUD3DTest, AClippedWindowKeepsTheObjectInPlace)
{
    const auto screenPoint = [](const GRHudCamera& camera, const float* rect, float x, float y) {
        BUVector3 v = camera.mWorld.RotateVector(BUVector3(x, y, 0.0f)) + camera.mWorld.GetRow(3);
        const BUMatrix& p = camera.mProjection;
        const float cx = v.x * p.m[0][0] + v.y * p.m[1][0] + v.z * p.m[2][0] + p.m[3][0];
        const float cy = v.x * p.m[0][1] + v.y * p.m[1][1] + v.z * p.m[2][1] + p.m[3][1];
        const float cw = v.x * p.m[0][3] + v.y * p.m[1][3] + v.z * p.m[2][3] + p.m[3][3];
        return BUVector2(rect[0] + (0.5f + 0.5f * cx / cw) * rect[2], rect[1] + (0.5f - 0.5f * cy / cw) * rect[3]);
    };
    HUDWindow* parent = Window(kUpper, 0.5f, 0.0f, 0.5f, 1.0f);
    // 200 x 120 pixels from x = 100: its left half lies left of the parent.
    HUDWindow* window = Window(parent->GetHandle(), -0.5f, 0.25f, 1.0f, 0.5f);
    window->SetFlags(window->GetFlags() | HUDWindowBC::kFlagClipToParent);
    Place(SCREEN_TOP);
    const float* whole = window->GetComputedRect();
    const float* visible = window->GetVisibleRect();
    ASSERT_FLOAT_EQ(whole[0], 100.0f);
    ASSERT_FLOAT_EQ(visible[0], 200.0f);
    ASSERT_FLOAT_EQ(visible[2], 100.0f);
    const GRHudCamera& camera = *mHud->GetHudCamera();
    for (const float fov : {0.0f, 0.9f}) {
        HUD3dWndParam params;
        HUD3DWindow* attribute = window->Create3DAttribute();
        attribute->GetWndParams(&params);
        params.fFov = fov;
        params.afScale[0] = 50.0f;
        attribute->SetWndParams(&params);
        unsigned counter = 0;
        R3::Begin(attribute, 1, &counter);
        EXPECT_EQ(counter, 1u);
        // The viewport is the visible part, turned for the display.
        const GRCommonState& c = Cache().mCommon;
        EXPECT_EQ(c.viewportX, uint32_t(kH - (visible[1] + visible[3])) + (kTW - uint32_t(kH)));
        EXPECT_EQ(c.viewportY, uint32_t(kW - (visible[0] + visible[2])) + (kTH - uint32_t(kW)));
        EXPECT_EQ(c.viewportWidth, uint32_t(visible[3]));
        EXPECT_EQ(c.viewportHeight, uint32_t(visible[2]));
        std::vector<BUVector2> clipped;
        for (const float x : {-0.01f, 0.0f, 0.004f})
            clipped.push_back(screenPoint(camera, visible, x, 0.1f));

        window->SetFlags(window->GetFlags() & ~HUDWindowBC::kFlagClipToParent);
        Place(SCREEN_TOP);
        ASSERT_FLOAT_EQ(window->GetVisibleRect()[0], 100.0f);
        counter = 0;
        R3::Begin(attribute, 1, &counter);
        std::vector<BUVector2> unclipped;
        for (const float x : {-0.01f, 0.0f, 0.004f})
            unclipped.push_back(screenPoint(camera, whole, x, 0.1f));
        for (size_t i = 0; i < clipped.size(); ++i) {
            EXPECT_NEAR(clipped[i].x, unclipped[i].x, 1e-3f) << fov << " " << i;
            EXPECT_NEAR(clipped[i].y, unclipped[i].y, 1e-3f) << fov << " " << i;
        }
        EXPECT_NEAR(unclipped[1].x, 200.0f, 1e-3f) << "the origin in the middle of the window";
        window->SetFlags(window->GetFlags() | HUDWindowBC::kFlagClipToParent);
        Place(SCREEN_TOP);
    }
}

// Each eye's image of a stereo upper HUD moves the viewport by the
// parallax of the window's depth; the view stays, so the object moves with
// its window.
TEST_F(GRRenderHUD3DTest, EachEyeShiftsTheViewportByTheWindowsParallax)
{
    HUDWindow* window = Window(kUpper, 0.25f, 0.25f, 0.5f, 0.5f, 0, {}, 0.5f);
    Place(SCREEN_TOP);
    HUD3DWindow* attribute = window->Create3DAttribute();
    const GRHudCamera& camera = *mHud->GetHudCamera();
    struct Case {
        float multiplier;
        uint16_t viewportY;
    };
    // The window spans x = 100 to 300: y = 400 - (100 + m / 2 + 200) + 112.
    const Case cases[] = {{0.0f, 212}, {-20.0f, 222}, {20.0f, 202}};
    BUMatrix first;
    for (const Case& c : cases) {
        GRRenderHUD::msfParallaxMultiplier = c.multiplier;
        unsigned counter = 0;
        R3::Begin(attribute, 1, &counter);
        EXPECT_EQ(Cache().mCommon.viewportY, c.viewportY) << c.multiplier;
        EXPECT_EQ(Cache().mCommon.viewportX, 16 + 60) << c.multiplier;
        if (c.multiplier == 0.0f)
            first = camera.mWorld;
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(camera.mWorld.m[r][k], first.m[r][k]) << c.multiplier;
    }
    GRRenderHUD::msfParallaxMultiplier = 0.0f;
}

// The camera and light space Begin leaves: the eyes see the view turned for
// the display, and the projection constants take that turned view to the
// engine's projection turned the same way (w > 0 in front, GPU depth
// -z / w), orthographic or perspective; the light space looks from the
// camera's position.
TEST_F(GRRenderHUD3DTest, BeginSetsTheHudCameraAndLightSpace)
{
    HUDWindow* window = Window(kUpper, 0.25f, 0.25f, 0.5f, 0.5f);
    Place(SCREEN_TOP);
    HUD3DWindow* attribute = window->Create3DAttribute();
    const GRHudCamera& camera = *mHud->GetHudCamera();
    std::vector<float> uniforms;
    host::Gpu().SetDrawObserver([&](const host::DrawRecord&, const host::GpuState& state) {
        uniforms.assign(&state.floatUniforms[1][0], &state.floatUniforms[5][0]);
    });
    for (const float fov : {0.0f, 0.9f}) {
        HUD3dWndParam params;
        attribute->GetWndParams(&params);
        params.fFov = fov;
        params.afCentre[0] = 0.7f;
        attribute->SetWndParams(&params);
        unsigned counter = 0;
        R3::Begin(attribute, 1, &counter);
        const BUMatrix& v = camera.mWorld;
        EXPECT_FLOAT_EQ(v.m[3][2], 1.0f) << "the object one unit ahead";
        EXPECT_NEAR(camera.mPosition.z, -1.0f, 1e-6f);
        const nn::math::MTX44& m = camera.GetEyeView(0);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(m.m[0][c], v.m[c][1]);
            EXPECT_EQ(m.m[1][c], -v.m[c][0]);
            EXPECT_EQ(m.m[2][c], -v.m[c][2]);
            EXPECT_EQ(m.m[3][c], v.m[c][3]);
            for (int r = 0; r < 4; ++r)
                EXPECT_EQ(camera.GetEyeView(1).m[r][c], m.m[r][c]);
        }
        // A background after it carries the constants to a draw.
        GRRenderHUD::DrawBackGround(window);
        RunDraws();
        ASSERT_EQ(uniforms.size(), 16u);
        for (const BUVector3& p : {BUVector3(0.2f, -0.1f, 0.3f), BUVector3(-0.4f, 0.25f, -0.5f)}) {
            const float point[4] = {p.x, p.y, p.z, 1.0f};
            float turned[4], gpu[4], view[4], engine[4];
            for (int r = 0; r < 4; ++r) {
                turned[r] = 0.0f;
                view[r] = 0.0f;
                for (int c = 0; c < 4; ++c) {
                    turned[r] += m.m[r][c] * point[c];
                    view[r] += point[c] * v.m[c][r];
                }
            }
            for (int r = 0; r < 4; ++r) {
                gpu[r] = 0.0f;
                engine[r] = 0.0f;
                for (int c = 0; c < 4; ++c) {
                    gpu[r] += uniforms[4 * r + c] * turned[c];
                    engine[r] += view[c] * camera.mProjection.m[c][r];
                }
            }
            EXPECT_GT(gpu[3], 0.0f) << fov;
            EXPECT_NEAR(gpu[3], engine[3], 1e-5f) << fov;
            EXPECT_NEAR(gpu[0], engine[1], 1e-5f) << fov;
            EXPECT_NEAR(gpu[1], -engine[0], 1e-5f) << fov;
            EXPECT_NEAR(gpu[2], -engine[2], 1e-5f) << fov;
        }
    }
    const nn::math::MTX34& light = gpGraphicsMgrPtr->GetFragLightMtx();
    const BUVector3& e = camera.mPosition;
    const float rows[3][4] = {{-1, 0, 0, e.x}, {0, 1, 0, -e.y}, {0, 0, -1, e.z}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(light.m[r][c], rows[r][c], 1e-6f) << r << c;
}

// The menu: two objects in their windows, then a window with a background.
// The GPU's draws show the two slices, each object in its window's
// viewport, and the whole screen back for the background; the frame shows
// each object inside its window.
TEST_F(GRRenderHUD3DTest, AMenuWithTwoObjectsDrawsEachInItsWindow)
{
    GO3dObj* left = Square(0x51);
    GO3dObj* right = Square(0x52);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    HUDWindow* menu = Window(kUpper, 0.0f, 0.0f, 1.0f, 1.0f);
    // 100 x 60 pixels at (40, 60) and (240, 60); the second in perspective.
    HUDWindow* a = Window3D(menu->GetHandle(), 0.1f, 0.25f, 0.25f, 0.25f, left->GetHandle());
    HUDWindow* b = Window3D(menu->GetHandle(), 0.6f, 0.25f, 0.25f, 0.25f, right->GetHandle());
    Window(menu->GetHandle(), 0.1f, 0.75f, 0.8f, 0.1f, HUDWindowBC::kFlagBackground, {1, 0, 0, 1});
    for (HUDWindow* w : {a, b}) {
        HUD3dWndParam params;
        w->Get3DAttribute()->GetWndParams(&params);
        params.afScale[0] = params.afScale[1] = 0.5f;
        params.fFov = w == b ? kFovCot2 : 0.0f;
        w->Get3DAttribute()->SetWndParams(&params);
    }

    struct Seen {
        host::DrawRecord record;
        Slice depth;
    };
    std::vector<Seen> seen;
    host::Gpu().SetDrawObserver([&](const host::DrawRecord& record, const host::GpuState& state) {
        if (record.clear)
            return;
        const float scale = gpu::Float24ToFloat(state.regs[kRegDepthScale]);
        const float offset = gpu::Float24ToFloat(state.regs[kRegDepthOffset]);
        seen.push_back({record, {offset, offset - scale}});
    });
    Draw(SCREEN_TOP);
    RunDraws();
    ASSERT_EQ(seen.size(), 3u);
    const Slice slices[] = {{0.5f, 1.0f}, {0.0f, 0.5f}, {0.0f, 1.0f}};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_NEAR(seen[i].depth.nearValue, slices[i].nearValue, 1e-4f) << i;
        EXPECT_NEAR(seen[i].depth.farValue, slices[i].farValue, 1e-4f) << i;
    }
    for (unsigned i = 0; i < 2; ++i) {
        const float* r = (i == 0 ? a : b)->GetVisibleRect();
        const host::DrawRecord& d = seen[i].record;
        EXPECT_EQ(d.viewportX, uint32_t(kH - (r[1] + r[3])) + (kTW - uint32_t(kH))) << i;
        EXPECT_EQ(d.viewportY, uint32_t(kW - (r[0] + r[2])) + (kTH - uint32_t(kW))) << i;
        EXPECT_EQ(d.viewportWidth, uint32_t(r[3])) << i;
        EXPECT_EQ(d.viewportHeight, uint32_t(r[2])) << i;
    }
    const host::DrawRecord& back = seen[2].record;
    EXPECT_EQ(back.viewportX, kTW - uint32_t(kH));
    EXPECT_EQ(back.viewportY, kTH - uint32_t(kW));
    EXPECT_EQ(back.viewportWidth, uint32_t(kH));
    EXPECT_EQ(back.viewportHeight, uint32_t(kW));
    host::Gpu().SetDrawObserver(nullptr);

    // Whole frames: each square in the middle of its window, the clear
    // colour around it: 50 pixels a side in orthographic (the window's
    // width spans two units), 30 in perspective one unit away with
    // cot(fov / 2) = 2 (the window's height spans one unit).
    gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_TOP, 0x000080);
    for (int frame = 0; frame < 3; ++frame)
        gpGraphicsMgrPtr->Render();
    host::ScreenPicture picture;
    ASSERT_TRUE(host::Gpu().ShownPicture(NNGX_DISPLAY_UPPER, picture));
    const auto pixel = [&picture](uint32_t x, uint32_t y) {
        const uint8_t* p = &picture.rgb[(size_t(y) * picture.width + x) * host::ScreenPicture::kChannels];
        return std::vector<uint8_t>{p[0], p[1], p[2]};
    };
    const std::vector<uint8_t> white = {255, 255, 255}, blue = {0, 0, 0x80}, red = {255, 0, 0};
    struct Probe {
        uint32_t x, y;
        std::vector<uint8_t> colour;
    };
    const Probe probes[] = {
        {90, 90, white}, {67, 67, white}, {113, 113, white}, {62, 90, blue},   {118, 90, blue},  {90, 62, blue},
        {90, 118, blue}, {30, 90, blue},  {190, 90, blue},   {290, 90, white}, {277, 77, white}, {303, 103, white},
        {272, 90, blue}, {308, 90, blue}, {290, 72, blue},   {290, 108, blue}, {200, 190, red},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

} // namespace

} // namespace GRRenderHUD3DTest_cpp
