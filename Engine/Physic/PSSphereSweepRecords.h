// Records of the moving-sphere tests: a sphere swept against a point, a
// line, a segment, and (through PSColSphere::CheckEnvCol) a triangle.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

// Result bits of the PSShape moving-sphere tests.
enum PSSphereSweepResult : unsigned {
    kSweepHit = 1,            // touches while moving, at a time in [0, maxTime]
    kSweepSegmentOverlap = 2, // the segment test found an overlap at the start
    kSweepNoHit = 4,          // no relative motion, or the path misses
    kSweepBehind = 8,         // the only touch lies before the start
    kSweepBeyond = 16,        // the touch lies beyond maxTime
    kSweepStartOverlap = 32,  // already overlapping at time 0
    kSweepMissMask = kSweepNoHit | kSweepBehind | kSweepBeyond,
};

// A sphere against a point at the origin.
struct PSSphereSphereColIn {
    BUVector3 relPos; // centre relative to the point
    BUVector3 move;   // centre's motion over one unit of time
    float radius;
    float maxTime;
};

// A sphere against the line through the origin along axis, or the segment
// from the origin to axis.
struct PSSphereVectorColIn : PSSphereSphereColIn {
    BUVector3 axis;
};

struct PSSphereVectorColOut {
    float time;
    BUVector3 normal; // unit, from the segment towards the centre
    BUVector3 travel; // motion up to the touch (end-point touches)
    float depth;      // overlap at the start (result kSweepSegmentOverlap)
};

// A sweep of PSColSphere::CheckEnvCol.
struct PSCheckColIn {
    float maxTime;       // fraction of the motion to test
    BUVector3 direction; // motion over time 1
    BUVector3 offset;    // added to the sphere's position for the start centre
    uint8_t wantPoint;
};

struct PSCheckColOut {
    float time;
    BUVector3 normal; // unit, from the triangle towards the sphere
    float depth;      // overlap at the start (result 2)
    uint32_t pointValid;
    BUVector3 point;
};
