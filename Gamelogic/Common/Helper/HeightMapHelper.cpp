/*
 * Answers height, ray and path queries on a map of one-byte samples kept in one or more tiles.
 * Initialize checks the map's header, derives the cell sizes and factors, builds the tile table
 * and sets mpData last; the queries read mpData and need that to have succeeded. CellHeight picks
 * up a tile's samples on first use and gives a default height until they have arrived. Rays are
 * moved into map coordinates, clipped to the map's rectangle and walked cell by cell. GetShortWay
 * searches a square grid of coarser nodes around the start, with the caller's callback judging
 * each step.
 */
#include "Gamelogic/Common/Helper/HeightMapHelper.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Resources/RZHeightMapData.h"
#include "Gamelogic/Common/Helper/ShortWayHeap.h"
#include "Gamelogic/Main/Util/AllocUtil.h"
#include "Gamelogic/Main/Util/WorkBuffer.h"

namespace {

// Sample value 255 stands for the height range.
constexpr float kfSampleToHeight = 0.003921569f;
// Ray components and parameters below this count as zero.
constexpr float kfRayEpsilon = 1e-6f;
constexpr float kfSqrt2 = 1.4142135f;
// Tags of the helper's blocks: the tile table, the search scratch.
constexpr unsigned short kTagTiles = 0;
constexpr unsigned short kTagSearch = 1;

// step is the length of the move in node spacings; GetShortWay multiplies it by the spacing.
struct Neighbour {
    int dx;
    int dz;
    float step;
};
// x then z, row by row.
constexpr Neighbour kNeighbours[8] = {{-1, -1, kfSqrt2}, {0, -1, 1.0f}, {1, -1, kfSqrt2}, {-1, 0, 1.0f},
                                      {1, 0, 1.0f},      {-1, 1, kfSqrt2}, {0, 1, 1.0f},  {1, 1, kfSqrt2}};

// (int) of a float, saturated so that no coordinate is undefined to convert.
int TruncateToInt(float value)
{
    // Written as a negation so that NaN, which fails every comparison, lands here too and gives 0.
    if (!(value > static_cast<float>(INT32_MIN)))
        return value != value ? 0 : INT32_MIN;
    // INT32_MAX rounds up to 2147483648 as a float, so this catches the first value that would not
    // fit an int.
    if (value >= static_cast<float>(INT32_MAX))
        return INT32_MAX;
    // Rounds towards zero: 2.9 gives 2 and -0.7 gives 0.
    return static_cast<int>(value);
}

// NaN fails the first comparison and infinity the second.
bool IsPositiveFinite(float value)
{
    return value > 0.0f && value <= FLT_MAX;
}

APIResource* Resources()
{
    return gpAPIResource;
}

const RZHeightMapData* MapData(ResourceHandle resource)
{
    APIResource* api = Resources();
    return api != nullptr ? static_cast<const RZHeightMapData*>(api->GetHeightMapData(resource)) : nullptr;
}

} // namespace

HeightMapHelper::~HeightMapHelper()
{
    Release();
}

// Only the tiles this helper requested are released, once each.
void HeightMapHelper::Release()
{
    APIResource* api = Resources();
    // muiTileCount is 0 while there is no table, so the loop does not touch a null pointer.
    for (unsigned int i = 0; i < muiTileCount; ++i) {
        TileEntry& tile = mpTiles[i];
        if (tile.mbOwned && api != nullptr)
            api->UnloadDiscardableData(tile.mhResource);
        tile.mbOwned = 0;
        tile.mbLoaded = 0;
    }
    AllocUtil::MemFree(mpTiles, kTagTiles);
    mpTiles = nullptr;
    muiTileCount = 0;
    mpData = nullptr;
}

int HeightMapHelper::Initialize(ResourceHandle resource)
{
    // The old map goes before the new one is looked at, so a failed call leaves the helper empty,
    // not on its former map.
    Release();
    const RZHeightMapData* data = MapData(resource);
    if (data == nullptr || !SetUpGrid(*data))
        return 0;
    // A single map carries its samples itself; a tiled one carries the names of the resources that
    // do.
    const bool ready = data->muiSingle != 0 ? SetUpSingle(resource) : SetUpTiles(*data);
    if (!ready) {
        Release();
        return 0;
    }
    // Set last, so a non-null mpData means that the grid and the tile table are ready. The origin
    // and extent getters answer 0 until then.
    mpData = data;
    return 1;
}

