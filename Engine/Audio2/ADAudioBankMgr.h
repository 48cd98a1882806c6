// Stand-in: the sound-bank manager until the audio layer lands. There is no
// streamed-audio header to parse: starting the parse reports it done at once,
// as the parser thread would when it ends. No bank binds samples to states.
#pragma once

class ADAudioBankMgr {
public:
    ADAudioBankMgr();
    ~ADAudioBankMgr();

    void StartStreamingSamplesParsing();
    void UpdateActiveLanguage();
    // The sample ids bound to a state and their count; null and 0 for none.
    const unsigned* GetAudioSamplesListFromState(unsigned state, unsigned& count) const;
};

extern ADAudioBankMgr* gpAudioBankMgrPtr;
