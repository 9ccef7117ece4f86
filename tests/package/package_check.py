#!/usr/bin/env python3
"""Checks of the Debian package, as an installed system sees it.

    package_check.py make BINARY_DIR OUT VERSION   makes the package from the build (cpack) into
                                                   OUT and extracts it into OUT/root (dpkg-deb -x)
    package_check.py CHECK OUT VERSION [ARG]       one check of the extracted package (see CHECKS)

Exit status: 0 passed, 1 failed, 77 skipped (a tool the check needs is missing)."""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

APP_ID = "com.quenwick.Tablora"
PROGRAM_DIR = "usr/lib/tablora"
MIME_TYPES = [  # .xlsx .xlsm .xltx .xltm .xlsb .xls .ods .csv .tsv
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/vnd.ms-excel.sheet.macroEnabled.12",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template",
    "application/vnd.ms-excel.template.macroEnabled.12",
    "application/vnd.ms-excel.sheet.binary.macroEnabled.12",
    "application/vnd.ms-excel",
    "application/vnd.oasis.opendocument.spreadsheet",
    "text/csv",
    "text/tab-separated-values",
]
SKIP = 77
failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what)
    if not condition:
        failures.append(what)


def run(args, **kw):
    r = subprocess.run(args, capture_output=True, text=True, **kw)
    return r.returncode, r.stdout + r.stderr


def deb_path(out, version):
    return os.path.join(out, f"tablora_{version}_amd64.deb")


def make(binary_dir, out, version):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    code, text = run(["cpack", "-G", "DEB", "--config", os.path.join(binary_dir, "CPackConfig.cmake"), "-B", out])
    print(text)
    check(code == 0, "cpack makes the package")
    deb = deb_path(out, version)
    check(os.path.isfile(deb), f"the package is named {os.path.basename(deb)}")
    if failures:
        return
    code, text = run(["dpkg-deb", "-x", deb, os.path.join(out, "root")])
    check(code == 0, "dpkg-deb -x extracts it: " + text)


def program_help(root, program="tablora-cli"):
    code, text = run([os.path.join(root, "usr/bin", program), "--help"])
    if code != 0:
        raise SystemExit(f"{program} --help failed: " + text)
    return text


def options_in(text):
    text = text.replace("\u2010", "-").replace("\u2212", "-")
    return set(re.findall(r"(?<![\w-])(--?[A-Za-z][\w-]*)", text))


