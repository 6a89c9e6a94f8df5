/*
 * The handler only stores the signal number, and the run polls it at points where it can end
 * cleanly; a later signal replaces an earlier one.
 */
#include "StopSignals.h"

#include <signal.h>

#include <initializer_list>

namespace tessaloran::soak {
namespace {

// The type the language lets a signal handler write while other code reads it.
volatile sig_atomic_t gStopSignal = 0;

void RememberStop(int signal) { gStopSignal = signal; }

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = RememberStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int StopSignal() { return gStopSignal; }

bool StopRequested() { return gStopSignal != 0; }

}  // namespace tessaloran::soak
