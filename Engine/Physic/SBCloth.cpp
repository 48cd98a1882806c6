/*
 * Builds a cloth once, in its constructor, as particles and links for the soft-body base to
 * simulate. The corner points are interpolated into a row-by-row grid, where particle (i, j) has
 * index i * columns + j, and neighbours are then linked. Bending links come last because they are
 * found by measuring distances over the links already made. A failed particle allocation ends
 * construction before any of this.
 */
#include "Engine/Physic/SBCloth.h"

#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Physic/SBClothParams.h"

SBCloth::SBCloth(uint32_t flags, const SBClothParams& params) : PSSoftBody(flags, SB_SPRINGSYSTEM_CLOTH)
{
    // The inner counts leave out the border, so each side has at least two particles and the
    // divisions by rows - 1 and columns - 1 never meet zero.
    const unsigned columns = params.muiInnerColumns + 2;
    const unsigned rows = params.muiInnerRows + 2;
    if (!AllocSpringParticles(columns * rows))
        return;
    PlaceParticles(params, columns, rows);
    LinkGrid((params.muiFlags & SBClothParams::kDiagonals) != 0, columns, rows);
    // Particles one link apart are already joined, so only larger distances add anything.
    if (params.muiBendingDistance > 1)
        LinkAtDistance(params.muiBendingDistance);
    FinalizeInit();
}

void SBCloth::PlaceParticles(const SBClothParams& params, unsigned columns, unsigned rows)
{
    for (unsigned i = 0; i < rows; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rows - 1);
        // Bilinear placement: t slides both ends of the row along the two side edges, then u runs
        // between them. With 3 rows, row 1 has t = 0.5 and starts midway between mP00 and mP10.
        const BUVector3 from = params.mP00 * (1.0f - t) + params.mP10 * t;
        const BUVector3 to = params.mP01 * (1.0f - t) + params.mP11 * t;
        for (unsigned j = 0; j < columns; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(columns - 1);
            SBSpringParticle& p = mParticles[i * columns + j];
            p.position = from + (to - from) * u;
            p.previous = p.position;
            p.mass = kParticleMass;
            p.inverseMass = kParticleInverseMass;
        }
    }
    // With 4 columns and 3 rows the corner indices are 0, 8, 3 and 11.
    const struct {
        uint32_t flag;
        unsigned index;
    } corners[] = {
        {SBClothParams::kPinFirstRowFirstColumn, 0},
        {SBClothParams::kPinLastRowFirstColumn, (rows - 1) * columns},
        {SBClothParams::kPinFirstRowLastColumn, columns - 1},
        {SBClothParams::kPinLastRowLastColumn, rows * columns - 1},
    };
    for (const auto& corner : corners) {
        if (!(params.muiFlags & corner.flag))
            continue;
        mParticles[corner.index].mass = 0.0f;
        // Zero inverse mass is what marks a particle as immovable; the mass of 0 goes with it and
        // must not be inverted.
        mParticles[corner.index].inverseMass = 0.0f;
    }
}

void SBCloth::LinkGrid(bool diagonals, unsigned columns, unsigned rows)
{
    for (unsigned i = 0; i < rows; ++i) {
        for (unsigned j = 0; j < columns; ++j) {
            const unsigned index = i * columns + j;
            const bool right = j < columns - 1;
            const bool down = i < rows - 1;
            // Linking only right and down makes each structural link once, although every particle
            // is visited.
            if (right)
                CreateNewLink(index, index + 1);
            if (down)
                CreateNewLink(index, index + columns);
            if (!diagonals || !right || !down)
                continue;
            // The diagonal switches direction from cell to cell like a checkerboard, so the cloth
            // gets no single preferred shear direction.
            if ((i + j) % 2 == 1)
                CreateNewLink(index, index + columns + 1);
            else
                CreateNewLink(index + 1, index + columns);
        }
    }
}

// All-pairs shortest paths over the links (unit lengths) in one square
// table from the work buffer.
void SBCloth::LinkAtDistance(uint32_t distance)
{
    const unsigned n = mParticles.GetCount();
    const unsigned bytes = n * n * sizeof(uint32_t);
    MMWorkBuffer& work = MTThreadMgr::GetThreadData()->mWorkBuffer;
    auto* table = static_cast<uint32_t*>(work.Get(bytes));
    // Without room for the table the cloth simply stays without bending links.
    if (table == nullptr)
        return;
    // Two unreachable entries add up to 0xFFFFFFFE, which still fits 32 bits, so the sum below
    // cannot wrap into a short path.
    for (unsigned k = 0; k < n * n; ++k)
        table[k] = kUnreachable;
    for (unsigned k = 0; k < n; ++k)
        table[k * n + k] = 0;
    for (unsigned l = 0; l < mLinks.GetCount(); ++l) {
        const SBSpringLink& link = mLinks[l];
        table[link.particleA * n + link.particleB] = 1;
        table[link.particleB * n + link.particleA] = 1;
    }
    // The intermediate particle k must be the outermost loop: each pass relies on paths through
    // all lower k being final. The cost grows with the cube of the particle count.
    for (unsigned k = 0; k < n; ++k)
        for (unsigned i = 0; i < n; ++i)
            for (unsigned j = 0; j < n; ++j) {
                const uint32_t through = table[i * n + k] + table[k * n + j];
                if (through < table[i * n + j])
                    table[i * n + j] = through;
            }
    // Taking k above j visits each pair once. In a 3 by 3 grid without diagonals, distance 2 links
    // particle 0 to 2, 4 and 6. The table is already complete, so the new links do not affect it.
    for (unsigned j = 0; j < n; ++j)
        for (unsigned k = j + 1; k < n; ++k) {
            if (table[j * n + k] == distance)
                CreateNewLink(k, j);
        }
    work.Free(bytes, table);
}
