#!/usr/bin/python3
"""Runs `tablora-cli import` and the reference peer (openpyxl + python-docx) on the workload sets in
one run, and prints wall time and peak memory of both with their ratios. Each document is checked
with docx_check.py against the set's expectation.

Usage: compare_peer.py --cli build/bin/tablora-cli [--shared ../shared] [--data /tmp/perf-data]
                       [--sets many-small,medium,large,wide-format] [--formats paste,comma]
                       [--no-peer] [--no-check]
"""
import argparse
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run_measured(cmd):
    """Runs cmd; returns (exit code, wall seconds, peak RSS in MiB) of that child alone."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.stderr.write(f"  {' '.join(cmd[:3])} ... exited {code}\n{err[-2000:]}\n")
    return code, wall, usage.ru_maxrss / 1024.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--shared", default=os.path.join(HERE, "..", "..", "shared"))
    ap.add_argument("--data", default="/tmp/perf-data")
    ap.add_argument("--sets", default="many-small,medium,large,wide-format")
    ap.add_argument("--formats", default="paste,comma")
    ap.add_argument("--out", default="/tmp/tablora-bench-out")
    ap.add_argument("--no-peer", action="store_true")
    ap.add_argument("--no-check", action="store_true")
    args = ap.parse_args()

    bench = os.path.join(os.path.abspath(args.shared), "bench")
    sets = args.sets.split(",")
    subprocess.run(["/usr/bin/python3", os.path.join(bench, "workloads.py"), "--out", args.data, "--sets",
                    ",".join(sets)], check=True, stdout=subprocess.DEVNULL)
    os.makedirs(args.out, exist_ok=True)
    rows = []
    failed = False
    for name in sets:
        folder = os.path.join(args.data, name)
        with open(os.path.join(folder, "files.txt")) as f:
            paths = [line.strip() for line in f if line.strip()]
        for fmt in args.formats.split(","):
            extra = ["--separator", " | "] if fmt == "custom" else []
            ours = os.path.join(args.out, f"{name}-{fmt}-tablora.docx")
            code, wall, rss = run_measured([args.cli, "import", "--format", fmt, *extra, "-o", ours, *paths])
            check = "-"
            if not args.no_check:
                expect = os.path.join(folder, f"expect-{fmt}.json")
                r = subprocess.run(["/usr/bin/python3", os.path.join(bench, "docx_check.py"), ours, "--expect",
                                    expect, "--quiet"], capture_output=True, text=True)
                check = "PASS" if r.returncode == 0 else "FAIL"
                if r.returncode != 0:
                    failed = True
                    sys.stderr.write(r.stdout[-3000:])
            peer = (None, None)
            if not args.no_peer:
                theirs = os.path.join(args.out, f"{name}-{fmt}-peer.docx")
                _, pwall, prss = run_measured(["/usr/bin/python3", os.path.join(bench, "peer_openpyxl_docx.py"),
                                               "import", "--format", fmt, *extra, "-o", theirs, *paths])
                peer = (pwall, prss)
            rows.append((name, fmt, code, wall, rss, peer, check))
            failed = failed or code != 0

    print(f"{'set':<12} {'format':<7} {'tablora s':>10} {'MiB':>8} {'peer s':>9} {'MiB':>8} "
          f"{'speed-up':>9} {'memory':>8}  check")
    for name, fmt, code, wall, rss, (pwall, prss), check in rows:
        if pwall is None:
            print(f"{name:<12} {fmt:<7} {wall:>10.2f} {rss:>8.1f} {'-':>9} {'-':>8} {'-':>9} {'-':>8}  {check}")
        else:
            print(f"{name:<12} {fmt:<7} {wall:>10.2f} {rss:>8.1f} {pwall:>9.2f} {prss:>8.1f} "
                  f"{pwall / wall:>8.1f}x {rss / prss:>8.3f}  {check}")
    json.dump([dict(set=r[0], format=r[1], exit=r[2], wall=r[3], rss_mib=r[4], peer_wall=r[5][0],
                    peer_rss_mib=r[5][1], check=r[6]) for r in rows],
              open(os.path.join(args.out, "results.json"), "w"), indent=1)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
