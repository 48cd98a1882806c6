#include "SampleEffects.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "Engine/GameObj/APIEmitterField_Base.h"
#include "Engine/GameObj/GOEmitterBaseField.h"
#include "Engine/GameObj/GOEmitterData.h"
#include "Engine/Graphics/3ds/Render/Emitter/GRRenderEmitter.h"
#include "Engine/Resources/RZMotionTrail.h"
#include "Gamelogic/Common/Camera/PostFXInitializer.h"
#include "Gamelogic/Common/FX/FXDecalManager.h"
#include "Gamelogic/Common/FX/Light/AnimationLightModule.h"
#include "Gamelogic/Common/Util/VFXActionArgs.h"
#include "Gamelogic/Sample/SamplePhysicsLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleBloomContext.h"
#include "SampleHeroMachinery.h"
#include "SampleHudKit.h"
#include "SamplePhysicsObjects.h"
#include "support/writer/EmitterWriter.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/MaterialWriter.h"
#include "support/writer/MotionTrailWriter.h"
#include "support/writer/OctreeWriter.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"
#include "support/writer/SceneryEffectsWriter.h"

namespace sampleeffects {

namespace {

using namespace romwriter;

constexpr const char* kPuffTexture = "SampleEffectPuff";
constexpr const char* kSmokeType = "SampleSmoke";
constexpr const char* kSparkType = "SampleSpark";
constexpr const char* kBurstType = "SampleBurst";
constexpr const char* kEffectEmitterClass = "FXEmitter";
// The puff: a white disc whose alpha falls off from its centre, so a
// particle shows as a soft round blot of its curve's colour.
constexpr uint16_t kPuffSide = 32;

// Smoke: a dozen puffs a second rising slowly out of a small sphere,
// growing and fading to nothing over about three seconds.
constexpr float kSmokeRate = 12.0f;
constexpr uint32_t kSmokeCapacity = 48;
constexpr float kSmokeRadius = 0.3f;
constexpr float kSmokeLean = 0.25f; // radians off the vertical
constexpr std::array<float, 2> kSmokeSpeed = {0.8f, 1.2f};
constexpr float kSmokeLifeMin = 2.5f, kSmokeLifeMax = 3.5f;
constexpr float kSmokeSizeMin = 0.7f, kSmokeSizeMax = 0.9f;

// Sparks: a steady fountain thrown up and out, pulled back down.
constexpr float kSparkRate = 60.0f;
constexpr uint32_t kSparkCapacity = 96;
constexpr float kSparkRadius = 0.1f;
constexpr float kSparkSpread = 0.6f; // radians off the vertical
constexpr std::array<float, 2> kSparkSpeed = {3.0f, 4.5f};
constexpr float kSparkLifeMin = 0.8f, kSparkLifeMax = 1.2f;
constexpr float kSparkSize = 0.35f;
constexpr float kGravity = 9.8f;

// Bursts: a wide spray of cold light while a period lasts.
constexpr float kBurstRate = 120.0f;
constexpr uint32_t kBurstCapacity = 128;
constexpr float kBurstRadius = 0.2f;
constexpr float kBurstSpread = 1.2f;
constexpr std::array<float, 2> kBurstSpeed = {2.0f, 3.0f};
constexpr float kBurstLifeMin = 0.5f, kBurstLifeMax = 0.8f;
constexpr float kBurstSize = 0.6f;
constexpr int32_t kUnlimitedPeriods = 0;

// A crate's impact: one burst of hot sparks sprayed up and out from its
// foot, pulled back down; the copy lives a little longer than they do and
// then removes itself.
constexpr const char* kImpactSparkType = "SampleImpactSpark";
constexpr uint32_t kImpactSparkBurst = 64;
constexpr float kImpactSparkRadius = 0.3f;
constexpr float kImpactSparkSpread = 1.1f;
constexpr std::array<float, 2> kImpactSparkSpeed = {3.0f, 6.0f};
constexpr float kImpactSparkLifeMin = 0.5f, kImpactSparkLifeMax = 0.9f;
constexpr float kImpactSparkSize = 0.4f;
constexpr float kImpactSparksLength = 1.2f;
constexpr int32_t kOnePeriod = 1;
constexpr uint32_t kRemoveAtEnd = 1;
constexpr uint32_t kNoSound = 0xFFFFFFFFu;
constexpr float kFullTurn = 6.2831853f;

// The hand trail: a frame every thirtieth of a second with one sample in
// between, each living 0.4 s, so the ribbon trails a few strides behind
// his hand. From the hand back it goes from white through cyan to a
// faded blue and narrows to a point. Colours are half strength: the trail
// pass doubles them.
constexpr uint32_t kHandTrailEnabled = 0x1;
constexpr float kHandTrailLife = 0.4f;
constexpr uint32_t kHandTrailFrequency = 30;
constexpr uint32_t kHandTrailSuperSamples = 1;
constexpr std::array<float, 3> kHandTrailSections = {0.25f, 0.6f, 1.0f};
constexpr std::array<std::array<float, 4>, 4> kHandTrailColours = {
    {{0.5f, 0.5f, 0.5f, 0.95f}, {0.2f, 0.45f, 0.5f, 0.8f}, {0.1f, 0.25f, 0.5f, 0.5f}, {0.05f, 0.1f, 0.4f, 0.0f}}};
constexpr std::array<float, 4> kHandTrailWidths = {0.3f, 0.24f, 0.14f, 0.02f};

// The web line: a rope of a dozen particles, thin and opaque, sagging a
// little under the rope's own gravity; its texture is one silvery blue
// white, so the strand does not pass for the statue's pale grey.
constexpr const char* kRopeClass = "Rope";
constexpr const char* kWebTexture = "SampleWebStrand";
constexpr uint16_t kWebTextureSide = 8;
constexpr uint32_t kWebColour = 0xD8E4FFFFu;
constexpr uint32_t kWebParticles = 12;
constexpr float kWebWidth = 0.08f;
constexpr float kWebOpacity = 1.0f;
constexpr float kWebGravityY = -10.0f;
constexpr float kWebStiffness = 0.005f;
constexpr uint32_t kWebIterations = 4;
constexpr float kWebDamping = 1.0f;
constexpr float kWebMass = 0.1f;
// The end point link's offset from its field to the nested record after
// the rope's own fields.
constexpr uint32_t kRopeArgsEnd = 68;
constexpr uint32_t kRopeEndPointField = 32;

// The lamp: a warm point light reaching a few metres, flickering between
// a dim and a full glow in lit spells of a few frames with short dark
// ones between, its reach drawn anew every other frame.
constexpr const char* kLightClass = "Light";
constexpr uint32_t kLightPoint = 0x10;
constexpr uint32_t kLightKindAt = 0, kLightColourAt = 8, kLightIntensityAt = 20, kLightRangeStartAt = 28,
                   kLightRangeAt = 32, kLightMaskAt = 44;
constexpr std::array<uint8_t, 3> kLampColour = {255, 160, 60};
constexpr float kLampIntensity = 1.0f;
constexpr float kLampRangeStart = 1.0f, kLampRange = 6.0f;
constexpr float kLampDim = 0.35f, kLampFull = 1.0f;
constexpr float kLampReachOn = 6.0f, kLampReachOff = 4.5f;
constexpr int32_t kLampLitFramesMin = 4, kLampLitFramesMax = 14;
constexpr int32_t kLampDarkFramesMin = 1, kLampDarkFramesMax = 3;
constexpr int32_t kLampRetargetFrames = 2;
constexpr uint32_t kNoArray = 0;

// The street's fog: a blue-grey haze over its far end, from just beyond
// where the crates land (distances from the view) to past the far wall,
// applied at once; no wind, far clip or light-shaft colour. With bloom the
// parts brighter than half the displayable range glow; with the halo the
// haloed objects glow at full intensity in a solid band.
constexpr const char* kPostFxManagerClass = "PostFXManager";
constexpr const char* kPostFxSetUpClass = "PostFXInitializer";
constexpr float kStreetFogStart = 24.0f, kStreetFogEnd = 36.0f;
constexpr std::array<float, 4> kStreetFogColour = {0.35f, 0.42f, 0.55f, 1.0f};
constexpr uint32_t kOn = 1;
constexpr uint32_t kPostFxArgsEnd = 360;
constexpr float kBloomLevel = 1.5f;
constexpr float kHaloIntensity = 1.0f;
// The blur's three taps each weigh in full: the glow saturates into a
// band a few pixels wide round the haloed objects.
constexpr float kHaloSpread = 2.4f;
// Applies the set-up to the player's lens, at once, as the level starts.
constexpr const char* kPostFxStartName = "SamplePostFxStart";
constexpr std::array<float, 1> kPostFxApplyTime = {0.0f};

// The impact mark: a scorch about two metres across, turned at random,
// permanent, projected from above the crate's centre to below its foot;
// it fades with the distance from the view only far beyond the street.
constexpr const char* kDecalManagerClass = "FXDecalManager";
constexpr uint16_t kImpactMarkSide = 32;
// The hazard marking: stripes kStripeTexels wide across the diagonal, a
// clear rim of one texel, drawn from the box's top down through the paving.
constexpr uint16_t kStreetMarkingTexels = 32;
constexpr uint32_t kStripeTexels = 4;
// Red, not yellow: the tests tell sparks by their warm, bright yellow.
constexpr uint32_t kMarkingRed = 0xC81818FFu;
constexpr uint32_t kMarkingBlack = 0x141414FFu;
constexpr float kStreetMarkingDepth = 1.0f;
constexpr std::array<float, 4> kStreetMarkingTransform = {0.5f, -0.5f, 0.5f, 0.5f};
constexpr uint16_t kStreetMarkingSetting = 100;
constexpr const char* kStreetMarkingMaterial = "SampleStreetMarkingMaterial";
constexpr uint32_t kImpactMarkColour = 0x1A140E00u; // dark, warm brown-black
constexpr float kImpactMarkFadeStart = 40.0f, kImpactMarkFadeEnd = 60.0f;
constexpr float kImpactMarkSizeMin = 1.8f, kImpactMarkSizeMax = 2.2f;
constexpr float kImpactMarkHeight = 0.6f, kImpactMarkDepth = 0.7f;
constexpr float kImpactMarkTurn = 360.0f;
constexpr float kImpactMarkOpacityMin = 0.9f, kImpactMarkOpacityMax = 1.0f;
constexpr float kPermanentDecal = 0.0f;
constexpr uint32_t kDefaultSurface = 0;
constexpr uint32_t kRecordVersion = 1;
// The paving the crates land on and the lamp shines on in a hero course's
// level: a slab of world geometry just above its floor and of its floor's
// colour, so it shows only the lamp's light and the marks; it starts
// beyond the floor's hot strip, which stays in view. Its material
// takes the marks; stage 0 gives the paving's colour, stage 1 adds the
// lights' colour times it.
constexpr const char* kPavingMaterial = "SamplePavingMaterial";
constexpr uint32_t kPavingColour = 0x707478FFu; // 0xRRGGBBAA, the course's floor
constexpr float kPavingHalfWidth = 4.0f, kPavingHalfHeight = 0.1f, kPavingHeight = 0.01f;
constexpr float kPavingHalfLength = 0.5f * (kGamePavingMaxZ - kGamePavingMinZ);
constexpr std::array<float, 3> kPavingCentre = {0.0f, kPavingHeight, kGamePavingMinZ + kPavingHalfLength};
constexpr uint32_t kTakesDecals = 0x4;
constexpr uint32_t kWritesDepth = 0x800;
constexpr uint32_t kMeshNormals = 0x1000;
constexpr uint32_t kPositionBytes = 12, kNormalBytes = 4;
constexpr std::array<uint8_t, kNormalBytes> kNormalUp = {0, 127, 0, 0};
constexpr uint32_t kQuadVertices = 4;
constexpr uint32_t kContextStageCountAt = 5, kContextCombinersAt = 12, kContextLightingScaleAt = 111;
constexpr uint32_t kCombinerBytes = 16;
constexpr uint8_t kNoSlot = 255;
constexpr uint16_t kSourcesConstant = 0x0EE;                 // inputs: constant, constant
constexpr uint16_t kLightsTimesConstantPlusPrevious = 0xFE1; // fragment light, constant, previous
constexpr uint16_t kPreviousAlpha = 0xFFF;
constexpr uint8_t kModulateColourReplaceAlpha = 0x01;
constexpr uint8_t kMultiplyAddColourReplaceAlpha = 0x08;

// The request's one surface set follows the request's own fields: its
// size, and its texture list's offset from the list's header.
constexpr uint32_t kSurfaceSetSize = 24;
constexpr uint32_t kSurfaceTexturesOffset = 4;

Bytes PuffTexels()
{
    Bytes texels(size_t(kPuffSide) * kPuffSide * samplehud::kBytesPerTexel, 0);
    const float centre = 0.5f * float(kPuffSide - 1), radius = 0.5f * float(kPuffSide);
    for (uint32_t y = 0; y < kPuffSide; ++y)
        for (uint32_t x = 0; x < kPuffSide; ++x) {
            const float d = std::hypot(float(x) - centre, float(y) - centre) / radius;
            const float alpha = d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d);
            samplehud::PutTexel(texels, kPuffSide, x, y, 0xFFFFFF00u | uint32_t(std::lround(alpha * 255.0f)));
        }
    return texels;
}

ParticleTypeFields SmokeType(uint32_t texture)
{
    ParticleTypeFields type;
    type.textureCrc = texture;
    type.lifeMin = kSmokeLifeMin;
    type.lifeMax = kSmokeLifeMax;
    type.sizeMin = kSmokeSizeMin;
    type.sizeMax = kSmokeSizeMax;
    type.keyPairs = {{{1.0f, 1.0f}, {1.8f, 1.8f}, {2.6f, 2.6f}, {3.2f, 3.2f}}};
    type.keyColours = {{{0.45f, 0.45f, 0.48f, 0.0f},
                        {0.42f, 0.42f, 0.45f, 0.7f},
                        {0.40f, 0.40f, 0.42f, 0.4f},
                        {0.38f, 0.38f, 0.40f, 0.0f}}};
    return type;
}

ParticleTypeFields SparkType(uint32_t texture)
{
    ParticleTypeFields type;
    type.flags = GRRenderEmitter::kTypeAdditive;
    type.textureCrc = texture;
    type.lifeMin = kSparkLifeMin;
    type.lifeMax = kSparkLifeMax;
    type.sizeMin = type.sizeMax = kSparkSize;
    type.keyPairs = {{{1.0f, 1.0f}, {1.0f, 1.0f}, {0.8f, 0.8f}, {0.5f, 0.5f}}};
    type.keyColours = {{{0.6f, 0.6f, 0.5f, 1.0f},
                        {0.6f, 0.4f, 0.1f, 1.0f},
                        {0.45f, 0.2f, 0.05f, 0.8f},
                        {0.3f, 0.1f, 0.0f, 0.0f}}};
    return type;
}

ParticleTypeFields BurstType(uint32_t texture)
{
    ParticleTypeFields type;
    type.flags = GRRenderEmitter::kTypeAdditive;
    type.textureCrc = texture;
    type.lifeMin = kBurstLifeMin;
    type.lifeMax = kBurstLifeMax;
    type.sizeMin = type.sizeMax = kBurstSize;
    type.keyPairs = {{{1.0f, 1.0f}, {1.2f, 1.2f}, {1.4f, 1.4f}, {1.6f, 1.6f}}};
    type.keyColours = {{{0.4f, 0.6f, 0.7f, 1.0f},
                        {0.3f, 0.5f, 0.7f, 1.0f},
                        {0.1f, 0.3f, 0.5f, 0.7f},
                        {0.0f, 0.1f, 0.3f, 0.0f}}};
    return type;
}

ParticleTypeFields ImpactSparkType()
{
    ParticleTypeFields type;
    type.flags = GRRenderEmitter::kTypeAdditive;
    type.lifeMin = kImpactSparkLifeMin;
    type.lifeMax = kImpactSparkLifeMax;
    type.sizeMin = type.sizeMax = kImpactSparkSize;
    type.keyPairs = {{{1.0f, 1.0f}, {1.0f, 1.0f}, {0.8f, 0.8f}, {0.5f, 0.5f}}};
    type.keyColours = {{{1.0f, 0.95f, 0.7f, 1.0f},
                        {1.0f, 0.7f, 0.2f, 1.0f},
                        {0.8f, 0.35f, 0.05f, 0.8f},
                        {0.4f, 0.1f, 0.0f, 0.0f}}};
    return type;
}

// The effect emitter's arguments: periods of a fixed length and pause,
// repeated 'periods' times (0: for as long as the level runs), the object
// deactivated or removed at the end; no rotations, offset or sound.
Bytes EffectArgs(samplehero::NameCrcFn crc, float length, float pause, int32_t periods, uint32_t remove)
{
    ArgsRecordWriter record(crc("FXEmitterArgs"));
    record.F32(0.0f)           // start delay
        .F32(length)           // duration
        .F32(pause)            // repeat delay
        .F32(0.0f)             // fade-out
        .U32(uint32_t(periods))
        .U32(remove)
        .F32(0.0f)
        .F32(length)
        .F32(pause)
        .F32(0.0f)
        .U32(0)                // no opacity fade
        .F32(0.0f)             // fade-in
        .F32(0.0f);
    for (unsigned i = 0; i < 6; ++i)
        record.F32(0.0f);      // rotations right, at, up
    record.U32(0).U32(0)       // pre-simulation steps, effect mask
        .F32(0.0f).F32(0.0f).F32(0.0f)
        .U32(0).U32(0)         // variant mask, scale with the engine
        .F32(1.0f)             // emission scale
        .U32(kNoSound)
        .U32(kNoSound);
    return record.Build();
}

// One emission from a sphere, thrown within 'lean' of straight up at any
// heading; no distance fades.
EmissionFields Emission(uint32_t type, float rate, uint32_t capacity, float radius, float lean,
                        const std::array<float, 2>& speed)
{
    EmissionFields emission;
    emission.flags = GOEmitterData::kFlagSphere;
    emission.typeCrc = type;
    emission.rate = rate;
    emission.capacity = capacity;
    emission.shape = {radius, radius, radius};
    emission.pitch = {0.0f, lean};
    emission.yaw = {0.0f, kFullTurn};
    emission.speed = speed;
    return emission;
}

// Placed and named; it holds the texture its particles draw loaded.
GameObjRecord Placed(GameObjRecord emitter, uint32_t nameCrc, const char* name, const std::array<float, 3>& at,
                     uint32_t texture)
{
    emitter.references = ChunkWriter(kChunkRefArray).U32(kResourceTypeTexture).U32(texture);
    emitter.nameCrc = nameCrc;
    emitter.name = name;
    emitter.matrix[12] = at[0];
    emitter.matrix[13] = at[1];
    emitter.matrix[14] = at[2];
    return emitter;
}

// Pulls the sparks down in the world whatever way the emitter faces.
FieldFields Gravity()
{
    FieldFields field;
    field.kindCode = kFieldKindCodeBase + EMITTER_FIELD_GRAVITY;
    field.frameMode = GOEmitterFieldData::kFrameWorld;
    field.direction = {0.0f, -1.0f, 0.0f};
    field.params = {kGravity, 0.0f, 0.0f, 0.0f};
    return field;
}

void PutStage(Bytes& context, uint32_t stage, uint32_t constant, uint16_t colourSources, uint16_t alphaSources,
              uint8_t modes)
{
    Bytes bytes;
    PutU32(bytes, constant);
    PutU16(bytes, colourSources);
    PutU16(bytes, alphaSources);
    PutU16(bytes, 0);
    PutU16(bytes, 0);
    bytes.push_back(modes);
    std::copy(bytes.begin(), bytes.end(), context.begin() + kContextCombinersAt + stage * kCombinerBytes);
}

Bytes LitPavingContext()
{
    Bytes context(MaterialDesc::kContextBytes, 0);
    context[1] = context[2] = context[3] = kNoSlot;
    context[kContextStageCountAt] = 2;
    context[kContextLightingScaleAt] = kNoSlot;
    PutStage(context, 0, kPavingColour, kSourcesConstant, kSourcesConstant, kModulateColourReplaceAlpha);
    PutStage(context, 1, kPavingColour, kLightsTimesConstantPlusPrevious, kPreviousAlpha,
             kMultiplyAddColourReplaceAlpha);
    return context;
}

void PutF32(Bytes& out, float value) { PutU32(out, std::bit_cast<uint32_t>(value)); }

// The slab's quad as a strip facing up, around the box centre.
Bytes PavingVertices()
{
    Bytes out;
    const float corners[kQuadVertices][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& c : corners) {
        PutF32(out, c[0] * kPavingHalfWidth);
        PutF32(out, 0.0f);
        PutF32(out, c[1] * kPavingHalfLength);
        out.insert(out.end(), kNormalUp.begin(), kNormalUp.end());
    }
    return out;
}

ChunkWriter Paving(samplehero::NameCrcFn crc)
{
    OctreeDesc world;
    MaterialDesc material;
    material.key = crc(kPavingMaterial);
    material.flags = kTakesDecals | kWritesDepth;
    material.contexts[0] = LitPavingContext();
    material.contexts[1] = samplebloom::BloomContext(material.contexts[0]);
    world.materialNames = {{crc(kPavingMaterial), 0}};
    world.materials.push_back(MaterialChunk(material));
    world.vertexBuffers = {PavingVertices()};
    Bytes indices;
    for (uint16_t i = 0; i < kQuadVertices; ++i)
        PutU16(indices, i);
    world.indexBuffers = {indices};
    world.box.center = kPavingCentre;
    world.box.halfExtents = {kPavingHalfWidth, kPavingHalfHeight, kPavingHalfLength};
    OctreePrimDesc slab;
    slab.box = world.box;
    slab.mesh.stride = kPositionBytes + kNormalBytes;
    slab.mesh.attribFlags = kMeshNormals;
    slab.mesh.vertexCount = kQuadVertices;
    slab.mesh.indexCount = kQuadVertices;
    slab.lightMask = kStreetLightMask;
    world.prims = {slab};
    return OctreeChunk(world);
}

} // namespace

