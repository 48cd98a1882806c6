// How a music context sees its children, other music contexts and music
// play instances alike: the link in the parent's list, the parent, and the
// notifications a parent passes down.
#pragma once

#include <cstdint>

class CSeMusicCtx;

class CSeChildCtx {
public:
    explicit CSeChildCtx(CSeMusicCtx* in_pParentCtx) : m_pParentCtx(in_pParentCtx) {}
    CSeChildCtx(const CSeChildCtx&) = delete;
    CSeChildCtx& operator=(const CSeChildCtx&) = delete;

    virtual void OnLastFrame(uint32_t in_uNumSamples) = 0;
    virtual void OnPaused() = 0;
    virtual void OnResumed() = 0;
    virtual void SetPBIFade(void* in_pOwner, float in_fFadeRatio) = 0;
    virtual void VirtualAddRef() = 0;
    virtual void VirtualRelease() = 0;
    virtual ~CSeChildCtx() = default;

    // Joins the parent's children; called by the child's Init once it is ready.
    void Connect();

    CSeChildCtx* pNextLightItem = nullptr;
    CSeMusicCtx* m_pParentCtx;
};
