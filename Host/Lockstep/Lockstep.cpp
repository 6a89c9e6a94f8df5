#include "Lockstep.h"

#include <utility>
#include <variant>

#include "Agreement.h"
#include "EntryRaise.h"
#include "Invariants.h"
#include "Overloaded.h"
#include "ReferenceModel.h"

namespace tessaloran::lockstep {
namespace {

VariableOperation AsPlatform(model::StoreOperation operation) {
  return operation == model::StoreOperation::kGet ? VariableOperation::kGet : VariableOperation::kSet;
}

}  // namespace

LockstepBench::LockstepBench(MmCoreKind core) : core_(core) {}

void LockstepBench::SetCore(MmCoreKind core) {
  core_ = core;
  if (platform_) platform_->SetMmCore(core);
}
LockstepBench::~LockstepBench() = default;

void LockstepBench::StartFresh() {
  // One platform, and so one load of each image, for the life of the bench:
  // each boot lays the images' data down anew, which is all a fresh load
  // would change. Loading new copies would cost a copy per platform, and in
  // a coverage build would leave the fuzzing engine reading the counters of
  // the copies it no longer sees. Only the store's log of writes, which
  // each step reads from its own mark on, is emptied, so that it does not
  // grow over a long run.
  if (!platform_) {
    platform_.emplace();
    platform_->SetCpuCount(kLockstepCpus);
    platform_->SetMmCore(core_);
    tap_.emplace(platform_->Store());
  }
  platform_->Store().ClearWrites();
  // What a platform fresh out of reset holds: no variables, no plans, no
  // registrations, the image's globals at their load-time values.
  SimulatedPlatform& platform = *platform_;
  platform.SetSecurityStatus(std::nullopt);
  platform.SetRecord(std::nullopt);
  platform.Store().ClearFaults();
  platform.Reset();
  platform.SetDispatcherPresent(true);
  platform.SetVariableServicePresent(true);
  platform.SetVarCheckPresent(true);
  poolAllocationsAtLoad_.reset();
  afterHeld_ = false;
}

std::optional<Divergence> LockstepBench::Run(const std::vector<model::Call>& sequence) {
  StartFresh();
  model::World world;
  world.mmCore = core_ == MmCoreKind::kStandalone ? model::MmCore::kStandalone : model::MmCore::kTraditional;
  for (size_t step = 0; step < sequence.size(); ++step) {
    model::Outcome expected = model::Step(std::move(world), sequence[step]);
    std::optional<std::string> findings = RunStep(sequence[step], expected);
    ++stepsRun_;
    if (findings) return Divergence{step, *findings};
    world = std::move(expected.after);
  }
  return std::nullopt;
}

std::optional<Divergence> LockstepBench::RunGenerated(SequenceGenerator& generator, size_t maxLength,
                                                      std::vector<model::Call>& sequence) {
  if (core_ != MmCoreKind::kTraditional) {
    sequence = generator.Next(maxLength);
    return Run(sequence);
  }
  StartFresh();
  sequence.clear();
  sequence.reserve(generator.Begin(maxLength));
  model::World world;
  world.mmCore = model::MmCore::kTraditional;
  std::optional<Divergence> divergence;
  while (std::optional<model::Call> call = generator.NextCall(world)) {
    sequence.push_back(std::move(*call));
    model::Outcome expected = model::Step(std::move(world), sequence.back());
    // Past a divergence only the model goes on, to make the rest of the
    // sequence for the write-up.
    if (!divergence) {
      std::optional<std::string> findings = RunStep(sequence.back(), expected);
      ++stepsRun_;
      if (findings) divergence = Divergence{sequence.size() - 1, *findings};
    }
    world = std::move(expected.after);
  }
  return divergence;
}

std::optional<std::string> LockstepBench::RunStep(const model::Call& call, const model::Outcome& expected) {
  SimulatedPlatform& platform = *platform_;
  tap_->Clear();
  if (afterHeld_) {
    before_.securityStatus.swap(after_.securityStatus);
    before_.record.swap(after_.record);
  } else {
    SnapshotVariables(platform.Store(), before_);
  }
  bool afterTaken = false;
  size_t writeMark = platform.Store().Writes().size();
  unsigned flashWritesBefore = platform.Store().FlashWrites();
  Findings findings;

  auto checkDriverCalls = [&](DriverPhase phase) {
    CheckVariableCalls(tap_->Calls(), phase, findings);
    SnapshotVariables(platform.Store(), after_);
    afterTaken = true;
    CheckVariablesKept(before_, after_, tap_->Calls(), findings);
  };

  std::visit(Overloaded{
                 [&](const model::BootCall& boot) {
                   platform.SetDispatcherPresent(boot.dispatcherPresent);
                   platform.SetVariableServicePresent(boot.variableServicePresent);
                   platform.SetVarCheckPresent(boot.varCheckPresent);
                   before_ = SurvivingReset(std::move(before_));
                   BootReport report = platform.Boot(boot.depexIgnored ? SimulatedPlatform::DriverDepex::kIgnored
                                                                       : SimulatedPlatform::DriverDepex::kHonoured);
                   CompareBoot(report, expected, findings);
                   checkDriverCalls(DriverPhase::kLoad);
                   poolAllocationsAtLoad_ = platform.Core().Pool().smmAllocations;
                 },
                 [&](const model::SmiCall& smi) {
                   SmiReport report = RaiseByEntry(platform, smi, findings);
                   CompareSmi(report, platform.Store().Writes(), writeMark, expected, findings);
                   checkDriverCalls(DriverPhase::kSmi);
                   if (poolAllocationsAtLoad_ && platform.Core().Pool().smmAllocations != *poolAllocationsAtLoad_) {
                     findings.push_back("invariant: the driver allocated SMM pool during an SMI");
                   }
                 },
                 [&](const model::PutStatusCall& put) {
                   if (put.bytes && put.bytes->empty()) {
                     platform.LayDownDamagedSecurityStatus(*put.bytes);
                   } else {
                     platform.SetSecurityStatus(put.bytes);
                   }
                 },
                 [&](const model::PutRecordCall& put) {
                   if (put.bytes && WhyUpstreamCannotHold(Variable{put.attributes, *put.bytes})) {
                     platform.LayDownDamagedRecord(*put.bytes, put.attributes);
                   } else {
                     platform.SetRecord(put.bytes, put.attributes);
                   }
                 },
                 [&](const model::PlanFaultsCall& plan) {
                   platform.Store().FailNext(AsPlatform(plan.operation), plan.count, plan.after);
                 },
                 [&](const model::ExitBootServicesCall&) { platform.ExitBootServices(); },
                 [&](const model::OsWriteCall& write) {
                   EFI_STATUS status =
                       platform.RuntimeSetVariable(write.record ? SimulatedPlatform::ServiceVariable::kRecord
                                                                : SimulatedPlatform::ServiceVariable::kSecurityStatus,
                                                   write.bytes, write.attributes);
                   CompareOsWrite(status, expected, findings);
                 },
             },
             call);
  CompareFlashWrites(platform.Store().FlashWrites() - flashWritesBefore, expected, findings);
  // A boot and an SMI took the snapshot after the driver's calls, and
  // nothing has changed the store since.
  if (!afterTaken) SnapshotVariables(platform.Store(), after_);
  afterHeld_ = true;
  CompareWorld(platform, after_, expected.after, findings);

  if (findings.empty()) return std::nullopt;
  std::string text;
  for (const std::string& finding : findings) text += (text.empty() ? "" : "\n") + finding;
  return text;
}

}  // namespace tessaloran::lockstep
