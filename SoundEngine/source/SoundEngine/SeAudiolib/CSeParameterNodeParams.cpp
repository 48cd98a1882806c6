// Reading of the parameter node's own parts of the node parameter block:
// effects, properties and ranges, positioning and path, limits and
// virtual-voice settings.
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSeGen3DParams.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

namespace {

// One effect entry on file: slot u8, effect id u32, share set u8, rendered u8.
constexpr uint32_t kFXEntrySize = 7;
// One path vertex on file: X, Y, Z f32 and duration s32.
constexpr uint32_t kVertexSize = 16;
// One play list on file: first vertex u32 and vertex count s32, then, after
// all of them, its two f32 ranges.
constexpr uint32_t kPlaylistItemSize = 8;
// The bounds check adds both playlist sizes, 16 bytes a list, so three lists need 48 bytes left
// before the first of them is read.
constexpr uint32_t kPlaylistRangeSize = 8;

// A block of count records of the default pool, or null.
template <class T>
T* AllocRecords(uint32_t count)
{
    // This is raw memory and no constructor runs, so T must be a plain record whose fields are
    // filled before use.
    return static_cast<T*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(sizeof(T) * count)));
}

// Takes null, so a caller can free both of its arrays on one exit path even when one of them was
// not allocated. No destructor runs.
template <class T>
void FreeRecords(T* records)
{
    if (records)
        SE::MemoryMgr::Free(g_DefaultPoolId, records);
}

// The read results are not checked here, so the caller must first have made sure that 16 bytes are
// left for each vertex.
void ReadVertex(CSeBodyReader& reader, SePathVertex& vertex)
{
    reader.ReadF32(vertex.Vertex.X);
    reader.ReadF32(vertex.Vertex.Y);
    reader.ReadF32(vertex.Vertex.Z);
    reader.ReadS32(vertex.Duration);
}

} // namespace

// Reads the effect entries of the node. With partialLoadOnly only the rendered flags are updated,
// while the override, the effects and the bypass bits of the node stay as they are.
SERESULT CSeParameterNode::SetInitialFxParams(CSeBodyReader& reader, bool partialLoadOnly)
{
    uint8_t overrideParent = 0;
    uint8_t numFX = 0;
    if (!reader.ReadU8(overrideParent) || !reader.ReadU8(numFX))
        return SE_Fail;
    if (!partialLoadOnly)
        m_bIsFXOverrideParent = overrideParent != 0;
    // The bypass byte is on file only when there is at least one effect, so reading it here would
    // take a byte of whatever comes next.
    if (numFX == 0)
        return SE_Success;
    uint8_t bypassBits = 0;
    if (!reader.ReadU8(bypassBits) || !reader.CanHold(numFX, kFXEntrySize))
        return SE_Fail;
    for (uint8_t i = 0; i < numFX; ++i) {
        uint8_t fxIndex = 0;
        uint32_t fxID = 0;
        uint8_t isShareSet = 0;
        uint8_t isRendered = 0;
        // These four reads go unchecked because CanHold has already covered 7 bytes for each
        // entry; two entries need 14.
        reader.ReadU8(fxIndex);
        reader.ReadU32(fxID);
        reader.ReadU8(isShareSet);
        reader.ReadU8(isRendered);
        // The flag is passed on before the skip below, so it is also updated for slots without an
        // effect and on a partial load.
        RenderedFX(fxIndex, isRendered != 0);
        if (isRendered || fxID == 0 || partialLoadOnly)
            continue;
        const SERESULT result = SetFX(fxIndex, fxID, isShareSet != 0);
        if (result != SE_Success) {
            // The effects set before the failing one are not taken back here, so the bypass bits
            // are applied on this exit too.
            MainBypassFX(bypassBits, SE_ALL_FX_BYPASS_BITS);
            return result;
        }
    }
    if (!partialLoadOnly)
        MainBypassFX(bypassBits, SE_ALL_FX_BYPASS_BITS);
    return SE_Success;
}