def layout(root, version, runtime_dir):
    lib = os.path.join(root, PROGRAM_DIR)
    for program in ("tablora", "tablora-cli"):
        link = os.path.join(root, "usr/bin", program)
        check(os.path.islink(link) and os.readlink(link) == f"../lib/tablora/{program}",
              f"/usr/bin/{program} is a relative link to /{PROGRAM_DIR}/{program}")
        real = os.path.join(lib, program)
        check(os.path.isfile(real) and os.access(real, os.X_OK), f"/{PROGRAM_DIR}/{program} is a program")
    # Everything the build keeps beside the program, other than the test programs, is installed
    # beside it too.
    for name in sorted(os.listdir(runtime_dir)):
        path = os.path.join(runtime_dir, name)
        if name.startswith(".") or (os.path.isfile(path) and open(path, "rb").read(4) == b"\x7fELF"):
            continue
        if os.path.isdir(path):
            for sub, _, files in os.walk(path):
                for f in files:
                    rel = os.path.relpath(os.path.join(sub, f), runtime_dir)
                    check(os.path.isfile(os.path.join(lib, rel)), f"/{PROGRAM_DIR}/{rel} is installed")
        else:
            check(os.path.isfile(os.path.join(lib, name)), f"/{PROGRAM_DIR}/{name} is installed")
    for path in (f"usr/share/applications/{APP_ID}.desktop", f"usr/share/metainfo/{APP_ID}.metainfo.xml",
                 "usr/share/man/man1/tablora.1.gz", "usr/share/man/man1/tablora-cli.1.gz",
                 "usr/share/bash-completion/completions/tablora-cli", "usr/share/doc/tablora/copyright",
                 "usr/share/doc/tablora/changelog.gz") + tuple(
                     f"usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in (32, 48, 128, 256)) + (
                         f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",):
        check(os.path.isfile(os.path.join(root, path)), f"/{path} is installed")
    for program in ("tablora", "tablora-cli"):
        code, text = run([os.path.join(root, "usr/bin", program), "--version"])
        check(code == 0 and text == f"{program} {version}\n", f"{program} --version says {version}: {text!r}")


def desktop(root, version):
    if not shutil.which("desktop-file-validate"):
        return SKIP
    entry = os.path.join(root, f"usr/share/applications/{APP_ID}.desktop")
    code, text = run(["desktop-file-validate", entry])
    check(code == 0 and not text.strip(), "desktop-file-validate passes: " + text)
    lines = dict(line.split("=", 1) for line in open(entry, encoding="utf-8").read().splitlines() if "=" in line)
    check(lines.get("Exec") == "tablora %F", "the entry starts tablora with the selected files")
    types = lines.get("MimeType", "").rstrip(";").split(";")
    for t in MIME_TYPES:
        check(t in types, f"the entry opens {t}")
    # The program names the same entry for its windows, so that the desktop shows them under its icon.
    program = open(os.path.join(root, PROGRAM_DIR, "tablora"), "rb").read()
    check(APP_ID.encode("utf-16-le") in program, f"the program's windows belong to {APP_ID}.desktop")
    icon = lines.get("Icon", "")
    check(os.path.isfile(os.path.join(root, f"usr/share/icons/hicolor/256x256/apps/{icon}.png")),
          f"the icon {icon} is in the hicolor theme")


def metainfo(root, version):
    if not shutil.which("appstreamcli"):
        return SKIP
    path = os.path.join(root, f"usr/share/metainfo/{APP_ID}.metainfo.xml")
    code, text = run(["appstreamcli", "validate", "--no-net", path])
    check(code == 0, "appstreamcli validate passes: " + text)
    xml = open(path, encoding="utf-8").read()
    check(f'<launchable type="desktop-id">{APP_ID}.desktop</launchable>' in xml,
          "the metadata launches the installed desktop entry")
    release = re.search(r'<release version="([^"]+)"', xml)
    check(release is not None and release.group(1) == version, f"the newest release listed is {version}")
    with gzip.open(os.path.join(root, "usr/share/doc/tablora/changelog.gz"), "rt", encoding="utf-8") as f:
        top = f.readline()
    check(top.startswith(f"tablora ({version}) "), f"the changelog's newest entry is {version}: {top!r}")


def cli_import(root, version, shared_dir):
    shared_dir = os.environ.get("TABLORA_SHARED_DIR") or shared_dir
    checker = os.path.join(shared_dir, "bench", "docx_check.py")
    if not os.path.isfile(checker):
        print(f"no {checker}: skipped")
        return SKIP
    with tempfile.TemporaryDirectory() as tmp:
        docx = os.path.join(tmp, "samples.docx")
        code, text = run([os.path.join(root, "usr/bin/tablora-cli"), "import", "-o", docx,
                          os.path.join(root, PROGRAM_DIR, "Samples")], cwd=tmp)
        check(code == 0 and "5 workbooks, 5 imported, 0 failed" in text,
              "the installed tablora-cli imports the bundled samples: " + text)
        if failures:
            return
        code, text = run(["/usr/bin/python3", checker, docx])
        print(text)
        check(code == 0 and "result=PASS" in text, "docx_check.py passes the document")


def lintian(out, version):
    if not shutil.which("lintian"):
        return SKIP
    code, text = run(["lintian", "--info", "--display-level", ">=info", deb_path(out, version)])
    print(text)
    errors = [line for line in text.splitlines() if line.startswith("E:")]
    check(not errors, "lintian reports no errors")


def manpage(root, version):
    if not shutil.which("man"):
        return SKIP
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="250")
    env.pop("MANPAGER", None)
    pages = {}
    for name in ("tablora", "tablora-cli"):
        code, text = run(["man", "--warnings", "--no-hyphenation", "--no-justification", "-l",
                          os.path.join(root, f"usr/share/man/man1/{name}.1.gz")], env=env)
        check(code == 0 and "warning" not in text.lower(), f"man renders {name}(1) without warnings")
        pages[name] = text
    # Every option and exit status that --help names is in the manual page.
    for name, page in pages.items():
        help_text = program_help(root, name)
        documented = options_in(page)
        for option in sorted(options_in(help_text)):
            check(option in documented, f"{name}(1) documents {option}")
        for fmt in re.findall(r"--format ([a-z]+)", help_text):
            check(re.search(rf"^\s+{fmt}\s", page, re.M) is not None, f"{name}(1) documents --format {fmt}")
        status = re.search(r"Exit status:(.*?)(?:\n\S[^\n]*:|\Z)", help_text, re.S)
        codes = re.findall(r"(?:^|[:;])\s*(\d+)\s", status.group(1)) if status else []
        check(bool(codes), f"{name} --help lists exit statuses: {codes}")
        section = page.split("EXIT STATUS", 1)[-1] if "EXIT STATUS" in page else ""
        section = re.split(r"\n[A-Z][A-Z ]+\n", section, maxsplit=1)[0]
        for c in codes:
            check(re.search(rf"^\s+{c}\s", section, re.M) is not None, f"{name}(1) documents exit status {c}")


