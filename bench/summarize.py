#!/usr/bin/env python3
"""Gathers the figures of several benchmark runs and prints, for each, its
minimum, median and maximum with its target.

    bench/summarize.py RUN_FILE...

Each file holds one run: the "@name value" lines a benchmark prints (other
lines are skipped). The targets are those of bench/README.md.

Files named KIND-N.txt (ui-1.txt, ui-xvfb-2.txt, transfer-3.txt) are runs of
the same kind; each kind is summarized over its own runs, under a heading of
its own when there are several. A figure that some run of its kind lacks
(the measure failed in that run, or printed no number) fails, whatever the
other runs gave: the "runs" column says how many had it."""

import os
import re
import statistics
import sys

# name: (what it is, unit, target, "max" when the figure must stay at or
# below the target, "under" when strictly below)
TARGETS = {
    "load": ("machine's load (1 min) at the run's start", "", None, None),
    # bench_ui
    "select.gap": ("24 MP photo selected: longest gap", "ms", 50, "max"),
    "select.peak": ("  peak memory", "MB", None, None),
    "resize.gap": ('"Redimensionner" switched: longest gap', "ms", 50, "max"),
    "resize.peak": ("  peak memory", "MB", None, None),
    "folder.gap": ("2,000-photo folder added: longest gap", "ms", 100, "max"),
    "folder.peak": ("  peak memory", "MB", None, None),
    "drop.gap": ("2,000 photos dropped on the window: longest gap", "ms", 50, "max"),
    "drop.peak": ("  peak memory", "MB", None, None),
    "drop.sort_us": ("  the names' sort alone", "µs", None, None),
    "drop.sort_plain": ("  the plain exchange sort, same names", "ms", None, None),
    "drag.gap": ("drag of 2,000 files over the list: longest gap", "ms", 50, "max"),
    "drag.move": ("  the longest move alone", "ms", None, None),
    "gallery.login.gap": ("20,000 categories: login until the tree is shown, longest gap", "ms", 100, "max"),
    "gallery.open.gap": ('20,000 categories: "open all", longest gap', "ms", 100, "max"),
    "gallery.peak": ("  peak memory", "MB", None, None),
    "export.select.gap": ("100 MP photo selected (full size): longest gap [rule]", "ms", 50, "max"),
    "export.gap": ("100 MP photo exported: longest gap [rule]", "ms", 50, "max"),
    "export.peak": ("100 MP export: peak memory of the process", "MB", 1024, "under"),
    "export.peak_export": ("  peak memory from the export's start", "MB", None, None),
    "exportstale.select.gap": ("100 MP photo selected, for the stale export: longest gap [rule]", "ms", 50, "max"),
    "exportstale.gap": ("100 MP exported, preview out of date: longest gap [rule]", "ms", 50, "max"),
    "exportstale.peak": ("100 MP export, preview out of date: peak memory of the process", "MB", 1024, "under"),
    "exportstale.peak_export": ("  peak memory from the export's start", "MB", None, None),
    "export90.select.gap": ("100 MP, frame, watermark, 90 degrees: selected, longest gap [rule]", "ms", 50, "max"),
    "export90.preview.peak": ("  peak memory until its preview is shown", "MB", 1024, "max"),
    "export90.gap": ("  exported: longest gap [rule]", "ms", 50, "max"),
    "export90.peak": ("  peak memory of the process, preview and export", "MB", 1024, "max"),
    "export90.peak_export": ("  peak memory from the export's start", "MB", None, None),
    "export7.select.gap": ("100 MP, frame, watermark, 7 degrees: selected, longest gap [rule]", "ms", 50, "max"),
    "export7.preview.peak": ("  peak memory until its preview is shown", "MB", 1024, "max"),
    "export7.gap": ("  exported: longest gap [rule]", "ms", 50, "max"),
    "export7.peak": ("  peak memory of the process, preview and export", "MB", 1024, "max"),
    "export7.peak_export": ("  peak memory from the export's start", "MB", None, None),
    "export7late.select.gap": ("100 MP, the same options set once it is shown: selected, gap [rule]", "ms", 50, "max"),
    "export7late.preview.peak": ("  peak memory until the last option's preview is shown", "MB", 1024, "max"),
    "export7late.gap": ("  exported: longest gap [rule]", "ms", 50, "max"),
    "export7late.peak": ("  peak memory of the process, previews and export", "MB", 1024, "max"),
    "export7late.peak_export": ("  peak memory from the export's start", "MB", None, None),
    # bench_transfer
    "off.wall": ("batch alone, full-size copy off", "s/photo", 0.25, "max"),
    "on.wall": ("batch alone, full-size copy on", "s/photo", 0.6, "max"),
    "off.gap": ("batch alone, off: longest gap", "ms", 50, "max"),
    "on.gap": ("batch alone, on: longest gap", "ms", 50, "max"),
    "on.sending_loop": ("batch alone: full-size sending / plain libcurl loop", "", 1.5, "max"),
    "ftp.wall": ("FTP batch alone (full-size copy on)", "s/photo", 0.15, "max"),
    "ftp.gap": ("FTP batch alone: longest gap", "ms", 50, "max"),
    "vips.wall": ("vipsthumbnail -s 1024 on all cores", "s/photo", None, None),
    "window.off.wall": ("gallery window, full-size copy off", "s/photo", None, None),
    "window.off.vips_ratio": ("  window off / vipsthumbnail (same run)", "", 3, "max"),
    "off.vips_ratio": ("  batch alone off / vipsthumbnail (same run)", "", None, None),
    "window.profile.wall": ("gallery window, photos with a colour profile, copy off", "s/photo", None, None),
    "vips.profile.wall": ("  vipsthumbnail -s 1024 on all cores, the same photos", "s/photo", None, None),
    "window.profile.vips_ratio": ("  window, profiles / vipsthumbnail (same run)", "", 3, "max"),
    "window.profile.plain_ratio": ("  window, profiles / plain photos (same run)", "", None, None),
    "window.profile.gap": ("  longest gap", "ms", 50, "max"),
    "window.profile.peak": ("  peak memory", "MB", 1024, "under"),
    "window.on.wall": ("gallery window, full-size copy on", "s/photo", 0.6, "max"),
    "window.on.sending_loop": ("  window: full-size sending / plain libcurl loop", "", 1.5, "max"),
    "window.https.wall": ("gallery window over HTTPS, full-size copy on", "s/photo", None, None),
    "window.https.gap": ("  longest gap", "ms", 50, "max"),
    "window.https.peak": ("  peak memory", "MB", 1024, "under"),
    "window.https.sending": ("  full-size sending through the window", "s/photo", None, None),
    "window.https.loop": ("  plain libcurl loop over the same TLS settings", "s/photo", None, None),
    "window.https.sending_loop": ("  window over HTTPS: full-size sending / plain loop", "", 1.5, "max"),
    "window.off.gap": ("gallery window, off: longest gap", "ms", 50, "max"),
    "window.on.gap": ("gallery window, on: longest gap", "ms", 50, "max"),
    "window.off.freezes": ("gallery window, off: gaps over 50 ms", "", 0, "max"),
    "window.on.freezes": ("gallery window, on: gaps over 50 ms", "", 0, "max"),
    "window.off.paints": ("gallery window, off: paint events", "", None, None),
    "window.on.paints": ("gallery window, on: paint events", "", None, None),
    "window.off.peak": ("gallery window, off: peak memory", "MB", 1024, "under"),
    "window.on.peak": ("gallery window, on: peak memory", "MB", 1024, "under"),
    "ftpwindow.wall": ("FTP window (full-size copy on)", "s/photo", 0.15, "max"),
    "ftpwindow.gap": ("FTP window: longest gap", "ms", 50, "max"),
    "ftpwindow.freezes": ("FTP window: gaps over 50 ms", "", 0, "max"),
    "ftpwindow.peak": ("FTP window: peak memory", "MB", 1024, "under"),
    "window.long.photos": ("long gallery window batch (full-size copy off): photos", "", None, None),
    "window.long.wall": ("  long batch through the window", "s/photo", None, None),
    "window.long.short_ratio": ("  long batch / short batch of the same run, per photo", "", 1, "max"),
    "window.long.gap": ("  long batch: longest gap", "ms", 50, "max"),
    "window.long.freezes": ("  long batch: gaps over 50 ms", "", 0, "max"),
    "window.long.peak": ("  long batch: peak memory", "MB", 1024, "under"),
    # bench_ftpwindow (bench/run-ftp.sh)
    "ftpopen5000.gap": ("FTP window opened on 5,000 files: longest gap", "ms", 50, "max"),
    "ftpopen5000.done_ms": ("  listed after", "ms", None, None),
    "ftpopen20000.gap": ("FTP window opened on 20,000 files: longest gap", "ms", 100, "max"),
    "ftpopen20000.done_ms": ("  listed after", "ms", None, None),
    "ftpclose24.gap": ("FTP window closed in its batch (10 x 24 MP): longest gap until gone", "ms", 50, "max"),
    "ftpclose24.done_ms": ("  gone after", "ms", None, None),
    "ftpclose100.gap": ("FTP window closed in its batch (4 x 100 MP): longest gap until gone", "ms", 50, "max"),
    "ftpclose100.done_ms": ("  gone after", "ms", None, None),
    "quitftp.gap": ('"Quitter" during the FTP window\'s batch: longest gap until the end', "ms", 50, "max"),
    "quitftp.done_ms": ("  ended after", "ms", None, None),
    "quitgallery.gap": ('"Quitter" during the gallery window\'s batch: longest gap until the end', "ms", 50, "max"),
    "quitgallery.done_ms": ("  ended after", "ms", None, None),
    "ftpbatch.gap": ("FTP batch of 2,000 photos through the window, end included: longest gap", "ms", 50, "max"),
    "ftpbatch.freezes": ("  gaps over 50 ms", "", 0, "max"),
    "ftpbatch.wall": ("  time per photo", "s/photo", 0.027, "max"),
    "ftpbatch.done_ms": ("  ended after", "ms", None, None),
    # bench/run-parts.sh: bench_prepare (5 photos of 24 MP) and vipsthumbnail
    "prepare.batch_ms": ("photo preparation: copy, web size, thumbnail", "ms/photo", None, None),
    "prepare.web_ms": ("  web-size step from the full-quality copy", "ms/photo", None, None),
    "prepare.vips_ms": ("  vipsthumbnail -s 1024 on the same copies", "ms/photo", None, None),
    "prepare.web_vips_ratio": ("  web-size step / vipsthumbnail", "", 1.5, "max"),
    "prepare.peak_ratio": ("  peak memory / one decoded photo", "", 3, "under"),
    # bench_export: the 100 MP export, each case in a process of its own
    "exportalone.plain.peak": ("100 MP export alone, nothing else: export peak", "MB", 1024, "under"),
    "exportalone.frame.peak": ("  frame, border and shadow", "MB", 1024, "under"),
    "exportalone.mark.peak": ("  frame and watermark", "MB", 1024, "under"),
    "exportalone.turn90.peak": ("  frame, turned 90 degrees", "MB", 1024, "under"),
    "exportalone.turn7.peak": ("  frame, turned 7 degrees", "MB", 1024, "under"),
    "exportalone.again.peak": ("  frame, preview out of date (prepared again)", "MB", 1024, "under"),
    "exportalone.plain.ms": ("100 MP export alone, nothing else: time", "ms", None, None),
    "exportalone.frame.ms": ("  frame, border and shadow", "ms", None, None),
    "exportalone.mark.ms": ("  frame and watermark", "ms", None, None),
    "exportalone.turn90.ms": ("  frame, turned 90 degrees", "ms", None, None),
    "exportalone.turn7.ms": ("  frame, turned 7 degrees", "ms", None, None),
    "exportalone.again.ms": ("  frame, preview out of date (prepared again)", "ms", None, None),
    # bench_treelist: 5,000 categories, best of five
    "treelist.random.parse": ("5,000 categories, random tree: reply parsed", "ms", None, None),
    "treelist.random.set": ("  tree and rows made (set)", "ms", 50, "max"),
    "treelist.random.open": ("  every row opened", "ms", None, None),
    "treelist.chain.parse": ("5,000 categories in a chain: reply parsed", "ms", None, None),
    "treelist.chain.set": ("  tree and rows made (set)", "ms", None, None),
    "treelist.chain.open": ("  every row opened", "ms", None, None),
    # bench_treelist_view: the list in its window, worst of five per run
    "treelist_view.20000.fill.gap": ("list of 20,000 categories filled: longest gap", "ms", 100, "max"),
    "treelist_view.20000.fill.shown": ("  shown after", "ms", None, None),
    "treelist_view.20000.open.gap": ('  "open all": longest gap', "ms", 100, "max"),
    "treelist_view.20000.open.shown": ("  shown after", "ms", None, None),
    "treelist_view.20000.fill_apart.gap": ("  filled, tree built on a worker thread: longest gap", "ms", None, None),
    "treelist_view.20000.fill_apart.shown": ("  shown after", "ms", None, None),
    "treelist_view.50000.fill.gap": ("list of 50,000 categories filled: longest gap", "ms", None, None),
    "treelist_view.50000.fill.shown": ("  shown after", "ms", None, None),
    "treelist_view.50000.open.gap": ('  "open all": longest gap', "ms", None, None),
    "treelist_view.50000.open.shown": ("  shown after", "ms", None, None),
    "treelist_view.50000.fill_apart.gap": ("  filled, tree built on a worker thread: longest gap", "ms", None, None),
    "treelist_view.50000.fill_apart.shown": ("  shown after", "ms", None, None),
    # bench_json: one object of 1,000,000 members, best of three
    "json.parse": ("JSON object of 1,000,000 members read", "ms", 1000, "under"),
    "json.qt_ratio": ("  / QJsonDocument on the same text", "", None, None),
    "json.lookup": ("  every member looked up", "ms", None, None),
}