// The grid's sizes, refused when a division or a cell index would go wrong.
bool HeightMapHelper::SetUpGrid(const RZHeightMapData& data)
{
    if (data.muiTileWidth == 0 || data.muiTileHeight == 0 || data.muiColumns == 0 || data.muiRows == 0)
        return false;
    if (!IsPositiveFinite(data.mfExtentX) || !IsPositiveFinite(data.mfExtentZ))
        return false;
    const bool single = data.muiSingle != 0;
    // muiColumns and muiRows count cells in a single map but tiles in a tiled one: 4 columns of
    // tiles 64 wide make 256 cells across. The products are 64-bit so that they can be tested
    // before they are narrowed.
    const uint64_t tilesX = single ? 1 : data.muiColumns;
    const uint64_t tilesZ = single ? 1 : data.muiRows;
    const uint64_t columns = single ? data.muiColumns : tilesX * data.muiTileWidth;
    const uint64_t rows = single ? data.muiRows : tilesZ * data.muiTileHeight;
    // Columns and rows travel as int in the queries, so their counts must fit one; the last test
    // keeps the table's byte size within 32 bits.
    if (columns > INT32_MAX || rows > INT32_MAX || tilesX * tilesZ > UINT32_MAX / sizeof(TileEntry))
        return false;
    // A single map is one tile: its rows must fit the tile's stride.
    if (single && (data.muiTileWidth < columns || data.muiTileHeight < rows))
        return false;
    muiTilesX = static_cast<unsigned int>(tilesX);
    muiTilesZ = static_cast<unsigned int>(tilesZ);
    muiTiles = muiTilesX * muiTilesZ;
    muiTileWidth = data.muiTileWidth;
    muiTileHeight = data.muiTileHeight;
    muiColumns = static_cast<unsigned int>(columns);
    muiRows = static_cast<unsigned int>(rows);
    mfCellWidth = data.mfExtentX / static_cast<float>(muiColumns);
    mfCellDepth = data.mfExtentZ / static_cast<float>(muiRows);
    mfInvCellWidth = 1.0f / mfCellWidth;
    mfInvCellDepth = 1.0f / mfCellDepth;
    // Half a cell in from the origin, so GetPos gives cell centres.
    mfFirstCellX = data.mfOriginX + mfCellWidth * 0.5f;
    mfFirstCellZ = data.mfOriginZ + mfCellDepth * 0.5f;
    // A range of 51 makes the factor 0.2, so a sample of 100 stands 20 above the base height.
    mfHeightFactor = data.mfHeightRange * kfSampleToHeight;
    // The same height that GetHeight gives for a sample of 255, so a cell outside the map counts
    // as high as the highest terrain the map can hold.
    mfDefaultHeight = data.mfBaseHeight + data.mfHeightRange;
    return true;
}

// The table lives as long as the helper, so it comes from object memory,
// never from the thread's scratch stack.
bool HeightMapHelper::SetUpSingle(ResourceHandle resource)
{
    mpTiles = AllocUtil::ConstructArray(AllocUtil::NewTable<TileEntry>(1, MEMALLOCTYPE_OBJECT), 1);
    if (mpTiles == nullptr)
        return false;
    muiTileCount = 1;
    mpTiles[0].mhResource = resource;
    RequestTile(mpTiles[0]);
    // The data may not have arrived yet. Null is no failure here, since CellHeight tries again
    // later.
    mpTiles[0].mpSamples = FetchSamples(resource);
    return true;
}

bool HeightMapHelper::SetUpTiles(const RZHeightMapData& data)
{
    // The data must hold one 32-bit name per tile, or the loop below would read past its end.
    if (data.mpData == nullptr || static_cast<uint64_t>(muiTiles) * sizeof(uint32_t) > data.muiDataSize)
        return false;
    mpTiles = AllocUtil::ConstructArray(AllocUtil::NewTable<TileEntry>(muiTiles, MEMALLOCTYPE_OBJECT), muiTiles);
    if (mpTiles == nullptr)
        return false;
    const uint8_t* names = static_cast<const uint8_t*>(data.mpData);
    for (unsigned int i = 0; i < muiTiles; ++i) {
        uint32_t name;
        // Copied bytewise, so the name table needs no particular alignment.
        std::memcpy(&name, names + static_cast<size_t>(i) * sizeof(uint32_t), sizeof(name));
        mpTiles[i].mhResource = Resources()->FindResourceFromCRC(CM_RESOURCE_HEIGHT_MAP, name);
        ++muiTileCount;
    }
    // The tiles of a larger map are not requested here.
    if (muiTiles == 1)
        RequestTile(mpTiles[0]);
    return true;
}

