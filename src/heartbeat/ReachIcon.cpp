/*
 * Maps a reachability state and the guard flag to one of six icon resource ids; any state other
 * than campus or domestic falls to the none pair.
 */
#include "heartbeat/ReachIcon.h"

#include "heartbeat/ReachState.h"
#include "resources/ResourceIds.h"

namespace heartbeat {

int ChooseReachIcon(int reachState, bool guardBound) {
    using namespace resources;
    switch (reachState) {
    case REACH_CAMPUS:
        return guardBound ? IDI_GUARD_CAMPUS : IDI_NET_CAMPUS;
    case REACH_DOMESTIC:
        return guardBound ? IDI_GUARD_DOMESTIC : IDI_NET_DOMESTIC;
    default:
        return guardBound ? IDI_GUARD_NONE : IDI_NET_NONE;
    }
}

} // namespace heartbeat
