// The loader's part for particle emitters.
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/GameObj/CMChunkGORecords.h"
#include "Engine/GameObj/GOEmitter.h"
#include "Engine/GameObj/GOEmitterData.h"
#include "Engine/GameObj/GOGameObjLoader.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Graphics/Clipping/GRClippable.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"

namespace {

// Emission count, then a word the emitter does not use.
struct CMChunkGOEmitter : CMChunkGORecord<8> {};
// Byte offset inside the record, measured from the end of the info head and not from the start of
// the sub-chunk.
constexpr unsigned kOffEmissionCount = 0;
constexpr uint32_t kPackageMaskBits = 0xFFFF;

} // namespace

// Yields a copy of the live emitter that the info names, or a new emitter sized by the record when
// no such source is found. Null covers a short sub-chunk, a failed read and a failed creation.
GOGameObj* GOGameObjLoader::BuildEmitter(const LDChunk& first, unsigned int nameCrc, const CMChunkGOInfo& info)
{
    CMChunkGOEmitter record;
    if (first.GetSize() < kInfoHeadSize + CMChunkGOEmitter::kSize ||
        mStream.Read(record.bytes, CMChunkGOEmitter::kSize) != CMChunkGOEmitter::kSize || mStream.Fail())
        return nullptr;
    // The record has been consumed by now, so the stream stands behind it whichever way the
    // emitter is made.
    if (info.instanceSourceCrc != GOGameObj::kNoName) {
        const GameObjHandle sourceHandle = mManager.FindGameObjFromCRC(GAMEOBJ_EMITTER, info.instanceSourceCrc, false);
        GOGameObj* source = mManager.GetObj(sourceHandle, nullptr, nullptr, GAMEOBJ_EMITTER, false, false);
        if (source != nullptr)
            return source->Copy(nullptr, true, mPackage.GetIndex(), nullptr);
    }
    GOEmitter* emitter = new GOEmitter(nameCrc);
    if (emitter == nullptr) {
        mPackage.ReportCreationFailure("object", nameCrc, "out of memory");
        return nullptr;
    }
    // Only the low 16 bits of the package's mask reach the clip box: 0x00030001 becomes 0x0001.
    emitter->clipBox.muiRenderCamMask = mPackage.GetRenderCamMask() & kPackageMaskBits;
    emitter->InitEmissionData(record.U32(kOffEmissionCount));
    return emitter;
}

// A sub-chunk meant for another object type, or of an unknown kind, returns true and does not
// count as a failure.
bool GOGameObjLoader::LoadEmitterSubChunk(LDChunk& sub, GOGameObj* object, unsigned& emissions, unsigned& fields)
{
    if (object->type != GAMEOBJ_EMITTER)
        return true;
    GOEmitterBC& emitter = *static_cast<GOEmitterBC*>(object);
    if (sub.GetType() == GOEmitterBC::kChunkEmission) {
        // The caller owns the counter, so successive emission sub-chunks get 0, 1, 2; it advances
        // even when the load fails.
        const unsigned index = emissions++;
        GOEmitterDataBackup backup;
        emitter.Preload(index, backup);
        const bool loaded = emitter.Load(sub, mStream, index);
        // Runs after a failed load too, with the index and backup that Preload was given; that is
        // why the result is held back.
        emitter.Postload(index, backup);
        return loaded;
    }
    if (sub.GetType() == GOEmitterBC::kChunkField)
        return emitter.LoadField(sub, mStream, fields++);
    return true;
}