// mbLoaded records that the data was asked for, not that it has arrived, so CellHeight still
// checks. mbOwned tells Release that this request is the helper's to give back.
void HeightMapHelper::RequestTile(TileEntry& tile)
{
    Resources()->LoadDiscardableData(tile.mhResource);
    tile.mbLoaded = 1;
    tile.mbOwned = 1;
}

// The tile's samples when its data holds a whole tile; null otherwise.
const uint8_t* HeightMapHelper::FetchSamples(ResourceHandle tile) const
{
    const RZHeightMapData* data = MapData(tile);
    if (data == nullptr || data->mpData == nullptr)
        return nullptr;
    // One byte per cell, whole tile: 64 by 64 needs 4096 bytes, and smaller data is refused so
    // that no sample index can run past it.
    const uint64_t needed = static_cast<uint64_t>(muiTileWidth) * muiTileHeight;
    return needed <= data->muiDataSize ? static_cast<const uint8_t*>(data->mpData) : nullptr;
}

float HeightMapHelper::GetOriginX() const
{
    return mpData != nullptr ? mpData->mfOriginX : 0.0f;
}

float HeightMapHelper::GetOriginZ() const
{
    return mpData != nullptr ? mpData->mfOriginZ : 0.0f;
}

float HeightMapHelper::GetExtentX() const
{
    return mpData != nullptr ? mpData->mfExtentX : 0.0f;
}

float HeightMapHelper::GetExtentZ() const
{
    return mpData != nullptr ? mpData->mfExtentZ : 0.0f;
}

// Needs an initialised map, unlike the getters above. With origin -100 and cells 2 wide, x = -95
// gives 2.5 and so column 2. The result may lie outside the map; IsInside decides.
int HeightMapHelper::GetX(float x) const
{
    return TruncateToInt((x - mpData->mfOriginX) * mfInvCellWidth);
}

// Rows run along z, since y is the height.
int HeightMapHelper::GetY(float z) const
{
    return TruncateToInt((z - mpData->mfOriginZ) * mfInvCellDepth);
}

bool HeightMapHelper::IsInside(int column, int row) const
{
    return column >= 0 && row >= 0 && static_cast<unsigned int>(column) < muiColumns &&
           static_cast<unsigned int>(row) < muiRows;
}

// The cell must be inside the map; both callers check that with IsInside first.
float HeightMapHelper::CellHeight(int column, int row)
{
    const unsigned int c = static_cast<unsigned int>(column);
    const unsigned int r = static_cast<unsigned int>(row);
    // With tiles of 64 by 64, four across, cell (130, 70) is in tile 2 + 1 * 4 = 6, at sample 2 +
    // 64 * 6 = 386.
    const unsigned int index = c / muiTileWidth + (r / muiTileHeight) * muiTilesX;
    BU_ASSERT(index < muiTileCount, "cell outside the tile table");
    TileEntry& tile = mpTiles[index];
    // Once the pointer is stored, the load state is not asked for again here.
    if (tile.mpSamples == nullptr) {
        if (!tile.mbLoaded || !Resources()->IsDiscardableDataLoaded(tile.mhResource))
            return mfDefaultHeight;
        tile.mpSamples = FetchSamples(tile.mhResource);
        if (tile.mpSamples == nullptr)
            return mfDefaultHeight;
    }
    const size_t sample = (c % muiTileWidth) + static_cast<size_t>(muiTileWidth) * (r % muiTileHeight);
    // Measured from the base height, which GetHeight adds and the ray walk leaves out.
    return static_cast<float>(tile.mpSamples[sample]) * mfHeightFactor;
}

// For the ray walk, whose y already has the base height taken off. The walk can step past the
// border, hence the test.
float HeightMapHelper::WalkHeight(int column, int row)
{
    return IsInside(column, row) ? CellHeight(column, row) : mfDefaultHeight;
}

float HeightMapHelper::GetHeight(int column, int row)
{
    if (!IsInside(column, row))
        return mfDefaultHeight;
    return CellHeight(column, row) + mpData->mfBaseHeight;
}

