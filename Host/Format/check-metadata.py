#!/usr/bin/env python3
"""Layout of the package's EDK II metadata files: .inf, .dec, .dsc, .dsc.inc, .fdf.inc.

The rules the package's files follow, after the EDK II INF, DEC, DSC and FDF
specifications and the C coding standard's rules for text files:

  ascii         printable ASCII only, lines ending in LF alone
  tab           no tab characters (fixed: two columns a tab stop)
  trailing      no white space at the end of a line (fixed)
  end-of-file   one line ending at the end of the file, no empty lines before it (fixed)
  header        the file opens with a `## @file` comment block
  section       a section header, `[Name]` or `[Name.Arch, Other.Arch]`, starts in
                column 1 (fixed when it is indented)
  indent        inside a section, every statement is indented by a positive, even
                number of spaces (fixed when it starts in column 1: two spaces);
                a comment or a `!` directive may start in column 1.
                A .fdf.inc fragment has no section of its own (it goes inside the
                platform's [FV.*] section): its statements start at an even column
  defines       in [Defines], the `=` of every `NAME = Value` line in one column, with
                at least one space before it and one after it (fixed: the first
                line's column, or one past the longest name if that is further)

  check-metadata.py FILE...         reports each fault as FILE:LINE: rule: what; exit 1 if any
  check-metadata.py --fix FILE...   fixes what can be fixed, then reports what is left
"""

import re
import sys

# [Name], [Name.Arch.ModuleType], [Name.X64, Name.IA32], [UserExtensions.Vendor."Id"]
SECTION = re.compile(r'^\[\s*[A-Za-z][\w.$()"-]*(\s*,\s*[A-Za-z][\w.$()"-]*)*\s*\]\s*(#.*)?$')
DEFINE = re.compile(r"^(?P<indent>\s+)(?P<name>(?:DEFINE\s+)?[A-Za-z_][\w.]*)(?P<gap>\s*)=\s*(?P<value>.*)$")


def expand_tabs(line):
    return line.expandtabs(2)


def is_fragment_without_sections(path):
    return path.endswith(".fdf.inc")


def check_lines(path, lines, fix):
    """Faults of the file's lines as (line number, rule, text); lines fixed in place when asked."""
    faults = []
    section = None
    defines = []  # indexes of the NAME = Value lines of the current [Defines]

    def close_defines():
        # One column for every '=' of the section: the first line's, unless a
        # longer name needs it further right.
        if not defines:
            return
        matches = [DEFINE.match(lines[i]) for i in defines]
        first = matches[0]
        column = max(len(first.group("name")) + len(first.group("gap")),
                     max(len(m.group("name")) + 1 for m in matches))
        for i, match in zip(defines, matches):
            wanted = "%s%s= %s" % (match.group("indent"), match.group("name").ljust(column), match.group("value"))
            if lines[i] != wanted:
                if fix:
                    lines[i] = wanted
                else:
                    faults.append((i + 1, "defines", "'=' out of the column of the section's others, or not one space before its value"))
        defines.clear()

    for index, line in enumerate(lines):
        if "\t" in line:
            if fix:
                lines[index] = expand_tabs(line)
            else:
                faults.append((index + 1, "tab", "tab character"))
            line = expand_tabs(line)
        if line != line.rstrip():
            if fix:
                line = lines[index] = line.rstrip()
            else:
                faults.append((index + 1, "trailing", "white space at the end of the line"))
        if any(not (0x20 <= ord(c) <= 0x7E) for c in line):
            faults.append((index + 1, "ascii", "character outside printable ASCII"))

        stripped = line.strip()
        if not stripped:
            continue
        indent = len(line) - len(line.lstrip(" "))

        if stripped.startswith("["):
            close_defines()
            if not SECTION.match(stripped):
                faults.append((index + 1, "section", "malformed section header"))
            elif indent:
                if fix:
                    lines[index] = stripped
                else:
                    faults.append((index + 1, "section", "section header not in column 1"))
            section = stripped.split("#")[0].strip()[1:-1].strip()
            continue

        comment_or_directive = stripped.startswith("#") or stripped.startswith("!")
        if indent % 2:
            faults.append((index + 1, "indent", "indented by an odd number of spaces"))
        elif (section is not None and not is_fragment_without_sections(path)
              and indent == 0 and not comment_or_directive):
            if fix:
                line = lines[index] = "  " + line
            else:
                faults.append((index + 1, "indent", "statement of [%s] not indented" % section))

        if section is not None and section.split(".")[0].lower() == "defines" and not comment_or_directive:
            if DEFINE.match(line):
                defines.append(index)
            else:
                close_defines()
        elif comment_or_directive and indent == 0:
            close_defines()
    close_defines()
    return faults


def check_file(path, fix):
    with open(path, "rb") as source:
        data = source.read()
    faults = []
    if b"\r\n" in data:
        if not fix:
            line = data[: data.index(b"\r\n")].count(b"\n") + 1
            faults.append((line, "ascii", "carriage return: lines end in LF alone"))
        data_lf = data.replace(b"\r\n", b"\n")
    else:
        data_lf = data
    text = data_lf.decode("utf-8", errors="replace")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
        ended = True
    else:
        ended = False
    faults += check_lines(path, lines, fix)

    trailing_blank = 0
    while lines and not lines[-1].strip():
        lines.pop()
        trailing_blank += 1
    if trailing_blank or not ended:
        if not fix:
            faults.append((len(lines) + 1, "end-of-file", "the file must end with one line ending"))
    if not lines or not lines[0].startswith("## @file"):
        faults.append((1, "header", "the file does not open with a '## @file' comment block"))

    if fix:
        fixed = ("\n".join(lines) + "\n").encode("utf-8", errors="surrogateescape")
        if fixed != data or trailing_blank or not ended:
            with open(path, "wb") as target:
                target.write(fixed)
    return sorted(set(faults))


def main(arguments):
    fix = False
    if arguments and arguments[0] == "--fix":
        fix = True
        arguments = arguments[1:]
    if not arguments:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    failed = False
    for path in arguments:
        for line, rule, text in check_file(path, fix):
            print("%s:%d: %s: %s" % (path, line, rule, text))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
