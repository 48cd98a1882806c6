/*
 * Walks one game-object chunk and turns each usable object in it into a live object that the
 * package takes over. The sub-chunks of an object are first gathered in one ObjectRecords and
 * joined only when the whole list has been read, so a broken record can drop everything at once.
 * All steps read from one shared stream, which makes the order of the ReadSub and Read calls part
 * of the format. Helpers answer false or null on bad data and leave the cleanup to their caller.
 */
#include "Engine/GameObj/GOGameObjLoader.h"

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GORecordFields.h"
#include "Engine/Graphics/FX/GRMotionTrailLoadInfo.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResourceMgr.h"

namespace {

constexpr uint32_t kCollisionHeadSize = 8;
constexpr uint32_t kCollisionEntrySize = 8;

// Distances of 0 or less stand for none.
float DistanceOrNone(float value)
{
    // Both 0 and -1 give FLT_MAX, while 25 stays 25.
    return value <= 0.0f ? FLT_MAX : value;
}

// The caller must have 84 bytes at p. Offsets count from after the type word, so the flags at 64
// lie at byte 68 of the payload.
void ParseInfo(const uint8_t* p, CMChunkGOInfo& info)
{
    for (int row = 0; row < 4; ++row) {
        // Rows are stored one after the other: element [3][0], the first of the translation, is
        // read at (3 * 4 + 0) * 4 = 48.
        for (int column = 0; column < 4; ++column)
            info.matrix.m[row][column] = GORecordF32(p + (row * 4 + column) * 4);
    }
    info.flags = GORecordU32(p + 64);
    info.parentCrc = GORecordU32(p + 68);
    info.parentBoneCrc = GORecordU32(p + 72);
    info.instanceSourceCrc = GORecordU32(p + 76);
    info.logicDistance = GORecordF32(p + 80);
}

// Body record by version: 1 is 76 bytes (flags at 0, distances at 36 and
// 72), 2 is 12 bytes (flags, two distances), any other 16 bytes (the same
// and the physics deactivation distance).
uint32_t BodyRecordSize(unsigned version)
{
    // The largest size, 76, is also the size of the buffer in LoadPhysic; a longer record needs
    // both changed.
    return version == 1 ? 76 : version == 2 ? 12 : 16;
}

// The handle of the logic code of that name; the lookup's reference is not kept.
ResourceHandle LogicCodeHandle(uint32_t nameCrc)
{
    if (!gpResourceMgrPtr)
        return kNoResourceHandle;
    return gpResourceMgrPtr->GetResourceHandleByCRC(CM_RESOURCE_LOGIC_CODE, nameCrc, false);
}

} // namespace

GOGameObjLoader::GOGameObjLoader(GOGameObjMgrBC& manager, BUStream& stream, PKPackage& package)
    : mManager(manager), mStream(stream), mPackage(package)
{}

bool GOGameObjLoader::ReadRecord(const LDChunk& sub, uint8_t* out, uint32_t size)
{
    // Checked before reading, so a short sub-chunk takes nothing from the stream. A longer one is
    // accepted and its rest stays unread, which is how the type builders find their record right
    // after the common one.
    if (sub.GetSize() < size)
        return false;
    return mStream.Read(out, size) == size && !mStream.Fail();
}

void GOGameObjLoader::LoadChunk(LDChunk& chunk)
{
    LDChunk first;
    // This first sub-chunk is read but not used; the objects start with the second.
    if (!chunk.ReadSub(first, mStream))
        return;
    LDChunk object;
    // After a failed creation the package fails: the rest is not built.
    while (!mPackage.HasCreationFailed() && chunk.ReadSub(object, mStream)) {
        LoadObjectChunk(object);
        // LoadObjectChunk can return anywhere inside the object, for example on a foreign
        // language, so the chunk is closed before the next one is read.
        object.Close(mStream);
    }
}