// A cell outside the map still gets its x and z, carried on at the same spacing, with the default
// height.
BXVector3 HeightMapHelper::GetPos(int column, int row)
{
    return BXVector3(mfFirstCellX + static_cast<float>(column) * mfCellWidth, GetHeight(column, row),
                     mfFirstCellZ + static_cast<float>(row) * mfCellDepth);
}

// Every cell outside the map has the default height, so the range is cut
// to one cell beyond each border.
float HeightMapHelper::GetHeightAtPosition(const BXVector3& position, float radius)
{
    const int lastColumn = static_cast<int>(muiColumns);
    const int lastRow = static_cast<int>(muiRows);
    // Also bounds the work: with 256 columns the loop covers -1 to 256 at the widest, however
    // large the radius.
    const int c0 = std::max(GetX(position.x - radius), -1);
    const int c1 = std::min(GetX(position.x + radius), lastColumn);
    const int r0 = std::max(GetY(position.z - radius), -1);
    const int r1 = std::min(GetY(position.z + radius), lastRow);
    float highest = -FLT_MAX;
    for (int row = r0; row <= r1; ++row) {
        for (int column = c0; column <= c1; ++column)
            highest = std::max(highest, GetHeight(column, row));
    }
    return highest;
}

// Expects position relative to the map's origin. For each axis it finds the fractions of the ray
// at which the map is entered and left; the segment itself runs from 0 to 1. Only a clipped
// segment is written back.
HeightMapHelper::ClampResult_e HeightMapHelper::ClampPosAndRay(BXVector3& position, BXVector3& ray) const
{
    float entry[2];
    float exit[2];
    const float p[2] = {position.x, position.z};
    const float d[2] = {ray.x, ray.z};
    const float extent[2] = {mpData->mfExtentX, mpData->mfExtentZ};
    const float cell[2] = {mfCellWidth, mfCellDepth};
    for (int axis = 0; axis < 2; ++axis) {
        if (std::fabs(d[axis]) >= kfRayEpsilon) {
            // A ray towards lower coordinates enters at the near edge of the last cell, so the
            // entry point falls in a real column. With extent 100, cells of 2, p = 110 and d =
            // -20, entry is 0.6 and the point 98 is in column 49; 100 would be column 50, past the
            // end.
            const float low = d[axis] > 0.0f ? -p[axis] : extent[axis] - cell[axis] - p[axis];
            const float high = d[axis] > 0.0f ? extent[axis] - p[axis] : -p[axis];
            entry[axis] = low / d[axis];
            exit[axis] = high / d[axis];
        } else if (p[axis] < 0.0f || p[axis] >= extent[axis]) {
            // Parallel to this side and beside the map.
            return CLAMP_MISSED;
        } else {
            // No movement on this axis, so it sets no limit on the segment.
            entry[axis] = 0.0f;
            exit[axis] = 1.0f;
        }
    }
    if (entry[0] <= 0.0f && entry[1] <= 0.0f && exit[0] >= 1.0f && exit[1] >= 1.0f)
        return CLAMP_INSIDE;
    // The segment is over the map from the later entry to the earlier exit. Entries 0.25 and 0.1
    // with exits 1.5 and 0.75 give a = 0.25 and b = 0.75: the start moves a quarter along and the
    // ray is halved.
    const float a = std::max(std::max(entry[0], entry[1]), 0.0f);
    const float b = std::min(std::min(exit[0], exit[1]), 1.0f);
    // a >= b: the segment passes beside the rectangle.
    if (a >= 1.0f || b <= 0.0f || a >= b)
        return CLAMP_MISSED;
    // Before the ray is shortened, because a is a fraction of the full ray.
    position = position + ray * a;
    ray = ray * (b - a);
    return CLAMP_CLIPPED;
}

// Undoes the shift into map coordinates made at the start of CastOverMap.
BXVector3 HeightMapHelper::ToWorld(const BXVector3& mapPoint) const
{
    return mapPoint + BXVector3(mpData->mfOriginX, mpData->mfBaseHeight, mpData->mfOriginZ);
}

