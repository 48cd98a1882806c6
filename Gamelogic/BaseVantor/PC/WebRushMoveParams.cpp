/*
 * Reads rows out of a rush's move block and picks one that suits a given distance, elevation, yaw
 * or surface. The public lookups only fill a Filter; Find then walks one table, has GetRow copy
 * each row out and Matches test it, and settles on one by longest reach, table order or chance.
 * Row access passes through GetCount, which reports 0 for a null block or too short a row, so such
 * a lookup ends in kNoRow. A result is a row index that means something only with the table it
 * came from.
 */
#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Field offsets of a travel row (after its own header).
constexpr size_t kElevationOffset = 12;
constexpr size_t kToleranceOffset = 16;
constexpr size_t kCueOffset = 20;
constexpr size_t kBlendOffset = 24;
constexpr size_t kChannelsOffset = 28;
constexpr size_t kMinOffset = 32;
constexpr size_t kMaxOffset = 36;
// Shares its offset with the yaw: the two row layouts use the same four bytes differently, so the
// table decides which of them may be read.
constexpr size_t kSurfaceOffset = 52;
constexpr size_t kYawOffset = 52;
constexpr size_t kYawToleranceOffset = 56;
// The bytes a row must span: travel rows end with the surface, air rows
// with the yaw tolerance.
constexpr uint32_t kTravelRowBytes = kSurfaceOffset + sizeof(uint32_t);
// Gives 56 + 4 = 60 bytes, against 52 + 4 = 56 for a travel row. GetCount relies on these spans,
// so reading a field further out means raising them too.
constexpr uint32_t kAirRowBytes = kYawToleranceOffset + sizeof(float);

constexpr float kfRadToDeg = 57.295776f;
constexpr float kfHalfTurnDeg = 180.0f;
constexpr float kfFullTurnDeg = 360.0f;
// Land type whose walls an Out row's "any wall" reads as the left side.
constexpr uint32_t kLandWallA = 1;

// Copying the bytes avoids the alignment and aliasing rules that a cast pointer would have to
// meet. T must be trivially copyable, and the caller must already know that the row spans offset +
// sizeof(T).
template <class T>
T Field(const uint8_t* row, size_t offset)
{
    T value;
    std::memcpy(&value, row + offset, sizeof(T));
    return value;
}

} // namespace

// The enum value is itself the byte offset of the table's header in the block, so it is added to
// the block's address as it stands.
unsigned WebRushMoveParams::GetCount(Table_e table) const
{
    if (mpBlock == nullptr || !mpBlock->Covers(table, sizeof(GLArgBlockArray<BaseArgs>)))
        return 0;
    const auto* array = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
        reinterpret_cast<const uint8_t*>(mpBlock) + table);
    const unsigned count = array->GetCount(*mpBlock);
    if (count == 0)
        return 0;
    const uint32_t needed = table == TABLE_AIRIN ? kAirRowBytes : kTravelRowBytes;
    // Row 0 speaks for the whole table: its size is the only one tested. A 56-byte row is enough
    // for TABLE_MID but makes TABLE_AIRIN count as empty.
    return array->Get(0)->muiSize >= needed ? count : 0;
}

uint32_t WebRushMoveParams::GetCrawlDetachCue(CrawlDetachCue_e cue) const
{
    constexpr uint32_t kNoCue = 0;
    if (mpBlock == nullptr || !mpBlock->Covers(kCrawlDetachOffset, sizeof(GLArgBlockArray<BaseArgs>)))
        return kNoCue;
    const auto* record = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
        reinterpret_cast<const uint8_t*>(mpBlock) + kCrawlDetachOffset);
    if (record->GetCount(*mpBlock) == 0)
        return kNoCue;
    // The cue's enum value is a byte offset inside entry 0, the only entry read; kNoCue is handed
    // in as the fallback.
    return record->Get(0)->ReadField<uint32_t>(cue, kNoCue);
}

