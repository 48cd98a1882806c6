// Writes the sample ROMs from the same package writer the tests use: the
// sample game a player boots, the sample street (the first subsystems'
// demo content) and the hero's fixture levels.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BaseUtils/BUCRC.h"
#include "SampleApartmentHub.h"
#include "SampleBossArenaCatBurglar.h"
#include "SampleBossArenaDestroyer.h"
#include "SampleBossArenaDestroyer3.h"
#include "SampleBossArenaExo.h"
#include "SampleBossArenaGnawer.h"
#include "SampleBossArenaHunter.h"
#include "SampleBossArenaRobot.h"
#include "SampleBossArenaPiranha.h"
#include "SampleBossArenaSaurian.h"
#include "SampleBossArenaSkink.h"
#include "SampleBossArenaStingtail.h"
#include "SampleBossArenaTusker.h"
#include "SampleCollisionMap.h"
#include "SampleEffects.h"
#include "SampleFightCourse.h"
#include "SampleGame.h"
#include "SampleHeroCourse4.h"
#include "SampleHeroCourse5.h"
#include "SampleHeroCourse6.h"
#include "SampleHeroLevel.h"
#include "SampleHeroMachinery.h"
#include "SamplePhysicsObjects.h"
#include "SampleSounds.h"
#include "SampleStatue.h"
#include "SampleStreet.h"
#include "SampleView.h"
#include "support/writer/AnimWriter.h"
#include "support/writer/AudioOcclusionMapWriter.h"
#include "support/writer/EnvironmentWriter.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/MaterialWriter.h"
#include "support/writer/ModelWriter.h"
#include "support/writer/NavMeshWriter.h"
#include "support/writer/OctreeWriter.h"
#include "support/writer/PackageWriter.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace {

using namespace romwriter;

constexpr uint32_t kMainIndex = 1;
constexpr uint32_t kBootIndex = 7;
constexpr uint32_t kLanguageEnglish = 1;
constexpr uint32_t kResourceTypeResourcesList = 28;
constexpr uint32_t kResourceTypeHeightMap = 35;
constexpr uint32_t kHeightMapSide = 8;
constexpr uint32_t kHeightMapKey = 1;
constexpr uint16_t kTextureSide = 8;
constexpr uint32_t kTextureBytesPerPixel = 2;
constexpr uint8_t kTextureFormatRGB565 = 3;
constexpr float kGlyphSize = 1.0f / 8.0f;
constexpr float kFontHeight = 16.0f;
constexpr uint32_t kOneBits = 0x3F800000u; // 1.0f
constexpr uint8_t kLightMapSlot = 1;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;  // 0xRRGGBBAA
constexpr uint32_t kStatueColour = 0xA0C0F0FFu; // 0xRRGGBBAA
// The flag word of an object that stays loaded but never registers.
constexpr uint32_t kFlagsDormant = 0;

uint32_t Crc(const char* name)
{
    return BUCRCGenerate(name);
}

ResourceLibrary Library(uint32_t chunkType, std::vector<ResourceRecord> records)
{
    ResourceLibrary library;
    library.chunkType = chunkType;
    library.records = std::move(records);
    return library;
}

// The logic class the start-up flow begins with; its factory joins the
// registry with the game's flow.
ChunkWriter LogicCodeLibrary(std::vector<ResourceRecord> more = {})
{
    std::vector<ResourceRecord> records = {LogicCodeRecord(Crc("StartupControl"), "StartupControl")};
    records.insert(records.end(), more.begin(), more.end());
    return ResourceLibraryChunk(Library(kChunkLogicCodeLibrary, std::move(records)));
}

// An empty list for now: its references join it with reference arrays.
ChunkWriter ResourcesListLibrary()
{
    ResourceRecord record = PlainRecord(kResourceTypeResourcesList, Crc("BootResources"), kChunkResourcesListData);
    record.header.name = "BootResources";
    return ResourceLibraryChunk(Library(kChunkResourcesListLibrary, {record}));
}

// Tuning values as game code reads them: one parameter-block resource whose
// array holds a single small block.
ChunkWriter ParamBlockLibrary()
{
    const Bytes tuning = ArgsRecordWriter(Crc("SampleTuningArgs")).F32(9.81f).F32(4.0f).U32(3).Build();
    const ChunkWriter array = ParamBlockArrayChunk(1, {ParamBlockChunk(Crc("SampleTuningBlock"), tuning)});
    return ResourceLibraryChunk(Library(kChunkParamBlockLibrary, {ParamBlockRecord(Crc("Tuning"), "Tuning", array)}));
}

