// Ending a soak early from the keyboard or a supervisor: SIGINT, SIGTERM and
// SIGHUP are caught, not fatal, so that every job stops at the end of the
// sequence it is in and the run still prints what it did.
#pragma once

namespace tessaloran::soak {

// Installs the handlers (without SA_RESTART, so a blocking read in the
// parent returns to look at the flag). Child processes inherit them.
void CatchStopSignals();

// The signal that asked the run to stop, or 0.
int StopSignal();

// Whether a stop was asked; the form RunSoakJob takes.
bool StopRequested();

}  // namespace tessaloran::soak