// On false, out is left untouched. On true, either the surface or the yaw pair is written, and the
// other keeps what the caller had in it.
bool WebRushMoveParams::GetRow(Table_e table, unsigned i, TravelArgs& out) const
{
    if (i >= GetCount(table))
        return false;
    const auto* array = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
        reinterpret_cast<const uint8_t*>(mpBlock) + table);
    const auto* row = reinterpret_cast<const uint8_t*>(array->Get(i));
    out.fElevation = Field<float>(row, kElevationOffset);
    out.fElevationTolerance = Field<float>(row, kToleranceOffset);
    out.uiAnimCue = Field<uint32_t>(row, kCueOffset);
    out.fBlendTime = Field<float>(row, kBlendOffset);
    out.uiChannels = Field<uint32_t>(row, kChannelsOffset);
    out.fMinDistance = Field<float>(row, kMinOffset);
    out.fMaxDistance = Field<float>(row, kMaxOffset);
    if (table == TABLE_AIRIN) {
        out.fYaw = Field<float>(row, kYawOffset);
        out.fYawTolerance = Field<float>(row, kYawToleranceOffset);
    } else {
        out.eSurface = Field<uint32_t>(row, kSurfaceOffset);
    }
    return true;
}

bool WebRushMoveParams::Matches(const TravelArgs& row, const Filter& filter, float elevation, float yaw,
                                float distance) const
{
    // The lower bound is inclusive: a row starting at 10 accepts a distance of exactly 10.
    if (row.fMinDistance > distance)
        return false;
    if (filter.bMaxDistance && distance > row.fMaxDistance)
        return false;
    // Indoors the distance alone decides; this return must stay ahead of the elevation and yaw
    // tests.
    if (filter.bIndoorAir)
        return true;
    if (filter.bSurface && row.eSurface != filter.uiSurface)
        return false;
    // Rows hold degrees while the arguments are radians. An elevation of 0.5 becomes about 28.6,
    // which fits a row of 30 with tolerance 5. The comparison is strict, so a tolerance of 0
    // matches nothing, and the negated form also rejects NaN.
    if (filter.bElevation && !(std::fabs(elevation * kfRadToDeg - row.fElevation) < row.fElevationTolerance))
        return false;
    if (!filter.bYaw)
        return true;
    // The yaw window may reach over the half turn: test the yaw a turn away.
    float degrees = yaw * kfRadToDeg;
    // For a row yaw of 170 with tolerance 20 the window is 150 to 190; a yaw of -175 is moved to
    // 185 and fits, while -160 becomes 200 and does not. Both ends are inclusive here.
    if (row.fYaw - row.fYawTolerance < -kfHalfTurnDeg && degrees > 0.0f)
        degrees -= kfFullTurnDeg;
    else if (row.fYaw + row.fYawTolerance > kfHalfTurnDeg && degrees < 0.0f)
        degrees += kfFullTurnDeg;
    return degrees >= row.fYaw - row.fYawTolerance && degrees <= row.fYaw + row.fYawTolerance;
}

int32_t WebRushMoveParams::Find(Table_e table, const Filter& filter, float elevation, float yaw, float distance) const
{
    int32_t candidates[kMaxCandidates];
    float lengths[kMaxCandidates];
    unsigned found = 0;
    const unsigned count = GetCount(table);
    TravelArgs row;
    // The arrays hold kMaxCandidates entries, so matches after the tenth in table order are not
    // considered, whichever choice is asked for.
    for (unsigned i = 0; i < count && found < kMaxCandidates; ++i) {
        if (!GetRow(table, i, row) || !Matches(row, filter, elevation, yaw, distance))
            continue;
        candidates[found] = static_cast<int32_t>(i);
        lengths[found] = row.fMaxDistance;
        ++found;
        if (filter.eChoice == CHOICE_FIRST)
            break;
    }
    // Must precede the choices below: the modulo would divide by zero and candidates[0] would be
    // unset.
    if (found == 0)
        return kNoRow;
    if (filter.eChoice == CHOICE_RANDOM)
        return candidates[MathUtil::smRandGen.Rand() % found];
    if (filter.eChoice == CHOICE_FIRST)
        return candidates[0];
    // Stable exchange sort, longest first.
    for (unsigned pass = 0; pass + 1 < found; ++pass)
        for (unsigned k = 0; k + 1 < found - pass; ++k)
            if (lengths[k] < lengths[k + 1]) {
                std::swap(lengths[k], lengths[k + 1]);
                std::swap(candidates[k], candidates[k + 1]);
            }
    // The strict comparison keeps table order among equals. Rows 0, 3 and 5 with lengths 20, 35
    // and 35 end up as 3, 5, 0, so row 3 is returned.
    return candidates[0];
}

