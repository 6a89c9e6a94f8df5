// The built-in demo: a whole lock lifecycle, as a scenario and the store it
// starts from, both compiled into the simulator.
#pragma once

#include <string_view>

namespace tessaloran::sim {

// A valid input for `tessaloran-sim run`. It sets the two variables the
// embedded store holds before its first boot, so it runs the same from an
// empty store.
std::string_view DemoScenarioText();

// The store the demo starts from, in store-file form: security status 1 and
// a record with the permuted key encoding, lock clear, key 0, secondary clear.
std::string_view DemoStoreText();

}  // namespace tessaloran::sim
