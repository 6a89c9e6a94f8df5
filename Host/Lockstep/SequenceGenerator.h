// Random sequences for the differential runs: an initial store, a boot
// (now and then without one of the driver's protocols, on a platform that
// honours the driver's depex or on one that loads it regardless), mostly an
// ExitBootServices, and then SMIs, rewrites and deletions of the variables
// with attributes that meet each of the variable service's rules, fault
// plans, ExitBootServices and boots, weighted toward what reaches deep into the driver: the five registered
// functions, keys that were used before, 0, and the key the record holds.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ModelCalls.h"
#include "RandomWords.h"

namespace tessaloran::lockstep {

class SequenceGenerator {
 public:
  explicit SequenceGenerator(uint64_t seed);

  // A sequence of 1 to maxLength calls; every variable it lays down is one
  // upstream's store can hold: some data, some attribute, no append bit.
  std::vector<model::Call> Next(size_t maxLength);

  // The same sequence a call at a time, for a caller that steps the model
  // itself: Begin (the sequence's length), then NextCall with the world the
  // calls so far have made, on a traditional MM core, until it has none.
  // Each call is picked from that world, so a caller that hands over the
  // model's gets the calls Next would have made.
  size_t Begin(size_t maxLength);
  std::optional<model::Call> NextCall(const model::World& world);

 private:
  bool Chance(unsigned percent);
  uint32_t Word();
  unsigned Below(unsigned bound);

  std::vector<uint8_t> SecurityStatusBytes();
  std::vector<uint8_t> WellFormedRecord();
  std::vector<uint8_t> RecordBytes();
  uint32_t Attributes();
  uint32_t Key(const model::World& world);
  model::Call Smi(const model::World& world);
  model::Call FaultPlan();
  model::Call Boot();
  model::Call Disturbance();
  model::Call OsWrite();

  RandomWords random_;  // std::mt19937_64's words
  std::vector<uint32_t> keysSeen_;
  size_t length_ = 0;
  size_t made_ = 0;
  bool afterBoot_ = false;  // the last call made was a boot
};

}  // namespace tessaloran::lockstep