// Header, object data, then optionally the references and the parameter
// blocks; an object that is not built takes its references and blocks along.
// An object whose list of sub-chunks breaks (a sub-chunk claiming more than
// the object chunk holds) is not kept.
void GOGameObjLoader::LoadObjectChunk(LDChunk& object)
{
    LDChunk header;
    uint8_t record[kResourceHeaderSize];
    if (!object.ReadSub(header, mStream) || header.GetType() != kChunkResourceHeader ||
        !ReadRecord(header, record, sizeof record))
        return;
    const uint32_t nameCrc = GORecordU32(record);
    const uint32_t languageMask = GORecordU32(record + 8);
    // One common bit is enough: 0x6 against a package mask of 0x2 loads, 0x4 against 0x2 does not,
    // and a mask of 0 never loads. Nothing has been built yet at this point.
    if ((languageMask & mPackage.GetLanguageMask()) == 0)
        return;
    LDChunk data;
    if (!object.ReadSub(data, mStream))
        return;
    GOGameObj* built = LoadObj(data, nameCrc);
    if (!built)
        return;
    if (!LoadTrailingChunks(object, built)) {
        delete built;
        return;
    }
    // Handed over only after the last check, so the package is never given an object that is
    // deleted above.
    mPackage.AddGameObj(built);
}

// The optional references and parameter blocks after the object data; false
// when the object chunk's list breaks before them.
bool GOGameObjLoader::LoadTrailingChunks(LDChunk& object, GOGameObj* built)
{
    LDChunk next;
    // A false ReadSub means either a proper end or a broken list; IsListEnded tells them apart,
    // and only the first keeps the object.
    if (!object.ReadSub(next, mStream))
        return object.IsListEnded();
    if (next.GetType() == kChunkRefArray) {
        built->LoadRefResourceArray(next, mStream);
        if (!object.ReadSub(next, mStream))
            return object.IsListEnded();
    }
    // next is the sub-chunk after the references, or the very first one when there were none, so
    // parameter blocks load in both cases. Another type here is passed over.
    if (next.GetType() == kChunkParamBlocks)
        built->LoadParamBlock(next, mStream);
    return !mStream.Fail();
}

GOGameObj* GOGameObjLoader::LoadObj(LDChunk& data, unsigned int nameCrc)
{
    ObjectRecords parts;
    bool usable = true;
    LDChunk sub;
    // The three kinds may come in any order, since nothing is joined before the loop ends. A
    // second one of a kind refuses the whole object, because overwriting its pointer would lose
    // the first.
    while (usable && data.ReadSub(sub, mStream)) {
        switch (sub.GetType()) {
        // The object is stored in parts before its sub-chunks are read, so that Discard finds it
        // when they fail.
        case kChunkObjInfo:
            // A second object in one data chunk is not a record we know.
            usable = !parts.object && (parts.object = LoadGameObjInfos(sub, nameCrc, parts.info)) != nullptr &&
                     LoadSubGOChunks(sub, parts.object);
            break;
        case kChunkLogic:
            usable = !parts.logic && LoadLogic(sub, parts);
            break;
        case kChunkPhysic:
            usable = !parts.body && LoadPhysic(sub, parts);
            break;
        default:
            break;
        }
    }
    // A walk that stopped before the data chunk's end lost part of the object.
    if (!usable || !parts.object || !data.IsListEnded() || mStream.Fail()) {
        Discard(parts);
        return nullptr;
    }
    return Assemble(parts);
}

// Works at any stage, since deleting null does nothing. It must not run once Assemble has given
// the body or logic to the object, which would leave the object with deleted parts.
void GOGameObjLoader::Discard(ObjectRecords& parts)
{
    delete parts.logic;
    delete parts.body;
    delete parts.object;
    parts = ObjectRecords{};
}

