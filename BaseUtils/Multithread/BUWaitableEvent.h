// The engine's waitable event: manual reset, not signalled at first.
#pragma once

#include "BaseUtils/Multithread/3ds/BUWaitableEventImp.h"

class BUWaitableEvent : public BUWaitableEventImp {};
