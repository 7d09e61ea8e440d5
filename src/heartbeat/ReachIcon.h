#pragma once

namespace heartbeat {

// The icon (a resource id) that shows a reachability state (REACH_*): the network with its
// badge, beside a shield while the ARP guard holds its static entry. A value that is no state
// shows as REACH_NONE, so there is always an icon to draw.
int ChooseReachIcon(int reachState, bool guardBound);

} // namespace heartbeat