SERESULT CSeParameterNode::SetInitialParams(CSeBodyReader& reader)
{
    SERESULT result = SE_Success;
    uint8_t numProps = 0;
    if (!reader.ReadU8(numProps) || !m_props.Read(reader, numProps, result))
        return SE_Fail;
    uint8_t numRanged = 0;
    if (!reader.ReadU8(numRanged) || !m_ranges.Read(reader, numRanged, result))
        return SE_Fail;
    // Reached only when both lists were read, the properties first and then the ranges, each
    // behind its own count byte.
    m_bUseState = true;
    return SE_Success;
}

// Reads a block whose length depends on its own contents: a node without the override has one
// byte, a 2D node adds two, and a 3D node goes on by its type. Each field must be read in file
// order, since the earlier ones decide whether the later ones exist.
SERESULT CSeParameterNode::SetPositioningParams(CSeBodyReader& reader)
{
    uint8_t overrideParent = 0;
    if (!reader.ReadU8(overrideParent))
        return SE_Fail;
    m_bPositioningInfoOverrideParent = overrideParent != 0;
    if (!overrideParent)
        return SE_Success;
    uint8_t is3D = 0;
    if (!reader.ReadU8(is3D))
        return SE_Fail;
    if (!is3D) {
        uint8_t enablePanner = 0;
        if (!reader.ReadU8(enablePanner))
            return SE_Fail;
        m_bPositioningEnablePanner = enablePanner != 0;
        return SE_Success;
    }
    uint32_t type = 0;
    uint32_t attenuationID = 0;
    uint8_t isSpatialized = 0;
    if (!reader.ReadU32(type) || !reader.ReadU32(attenuationID) || !reader.ReadU8(isSpatialized))
        return SE_Fail;
    // The 3D parameters are made once and then reused, so a second read overwrites the fields in
    // place.
    if (!m_p3DParameters) {
        m_p3DParameters = SeNew<CSeGen3DParamsEx>(g_DefaultPoolId);
        if (!m_p3DParameters)
            return SE_InsufficientMemory;
        m_p3DParameters->m_Params.m_ID = ID();
    }
    Gen3DParams& params = m_p3DParameters->m_Params;
    params.m_eType = static_cast<SePositioningType>(type);
    params.m_uAttenuationID = attenuationID;
    params.m_bIsSpatialized = isSpatialized != 0;
    // The type decides what is left on file: one more byte for a game-defined position, a whole
    // path for a user-defined one, and nothing further for other types.
    if (params.m_eType == Se3DGameDef) {
        uint8_t isDynamic = 0;
        if (!reader.ReadU8(isDynamic))
            return SE_Fail;
        params.m_bIsDynamic = isDynamic != 0;
        return SE_Success;
    }
    return params.m_eType == Se3DUserDef ? ReadUserDefinedPath(reader) : SE_Success;
}

