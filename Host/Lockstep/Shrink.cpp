/*
 * Shortens a sequence greedily: each pass tries cuts from half the length down to single calls,
 * and passes repeat until one removes nothing. For five calls the cuts are 3, then 1.
 */
#include "Shrink.h"

#include <algorithm>

namespace tessaloran::lockstep {

std::vector<model::Call> ShrinkDivergingSequence(std::vector<model::Call> sequence, const DivergesWhenRun& diverges) {
  bool shrank = true;
  while (shrank) {
    shrank = false;
    for (size_t chunk = (sequence.size() + 1) / 2; chunk >= 1; chunk /= 2) {
      size_t start = 0;
      while (start < sequence.size()) {
        std::vector<model::Call> candidate(sequence.begin(), sequence.begin() + static_cast<std::ptrdiff_t>(start));
        size_t end = std::min(sequence.size(), start + chunk);
        candidate.insert(candidate.end(), sequence.begin() + static_cast<std::ptrdiff_t>(end), sequence.end());
        if (!candidate.empty() && diverges(candidate)) {
          // The start stays put, because the calls after the cut have moved down to it.
          sequence = std::move(candidate);
          shrank = true;
        } else {
          start += chunk;
        }
      }
      if (chunk == 1) break;
    }
  }
  return sequence;
}

}  // namespace tessaloran::lockstep