// A flat 8 x 8 terrain whose heights are discardable data at the offset given.
ChunkWriter HeightMapLibrary(uint32_t dataOffset)
{
    ResourceRecord record;
    record.header.nameCRC = Crc("Terrain");
    record.header.type = kResourceTypeHeightMap;
    record.header.name = "Terrain";
    record.header.discardableOffset = dataOffset;
    record.header.discardableKey = kHeightMapKey;
    record.classData = ChunkWriter(kChunkHeightMapData);
    const uint32_t header[13] = {kHeightMapSide, kHeightMapSide, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const uint32_t word : header)
        record.classData.U32(word);
    return ResourceLibraryChunk(Library(kChunkHeightMapLibrary, {record}));
}

ChunkWriter HeightMapRecord()
{
    ChunkWriter heights(CM_SUBCHUNK_HEIGHT_MAP_HEIGHTS);
    for (uint32_t i = 0; i < kHeightMapSide * kHeightMapSide; ++i)
        heights.U16(static_cast<uint16_t>(i % kHeightMapSide));
    return ChunkWriter(CM_SUBCHUNK_HEIGHT_MAP_RECORD)
        .Sub(ChunkWriter(CM_SUBCHUNK_HEIGHT_MAP_INFO).U32(kHeightMapSide))
        .Sub(heights);
}

// Discardable data records, in file order: the street's sound media last.
enum DataRecord_e {
    DATA_TERRAIN,
    DATA_TEXTURE,
    DATA_GEOMETRY,
    DATA_LIGHT_MAP,
    DATA_SWAY,
    DATA_BOW,
    DATA_IMPACT_MARK,
    DATA_SOUNDS,
    DATA_COUNT = DATA_SOUNDS + samplesound::STREET_COUNT
};
constexpr const char* kStreetBank = "SampleStreetSounds";

ResourceRecord SampleTextureRecord(const char* name, uint32_t dataOffset)
{
    ResourceRecord record = TextureRecord(Crc(name), {kTextureSide, kTextureSide, 1, kTextureFormatRGB565}, false, -1);
    record.header.discardableOffset = dataOffset;
    return record;
}

ChunkWriter TextureLibrary(uint32_t dataOffset, uint32_t lightMapOffset, uint32_t impactMarkOffset)
{
    return ResourceLibraryChunk(
        Library(kChunkTextureLibrary, {SampleTextureRecord("SampleTexture", dataOffset),
                                       SampleTextureRecord("SampleLightMap", lightMapOffset),
                                       sampleeffects::ImpactMarkTexture(&Crc, impactMarkOffset)}));
}

// An 8 x 8 RGB565 texture is one tile of the GPU's layout: texel (x, y) sits
// at the Z-order index of its coordinates.
Bytes Texels(uint16_t (*texel)(uint32_t x, uint32_t y))
{
    Bytes pixels(kTextureSide * kTextureSide * kTextureBytesPerPixel);
    for (uint32_t y = 0; y < kTextureSide; ++y) {
        for (uint32_t x = 0; x < kTextureSide; ++x) {
            uint32_t at = 0;
            for (uint32_t bit = 0; bit < 3; ++bit)
                at |= ((x >> bit) & 1u) << (2 * bit) | ((y >> bit) & 1u) << (2 * bit + 1);
            const uint16_t value = texel(x, y);
            pixels[at * kTextureBytesPerPixel] = uint8_t(value);
            pixels[at * kTextureBytesPerPixel + 1] = uint8_t(value >> 8);
        }
    }
    return pixels;
}

uint16_t Rgb565(float r, float g, float b)
{
    const auto channel = [](float value, uint32_t levels) {
        return uint32_t(std::clamp(value, 0.0f, 1.0f) * float(levels) + 0.5f);
    };
    return uint16_t(channel(r, 31) << 11 | channel(g, 63) << 5 | channel(b, 31));
}

// Paving stones: a checker of four light and dark squares.
Bytes TexturePixels()
{
    constexpr uint32_t kSquare = 4;
    return Texels([](uint32_t x, uint32_t y) {
        return ((x / kSquare + y / kSquare) & 1u) ? Rgb565(0.45f, 0.42f, 0.38f) : Rgb565(0.85f, 0.8f, 0.72f);
    });
}

// The street's light map: warm lamp light falling off from one corner
// towards a dim blue ambient.
Bytes LightMapPixels()
{
    return Texels([](uint32_t x, uint32_t y) {
        const float dx = float(x) - 5.5f, dy = float(y) - 5.5f;
        const float light = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / 8.0f);
        return Rgb565(0.3f + 0.7f * light, 0.3f + 0.6f * light, 0.4f + 0.4f * light);
    });
}

// A combiner program of one stage: colour = input 0 x input 1 (modulate),
// alpha = the constant; unit 0 shows the given material slot.
constexpr uint32_t kContextCombinersAt = 12;
constexpr uint8_t kContextNoSlot = 255;
constexpr uint16_t kSourcesConstant = 0x0EE; // inputs: constant, constant

