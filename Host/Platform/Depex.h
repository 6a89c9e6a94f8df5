// Dependency expressions of SMM drivers: the compile that the EDK II build
// makes of a module's [Depex] (and those of its library instances) into the
// opcodes of its SMM depex section, and the evaluation that PiSmmCore's
// dispatcher makes of those opcodes against the protocol databases.
//
// Compile, as the build's depex generator does for a DXE-phase module:
// NOT binds tighter than AND and OR, which bind equally and group to the
// right ("A AND B OR C" is A AND (B OR C)); BEFORE, AFTER and SOR must come
// first, and BEFORE or AFTER must stand alone with one GUID; an expression of
// only AND (or only OR) loses repeated operands, as the build's optimiser
// does, so the section holds the same bytes a real build writes.
//
// Evaluate, as SmmIsSchedulable does: PUSH is TRUE when the protocol is in
// the SMM database or, failing that, in the boot services database; a PUSH
// once found TRUE stays TRUE for later evaluations of the same section (the
// core rewrites it in place); a malformed section or an unknown opcode is
// FALSE. SOR has no meaning for SMM drivers: upstream's SMM dispatcher does
// not know the opcode, so an SOR section never holds. BEFORE and AFTER are
// not evaluated; the dispatcher schedules such a driver around the one it
// names.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "EdkInterfaces.h"

namespace tessaloran {

enum DepexOpcode : uint8_t {
  kDepexBefore = 0x00,
  kDepexAfter = 0x01,
  kDepexPush = 0x02,
  kDepexAnd = 0x03,
  kDepexOr = 0x04,
  kDepexNot = 0x05,
  kDepexTrue = 0x06,
  kDepexFalse = 0x07,
  kDepexEnd = 0x08,
  kDepexSor = 0x09,
  // What the SMM core writes over a PUSH it has found TRUE.
  kDepexReplaceTrue = 0xFF,
};

class DepexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A GUID C name to its value; nullopt for a name no package declares.
using GuidResolver = std::function<std::optional<EFI_GUID>(std::string_view name)>;

// Joins the module's expression and its library instances' as the build
// does: "(module) AND (library) AND ...", stopping after one that holds
// BEFORE or AFTER. Empty parts are left out.
std::string CombineDepex(const std::vector<std::string>& parts);

// The depex section for an expression; throws DepexError naming what is
// wrong (an unknown name, a misplaced operator, unbalanced parentheses).
std::vector<uint8_t> CompileDepex(std::string_view expression, const GuidResolver& resolve);

// What the dispatcher reads from the first opcode before it evaluates.
struct DepexOrdering {
  bool before = false;
  bool after = false;
  EFI_GUID file{};  // the driver named by BEFORE or AFTER
};
DepexOrdering ReadDepexOrdering(const std::vector<uint8_t>& depex);

// SmmIsSchedulable for a section without BEFORE or AFTER. Rewrites each PUSH
// found TRUE in `depex`, as the SMM core does.
bool DepexHolds(std::vector<uint8_t>& depex, const std::function<bool(const EFI_GUID&)>& installed);

// The GUIDs the section pushes and `installed` does not hold, in section
// order: what a driver whose depex never held was waiting for.
std::vector<EFI_GUID> DepexMissing(const std::vector<uint8_t>& depex,
                                   const std::function<bool(const EFI_GUID&)>& installed);

}  // namespace tessaloran
