#!/usr/bin/env bash
# Every transcript in README.md (a ```console block) replays as shown: each
# `$ ` line, with the `> ` lines that continue it, runs in bash, and what it
# prints on standard output and standard error, in the order printed, must
# be the lines that follow it up to the next command.
#
# Each block runs in a scratch directory of its own, where `build/` is the
# build under test and `Host/` this tree's (for its scripts: a transcript
# writes only into the scratch directory); its commands share that
# directory, so a file one writes is there for the next. The run time in a tessaloran-soak summary
# (`seconds S steps/s R`) is the machine's, and is not compared.
#
#   readme-transcripts-replay.sh BUILD_DIR
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
readme=$root/README.md
build=$(cd "${1:?usage: readme-transcripts-replay.sh BUILD_DIR}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tessaloran-readme-XXXXXX")
trap 'rm -rf "$work"' EXIT

# What may differ from one run to the next.
steady() { sed -E 's/seconds [0-9.]+ steps\/s [0-9]+/seconds S steps\/s R/'; }

commands=0
failed=0
block=0
command=
command_line=0
expected=
in_block=0
continuing=0

# Runs the command gathered so far and compares what it prints.
replay() {
  [[ -n $command ]] || return 0
  commands=$((commands + 1))
  local actual
  actual=$(cd "$work/block-$block" && timeout 120 bash -c "$command" 2>&1 </dev/null || true)
  if [[ "$(steady <<<"$actual")" != "$(steady <<<"$expected")" ]]; then
    echo "readme-transcripts: README.md:$command_line: the output differs from the transcript" >&2
    echo "  \$ ${command//$'\n'/$'\n'  > }" >&2
    diff -u --label README.md --label "as run" <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
    failed=1
  fi
  command=
  expected=
}

line_number=0
while IFS= read -r line || [[ -n $line ]]; do
  line_number=$((line_number + 1))
  if [[ $in_block -eq 0 ]]; then
    if [[ $line == '```console' ]]; then
      in_block=1
      block=$((block + 1))
      mkdir -p "$work/block-$block"
      ln -s "$build" "$work/block-$block/build"
      ln -s "$root/Host" "$work/block-$block/Host"
    fi
    continue
  fi
  if [[ $line == '```' ]]; then
    replay
    in_block=0
  elif [[ $line == '$ '* ]]; then
    replay
    command=${line#'$ '}
    command_line=$line_number
    continuing=1
  elif [[ $continuing -eq 1 && $line == '>' ]]; then
    command+=$'\n'
  elif [[ $continuing -eq 1 && $line == '> '* ]]; then
    command+=$'\n'${line#'> '}
  else
    continuing=0
    if [[ -z $command ]]; then
      echo "readme-transcripts: README.md:$line_number: output before any command in a console block" >&2
      failed=1
    fi
    expected+=${expected:+$'\n'}$line
  fi
done <"$readme"

if [[ $in_block -eq 1 ]]; then
  echo "readme-transcripts: README.md: a console block is not closed" >&2
  failed=1
fi
if [[ $commands -eq 0 ]]; then
  echo "readme-transcripts: README.md holds no console transcript" >&2
  failed=1
fi
[[ $failed -eq 0 ]] && echo "readme-transcripts: $commands commands in $block transcripts replay as shown"
exit $failed