void AddEffects(samplehero::NameCrcFn crc, samplehero::HeroCourse& course)
{
    const uint32_t puff = crc(kPuffTexture);
    ResourceLibrary types;
    types.chunkType = kChunkParticleTypeLibrary;
    types.records = {ParticleTypeRecord(crc(kSmokeType), SmokeType(puff)),
                     ParticleTypeRecord(crc(kSparkType), SparkType(puff)),
                     ParticleTypeRecord(crc(kBurstType), BurstType(puff))};
    course.libraries.push_back(ResourceLibraryChunk(types));

    const samplehero::CourseHud before = course.courseHud;
    const size_t puffRecord = before.records.size();
    course.courseHud.records.push_back(DiscardableDataChunk(PuffTexels()));
    course.courseHud.libraries = [before, puffRecord, puff](const std::vector<uint32_t>& offsets) {
        samplehud::HudLibrarySet set;
        if (before.libraries)
            set = before.libraries(offsets);
        set.textures.records.push_back(samplehud::Texture(puff, kPuffSide, offsets.at(puffRecord)));
        return set;
    };

    const GameObjRecord smoke = EmitterObject(
        0, {Emission(crc(kSmokeType), kSmokeRate, kSmokeCapacity, kSmokeRadius, kSmokeLean, kSmokeSpeed)}, {});
    const GameObjRecord sparks = EmitterObject(
        0, {Emission(crc(kSparkType), kSparkRate, kSparkCapacity, kSparkRadius, kSparkSpread, kSparkSpeed)},
        {Gravity()});
    course.objectsAfterHero.push_back(Placed(smoke, crc(kSmokeEmitterName), kSmokeEmitterName, kSmokeAt, puff));
    course.objectsAfterHero.push_back(Placed(sparks, crc(kSparksEmitterName), kSparksEmitterName, kSparksAt, puff));

    GameObjRecord burst = Placed(
        EmitterObject(0, {Emission(crc(kBurstType), kBurstRate, kBurstCapacity, kBurstRadius, kBurstSpread, kBurstSpeed)},
                      {}),
        crc(kBurstEmitterName), kBurstEmitterName, kBurstAt, puff);
    burst.logic = GameObjLogic{crc(kEffectEmitterClass)};
    burst.logic->paramBlock =
        ParamBlockChunk(burst.nameCrc, EffectArgs(crc, kBurstLength, kBurstPause, kUnlimitedPeriods, 0));
    course.logicClasses.push_back(kEffectEmitterClass);
    course.objectsAfterHero.push_back(burst);
}

