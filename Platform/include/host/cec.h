// The host side of the pass-by message service: where boxes are kept,
// messages arriving from other consoles, and observers for tests.
//
// Boxes are kept in the --system folder, one file per title
// (cec/TTTTTTTT.box, the title id in hexadecimal), rewritten on every
// change. Tests may keep them in memory only.
//
// The scripted event "cec FILE" delivers FILE, a path inside the --system
// folder whose parent folder is named by the title's unique id in
// hexadecimal (incoming/FF000/hello.msg), as the body of a message that
// arrives in that title's inbox.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nn/cec.h"

namespace host {

class CecHost {
public:
    // Memory only (true) or the --system folder (false, the default).
    void SetMemoryStore(bool memory);

    // A message arrives in the title's inbox: it gets an id, a session id
    // and the receive date, and the receive events are signalled. False
    // when the title has no box or its inbox is full.
    bool Receive(nn::cec::TitleId title, const nn::cec::Message& message);
    // The "cec FILE" event.
    bool ReceiveFile(const std::string& file);

    // Restarts of scanning so far; waits until there have been count.
    int32_t ScanningStarts() const;
    void WaitScanningStarts(int32_t count) const;
    bool IsScanning() const;
    // Box-information reads so far; waits until there have been count.
    int32_t InfoReads() const;
    // Blocks until count receive-event handles are registered.
    void WaitReceiveEventHandles(size_t count) const;
    void WaitInfoReads(int32_t count) const;

    bool HasBox(nn::cec::TitleId title) const;
    uint32_t MessageCount(nn::cec::TitleId title, nn::cec::CecBoxType box) const;
    // The box's icon and name as created.
    std::vector<uint8_t> BoxIcon(nn::cec::TitleId title) const;
    std::u16string BoxName(nn::cec::TitleId title) const;

    // Forgets the boxes held in memory, the counters and the receive
    // events; back to the folder store.
    void Reset();
};

CecHost& Cec();

} // namespace host
