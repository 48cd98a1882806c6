/*
 * Keeps a UV matrix on the object's advanced record and turns it into six factors per screen.
 * SetScreenspaceUVTransform creates the storage on first use and stores the matrix alone, so the
 * factors stay as they were until ComputeScreenspaceUVTransform next runs.
 */
#include "Engine/GameObj/GO3dObjScreenUVTransform.h"

#include "BaseUtils/Math/BUMathConstants.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/Graphics/GRGraphicsMgr.h"

// The 2D part of the matrix, with x scaled into the screen's aspect and the
// translation moved so that the transform turns about the screen's centre.
void GO3dObjScreenUVTransform::ComputeFactors(const BUMatrix& m, float aspect, float (&out)[kFactors])
{
    out[0] = m.m[0][0];
    out[1] = m.m[1][0] / aspect;
    // With an x scale of 2 and no shear or translation this gives 0.5 - 2 * 0.5 = -0.5, so the
    // centre u = 0.5 maps to 2 * 0.5 - 0.5 = 0.5 and stays put.
    out[2] = m.m[BUMatrix::kTranslationRow][0] + BUMath::kHalf - (out[0] + out[1]) * BUMath::kHalf;
    out[3] = m.m[0][1] * aspect;
    out[4] = m.m[1][1];
    out[5] = m.m[BUMatrix::kTranslationRow][1] + BUMath::kHalf - (out[3] + out[4]) * BUMath::kHalf;
}

void GO3dObjBC::SetScreenspaceUVTransform(const BUMatrix& m)
{
    GO3dObjAdvanced* record = GetOrCreateAdvanced();
    if (record == nullptr)
        return;
    if (record->screenUVTransform == nullptr) {
        BUScopedLock lock(GO3dObjAdvanced::sStaticAdvancedCritical);
        // Tested again under the lock, since another thread may have created the transform after
        // the first test; a second one would replace and leak it.
        if (record->screenUVTransform == nullptr)
            record->screenUVTransform = new GO3dObjScreenUVTransform;
    }
    if (record->screenUVTransform != nullptr)
        record->screenUVTransform->matrix = m;
}

void GO3dObjBC::ComputeScreenspaceUVTransform()
{
    GO3dObjScreenUVTransform* transform = advanced != nullptr ? advanced->screenUVTransform : nullptr;
    if (transform == nullptr || gpGraphicsMgrPtr == nullptr)
        return;
    for (unsigned screen = 0; screen < GO3dObjScreenUVTransform::kScreens; ++screen) {
        const float aspect = gpGraphicsMgrPtr->GetScreenAspect(screen);
        // ComputeFactors divides by the aspect, so a screen without a positive one keeps its
        // previous factors.
        if (aspect > 0.0f)
            GO3dObjScreenUVTransform::ComputeFactors(transform->matrix, aspect, transform->factors[screen]);
    }
}
