#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Helper/localNode.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/BaseArray.h"

struct RZHeightMapData;

// Terrain questions over one height-map resource: cell heights, the highest
// terrain around a point, the first terrain hit along a segment and a short
// path over the grid. The map is one grid of byte samples or a grid of tiles,
// each a height-map resource whose samples are discardable data, read the
// first time a cell of the tile is asked for.
class HeightMapHelper {
public:
    // The cost of a move between two search nodes: sets the target's g, h, f
    // (and position) and returns true when the move improves it.
    typedef bool (*ShortWayCallback)(localNode& from, localNode& to, const BXVector3& goal, float stepLength,
                                     void* user);
    typedef bool (*AcceptCallback)(const BXVector3& cell);

    // Open nodes kept by a search at most.
    static constexpr unsigned int kuiOpenCapacity = 1024;

    // ClampPosAndRay's answers.
    enum ClampResult_e { CLAMP_INSIDE = 0, CLAMP_CLIPPED = 1, CLAMP_MISSED = 2 };

    struct TileEntry {
        ResourceHandle mhResource = kNoResourceHandle;
        // Null until a cell of the tile is first read.
        const uint8_t* mpSamples = nullptr;
        // The tile's discardable data was requested and may be read.
        uint8_t mbLoaded = 0;
        // This helper requested it, and releases it.
        uint8_t mbOwned = 0;
    };

    HeightMapHelper() = default;
    ~HeightMapHelper();
    HeightMapHelper(const HeightMapHelper&) = delete;
    HeightMapHelper& operator=(const HeightMapHelper&) = delete;

    // 0 when the resource has no height-map data or its grid is unusable
    // (the helper then stays empty); 1 otherwise.
    int Initialize(ResourceHandle resource);
    bool IsInitialized() const { return mpData != nullptr; }

    // Cell column and row of a world coordinate (truncated toward zero).
    int GetX(float x) const;
    int GetY(float z) const;
    // World height of a cell; the default height outside the map.
    float GetHeight(int column, int row);
    // World position of a cell centre at its height.
    BXVector3 GetPos(int column, int row);
    // Highest cell height in the square of half side radius around position.
    float GetHeightAtPosition(const BXVector3& position, float radius);

    // First terrain hit along start + t ray, t in [0, 1]. True on a hit, and
    // for a start outside the map (hit = start) or a clipped segment (hit =
    // the end of its part over the map); false with hit = the end of a
    // segment wholly over the map that hits nothing.
    bool RayCast(const BXVector3& start, const BXVector3& ray, BXVector3& hit);
    // The same walk, the hit being the first cell whose centre point accept
    // takes (hit = where the walk entered that cell).
    bool RayCast(const BXVector3& start, const BXVector3& ray, BXVector3& hit, AcceptCallback accept);
    // Clips a segment in map coordinates (relative to the origin) to the
    // map's rectangle.
    ClampResult_e ClampPosAndRay(BXVector3& position, BXVector3& ray) const;

    // Best-first search over nodes cellsPerNode cells apart in a window of
    // (2n - 1)^2 nodes around from, n = min(radius, path capacity). Fills path
    // goal first and returns its point count; 0 when the goal is outside the
    // window, unreachable, or the path does not fit.
    unsigned int GetShortWay(const BXVector3& from, const BXVector3& to, unsigned int cellsPerNode,
                             unsigned int radius, BaseArray<BXVector3>& path, float& cost, unsigned int unused,
                             ShortWayCallback callback, void* user);

    // The map's rectangle in world X and Z: its lower corner and its size;
    // all 0 while the helper is empty.
    float GetOriginX() const;
    float GetOriginZ() const;
    float GetExtentX() const;
    float GetExtentZ() const;

    unsigned int GetTileCount() const { return muiTileCount; }
    const TileEntry* GetTile(unsigned int index) const { return index < muiTileCount ? &mpTiles[index] : nullptr; }
    float GetDefaultHeight() const { return mfDefaultHeight; }

private:
    bool SetUpGrid(const RZHeightMapData& data);
    bool SetUpSingle(ResourceHandle resource);
    bool SetUpTiles(const RZHeightMapData& data);
    void RequestTile(TileEntry& tile);
    void Release();

    bool IsInside(int column, int row) const;
    // Height above the base of a cell inside the map; the default height when
    // its tile cannot be read.
    float CellHeight(int column, int row);
    // CellHeight inside the map, the default height outside.
    float WalkHeight(int column, int row);
    const uint8_t* FetchSamples(ResourceHandle tile) const;
    BXVector3 ToWorld(const BXVector3& mapPoint) const;
    template <class Visit>
    void WalkCells(const BXVector3& start, const BXVector3& ray, Visit visit);
    template <class Visit>
    bool CastOverMap(const BXVector3& start, const BXVector3& ray, BXVector3& hit, Visit visit);
    float FootprintTop(int column, int row, unsigned int cellsPerNode);

    const RZHeightMapData* mpData = nullptr;
    unsigned int muiTileCount = 0;
    TileEntry* mpTiles = nullptr;
    unsigned int muiColumns = 0;
    unsigned int muiRows = 0;
    unsigned int muiTilesX = 0;
    unsigned int muiTilesZ = 0;
    unsigned int muiTiles = 0;
    unsigned int muiTileWidth = 0;
    unsigned int muiTileHeight = 0;
    float mfFirstCellX = 0.0f;
    float mfCellWidth = 1.0f;
    float mfInvCellWidth = 1.0f;
    float mfFirstCellZ = 0.0f;
    float mfCellDepth = 1.0f;
    float mfInvCellDepth = 1.0f;
    float mfDefaultHeight = 3.4028235e38f;
    float mfHeightFactor = 0.0f;
};