GOGameObj* GOGameObjLoader::Assemble(ObjectRecords& parts)
{
    // The body has to be attached before FinalizeLoad and FinishObj3D, as both work on
    // object->physicBody.
    GOGameObj* object = parts.object;
    if (object->physicBody) {
        // A copy brings its source's body: the record's body and volumes go.
        delete parts.body;
        // FinalizeLoad receives this pointer further down; null and a count of 0 make it skip the
        // volumes.
        parts.body = nullptr;
        parts.volumeCount = 0;
    } else if (parts.body) {
        object->SetPhysic(parts.body);
    }
    // Applied even when the logic instance below is dropped, so a copy keeps its source's logic
    // but runs with the frequency of its own record.
    if (parts.hasUpdateFrequency)
        object->SetUpdateFrequencyParams(parts.updateFrequency);
    if (parts.logic && object->logicInstances)
        delete parts.logic;
    else if (parts.logic)
        object->AddLogicInstance(parts.logic);
    FinalizeLoad(object, parts.info, parts.body, parts.volumeCount, parts.volumeData, parts.volumeVersion,
                 parts.entries, true);
    if (object->type == GAMEOBJ_3DOBJ)
        FinishObj3D(object);
    const GameObjHandle handle = object->GetHandle();
    // Only names are passed on. Nothing here looks the parent up, so it need not exist yet.
    if (handle != 0 && handle != GOGameObj::kNoHandle)
        mPackage.AddParentInfoForGO(handle, parts.info.parentCrc, parts.info.parentBoneCrc);
    if (parts.info.flags & CMChunkGOInfo::kFlagActive)
        object->Activate();
    else
        object->DeActivate(false);
    // The physics distance is still FLT_MAX when the object has no physics chunk or its body
    // record is version 1 or 2.
    object->SetDeactivableDistances({parts.info.logicDistance, parts.physicDistance});
    return object;
}

GOGameObj* GOGameObjLoader::LoadGameObjInfos(LDChunk& info, unsigned int nameCrc, CMChunkGOInfo& scratch)
{
    LDChunk first;
    uint8_t head[kInfoHeadSize];
    if (!info.ReadSub(first, mStream) || !ReadRecord(first, head, sizeof head))
        return nullptr;
    // The stream now stands behind the 88 bytes of type word and common record, where the builders
    // below go on reading.
    const uint32_t type = GORecordU32(head);
    ParseInfo(head + 4, scratch);
    // Types outside 257..264 build nothing; a short 3D-object record builds nothing.
    GOGameObj* object = nullptr;
    if (type == GAMEOBJ_EMITTER) {
        object = BuildEmitter(first, nameCrc, scratch);
    } else if (type == GAMEOBJ_BASE) {
        object = BuildPlainObject(nameCrc, scratch);
        if (!object)
            mPackage.ReportCreationFailure("object", nameCrc, "out of memory");
    } else if (type == GAMEOBJ_3DOBJ) {
        object = Build3dObject(first, nameCrc, scratch);
    } else if (BuildTypedObject(type, nameCrc, first, object) && !object) {
        // Reached only with a true result and a null object. A refused type or record returns
        // false and costs just this object, while a reported failure ends the loading of the whole
        // chunk.
        mPackage.ReportCreationFailure("object", nameCrc, "out of memory");
    }
    if (!object)
        return nullptr;
    // Set for whatever builder was used, so a copy carries its own name and package instead of its
    // source's.
    object->packageIndex = static_cast<uint16_t>(mPackage.GetIndex());
    object->registeredNameCrc = nameCrc;
    object->nameCrc = nameCrc;
    const GameObjHandle handle = object->GetHandle();
    if (handle == 0)
        mPackage.ReportCreationFailure("handle of object", nameCrc, "handle table full");
    // Without a usable handle the object is kept but not entered under its name: registeredNameCrc
    // says so, while nameCrc stays. Only handle 0 counts as a failure.
    if (handle == 0 || handle == GOGameObj::kNoHandle)
        object->registeredNameCrc = GOGameObj::kNoName;
    else
        mManager.SetObjectHandle(object->type, nameCrc, handle);
    return object;
}