Bytes OneStageContext(uint8_t slot, uint16_t colourSources, uint32_t colour)
{
    constexpr uint8_t kModulateColourReplaceAlpha = 0x01;
    Bytes context(MaterialDesc::kContextBytes, 0);
    context[0] = slot == kContextNoSlot ? 0 : 1; // texture count
    context[1] = slot;
    context[2] = kContextNoSlot;
    context[3] = kContextNoSlot;
    context[5] = 1; // stage count
    Bytes stage;
    PutU32(stage, colour);
    PutU16(stage, colourSources);
    PutU16(stage, kSourcesConstant);
    PutU16(stage, 0);
    PutU16(stage, 0);
    stage.push_back(kModulateColourReplaceAlpha);
    std::copy(stage.begin(), stage.end(), context.begin() + kContextCombinersAt);
    return context;
}

// The statue's column in a flat pale blue.
Geometry SampleGeometry()
{
    return samplestatue::Geometry(&Crc, OneStageContext(kContextNoSlot, kSourcesConstant, kStatueColour));
}

ChunkWriter GeometryLibrary(uint32_t dataOffset)
{
    ResourceRecord record = GeometryRecord(Crc("SampleGeometry"), SampleGeometry(), true, -1);
    record.header.discardableOffset = dataOffset;
    return ResourceLibraryChunk(Library(kChunkGeometryLibrary, {record}));
}

// Capital letters on the sample texture, eight to a row, and a style that
// writes with them.
ChunkWriter FontLibrary()
{
    Font font;
    font.height = kFontHeight;
    font.textures = {Crc("SampleTexture")};
    for (uint32_t letter = 0; letter < 26; ++letter) {
        FontChar glyph;
        glyph.code = 'A' + letter;
        glyph.rect = {(letter % 8) * kGlyphSize, (letter / 8) * kGlyphSize, (letter % 8 + 1) * kGlyphSize,
                      (letter / 8 + 1) * kGlyphSize};
        glyph.advance = kFontHeight;
        font.chars.push_back(glyph);
    }
    return ResourceLibraryChunk(Library(kChunkFontLibrary, {FontRecord(Crc("SampleFont"), font)}));
}

ChunkWriter TextStyleLibrary()
{
    // White text at scale 1 with an opaque black shadow.
    const std::array<uint32_t, 13> words = {0,        Crc("SampleFont"), 0,           0, 0xFFFFFFFFu, 0, 0,
                                            kOneBits, kOneBits,          0xFF000000u, 0, 0,           0};
    return ResourceLibraryChunk(Library(kChunkTextStyleLibrary, {TextStyleRecord(Crc("SampleTextStyle"), words)}));
}

GameObjRecord Object(const char* name, const char* parent, float x, float y, float z)
{
    return PlacedObject(Crc(name), name, parent != nullptr ? Crc(parent) : kNoNameHash, x, y, z);
}

// A 3D object on the sample skeleton and model, and an instance of it that
// shares its model data. The statue itself is animated by its logic on the
// statue's blend tree; the cues it plays, and the sounds of its sway and
// bow, stay loaded with it.
GameObjRecord Statue(const char* name, const char* source, float x)
{
    GameObjRecord statue = Object(name, nullptr, x, 0.0f, -3.0f);
    statue.type = kGameObj3d;
    Obj3dRecord model;
    model.hierarchyCrc = Crc(samplestatue::kSkeleton);
    model.geometryCrc = Crc(samplestatue::kGeometry);
    if (source != nullptr) {
        statue.instanceSourceCrc = Crc(source);
        statue.typeRecord = Obj3dTypeRecord(model);
        return statue;
    }
    model.animTreeCrc = Crc(samplestatue::kTree);
    statue.typeRecord = Obj3dTypeRecord(model);
    statue.logic = GameObjLogic{Crc("SampleStatue")};
    statue.references = ChunkWriter(kChunkRefArray)
                            .U32(kResourceTypeAnimationCue)
                            .U32(Crc(samplestatue::kSwayCue))
                            .U32(kResourceTypeAnimationCue)
                            .U32(Crc(samplestatue::kBowCue));
    const std::vector<samplesound::Sound> sounds = samplesound::StreetSounds();
    samplesound::ReferenceEvents(
        &Crc, {sounds[samplesound::STREET_SWAY], sounds[samplesound::STREET_BOW], sounds[samplesound::STREET_BELLS]},
        *statue.references);
    return statue;
}

// The views of the street: UpperView, behind the statues, looks down the
// street on the upper screen (in stereo); LowerView looks down on the floor
// from above its middle on the lower screen.
GameObjRecord View(const char* name, uint32_t screen, const std::array<float, 16>& matrix)
{
    GameObjRecord view = sampleview::CameraView(&Crc, name, screen, matrix);
    // The street's texture and light map stay in memory while a view shows it.
    view.references = ChunkWriter(kChunkRefArray)
                          .U32(kResourceTypeTexture)
                          .U32(Crc("SampleTexture"))
                          .U32(kResourceTypeTexture)
                          .U32(Crc("SampleLightMap"));
    return view;
}

