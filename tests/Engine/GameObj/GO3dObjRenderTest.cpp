// Drawing 3D objects: which primitive groups each pass draws, which
// sub-meshes are left out, the render paths, and the skin, morph and
// face-camera work done once a frame and shared with instances.
#include <cstring>

#include "Engine/GameObj/GeomMaterialInfo.h"
#include "Engine/Graphics/Cameras/GRCamera.h"
#include "Engine/Graphics/GRMaterial.h"
#include "GO3dObjRenderFixture.h"
#include "support/writer/GeomBuffersFit.h"

namespace GO3dObjRenderTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kModel = 0x30DE;
constexpr uint32_t kSkeleton = 0x5E1E;
constexpr unsigned kOpaque = GO3dObjImp::kPassOpaque;
constexpr unsigned kTransparent = GO3dObjImp::kPassTransparent;
constexpr uint32_t kMaterialNoShadowPass = 4;
constexpr uint32_t kMaterialPrePass = 5;

// The index count doubles as the primitive's identity in the expected lists. A primitive yields
// one sub-mesh per entry in materials, so Prim({1, 2}, 11) shows up as 11, 11 when both are drawn.
GeomPrimitive Prim(std::vector<uint8_t> materials, uint32_t indexCount, uint32_t flags = 0)
{
    GeomPrimitive primitive;
    primitive.materials = std::move(materials);
    primitive.indexCount = indexCount;
    primitive.vertexCount = 3;
    primitive.flags = flags;
    return primitive;
}

// The counts split the primitives, in order, into three consecutive groups, so they must add up to
// the number of primitives. With {2, 1, 1} the first two belong to group one, the next to group
// two and the last to group three.
GeomLOD Lod(uint32_t index, std::array<uint16_t, 3> counts, std::vector<GeomPrimitive> primitives,
            uint32_t flags = 0)
{
    GeomLOD lod;
    lod.index = index;
    lod.counts = counts;
    lod.primitives = std::move(primitives);
    lod.flags = flags;
    FitBuffers(lod);
    return lod;
}

// Materials 0-3 plain, 4 kept out of shadow passes, 5 drawn in the pre-pass.
Geometry Model(std::vector<GeomLOD> lods, uint32_t morphs = 0)
{
    Geometry geometry;
    geometry.sphere = {0.0f, 0.0f, 0.0f, 1.0f};
    geometry.morphCount = morphs;
    for (uint32_t i = 0; i < 6; ++i) {
        MaterialDesc material;
        material.key = 0xA0 + i;
        if (i == kMaterialNoShadowPass)
            material.secondFlags = GO3dObjImp::kMaterialRuntimeInfo;
        if (i == kMaterialPrePass)
            material.flags = GO3dObjImp::kMaterialPrePass;
        // Material 3 gets the same name as material 2, 0x3A72, while the others get 0x3A70 plus
        // their index. The second value, the index, stays distinct.
        geometry.materialNames.push_back({0x3A70 + (i == 3 ? 2 : i), i});
        geometry.materials.push_back(MaterialChunk(material));
    }
    geometry.lods = std::move(lods);
    return geometry;
}

// LOD 0: groups A {10, 11 (two sub-meshes)}, B {12}, C {13, transparent};
// LODs 1 and 2 one primitive each.
Geometry Grouped()
{
    // LOD 0 alone asks for lights. The index counts 10 to 13, 20 and 30 differ between primitives,
    // so a list of drawn counts tells both the LOD and the group.
    return Model({Lod(0, {2, 1, 1},
                      {Prim({0}, 10), Prim({1, 2}, 11), Prim({0}, 12), Prim({0}, 13, RZGeomPrimitive::kFlagTransparent)},
                      RZGeomLOD::kFlagLights),
                  Lod(1, {1, 0, 0}, {Prim({0}, 20)}), Lod(2, {1, 0, 0}, {Prim({0}, 30)})});
}

// The tip sits 2 above the root, and its inverse bind moves 3 down, so anything bound to it ends
// up at 2 - 3 = -1 in y. The root gives 0 - 1 = -1. Several tests below rely on these numbers.
std::vector<HierarchyNode> TwoBones()
{
    HierarchyNode root;
    root.nameCRC = 0xB0;
    root.inverseBind = TranslationMatrix(0, -1, 0);
    HierarchyNode tip;
    tip.nameCRC = 0xB1;
    tip.parent = 0;
    tip.local = TranslationMatrix(0, 2, 0);
    tip.inverseBind = TranslationMatrix(0, -3, 0);
    return {root, tip};
}

class GO3dObjRenderTest : public GO3dObjRenderTestBase {
protected:
    void Render(GO3dObj* object, float opacity, unsigned passFlags, unsigned lod = 0,
                GO3dObjRenderPaths_e path = GO3DOBJ_RENDER_NORMAL)
    {
        object->Render(lod, &mCamera, opacity, passFlags, path);
    }

    GRCamera mCamera;
};

