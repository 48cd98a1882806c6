/*
 * Manages a slot's vertex array, which the slot owns: it is deleted on destruction, on request and
 * before Use stores another.
 */
#include "Engine/Graphics/FX/GRDecal.h"

#include "Engine/Graphics/GRVertex.h"

GRDecal::~GRDecal()
{
    FreeVertices();
}

void GRDecal::FreeVertices()
{
    delete[] mpVertices;
    mpVertices = nullptr;
    musCount = 0;
}

void GRDecal::Use(const BUSphere& sphere, GRVertex* vertices, uint16_t count)
{
    FreeVertices();
    mSphere = sphere;
    mpVertices = vertices;
    musCount = count;
    mfOpacity = 1.0f;
    ++musGeneration;
}
