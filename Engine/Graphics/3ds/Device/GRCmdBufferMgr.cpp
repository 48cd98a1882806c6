/*
 * Owns the registry of command buffers, gives new ones their starting state, and turns shader
 * binds and draws into commands for the active buffer. State changes normally go into that
 * buffer's cache and reach the command list when DrawElements writes the dirty groups, while
 * program, constant and draw words are appended directly. Flip ends a frame by running or stopping
 * the recorded work and moving every registered buffer to its other chain. An active buffer must
 * be set before binding, drawing or flipping.
 */
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"

#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/3ds/GEStartUp_3ds.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Shaders/GRShader.h"
#include "nngx.h"

namespace {

constexpr unsigned kRegistryCapacity = 8;
constexpr unsigned kRegistryStep = 8;

// Static storage for the one manager, so creating it needs no heap allocation; the alignment is
// what makes placement new valid here.
alignas(GRCmdBufferMgr) unsigned char guiCmdBufferMgrBuf[sizeof(GRCmdBufferMgr)];

} // namespace

GRCmdBufferMgr* gpCmdBufferMgrPtr = nullptr;
GRCmdBuffer* GRCmdBufferMgr::mspActiveCmdBuffer = nullptr;

// DrawElements submits these words as they stand, so their order is the order in which the GPU
// receives them.
const uint32_t GRCmdBufferMgr::skpuiDrawElementsCmd[kDrawElementsBytes / sizeof(uint32_t)] = {
    0, 0x10253, 1, 0xF025F, 0, 0x10245, 1, 0xF022F, 1, 0x10245,
    1, 0xF0231, 0, 0x8025E, 0, 0x8025E, 1, 0xF0111, 1, 0xF0110,
};

GRCmdBufferMgr* GRCmdBufferMgrCreate()
{
    // A second construction would overwrite a live object in the same storage and lose its
    // registry.
    BU_ASSERT(gpCmdBufferMgrPtr == nullptr, "command-buffer manager created twice");
    gpCmdBufferMgrPtr = new (guiCmdBufferMgrBuf) GRCmdBufferMgr();
    return gpCmdBufferMgrPtr;
}

void GRCmdBufferMgrDestroy()
{
    if (gpCmdBufferMgrPtr == nullptr)
        return;
    // The object was built with placement new, so its destructor is called directly; delete would
    // hand static memory to the heap. Clearing the pointer afterwards allows a later create.
    gpCmdBufferMgrPtr->~GRCmdBufferMgr();
    gpCmdBufferMgrPtr = nullptr;
}

GRCmdBufferMgr::GRCmdBufferMgr() : mBuffers(kRegistryCapacity, kRegistryStep, false) {}

GRCmdBufferMgr::~GRCmdBufferMgr()
{
    // Taking the last entry each time means no pointers have to be shifted, and DestroyCmdBuffer
    // shrinks the count that ends the loop.
    while (mBuffers.GetCount() != 0)
        DestroyCmdBuffer(mBuffers[mBuffers.GetCount() - 1]);
}

// Returns null if either the object or its registry slot can't be obtained. The manager keeps
// ownership, so the result must be released through DestroyCmdBuffer, not with delete.
GRCmdBuffer* GRCmdBufferMgr::CreateCmdBuffer(unsigned bufferBytes, unsigned requests, bool)
{
    auto* buffer = new (std::nothrow) GRCmdBuffer();
    if (buffer == nullptr)
        return nullptr;
    const unsigned count = mBuffers.GetCount();
    mBuffers.SetCount(count + 1);
    // An unchanged count is how a failed growth shows up. Testing it before Init means only the
    // bare object has to be undone.
    if (mBuffers.GetCount() != count + 1) {
        delete buffer;
        return nullptr;
    }
    mBuffers[count] = buffer;
    buffer->Init(bufferBytes, requests);
    InitDefaultStates(buffer);
    return buffer;
}

void GRCmdBufferMgr::DestroyCmdBuffer(GRCmdBuffer* buffer)
{
    const unsigned count = mBuffers.GetCount();
    for (unsigned i = 0; i < count; ++i) {
        if (mBuffers[i] != buffer)
            continue;
        // Closes the gap while keeping the order of the rest. With five buffers and i = 1, three
        // pointers move down and the count becomes 4.
        std::memmove(&mBuffers[i], &mBuffers[i + 1], (count - i - 1) * sizeof(GRCmdBuffer*));
        mBuffers.SetCount(count - 1);
        // Both chains are emptied list by list before the object that tracks them goes away.
        for (GRCmdList& list : buffer->mLists)
            while (list.Count() != 0)
                list.RemoveCmdList();
        // The static pointers don't own the buffer, so they are cleared here to avoid being left
        // pointing at freed memory.
        if (mspActiveCmdBuffer == buffer)
            mspActiveCmdBuffer = nullptr;
        if (GRCmdBuffer::spMainCmdBuffer == buffer)
            GRCmdBuffer::spMainCmdBuffer = nullptr;
        delete buffer;
        return;
    }
    BU_ASSERT(false, "command buffer not in the registry");
}

