/*
 * Links a child context into its parent's list, when it has a parent.
 */
#include "SoundEngine/SeMusicEngine/CSeChildCtx.h"

#include "SoundEngine/SeMusicEngine/CSeMusicCtx.h"

void CSeChildCtx::Connect()
{
    if (m_pParentCtx)
        m_pParentCtx->AddChild(this);
}
