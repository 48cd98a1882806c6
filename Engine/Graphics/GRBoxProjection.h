// The environment's triangles inside a box, as textured vertices: the one
// projection run-time decals, projected decals and the render-geometry ray
// cache share.
#pragma once

class BUMatrix;
class BUPlane;
class BUVector3;
struct GRVertex;

class GRBoxProjection {
public:
    // The triangles inside the planes (boxFrame's rows: half-extent axes,
    // the last along the projection, then the centre), with texture
    // coordinates from textureMatrix, in a block of maxTriangles x 3 (16
    // bits) vertices taken from the thread's work buffer, which the caller
    // gives back (outBytes). False when the block could not be had.
    static bool InPlanes(BUPlane* planes, BUMatrix& boxFrame, BUMatrix& textureMatrix, const BUVector3& origin,
                         const BUVector3& direction, unsigned maxTriangles, unsigned materialMask, unsigned& outCount,
                         GRVertex*& outBlock, unsigned& outBytes);
    // Copies a block's vertices to a heap array of their own and gives the
    // block back; false (outputs untouched) when there are none or no
    // memory.
    static bool CopyToHeap(GRVertex* block, unsigned bytes, unsigned count, unsigned& outCount, GRVertex*& outVertices);
    // The triangles inside a box given by its frame, in a heap array of
    // their own; false (outputs untouched) when there are none, the box is
    // flat or memory ran out.
    static bool InOctrees(const BUMatrix& boxFrame, const BUMatrix& textureMatrix, unsigned& outCount,
                          GRVertex*& outVertices, unsigned maxTriangles, unsigned materialMask);
};