void AddWebLine(samplehero::NameCrcFn crc, samplehero::HeroCourse& course)
{
    const uint32_t texture = crc(kWebTexture);
    const samplehero::CourseHud before = course.courseHud;
    const size_t texelsRecord = before.records.size();
    Bytes texels(size_t(kWebTextureSide) * kWebTextureSide * samplehud::kBytesPerTexel, 0);
    for (uint32_t y = 0; y < kWebTextureSide; ++y)
        for (uint32_t x = 0; x < kWebTextureSide; ++x)
            samplehud::PutTexel(texels, kWebTextureSide, x, y, kWebColour);
    course.courseHud.records.push_back(DiscardableDataChunk(texels));
    course.courseHud.libraries = [before, texelsRecord, texture](const std::vector<uint32_t>& offsets) {
        samplehud::HudLibrarySet set;
        if (before.libraries)
            set = before.libraries(offsets);
        set.textures.records.push_back(samplehud::Texture(texture, kWebTextureSide, offsets.at(texelsRecord)));
        return set;
    };

    // The rope's fields, then its end point's position record.
    ArgsRecordWriter args(crc("SampleWebLineArgs"));
    args.U32(texture).F32(kWebDamping).U32(kWebParticles).F32(kWebWidth).F32(kWebOpacity);
    args.U16(uint16_t(kRopeArgsEnd - kRopeEndPointField)).U16(0);
    args.F32(kWebStiffness).F32(0.0f).F32(kWebGravityY).F32(0.0f).F32(kWebMass).U32(kWebIterations);
    args.U32(0).F32(0.0f);
    ArgsRecordWriter end(crc("PositionHelperArgs"));
    end.U32(crc(kWebAnchorName)).F32(0.0f).F32(0.0f).F32(0.0f).U32(kNoNameHash).U32(0);
    args.Raw(end.Build());

    GameObjRecord rope = PlacedObject(crc(kWebLineName), kWebLineName, kNoNameHash, kWebTop[0], kWebTop[1], kWebTop[2]);
    rope.logic = GameObjLogic{crc(kRopeClass)};
    rope.logic->paramBlock = ParamBlockChunk(rope.nameCrc, args.Build());
    rope.references = ChunkWriter(kChunkRefArray).U32(kResourceTypeTexture).U32(texture);
    const GameObjRecord anchor =
        PlacedObject(crc(kWebAnchorName), kWebAnchorName, kNoNameHash, kWebFoot[0], kWebFoot[1], kWebFoot[2]);
    course.logicClasses.push_back(kRopeClass);
    course.objectsAfterHero.push_back(anchor);
    course.objectsAfterHero.push_back(rope);
}

