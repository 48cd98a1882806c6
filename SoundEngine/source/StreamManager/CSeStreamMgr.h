// The stream manager: the sound engine's only way to read files. It resolves
// a name or file id to an open file through the file location resolver,
// hands the stream to the device that serves the file, and keeps the table
// of devices. Its memory comes from its own pool; its data lives in statics.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/Common/SeTypes.h"
#include "StreamManager/ISeStreamMgr.h"

class CSeDeviceBase;

struct SeStreamMgrSettings {
    uint32_t uMemorySize = 0;
};

// Called when the language changes; nothing registers in this program.
using SeLanguageChangeHandler = void (*)(const char* language, void* cookie);
struct SeLangChgObserver {
    SeLanguageChangeHandler handler = nullptr;
    void* cookie = nullptr;
};

class CSeStreamMgr : public SE::ISeStreamMgr {
public:
    static constexpr uint32_t kLanguageNameSize = 32;

    CSeStreamMgr() = default;
    ~CSeStreamMgr() override = default;

    void Destroy() override;
    SERESULT CreateStd(const char* fileName, SeFileSystemFlags* flags, SeOpenMode openMode, SE::ISeStdStream*& out,
                       bool syncOpen) override;
    SERESULT CreateStd(uint32_t fileID, SeFileSystemFlags* flags, SeOpenMode openMode, SE::ISeStdStream*& out,
                       bool syncOpen) override;
    SERESULT CreateAuto(const char* fileName, SeFileSystemFlags* flags, const SeAutoStmHeuristics& heuristics,
                        SeAutoStmBufSettings* bufferSettings, SE::ISeAutoStream*& out, bool syncOpen) override;
    SERESULT CreateAuto(uint32_t fileID, SeFileSystemFlags* flags, const SeAutoStmHeuristics& heuristics,
                        SeAutoStmBufSettings* bufferSettings, SE::ISeAutoStream*& out, bool syncOpen) override;

    // Frees the finished tasks of every device; the calling device may also
    // kill one stream of lower priority.
    static void ForceCleanup(CSeDeviceBase* callingDevice, SePriority priority);
    // The device of that id, or null.
    static CSeDeviceBase* GetDevice(uint32_t deviceID);

    static SeMemPoolId m_streamMgrPoolId;
    static CSeDeviceBase** m_arDevices;
    static uint32_t m_uNumDevices;
    static ISeFileLocationResolver* m_pFileLocationResolver;
    static char m_szCurrentLanguage[kLanguageNameSize];
    static SeLangChgObserver* m_arLangChgObserver;

private:
    // One request of the four creation calls: by name when name is set.
    struct CreateRequest {
        const char* name = nullptr;
        uint32_t fileID = 0;
        SeFileSystemFlags* flags = nullptr;
        SeOpenMode openMode = SE_OpenModeRead;
        bool syncOpen = false;
        const SeAutoStmHeuristics* heuristics = nullptr;
        SeAutoStmBufSettings* bufferSettings = nullptr;
    };
    SERESULT Create(const CreateRequest& request, SE::ISeStdStream** outStd, SE::ISeAutoStream** outAuto);
    void Term();
};

namespace SE::StreamMgr {

void GetDefaultSettings(SeStreamMgrSettings& out);
void GetDefaultDeviceSettings(SeDeviceSettings& out);
// The manager (the existing one when there is one), or null.
ISeStreamMgr* Create(const SeStreamMgrSettings& settings);
// The new device's id, or SE_INVALID_DEVICE_ID.
int32_t CreateDevice(const SeDeviceSettings& settings, ISeLowLevelIOHook* hook);
SERESULT DestroyDevice(uint32_t deviceID);
void SetFileLocationResolver(ISeFileLocationResolver* resolver);

} // namespace SE::StreamMgr
