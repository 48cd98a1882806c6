// Each body is a plain object (nothing to draw, so the street's pictures do
// not change) with one collision primitive that carries its mass, placed at
// its drop point. A loaded body sleeps until the logic wakes it, so every
// run starts the fall from the same state however long the loading took.
#include "SamplePhysicsObjects.h"

#include "Gamelogic/Sample/SamplePhysicsLayout.h"
#include "SampleEffects.h"
#include "SampleSounds.h"
#include "support/writer/ColVolumeWriter.h"
#include "support/writer/EmitterWriter.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/ModelWriter.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace samplephysics {

namespace {

using namespace romwriter;

// The body record's flag: the body turns (it gets an inertia tensor).
constexpr uint32_t kPhysicRotationalInertia = 0x2;

ColVolume Volume(const Body& body)
{
    ColVolume volume;
    volume.hasMass = true;
    volume.mass = body.mass;
    if (body.shape == Shape::kSphere) {
        volume.kind = kShapeSphere;
        volume.values = {body.size[0]};
        return volume;
    }
    volume.kind = kShapeBox;
    volume.values = {body.size[0], body.size[1], body.size[2]};
    return volume;
}

GameObjRecord BodyObject(NameCrcFn crc, const Body& body)
{
    GameObjRecord record =
        PlacedObject(crc(body.name), body.name, kNoNameHash, body.drop[0], body.drop[1], body.drop[2]);
    GameObjPhysic physic;
    physic.flags = kPhysicRotationalInertia;
    physic.hasCollision = true;
    physic.collisionVersion = romwriter::kCollisionDataVersion;
    physic.collisionEntries = {{crc(body.name), 0}};
    physic.collisionData = ColVolumeData({Volume(body)});
    record.physic = physic;
    return record;
}

} // namespace

GameObjRecord Dropper(NameCrcFn crc, const std::vector<samplesound::Sound>& impactSounds)
{
    GameObjRecord dropper = PlacedObject(crc(kDropperName), kDropperName, kNoNameHash, 0.0f, 0.0f, 0.0f);
    dropper.logic = GameObjLogic{crc(kLogicClass)};
    // The crates' impact sound and the mark they leave where they land stay
    // loaded with the logic that plays and makes them.
    dropper.references = ChunkWriter(kChunkRefArray);
    samplesound::ReferenceEvents(crc, impactSounds, *dropper.references);
    dropper.references->U32(romwriter::kResourceTypeTexture).U32(crc(sampleeffects::kImpactMarkTexture));
    dropper.paramBlocks =
        ParamBlockArrayChunk(1, {ParamBlockChunk(crc("CrateImpactMark"), sampleeffects::ImpactMarkRequest(crc))});
    return dropper;
}

std::vector<GameObjRecord> Crates(NameCrcFn crc)
{
    std::vector<GameObjRecord> crates;
    for (const uint32_t crate : kCrates)
        crates.push_back(BodyObject(crc, kBodies[crate]));
    return crates;
}

std::vector<ChunkWriter> PhysicsObjects(NameCrcFn crc, const std::vector<samplesound::Sound>& impactSounds)
{
    std::vector<ChunkWriter> objects;
    for (const Body& body : kBodies)
        objects.push_back(GameObjChunk(BodyObject(crc, body)));
    objects.push_back(GameObjChunk(sampleeffects::DecalManager(crc)));
    objects.push_back(GameObjChunk(Dropper(crc, impactSounds)));
    objects.push_back(GameObjChunk(sampleeffects::CrateImpactSparks(crc, kImpactSparksName).emitter));
    return objects;
}

ChunkWriter ImpactSparkTypes(NameCrcFn crc)
{
    ResourceLibrary types;
    types.chunkType = kChunkParticleTypeLibrary;
    types.records = {sampleeffects::CrateImpactSparks(crc, kImpactSparksName).type};
    return ResourceLibraryChunk(types);
}

} // namespace samplephysics