ImpactSparks CrateImpactSparks(samplehero::NameCrcFn crc, const char* name)
{
    EmissionFields burst = Emission(crc(kImpactSparkType), 0.0f, kImpactSparkBurst, kImpactSparkRadius,
                                    kImpactSparkSpread, kImpactSparkSpeed);
    burst.burst = kImpactSparkBurst;
    GameObjRecord emitter = EmitterObject(crc(name), {burst}, {Gravity()});
    emitter.name = name;
    // Only its copies spray.
    emitter.flags = 0;
    emitter.logic = GameObjLogic{crc(kEffectEmitterClass)};
    emitter.logic->paramBlock =
        ParamBlockChunk(emitter.nameCrc, EffectArgs(crc, kImpactSparksLength, 0.0f, kOnePeriod, kRemoveAtEnd));
    return {ParticleTypeRecord(crc(kImpactSparkType), ImpactSparkType()), emitter};
}

// The light's own arguments: no range tracking, no halo.
Bytes LampArgs(samplehero::NameCrcFn crc)
{
    ArgsRecordWriter record(crc("LightArgs"));
    record.U32(0).U32(0).F32(0.0f).U32(kNoNameHash).F32(0.0f).F32(0.0f).F32(0.0f);
    return record.Build();
}

// The animation module's block: flicker at once, nothing copied, no
// effects, sound or actions at its turns.
Bytes LampFlicker()
{
    using M = AnimationLightModuleArgs;
    ArgsRecordWriter record(AnimationLightModule::kBlockType);
    const auto at = [&record](uint32_t offset) {
        while (record.Pos() < offset)
            record.U32(0);
    };
    at(M::kKind);
    record.U32(AnimationLightModule::kKindFlicker)
        .F32(kLampReachOn)
        .F32(kLampReachOff)
        .F32(kLampRangeStart)
        .F32(kLampRangeStart);
    record.F32(0.0f).U32(kNoArray).U32(kNoArray).F32(kLampDim);
    at(M::kEffectGroup);
    record.U32(0).U32(kNoArray).F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f);
    record.U32(uint32_t(kLampLitFramesMin)).U32(uint32_t(kLampLitFramesMax));
    record.U32(uint32_t(kLampDarkFramesMin)).U32(uint32_t(kLampDarkFramesMax));
    record.F32(0.0f).F32(0.0f).U32(uint32_t(kLampRetargetFrames)).F32(kLampFull).U32(kNoNameHash).U32(0);
    at(M::kOnActions);
    record.U32(kNoArray).U32(kNoArray).U32(kNoArray).U32(kNoArray);
    return record.Build();
}