std::vector<ChunkWriter> SampleViews()
{
    using namespace sampleview;
    constexpr float kUpperPitch = 0.15f;
    constexpr float kLowerPitch = 1.1f;
    // The upper view has the street's post effects applied to it.
    GameObjRecord upper = View("UpperView", kUpperScreen, PitchedView(kUpperPitch, 0.0f, 3.5f, -10.0f));
    upper.logic->paramBlock = ParamBlockChunk(
        Crc("UpperView"),
        ArgsRecordWriter(Crc("SampleCameraArgs")).U32(kUpperScreen).U32(Crc(sampleeffects::kStreetPostFxName)).Build());
    return {GameObjChunk(upper),
            GameObjChunk(View("LowerView", kLowerScreen, PitchedView(kLowerPitch, 0.0f, 16.0f, -1.0f)))};
}

// World holds Anchor and Marker and uses the terrain's heights, which are
// read in while it is registered; Child hangs below Anchor. Far switches
// its logic off beyond 20 units of the auto-deactivation reference. Sleeper
// is loaded but stays unregistered; Foreign belongs to no language and is
// passed over whole. Statue carries the sample model; StatueCopy is its
// instance. A camera, a light, a spline and a graph follow, then the views
// and the street's physics bodies with the object that drops them.
ChunkWriter MainObjects()
{
    GameObjRecord world = Object("World", nullptr, 0.0f, 0.0f, 0.0f);
    world.references = ChunkWriter(kChunkRefArray)
                           .U32(kResourceTypeHeightMap)
                           .U32(Crc("Terrain"))
                           .U32(kResourceTypeGeometry)
                           .U32(Crc("SampleGeometry"))
                           .U32(kResourceTypeTextStyle)
                           .U32(Crc("SampleTextStyle"));
    GameObjRecord far = Object("Far", nullptr, 100.0f, 0.0f, 0.0f);
    far.logicDistance = 20.0f;
    GameObjRecord sleeper = Object("Sleeper", "World", 0.0f, 0.0f, 5.0f);
    sleeper.flags = kFlagsDormant;
    GameObjRecord foreign = Object("Foreign", nullptr, 0.0f, 0.0f, 0.0f);
    foreign.languageMask = 0;
    std::vector<ChunkWriter> objects = {GameObjChunk(world),
                                        GameObjChunk(Object("Anchor", "World", 10.0f, 0.0f, 0.0f)),
                                        GameObjChunk(Object("Child", "Anchor", 0.0f, 2.0f, 0.0f)),
                                        GameObjChunk(Object("Marker", "World", -4.0f, 0.0f, 3.0f)),
                                        GameObjChunk(far),
                                        GameObjChunk(sleeper),
                                        GameObjChunk(foreign),
                                        GameObjChunk(Statue("Statue", nullptr, 3.0f)),
                                        GameObjChunk(Statue("StatueCopy", "Statue", -3.0f))};
    for (ChunkWriter& typed : SampleTypedObjects(&Crc, "World"))
        objects.push_back(std::move(typed));
    for (ChunkWriter& view : SampleViews())
        objects.push_back(std::move(view));
    const std::vector<samplesound::Sound> sounds = samplesound::StreetSounds();
    for (ChunkWriter& body : samplephysics::PhysicsObjects(&Crc, {sounds[samplesound::STREET_IMPACT]}))
        objects.push_back(std::move(body));
    objects.push_back(GameObjChunk(sampleeffects::StreetLamp(&Crc)));
    for (const GameObjRecord& postFx : sampleeffects::StreetPostFx(&Crc))
        objects.push_back(GameObjChunk(postFx));
    return GameObjsChunk(objects);
}

PackageInfoRecord BootInfo()
{
    PackageInfoRecord info;
    info.index = kBootIndex;
    info.baseName = "Boot";
    return info;
}

// Quads as triangle strips: four vertices of a position and texture
// coordinate sets of two shorts (1024 to the texture's side), and their
// four 16-bit indices. Set 0 tiles the paving, set 1 spans the light map.
constexpr uint32_t kPositionBytes = 12;
constexpr uint32_t kUVSetBytes = 4;
constexpr float kUVScale = 1024.0f;
constexpr uint32_t kQuadVertices = 4;
constexpr uint32_t kLightMapped = 0x4;
constexpr uint32_t kPerDrawTexture = 0xFFFFFFFEu;
constexpr uint32_t kMeshUVSetShift = 5;
constexpr uint32_t kTwoUVSets = 2u << kMeshUVSetShift;
constexpr uint32_t kShortLightMapUV = 0x2000;
constexpr std::array<uint8_t, 3> kStreetUVSets = {0, 1, 255}; // paving set 0, light map set 1
// The floor's vertices carry a normal: four signed bytes, straight up.
constexpr uint32_t kMeshNormals = 0x1000;
constexpr uint32_t kPavingMaterial = 0, kLitPavingMaterial = 1;
// A material flag the renderer gives no other meaning: decals are
// projected onto the meshes whose material has it.
constexpr uint32_t kTakesDecals = 0x4;
constexpr uint32_t kNormalBytes = 4;
constexpr std::array<uint8_t, kNormalBytes> kNormalUp = {0, 127, 0, 0};

