#!/usr/bin/env python3
# man_page.py PROGRAM OUTPUT.1: writes the program's manual page from what its --help and
# --version say, so the page and the options never disagree.
import re
import subprocess
import sys
from datetime import datetime, timezone
import os


def run(program, option):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    return subprocess.run([program, option], capture_output=True, text=True, check=True, env=env).stdout


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\n".join(("\\&" + line if line.startswith((".", "'")) else line) for line in text.split("\n"))


def main():
    program, output = sys.argv[1], sys.argv[2]
    name = os.path.basename(program)
    version = run(program, "--version").split()[-1]
    help_text = run(program, "--help")
    usage, _, rest = help_text.partition("\n")
    description, _, rest = rest.strip("\n").partition("\n\nOptions:\n")
    options, _, arguments = rest.partition("\n\nArguments:\n")
    when = datetime.fromtimestamp(int(os.environ.get("SOURCE_DATE_EPOCH", "0")) or datetime.now().timestamp(),
                                  timezone.utc)
    page = [
        '.TH "%s" 1 "%s" "%s %s" "User Commands"' % (name.upper().replace("_", "\\_"), when.strftime("%B %Y"),
                                                      name.replace("_", "\\_"), version),
        ".SH NAME",
        "%s \\- %s" % (roff(name), roff(description.split("\n")[0].split(": ", 1)[-1].rstrip("."))),
        ".SH SYNOPSIS",
        ".B %s" % roff(name),
        roff(usage.split(name, 1)[-1].strip()),
        ".SH DESCRIPTION",
    ]
    page += [roff(line) if line else ".PP" for line in description.split("\n")]
    page.append(".SH OPTIONS")
    for block in re.split(r"\n(?=  -)", options.strip("\n")):
        head, _, text = block.strip().partition("  ")
        page += [".TP", ".B %s" % roff(head.strip()), roff(" ".join(line.strip() for line in text.split("\n")).strip())]
    if arguments.strip():
        page.append(".SH ARGUMENTS")
        for block in re.split(r"\n(?=  \S)", arguments.strip("\n")):
            head, _, text = block.strip().partition("  ")
            page += [".TP", ".I %s" % roff(head.strip()), roff(" ".join(line.strip() for line in text.split("\n")).strip())]
    page += [
        ".SH EXIT STATUS",
        "0 when the player ran and was closed, or when a running player took the files or the control;",
        "1 when no player runs for a control, or the running player does not answer;",
        "2 when the arguments are wrong.",
    ]
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(page) + "\n")


main()