void GRCmdBufferMgr::Flip(bool run)
{
    // Without an engine manager the counter is 0, which falls inside the release window, so every
    // such flip may drop a list.
    Flip(run, gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetFrameCounter() : 0);
}

void GRCmdBufferMgr::Flip(bool run, uint32_t frameCounter)
{
    GRCmdBuffer* active = mspActiveCmdBuffer;
    BU_ASSERT(active != nullptr, "flip without an active command buffer");
    if (run) {
        // A run starts from the first list of the chain just recorded, so this must happen before
        // the switch below changes which chain is current.
        GRCmdList::Bind(active->CurrentList().Id(0));
        nngxRunCmdlist();
    }
    // The window spans two consecutive counter values because each flip exposes only one of a
    // buffer's two chains. With one flip per frame, remainder 0 trims one chain and remainder 1
    // the other.
    const bool release = frameCounter % kListReleasePeriod <= 1;
    for (unsigned i = 0; i < mBuffers.GetCount(); ++i) {
        GRCmdBuffer* buffer = mBuffers[i];
        buffer->SwitchList();
        GRCmdList& list = buffer->CurrentList();
        // Drops at most one surplus list per flip and always leaves one to record into, so a chain
        // that grew for a heavy frame shrinks gradually.
        if (release && list.Count() > 1)
            list.RemoveCmdList();
    }
    if (!run) {
        // CurrentList now means the chain switched to above, so that is the one bound before the
        // stop.
        active->CurrentList().BindCurrent();
        nngxStopCmdlist();
    }
    // The result is discarded; the call is made because reading the GL error also resets it.
    glGetError();
}