GameObjRecord StreetLamp(samplehero::NameCrcFn crc, const std::array<float, 3>& at)
{
    GameObjRecord lamp = PlacedObject(crc(kStreetLightName), kStreetLightName, kNoNameHash, at[0], at[1], at[2]);
    lamp.type = kGameObjLight;
    lamp.typeRecord = LightRecordWriter()
                          .U32(kLightKindAt, kLightPoint)
                          .U8(kLightColourAt, kLampColour[0])
                          .U8(kLightColourAt + 1, kLampColour[1])
                          .U8(kLightColourAt + 2, kLampColour[2])
                          .F32(kLightIntensityAt, kLampIntensity)
                          .F32(kLightRangeStartAt, kLampRangeStart)
                          .F32(kLightRangeAt, kLampRange)
                          .U32(kLightMaskAt, kStreetLightMask)
                          .Build();
    lamp.logic = GameObjLogic{crc(kLightClass)};
    lamp.logic->paramBlock = ParamBlockChunk(lamp.nameCrc, LampArgs(crc));
    lamp.paramBlocks = ParamBlockArrayChunk(1, {ParamBlockChunk(crc("SampleLampFlicker"), LampFlicker())});
    return lamp;
}

// The set-up's record: zero but for the fog, the bloom and the halo when
// asked for and the set-up switch.
Bytes StreetPostFxArgs(samplehero::NameCrcFn crc, bool bloom, bool halo)
{
    using A = PostFXInitializerArgs;
    ArgsRecordWriter record(crc("PostFXInitializerArgs"));
    const auto at = [&record](uint32_t offset) {
        while (record.Pos() < offset)
            record.U32(0);
    };
    at(A::kFogEnd);
    record.F32(kStreetFogEnd);
    at(A::kFogEnabled);
    record.U32(kOn);
    if (bloom) {
        at(A::kBloomAmount);
        record.F32(kBloomLevel);
    }
    at(A::kFogColour);
    record.F32(kStreetFogColour[0]).F32(kStreetFogColour[1]).F32(kStreetFogColour[2]).F32(kStreetFogColour[3]);
    at(A::kFogStart);
    record.F32(kStreetFogStart);
    if (bloom) {
        at(A::kBloomEnabled);
        record.U32(kOn);
    }
    if (halo) {
        at(A::kHaloEnabled);
        record.U32(kOn).F32(kHaloIntensity).F32(kHaloSpread);
    }
    at(A::kSetupEnabled);
    record.U32(kOn);
    at(kPostFxArgsEnd);
    return record.Build();
}

