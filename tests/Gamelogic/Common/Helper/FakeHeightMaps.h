// Height-map resources for the helper tests, served through a resource table
// of the test: each map's header and bytes, whether its data is loaded, and
// the discardable-data requests and releases it received.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZHeightMapData.h"

// Serves height maps through gpAPIResource for as long as the object lives: the constructor
// installs a table copy with its own height-map functions, and the destructor puts the previous
// table back. Tests create maps with Single, Tiled or Add and use the handles these return. The
// static table functions find the maps through spCurrent, so one object should be alive at a time.
// A load request is counted and may set the loaded flag, which in turn decides whether
// GetHeightMapData shows a map's bytes.
class FakeHeightMaps {
public:
    struct Map {
        // Its data pointer and size are rewritten each time the map is served, so values a test
        // puts there do not last.
        RZHeightMapData mData{};
        std::vector<uint8_t> mBytes;
        uint32_t muiName = 0;
        // The data block is there only while the discardable data is loaded;
        // a tiled map's name table always is.
        bool mbBytesAlways = false;
        // Set by a load request or by the test itself. A release only counts and leaves this set.
        bool mbDiscardableLoaded = false;
        // Requests load the data at once.
        bool mbLoadOnRequest = true;
        int miLoads = 0;
        int miUnloads = 0;
    };

    FakeHeightMaps()
    {
        mFamily.Init();
        mTable = *mFamily.GetAPI();
        mTable.GetHeightMapData = &GetHeightMapData;
        mTable.LoadDiscardableData = &Load;
        mTable.UnloadDiscardableData = &Unload;
        mTable.IsDiscardableDataLoaded = &IsLoaded;
        mTable.FindResourceFromCRC = &Find;
        mpPrevious = gpAPIResource;
        gpAPIResource = &mTable;
        spCurrent = this;
        // The thread's work buffer is set up only if it has no size yet. mbOwnScratch remembers
        // that, so the destructor does not release a buffer that was there before.
        MMWorkBuffer& scratch = MTThreadMgr::GetThreadData()->mWorkBuffer;
        mbOwnScratch = scratch.GetSize() == 0;
        if (mbOwnScratch)
            scratch.Init(kScratchSize);
    }

    ~FakeHeightMaps()
    {
        if (mbOwnScratch)
            MTThreadMgr::GetThreadData()->mWorkBuffer.Release();
        gpAPIResource = mpPrevious;
        spCurrent = nullptr;
    }

    // A copy would run the destructor's restore a second time while the table pointer still led
    // into the first object.
    FakeHeightMaps(const FakeHeightMaps&) = delete;
    FakeHeightMaps& operator=(const FakeHeightMaps&) = delete;

    // A single map: columns x rows samples (row-major) over extent, samples
    // scaled so that 255 is range above base.
    ResourceHandle Single(uint32_t columns, uint32_t rows, std::vector<uint8_t> samples, float base = 0.0f,
                          float range = 255.0f, float originX = 0.0f, float originZ = 0.0f)
    {
        Map map;
        // The extent equals the sample counts, so each cell is one unit wide, and the tile size
        // equals the grid, so the whole map is one tile.
        map.mData = Header(columns, rows, 1, columns, rows, base, range, originX, originZ,
                           static_cast<float>(columns), static_cast<float>(rows));
        map.mBytes = std::move(samples);
        return Add(map);
    }

    // A tiled map of tilesX x tilesZ tiles, each tileWidth x tileHeight
    // samples; the tile resources are made with their own samples.
    ResourceHandle Tiled(uint32_t tilesX, uint32_t tilesZ, uint32_t tileWidth, uint32_t tileHeight,
                         uint8_t tileSample = 0, float base = 0.0f, float range = 255.0f)
    {
        Map map;
        map.mData = Header(tilesX, tilesZ, 0, tileWidth, tileHeight, base, range, 0.0f, 0.0f,
                           static_cast<float>(tilesX * tileWidth), static_cast<float>(tilesZ * tileHeight));
        map.mbBytesAlways = true;
        for (uint32_t i = 0; i < tilesX * tilesZ; ++i) {
            Map tile;
            tile.mData = Header(tileWidth, tileHeight, 1, tileWidth, tileHeight, base, range, 0.0f, 0.0f, 1.0f, 1.0f);
            tile.mBytes.assign(tileWidth * tileHeight, tileSample);
            // Names count on across maps: a first 2 x 2 map takes 0x71E00000 to 0x71E00003 and the
            // next tiled map starts at 0x71E00004.
            tile.muiName = kFirstTileName + muiNextTile++;
            Add(tile);
            // The tiled map's bytes are its tile names, four per tile with the lowest first:
            // 0x71E00004 is stored as 04 00 E0 71.
            for (int b = 0; b < 4; ++b)
                map.mBytes.push_back(static_cast<uint8_t>(tile.muiName >> (8 * b)));
        }
        return Add(map);
    }

