// Model resources read the way a package reads them: libraries through the
// resource manager, discardable records the way the loader thread opens them.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GEEngineMgrBC.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZResourceDiscardable.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "support/HostTest.h"
#include "support/writer/ModelWriter.h"

// Stands up the global state that model resources need and feeds them records built in memory.
// SetUp prepares the CRC table, the graphics statics and a fresh resource manager with its engine
// pointer; TearDown takes these down while the manager is still reachable. Between them a test
// reads whole libraries through the manager and looks their resources up, or hands a single record
// straight to a discardable resource. A fixture with its own base class can pass it as the
// template argument.
template <class Base = HostTest>
class RZModelTestT : public Base {
protected:
    static constexpr unsigned int kPackage = 5;

    void SetUp() override
    {
        Base::SetUp();
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        GRFrameCounterStandIn::Reset();
        GRTexture::StaticInit();
        GRMaterial::StaticInitAll();
        mpResourceMgr = std::make_unique<RZResourceMgr>();
        gpResourceMgrPtr = mpResourceMgr.get();
        RZResourceMgrBC::smpEngine = &mEngine;
    }

    void TearDown() override
    {
        // Resources are unloaded while the global pointer still names the manager, so code that
        // reaches it through that pointer during the unload finds it. Only then is the pointer
        // cleared and the manager destroyed.
        mpResourceMgr->Terminate();
        mpResourceMgr->UnloadAllRes();
        gpResourceMgrPtr = nullptr;
        mpResourceMgr.reset();
        RZResourceMgrBC::smpEngine = nullptr;
        GRMaterialBC::StaticRelease();
        GRFrameCounterStandIn::Reset();
        Base::TearDown();
    }

    // Reads one library for the package; false when the stream failed.
    bool LoadLibrary(uint32_t chunkType, std::vector<romwriter::ResourceRecord> records)
    {
        romwriter::ResourceLibrary library;
        library.chunkType = chunkType;
        library.records = std::move(records);
        // Declared before the stream, so the bytes outlive it; the cast only fits the stream's
        // pointer type, as the stream is opened for reading.
        const romwriter::Bytes bytes = romwriter::ResourceLibraryChunk(library).Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
                           BUStream::kAccRead);
        LDChunk chunk;
        if (!chunk.Read(stream))
            return false;
        mpResourceMgr->LoadRezLibrary(chunk, stream, kPackage);
        return !stream.Fail();
    }

    template <class T>
    T* Find(unsigned int type, uint32_t nameCRC)
    {
        // The lookup's reference is given back at once, so the pointer holds only while the
        // manager keeps the resource. The cast is unchecked: T must match the type asked for.
        RZResource* resource = mpResourceMgr->GetResourceByCRC(type, nameCRC, false);
        if (resource != nullptr)
            resource->Release();
        return static_cast<T*>(resource);
    }

    // Opens the record as the loader thread does (its header and first
    // sub-chunk read) and hands it to the resource.
    static bool LoadData(RZResourceDiscardable& resource, const romwriter::ChunkWriter& record)
    {
        const romwriter::Bytes bytes = record.Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
                           BUStream::kAccRead);
        LDChunk chunk;
        LDChunk first;
        // Reading the first sub-chunk moves the stream past its header, which is where
        // LoadDiscardableData takes over.
        if (!chunk.Read(stream) || !chunk.ReadSub(first, stream))
            return false;
        const bool loaded = resource.LoadDiscardableData(chunk, stream, 0) && !stream.Fail();
        // A load that stopped partway may have left data behind, so a refused record is unloaded
        // before the test sees the result.
        if (!loaded)
            resource.UnloadDiscardableData();
        return loaded;
    }

    class TestEngine : public GEEngineMgrBC {};

    std::unique_ptr<RZResourceMgr> mpResourceMgr;
    TestEngine mEngine;
};

using RZModelTest = RZModelTestT<>;