// The first group is drawn by the opaque pass while the object is fully opaque and moves to the
// transparent pass once it is faded, whichever of the two opacities is below 1. At opacity 0 it
// drops out, while the third group is still drawn. Group two, index count 12, appears in none of
// the cases.
TEST_F(GO3dObjRenderTest, EachPassDrawsItsGroupsByOpacity)
{
    struct Case {
        const char* name;
        float opacity;
        float objectOpacity;
        unsigned pass;
        std::vector<uint32_t> drawn;
    };
    const Case cases[] = {
        {"opaque object, opaque pass: first group", 1.0f, 1.0f, kOpaque, {10, 11, 11}},
        {"opaque object, transparent pass: third group", 1.0f, 1.0f, kTransparent, {13}},
        {"faded object, opaque pass: nothing", 0.5f, 1.0f, kOpaque, {}},
        {"faded object, transparent pass: first and third", 0.5f, 1.0f, kTransparent, {10, 11, 11, 13}},
        {"faded by its own opacity", 1.0f, 0.5f, kTransparent, {10, 11, 11, 13}},
        {"invisible object: third group only", 0.0f, 1.0f, kTransparent, {13}},
        {"both passes at once", 1.0f, 1.0f, kOpaque | kTransparent, {10, 11, 11, 13}},
    };
    GO3dObj* object = Object(LoadedModel(kModel, Grouped()));
    for (const Case& c : cases) {
        mDraws.clear();
        // Set for each case, because the object is shared and the fifth case would otherwise leave
        // its 0.5 behind for the ones after it.
        object->opacity = c.objectOpacity;
        Render(object, c.opacity, c.pass);
        EXPECT_EQ(Drawn(), c.drawn) << c.name;
    }
}

// The conditions are broken one at a time on the same object, and each is repaired before the
// next, so an empty draw list can be put down to the one named in the message.
TEST_F(GO3dObjRenderTest, NothingIsDrawnUntilTheObjectAndItsModelAreReady)
{
    const Geometry geometry = Grouped();
    GO3dObj* object = Object(LoadedModel(kModel, geometry));
    object->flags &= ~GOGameObj::kFlagInRange;
    Render(object, 1.0f, kOpaque);
    EXPECT_TRUE(mDraws.empty()) << "not fully active";

    // Restores the active bits along with setting the killed one, so being killed is the sole
    // reason left for drawing nothing.
    object->flags |= GOGameObj::kFlagsFullyActive | GOGameObj::kFlagKilled;
    Render(object, 1.0f, kOpaque);
    EXPECT_TRUE(mDraws.empty()) << "killed";

    object->flags &= ~GOGameObj::kFlagKilled;
    // The opaque bit is set as well, so the pass would draw the first group if the object had its
    // shadow switched on.
    Render(object, 1.0f, GO3dObjImp::kPassShadowCaster | kOpaque);
    EXPECT_TRUE(mDraws.empty()) << "shadow pass without a shadow";

    object->sourceInfo->geomInfos[0].geometry->ClearFlags(RZResource::kFlagLoaded);
    Render(object, 1.0f, kOpaque);
    EXPECT_TRUE(mDraws.empty()) << "model not loaded";
}

// The parent has three LODs and the child two, so the last one means index 2 for the parent (30)
// but index 1 for the child (41). Handing the parent's resolved index 2 down would ask the child
// for a LOD it does not have.
TEST_F(GO3dObjRenderTest, LastLodIsDrawnForLod15AndChildrenGet15Too)
{
    GO3dObj* parent = Object(LoadedModel(kModel, Grouped()));
    GO3dObj* child = Object(LoadedModel(kModel + 1, Model({Lod(0, {1, 0, 0}, {Prim({0}, 40)}),
                                                         Lod(1, {1, 0, 0}, {Prim({0}, 41)})})));
    parent->AddGOChild(child);
    Render(parent, 1.0f, kOpaque, GO3dObjImp::kLastLod);
    EXPECT_EQ(Drawn(), (std::vector<uint32_t>{30}));

    mDraws.clear();
    // The first render leaves the child out; children are drawn when the pass carries this flag.
    Render(parent, 1.0f, kOpaque | GO3dObjImp::kPass3dObjChildren, GO3dObjImp::kLastLod);
    EXPECT_EQ(Drawn(), (std::vector<uint32_t>{30, 41}));
}

