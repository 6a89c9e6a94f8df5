#!/usr/bin/env bash
# The C caller in Docs/Callers.md (the ```c block of "A caller in C")
# compiles and links, warnings as errors, as the guide says to build it. It
# is never run: its OUT to port 0xB2 belongs in a guest or on the board.
#
#   callers-c-example-compiles.sh WORKDIR
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
work="${1:?usage: callers-c-example-compiles.sh WORKDIR}"
rm -rf "$work" && mkdir -p "$work"

awk '/^### A caller in C$/ { section = 1 } section && /^```c$/ { inside = 1; next }
     inside && /^```$/ { exit } inside { print }' "$root/Docs/Callers.md" >"$work/smi-query.c"
if [ ! -s "$work/smi-query.c" ]; then
  echo "FAILED: no \`\`\`c block under '### A caller in C' in Docs/Callers.md" >&2
  exit 1
fi
cc -O2 -Wall -Wextra -Werror -static -o "$work/smi-query" "$work/smi-query.c"
# The sequence the guide explains: the OUT, then the jump that ends the block.
disassembly=$(objdump -d --no-show-raw-insn "$work/smi-query")
after_out=$(grep -A1 -E '\sout\s+%al,\$0xb2' <<<"$disassembly")
grep -q -E '\sjmp\s' <<<"$after_out"
echo "ok: Docs/Callers.md's C caller compiles ($(wc -l <"$work/smi-query.c") lines); its out is followed by the jump"
