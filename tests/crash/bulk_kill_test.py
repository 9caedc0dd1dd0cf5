"""Kills bulk changes at random moments and checks that the books are all old or all new.

The books: the sample business grown by crash_writer with a few thousand
expense and income records of 2023 to 2025, and a payment table of the same
years. Three bulk changes run on a fresh copy of them in each round:

  import   tallywick-cli import-payments of 2023 (twice in the set-up, so
           that the import in the round also replaces earlier imports)
  archive  tallywick-cli archive of 2023 to 2024
  rate     crash_writer rate: the rate change of an expense account
  bank     tallywick-cli import-bank --commit of a bank statement of a few
           thousand lines, filed by rules

Each round starts the change, sends it SIGKILL after a random delay within
the change's length on this machine and then starts the program again: the
desktop program's start-up (crash_writer repair) or the next writing command
(tallywick-cli rebuild-indexes), in turn. The books must then pass
tallywick-cli check, and their live records (those not marked deleted) must
be those from before the change or those after it: never a mix. Prints the
counts (rounds, killed, all-old, all-new, mixed) and exits 1 when any round
left a mix or failed.
"""

import argparse
import collections
import os
import random
import shutil
import signal
import subprocess
import sys
import time

from kill_test import Failure, run

TABLES = ("ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1", "ZORN1")