// A plain object, or a copy of its instance source when one of that name exists.
GOGameObj* GOGameObjLoader::BuildPlainObject(unsigned int nameCrc, const CMChunkGOInfo& info)
{
    if (info.instanceSourceCrc != GOGameObj::kNoName) {
        // The source may be of any type. If it is not found, the object is still built, as a plain
        // one.
        const GameObjHandle sourceHandle = mManager.FindGameObjFromCRC(GAMEOBJ_ALL, info.instanceSourceCrc, false);
        GOGameObj* source = mManager.GetObj(sourceHandle, nullptr, nullptr, GAMEOBJ_ALL, false, false);
        if (source)
            return source->Copy(nullptr, true, mPackage.GetIndex(), nullptr);
    }
    return new GOGameObj(nameCrc, GAMEOBJ_BASE);
}

// False when the list breaks before the end of chunk 511 or a type
// sub-chunk is refused. A 3D object that is no instance gets the motion
// trails its records name.
bool GOGameObjLoader::LoadSubGOChunks(LDChunk& info511, GOGameObj* object)
{
    LDChunk sub;
    // Both counters live across the loop because emissions and fields are numbered by their order
    // in the chunk.
    unsigned emissions = 0;
    unsigned fields = 0;
    GRMotionTrailLoadInfo trails[kMaxMotionTrails];
    unsigned trailCount = 0;
    while (info511.ReadSub(sub, mStream)) {
        if (!LoadTypeSubChunk(sub, object) || !LoadEmitterSubChunk(sub, object, emissions, fields))
            return false;
        // A refused record does not advance trailCount, so the next one reuses its slot.
        if (sub.GetType() == kChunkMotionTrail && trailCount < kMaxMotionTrails &&
            LoadMotionTrailRecord(sub, object, trails[trailCount]))
            ++trailCount;
    }
    if (!info511.IsListEnded())
        return false;
    // The trails wait until the list has ended properly. The array is local, so nothing may point
    // into it after this call.
    if (trailCount != 0 && object->type == GAMEOBJ_3DOBJ && !static_cast<GO3dObj*>(object)->IsInstance())
        static_cast<GO3dObj*>(object)->AddMotionTrails(trailCount, trails, nullptr);
    return true;
}

bool GOGameObjLoader::LoadLogic(LDChunk& logic, ObjectRecords& parts)
{
    LDChunk first;
    uint8_t record[kLogicRecordSize];
    if (!logic.ReadSub(first, mStream) || !ReadRecord(first, record, sizeof record))
        return false;
    parts.hasUpdateFrequency = true;
    // The record is the logic code's name in 4 bytes, then two curves back to back.
    GORecordCurve(record + 4, parts.updateFrequency.curves[0]);
    GORecordCurve(record + 4 + kGORecordCurveSize, parts.updateFrequency.curves[1]);
    // parts owns the instance from here on, so a later false return leaves it to Discard.
    parts.logic = new GLLogicInstance;
    if (!parts.logic) {
        mPackage.ReportCreationFailure("logic instance of logic code", GORecordU32(record), "out of memory");
        return false;
    }
    parts.logic->SetLogicCodeHandle(LogicCodeHandle(GORecordU32(record)));
    LDChunk block;
    if (!logic.ReadSub(block, mStream))
        return logic.IsListEnded();
    parts.logic->ReadParamBlock(block, mStream);
    return true;
}

bool GOGameObjLoader::LoadPhysic(LDChunk& physic, ObjectRecords& parts)
{
    LDChunk first;
    if (!physic.ReadSub(first, mStream))
        return false;
    const unsigned version = first.GetVersion();
    uint8_t record[76];
    if (!ReadRecord(first, record, BodyRecordSize(version)))
        return false;
    const bool v1 = version == 1;
    const uint32_t bodyFlags = GORecordU32(record);
    const float distanceA = GORecordF32(record + (v1 ? 36 : 4));
    const float distanceB = GORecordF32(record + (v1 ? 72 : 8));
    // Versions 1 and 2 have no such distance: a version 2 record ends at byte 12, so reading there
    // would take unset bytes.
    parts.physicDistance = version == 1 || version == 2 ? FLT_MAX : GORecordF32(record + 12);
    parts.body = new PSRigidBodyGO;
    if (!parts.body) {
        mPackage.ReportCreationFailure("physics body with flags", bodyFlags, "out of memory");
        return false;
    }
    // Must come before all the flags are merged: with the bit already set, this test would fail
    // and the inertia tensor would not be calculated.
    if ((bodyFlags & PSRigidBody::kPhysicRotationalInertia) &&
        !(parts.body->muiPhysicFlags & PSRigidBody::kPhysicRotationalInertia)) {
        parts.body->muiPhysicFlags |= PSRigidBody::kPhysicRotationalInertia;
        parts.body->CalculateInertiaTensor();
    }
    parts.body->muiPhysicFlags |= bodyFlags;
    parts.body->mafDistances[0] = DistanceOrNone(distanceA);
    parts.body->mafDistances[1] = DistanceOrNone(distanceB);
    LDChunk collision;
    if (!physic.ReadSub(collision, mStream))
        return physic.IsListEnded();
    return LoadCollision(collision, parts);
}

