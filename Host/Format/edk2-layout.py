#!/usr/bin/env python3
"""The part of the firmware sources' EDK II layout that uncrustify cannot make.

Reads a C or C++ source that uncrustify has laid out (Host/Format/
uncrustify.cfg) on standard input, or the files named, and writes it back
with:

  - the arguments of a call that ends its line with '(' two columns in from
    the start of the called function's name, one a line as written, and the
    closing parenthesis in their column;
  - each parameter list whose parameters all carry IN or OUT laid out in
    four columns: the modifiers, the type, the name, OPTIONAL;
  - the return type of a function pointer typedef in the typedef's column.

Each rule only moves text sideways: lines, tokens and their order stay as
they are, and a line it cannot read is left alone. Its own output is a fixed
point, and so is uncrustify's output of it, so that format, then
format-check, is stable.

  edk2-layout.py < IN > OUT
  edk2-layout.py FILE...        rewrites the files in place
"""

import re
import sys

IDENTIFIER_END = re.compile(r"([A-Za-z_]\w*)\s*\($")
CONTROL_WORDS = {"if", "while", "for", "switch", "return", "do", "else", "case"}

PARAMETER = re.compile(
    r"^\s*(?P<modifiers>(?:(?:IN|OUT)\s+)+)"
    r"(?P<type>.*?\S)\s+"
    r"(?P<name>\**[A-Za-z_]\w*(?:\s*\[[^\]]*\])*)"
    r"(?:\s+(?P<optional>OPTIONAL))?"
    r"\s*(?P<comma>,?)\s*$"
)


class Scanner:
    """Walks the lines of a source, telling code from comments and strings.

    For each line it gives the line's code with every comment and literal
    blanked out (same length, so columns stay true), and whether the line
    starts inside a block comment.
    """

    def __init__(self):
        self.in_block_comment = False

    def code_of(self, line):
        started_in_comment = self.in_block_comment
        out = []
        i = 0
        n = len(line)
        while i < n:
            if self.in_block_comment:
                end = line.find("*/", i)
                if end < 0:
                    out.append(" " * (n - i))
                    i = n
                else:
                    out.append(" " * (end + 2 - i))
                    i = end + 2
                    self.in_block_comment = False
                continue
            c = line[i]
            if line.startswith("//", i):
                out.append(" " * (n - i))
                break
            if line.startswith("/*", i):
                self.in_block_comment = True
                out.append("  ")
                i += 2
                continue
            if c in "\"'":
                j = i + 1
                while j < n and line[j] != c:
                    j += 2 if line[j] == "\\" else 1
                j = min(j + 1, n)
                out.append(c + " " * (j - i - 2) + (c if j - i >= 2 else ""))
                i = j
                continue
            out.append(c)
            i += 1
        return "".join(out)[:n], started_in_comment


def indent_of(line):
    return len(line) - len(line.lstrip(" "))


def reindent(line, column):
    if not line.strip():
        return line
    return " " * column + line.lstrip(" ")


def analyse(lines):
    """Code text of each line, and whether each line is code the rules may touch."""
    scanner = Scanner()
    codes = []
    touchable = []
    for line in lines:
        code, in_comment = scanner.code_of(line)
        codes.append(code)
        touchable.append(not in_comment and not line.lstrip().startswith("#"))
    return codes, touchable


def matching_close(codes, start):
    """Line index and depth profile of the parenthesis opened at the end of codes[start].

    Returns (end_line, depths) where depths[k] is the parenthesis depth, relative
    to that opening, at the start of line start + 1 + k; or None when it never closes.
    """
    depth = 1
    depths = []
    for index in range(start + 1, len(codes)):
        depths.append(depth)
        for c in codes[index]:
            if c == "(":
                depth += 1
            elif c == ")":
                depth -= 1
                if depth == 0:
                    return index, depths
    return None


def align_call_arguments(lines):
    """Arguments two columns in from the called name, the closing parenthesis with them."""
    codes, touchable = analyse(lines)
    for start in range(len(lines)):
        if not touchable[start]:
            continue
        code = codes[start].rstrip()
        if not code.endswith("("):
            continue
        if code.endswith(")("):
            column = indent_of(lines[start]) + 2
        else:
            match = IDENTIFIER_END.search(code)
            if match is None or match.group(1) in CONTROL_WORDS:
                continue
            column = match.start(1) + 2
        closing = matching_close(codes, start)
        if closing is None:
            continue
        end, depths = closing
        shift = 0
        for offset, index in enumerate(range(start + 1, end + 1)):
            line = lines[index]
            if not line.strip() or not touchable[index]:
                continue
            if depths[offset] == 1:
                shift = column - indent_of(line)
            new_indent = max(indent_of(line) + shift, 0) if depths[offset] > 1 else column
            if new_indent != indent_of(line):
                lines[index] = reindent(line, new_indent)
                codes[index] = reindent(codes[index], new_indent)
    return lines


