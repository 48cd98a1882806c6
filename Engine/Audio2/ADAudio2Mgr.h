// Stand-in: the audio manager until the audio layer lands. It plays nothing;
// a test may leave some sounds pending to exercise the end-of-program drain.
#pragma once

class ADAudio2Mgr {
public:
    ADAudio2Mgr();
    ~ADAudio2Mgr();

    bool Init();
    void Update(float scaledFrameTime);
    void Terminate();
    void KillAllSounds();
    bool HaveSounds() const;
    void UpdateEndingProcess();
    unsigned GetNbUrgentStreamingTasks() const { return 0; }

    // Test switch: sounds that remain after KillAllSounds, one ending per
    // UpdateEndingProcess.
    static unsigned smuiStandInLingeringSounds;

private:
    bool mbInitialised = false;
    unsigned muiSounds = 0;
};

extern ADAudio2Mgr* gpAudio2MgrPtr;