std::vector<GameObjRecord> StreetPostFx(samplehero::NameCrcFn crc, bool bloom, bool halo)
{
    GameObjRecord manager = PlacedObject(crc(kPostFxManagerName), kPostFxManagerName, kNoNameHash, 0.0f, 0.0f, 0.0f);
    manager.logic = GameObjLogic{crc(kPostFxManagerClass)};
    GameObjRecord setUp = PlacedObject(crc(kStreetPostFxName), kStreetPostFxName, kNoNameHash, 0.0f, 0.0f, 0.0f);
    setUp.logic = GameObjLogic{crc(kPostFxSetUpClass)};
    setUp.logic->paramBlock = ParamBlockChunk(setUp.nameCrc, StreetPostFxArgs(crc, bloom, halo));
    return {manager, setUp};
}

Bytes ImpactMarkTexels()
{
    Bytes texels(size_t(kImpactMarkSide) * kImpactMarkSide * samplehud::kBytesPerTexel, 0);
    // The rim stays clear: the decal's triangles reach beyond its square,
    // where the clamped texture repeats the outermost texels.
    const float centre = 0.5f * float(kImpactMarkSide - 1), radius = centre - 1.0f;
    for (uint32_t y = 0; y < kImpactMarkSide; ++y)
        for (uint32_t x = 0; x < kImpactMarkSide; ++x) {
            const float d = std::hypot(float(x) - centre, float(y) - centre) / radius;
            const float alpha = d >= 1.0f ? 0.0f : std::sqrt(1.0f - d);
            samplehud::PutTexel(texels, kImpactMarkSide, x, y,
                                kImpactMarkColour | uint32_t(std::lround(alpha * 255.0f)));
        }
    return texels;
}