// Each case is a model with a single primitive, so the length of the drawn list tells how many of
// its sub-meshes got through. Where the primitive has two materials, the flagged one comes first
// and a plain one second, and a single 50 means the plain one still drew.
TEST_F(GO3dObjRenderTest, SubMeshesAreLeftOutByTheirMaterialPrimitiveAndModel)
{
    constexpr uint32_t kShadowPass = GO3dObjImp::kPassShadowCaster | kOpaque;
    struct Case {
        const char* name;
        GeomPrimitive primitive;
        std::array<uint16_t, 3> groups;
        unsigned pass;
        float opacity;
        bool skeleton;
        std::vector<uint32_t> drawn;
    };
    // One palette entry without skinning ties the whole primitive to bone 1, while the next one,
    // with two entries and skinning on, blends between bones. Both need a skeleton to draw, though
    // for different reasons: a bone's matrix for one, skin matrices for the other.
    GeomPrimitive onBone = Prim({0}, 50);
    onBone.palette = {1};
    GeomPrimitive skinned = Prim({0}, 50);
    skinned.palette = {0, 1};
    skinned.skinning = 1;
    const Case cases[] = {
        {"flagged material in an opaque pass", Prim({kMaterialNoShadowPass, 0}, 50), {1, 0, 0}, kOpaque, 1, false,
         {50, 50}},
        {"flagged material in a shadow pass", Prim({kMaterialNoShadowPass, 0}, 50), {1, 0, 0}, kShadowPass, 1, false,
         {50}},
        {"flagged material in pass 0x4000", Prim({kMaterialNoShadowPass, 0}, 50), {1, 0, 0}, kOpaque | 0x4000, 1,
         false, {50}},
        {"flagged material in pass 0x8000", Prim({kMaterialNoShadowPass, 0}, 50), {1, 0, 0}, kOpaque | 0x8000, 1,
         false, {50}},
        {"transparent primitive in an opaque pass", Prim({0}, 50, RZGeomPrimitive::kFlagTransparent), {1, 0, 0},
         kOpaque, 1, false, {}},
        {"transparent primitive in a transparent pass", Prim({0}, 50, RZGeomPrimitive::kFlagTransparent), {1, 0, 0},
         kTransparent, 0.5f, false, {50}},
        {"opaque-pass primitive, opaque object, transparent pass",
         Prim({0}, 50, RZGeomPrimitive::kFlagOpaquePassOnly), {0, 0, 1}, kTransparent, 1, false, {}},
        {"opaque-pass primitive, faded object, transparent pass",
         Prim({0}, 50, RZGeomPrimitive::kFlagOpaquePassOnly), {0, 0, 1}, kTransparent, 0.5f, false, {50}},
        {"one-bone primitive without a skeleton", onBone, {1, 0, 0}, kOpaque, 1, false, {}},
        {"one-bone primitive with a skeleton", onBone, {1, 0, 0}, kOpaque, 1, true, {50}},
        {"skinned primitive without skin matrices", skinned, {1, 0, 0}, kOpaque, 1, false, {}},
        {"skinned primitive with skin matrices", skinned, {1, 0, 0}, kOpaque, 1, true, {50}},
        {"second group never", Prim({0}, 50), {0, 1, 0}, kOpaque | kTransparent, 0.5f, false, {}},
    };
    uint32_t name = kModel;
    for (const Case& c : cases) {
        mDraws.clear();
        // Names run on from case to case, since the models and skeletons of earlier cases stay
        // loaded for the rest of the test. The skeleton uses the value before the increment on the
        // next line, which does not matter as long as it is new.
        RZHierarchy* skeleton = c.skeleton ? LoadedSkeleton(kSkeleton + name, TwoBones()) : nullptr;
        GO3dObj* object = Object(LoadedModel(++name, Model({Lod(0, c.groups, {c.primitive})})), skeleton);
        // Switched on for every case, because a shadow pass over an object without a shadow draws
        // nothing at all and would hide the material check.
        object->sourceInfo->shadowParams.flags = GOShadowSourceParams::kFlagOn;
        Render(object, c.opacity, c.pass);
        EXPECT_EQ(Drawn(), c.drawn) << c.name;
    }
}

// Materials 1 and 2 belong to the two sub-meshes of primitive 11, so the count alone cannot say
// which one was left out; the material pointer does.
TEST_F(GO3dObjRenderTest, ADisabledMaterialIsLeftOutWhileTheOtherSubMeshesDraw)
{
    RZGeometry* model = LoadedModel(kModel, Grouped());
    GO3dObj* object = Object(model);
    GeomMaterialInfo* info = object->GetMaterialInfo(2, 0, false);
    ASSERT_NE(info, nullptr);
    info->enabled = 0;
    Render(object, 1.0f, kOpaque);
    ASSERT_EQ(Drawn(), (std::vector<uint32_t>{10, 11}));
    EXPECT_EQ(mDraws[1].material, Material(model, 1));

    mDraws.clear();
    info->enabled = 1;
    // The swap is set on material 1's info and names material 3 by index. The second sub-mesh,
    // with material 2, must not be touched by it.
    object->GetMaterialInfo(1, 0, false)->swapIndex = 3;
    Render(object, 1.0f, kOpaque);
    ASSERT_EQ(Drawn(), (std::vector<uint32_t>{10, 11, 11}));
    EXPECT_EQ(mDraws[1].material, Material(model, 3)) << "the swapped material draws in its place";
    EXPECT_EQ(mDraws[2].material, Material(model, 2));
}