    // Throws for an unknown handle. The reference stays valid when more maps are added, since
    // std::map does not move its elements.
    Map& Get(ResourceHandle handle) { return mMaps.at(handle); }
    // Walks the maps in handle order. Maps made without a name carry 0, so searching for 0 gives
    // the first of those.
    ResourceHandle Find(uint32_t name) const
    {
        for (const auto& [handle, map] : mMaps) {
            if (map.muiName == name)
                return handle;
        }
        return kNoResourceHandle;
    }
    int TotalLoads() const
    {
        int n = 0;
        for (const auto& entry : mMaps)
            n += entry.second.miLoads;
        return n;
    }
    int TotalUnloads() const
    {
        int n = 0;
        for (const auto& entry : mMaps)
            n += entry.second.miUnloads;
        return n;
    }

    static RZHeightMapData Header(uint32_t columns, uint32_t rows, uint32_t single, uint32_t tileWidth,
                                  uint32_t tileHeight, float base, float range, float originX, float originZ,
                                  float extentX, float extentZ)
    {
        RZHeightMapData data{};
        data.mfOriginX = originX;
        data.mfBaseHeight = base;
        data.mfOriginZ = originZ;
        data.mfExtentX = extentX;
        data.mfHeightRange = range;
        data.mfExtentZ = extentZ;
        data.muiColumns = columns;
        data.muiRows = rows;
        data.muiSingle = single;
        data.muiTileWidth = tileWidth;
        data.muiTileHeight = tileHeight;
        return data;
    }

    ResourceHandle Add(const Map& map)
    {
        // Handles only count up, so one handle is not given to two maps.
        const ResourceHandle handle = kFirstHandle + muiNextHandle++;
        mMaps[handle] = map;
        return handle;
    }

private:
    static constexpr unsigned kScratchSize = 1u << 20;
    static constexpr ResourceHandle kFirstHandle = 0x00010001u;
    static constexpr uint32_t kFirstTileName = 0x71E00000u;

    static Map* Lookup(ResourceHandle handle)
    {
        auto it = spCurrent->mMaps.find(handle);
        return it != spCurrent->mMaps.end() ? &it->second : nullptr;
    }
    static const void* GetHeightMapData(ResourceHandle handle)
    {
        Map* map = Lookup(handle);
        if (map == nullptr)
            return nullptr;
        // Worked out anew on each call, because the loaded flag can change between two calls.
        const bool present = map->mbBytesAlways || map->mbDiscardableLoaded;
        // Absent data gives a null pointer and size 0 while the header itself is still returned,
        // so the grid can be read before the samples arrive.
        map->mData.mpData = present && !map->mBytes.empty() ? map->mBytes.data() : nullptr;
        map->mData.muiDataSize = present ? static_cast<uint32_t>(map->mBytes.size()) : 0;
        return &map->mData;
    }
    static void Load(ResourceHandle handle)
    {
        if (Map* map = Lookup(handle)) {
            ++map->miLoads;
            // Data already loaded stays loaded. With mbLoadOnRequest off, the request is counted
            // but the bytes stay hidden until the test sets the flag.
            map->mbDiscardableLoaded = map->mbDiscardableLoaded || map->mbLoadOnRequest;
        }
    }
    static void Unload(ResourceHandle handle)
    {
        if (Map* map = Lookup(handle))
            ++map->miUnloads;
    }
    static bool IsLoaded(ResourceHandle handle)
    {
        const Map* map = Lookup(handle);
        return map != nullptr && map->mbDiscardableLoaded;
    }
    // The table's form of the search: a resource type other than height map finds nothing, even if
    // the name matches.
    static ResourceHandle Find(CMResourceTypes_e type, uint32_t name)
    {
        return type == CM_RESOURCE_HEIGHT_MAP ? spCurrent->Find(name) : kNoResourceHandle;
    }

    static inline FakeHeightMaps* spCurrent = nullptr;
    GLAPIResource mFamily;
    APIResource mTable{};
    APIResource* mpPrevious = nullptr;
    std::map<ResourceHandle, Map> mMaps;
    uint32_t muiNextHandle = 0;
    uint32_t muiNextTile = 0;
    bool mbOwnScratch = false;
};