ResourceRecord ImpactMarkTexture(samplehero::NameCrcFn crc, uint32_t offset)
{
    return samplehud::Texture(crc(kImpactMarkTexture), kImpactMarkSide, offset);
}

// Named by the hash the manager's class looks for.
GameObjRecord DecalManager(samplehero::NameCrcFn crc)
{
    GameObjRecord manager =
        PlacedObject(FXDecalManager::kObjectName, kDecalManagerClass, kNoNameHash, 0.0f, 0.0f, 0.0f);
    manager.logic = GameObjLogic{crc(kDecalManagerClass)};
    return manager;
}

// A decal request: the decal's fields, the object it is made under (-1:
// the one acting), then its one surface set, the default, with the mark.
Bytes ImpactMarkRequest(samplehero::NameCrcFn crc)
{
    ArgsRecordWriter record(ParamDescBlocks::FXCreateDecalActionArgs::kId);
    record.F32(kPermanentDecal)             // life, minimum
        .F32(kImpactMarkFadeEnd)            // group: fade end
        .F32(kImpactMarkFadeStart)          // group: fade start
        .F32(kImpactMarkSizeMin)
        .F32(kImpactMarkHeight);
    const uint32_t surfacesAt = record.Pos();
    record.U16(0).U16(1)                    // one surface set, placed below
        .U32(0)                             // group flag
        .F32(0.0f).F32(kImpactMarkTurn)     // rotation
        .F32(kImpactMarkSizeMax)
        .F32(0.0f)                          // fade
        .U32(0)                             // do not wait until unseen
        .F32(kPermanentDecal)               // life, maximum
        .F32(kImpactMarkOpacityMin).F32(kImpactMarkOpacityMax)
        .F32(kImpactMarkDepth)
        .U32(kNoNameHash);                  // under the acting object
    record.PatchU16(surfacesAt, uint16_t(record.Pos() - surfacesAt));
    record.U32(kSurfaceSetSize).U32(crc("FXDecalSurfaceArgs")).U32(kRecordVersion);
    record.U32(kDefaultSurface).U16(uint16_t(kSurfaceTexturesOffset)).U16(1);
    record.U32(crc(kImpactMarkTexture));
    return record.Build();
}

Bytes StreetMarkingTexels()
{
    Bytes texels(size_t(kStreetMarkingTexels) * kStreetMarkingTexels * samplehud::kBytesPerTexel, 0);
    // The rim stays clear: clamped, it repeats over the rest of the paving.
    for (uint32_t y = 1; y + 1 < kStreetMarkingTexels; ++y)
        for (uint32_t x = 1; x + 1 < kStreetMarkingTexels; ++x) {
            const bool red = ((x + y) / kStripeTexels) % 2 == 0;
            samplehud::PutTexel(texels, kStreetMarkingTexels, x, y, red ? kMarkingRed : kMarkingBlack);
        }
    return texels;
}