// In the case table above, the same primitive draws both sub-meshes when no info has been
// requested. Here the info is requested before the first draw, and the flagged sub-mesh stays out
// until its enabled field is set to 1.
TEST_F(GO3dObjRenderTest, AMaterialNeedingARuntimeInfoStartsDisabled)
{
    GO3dObj* object = Object(LoadedModel(kModel, Model({Lod(0, {1, 0, 0}, {Prim({kMaterialNoShadowPass, 0}, 50)})})));
    ASSERT_NE(object->GetMaterialInfo(kMaterialNoShadowPass, 0, false), nullptr);
    Render(object, 1.0f, kOpaque);
    EXPECT_EQ(Drawn(), (std::vector<uint32_t>{50}));

    object->GetMaterialInfo(kMaterialNoShadowPass, 0, false)->enabled = 1;
    mDraws.clear();
    Render(object, 1.0f, kOpaque);
    EXPECT_EQ(Drawn(), (std::vector<uint32_t>{50, 50}));
}

TEST_F(GO3dObjRenderTest, ARunningMaterialAnimationsValuesReachItsDraws)
{
    GO3dObj* object = Object(LoadedModel(kModel, Grouped()));
    // The value 1 << 16 reaches material 1, as the player compared below shows, whereas
    // MaterialAnimStop takes the plain index 1.
    object->MaterialAnimPlay(1 << 16, 0, kNoGameObjHandle, nullptr, 0);
    Render(object, 1.0f, kOpaque);
    ASSERT_EQ(Drawn(), (std::vector<uint32_t>{10, 11, 11}));
    // Compared by address: the draw has to receive the player's own values, and draws with other
    // materials have to receive null, even the second sub-mesh of the same primitive.
    const ANMaterialAnimResult* values = &object->GetMaterialInfo(1, 0, false)->animPlayer->GetValues();
    EXPECT_EQ(mDraws[0].animResult, nullptr);
    EXPECT_EQ(mDraws[1].animResult, values);
    EXPECT_EQ(mDraws[2].animResult, nullptr);

    object->MaterialAnimStop(1, 0);
    mDraws.clear();
    Render(object, 1.0f, kOpaque);
    EXPECT_EQ(mDraws[1].animResult, nullptr) << "a stopped player hands over nothing";
}

// The halo colour is packed with haloColor[0] in the top byte and 0xFF in the lowest, so 0x10,
// 0x20, 0x30 becomes 0x102030FF. The halo blend flag adds 8 to the blend value, 3 becoming 11, on
// the halo path; the fixed path is given the same flag and stays at 3.
TEST_F(GO3dObjRenderTest, RenderPathsSetModeColourAndBlend)
{
    struct Case {
        GO3dObjRenderPaths_e path;
        uint8_t haloFlags;
        CM3DSMaterialContexts_e context;
        uint32_t colour;
        uint32_t blend;
    };
    const Case cases[] = {
        {GO3DOBJ_RENDER_NORMAL, 0, CM_MATERIAL_CONTEXT_NORMAL, 0, 0},
        {GO3DOBJ_RENDER_HALO_COLOR, 0, CM_MATERIAL_CONTEXT_FLAT_COLOR, 0x102030FF, 3},
        {GO3DOBJ_RENDER_HALO_COLOR, GO3dObjBC::kHaloBlend, CM_MATERIAL_CONTEXT_FLAT_COLOR, 0x102030FF, 11},
        {GO3DOBJ_RENDER_PLAIN_COLOR, 0, CM_MATERIAL_CONTEXT_FLAT_COLOR, 0xFF, 3},
        {GO3DOBJ_RENDER_FIXED, GO3dObjBC::kHaloBlend, CM_MATERIAL_CONTEXT_FLAT_COLOR, 0xFFFFFFFF, 3},
    };
    GO3dObj* object = Object(LoadedModel(kModel, Grouped()));
    object->haloColor[0] = 0x10;
    object->haloColor[1] = 0x20;
    object->haloColor[2] = 0x30;
    for (const Case& c : cases) {
        mDraws.clear();
        // Cleared with the draws, so the size checked below counts the selections of this one
        // render.
        mLightMasks.clear();
        object->haloFlags = c.haloFlags;
        Render(object, 1.0f, kOpaque, 0, c.path);
        ASSERT_EQ(mDraws.size(), 3u) << c.path;
        EXPECT_EQ(mDraws[0].context, c.context) << c.path;
        EXPECT_EQ(mDraws[0].colour, c.colour) << c.path;
        EXPECT_EQ(mDraws[0].blend, c.blend) << c.path;
        EXPECT_EQ(mLightMasks.size(), c.path == GO3DOBJ_RENDER_NORMAL ? 1u : 0u) << "lights on the normal path only";
        EXPECT_EQ(mDraws[0].lights != nullptr, c.path == GO3DOBJ_RENDER_NORMAL);
    }
}