def completion(root, version):
    script = os.path.abspath(os.path.join(root, "usr/share/bash-completion/completions/tablora-cli"))
    # As bash calls it, with bash-completion's helpers when they are installed.
    probe = r'''
[ -f /usr/share/bash-completion/bash_completion ] && source /usr/share/bash-completion/bash_completion
source "$1"
offer() {
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
    _tablora_cli tablora-cli "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf '%s\n' "${COMPREPLY[@]}"
}
echo "== top"; offer tablora-cli ""
echo "== top-"; offer tablora-cli -
echo "== import-"; offer tablora-cli import -
echo "== extract-"; offer tablora-cli extract -
echo "== format"; offer tablora-cli import --format ""
echo "== workbooks"; offer tablora-cli import ""
echo "== output"; offer tablora-cli import -o ""
'''
    with tempfile.TemporaryDirectory() as tmp:
        for name in ("a.xlsx", "b.ods", "c.docx", "d.pdf"):
            open(os.path.join(tmp, name), "w").close()
        os.mkdir(os.path.join(tmp, "folder"))
        r = subprocess.run(["bash", "-c", probe, "probe", script], cwd=tmp, capture_output=True, text=True)
    text = r.stdout
    check(r.returncode == 0 and not r.stderr, "the completion runs: " + r.stderr)
    groups = {}
    for block in text.split("== ")[1:]:
        name, _, words = block.partition("\n")
        groups[name] = set(words.split())
    offered = set().union(*groups.values()) if groups else set()
    for option in sorted(options_in(program_help(root))):
        check(option in offered, f"the completion offers {option}")
    check({"import", "extract"} <= groups.get("top", set()), "the completion offers the commands")
    check(groups.get("format") == {"paste", "space", "comma", "custom"}, "the completion offers the four formats")
    check(groups.get("workbooks") == {"a.xlsx", "b.ods", "folder"}, f"workbooks and folders to import: {groups}")
    check(groups.get("output") == {"c.docx", "folder"}, f"documents to write and folders: {groups}")


CHECKS = {"layout": layout, "desktop": desktop, "metainfo": metainfo, "import": cli_import, "lintian": lintian,
          "manpage": manpage, "completion": completion}


def main(argv):
    if len(argv) >= 4 and argv[0] == "make":
        make(*argv[1:4])
    elif len(argv) >= 3 and argv[0] in CHECKS:
        out, version, extra = argv[1], argv[2], argv[3:]
        target = out if argv[0] == "lintian" else os.path.join(out, "root")
        if not os.path.isdir(os.path.join(out, "root")):
            raise SystemExit(f"no extracted package in {out}: run 'make' first")
        if CHECKS[argv[0]](target, version, *extra) == SKIP:
            return SKIP
    else:
        raise SystemExit(__doc__)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