namespace {

constexpr uint8_t kAlphaAlways = 7;
constexpr uint8_t kSpotTableInput = 4;
constexpr uint32_t kSpotTableSelectShift = 8; // table 2's nibble
constexpr uint32_t kBufferZeroAttributes = 10;
constexpr uint32_t kFixedAttrX1 = 0x01000000; // (1, 0, 0, 0)
constexpr uint32_t kFixedAttrZ1 = 0x00000100; // (0, 0, 1, 0)
constexpr uint32_t kFirstFixedDefault = 2;
constexpr uint32_t kLastFixedDefault = 9;

void DefaultTextures(GRCmdCache& c)
{
    GRTextureState& t = c.mTexture;
    // The cube type is tested separately so that unit 0 is disabled even when its address is
    // already 0. Units 1 and 2 are judged by address alone.
    if (t.units[0].address != 0 || t.type0 == kGRTextureTypeCube) {
        c.Set(t.units[0].address, 0u, kDirtyTexture, 0x1);
        c.Set(t.type0, kGRTextureTypeDisabled, kDirtyTexture, 0x8 | 0x10);
    }
    if (t.units[1].address != 0) {
        c.Set(t.units[1].address, 0u, kDirtyTexture, 0x2);
        c.Set(t.unit1Enabled, false, kDirtyTexture, 0x8);
    }
    if (t.units[2].address != 0) {
        c.Set(t.units[2].address, 0u, kDirtyTexture, 0x4);
        c.Set(t.unit2Enabled, false, kDirtyTexture, 0x8);
    }
}

void DefaultVertexState(GRCmdCache& c)
{
    c.Set(c.mCommon.cullMode, 1, kDirtyCommon, 0x8);
    c.Set(c.mVtxArray.base, guiDeviceMemoryPhysicalAddress, kDirtyVtxArray, 0x1);
    for (uint32_t i = 0; i < kGRVertexBuffers; ++i) {
        // A buffer's count and stride share one dirty bit; buffer 3, for example, uses 0x8000.
        c.Set(c.mVtxElem.counts[i], 0, kDirtyVtxElem, 0x1000u << i);
        c.Set(c.mVtxElem.strides[i], 0, kDirtyVtxElem, 0x1000u << i);
        // Identity mapping, attribute i to register i. The first eight entries share one dirty bit
        // and the rest another.
        c.Set(c.mCommon.inputRegister[i], i, kDirtyCommon, i < 8 ? 0x40 : 0x80);
    }
    for (uint32_t i = 0; i < kBufferZeroAttributes; ++i)
        c.SetVtxArrayElem(0, i, uint8_t(i));
    c.Set(c.mCommon.primitiveMode, 1, kDirtyCommon, 0x400);
    for (uint32_t i = kFirstFixedDefault; i <= kLastFixedDefault; ++i) {
        // Only attributes 2 and 3 get non-zero defaults. For i = 3 the value is 0x00000100 and the
        // dirty bit 0x80000.
        const uint32_t value = i == 2 ? kFixedAttrX1 : i == 3 ? kFixedAttrZ1 : 0;
        c.Set(c.mVtxArray.fixed[i], value, kDirtyVtxArray, 0x10000u << i);
    }
}

void DefaultCombiners(GRCmdCache& c)
{
    for (uint32_t s = 0; s < kGRCombinerStages; ++s) {
        GRCombinerStage& stage = c.mCombiner.stages[s];
        // Stage 0 has no earlier stage to pass through, so its sources, operands and modes are
        // left as they are and only its scales are reset.
        if (s != 0) {
            for (uint32_t k = 0; k < 3; ++k) {
                // Each kind of setting has its own run of dirty bits, shifted by stage. Stage 2
                // marks 0x4 for sources, 0x100 for operands, 0x4000 for modes and 0x4000000 for
                // scales.
                c.Set(stage.rgbSources[k], GRCmdCache::kCombinerSourcePrevious, kDirtyCombiner, 1u << s);
                c.Set(stage.alphaSources[k], GRCmdCache::kCombinerSourcePrevious, kDirtyCombiner, 1u << s);
                c.Set(stage.rgbOperands[k], 0, kDirtyCombiner, 0x40u << s);
                c.Set(stage.alphaOperands[k], 0, kDirtyCombiner, 0x40u << s);
            }
            c.Set(stage.rgbMode, 0, kDirtyCombiner, 0x1000u << s);
            c.Set(stage.alphaMode, 0, kDirtyCombiner, 0x1000u << s);
        }
        c.Set(stage.rgbScale, 0, kDirtyCombiner, 0x1000000u << s);
        c.Set(stage.alphaScale, 0, kDirtyCombiner, 0x1000000u << s);
    }
}

void DefaultLighting(GRCmdCache& c)
{
    GRLightCommonState& l = c.mLightCommon;
    c.Set(l.enabled, false, kDirtyLightCommon, 0x1);
    c.Set(l.lightCount, 0, kDirtyLightCommon, 0x2);
    c.Set(l.permutation, 0u, kDirtyLightCommon, 0x4);
    c.Set(l.ambient, 0u, kDirtyLightCommon, 0x8);
    c.Set(l.fresnelSelector, 0, kDirtyLightCommon, 0x10 | 0x20);
    c.Set(l.configuration, 0, kDirtyLightCommon, 0x10);
    c.Set(l.shadowPrimary, false, kDirtyLightCommon, 0x10);
    c.Set(l.shadowSecondary, false, kDirtyLightCommon, 0x10);
    c.Set(l.shadowInvert, false, kDirtyLightCommon, 0x10);
    c.Set(l.shadowAlpha, false, kDirtyLightCommon, 0x10);
    c.Set(l.bumpMode, 0, kDirtyLightCommon, 0x10);
    c.Set(l.tableD0, false, kDirtyLightCommon, 0x20);
    c.Set(l.tableD1, false, kDirtyLightCommon, 0x20);
    c.Set(l.tableReflection, false, kDirtyLightCommon, 0x20);
    c.Set(l.castShadow, 0, kDirtyLightCommon, 0x20);
    // Replaces one nibble and keeps the other tables' selections: 0x12345 becomes 0x12445.
    const uint32_t select = (l.inputSelect & ~(0xFu << kSpotTableSelectShift)) | uint32_t(kSpotTableInput)
                                                                                     << kSpotTableSelectShift;
    c.Set(l.inputSelect, select, kDirtyLightCommon, 0x40);
    GRLightConfigState& lc = c.mLightConfig;
    const uint8_t lights = uint8_t(lc.twoSided | lc.geometric0 | lc.geometric1);
    lc.twoSided = lc.geometric0 = lc.geometric1 = 0;
    c.MarkDirty(kDirtyLightConfig, uint8_t(lights & ~lc.directional));
}

void DefaultFragmentState(GRCmdCache& c)
{
    GRFrameBufferState& fb = c.mFB;
    c.SetZMode(true, GRCmdCache::kDepthLessEqual, true);
    c.Set(fb.blending, true, kDirtyFrameBuffer, 0x1);
    c.Set(fb.colorMask, 7, kDirtyFrameBuffer, 0x40);
    c.Set(fb.alphaTest, false, kDirtyFrameBuffer, 0x8);
    c.Set(fb.alphaFunction, kAlphaAlways, kDirtyFrameBuffer, 0x8);
    c.Set(fb.rgbEquation, 0, kDirtyFrameBuffer, 0x2);
    c.Set(fb.alphaEquation, 0, kDirtyFrameBuffer, 0x2);
    c.Set(fb.srcRgb, 1, kDirtyFrameBuffer, 0x2);
    c.Set(fb.srcAlpha, 1, kDirtyFrameBuffer, 0x2);
    c.Set(fb.dstRgb, 0, kDirtyFrameBuffer, 0x2);
    c.Set(fb.dstAlpha, 0, kDirtyFrameBuffer, 0x2);
    c.UpdateFBCtrlColRead();
    c.UpdateFBCtrlColWrite();
    c.UpdateFBCtrlDepthRead();
    c.UpdateFBCtrlStencilRead();
}

} // namespace

