/*
 * Looks up the two variables in efivarfs, prints one line for each and turns what was found into
 * one exit status. RunRecord checks the directory, then calls ShowVariable twice, each time with
 * the lambda that formats that variable's line. It merges the two statuses at the end.
 */
#include "Commands.h"
#include "Efivarfs.h"
#include "ExitStatus.h"
#include "RecordText.h"

namespace tessaloran::os {
namespace {

// Prints one variable's line, or a line saying it is not there and an error
// line; returns the exit status it calls for.
template <typename Line>
int ShowVariable(const std::filesystem::path& root, const wchar_t* name, const EFI_GUID& guid, Line line,
                 std::ostream& out, std::ostream& err) {
  std::string text = VariableNameText(name);
  std::string file = EfivarfsFileName(text, guid);
  EfivarfsVariable variable = ReadEfivarfsVariable(root, file);
  if (variable.found == EfivarfsVariable::Found::kRead) {
    out << line(variable) << '\n';
    return kExitDone;
  }
  if (variable.found == EfivarfsVariable::Found::kMissing) {
    out << text << " Missing\n";
    return FailWith(
        out, err, kExitVariableMissing,
        "record: no " + file + " in " + root.string() + ": the variable is missing, or has no runtime access");
  }
  // Whatever is neither read nor missing ends here, with the reason in variable.error.
  out << text << " Unreadable\n";
  return FailWith(out, err, kExitVariableUnreadable, "record: " + variable.error);
}

}  // namespace

int RunRecord(const std::filesystem::path& root, bool showKey, std::ostream& out, std::ostream& err) {
  if (!EfivarfsPresent(root)) {
    return FailWith(out, err, kExitNoEfivarfs, "no efivarfs at " + root.string() + ": there is no such directory");
  }
  constexpr EFI_GUID kStatusGuid = SECURITY_STATUS_VARIABLE_GUID;
  constexpr EFI_GUID kRecordGuid = FP_CONFIG_VARIABLE_GUID;
  int status = ShowVariable(
      root, SECURITY_STATUS_VARIABLE_NAME, kStatusGuid,
      [](const EfivarfsVariable& variable) { return SecurityStatusLine(variable.attributes, variable.data); }, out,
      err);
  // Runs whatever the first variable gave, so a failure there does not hide this one.
  int recordStatus = ShowVariable(
      root, FP_CONFIG_VARIABLE_NAME, kRecordGuid,
      [showKey](const EfivarfsVariable& variable) { return RecordLine(variable.attributes, variable.data, showKey); },
      out, err);
  // An unreadable file outweighs a missing one: it needs someone to look.
  if (status == kExitDone || recordStatus == kExitVariableUnreadable) status = recordStatus;
  // If the first is missing and the record unreadable, the result is unreadable; if the first is
  // unreadable and the record missing, it stays unreadable.
  return status;
}

}  // namespace tessaloran::os
