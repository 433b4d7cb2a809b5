#!/usr/bin/env python3
"""Checks bench/summarize.py on small run files (run by ctest)."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "summarize.py")


class Summary(unittest.TestCase):
    def summary(self, runs):
        """The summary's lines by figure label, for {file name: text}."""
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for name, text in runs.items():
                paths.append(os.path.join(folder, name))
                with open(paths[-1], "w", encoding="utf-8") as f:
                    f.write(text)
            out = subprocess.run([sys.executable, SCRIPT] + paths, check=True,
                                 capture_output=True, text=True).stdout
        return out.splitlines()

    def line(self, lines, label):
        found = [l for l in lines if l.startswith(label)]
        self.assertEqual(len(found), 1, "\n".join(lines))
        return found[0]

    def test_a_figure_missing_from_a_run_fails(self):
        # Runs 3 and 4 printed no ratio (vipsthumbnail failed, or printed
        # something that is no number); the two that did pass the target.
        lines = self.summary({
            "transfer-1.txt": "@load 1\n@window.off.vips_ratio 2.1\n@off.wall 0.1\n",
            "transfer-2.txt": "@load 1\n@window.off.vips_ratio 2.3\n@off.wall 0.1\n",
            "transfer-3.txt": "@load 1\nvipsthumbnail failed\n@off.wall 0.1\n",
            "transfer-4.txt": "@load 1\n@window.off.vips_ratio nan\n@off.wall 0.1\n",
        })
        ratio = self.line(lines, "  window off / vipsthumbnail")
        self.assertIn(" 2/4 ", ratio)
        self.assertIn("FAIL", ratio)
        self.assertNotIn("PASS", ratio)
        wall = self.line(lines, "batch alone, full-size copy off")
        self.assertIn(" 4/4 ", wall)
        self.assertIn("PASS", wall)

    def test_each_kind_counts_its_own_runs(self):
        lines = self.summary({
            "ui-1.txt": "@load 1\n@select.gap 11\n",
            "ui-2.txt": "@load 1\n@select.gap 60\n",
            "ui-xvfb-1.txt": "@load 1\n@select.gap 12\n",
            "transfer-1.txt": "@load 1\n@off.wall 0.1\n",
        })
        self.assertIn("== ui (2 runs)", lines)
        self.assertIn("== ui-xvfb (1 run)", lines)
        ui = lines[lines.index("== ui (2 runs)"):lines.index("== ui-xvfb (1 run)")]
        gap = self.line(ui, "24 MP photo selected")
        self.assertIn(" 2/2 ", gap)
        self.assertIn("1/2 pass", gap)
        xvfb = lines[lines.index("== ui-xvfb (1 run)"):]
        self.assertIn("PASS", self.line(xvfb[:4], "24 MP photo selected"))


if __name__ == "__main__":
    unittest.main()
