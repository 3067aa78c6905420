// Stand-ins for the built-ins whose own behaviour is still to come.
#pragma once

// Changes nothing, writes the failure value of the built-in's type (0, 0.0, "" or null), no
// out-pointer; names itself once per run on stderr and in the trace. A built-in that runs frames
// runs one plain frame (pump, SyncFrame, FlipScreen).
void RunStandIn(int index);

template <int I>
void StandIn() {
    RunStandIn(I);
}
