#!/usr/bin/python3
"""Our PDF of an import against LibreOffice's PDF of our .docx of the same import, in one run.

For each workload set: `tablora-cli import -o SET.pdf` (wall time, peak memory) and
`tablora-cli import -o SET.docx` followed by LibreOffice converting that .docx to PDF (wall time of
the conversion alone); then the page count of both PDFs and their difference, and the ratio of the
times. LibreOffice needs about 20 s for wide-format here and more than ten minutes for medium.

With --fit-width, our PDF of each set with and without --fit-width instead (wall time, peak memory,
pages): what fitting wide tables to the page costs and saves; LibreOffice is left out.

Usage: pdf_vs_libreoffice.py --cli build/bin/tablora-cli [--shared ../shared] [--data /tmp/perf-data]
                             [--sets wide-format,many-small] [--out /tmp/tablora-pdf-bench] [--fit-width]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from compare_peer import run_measured as measured  # noqa: E402


def pages(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    m = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(m.group(1)) if m else -1


def set_paths(args, sets):
    """Makes the workload sets; yields each one's name and files."""
    bench = os.path.join(os.path.abspath(args.shared), "bench")
    subprocess.run(["/usr/bin/python3", os.path.join(bench, "workloads.py"), "--out", args.data, "--sets",
                    ",".join(sets)], check=True, stdout=subprocess.DEVNULL)
    os.makedirs(args.out, exist_ok=True)
    for name in sets:
        with open(os.path.join(args.data, name, "files.txt")) as f:
            yield name, [line.strip() for line in f if line.strip()]


def fitted_or_not(args):
    print(f"{'set':<12} {'s':>8} {'MiB':>6} {'pages':>6} | {'fitted s':>8} {'MiB':>6} {'pages':>6}")
    failed = False
    for name, paths in set_paths(args, args.sets.split(",")):
        row = []
        for options in ([], ["--fit-width"]):
            pdf = os.path.join(args.out, f"{name}{''.join(options)}.pdf")
            code, wall, rss = measured([args.cli, "import", *options, "-o", pdf, *paths])
            failed = failed or code != 0
            row.append(f"{wall:8.2f} {rss:6.0f} {pages(pdf) if code == 0 else -1:6d}")
        print(f"{name:<12} {row[0]} | {row[1]}")
    return 1 if failed else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--shared", default=os.path.join(HERE, "..", "..", "shared"))
    ap.add_argument("--data", default="/tmp/perf-data")
    ap.add_argument("--sets", default="wide-format,many-small")
    ap.add_argument("--out", default="/tmp/tablora-pdf-bench")
    ap.add_argument("--fit-width", action="store_true", help="ours with and without --fit-width, no LibreOffice")
    args = ap.parse_args()
    if args.fit_width:
        return fitted_or_not(args)

    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        sys.exit("LibreOffice (soffice) is not installed")
    print(f"{'set':<12} {'ours s':>8} {'MiB':>6} {'pages':>6} | {'LibreOffice s':>13} {'pages':>6} | "
          f"{'speed-up':>8} {'pages off':>9}")
    failed = False
    for name, paths in set_paths(args, args.sets.split(",")):
        ours = os.path.join(args.out, f"{name}.pdf")
        docx = os.path.join(args.out, f"{name}.docx")
        code, wall, rss = measured([args.cli, "import", "-o", ours, *paths])
        code2, _, _ = measured([args.cli, "import", "-o", docx, *paths])
        if code or code2:
            failed = True
            continue
        profile = tempfile.mkdtemp(prefix="tablora-lo-")
        lo_dir = os.path.join(args.out, "libreoffice")
        os.makedirs(lo_dir, exist_ok=True)
        lo_code, lo_wall, _ = measured([soffice, f"-env:UserInstallation=file://{profile}", "--headless",
                                        "--convert-to", "pdf", "--outdir", lo_dir, docx])
        shutil.rmtree(profile, ignore_errors=True)
        theirs = os.path.join(lo_dir, f"{name}.pdf")
        if lo_code or not os.path.exists(theirs):
            failed = True
            continue
        p_ours, p_theirs = pages(ours), pages(theirs)
        off = 100.0 * (p_ours - p_theirs) / p_theirs if p_theirs > 0 else float("nan")
        print(f"{name:<12} {wall:8.2f} {rss:6.0f} {p_ours:6d} | {lo_wall:13.2f} {p_theirs:6d} | "
              f"{lo_wall / wall:7.1f}x {off:+8.1f}%")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