void GRCmdBufferMgr::InitDefaultStates(GRCmdBuffer* buffer)
{
    // Only the cache is touched here; no commands are recorded until the dirty groups are written.
    GRCmdCache& c = buffer->mCache;
    DefaultTextures(c);
    DefaultVertexState(c);
    DefaultCombiners(c);
    DefaultLighting(c);
    DefaultFragmentState(c);
}

// Loads the program only when the shader differs from the cached one, then applies the entry
// point's state. Rebinding the same shader and entry costs nothing, while a new shader always
// reapplies its entry, even if the entry number is unchanged.
void GRCmdBufferMgr::BindShader(const GRShader* shader, uint8_t entry)
{
    GRCmdBuffer* buffer = mspActiveCmdBuffer;
    BU_ASSERT(buffer != nullptr, "no active command buffer");
    GRCmdCache& c = buffer->mCache;
    const int32_t id = shader->Id();
    if (id != c.miShaderId) {
        // Returning before the id is cached means a later bind of this shader tries the load
        // again.
        if (!buffer->CurrentList().CheckThreshold())
            return;
        nngxAdd3DCommand(shader->PrepareCmds(), GLsizei(shader->PrepareBytes()), true);
        c.miShaderId = id;
    } else if (entry == c.muiEntryPoint) {
        return;
    }
    c.muiEntryPoint = entry;
    // This value loads the program and leaves the cached entry state alone.
    if (entry == kEntryProgramOnly)
        return;
    const GRShaderEntryPoint* e = shader->Entry(entry);
    if (e == nullptr)
        return;
    GRVShaderState& v = c.mVShader;
    // Only booleans the entry point claims are overwritten. With bools 0xF0, mask 0x0F and values
    // 0x05 the result is 0xF5, so those set through SetVShaderConstantB outside the mask survive.
    v.bools = uint16_t((v.bools & ~e->boolMask) | (e->boolValues & e->boolMask));
    c.MarkDirty(kDirtyVShader, 0x20 | 0x100);
    c.Set(v.inputCount, e->inputCount, kDirtyVShader, 0x1);
    c.Set(v.entry, e->entryAddress, kDirtyVShader, 0x2);
    c.Set(v.outputMask, e->outputMask, kDirtyVShader, 0x4);
    c.Set(v.outputCount, e->outputCount, kDirtyVShader, 0x8);
    c.Set(v.outputAttrMode, e->outputAttrMode, kDirtyVShader, 0x40);
    c.Set(v.outputClock, e->outputClock, kDirtyVShader, 0x80);
    std::memcpy(v.outputMaps, e->outputMaps, sizeof v.outputMaps);
    if (e->constantBytes != 0 && buffer->CurrentList().CheckThreshold())
        nngxAdd3DCommand(e->constantCmds, GLsizei(e->constantBytes), true);
}

void GRCmdBufferMgr::DrawElements(bool writeState)
{
    GRCmdBuffer* buffer = mspActiveCmdBuffer;
    BU_ASSERT(buffer != nullptr, "no active command buffer");
    // State has to precede the draw words, since the GPU consumes the list in order. When false,
    // pending changes stay dirty for a later write.
    if (writeState)
        buffer->WriteDirtyStates();
    if (!buffer->CurrentList().CheckThreshold())
        return;
    nngxAdd3DCommand(skpuiDrawElementsCmd, kDrawElementsBytes, true);
}

void GRCmdBufferMgr::SetVShaderConstantB(unsigned index, bool value)
{
    constexpr unsigned kBools = 16;
    constexpr unsigned kLowBools = 8;
    BU_ASSERT(index < kBools, "boolean uniform index");
    GRCmdCache& c = mspActiveCmdBuffer->mCache;
    const uint16_t bit = uint16_t(1u << index);
    const uint16_t bools = value ? uint16_t(c.mVShader.bools | bit) : uint16_t(c.mVShader.bools & ~bit);
    // The two halves are flagged separately: index 3 changes bit 0x8 and marks 0x20, index 9
    // changes bit 0x200 and marks 0x10.
    c.Set(c.mVShader.bools, bools, kDirtyVShader, index < kLowBools ? 0x20 : 0x10);
}
