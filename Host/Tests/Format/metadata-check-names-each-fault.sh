#!/usr/bin/env bash
# The metadata check names each fault of a badly laid out .inf by line and
# rule; --fix mends those it can (tabs, trailing white space, the [Defines]
# column, a header or statement out of its column, the end of the file),
# leaves the rest to report, and a second --fix changes nothing. The
# package's own files are the clean case: make format-check runs on them.
#   metadata-check-names-each-fault.sh WORK-DIR
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
check=$here/../../Format/check-metadata.py
work=$1
rm -rf "$work" && mkdir -p "$work" || exit 1
cp "$here/Fixtures/BadLayout.inf" "$work/BadLayout.inf"
cd "$work" || exit 1

expect() { # WHAT EXPECTED-STATUS EXPECTED-OUTPUT COMMAND...
  local what=$1 want_status=$2 want=$3
  shift 3
  local got status
  got=$("$@" 2>&1)
  status=$?
  if [ $status -ne "$want_status" ] || [ "$got" != "$want" ]; then
    echo "$what: exit $status (expected $want_status), output:"
    echo "$got"
    echo "expected:"
    echo "$want"
    exit 1
  fi
}

unfixable="BadLayout.inf:14: indent: indented by an odd number of spaces
BadLayout.inf:22: section: malformed section header"

expect "check" 1 "BadLayout.inf:8: defines: '=' out of the column of the section's others, or not one space before its value
BadLayout.inf:9: tab: tab character
BadLayout.inf:9: trailing: white space at the end of the line
BadLayout.inf:10: defines: '=' out of the column of the section's others, or not one space before its value
BadLayout.inf:12: section: section header not in column 1
BadLayout.inf:13: indent: statement of [Sources] not indented
$unfixable
BadLayout.inf:24: end-of-file: the file must end with one line ending" python3 "$check" BadLayout.inf

expect "--fix" 1 "$unfixable" python3 "$check" --fix BadLayout.inf
cp BadLayout.inf Fixed.inf
expect "second --fix" 1 "${unfixable//BadLayout/Fixed}" python3 "$check" --fix Fixed.inf
cmp -s BadLayout.inf Fixed.inf || { echo "a second --fix changed the file:"; diff -u BadLayout.inf Fixed.inf; exit 1; }

expected_defines="  INF_VERSION    = 0x00010005
  BASE_NAME      = BadLayout
  MODULE_TYPE    = BASE
  LIBRARY_CLASS  = BadLayout"
got_defines=$(sed -n '7,10p' BadLayout.inf)
[ "$got_defines" = "$expected_defines" ] || { echo "[Defines] after --fix:"; echo "$got_defines"; exit 1; }
[ "$(tail -c 3 BadLayout.inf | od -An -c | tr -d ' ')" = 'ib\n' ] || {
  echo "the file does not end in its last line's one line ending:"
  tail -c 20 BadLayout.inf | od -c
  exit 1
}

printf '[Defines]\n  BASE_NAME = NoHeader\n' >NoHeader.inf
printf '## @file\n##\n\n[Defines]\r\n  BASE_NAME = Crlf\r\n' >Crlf.inf
expect "no header" 1 "NoHeader.inf:1: header: the file does not open with a '## @file' comment block" python3 "$check" NoHeader.inf
expect "CRLF" 1 "Crlf.inf:4: ascii: carriage return: lines end in LF alone" python3 "$check" Crlf.inf
expect "CRLF fixed" 0 "" python3 "$check" --fix Crlf.inf
