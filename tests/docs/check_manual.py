#!/usr/bin/env python3
"""The manual pages say what the programs' --help says.

    check_manual.py BUILD_DIR SOURCE_DIR

For each program (quarlo, bughouse-match, bughouse-play, book-lines), the
switches of its page's SYNOPSIS and the entries of
its OPTIONS section (switch and argument, as the page prints them) are
compared with the switches that --help lists; book-lines' synopsis is its
usage, line for line. The switch list of doc/runner.md is compared with
bughouse-match --help as well.
"""
import os
import re
import shlex
import subprocess
import sys

FONT_MACROS = {".B", ".I", ".BI", ".IB", ".BR", ".RB", ".IR", ".RI"}


def plain(text):
    """A roff fragment as the page prints it, without fonts."""
    text = re.sub(r"\\f[BIRP]", "", text)
    return text.replace("\\-", "-").replace("\\e", "\\").replace("\\ ", " ").replace("\\&", "")


def macro_text(line):
    """The printed text of a font macro line (.B, .BI, .RB ...)."""
    words = line.split(None, 1)
    args = shlex.split(words[1].replace("\\", "\\\\"), posix=True) if len(words) > 1 else []
    joined = " ".join(args) if words[0] in (".B", ".I") else "".join(args)
    return plain(joined)


def sections(page):
    """{section name: [source lines]} of a page."""
    found, name = {}, None
    for line in page.split("\n"):
        m = re.match(r"^\.SH\s+(.*)$", line)
        if m:
            name = m.group(1).strip('"')
            found[name] = []
        elif name:
            found[name].append(line)
    return found


def synopsis_lines(lines):
    """The synopsis as printed lines (.br ends one)."""
    out, current = [], []
    for line in lines:
        if line.startswith(".br"):
            out.append(" ".join(current))
            current = []
        elif line.split(None, 1)[0] in FONT_MACROS:
            current.append(macro_text(line))
        elif line and not line.startswith("."):
            current.append(plain(line))
    if current:
        out.append(" ".join(current))
    return [re.sub(r"\s+", " ", l).replace("[ ", "[").replace(" ]", "]").strip() for l in out]


def option_tags(lines):
    """The tag line of each .TP entry of OPTIONS, as printed."""
    tags = []
    for i, line in enumerate(lines):
        if line.startswith(".TP") and i + 1 < len(lines):
            tag = lines[i + 1]
            tag = macro_text(tag) if tag.split(None, 1)[0] in FONT_MACROS else plain(tag)
            # A short alias the page names beside the switch ("--help, -h").
            tags.append(re.sub(r", -[a-z]$", "", tag))
    return tags


def help_tags(text):
    """The switch and argument of each entry of a --help text."""
    tags = []
    for line in text.split("\n"):
        m = re.match(r"^  (--\S.*?)(?:\s{2,}.*)?$", line)
        if m:
            tags.append(m.group(1))
    return tags


def switches(texts):
    return sorted({m for t in texts for m in re.findall(r"--[a-z][a-z-]*", t)})


def run(program, *args):
    r = subprocess.run([program, *args], capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise SystemExit(f"{program} {' '.join(args)}: exit status {r.returncode}")
    return r.stdout


def main():
    build, source = sys.argv[1], sys.argv[2]
    problems = []

    def expect(what, got, wanted):
        if got != wanted:
            problems.append(f"{what}:\n  page:   {got}\n  --help: {wanted}")

    def page(name):
        with open(os.path.join(build, "man", name)) as f:
            return sections(f.read())

    # quarlo: every switch in the synopsis, and an entry for each.
    helps = run(os.path.join(build, "quarlo"), "--help")
    wanted = help_tags(helps)
    q = page("quarlo.6")
    expect("quarlo(6) SYNOPSIS switches", switches(synopsis_lines(q["SYNOPSIS"])), switches(wanted))
    expect("quarlo(6) OPTIONS", sorted(option_tags(q["OPTIONS"])), sorted(wanted))

    # bughouse-match: an entry for each switch of --help, as --help writes it.
    helps = run(os.path.join(build, "bughouse-match"), "--help")
    wanted = help_tags(helps)
    m = page("bughouse-match.1")
    expect("bughouse-match(1) OPTIONS", option_tags(m["OPTIONS"]), wanted)
    extra = set(switches(synopsis_lines(m["SYNOPSIS"]))) - set(switches(wanted))
    expect("bughouse-match(1) SYNOPSIS switches unknown to --help", sorted(extra), [])

    # bughouse-play: every switch of --help in the synopsis (but --help and
    # --version) and an entry for each, as --help writes it.
    play_tags = help_tags(run(os.path.join(build, "bughouse-play"), "--help"))
    p = page("bughouse-play.1")
    expect("bughouse-play(1) SYNOPSIS switches", switches(synopsis_lines(p["SYNOPSIS"])),
           sorted(set(switches(play_tags)) - {"--help", "--version"}))
    expect("bughouse-play(1) OPTIONS", option_tags(p["OPTIONS"]), play_tags)

    # doc/runner.md's switch list, entry for entry.
    with open(os.path.join(source, "doc", "runner.md")) as f:
        doc = f.read()
    block = doc.split("<!-- switches:begin -->")[1].split("<!-- switches:end -->")[0]
    expect("doc/runner.md switch list", re.findall(r"^- `([^`]+)`", block, re.M), wanted)

    # book-lines: the synopsis is the usage; the entries name its commands and switches.
    helps = run(os.path.join(build, "book-lines"), "--help")
    usage = [re.sub(r"^(usage:)?\s+", "", l) for l in helps.split("\n") if re.match(r"^(usage: |\s+)book-lines ", l)]
    b = page("book-lines.1")
    expect("book-lines(1) SYNOPSIS", synopsis_lines(b["SYNOPSIS"]), usage)
    listed = [re.match(r"^  (\S+)", l).group(1) for l in helps.split("\n") if re.match(r"^  \S", l)]
    entries = option_tags(b["DESCRIPTION"]) + option_tags(b.get("OPTIONS", []))
    expect("book-lines(1) commands and options", [e.split()[0] for e in entries], listed)

    # bughouse-corpus: the synopsis is the usage; an entry for each switch of --help.
    helps = run(os.path.join(build, "bughouse-corpus"), "--help")
    usage = [re.sub(r"^(usage:)?\s+", "", l) for l in helps.split("\n")
             if re.match(r"^(usage: |\s+)bughouse-corpus ", l)]
    c = page("bughouse-corpus.1")
    expect("bughouse-corpus(1) SYNOPSIS", synopsis_lines(c["SYNOPSIS"]), usage)
    listed = [re.match(r"^  (-\S*(?: [A-Z]+)?)", l).group(1) for l in helps.split("\n") if re.match(r"^  -", l)]
    expect("bughouse-corpus(1) OPTIONS", option_tags(c["OPTIONS"]), listed)

    for p in problems:
        print("FAIL " + p)
    print("manual pages and --help agree" if not problems else f"{len(problems)} difference(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