class BulkKillTest:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.base = os.path.join(args.work, "base")
        self.books = os.path.join(args.work, "books")
        self.payments = os.path.join(args.work, "billing", "gstpmt.dbf")
        self.statement = os.path.join(args.work, "billing", "statement.csv")
        self.counts = {op: collections.Counter() for op in ("import", "archive", "rate", "bank")}
        self.states = {}  # op -> (old, new)
        self.length = {}  # op -> seconds the change takes

    def ok(self, cmd):
        rc, out, err = run(cmd)
        if rc != 0:
            raise Failure("%s exited with %d: %s%s" % (" ".join(cmd), rc, out[-300:], err[-300:]))
        return out

    def command(self, op, books, payments=None):
        a = self.args
        if op == "import":
            return [a.cli, "import-payments", books, payments or self.payments, "--from",
                    "2023-01-01", "--through", "2023-12-31", "--account", "1", "--folder", "1"]
        if op == "archive":
            return [a.cli, "archive", books, "--from", "2023-01-01", "--through", "2024-12-31"]
        if op == "bank":
            return [a.cli, "import-bank", books, self.statement, "--commit"]
        return [a.writer, "rate", books, "1", "0.5", "1"]

    def live(self, books):
        """The records not marked deleted of every table, as sorted rows."""
        state = {}
        for t in TABLES:
            out = self.ok([self.args.cli, "dump", books, t])
            rows = [ln.split("\t", 2)[2] for ln in out.splitlines()[1:]
                    if ln.split("\t")[1] == ""]
            state[t] = sorted(rows)
        return state

    def write_statement(self):
        """A bank's CSV statement of 2024: money out to suppliers, money in from customers."""
        rng = random.Random(self.args.seed)
        lines = ["Date,Description,Amount"]
        for i in range(self.args.statement_lines):
            day = 1 + i % 28
            month = 1 + (i // 28) % 12
            cents = rng.randint(100, 500000)
            if i % 3:
                lines.append("%02d/%02d/2024,SUPPLIER %d,-%d.%02d" % (day, month, i, cents // 100,
                                                                      cents % 100))
            else:
                lines.append("%02d/%02d/2024,CUSTOMER %d,%d.%02d" % (day, month, i, cents // 100,
                                                                     cents % 100))
        with open(self.statement, "w") as f:
            f.write("\n".join(lines) + "\n")

    def fresh(self):
        shutil.rmtree(self.books, ignore_errors=True)
        shutil.copytree(self.base, self.books, symlinks=True)

    def setup(self):
        a = self.args
        shutil.rmtree(a.work, ignore_errors=True)
        os.makedirs(os.path.dirname(self.payments))
        os.makedirs(self.base)
        self.ok([a.cli, "create-tables", self.base, "--sample"])
        self.ok([a.writer, "grow", self.base, str(a.seed), "10000000", str(a.expenses),
                 str(a.incomes)])
        self.ok([a.writer, "payments", self.payments, str(a.seed), str(a.payments)])
        # Earlier imports of the range, for the round's import to replace.
        earlier = os.path.join(a.work, "billing", "earlier.dbf")
        self.ok([a.writer, "payments", earlier, str(a.seed + 1), str(a.payments)])
        self.ok(self.command("import", self.base, earlier))
        self.write_statement()
        self.ok([a.cli, "bank-rules", self.base, "--add", "SUPPLIER", "--expense", "--account",
                 "1", "--folder", "1"])
        self.ok([a.cli, "bank-rules", self.base, "--add", "CUSTOMER", "--income", "--account",
                 "1", "--folder", "2"])
        # A fresh start for every round: no restore point to prune.
        shutil.rmtree(os.path.join(self.base, "RestorePoints"), ignore_errors=True)
        for op in self.counts:
            self.fresh()
            old = self.live(self.books)
            spans = []
            for _ in range(2):
                self.fresh()
                start = time.monotonic()
                self.ok(self.command(op, self.books))
                spans.append(time.monotonic() - start)
            new = self.live(self.books)
            if new == old:
                raise Failure("%s changes nothing" % op)
            self.states[op] = (old, new)
            self.length[op] = min(spans)

    def one_round(self, op, restart):
        c = self.counts[op]
        c["rounds"] += 1
        self.fresh()
        delay = self.rng.uniform(0, self.length[op] * 1.1)
        p = subprocess.Popen(self.command(op, self.books), stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
        time.sleep(delay)
        p.send_signal(signal.SIGKILL)
        _, err = p.communicate()
        killed = p.returncode == -signal.SIGKILL
        c["killed" if killed else "finished first"] += 1
        if not killed and p.returncode != 0:
            raise Failure("%s exited with %d: %s" % (op, p.returncode, err.decode("latin-1")))
        if restart == "start":
            self.ok([self.args.writer, "repair", self.books])
        else:
            self.ok([self.args.cli, "rebuild-indexes", self.books])
        rc, report, _ = run([self.args.cli, "check", self.books])
        if rc != 0:
            raise Failure("check fails after %s was killed and the program started again:\n%s"
                          % (op, report))
        now = self.live(self.books)
        old, new = self.states[op]
        if now == old:
            c["all-old"] += 1
        elif now == new:
            c["all-new"] += 1
        else:
            c["mixed"] += 1
            keep = os.path.join(self.args.work, "mixed-%s-%d" % (op, c["rounds"]))
            shutil.copytree(self.books, keep, symlinks=True)
            print("MIXED after killing %s at %.4f s (kept in %s)" % (op, delay, keep))

    def main(self):
        a = self.args
        failure = None
        started = time.monotonic()
        try:
            self.setup()
            lengths = ", ".join("%s takes %.0f ms" % (op, s * 1000)
                                for op, s in self.length.items())
            print("bulk kill test: seed %d; %d rounds per change; %s" % (a.seed, a.rounds, lengths))
            plan = [op for op in self.counts for _ in range(a.rounds)]
            self.rng.shuffle(plan)
            for i, op in enumerate(plan):
                self.one_round(op, "start" if i % 2 else "command")
        except Failure as e:
            failure = str(e)
        print("\n%-8s %7s %7s %15s %8s %8s %6s" % ("change", "rounds", "killed", "finished first",
                                                  "all-old", "all-new", "mixed"))
        for op, c in self.counts.items():
            print("%-8s %7d %7d %15d %8d %8d %6d" % (op, c["rounds"], c["killed"],
                                                     c["finished first"], c["all-old"],
                                                     c["all-new"], c["mixed"]))
        mixed = sum(c["mixed"] for c in self.counts.values())
        print("time: %.1f s" % (time.monotonic() - started))
        if failure:
            print("FAILED: " + failure)
        return 1 if failure or mixed else 0


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--cli", required=True)
    p.add_argument("--writer", required=True)
    p.add_argument("--work", required=True, help="a folder of its own; emptied first")
    p.add_argument("--seed", type=int, default=20261213)
    p.add_argument("--rounds", type=int, default=30, help="rounds for each change")
    p.add_argument("--expenses", type=int, default=4000)
    p.add_argument("--incomes", type=int, default=3000)
    p.add_argument("--payments", type=int, default=300)
    p.add_argument("--statement-lines", type=int, default=3000)
    return p.parse_args()


if __name__ == "__main__":
    sys.exit(BulkKillTest(parse_args()).main())
