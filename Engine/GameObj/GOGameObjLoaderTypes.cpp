// The loader's part for lights, cameras, zones, splines and graphs.
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/GameObj/CMChunkGORecords.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/GameObj/GOGameObjLoader.h"
#include "Engine/GameObj/GOGraph.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GOZone.h"
#include "Engine/Loading/LDChunk.h"

namespace {

// The type record after the head of the first sub-chunk; false when the
// sub-chunk is too short for it.
template <class Record>
bool ReadTypeRecord(const LDChunk& first, BUStream& stream, Record& record)
{
    // Checked before reading, so a short sub-chunk does not make the read run on into the data
    // behind it.
    if (first.GetSize() < GOGameObjLoader::kInfoHeadSize + Record::kSize)
        return false;
    return stream.Read(record.bytes, Record::kSize) == Record::kSize && !stream.Fail();
}

// Builds T and applies its record with load(object, record); a refused
// record deletes the object.
template <class T, class Record, class Load>
bool Build(const LDChunk& first, BUStream& stream, unsigned int nameCrc, GOGameObj*& out, Load&& load)
{
    // The record is read before the object is made, so a failed read leaves nothing to delete. The
    // output pointer is written on success alone and keeps its old value otherwise.
    Record record;
    if (!ReadTypeRecord(first, stream, record))
        return false;
    T* object = new T(nameCrc);
    if (object && !load(*object, record)) {
        delete object;
        return false;
    }
    out = object;
    return true;
}

} // namespace

// Each case picks the class and record for Build and tells it how the record is applied. Light and
// camera loads cannot refuse their record, while zone and spline loads can, which makes the whole
// call fail.
bool GOGameObjLoader::BuildTypedObject(uint32_t type, unsigned int nameCrc, const LDChunk& first, GOGameObj*& out)
{
    switch (type) {
    case GAMEOBJ_LIGHT:
        return Build<GOLight, CMChunkGOLight>(first, mStream, nameCrc, out, [](GOLight& light, auto& record) {
            light.Load(record, nullptr);
            return true;
        });
    case GAMEOBJ_CAMERA:
        return Build<GOCamera, CMChunkGOCamera>(first, mStream, nameCrc, out, [](GOCamera& camera, auto& record) {
            camera.Load(record);
            return true;
        });
    case GAMEOBJ_ZONE: {
        // Bytes left for the zone's points after head and record. With 40 bytes beyond those two,
        // this is 40. For a shorter sub-chunk the unsigned subtraction wraps, but Build rejects
        // that size before the lambda uses the value.
        const uint64_t points = first.GetSize() - uint64_t{kInfoHeadSize} - CMChunkGOZone::kSize;
        return Build<GOZone, CMChunkGOZone>(first, mStream, nameCrc, out, [&](GOZone& zone, auto& record) {
            return zone.Load(record, mStream, points);
        });
    }
    case GAMEOBJ_SPLINE:
        return Build<GOSpline, CMChunkGOSpline>(first, mStream, nameCrc, out,
                                                [](GOSpline& spline, auto& record) { return spline.Load(record); });
    // A graph reads no type record here; its content comes with a later sub-chunk through
    // LoadTypeSubChunk.
    case GAMEOBJ_GRAPH:
        out = new GOGraph(nameCrc);
        return true;
    default:
        return false;
    }
}

// In each case a wrong object type short-circuits to true, so the sub-chunk is skipped without
// error. Only a matching object's own load can return false.
bool GOGameObjLoader::LoadTypeSubChunk(LDChunk& sub, GOGameObj* object)
{
    switch (sub.GetType()) {
    case GOSpline::kChunkNodes:
        return object->type != GAMEOBJ_SPLINE || static_cast<GOSpline*>(object)->LoadNodes(sub, mStream);
    case GOZone::kChunkCubeMap:
        return object->type != GAMEOBJ_ZONE || static_cast<GOZone*>(object)->LoadCubeMap(sub, mStream);
    case GOGraph::kChunkGraph:
        return object->type != GAMEOBJ_GRAPH || static_cast<GOGraph*>(object)->LoadGraph(sub, mStream);
    default:
        return true;
    }
}