void PutF32(Bytes& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

void PutUV(Bytes& out, float u, float v)
{
    PutU16(out, uint16_t(int16_t(u * kUVScale)));
    PutU16(out, uint16_t(int16_t(v * kUVScale)));
}

// A quad of half extents (hx, hy) in x and y, or (hx, hz) in x and z when
// flat (then with its normal, straight up, for the lights), its paving
// repeated tiles times, then the light-map set.
Bytes Quad(float hx, float h, bool flat, float tiles)
{
    Bytes out;
    // Strip order that faces the views (front faces wind clockwise on screen).
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& c : corners) {
        PutF32(out, c[0] * hx);
        PutF32(out, flat ? 0.0f : c[1] * h);
        PutF32(out, flat ? c[1] * h : 0.0f);
        if (flat)
            out.insert(out.end(), kNormalUp.begin(), kNormalUp.end());
        const float u = (c[0] + 1) / 2, v = (c[1] + 1) / 2;
        PutUV(out, u * tiles, v * tiles);
        PutUV(out, u, v);
    }
    return out;
}

// The street's combiner program: the paving (unit 0, slot 0) times the
// light map (unit 1, the per-draw slot).
Bytes StreetContext()
{
    constexpr uint16_t kPavingTimesLightMap = 0x043; // inputs: texture 0, texture 1
    Bytes context = OneStageContext(0, kPavingTimesLightMap, kOpaqueWhite);
    context[0] = 2; // texture count
    context[2] = kLightMapSlot;
    return context;
}

// The floor's: the same, then the paving times the lights' colour added
// (nothing where no light reaches); the lights' range scale goes to no
// stage.
Bytes LitStreetContext()
{
    constexpr uint16_t kLightsTimesPavingPlusPrevious = 0xF31; // fragment light, texture 0, previous
    constexpr uint16_t kPreviousAlpha = 0xFFF;
    constexpr uint8_t kMultiplyAddColourReplaceAlpha = 0x08;
    constexpr uint32_t kStageBytes = 16, kStageCountAt = 5, kLightingScaleAt = 111;
    Bytes context = StreetContext();
    context[kStageCountAt] = 2;
    context[kLightingScaleAt] = kContextNoSlot;
    Bytes stage;
    PutU32(stage, 0);
    PutU16(stage, kLightsTimesPavingPlusPrevious);
    PutU16(stage, kPreviousAlpha);
    PutU16(stage, 0);
    PutU16(stage, 0);
    stage.push_back(kMultiplyAddColourReplaceAlpha);
    std::copy(stage.begin(), stage.end(), context.begin() + kContextCombinersAt + kStageBytes);
    return context;
}