// Walks the cells under start + t ray (map coordinates), calling
// visit(column, row, entered, left) with the parameters where the walk
// enters and leaves the cell, until visit returns true.
template <class Visit>
void HeightMapHelper::WalkCells(const BXVector3& start, const BXVector3& ray, Visit visit)
{
    // Expects a segment already clipped to the map, in map coordinates.
    const BXVector3 end = start + ray;
    int column = TruncateToInt(start.x * mfInvCellWidth);
    int row = TruncateToInt(start.z * mfInvCellDepth);
    int endColumn = TruncateToInt(end.x * mfInvCellWidth);
    int endRow = TruncateToInt(end.z * mfInvCellDepth);
    // A ray clipped at the far border ends exactly on it: extent 100 with cells of 2 gives column
    // 50, while the last one is 49.
    if (muiTiles == 1) {
        endColumn = std::min(endColumn, static_cast<int>(muiColumns) - 1);
        endRow = std::min(endRow, static_cast<int>(muiRows) - 1);
    }
    // Each step changes either the column or the row by one, so going from (2, 3) to (5, 1) visits
    // 3 + 2 + 1 = 6 cells. The sum is 64-bit because the saturated cell numbers can lie far apart.
    const int64_t cells = std::llabs(static_cast<int64_t>(endColumn) - column) +
                          std::llabs(static_cast<int64_t>(endRow) - row) + 1;
    const int stepColumn = ray.x > 0.0f ? 1 : -1;
    const int stepRow = ray.z > 0.0f ? 1 : -1;
    const bool crossesX = std::fabs(ray.x) >= kfRayEpsilon;
    const bool crossesZ = std::fabs(ray.z) >= kfRayEpsilon;
    // The share of the ray spent crossing one column: cells of 2 with ray.x = 20 give 0.1.
    const float deltaX = crossesX ? mfCellWidth / std::fabs(ray.x) : FLT_MAX;
    const float deltaZ = crossesZ ? mfCellDepth / std::fabs(ray.z) : FLT_MAX;
    float nextX = FLT_MAX;
    float nextZ = FLT_MAX;
    // The first boundary is the cell's far edge in the direction of travel. With start.x = 5,
    // cells of 2 and ray.x = 20, column 2 ends at 6, so nextX is 0.05 and then 0.15, 0.25 and so
    // on.
    if (crossesX) {
        const float boundary = static_cast<float>(column + (ray.x > 0.0f ? 1 : 0)) * mfCellWidth;
        nextX = std::min((boundary - start.x) / ray.x, 1.0f);
    }
    if (crossesZ) {
        const float boundary = static_cast<float>(row + (ray.z > 0.0f ? 1 : 0)) * mfCellDepth;
        nextZ = std::min((boundary - start.z) / ray.z, 1.0f);
    }
    float t = 0.0f;
    for (int64_t i = 0; i < cells; ++i) {
        float left;
        int nextColumn = column;
        int nextRow = row;
        // Whichever boundary comes first is crossed, and a tie goes to the row. For a vertical ray
        // both stay at FLT_MAX, and the cut to 1 below has the start cell visited over the whole
        // ray.
        if (nextZ <= nextX) {
            left = nextZ;
            nextRow += stepRow;
            nextZ = std::min(nextZ + deltaZ, 1.0f);
        } else {
            left = nextX;
            nextColumn += stepColumn;
            nextX = std::min(nextX + deltaX, 1.0f);
        }
        left = std::min(left, 1.0f);
        if (visit(column, row, t, left))
            return;
        // The next cell is entered where this one was left, so the intervals handed to visit join
        // without gaps.
        column = nextColumn;
        row = nextRow;
        t = left;
    }
}

// Clips the segment to the map, walks its cells until visit finds the hit
// (true), and otherwise ends at the end of the clipped segment.
template <class Visit>
bool HeightMapHelper::CastOverMap(const BXVector3& start, const BXVector3& ray, BXVector3& hit, Visit visit)
{
    BXVector3 from = start - BXVector3(mpData->mfOriginX, mpData->mfBaseHeight, mpData->mfOriginZ);
    BXVector3 along = ray;
    const ClampResult_e clamp = ClampPosAndRay(from, along);
    if (clamp == CLAMP_MISSED)
        return true;
    bool found = false;
    // The parameters refer to the clipped segment, not to the caller's ray, so visit gets from and
    // along to measure with.
    WalkCells(from, along, [&](int column, int row, float entered, float left) {
        float t;
        if (!visit(column, row, from, along, entered, left, t))
            return false;
        hit = ToWorld(from + along * t);
        return found = true;
    });
    if (found)
        return true;
    // False is returned only for a segment that lay wholly inside the map and met nothing; one cut
    // off at the border returns true.
    hit = ToWorld(from + along);
    return clamp == CLAMP_CLIPPED;
}