// Needs m_p3DParameters, which SetPositioningParams makes before calling. The path settings are
// stored directly, while vertices and lists go through temporary arrays that SetPath receives and
// that are freed before returning.
SERESULT CSeParameterNode::ReadUserDefinedPath(CSeBodyReader& reader)
{
    Gen3DParams& params = m_p3DParameters->m_Params;
    uint32_t pathMode = 0;
    uint8_t isLooping = 0;
    uint32_t transitionTime = 0;
    uint8_t followOrientation = 0;
    uint32_t numVertices = 0;
    if (!reader.ReadU32(pathMode) || !reader.ReadU8(isLooping) || !reader.ReadU32(transitionTime) ||
        !reader.ReadU8(followOrientation) || !reader.ReadU32(numVertices) || !reader.CanHold(numVertices, kVertexSize))
        return SE_Fail;
    params.m_ePathMode = static_cast<SePathMode>(pathMode);
    params.m_bIsLooping = isLooping != 0;
    params.m_TransitionTime = static_cast<SeTimeMs>(transitionTime);
    params.m_bFollowOrientation = followOrientation != 0;

    // The vertices come before the count that says whether they are used.
    CSeBodyReader vertexReader(reader.Position(), numVertices * kVertexSize);
    // The second reader keeps the place of the vertices while this one moves past them to the list
    // count. With 3 vertices it skips 48 bytes.
    reader.Skip(numVertices * kVertexSize);
    uint32_t numItems = 0;
    if (!reader.ReadU32(numItems) || !reader.CanHold(numItems, kPlaylistItemSize + kPlaylistRangeSize))
        return SE_Fail;
    if (numItems == 0)
        return SE_Success;

    SERESULT result = SE_Success;
    auto* vertices = numVertices > 0 ? AllocRecords<SePathVertex>(numVertices) : nullptr;
    auto* playlist = AllocRecords<SePathListItemOffset>(numItems);
    // A path without vertices leaves the vertex pointer null on purpose, so null counts as a lack
    // of memory only when there were vertices to hold.
    if ((numVertices > 0 && !vertices) || !playlist) {
        result = SE_InsufficientMemory;
    } else {
        for (uint32_t i = 0; i < numVertices; ++i)
            ReadVertex(vertexReader, vertices[i]);
        for (uint32_t i = 0; i < numItems; ++i) {
            // The check on numItems covered the offsets here and the ranges further down, so
            // neither loop tests its reads.
            reader.ReadU32(playlist[i].ulVerticesOffset);
            reader.ReadS32(playlist[i].iNumVertices);
        }
        if (numVertices > 0)
            result = m_p3DParameters->SetPath(vertices, numVertices, playlist, numItems);
        for (uint32_t i = 0; i < numItems; ++i) {
            float rangeX = 0.0f;
            float rangeY = 0.0f;
            reader.ReadF32(rangeX);
            reader.ReadF32(rangeY);
            // Ranges are stored only for lists the node really holds, but the reads go on for
            // every list on file, so the reader still ends behind the last range.
            if (i < params.m_ulNumPlaylistItem) {
                params.m_pArrayPlaylist[i].fRangeX = rangeX;
                params.m_pArrayPlaylist[i].fRangeY = rangeY;
            }
        }
    }
    FreeRecords(vertices);
    FreeRecords(playlist);
    return result;
}

// All fields are read into locals before the first one is stored, so a block that is too short
// returns SE_Fail and leaves the node unchanged.
SERESULT CSeParameterNode::SetAdvSettingsParams(CSeBodyReader& reader)
{
    uint8_t queueBehavior = 0;
    uint8_t killNewest = 0;
    uint8_t useVirtualBehavior = 0;
    uint16_t maxNumInstance = 0;
    uint8_t isGlobalLimit = 0;
    uint8_t belowThresholdBehavior = 0;
    uint8_t maxNumInstOverride = 0;
    uint8_t vVoicesOverride = 0;
    if (!reader.ReadU8(queueBehavior) || !reader.ReadU8(killNewest) || !reader.ReadU8(useVirtualBehavior) ||
        !reader.ReadU16(maxNumInstance) || !reader.ReadU8(isGlobalLimit) || !reader.ReadU8(belowThresholdBehavior) ||
        !reader.ReadU8(maxNumInstOverride) || !reader.ReadU8(vVoicesOverride))
        return SE_Fail;
    m_eVirtualQueueBehavior = static_cast<SeVirtualQueueBehavior>(queueBehavior);
    SetMaxReachedBehavior(killNewest != 0);
    SetOverLimitBehavior(useVirtualBehavior != 0);
    m_u16MaxNumInstance = maxNumInstance;
    m_bIsGlobalLimit = isGlobalLimit != 0;
    m_eBelowThresholdBehavior = static_cast<SeBelowThresholdBehavior>(belowThresholdBehavior);
    SetMaxNumInstOverrideParent(maxNumInstOverride != 0);
    SetVVoicesOptOverrideParent(vVoicesOverride != 0);
    return SE_Success;
}
