/*
 * Creates the single music renderer and connects it to the sound engine through three callbacks.
 * The renderer pointer in CSeMusicRenderer is the only state, and both Init and Term decide by it.
 */
#include "SoundEngine/SeMusicEngine/MusicEngine.h"

#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "SoundEngine/SeMusicEngine/SeMusicBank.h"

namespace SE::MusicEngine {

void GetDefaultInitSettings(SeMusicSettings& out_settings)
{
    out_settings.fStreamingLookAheadRatio = CSeMusicRenderer::kDefaultStreamingLookAheadRatio;
}

SERESULT Init(SeMusicSettings* in_pSettings)
{
    if (!CSeMusicRenderer::m_pMusicRenderer) {
        CSeMusicRenderer::m_pMusicRenderer = SeNew<CSeMusicRenderer>(g_DefaultPoolId);
        if (CSeMusicRenderer::m_pMusicRenderer && CSeMusicRenderer::Init(in_pSettings) != SE_Success) {
            // A renderer that fails to initialise is deleted and the pointer cleared, so a later
            // call starts from scratch.
            SeDelete(g_DefaultPoolId, CSeMusicRenderer::m_pMusicRenderer);
            CSeMusicRenderer::m_pMusicRenderer = nullptr;
        }
    }
    if (!CSeMusicRenderer::m_pMusicRenderer)
        return SE_Fail;
    // The hooks are registered only once a renderer exists.
    SE::SoundEngine::AddBehavioralExtension(&CSeMusicRenderer::PerformNextFrameBehavior);
    SE::SoundEngine::AddExternalStateHandler(&CSeMusicRenderer::SetState);
    SE::SoundEngine::AddExternalBankHandler(&SeMusicBank::LoadBankItem);
    return SE_Success;
}

void Term()
{
    if (CSeMusicRenderer::m_pMusicRenderer)
        CSeMusicRenderer::Destroy();
}

} // namespace SE::MusicEngine
