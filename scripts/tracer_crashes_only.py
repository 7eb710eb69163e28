#!/usr/bin/env python3
"""Reads a CTest JUnit report and says whether every failed test failed only because
LeakSanitizer's own stop-the-world tracer crashed at exit (its "Tracer caught signal" line,
then "LeakSanitizer has encountered a fatal error"). That crash is a fault of the runtime, seen
now and then on loaded machines, not a report about the program: such tests are worth running
again. Any other failure, and any sanitizer report, is not.

Exit status: 0 when there are failed tests and all of them are tracer crashes (their names are
printed, one a line); 1 otherwise.
"""
import sys
import xml.etree.ElementTree as ElementTree

TRACER = "Tracer caught signal"
FATAL = "LeakSanitizer has encountered a fatal error"
REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "[  FAILED  ]")


def tracer_crash_only(output: str) -> bool:
    return TRACER in output and FATAL in output and not any(report in output for report in REPORTS)


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: tracer_crashes_only.py REPORT.xml", file=sys.stderr)
        return 2
    failed = []
    for case in ElementTree.parse(sys.argv[1]).getroot().iter("testcase"):
        if case.get("status") in ("fail", "failed") or case.find("failure") is not None:
            output = "".join(part.text or "" for part in case.iter("system-out"))
            failed.append((case.get("name", ""), output))
    if not failed or not all(tracer_crash_only(output) for _, output in failed):
        return 1
    for name, _ in failed:
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
