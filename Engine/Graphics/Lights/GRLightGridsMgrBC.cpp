/*
 * Threads the light grids through two singly linked lists by their own mpNext and sums their
 * ambient cubes at a point. A flag in the grid's header picks its list on adding; a query then
 * tries the first list and turns to the second only when no grid there contributed. Nothing here
 * frees a grid, so one must be out of its list before its memory goes.
 */
#include "Engine/Graphics/Lights/GRLightGridsMgrBC.h"

#include <initializer_list>

#include "Engine/Graphics/Lights/3ds/GRLightGridsMgrImp.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Graphics/Lights/GRLightGrid.h"
#include "Engine/Package/PKEnvironment.h"

GRLightGridsMgrImp* gpLightGridsMgr = nullptr;

// Membership is a flag of its own: the tail grid has no next link either,
// and adding it again would link it to itself.
int GRLightGridsMgrBC::AddLightGrid(GRLightGrid* grid)
{
    if (grid == nullptr || grid->mbListed)
        return 0;
    GRLightGrid*& head = (grid->GetHeader().muiFlags & GRLightGridBC::kFlagSecondList) ? mpSecondList : mpFirstList;
    // Holding the address of the link rather than the grid makes an empty list no special case:
    // link is then still the head itself.
    GRLightGrid** link = &head;
    while (*link != nullptr)
        link = &(*link)->mpNext;
    *link = grid;
    grid->mpNext = nullptr;
    grid->mbListed = true;
    return 1;
}

int GRLightGridsMgrBC::RemoveLightGrid(GRLightGrid* grid)
{
    if (grid == nullptr || !grid->mbListed)
        return 0;
    // Both lists are searched, whatever the header flag says, so a grid whose flag changed after
    // it was added is still found.
    for (GRLightGrid** head : {&mpFirstList, &mpSecondList}) {
        for (GRLightGrid** link = head; *link != nullptr; link = &(*link)->mpNext) {
            if (*link != grid)
                continue;
            *link = grid->mpNext;
            grid->mpNext = nullptr;
            grid->mbListed = false;
            return 1;
        }
    }
    return 0;
}

unsigned GRLightGridsMgrBC::InternalInterpolateCube(GRLightGrid* first, const BUVector3& position, unsigned int mask,
                                                    BUVector3* faces) const
{
    unsigned contributed = 0;
    for (const GRLightGrid* grid = first; grid != nullptr; grid = grid->mpNext) {
        // A grid lights the cameras its environment's octree is drawn for;
        // without an environment or an octree, none.
        const PKEnvironment* environment = grid->mpEnvironment;
        const GROctree* octree = environment != nullptr ? environment->GetRenderOctree() : nullptr;
        if (!(grid->GetHeader().muiFlags & GRLightGridBC::kFlagEnabled) || octree == nullptr ||
            (octree->GetRenderCamMask() & mask) == 0)
            continue;
        BUVector3 cube[GRLightGridBC::kFaces];
        if (!grid->GetCubeLighting(position, cube))
            continue;
        for (unsigned face = 0; face < GRLightGridBC::kFaces; ++face)
            faces[face] += cube[face];
        // A grid that answers with a black cube counts too, and so still keeps the second list
        // out.
        ++contributed;
    }
    return contributed;
}

void GRLightGridsMgrBC::GetInterpolatedCube(const BUVector3& position, unsigned int mask, BUVector3* faces) const
{
    // InternalInterpolateCube only adds to the faces, so they must start at zero.
    for (unsigned face = 0; face < GRLightGridBC::kFaces; ++face)
        faces[face] = BUVector3(0.0f, 0.0f, 0.0f);
    if (InternalInterpolateCube(mpFirstList, position, mask, faces) == 0)
        InternalInterpolateCube(mpSecondList, position, mask, faces);
}