// LOD 0 carries the lights flag and LOD 1 does not. The first render makes three draws but one
// selection, so lights are chosen per render and not per sub-mesh; the draw at index 3 is the
// single one of LOD 1.
TEST_F(GO3dObjRenderTest, LightsAreSelectedOnlyForLodsThatAskWithTheObjectsMask)
{
    GO3dObj* object = Object(LoadedModel(kModel, Grouped()));
    object->lightEffectMask = 0x6;
    Render(object, 1.0f, kOpaque, 0);
    Render(object, 1.0f, kOpaque, 1);
    EXPECT_EQ(mLightMasks, (std::vector<uint32_t>{0x6}));
    ASSERT_EQ(mDraws.size(), 4u);
    EXPECT_NE(mDraws[0].lights, nullptr);
    EXPECT_EQ(mDraws[3].lights, nullptr);
}

// At half opacity the transparent pass covers groups one and three, which hold 60 and 62. Both go
// through depth-only first and then both are drawn again normally, rather than each primitive
// being finished in turn. Primitive 61 is in the second group and stays out.
TEST_F(GO3dObjRenderTest, TransparentPassesDrawPrePassPrimitivesDepthOnlyFirst)
{
    RZGeometry* model = LoadedModel(
        kModel, Model({Lod(0, {1, 1, 1}, {Prim({kMaterialPrePass}, 60), Prim({0}, 61), Prim({kMaterialPrePass}, 62)})}));
    GO3dObj* object = Object(model);
    Render(object, 0.5f, kTransparent);
    ASSERT_EQ(Drawn(), (std::vector<uint32_t>{60, 62, 60, 62}));
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_TRUE(mDraws[i].depthOnly);
        EXPECT_EQ(mDraws[i].blend, 5u);
        EXPECT_EQ(mDraws[i].colour, 0xFFFFFFFFu);
        EXPECT_EQ(mDraws[i].context, CM_MATERIAL_CONTEXT_FLAT_COLOR);
    }
    EXPECT_FALSE(mDraws[2].depthOnly);
    EXPECT_EQ(mDraws[2].blend, 0u);
    EXPECT_EQ(mDraws[2].context, CM_MATERIAL_CONTEXT_NORMAL) << "mode and blend restored";

    mDraws.clear();
    // Off the normal path the same two primitives are drawn once each, since the flat colour path
    // skips the depth-only round.
    Render(object, 0.5f, kTransparent, 0, GO3DOBJ_RENDER_FIXED);
    EXPECT_EQ(Drawn(), (std::vector<uint32_t>{60, 62})) << "no pre-pass off the normal path";
}

