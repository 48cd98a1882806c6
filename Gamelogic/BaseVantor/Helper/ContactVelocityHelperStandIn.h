// Stand-in: the helper that lends the hero the velocity of what it stands
// on during an interaction, until its own work lands. Does nothing.
#pragma once

class ContactVelocityHelperStandIn {};