// The street's world: a floor placed once and three walls across the
// street, instances of one object; paved, and lit by one light map.
ChunkWriter SampleWorld()
{
    constexpr float kFloorTiles = 5.0f;
    constexpr float kWallTiles = 2.0f;
    OctreeDesc world;
    MaterialDesc material;
    material.key = Crc("SampleWorldMaterial");
    material.textures = {Crc("SampleTexture"), kPerDrawTexture, 0};
    material.uvSets = kStreetUVSets;
    material.contexts[0] = StreetContext();
    // The floor's paving takes the lamp's light and the crates' marks.
    MaterialDesc lit = material;
    lit.key = Crc("SampleLitPavingMaterial");
    lit.contexts[0] = LitStreetContext();
    lit.flags = kTakesDecals;
    world.materialNames = {{Crc("SampleWorldMaterial"), 0}, {Crc("SampleLitPavingMaterial"), 1}};
    world.materials.push_back(MaterialChunk(material));
    world.materials.push_back(MaterialChunk(lit));
    using namespace samplestreet;
    Bytes vertices = Quad(kFloorHalfSize, kFloorHalfSize, true, kFloorTiles);
    const uint32_t wallOffset = uint32_t(vertices.size());
    const Bytes wall = Quad(kWallHalfWidth, kWallHalfHeight, false, kWallTiles);
    vertices.insert(vertices.end(), wall.begin(), wall.end());
    world.vertexBuffers = {vertices};
    Bytes indices;
    for (uint16_t i = 0; i < kQuadVertices; ++i)
        PutU16(indices, i);
    world.indexBuffers = {indices};
    world.box.center = {0, 2, 10};
    world.box.halfExtents = {10, 2, 10};

    OctreePrimDesc floor;
    floor.box.center = kFloorCenter;
    floor.box.halfExtents = {kFloorHalfSize, 0.1f, kFloorHalfSize};
    floor.mesh.stride = kPositionBytes + kNormalBytes + 2 * kUVSetBytes;
    floor.mesh.attribFlags = kTwoUVSets | kMeshNormals;
    floor.mesh.material = kLitPavingMaterial;
    floor.mesh.vertexCount = kQuadVertices;
    floor.mesh.indexCount = kQuadVertices;
    floor.lightMap = Crc("SampleLightMap");
    floor.lightMask = sampleeffects::kStreetLightMask;
    world.prims = {floor};

    // The walls' light-map set comes from the instances' own stream; their
    // vertices keep room for it, as short coordinates.
    OctreeMeshDesc wallMesh = floor.mesh;
    wallMesh.vertexOffset = wallOffset;
    wallMesh.stride = kPositionBytes + 2 * kUVSetBytes;
    wallMesh.material = kPavingMaterial;
    wallMesh.attribFlags = kTwoUVSets | kShortLightMapUV;
    wallMesh.flags = kLightMapped;
    OctreeObjDesc wallObj;
    wallObj.lods[0].meshes = {wallMesh};
    world.objs = {wallObj};
    // One light-map table and block shared by the walls: the texture, then
    // the mesh's coordinates at the start of the instance UV data.
    world.lightMapTables = {4, Crc("SampleLightMap"), 0};
    for (uint32_t v = 0; v < kQuadVertices; ++v)
        PutUV(world.instanceUV, float(v >> 1), float(v & 1));
    for (const auto& at : kWalls) {
        OctreeInstanceDesc instance;
        instance.translation = {at[0], at[1], at[2]};
        instance.box.center = instance.translation;
        instance.box.halfExtents = {kWallHalfWidth, kWallHalfHeight, kWallHalfWidth};
        instance.lightMapTable = 0;
        world.instances.push_back(instance);
    }
    return OctreeChunk(world);
}

// The wall muffles sound (one brick triangle); the street's two ends are
// the points sound travels through.
ChunkWriter SampleSound()
{
    AudioOcclusionMap sound;
    sound.materials = {{Crc("SampleBrick"), 0, 0.2f}};
    AudioOcclusionTriangle brick;
    brick.plane[2] = 1.0f;
    brick.plane[3] = -8.0f;
    sound.triangles = {brick};
    sound.octree = AudioLeafOctree(1);
    sound.nodes = {{{-10.0f, 1.0f, 0.0f}, 1.0f, 0, 1}, {{10.0f, 1.0f, 0.0f}, 1.0f, 1, 1}};
    sound.connections = {{1, 0}, {0, 0}};
    return AudioOcclusionMapChunk(sound);
}

// The street's floor as one walkable mesh of two triangles.
ChunkWriter SamplePaths()
{
    NavMeshMap paths;
    NavMesh floor;
    floor.crc = Crc("SampleStreetFloor");
    floor.triangles.resize(2);
    floor.triangles[0] = {
        {-3.0f, 0.0f, -3.0f}, {{-10, 0, -10}, {10, 0, -10}, {-10, 0, 10}}, {1, ~0u, ~0u}, {1.0f, 0, 0}, {}, ~0u};
    floor.triangles[1] = {
        {3.0f, 0.0f, 3.0f}, {{10, 0, 10}, {-10, 0, 10}, {10, 0, -10}}, {0, ~0u, ~0u}, {1.0f, 0, 0}, {}, ~0u};
    paths.meshes = {floor};
    paths.octree = NavLeafOctree({{0, 0}, {0, 1}}, 10.0f);
    return NavMeshMapChunk(paths);
}

// One environment, with its world, sound and paths and an occluder on the
// face of the back wall (what lies behind the wall is hidden by it).
ChunkWriter Environments()
{
    using namespace samplestreet;
    Environment street;
    street.header.nameCRC = Crc("SampleStreet");
    street.header.name = "SampleStreet";
    street.parts = {SampleWorld(), SampleSound(), SamplePaths(), SampleCollisionMap()};
    OcclusionPrim wall;
    const auto& back = kWalls[0];
    const float x0 = back[0] - kWallHalfWidth, x1 = back[0] + kWallHalfWidth;
    const float y0 = back[1] - kWallHalfHeight, y1 = back[1] + kWallHalfHeight;
    const float corners[4][3] = {{x0, y0, back[2]}, {x1, y0, back[2]}, {x1, y1, back[2]}, {x0, y1, back[2]}};
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 3; ++c)
            wall.vertices[v][c] = corners[v][c];
    wall.plane[2] = 1.0f;
    wall.plane[3] = -back[2];
    wall.flags = 0x1;
    street.prims = {wall};
    street.occluders = {{Crc("SampleWall"), 0}};
    return EnvironmentsChunk({street});
}