def read(path):
    figures = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("@"):
                words = line[1:].split()
                if len(words) == 2:
                    try:
                        value = float(words[1])
                    except ValueError:
                        continue
                    if value == value:  # not NaN
                        figures[words[0]] = value
    return figures


def kind_of(path):
    match = re.fullmatch(r"(.+)-\d+\.txt", os.path.basename(path))
    return match.group(1) if match else ""


def shown(value, unit):
    if unit == "s/photo":
        return "%.3f" % value
    if unit.startswith("ms") and abs(value) < 10:
        return "%.1f" % value
    if unit == "" and value != int(value):
        return "%.2f" % value
    return "%.0f" % value


def summarize(runs):
    """The table's lines for the runs of one kind (each a dict of figures)."""
    names = [n for n in TARGETS if any(n in r for r in runs)]
    names += sorted({n for r in runs for n in r} - set(TARGETS))
    lines = ["%-66s %5s %9s %9s %9s  %-10s %s" % ("figure", "runs", "min", "median", "max",
                                                   "target", "")]
    for name in names:
        values = [r[name] for r in runs if name in r]
        what, unit, target, kind = TARGETS.get(name, (name, "", None, None))
        label = "%s%s" % (what, " (%s)" % unit if unit else "")
        verdict, goal = "", ""
        if target is not None:
            ok = [v <= target if kind == "max" else v < target for v in values]
            goal = ("<= " if kind == "max" else "< ") + shown(target, unit)
            verdict = "PASS" if all(ok) else ("FAIL" if not any(ok) else "%d/%d pass" % (sum(ok), len(ok)))
        if len(values) < len(runs):
            verdict = "FAIL: missing from %d of %d runs" % (len(runs) - len(values), len(runs))
        lines.append("%-66s %5s %9s %9s %9s  %-10s %s" % (
            label[:66], "%d/%d" % (len(values), len(runs)), shown(min(values), unit),
            shown(statistics.median(values), unit), shown(max(values), unit), goal,
            verdict))
    return lines


def main(paths):
    kinds = {}
    for path in paths:
        kinds.setdefault(kind_of(path), []).append(read(path))
    for k, (kind, runs) in enumerate(kinds.items()):
        if len(kinds) > 1:
            print("%s== %s (%d run%s)" % ("\n" if k else "", kind or "other", len(runs),
                                          "" if len(runs) == 1 else "s"))
        for line in summarize(runs):
            print(line)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
