// Shared by the differential suites: one lockstep bench per test, and a
// check that fails with the shrunk, replayable sequence when the driver and
// the model part ways.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DivergenceReport.h"
#include "Lockstep.h"
#include "ModelCalls.h"
#include "SmiContract.h"

namespace tessaloran::differential_tests {

using model::BootCall;
using model::Call;
using model::ExitBootServicesCall;
using model::OsWriteCall;
using model::PlanFaultsCall;
using model::PutRecordCall;
using model::PutStatusCall;
using model::SmiCall;
using model::StoreOperation;

using namespace contract;
inline const std::vector<uint64_t> kFiveFunctions = {kSetLock, kReleaseLock, kQueryLock, kSetSecondary,
                                                     kClearSecondary};

inline ::testing::AssertionResult Agrees(lockstep::LockstepBench& bench, const std::vector<Call>& sequence) {
  std::optional<lockstep::Divergence> divergence = bench.Run(sequence);
  if (!divergence) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << lockstep::DescribeDivergence(bench, sequence, *divergence);
}

// A record's six bytes with the key already in its stored form.
inline std::vector<uint8_t> Record(uint32_t storedKey, uint8_t flags, uint8_t encoding) {
  return model::RecordBytes(storedKey, flags, encoding);
}

// The two MM cores a suite runs on, and a test name for each.
inline const auto kBothMmCores = ::testing::Values(MmCoreKind::kTraditional, MmCoreKind::kStandalone);
inline std::string MmCoreName(const ::testing::TestParamInfo<MmCoreKind>& info) {
  return info.param == MmCoreKind::kStandalone ? "Standalone" : "Traditional";
}

inline PutStatusCall Enabled() { return PutStatusCall{std::vector<uint8_t>{1}}; }

}  // namespace tessaloran::differential_tests