ResourceRecord StreetMarkingTexture(samplehero::NameCrcFn crc, uint32_t offset)
{
    return samplehud::Texture(crc(kStreetMarkingTexture), kStreetMarkingTexels, offset);
}

// The box's X across the way, Y along it, Z down: from half its depth
// above the paving to half its depth below.
std::vector<ChunkWriter> StreetMarkingChunks(samplehero::NameCrcFn crc)
{
    MaterialDesc material;
    material.key = crc(kStreetMarkingMaterial);
    material.textures = {crc(kStreetMarkingTexture), 0, 0};
    ResourceLibrary decals;
    decals.chunkType = kChunkProjectedDecalLibrary;
    decals.records = {ProjectedDecalRecord(crc(kStreetMarkingName), 0, material)};

    ProjectedDecalDesc marking;
    marking.resource = crc(kStreetMarkingName);
    const float s = kStreetMarkingSide;
    const std::array<float, 3>& at = kStreetMarkingAt;
    marking.frame = {s, 0, 0, 0, 0, 0, s, 0, 0, -kStreetMarkingDepth, 0, 0,
                     at[0], at[1] + 0.5f * kStreetMarkingDepth, at[2], 1};
    marking.textureTransform = kStreetMarkingTransform;
    marking.setting = kStreetMarkingSetting;
    return {ResourceLibraryChunk(decals), ProjectedDecalsChunk({marking})};
}

void AddHandTrail(samplehero::NameCrcFn crc, samplehero::HeroCourse& course)
{
    MotionTrailFields look;
    look.frameLife = kHandTrailLife;
    look.sampleFrequency = kHandTrailFrequency;
    look.superSamples = kHandTrailSuperSamples;
    look.sectionEnds = kHandTrailSections;
    look.curves[RZMotionTrail::kCurveColour] = kHandTrailColours;
    for (uint32_t key = 0; key < RZMotionTrail::kKeys; ++key)
        look.curves[RZMotionTrail::kCurveWidth][key][0] = kHandTrailWidths[key];
    ResourceLibrary trails;
    trails.chunkType = kChunkMotionTrailLibrary;
    trails.records = {MotionTrailRecord(crc(kHandTrailName), look)};
    course.libraries.push_back(ResourceLibraryChunk(trails));

    ObjectTrailFields hand;
    hand.flags = kHandTrailEnabled;
    hand.trailCrc = crc(kHandTrailName);
    hand.boneCrcs[0] = samplehero::HeroSkeleton(crc, course).bones[samplestatue::kTipBone];
    hand.offsets[0] = kHandOnSpine;
    course.heroTypeChunks.push_back(ObjectTrailChunk(hand));
}

void AddStreetEffects(samplehero::NameCrcFn crc, samplehero::HeroCourse& course)
{
    ResourceLibrary types;
    types.chunkType = kChunkParticleTypeLibrary;
    types.records = {CrateImpactSparks(crc, samplephysics::kImpactSparksName).type};
    course.libraries.push_back(ResourceLibraryChunk(types));

    const uint32_t mark = crc(kImpactMarkTexture);
    const samplehero::CourseHud before = course.courseHud;
    const size_t markRecord = before.records.size();
    course.courseHud.records.push_back(DiscardableDataChunk(ImpactMarkTexels()));
    course.courseHud.records.push_back(DiscardableDataChunk(StreetMarkingTexels()));
    course.courseHud.libraries = [before, markRecord, crc](const std::vector<uint32_t>& offsets) {
        samplehud::HudLibrarySet set;
        if (before.libraries)
            set = before.libraries(offsets);
        set.textures.records.push_back(ImpactMarkTexture(crc, offsets.at(markRecord)));
        set.textures.records.push_back(StreetMarkingTexture(crc, offsets.at(markRecord + 1)));
        return set;
    };
    for (const ChunkWriter& chunk : StreetMarkingChunks(crc))
        course.libraries.push_back(chunk);

    course.environmentParts.push_back(Paving(crc));
    for (const GameObjRecord& crate : samplephysics::Crates(crc))
        course.objectsAfterHero.push_back(crate);
    course.objectsAfterHero.push_back(DecalManager(crc));
    course.objectsAfterHero.push_back(samplephysics::Dropper(crc, {}));
    course.objectsAfterHero.push_back(CrateImpactSparks(crc, samplephysics::kImpactSparksName).emitter);
    course.objectsAfterHero.push_back(StreetLamp(crc, kGameLampAt));
    for (const GameObjRecord& postFx : StreetPostFx(crc, true, true))
        course.objectsAfterHero.push_back(postFx);
    course.objectsAfterHero.push_back(
        samplehero::RelayObject(crc, kPostFxStartName, SampleRelay::kCueStart, kStreetPostFxName,
                                PostFXInitializer::kMsgApply, {std::bit_cast<uint32_t>(kPostFxApplyTime[0])}, {}));
    for (const char* logicClass : {samplephysics::kLogicClass, kDecalManagerClass, kLightClass, kPostFxManagerClass,
                                   kPostFxSetUpClass})
        course.logicClasses.push_back(logicClass);
}

} // namespace sampleeffects
