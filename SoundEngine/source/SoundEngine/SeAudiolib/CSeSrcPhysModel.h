// The modelled source: a source plug-in (silence, audio input) run each
// frame into a double buffer whose halves are queued on the voices. Without
// voices (virtual) the plug-in still runs once per frame and its output is
// dropped.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeDoubleBuffer.h"
#include "SoundEngine/SeAudiolib/CSeVPLSrcNode.h"
#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"

class CSeSourceFXContext;

class CSeSrcPhysModel : public CSeVPLSrcNode {
public:
    explicit CSeSrcPhysModel(CSePBI* pbi) : CSeVPLSrcNode(pbi) {}
    ~CSeSrcPhysModel() override;

    SERESULT StartStream() override;
    void StopStream() override {}
    SERESULT AcquireVoice(int32_t frameOffset) override;
    SERESULT GetBuffer(uint32_t frames) override;
    SERESULT TimeSkip(uint32_t frames) override;
    SERESULT ChangeSourcePosition() override;
    SERESULT StopLooping() override;
    SERESULT VirtualOn(SeVirtualQueueBehavior behavior) override;
    SERESULT VirtualOff(SeVirtualQueueBehavior, bool) override { return SE_Success; }
    uint32_t GetDuration() const override;
    SeChannelMask ChannelMask() const override { return m_AudioFormat.uChannelMask; }

    uint32_t m_FXID = UINT32_MAX;
    SE::ISePluginParam* m_pParam = nullptr;
    SE::ISeSourcePlugin* m_pEffect = nullptr;
    CSeSourceFXContext* m_pSourceFXContext = nullptr;
    SeAudioFormat m_AudioFormat = {};
    CSeDoubleBuffer m_doubleBuffer;
    SERESULT m_eLastFXState = SE_NoDataReady;

private:
    // Releases the plug-in, its context and its parameters.
    void Release();
    // Runs the plug-in until the double buffer is full (virtual: once).
    void RunPlugin(uint32_t requested, bool virtualVoice);
    // Queues written halves on the voices.
    void SubmitWritten();
};