// The draws recorded are 0 and 1 from the object, 2 from the instance in the same frame, and 3
// from the instance in the next one. The palettes hold their translation in the last column, so
// m[1][3] is the y offset, whereas BUMatrix keeps it in row 3.
TEST_F(GO3dObjRenderTest, SkinMatricesAreInverseBindTimesBoneOnceAFrameAndSharedWithInstances)
{
    GeomPrimitive skinned = Prim({0}, 70);
    skinned.palette = {0, 1};
    skinned.skinning = 1;
    GO3dObj* object = Object(LoadedModel(kModel, Model({Lod(0, {1, 0, 0}, {skinned})})),
                             LoadedSkeleton(kSkeleton, TwoBones()));
    Render(object, 1.0f, kOpaque);
    ASSERT_EQ(mDraws.size(), 1u);
    ASSERT_EQ(mDraws[0].palette, reinterpret_cast<const nn::math::MTX34*>(object->GetSkinMatrices()));
    // Root: model at the origin, inverse bind -1 in y; tip: model +2, inverse bind -3.
    const float expected[2][3][4] = {{{1, 0, 0, 0}, {0, 1, 0, -1}, {0, 0, 1, 0}},
                                     {{1, 0, 0, 0}, {0, 1, 0, -1}, {0, 0, 1, 0}}};
    for (unsigned b = 0; b < 2; ++b)
        for (unsigned r = 0; r < 3; ++r)
            for (unsigned c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(mDraws[0].palette[b].m[r][c], expected[b][r][c]) << b << r << c;

    // A pose change shows only in the next frame, whatever draws meanwhile.
    object->sourceInfo->frames[1].mWorld.SetRow(3, BUVector3(0, 5, 0));
    GO3dObj* instance = Instance(object);
    Render(object, 1.0f, kOpaque);
    Render(instance, 1.0f, kOpaque);
    // Has to be read before the next frame's render, since the palette is the object's live memory
    // and not a copy.
    EXPECT_FLOAT_EQ(mDraws[2].palette[1].m[1][3], -1.0f);
    EXPECT_EQ(mDraws[2].palette, mDraws[0].palette) << "the instance draws with its source's matrices";
    ++mFrame;
    // The source is not drawn in this frame, so it is the instance's render that brings the shared
    // matrices up to date.
    Render(instance, 1.0f, kOpaque);
    EXPECT_FLOAT_EQ(mDraws[3].palette[1].m[1][3], 2.0f);
}

// With one bone and no skinning, the bone goes into the draw's world matrix and no palette is
// handed over. The object's own 10 in x is kept, and y comes from the bone: 2 - 3 = -1.
TEST_F(GO3dObjRenderTest, ARigidPrimitiveOnABoneDrawsAtThatBone)
{
    GeomPrimitive onBone = Prim({0}, 70);
    onBone.palette = {1};
    GO3dObj* object = Object(LoadedModel(kModel, Model({Lod(0, {1, 0, 0}, {onBone})})),
                             LoadedSkeleton(kSkeleton, TwoBones()));
    object->worldMatrix.SetRow(3, BUVector3(10, 0, 0));
    Render(object, 1.0f, kOpaque);
    ASSERT_EQ(mDraws.size(), 1u);
    EXPECT_EQ(mDraws[0].palette, nullptr);
    const BUVector3 position = mDraws[0].world.GetRow(3);
    EXPECT_FLOAT_EQ(position.x, 10.0f);
    EXPECT_FLOAT_EQ(position.y, -1.0f) << "tip at +2 in model space, inverse bind -3";
}

TEST_F(GO3dObjRenderTest, AnInstanceWaitsUntilItHasSeenItsSourcesChange)
{
    RZGeometry* model = LoadedModel(kModel, Grouped());
    GO3dObj* source = Object(model);
    GO3dObj* instance = Instance(source);
    Render(instance, 1.0f, kOpaque);
    EXPECT_EQ(mDraws.size(), 3u);

    // Allocates the same model again. That alone counts as a change of the slot, so the instance
    // draws nothing until it looks again, even though the geometry is identical.
    ASSERT_TRUE(source->AllocateGeometryHierarchy(model, GO3dObj::kKeepHierarchy, 0));
    mDraws.clear();
    Render(instance, 1.0f, kOpaque);
    EXPECT_TRUE(mDraws.empty()) << "the slot changed since the instance looked";
    instance->GeometriesLoaded();
    Render(instance, 1.0f, kOpaque);
    EXPECT_EQ(mDraws.size(), 3u);
}

// There is one draw request per primitive, and the instances travel along as a chain of matrices
// rather than as draws of their own. The master's own place, x = 1, appears in none of the chain's
// matrices.
TEST_F(GO3dObjRenderTest, AMasterDrawsTheInstancesGatheredForTheLodAtTheirOwnPlaces)
{
    GeomPrimitive onBone = Prim({0}, 70);
    onBone.palette = {1};
    GO3dObj* master = Object(LoadedModel(kModel, Model({Lod(0, {2, 0, 0}, {Prim({0}, 10), onBone})})),
                             LoadedSkeleton(kSkeleton, TwoBones()));
    GO3dObj* first = Instance(master);
    GO3dObj* second = Instance(master);
    master->worldMatrix.SetRow(3, BUVector3(1, 0, 0));
    first->worldMatrix.SetRow(3, BUVector3(-3, 0, 0));
    second->worldMatrix.SetRow(3, BUVector3(0, 0, 7));
    // The instances are never rendered themselves here, so their matrices for LOD 0 are updated by
    // hand, after they have been placed.
    first->UpdateFaceCamMtx(&mCamera, 0);
    second->UpdateFaceCamMtx(&mCamera, 0);
    // Links the list by hand as second, then first; the matrices in the chain are expected in that
    // same order.
    master->instancing.lists[0] = second;
    second->instancing.nextInstance = first;

    struct Case {
        unsigned pass;
        uint32_t renderFlags;
    };
    // The pass bit 0x40000 makes the request say that just the instances are to be rendered. The
    // chain itself must be the same with and without it.
    for (const Case& c : {Case{kOpaque, 0u}, Case{0x40000u | kOpaque, GRRender3dObjParams::kRenderInstancesOnly}}) {
        mDraws.clear();
        // Starts a new frame, so the second case cannot lean on per-frame work left by the first.
        ++mFrame;
        Render(master, 1.0f, c.pass);
        ASSERT_EQ(mDraws.size(), 2u) << c.pass;
        for (const RecordedDraw& draw : mDraws) {
            EXPECT_EQ(draw.renderFlags, c.renderFlags) << c.pass;
            ASSERT_EQ(draw.instanceWorlds.size(), 2u) << c.pass;
        }
        // The plain primitive at each instance; the one on the bone at that
        // bone of each instance (tip at +2 in model space, inverse bind -3).
        const BUVector3 expected[2][2] = {{{0, 0, 7}, {-3, 0, 0}}, {{0, -1, 7}, {-3, -1, 0}}};
        // The first index is the draw, the second the place in the instance list.
        for (unsigned d = 0; d < 2; ++d)
            for (unsigned i = 0; i < 2; ++i) {
                const BUVector3 at = mDraws[d].instanceWorlds[i].GetRow(3);
                EXPECT_FLOAT_EQ(at.x, expected[d][i].x) << c.pass << d << i;
                EXPECT_FLOAT_EQ(at.y, expected[d][i].y) << c.pass << d << i;
                EXPECT_FLOAT_EQ(at.z, expected[d][i].z) << c.pass << d << i;
            }
    }

    // Without gathered instances the master draws alone.
    master->instancing.lists[0] = nullptr;
    mDraws.clear();
    Render(master, 1.0f, kOpaque);
    ASSERT_EQ(mDraws.size(), 2u);
    EXPECT_TRUE(mDraws[0].instanceWorlds.empty());
}

TEST_F(GO3dObjRenderTest, FaceCameraMatricesFollowTheCameraOncePerFrameAndLod)
{
    RZGeometry* model = LoadedModel(
        kModel, Model({Lod(0, {1, 0, 0}, {Prim({0}, 80)}, 0x700000), Lod(1, {1, 0, 0}, {Prim({0}, 81)})}));
    // Read back from the loaded LOD, so the expected matrix is computed with the same flags the
    // renderer sees.
    const uint32_t mode = model->GetLOD(0)->muiFlags;
    GO3dObj* object = Object(model);
    object->worldMatrix.SetRow(3, BUVector3(0, 0, 5));
    mCamera.mWorld.SetIdentity();
    mCamera.mWorld.SetRow(3, BUVector3(0, 0, -5));
    Render(object, 1.0f, kOpaque, 0);
    Render(object, 1.0f, kOpaque, 1);
    ASSERT_EQ(mDraws.size(), 2u);
    BUMatrix facing;
    object->worldMatrix.GetFaceCameraMat(facing, mCamera.mWorld, nullptr, mode);
    EXPECT_TRUE(mDraws[0].world.IsIdentical(facing, 1e-5f));
    EXPECT_TRUE(mDraws[1].world.IsIdentical(object->worldMatrix, 1e-5f)) << "LOD 1 does not face the camera";

    // The camera turns without a new frame, so the draw at index 2 must still use the matrix from
    // the first render.
    mCamera.mWorld.SetYawPitchRoll(0.7f, 0.0f, 0.0f);
    Render(object, 1.0f, kOpaque, 0);
    EXPECT_TRUE(mDraws[2].world.IsIdentical(facing, 1e-5f)) << "kept for the frame";
    ++mFrame;
    Render(object, 1.0f, kOpaque, 0);
    BUMatrix turned;
    object->worldMatrix.GetFaceCameraMat(turned, mCamera.mWorld, nullptr, mode);
    EXPECT_TRUE(mDraws[3].world.IsIdentical(turned, 1e-5f));
    // Guards the checks above: if turning the camera made no difference to the matrix, keeping it
    // and recomputing it would look the same.
    EXPECT_FALSE(turned.IsIdentical(facing, 1e-3f));
}

TEST_F(GO3dObjRenderTest, DomesStayCentredOnTheCamera)
{
    GO3dObj* object = Object(LoadedModel(kModel, Grouped()));
    object->flags3d |= GO3dObjBC::kFlags3dDome;
    Render(object, 1.0f, kOpaque);
    ASSERT_FALSE(mDraws.empty());
    EXPECT_EQ(mDraws[0].locToWorldFlags, GO3dObjLocToWrldMatParams::kFlagCameraCentred);
}

// Primitives 1 and 2 both start with material 2, and the search returns the first of them, index
// 1, with its vertex count of 7. Primitive 0 uses material 1 and has no soft-body offset, so
// looking for that material gives -1.
TEST_F(GO3dObjRenderTest, SoftBodyPrimitivesAreFoundByTheirFirstMaterial)
{
    Geometry geometry = Model({Lod(0, {3, 0, 0}, {Prim({1}, 90), Prim({2}, 91), Prim({2}, 92)})});
    MaterialDesc dynamic;
    dynamic.key = 0xD0;
    dynamic.flags = GO3dObjImp::kMaterialDynamicMesh;
    // Replaces the plain material 2 with one flagged as a dynamic mesh, before the model is
    // loaded.
    geometry.materials[2] = MaterialChunk(dynamic);
    geometry.lods[0].primitives[1].softBodyOffset = 0;
    geometry.lods[0].primitives[1].vertexCount = 7;
    geometry.lods[0].primitives[2].softBodyOffset = 0;
    geometry.lods[0].withSoftBodyData = true;
    geometry.lods[0].softBodyData = Bytes(16, 0);
    GO3dObj* object = Object(LoadedModel(kModel, geometry));
    unsigned vertices = 0;
    EXPECT_EQ(object->FindPrimInfoFromMaterialID(2, vertices, 0), 1);
    EXPECT_EQ(vertices, 7u);
    EXPECT_EQ(object->FindPrimInfoFromMaterialID(1, vertices, 0), -1) << "no soft-body data";
    EXPECT_EQ(object->FindPrimInfoFromMaterialID(2, vertices, 1), -1) << "no such slot";
}

// Two morph targets over sparse runs: the first primitive (3 vertices) has
// both, the second none, the third (2 vertices) a stream whose runs pass
// its vertices and then claim more data than there is.
Geometry Morphed()
{
    ChunkWriter data(0);
    // A primitive's stream starts with one byte offset per morph target, counted from the start of
    // the morph data. Target 0 is at 8, right after these two words; its run takes 8 bytes of
    // header, 24 of deltas and 4 of end mark, which puts target 1 at 44.
    data.U32(8).U32(44);
    // A run is its first vertex, its vertex count and three floats per vertex; 0xFFFFFFFF ends the
    // list. This one covers vertices 1 and 2, and the next line's two runs cover vertices 0 and 2.
    data.U32(1).U32(2).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6).U32(0xFFFFFFFFu);
    data.U32(0).U32(1).F32(10).F32(20).F32(30).U32(2).U32(1).F32(100).F32(200).F32(300).U32(0xFFFFFFFFu);
    // The third primitive's stream begins at byte 88, hence its morphOffset below. Its target 0 is
    // at 96, directly after these words, and 0xFFFFFFFF in place of the second offset means it has
    // no target 1.
    data.U32(96).U32(0xFFFFFFFFu);
    // Covers vertices 1 to 3 of a primitive that has two, so just vertex 1 may be taken from it.
    // The run after it starts at vertex 5, wholly outside.
    data.U32(1).U32(3).F32(7).F32(8).F32(9).F32(1).F32(1).F32(1).F32(1).F32(1).F32(1);
    data.U32(5).U32(1).F32(9).F32(9).F32(9);
    // Claims a million vertices with one float behind it.
    data.U32(0).U32(1000000).F32(9).U32(0xFFFFFFFFu);
    GeomPrimitive first = Prim({0}, 100);
    first.morphOffset = 0;
    GeomPrimitive plain = Prim({0}, 101);
    plain.vertexCount = 5;
    GeomPrimitive last = Prim({0}, 102);
    last.vertexCount = 2;
    last.morphOffset = 88;
    GeomLOD lod = Lod(0, {3, 0, 0}, {first, plain, last});
    lod.withMorphData = true;
    lod.morphData = data.Payload();
    return Model({lod, Lod(1, {1, 0, 0}, {Prim({0}, 110)})}, 2);
}

