#!/usr/bin/env python3
"""Counts the Wine server requests of a program's first thread, from one log file.

Usage: server_requests.py LOG                  requests by name
       server_requests.py LOG START END        requests by the program's own call that led
                                               to them (START and END: its image's address
                                               range in hexadecimal, 400000 410000 for the
                                               32-bit stub, 140000000 140010000 for 64-bit)

LOG holds the server's trace (`wineserver -p -d1 2>>LOG`) and, for the second form, the
program's relay trace too (`WINEDEBUG=+relay wine PROGRAM 2>>LOG`): both appended to the one
file. A thread waits for the reply to each request, so a request's line always follows the
relay line of the call that made it. A request is the line `0024: name( ...`; its reply, the
line `0024: name() = ...`, is not counted. The thread counted is the one that starts the
first process of the log (start the server, then clear the log, before the run).
"""
import collections
import re
import sys

REQUEST = re.compile(r"^([0-9a-f]{4}): ([a-z_0-9]+)\( ")
CALL = re.compile(r"^([0-9a-f]{4}):Call (\S+?)\(.*\) ret=([0-9a-f]+)$")
RETURN = re.compile(r"^([0-9a-f]{4}):Ret  (\S+?)\(.*ret=([0-9a-f]+)$")


def main(log, image=None):
    thread = None
    calls = []   # the program's own calls now under way, outermost first
    counts = collections.Counter()
    for line in open(log, errors="replace"):
        request = REQUEST.match(line)
        if request:
            if thread is None and request.group(2) == "init_first_thread":
                thread = request.group(1)
            if request.group(1) == thread:
                if image is None:
                    counts[request.group(2)] += 1
                else:
                    counts[" > ".join(calls) or "(before or between its calls)"] += 1
            continue
        if image is None or thread is None or not line.startswith(thread + ":"):
            continue
        call = CALL.match(line) or RETURN.match(line)
        if call is None or not image[0] <= int(call.group(3), 16) < image[1]:
            continue
        if line[5:9] == "Call":
            calls.append(call.group(2))
        elif calls and calls[-1] == call.group(2):
            calls.pop()
    if thread is None:
        sys.exit(f"{log}: no thread starts a process here (no init_first_thread request)")
    print(f"thread {thread}: {sum(counts.values())} requests")
    for key, count in counts.most_common():
        print(f"{count:7}  {key}")


if __name__ == "__main__":
    if len(sys.argv) not in (2, 4):
        sys.exit(__doc__)
    main(sys.argv[1], (int(sys.argv[2], 16), int(sys.argv[3], 16)) if len(sys.argv) == 4 else None)
