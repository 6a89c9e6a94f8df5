// The driver on the simulated platform and the reference model, run side by
// side over one sequence of calls. After every call the two must agree on
// everything a user can see (status, Result, service state, both variables,
// variable traffic and the writes themselves), and the driver must keep the
// rules that hold whatever the model says: it writes only the record, only
// after a read that succeeded, with the size and attributes that read gave
// and with Flags bits 2-7 and Encoding as read; it creates and deletes no
// variable; it allocates no SMM pool once loaded. The platform boots the MM
// core the bench is made for, and with it that flavour of the modules; the
// model is the same for both.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Invariants.h"
#include "ModelCalls.h"
#include "SequenceGenerator.h"
#include "SimulatedPlatform.h"
#include "VariableTap.h"

namespace tessaloran::lockstep {

struct Divergence {
  size_t step = 0;   // index of the call after which driver and model parted
  std::string what;  // one line per disagreement
};

class LockstepBench {
 public:
  explicit LockstepBench(MmCoreKind core = MmCoreKind::kTraditional);
  ~LockstepBench();
  LockstepBench(const LockstepBench&) = delete;
  LockstepBench& operator=(const LockstepBench&) = delete;

  // Runs the sequence from a platform fresh out of reset, with both
  // variables missing and no faults planned; the first divergence, if any.
  std::optional<Divergence> Run(const std::vector<model::Call>& sequence);

  // Runs the calls `generator` makes as they are made, after Begin with
  // `maxLength`, into `sequence`, which ends up the whole sequence Next
  // would have made, also past a divergence. On a traditional MM core the
  // bench's model serves the generator too, which picks each call from the
  // model's world before it; on the other, the sequence is made first.
  std::optional<Divergence> RunGenerated(SequenceGenerator& generator, size_t maxLength,
                                         std::vector<model::Call>& sequence);

  // Calls run so far, over every sequence.
  unsigned long long StepsRun() const { return stepsRun_; }
  // The MM core of the runs that follow; one bench serves both, as the
  // simulated platform allows one SMM core per process at a time.
  void SetCore(MmCoreKind core);
  MmCoreKind Core() const { return core_; }

 private:
  void StartFresh();
  std::optional<std::string> RunStep(const model::Call& call, const model::Outcome& expected);

  MmCoreKind core_;
  std::optional<SimulatedPlatform> platform_;
  std::optional<VariableTap> tap_;
  std::optional<unsigned> poolAllocationsAtLoad_;
  // Both variables before and after the step in progress, kept from step
  // to step so that each snapshot refills the last one's buffers. Nothing
  // touches the store between two steps of a run, so one step's after is
  // the next one's before.
  DriverVariables before_;
  DriverVariables after_;
  bool afterHeld_ = false;
  unsigned long long stepsRun_ = 0;
};

}  // namespace tessaloran::lockstep
