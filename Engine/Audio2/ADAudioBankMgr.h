// Stand-in: the sound-bank manager until the audio layer lands. There is no
// streamed-audio header to parse: starting the parse reports it done at once,
// as the parser thread would when it ends.
#pragma once

class ADAudioBankMgr {
public:
    ADAudioBankMgr();
    ~ADAudioBankMgr();

    void StartStreamingSamplesParsing();
    void UpdateActiveLanguage();
};

extern ADAudioBankMgr* gpAudioBankMgrPtr;