// A HUD library of one record.
ChunkWriter HUDLibrary(uint32_t chunkType, const char* name, const ChunkWriter& data)
{
    ResourceRecord record = PlainRecord(0, Crc(name));
    record.header.name = name;
    record.classData = data;
    ResourceLibrary library;
    library.chunkType = chunkType;
    library.records = {record};
    return ResourceLibraryChunk(library);
}

std::vector<ChunkWriter> MainChunks(const uint32_t (&offsets)[DATA_COUNT])
{
    std::vector<ChunkWriter> chunks = {
        PackageHeaderChunk(kMainIndex, "Main", "Sample ROM: the main package"), PackagesInfoChunk({BootInfo()}),
        LanguageMapChunk({kLanguageEnglish}),
        LogicCodeLibrary({LogicCodeRecord(Crc("SampleCamera"), "SampleCamera"),
                          LogicCodeRecord(Crc("SampleStatue"), "SampleStatue"),
                          LogicCodeRecord(Crc("SamplePhysics"), "SamplePhysics"),
                          LogicCodeRecord(Crc(samplephysics::kImpactSparksClass), samplephysics::kImpactSparksClass),
                          LogicCodeRecord(Crc("Light"), "Light"),
                          LogicCodeRecord(Crc("PostFXManager"), "PostFXManager"),
                          LogicCodeRecord(Crc("PostFXInitializer"), "PostFXInitializer"),
                          LogicCodeRecord(Crc("FXDecalManager"), "FXDecalManager")}),
        ResourcesListLibrary(), ParamBlockLibrary(), HeightMapLibrary(offsets[DATA_TERRAIN]),
        TextureLibrary(offsets[DATA_TEXTURE], offsets[DATA_LIGHT_MAP], offsets[DATA_IMPACT_MARK]),
        samplestatue::HierarchyLibrary(&Crc),
        GeometryLibrary(offsets[DATA_GEOMETRY]),
        samplestatue::AnimLibrary(&Crc, {offsets[DATA_SWAY], offsets[DATA_BOW]}), samplestatue::CueLibrary(&Crc),
        samplestatue::TreeLibrary(&Crc), FontLibrary(), TextStyleLibrary(), Environments(),
        HUDLibrary(CM_CHUNK_HUD_WINDOW_LIBRARY, "SampleWindow", ChunkWriter(0)),
        // A HUD 3D object showing World.
        HUDLibrary(CM_CHUNK_HUD_3D_OBJECT_LIBRARY, "SampleWorldView", ChunkWriter(0).U32(Crc("World"))),
        samplephysics::ImpactSparkTypes(&Crc)};
    const std::vector<uint32_t> soundOffsets(offsets + DATA_SOUNDS, offsets + DATA_COUNT);
    for (ChunkWriter& library : samplesound::Libraries(&Crc, kStreetBank, samplesound::StreetSounds(), soundOffsets))
        chunks.push_back(std::move(library));
    chunks.push_back(MainObjects());
    return chunks;
}

// The discardable data follows every chunk, inside chunk 38: the records'
// offsets do not change the chunks' sizes, so the chunks are measured once
// and written again with the offsets.
Bytes MainPackage()
{
    std::vector<ChunkWriter> records = {HeightMapRecord(),
                                        DiscardableDataChunk(TexturePixels()),
                                        GeometryDataRecord(SampleGeometry(), false),
                                        DiscardableDataChunk(LightMapPixels()),
                                        samplestatue::AnimDataRecord(&Crc, samplestatue::ANIM_SWAY),
                                        samplestatue::AnimDataRecord(&Crc, samplestatue::ANIM_BOW),
                                        DiscardableDataChunk(sampleeffects::ImpactMarkTexels())};
    for (ChunkWriter& sound : samplesound::DataRecords(samplesound::StreetSounds()))
        records.push_back(std::move(sound));
    uint32_t offsets[DATA_COUNT] = {};
    uint32_t offset = 2 * ChunkWriter::kHeaderSize;
    for (const ChunkWriter& chunk : MainChunks(offsets))
        offset += static_cast<uint32_t>(chunk.Build().size());
    ChunkWriter data(kChunkDiscardableSection);
    // The street's sounds fill the records from DATA_SOUNDS on, one each.
    if (records.size() != DATA_COUNT)
        return {};
    for (unsigned int i = 0; i < DATA_COUNT; ++i) {
        offsets[i] = offset;
        offset += static_cast<uint32_t>(records[i].Build().size());
        data.Sub(records[i]);
    }
    PackageWriter writer;
    for (const ChunkWriter& chunk : MainChunks(offsets))
        writer.Add(chunk);
    writer.Add(data);
    return writer.Build();
}

