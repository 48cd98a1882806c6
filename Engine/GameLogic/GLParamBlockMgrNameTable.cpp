// The parameter-description name table (chunk 65): debugging names of the
// argument-record layouts, by type id.
#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameLogic/ParamDescName.h"
#include "Engine/Loading/LDChunk.h"

namespace {

constexpr uint32_t kNameCountSize = 4;
// u32 type id, u32 name length.
constexpr uint32_t kNameEntryHeaderSize = 8;

uint32_t LoadNameWord(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Walks the entries of a payload, handing each to visit. False, at the
// first entry that does not fit, when the payload is truncated or its
// count or a length overruns it.
template <class Visit>
bool WalkNames(const uint8_t* payload, uint32_t size, Visit visit)
{
    if (size < kNameCountSize)
        return false;
    const uint32_t count = LoadNameWord(payload);
    if (count > (size - kNameCountSize) / kNameEntryHeaderSize)
        return false;
    uint32_t pos = kNameCountSize;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - pos < kNameEntryHeaderSize)
            return false;
        const uint32_t id = LoadNameWord(payload + pos);
        const uint32_t length = LoadNameWord(payload + pos + 4);
        pos += kNameEntryHeaderSize;
        if (length > size - pos)
            return false;
        visit(id, reinterpret_cast<const char*>(payload + pos), length);
        pos += length;
    }
    return true;
}

} // namespace

void GLParamBlockMgr::LoadNameTable(LDChunk& chunk, BUStream& stream)
{
    const uint32_t size = chunk.GetSize();
    if (chunk.GetType() != kChunkNameTable || size < kNameCountSize) {
        chunk.Close(stream);
        return;
    }
    uint8_t* payload = new (std::nothrow) uint8_t[size];
    if (payload == nullptr) {
        chunk.Close(stream);
        return;
    }
    if (stream.Read(payload, size) != size) {
        ReportShortRead(stream);
    } else if (WalkNames(payload, size, [](uint32_t, const char*, uint32_t) {})) {
        BUScopedLock lock(mLock);
        EnterNames(payload, size);
    }
    delete[] payload;
    chunk.Close(stream);
}

void GLParamBlockMgr::EnterNames(const uint8_t* payload, uint32_t size)
{
    WalkNames(payload, size, [this](uint32_t id, const char* text, uint32_t length) { EnterName(id, text, length); });
}

void GLParamBlockMgr::EnterName(uint32_t id, const char* text, uint32_t length)
{
    // An empty name tells nothing: the id stays unnamed.
    if (length == 0 || text[0] == '\0')
        return;
    ParamDescName* known = nullptr;
    if (mNameTable.Find(id, known))
        return;
    ParamDescName* name = ParamDescName::Create(text, length);
    if (name == nullptr)
        return;
    if (!mNameTable.Set(id, name)) {
        delete name;
        return;
    }
    name->mpNext = mpNames;
    mpNames = name;
}

const char* GLParamBlockMgr::GetParamDescName(uint32_t id) const
{
    ParamDescName* name = nullptr;
    if (!mNameTable.Find(id, name))
        return nullptr;
    return name->GetName();
}