bool HeightMapHelper::RayCast(const BXVector3& start, const BXVector3& ray, BXVector3& hit)
{
    const BXVector3 m = start - BXVector3(mpData->mfOriginX, mpData->mfBaseHeight, mpData->mfOriginZ);
    // A start beside the map counts as a hit at the start itself. The callback overload has no
    // such test and clips the segment to the map instead.
    if (m.x < 0.0f || m.x >= mpData->mfExtentX || m.z < 0.0f || m.z >= mpData->mfExtentZ) {
        hit = start;
        return true;
    }
    return CastOverMap(start, ray, hit,
                       [this](int column, int row, const BXVector3& from, const BXVector3& along, float entered,
                              float left, float& t) {
                           // A cell is a flat top at h. A ray below h on entry has met the cell's
                           // side and stops there. From y = 10 falling by 20, entering at 0.2 (y =
                           // 6) and leaving at 0.4 (y = 2) with h = 4, it lands at t = (4 - 10) /
                           // -20 = 0.3. The clamp keeps rounding from moving the hit out of the
                           // cell.
                           const float h = WalkHeight(column, row);
                           if (from.y + along.y * entered < h) {
                               t = entered;
                               return true;
                           }
                           if (from.y + along.y * left > h)
                               return false;
                           // The ray comes down to h inside this cell.
                           t = along.y != 0.0f ? std::clamp((h - from.y) / along.y, entered, left) : entered;
                           return true;
                       });
}

bool HeightMapHelper::RayCast(const BXVector3& start, const BXVector3& ray, BXVector3& hit, AcceptCallback accept)
{
    // hit is left alone.
    if (accept == nullptr)
        return false;
    return CastOverMap(start, ray, hit,
                       [this, accept](int column, int row, const BXVector3&, const BXVector3&, float entered, float,
                                      float& t) {
                           // Heights are not compared with the ray: accept judges the cell by its
                           // centre point, and the hit is where the ray enters that cell.
                           t = entered;
                           return accept(GetPos(column, row));
                       });
}

// Highest terrain over the k x k cells around a node's cell.
float HeightMapHelper::FootprintTop(int column, int row, unsigned int cellsPerNode)
{
    const int k = static_cast<int>(cellsPerNode);
    // An odd k is centred on the cell and an even one reaches one cell further to the low side: 3
    // gives -1 to 1, 4 gives -2 to 1.
    const int low = (k % 2 != 0) ? -(k - 1) / 2 : -k / 2;
    const int high = (k % 2 != 0) ? (k - 1) / 2 : k / 2 - 1;
    float top = -FLT_MAX;
    for (int dz = low; dz <= high; ++dz) {
        for (int dx = low; dx <= high; ++dx)
            top = std::max(top, GetHeight(column + dx, row + dz));
    }
    return top;
}

