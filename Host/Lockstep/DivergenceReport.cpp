#include "DivergenceReport.h"

#include <sstream>

#include "ScenarioText.h"
#include "Shrink.h"

namespace tessaloran::lockstep {

std::string DescribeDivergence(LockstepBench& bench, const std::vector<model::Call>& sequence,
                               const Divergence& first) {
  std::vector<model::Call> upToDivergence(sequence.begin(),
                                          sequence.begin() + static_cast<std::ptrdiff_t>(first.step + 1));
  std::vector<model::Call> shortest = ShrinkDivergingSequence(
      upToDivergence, [&bench](const std::vector<model::Call>& candidate) { return bench.Run(candidate).has_value(); });
  std::optional<Divergence> divergence = bench.Run(shortest);
  if (!divergence) {
    // The shrinker only keeps candidates that diverge; a sequence that does
    // not diverge twice alike is a finding of its own.
    shortest = upToDivergence;
    divergence = first;
  }

  bool standalone = bench.Core() == MmCoreKind::kStandalone;
  std::ostringstream text;
  text << "driver and model diverge at call " << divergence->step + 1 << " of " << shortest.size()
       << (standalone ? " (Standalone MM core)" : "") << ": " << ScenarioLine(shortest[divergence->step]) << '\n';
  std::istringstream findings(divergence->what);
  for (std::string line; std::getline(findings, line);) text << "  " << line << '\n';
  // The bench, like the simulator without --store, starts from an empty store.
  text << "replay with tessaloran-sim run FILE (no --store), FILE holding:\n"
       << (standalone ? "mm standalone\n" : "") << ScenarioScript(shortest);
  return text.str();
}

}  // namespace tessaloran::lockstep