TEST_F(GO3dObjRenderTest, MorphDeltasAddWeightedSparseRunsClampedToThePrimitive)
{
    GO3dObj* object = Object(LoadedModel(kModel, Morphed()));
    float* weights = object->sourceInfo->geomInfos[0].morphWeights;
    weights[0] = 0.5f;
    weights[1] = 2.0f;
    Render(object, 1.0f, kOpaque);
    ASSERT_EQ(mDraws.size(), 3u);
    ASSERT_EQ(mFrameAllocs, 1u);
    const float* block = reinterpret_cast<const float*>(mBlocks.back().get());
    EXPECT_EQ(mDraws[0].secondStream, block);
    EXPECT_EQ(mDraws[1].secondStream, nullptr) << "no morph data";
    // 3 vertices take (36 + 31) & ~31 = 64 bytes: the third primitive follows.
    EXPECT_EQ(mDraws[2].secondStream, block + 16);
    // With weights 0.5 and 2, vertex 0 gets 2 * 10 = 20 in x from target 1 alone, and vertex 1
    // gets 0.5 * 1 from target 0 alone. Vertex 2 is in both: 0.5 * 4 + 2 * 100 = 202.
    const float first[9] = {20, 40, 60, 0.5f, 1, 1.5f, 202, 402.5f, 603};
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(block[i], first[i]) << i;
    // The runs past the second vertex and the oversized one change nothing.
    const float last[8] = {0, 0, 0, 3.5f, 4, 4.5f, 0, 0};
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(block[16 + i], last[i]) << i;
}