// The package the start-up flow loads once the main package is active; it
// shares the start-up logic code with the main package.
Bytes BootPackage()
{
    return PackageWriter()
        .Add(PackageHeaderChunk(kBootIndex, "Boot", "Sample ROM: the boot package"))
        .Add(LanguageMapChunk({kLanguageEnglish}))
        .Add(LogicCodeLibrary())
        .Add(GameObjsChunk({GameObjChunk(Object("BootRoot", nullptr, 0.0f, 0.0f, 0.0f))}))
        .Build();
}

bool Write(const std::string& root, const char* path, const Bytes& bytes)
{
    if (WriteRomFile(root, path, bytes))
        return true;
    std::fprintf(stderr, "samplerom: cannot write %s/%s\n", root.c_str(), path);
    return false;
}

// The hero's level shows its pieces in flat colours.
Bytes ColourContext(uint32_t colour)
{
    return OneStageContext(kContextNoSlot, kSourcesConstant, colour);
}

} // namespace

// The sample game's ROM and the street's, then each hero course given a
// folder as the main package of a ROM of its own: the on-foot level, the
// fourth course, the fifth, the machinery level, the sixth, the fight, the
// saurian's arena, the skink's, the exo-suit boss's arena, the second
// destroyer's arena, the hunter's, the walking robot's, the apartment hub,
// the third destroyer's, the CatBurglar's, the Piranhas', the Gnawer's,
// the Stingtail's, the Tusker's.
int main(int argc, char** argv)
{
    constexpr int kStreetArg = 2;
    constexpr int kFirstCourseArg = 3;
    constexpr int kCourseCount = 19;
    if (argc < kFirstCourseArg || argc > kFirstCourseArg + kCourseCount) {
        std::fprintf(stderr, "usage: samplerom GAME_DIR STREET_DIR [HERO_OUT_DIR [HERO_COURSE4_DIR "
                             "[HERO_COURSE5_DIR [HERO_MACHINERY_DIR [HERO_COURSE6_DIR [FIGHT_COURSE_DIR "
                             "[SAURIAN_ARENA_DIR [SKINK_ARENA_DIR [BOSS_ARENA_EXO_DIR "
                             "[BOSS_ARENA_DESTROYER_DIR [BOSS_ARENA_HUNTER_DIR [BOSS_ARENA_ROBOT_DIR "
                             "[APARTMENT_HUB_DIR [BOSS_ARENA_DESTROYER3_DIR [BOSS_ARENA_CATBURGLAR_DIR "
                             "[BOSS_ARENA_PIRANHA_DIR [BOSS_ARENA_GNAWER_DIR [BOSS_ARENA_STINGTAIL_DIR "
                             "[BOSS_ARENA_TUSKER_DIR]]]]]]]]]]]]]]]]]]]\n");
        return 2;
    }
    BUCrcInitTable();
    for (const samplegame::RomFile& file : samplegame::SampleGameFiles(&Crc, &ColourContext))
        if (!Write(argv[1], file.path.c_str(), file.bytes))
            return 1;
    const std::string root = argv[kStreetArg];
    const Bytes main = MainPackage();
    if (main.empty()) {
        std::fprintf(stderr, "samplerom: the street's sounds do not fill their data records\n");
        return 1;
    }
    if (!Write(root, "Data/Main.pak", main) || !Write(root, "Data/Boot.pak", BootPackage()) ||
        !Write(root, "Data/Streams2.dat",
               samplesound::StreamedAudioFile(&Crc, kMainIndex, kLanguageEnglish, samplesound::StreetSounds())))
        return 1;
    const std::vector<Bytes (*)(samplehero::NameCrcFn, samplehero::ColourContextFn)> courses = {
        &samplehero::HeroLevelPackage,        &samplehero::HeroCourse4Package,   &samplehero::HeroCourse5Package,
        &samplehero::HeroMachineryPackage,    &samplehero::HeroCourse6Package,   &samplehero::FightCoursePackage,
        &samplehero::BossArenaSaurianPackage, &samplehero::BossArenaSkinkPackage, &samplehero::BossArenaExoPackage,
        &samplehero::BossArenaDestroyerPackage, &samplehero::BossArenaHunterPackage,
        &samplehero::BossArenaRobotPackage,   &samplehero::ApartmentHubPackage,
        &samplehero::BossArenaDestroyer3Package, &samplehero::BossArenaCatBurglarPackage,
        &samplehero::BossArenaPiranhaPackage,    &samplehero::BossArenaGnawerPackage,
        &samplehero::BossArenaStingtailPackage,  &samplehero::BossArenaTuskerPackage};
    for (int arg = kFirstCourseArg; arg < argc; ++arg)
        if (!Write(argv[arg], "Data/Main.pak", courses[arg - kFirstCourseArg](&Crc, &ColourContext)))
            return 1;
    return 0;
}
