// The rush's move block: tables of travel rows (In, Mid, Out, bounces,
// landings, air and ceiling starts, curve balls) and the lookups that pick
// a row for a rush by elevation, distance and surface. Rows come from
// package data and are read through a bounds-checked view: a table whose
// stride does not cover the fields read, or that ends beyond the block, is
// empty.
#pragma once

#include <cstdint>

struct BaseArgs;

class WebRushMoveParams {
public:
    // Byte offsets of the tables in the block.
    enum Table_e : uint32_t {
        TABLE_MID = 12,
        TABLE_IN = 16,
        TABLE_OUT = 20,
        TABLE_BOUNCEIN = 24,
        TABLE_BOUNCEOUT = 28,
        TABLE_LANDING = 32,
        TABLE_AIRIN = 36,
        TABLE_CEILINGIN = 40,
        TABLE_CURVEBALLIN = 68,
    };

    static constexpr uint32_t kTypeId = 0xCA7BC53A;

    // The block of that type in a parameter resource (the rush's and the
    // rush back's move blocks share their resources); null without one.
    static const BaseArgs* FindTypedBlock(uint32_t resourceName, uint32_t typeId);

    static constexpr uint32_t kStartCueOffset = 44;
    static constexpr uint32_t kProgressCurveOffset = 48;
    static constexpr uint32_t kLandBlendCueOffset = 60;
    // The crawl-detach record, and the offsets of its cue names.
    static constexpr uint32_t kCrawlDetachOffset = 64;
    enum CrawlDetachCue_e : uint32_t {
        DETACH = 12,
        DETACH_ABOVE = 16,
        DETACH_RIGHT = 20,
        DETACH_LEFT = 24,
        DETACH_CEILING = 28,
        DETACH_INVERTED = 32,
        DETACH_RIGHT_INVERTED = 36,
        DETACH_LEFT_INVERTED = 40,
    };
    static constexpr uint32_t kMaxCandidates = 10;
    static constexpr int32_t kNoRow = -1;
    // The wall end surface that an Out row names for both wall sides.
    static constexpr uint32_t kSurfaceAnyWall = 2;
    static constexpr uint32_t kSurfaceWallLeft = 4;
    static constexpr uint32_t kSurfaceWallRight = 5;

    // One travel row; air rows carry a yaw window in place of the surface.
    struct TravelArgs {
        float fElevation = 0.0f;
        float fElevationTolerance = 0.0f;
        uint32_t uiAnimCue = 0;
        float fBlendTime = 0.0f;
        uint32_t uiChannels = 0;
        float fMinDistance = 0.0f;
        float fMaxDistance = 0.0f;
        uint32_t eSurface = 0;
        float fYaw = 0.0f;
        float fYawTolerance = 0.0f;
    };

    explicit WebRushMoveParams(const BaseArgs* block) : mpBlock(block) {}

    bool IsValid() const { return mpBlock != nullptr; }
    const BaseArgs* GetBlock() const { return mpBlock; }
    // Rows of a table; 0 for a table that fails the checks.
    unsigned GetCount(Table_e table) const;
    // Row i of a table; false when there is none.
    bool GetRow(Table_e table, unsigned i, TravelArgs& out) const;

    // A cue name of the crawl-detach record; 0 without the record or the field.
    uint32_t GetCrawlDetachCue(CrawlDetachCue_e cue) const;
    // Elevation in radians, yaw in radians.
    int32_t FindIn(uint32_t surface, float elevation, float distance) const;
    int32_t FindBounceOut(uint32_t surface, float elevation, float distance) const;
    int32_t FindMid(float elevation, float distance) const;
    int32_t FindCeilingIn(float elevation, float distance) const;
    int32_t FindAirIn(float elevation, float yaw, float distance, bool indoor) const;
    int32_t FindCurveBallIn(float distance) const;
    int32_t FindOut(uint32_t surface, uint32_t land, float elevation, float distance) const;
    int32_t FindBounceIn(uint32_t surface, float elevation, float distance) const;
    int32_t FindLanding(uint32_t surface, float elevation, float distance) const;

private:
    enum Choice_e : uint8_t { CHOICE_FARTHEST, CHOICE_FIRST, CHOICE_RANDOM };

    struct Filter {
        bool bSurface = false;
        uint32_t uiSurface = 0;
        bool bElevation = true;
        bool bYaw = false;
        bool bIndoorAir = false;
        bool bMaxDistance = false;
        Choice_e eChoice = CHOICE_FARTHEST;
    };

    bool Matches(const TravelArgs& row, const Filter& filter, float elevation, float yaw, float distance) const;
    int32_t Find(Table_e table, const Filter& filter, float elevation, float yaw, float distance) const;

    const BaseArgs* mpBlock;
};
