// Release of an object the GPU may still read: delayed deletion while a
// graphics manager runs, deletion at once otherwise (nothing can draw it
// then). Null does nothing.
#pragma once

class GRDelayedDeletion;

void GRReleaseDelayed(GRDelayedDeletion* object);