TEST_F(GO3dObjRenderTest, MorphBlocksAreTakenOnceAFramePerLodAndSharedWithInstances)
{
    GO3dObj* object = Object(LoadedModel(kModel, Morphed()));
    float* weights = object->sourceInfo->geomInfos[0].morphWeights;
    weights[0] = 1.0f;
    GO3dObj* instance = Instance(object);
    Render(object, 1.0f, kOpaque);
    // Draws nothing, as the object is opaque and the model has no third group, so the instance's
    // first draw is at index 3.
    Render(object, 1.0f, kTransparent);
    Render(instance, 1.0f, kOpaque);
    EXPECT_EQ(mFrameAllocs, 1u);
    EXPECT_EQ(mDraws[3].secondStream, mDraws[0].secondStream) << "the instance draws its source's deltas";
    Render(object, 1.0f, kOpaque, 1);
    EXPECT_EQ(mFrameAllocs, 1u) << "a LOD without morphs takes no block";

    ++mFrame;
    weights[0] = 0.0f;
    weights[1] = 1.0f;
    mDraws.clear();
    // The weights were changed on the source and the instance is the first to draw in the new
    // frame, so its render takes the new block and fills it from the source's weights.
    Render(instance, 1.0f, kOpaque);
    ASSERT_EQ(mFrameAllocs, 2u);
    const float* block = static_cast<const float*>(mDraws[0].secondStream);
    // Float 3 is the x of vertex 1, which target 0 alone moves, and float 0 is the x of vertex 0,
    // which target 1 alone moves.
    EXPECT_FLOAT_EQ(block[3], 0.0f) << "a zero weight adds nothing";
    EXPECT_FLOAT_EQ(block[0], 10.0f);
}

} // namespace

} // namespace GO3dObjRenderTest_cpp
