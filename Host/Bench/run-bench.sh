#!/usr/bin/env bash
# make bench: the cost of one SMI for each bench case, through the platform's
# dispatcher and an in-memory variable store.
#   1. Wall-clock time per SMI (Google Benchmark, tessaloran-bench); it
#      depends on the machine and its load, and nothing checks it.
#   2. Instructions per SMI under callgrind, which do not: the driver's own,
#      the dispatcher's, and the total with the variable service and the
#      rest of the simulator. The table is printed with its change from
#      Host/Bench/smi-cost.md. The file keeps the counts a run reproduces
#      exactly (the driver's and the dispatcher's, the variable traffic), not
#      the total, which moves a little from run to run. With BENCH_UPDATE=1 a
#      run whose counts moved writes them there, followed by that change, to
#      commit with the change that moved them; otherwise the work tree is
#      left as it was.
# Fails when a case's variable traffic is above the least its behaviour needs.
#
#   Host/Bench/run-bench.sh [build-dir]      (default: build)
#   BENCH_ARGS="--benchmark_min_time=0.1"   passed to tessaloran-bench
#   BENCH_UPDATE=1                          write moved counts into the table
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
table=Host/Bench/smi-cost.md
read -r -a bench_args <<<"${BENCH_ARGS:-}"

for tool in tessaloran-bench tessaloran-smi-cost; do
  if [[ ! -x $build/bin/$tool ]]; then
    echo "run-bench.sh: $build/bin/$tool is not built; run 'make build'" >&2
    exit 2
  fi
done

echo "== Time per SMI (Google Benchmark; machine- and load-dependent) =="
"$build/bin/tessaloran-bench" "${bench_args[@]}"
echo

cd "$root"
dumps=$(mktemp -d "${TMPDIR:-/tmp}/tessaloran-bench-XXXXXX")
trap 'rm -rf "$dumps"' EXIT
command=(valgrind --tool=callgrind --collect-atstart=no "--callgrind-out-file=$dumps/callgrind.out"
         "$build/bin/tessaloran-smi-cost" run)
if ! "${command[@]}" >"$dumps/log" 2>&1; then
  cat "$dumps/log" >&2
  echo "run-bench.sh: the callgrind run failed" >&2
  exit 1
fi

compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
preamble="# Instructions per SMI

Written by \`make bench BENCH_UPDATE=1\` (Host/Bench/run-bench.sh); each
\`make bench\` prints its change from this file, and with BENCH_UPDATE=1 a run
that moves a count replaces it, with that change in the second table, so
commit it with the change that moved it. Only counts that every run of the
same build reproduces are kept: the total of each SMI, which also counts the
simulated platform's own code and moves a little from run to run, is printed
by \`make bench\` but not kept here. Counted by
$(valgrind --version) (\`--tool=callgrind --collect-atstart=no\`, collection
toggled around one SMI of each case after one unmeasured round), on the
$build_type host build by $("$compiler" --version | head -n 1).

The SMI runs from the caller's write to the APM control port (or its
Communicate call, for a communication buffer) until control comes back; the
caller's loading of registers or buffer before it and its reading of the
answer after it are not counted. Unless the state says otherwise, the call
comes by the register convention to the dispatcher's own root handler, as on
a board without a software SMI dispatcher (OVMF), on a platform of one CPU
whose save states keep no I/O record (as QEMU's do not).

Driver: instructions in the driver image (the module and the libraries linked
into it). Dispatcher: in the SMI function dispatcher module's image, likewise.
Gets and sets: the SmmGetVariable
and SmmSetVariable calls of the SMI; each row is the least that the behaviour
needs.

Every count kept here is exact: each run of the same build gives the same
figure, since the images take the same path every time and callgrind counts
instructions, not time. A count moves only with the code, the compiler or its
flags.

Goals: the driver at most 400 instructions for its heaviest write (0x87
release) and at most 20 for any call that changes nothing; the dispatcher at
most 150 by registers and 250 by communication buffer; Gets and Sets as they
are. All are met but the dispatcher's by registers on the root-handler
route, 187 for every function, which stops at the floor of the checks it
makes on this host: the APM port's three accesses, its command byte read in
this SMI and in the one its acknowledgement raises and the acknowledging
write (42: the host library instances' IoLib reaches the simulated port
through the CPU I/O services, 14 an access, where a firmware IoLib executes
one IN or OUT); the root handler around them in both SMIs with
ApmSmiSourceLib's check and acknowledgement (28); the calling CPU's call read,
served and answered in one frame (86: RBX, RAX, RCX and RDX read and RAX and
RBX written through EFI_SMM_CPU_PROTOCOL, about 10 each at the call, with
the signature and AL checks and the frame); the dispatch (25: the re-entry
guard, the lookup through the table's index, the same for every row, and the
handler's call); and the test that there is one CPU (6), whose I/O record
could name only itself and so is not read. With several CPUs every I/O
record is read, then, where none names the writer, every CPU's RBX (about
45 a CPU: 330 with 4 CPUs); where one does, only the writer's registers
(285 with 4 CPUs). Docs/Integration.md gives the driver's and the dispatcher's paths as
the GCC X64 RELEASE build compiles them; Host/Bench/real-firmware.md, what
the calls cost in OVMF under QEMU."
write=()
[[ ${BENCH_UPDATE:-0} == 1 ]] && write=(--write "$table")
"$build/bin/tessaloran-smi-cost" report --dumps "$dumps" --previous "$table" "${write[@]}" --preamble "$preamble"
