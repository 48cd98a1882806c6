// Test double of the sound engine's stream manager as the engine's file
// reader meets it, for the engine's tests. The resolver and
// low-level hook contract is the real one (ADSndIOHooks.h). The double
// keeps the one device and the resolver the reader registers, and drives
// them as the stream manager's I/O thread would: opens by file id with a
// codec, issues reads at block-aligned positions, cancels, closes, and
// collects the completion callbacks.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Audio2/ADSndIOHooks.h"

namespace StreamMgrRecorder {

inline constexpr int32_t kInvalidDeviceID = SE_INVALID_DEVICE_ID;

// The engine values of the device settings come from these defaults.
void GetDefaultDeviceSettings(SeDeviceSettings& out);
// The device id, or kInvalidDeviceID when the settings ask for no known
// scheduler. The double keeps one device.
int32_t CreateDevice(const SeDeviceSettings& settings, ISeIOHookDeferred* hook);
SERESULT DestroyDevice(int32_t deviceID);
void SetFileLocationResolver(ISeFileLocationResolver* resolver);
ISeFileLocationResolver* GetFileLocationResolver();
ISeIOHookDeferred* GetDeviceHook(int32_t deviceID);
// The settings the live device was created with.
const SeDeviceSettings& GetDeviceSettings();

// The driver. Open asks the resolver for the file id with the codec (the
// flags' codec id): the descriptor is the caller's and stays valid until
// Close.
SERESULT Open(uint32_t fileID, uint32_t codecID, SeFileDesc& desc);
// Queues one transfer of size bytes at the (block-aligned) position into
// buffer through the hook; the number of the transfer (from 1), or 0 when
// the hook refused it (nothing was queued).
uint32_t Read(SeFileDesc& desc, uint64_t position, uint32_t size, void* buffer);
// Cancels a queued transfer by its number (all of the file's when
// cancelAll).
void Cancel(SeFileDesc& desc, uint32_t transfer, bool cancelAll);
SERESULT Close(SeFileDesc& desc);

struct Completion {
    uint32_t transfer;
    uint64_t position;
    uint32_t requested;
    SERESULT result;
};
// The completions reported since the last call, in order.
std::vector<Completion> TakeCompletions();
// Transfers queued and not yet completed.
unsigned PendingTransfers();

// Forgets the device, the resolver and every transfer record.
void Reset();

} // namespace StreamMgrRecorder