def align_parameter_lists(lines):
    """IN/OUT modifiers, types, names and OPTIONAL, each in a column of its own."""
    codes, touchable = analyse(lines)
    index = 0
    while index < len(lines):
        code = codes[index].rstrip()
        if not touchable[index] or not code.endswith("(") or code.lstrip() == "(":
            index += 1
            continue
        closing = matching_close(codes, index)
        if closing is None:
            index += 1
            continue
        end, _ = closing
        body = list(range(index + 1, end))
        if lines[end].strip() not in (")", ");") or not body:
            index += 1
            continue
        parameters = [PARAMETER.match(lines[i]) for i in body]
        if not all(parameters) or any(not touchable[i] for i in body):
            index += 1
            continue
        column = indent_of(lines[end])
        modifiers = [" ".join(p.group("modifiers").split()) for p in parameters]
        types = [" ".join(p.group("type").split()) for p in parameters]
        names = [p.group("name").replace(" ", "") for p in parameters]
        modifier_width = max(len(m) for m in modifiers) + 1
        type_width = max(len(t) for t in types) + 2
        name_width = max(len(n) for n in names) + 2
        for i, p, m, t, n in zip(body, parameters, modifiers, types, names):
            text = " " * column + m.ljust(modifier_width) + t.ljust(type_width)
            if p.group("optional"):
                text += n.ljust(name_width) + "OPTIONAL"
            else:
                text += n
            lines[i] = text + p.group("comma") + "\n"
        index = end + 1
    return lines


def split_row_line(code, text):
    """A table line's fields, each with its comma, and what closes its row.

    Fields are cut at the commas of the line's own level (the level of its
    first comma that does not end the line); a closing brace that falls
    below that level, and what follows it, is the closer.
    """
    depth = 0
    depth_at = []
    for c in code:
        if c in "({":
            depth += 1
        elif c in ")}":
            depth -= 1
        depth_at.append(depth)
    body = code.rstrip()
    if len(text.rstrip()) != len(body):
        return None  # a comment ends the line: left as written
    commas = [i for i, c in enumerate(body) if c == "," and i != len(body) - 1]
    if not commas:
        return None
    level = min(depth_at[i] for i in commas)
    fields = []
    start = 0
    for i in commas:
        if depth_at[i] == level:
            fields.append(text[start : i + 1].strip())
            start = i + 1
    closer = ""
    for i in range(start, len(body)):
        if body[i] in ")}" and depth_at[i] < level:
            closer = text[i : len(body)].strip()
            fields.append(text[start:i].strip())
            break
    else:
        fields.append(text[start : len(body)].strip())
    if len(fields) < 2 or not all(fields):
        return None
    return fields, closer


def align_tables(lines):
    """The fields of a table's lines in columns.

    A table is a braced initialiser list opened by a line ending in `= {`.
    Where its items are braced rows, the first lines of the rows align with
    each other, so do their second lines, and so on: each field padded to
    the widest of its column, one space after it; in a table of one-line
    rows, the closing braces in a column one space after the widest last
    field. Where its items are plain values,
    several a line, the lines' values align the same way.
    """
    codes, touchable = analyse(lines)
    index = 0
    while index < len(lines):
        if not (touchable[index] and codes[index].rstrip().endswith("= {")):
            index += 1
            continue
        depth = 1
        classes = {}
        row_line = None
        table_end = None
        for i in range(index + 1, len(lines)):
            code = codes[i]
            stripped = code.strip()
            if depth == 1 and stripped.startswith("{"):
                row_line = 0
            elif depth == 1:
                row_line = None
            if depth == 1 or row_line is not None:
                split = split_row_line(code, lines[i]) if touchable[i] and stripped else None
                if split is not None:
                    role = "item" if row_line is None else row_line
                    classes.setdefault((indent_of(lines[i]), role), []).append((i, split))
            for c in code:
                if c in "({":
                    depth += 1
                elif c in ")}":
                    depth -= 1
            if depth <= 0:
                table_end = i
                break
            if row_line is not None:
                row_line = row_line + 1 if depth > 1 else None
        if table_end is None:
            break
        for (column, role), members in classes.items():
            widths = {}
            for _, (fields, _) in members:
                for k, field in enumerate(fields):
                    widths[k] = max(widths.get(k, 0), len(field))
            # Closing braces form a column of their own only in a table of
            # one-line rows with as many fields each.
            uniform = role == 0 and len({(len(fields), bool(closer)) for _, (fields, closer) in members}) == 1
            for i, (fields, closer) in members:
                text = " " * column
                for k, field in enumerate(fields):
                    last = k == len(fields) - 1
                    if last and not (closer and uniform):
                        text += field + (" " if closer else "")
                    else:
                        text += field.ljust(widths[k]) + " "
                text += closer
                ending = lines[i][len(lines[i].rstrip("\r\n")) :]
                lines[i] = text.rstrip() + ending
        index = table_end + 1
    return lines


def align_typedef_return_types(lines):
    """`typedef`, the return type and `(EFIAPI *NAME)(` of a function pointer in one column."""
    codes, touchable = analyse(lines)
    for index in range(len(lines) - 2):
        if touchable[index] and codes[index].strip() == "typedef" and codes[index + 2].lstrip().startswith("("):
            column = indent_of(lines[index])
            lines[index + 1] = reindent(lines[index + 1], column)
            lines[index + 2] = reindent(lines[index + 2], column)
    return lines


def lay_out(text):
    # Lines split at LF only: a form feed or other separator stays inside its line.
    lines = re.findall(r"[^\n]*\n|[^\n]+$", text)
    lines = align_typedef_return_types(lines)
    lines = align_call_arguments(lines)
    lines = align_parameter_lists(lines)
    lines = align_tables(lines)
    return "".join(lines)


def main(arguments):
    if not arguments:
        sys.stdout.write(lay_out(sys.stdin.read()))
        return 0
    for path in arguments:
        with open(path, encoding="utf-8", newline="") as source:
            text = source.read()
        laid_out = lay_out(text)
        if laid_out != text:
            with open(path, "w", encoding="utf-8", newline="") as source:
                source.write(laid_out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