unsigned int HeightMapHelper::GetShortWay(const BXVector3& from, const BXVector3& to, unsigned int cellsPerNode,
                                          unsigned int radius, BaseArray<BXVector3>& path, float& cost, unsigned int,
                                          ShortWayCallback callback, void* user)
{
    // A route holds at most n nodes, so the search cannot find one longer than path has room for.
    const unsigned int n = std::min(radius, path.GetCapacity());
    if (n == 0 || cellsPerNode == 0 || callback == nullptr)
        return 0;
    const float spacing = mfCellWidth * static_cast<float>(cellsPerNode);
    // Up to n - 1 steps in each direction from the start: n = 4 makes a grid of 7 by 7 nodes with
    // the start at (3, 3).
    const uint64_t side64 = 2 * static_cast<uint64_t>(n) - 1;
    if (side64 * side64 > UINT32_MAX / sizeof(localNode))
        return 0;
    const int side = static_cast<int>(side64);
    const float reach = spacing * static_cast<float>(n - 1);
    // Counted from the grid's low corner. With n = 4, spacing 2 and from.x = 10, the corner is at
    // 4, and to.x = 13.5 gives 4.75 and so node 4.
    const int goalX = TruncateToInt((to.x - (from.x - reach)) / spacing);
    const int goalZ = TruncateToInt((to.z - (from.z - reach)) / spacing);
    // A goal on the outermost ring or beyond is refused before any scratch is taken; path and cost
    // stay untouched.
    if (goalX <= 0 || goalZ <= 0 || goalX >= side - 1 || goalZ >= side - 1)
        return 0;

    // Scratch for this call only: taken and given back in stack order.
    WorkBuffer<localNode> nodes(static_cast<unsigned int>(side64 * side64), MEMALLOCTYPE_WORKBUFFER);
    WorkBuffer<localNode*> heapEntries(kuiOpenCapacity, MEMALLOCTYPE_WORKBUFFER);
    if (nodes.Get() == nullptr || heapEntries.Get() == nullptr)
        return 0;
    ShortWayHeap open(heapEntries.Get(), kuiOpenCapacity);

    const int centre = static_cast<int>(n) - 1;
    localNode* start = &nodes[static_cast<unsigned int>(centre * side + centre)];
    localNode* goal = &nodes[static_cast<unsigned int>(goalZ * side + goalX)];
    start->position = from;
    start->depth = 0;
    start->g = 0.0f;
    // The straight distance is the estimate of what remains; with no cost spent yet, f equals h.
    start->h = (to - from).Length();
    start->f = start->h;
    // No terrain height is taken into account at the start itself; the goal gets the same value
    // once it is reached.
    start->terrainTop = -FLT_MAX;
    start->column = GetX(from.x);
    start->row = GetY(from.z);
    goal->position = to;
    open.Push(start);

    bool reached = false;
    while (!open.IsEmpty()) {
        localNode* current = open.Pop();
        // The goal counts as reached when it is taken from the heap, not when first found, so a
        // better route can replace its parent until then. If start and goal share a node, the
        // first pop ends the search and the path is just the target.
        if (current == goal) {
            // Set again, because the first step onto the goal node replaced its position with the
            // grid point.
            goal->position = to;
            goal->terrainTop = -FLT_MAX;
            reached = true;
            break;
        }
        // This is also the bounds check for the neighbours below. Depth is at least the distance
        // from the centre, so an expanded node is at most n - 2 steps out and its neighbours stay
        // within the grid. It holds as long as the callback leaves depth alone.
        if (current->depth + 1 >= n)
            continue;
        const unsigned int index = static_cast<unsigned int>(current - nodes.Get());
        const int x = static_cast<int>(index % side64);
        const int z = static_cast<int>(index / side64);
        for (const Neighbour& step : kNeighbours) {
            localNode* next = &nodes[static_cast<unsigned int>((z + step.dz) * side + (x + step.dx))];
            if (next == current->parent)
                continue;
            // The start is reached from nothing, but it is never new.
            if (next->parent == nullptr && next != start) {
                // Costs start at the maximum so that a first route can beat them. The parent stays
                // null until the callback accepts a step, so a refused new node is set up afresh
                // by the next neighbour that tries it.
                next->open = 0;
                next->g = FLT_MAX;
                next->f = FLT_MAX;
                next->position = current->position + BXVector3(step.dx * spacing, 0.0f, step.dz * spacing);
                next->column = current->column + step.dx * static_cast<int>(cellsPerNode);
                next->row = current->row + step.dz * static_cast<int>(cellsPerNode);
                next->terrainTop = FootprintTop(next->column, next->row, cellsPerNode);
            }
            // The callback decides whether this route is taken. It also has to store g, h and f in
            // next, since nothing else here updates them after the setup.
            if (!callback(*current, *next, to, spacing * step.step, user))
                continue;
            next->depth = current->depth + 1;
            next->parent = current;
            // A node still in the heap is moved to its new place; one already taken out is pushed
            // again, so that its neighbours are looked at with the better cost.
            if (next->heapIndex >= 0)
                open.Improve(next);
            else
                open.Push(next);
        }
    }

    // From here on a failed search leaves path empty; cost is written only once the goal was
    // reached.
    path.Clear();
    if (!reached)
        return 0;
    cost = goal->f;
    // Follows the parents back, so path runs from the target to the start.
    for (const localNode* node = goal; node != nullptr; node = node->parent) {
        if (path.IsFull()) {
            path.Clear();
            return 0;
        }
        path.PushBack(node->position);
        // The start is recognised by its address, since it may have gained a parent if the
        // callback accepted a step back onto it; following that would loop.
        if (node == start)
            break;
    }
    return path.GetCount();
}