// N, a skipped word, N name entries, then the volume data to the end of the
// payload. The count must fit the payload.
bool GOGameObjLoader::LoadCollision(LDChunk& collision, ObjectRecords& parts)
{
    uint8_t head[kCollisionHeadSize];
    if (!ReadRecord(collision, head, sizeof head))
        return false;
    const uint32_t count = GORecordU32(head);
    if (count == 0)
        return true;
    // Done in 64 bits because a count of 0x20000001 times 8 would wrap to 8 in 32 bits and pass
    // the check. The check also comes before the resize, so a count cannot ask for more entries
    // than the payload holds.
    const uint64_t entriesSize = uint64_t{count} * kCollisionEntrySize;
    if (kCollisionHeadSize + entriesSize > collision.GetSize())
        return false;
    parts.entries.resize(count);
    for (NameEntry& entry : parts.entries) {
        uint8_t bytes[kCollisionEntrySize];
        if (mStream.Read(bytes, sizeof bytes) != sizeof bytes)
            return false;
        entry.hash = GORecordU32(bytes);
        entry.value = GORecordU32(bytes + 4);
    }
    // Cannot go below zero after the check above: a payload of 100 bytes with 3 entries leaves 100
    // - 8 - 24 = 68.
    const uint32_t dataSize = collision.GetSize() - kCollisionHeadSize - static_cast<uint32_t>(entriesSize);
    parts.volumeData.resize(dataSize);
    if (dataSize != 0 && mStream.Read(parts.volumeData.data(), dataSize) != dataSize)
        return false;
    // Set last, so a nonzero count means that entries and data were read in full.
    parts.volumeCount = count;
    parts.volumeVersion = collision.GetVersion();
    return !mStream.Fail();
}

void GOGameObjLoader::FinalizeLoad(GOGameObj* object, const CMChunkGOInfo& info, PSRigidBodyGO* body,
                                   unsigned int volumeCount, const std::vector<uint8_t>& volumeData,
                                   unsigned int volumeVersion, const std::vector<NameEntry>& entries, bool setTransform)
{
    // Runs before the new local matrix is applied, so the volumes are given the world matrix as it
    // stood until then; moving this block below UpdateFrame could change them.
    if (volumeCount != 0 && body) {
        body->mafColModelOrigin[0] = info.matrix.m[3][0];
        body->mafColModelOrigin[1] = info.matrix.m[3][1];
        body->mafColModelOrigin[2] = info.matrix.m[3][2];
        body->mafColModelOrigin[3] = 3.0f;
        body->InitCollisionVolumes(volumeCount, volumeData.data(), static_cast<unsigned>(volumeData.size()),
                                   volumeVersion, object->worldMatrix, entries.data(),
                                   static_cast<unsigned>(entries.size()));
        // Needs the primitives, so it follows the volumes.
        body->InitMassFromPrimitives();
    }
    if (setTransform)
        object->localMatrix = info.matrix;
    object->UpdateFrame();
    // Tests the object's body, not the parameter, so that a body brought by a copy is reset to the
    // new frame too.
    if (object->physicBody)
        object->physicBody->ResetTransform();
}
