// Builds the game objects of one game-object chunk (type 4) of a package,
// on the package's loading thread: per object a resource header, the
// object data (object info 511, logic 502, physics 503) and optionally its
// references and parameter blocks. Every record is read field by field
// within its sub-chunk; an object whose records are short, whose counts do
// not fit its data, or whose type is not built is passed over whole.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"
#include "Engine/Loading/CMChunkTypes.h"
#include "Engine/Physic/PSRigidBodyGO.h"

class BUStream;
class GLLogicInstance;
class GO3dObj;
struct CMChunkGO3dObj;
class GOGameObj;
class GOGameObjMgrBC;
class LDChunk;
class PKPackage;
struct GRMotionTrailLoadInfo;

// The common record of an object: local matrix, flags (bit 0 active after
// loading), parent and parent bone, instance source and logic deactivation
// distance.
struct CMChunkGOInfo {
    static constexpr uint32_t kSize = 84;
    static constexpr uint32_t kFlagActive = 0x1;

    BUMatrix matrix;
    uint32_t flags = 0;
    uint32_t parentCrc = 0xFFFFFFFFu;
    uint32_t parentBoneCrc = 0xFFFFFFFFu;
    uint32_t instanceSourceCrc = 0xFFFFFFFFu;
    float logicDistance = 0.0f;
};

class GOGameObjLoader {
public:
    static constexpr uint32_t kChunkObjInfo = CM_SUBCHUNK_OBJ_INFO;
    static constexpr uint32_t kChunkLogic = CM_SUBCHUNK_OBJ_LOGIC;
    static constexpr uint32_t kChunkPhysic = CM_SUBCHUNK_OBJ_PHYSIC;
    static constexpr uint32_t kChunkResourceHeader = CM_SUBCHUNK_RESOURCE_RECORD;
    static constexpr uint32_t kChunkRefArray = CM_SUBCHUNK_REF_ARRAY;
    static constexpr uint32_t kChunkParamBlocks = CM_SUBCHUNK_PARAM_BLOCK_ARRAY;
    static constexpr uint32_t kResourceHeaderSize = 88;
    static constexpr uint32_t kLogicRecordSize = 76;
    // Type word, then the common record; the type record follows.
    static constexpr uint32_t kInfoHeadSize = 4 + CMChunkGOInfo::kSize;
    static constexpr uint32_t kChunkMotionTrail = 510;
    // Motion-trail records taken per object; later ones are passed over.
    static constexpr unsigned kMaxMotionTrails = 40;

    using NameEntry = PSRigidBodyGO::NameEntry;

    GOGameObjLoader(GOGameObjMgrBC& manager, BUStream& stream, PKPackage& package);

    void LoadChunk(LDChunk& chunk);
    // The object built from an object data chunk, or null.
    GOGameObj* LoadObj(LDChunk& data, unsigned int nameCrc);
    GOGameObj* LoadGameObjInfos(LDChunk& info, unsigned int nameCrc, CMChunkGOInfo& scratch);
    // False when the sub-chunks of chunk 511 do not end with it.
    bool LoadSubGOChunks(LDChunk& info511, GOGameObj* object);
    // A 3D object's model (or its instance source), shadow and render settings.
    void LoadObj3D(const CMChunkGO3dObj& record, const CMChunkGOInfo& info, GO3dObj* object);
    static void LoadShadowSourceParam(GO3dObj* object, const CMChunkGO3dObj& record);
    static void FinalizeLoad(GOGameObj* object, const CMChunkGOInfo& info, PSRigidBodyGO* body,
                             unsigned int volumeCount, const std::vector<uint8_t>& volumeData,
                             unsigned int volumeVersion, const std::vector<NameEntry>& entries, bool setTransform);

private:
    // What the object data chunk gave before the object takes it over.
    struct ObjectRecords {
        GOGameObj* object = nullptr;
        CMChunkGOInfo info;
        GLLogicInstance* logic = nullptr;
        bool hasUpdateFrequency = false;
        UpdateFrequencyParams updateFrequency;
        PSRigidBodyGO* body = nullptr;
        float physicDistance = FLT_MAX;
        unsigned int volumeCount = 0;
        unsigned int volumeVersion = 0;
        std::vector<NameEntry> entries;
        std::vector<uint8_t> volumeData;
    };

    void LoadObjectChunk(LDChunk& object);
    bool LoadTrailingChunks(LDChunk& object, GOGameObj* built);
    bool LoadLogic(LDChunk& logic, ObjectRecords& parts);
    bool LoadPhysic(LDChunk& physic, ObjectRecords& parts);
    bool LoadCollision(LDChunk& collision, ObjectRecords& parts);
    GOGameObj* BuildPlainObject(unsigned int nameCrc, const CMChunkGOInfo& info);
    // Lights, cameras, zones, splines and graphs from their type record,
    // which follows the common record in the info chunk's first sub-chunk.
    // False when the type is not built here or its record is refused; true
    // with a null object when no memory could be had.
    bool BuildTypedObject(uint32_t type, unsigned int nameCrc, const LDChunk& first, GOGameObj*& out);
    // A type sub-chunk of chunk 511 (spline nodes, zone cube map, graph);
    // others are passed over. False when the object's data is refused.
    bool LoadTypeSubChunk(LDChunk& sub, GOGameObj* object);
    // An emitter with room for its emissions, or an instance of its
    // template; null when its record is short or no memory could be had.
    GOGameObj* BuildEmitter(const LDChunk& first, unsigned int nameCrc, const CMChunkGOInfo& info);
    // Emission (513) and force-field (514) records of an emitter, numbered in
    // order of appearance; false when the stream breaks.
    bool LoadEmitterSubChunk(LDChunk& sub, GOGameObj* object, unsigned& emissions, unsigned& fields);
    // A motion-trail record (510) of a 3D object; false when it is short.
    bool LoadMotionTrailRecord(const LDChunk& sub, const GOGameObj* object, GRMotionTrailLoadInfo& out);
    // Reads the type record after the common record; null when it is short.
    GOGameObj* Build3dObject(const LDChunk& first, unsigned int nameCrc, const CMChunkGOInfo& info);
    // The settings that follow the model: distances, advanced record and
    // animation throttling.
    static void ApplyObj3DSettings(const CMChunkGO3dObj& record, GO3dObj* object);
    // A loaded 3D object's body takes its collision volumes from the hierarchy.
    static void FinishObj3D(GOGameObj* object);
    GOGameObj* Assemble(ObjectRecords& parts);
    static void Discard(ObjectRecords& parts);
    // Reads size bytes of the sub-chunk's payload; false when it is shorter.
    bool ReadRecord(const LDChunk& sub, uint8_t* out, uint32_t size);

    GOGameObjMgrBC& mManager;
    BUStream& mStream;
    PKPackage& mPackage;
};
