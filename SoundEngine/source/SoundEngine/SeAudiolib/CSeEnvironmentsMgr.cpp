/*
 * Looks up obstruction and occlusion curves and reads or changes the bypass flag and volume of
 * environments. The curves sit in a table beside their enable flags, and setting a curve doesn't
 * enable it. An environment's state lives in its share set, which the methods find by id and hold
 * through ShareSetRef while they use it.
 */
#include "SoundEngine/SeAudiolib/CSeEnvironmentsMgr.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"

namespace {

// The environment's share set with a reference taken under the index lock,
// released when the holder goes.
class ShareSetRef {
public:
    explicit ShareSetRef(SeUniqueID envID) : m_pFx(g_pIndex->m_idxFxShareSets.GetPtrAndAddRef(envID)) {}
    ~ShareSetRef()
    {
        if (m_pFx)
            m_pFx->Release();
    }
    // A copy would release the same reference a second time.
    ShareSetRef(const ShareSetRef&) = delete;
    ShareSetRef& operator=(const ShareSetRef&) = delete;

    CSeFxShareSet* operator->() const { return m_pFx; }
    explicit operator bool() const { return m_pFx != nullptr; }

private:
    CSeFxShareSet* m_pFx;
};

} // namespace

void CSeEnvironmentsMgr::Term()
{
    for (auto& row : ConversionTable) {
        for (CSeConversionTable<float>& curve : row)
            curve.Term();
    }
}

SERESULT CSeEnvironmentsMgr::SetObsOccCurve(eCurveXType x, eCurveYType y, uint32_t count,
                                            const SeRTPCGraphPoint* points, SeCurveScaling scaling)
{
    BU_ASSERT(x < MAX_CURVE_X_TYPES && y < MAX_CURVE_Y_TYPES, "environment curve out of the table");
    // x picks the row and y the column: CurveOcc with CurveLPF is entry [1][1], and
    // m_bCurveEnabled is laid out the same way.
    CSeConversionTable<float>& curve = ConversionTable[x][y];
    if (count == 0 || !points) {
        curve.Term();
        return SE_InvalidParameter;
    }
    return curve.Set(points, count, scaling);
}

void CSeEnvironmentsMgr::SetCurveEnabled(eCurveXType x, eCurveYType y, bool enabled)
{
    BU_ASSERT(x < MAX_CURVE_X_TYPES && y < MAX_CURVE_Y_TYPES, "environment curve out of the table");
    m_bCurveEnabled[x][y] = enabled;
}

float CSeEnvironmentsMgr::GetCurveValue(eCurveXType x, eCurveYType y, float level) const
{
    BU_ASSERT(x < MAX_CURVE_X_TYPES && y < MAX_CURVE_Y_TYPES, "environment curve out of the table");
    if (!m_bCurveEnabled[x][y])
        return 0.0f;
    return ConversionTable[x][y].Convert(level, 0);
}

SERESULT CSeEnvironmentsMgr::BypassEnvironment(SeUniqueID envID, bool bypass)
{
    {
        // The inner block gives the reference back before the lower engine is called, which needs
        // only the id.
        ShareSetRef fx(envID);
        if (!fx)
            return SE_Fail;
        fx->m_bBypassed = bypass;
    }
    CSeLEngine::BypassEnvFx(envID, bypass);
    return SE_Success;
}

SERESULT CSeEnvironmentsMgr::SetEnvironmentVolume(SeUniqueID envID, float volume)
{
    ShareSetRef fx(envID);
    if (!fx)
        return SE_Fail;
    // Unlike the bypass flag, the volume is only stored; no call to the lower engine follows.
    fx->m_fVolume = volume;
    return SE_Success;
}

float CSeEnvironmentsMgr::GetEnvironmentVolume(SeUniqueID envID) const
{
    ShareSetRef fx(envID);
    return fx ? fx->m_fVolume : 0.0f;
}

bool CSeEnvironmentsMgr::IsBypassed(SeUniqueID envID) const
{
    // The global flag decides before any lookup, so no reference is taken in that case.
    if (m_bEnvironmentalBypass)
        return true;
    ShareSetRef fx(envID);
    // The null test comes first because the arrow operator hands out the bare pointer.
    return !fx || fx->m_bBypassed;
}