// Without bMaxDistance a rush longer than the rows reach still gets an answer: the matching row
// with the greatest maximum distance.
int32_t WebRushMoveParams::FindIn(uint32_t surface, float elevation, float distance) const
{
    Filter filter;
    filter.bSurface = true;
    filter.uiSurface = surface;
    return Find(TABLE_IN, filter, elevation, 0.0f, distance);
}

int32_t WebRushMoveParams::FindBounceOut(uint32_t surface, float elevation, float distance) const
{
    Filter filter;
    filter.bSurface = true;
    filter.uiSurface = surface;
    return Find(TABLE_BOUNCEOUT, filter, elevation, 0.0f, distance);
}

int32_t WebRushMoveParams::FindMid(float elevation, float distance) const
{
    return Find(TABLE_MID, Filter{}, elevation, 0.0f, distance);
}

int32_t WebRushMoveParams::FindCeilingIn(float elevation, float distance) const
{
    return Find(TABLE_CEILINGIN, Filter{}, elevation, 0.0f, distance);
}

// The yaw test is requested either way, but indoor makes Matches return before it reaches
// elevation or yaw.
int32_t WebRushMoveParams::FindAirIn(float elevation, float yaw, float distance, bool indoor) const
{
    Filter filter;
    filter.bYaw = true;
    filter.bIndoorAir = indoor;
    return Find(TABLE_AIRIN, filter, elevation, yaw, distance);
}

// Table order matters here: the first row whose distance range holds the value wins. The zero
// angles are placeholders that no enabled test reads.
int32_t WebRushMoveParams::FindCurveBallIn(float distance) const
{
    Filter filter;
    filter.bElevation = false;
    filter.bMaxDistance = true;
    filter.eChoice = CHOICE_FIRST;
    return Find(TABLE_CURVEBALLIN, filter, 0.0f, 0.0f, distance);
}

// The requested surface is replaced, not the row's: kSurfaceAnyWall with land 1 searches for rows
// of surface 4, and with any other land for rows of surface 5. Other surfaces are searched as
// given.
int32_t WebRushMoveParams::FindOut(uint32_t surface, uint32_t land, float elevation, float distance) const
{
    Filter filter;
    filter.bSurface = true;
    filter.uiSurface = surface;
    if (surface == kSurfaceAnyWall)
        filter.uiSurface = land == kLandWallA ? kSurfaceWallLeft : kSurfaceWallRight;
    filter.bMaxDistance = true;
    filter.eChoice = CHOICE_RANDOM;
    return Find(TABLE_OUT, filter, elevation, 0.0f, distance);
}

int32_t WebRushMoveParams::FindBounceIn(uint32_t surface, float elevation, float distance) const
{
    Filter filter;
    filter.bSurface = true;
    filter.uiSurface = surface;
    filter.eChoice = CHOICE_RANDOM;
    return Find(TABLE_BOUNCEIN, filter, elevation, 0.0f, distance);
}

// Unlike FindBounceIn, this also enforces the row's maximum distance, so a distance beyond every
// row yields kNoRow.
int32_t WebRushMoveParams::FindLanding(uint32_t surface, float elevation, float distance) const
{
    Filter filter;
    filter.bSurface = true;
    filter.uiSurface = surface;
    filter.bMaxDistance = true;
    filter.eChoice = CHOICE_RANDOM;
    return Find(TABLE_LANDING, filter, elevation, 0.0f, distance);
}

// The first block of the type in index order wins. A null result may go straight to the
// constructor, since the lookups treat a null block as one with empty tables.
const BaseArgs* WebRushMoveParams::FindTypedBlock(uint32_t resourceName, uint32_t typeId)
{
    if (gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, resourceName);
    if (resource == kNoResourceHandle)
        return nullptr;
    const uint32_t count = gpAPIResource->GetParamBlockCount(resource);
    for (uint32_t i = 0; i < count; ++i) {
        const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, i);
        const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
        if (data != nullptr && data->muiTypeId == typeId)
            return data;
    }
    return nullptr;
}
