#!/usr/bin/env bash
# Runs the test suites under valgrind memcheck. (Filled in with the memory
# check work; until then it only says so.)
echo "valgrind pass: not set up yet"
