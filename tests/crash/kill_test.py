"""Kills writers of a folder of tables at random moments and checks what is left.

Each round starts one writing process on the folder, sends it SIGKILL after a
random delay and then checks the folder:

  saves    crash_writer saves: new records, changes of key fields and
           deletions through the data store's save path
  pack     crash_writer mark (run to its end) marks a few records deleted,
           then tallywick-cli pack is killed
  rebuild  tallywick-cli rebuild-indexes is killed

After each kill the tables must pass tallywick-cli check, or pass it after the
start-up repair (crash_writer repair). Then every table is read twice, by
tallywick-cli dump and by read_dbf.py (dbfread), the two must agree, and every
record whose commit the writer reported must be there with its committed
values. A change cut short by the kill may show either way; a record deleted
by a finished delete stays gone, and one only marked deleted never comes back
to life. Records of the sample business must stay as they were.

The random choices come from --seed (fixed by default, so that a failure
repeats the same rounds; the moments of the kills vary with the machine's
load). Prints counts at the end and exits 1 when anything failed.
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
import traceback

MARKER = 10000000  # the writer's records have check numbers from here on
DATA_TABLES = ("ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1")
CHECKNO = 1  # position of CHECKNO in a record of GSTEXP1


class Failure(Exception):
    pass


def run(cmd, timeout=120):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                       encoding="latin-1", timeout=timeout)
    return p.returncode, p.stdout, p.stderr


ESCAPES = {"t": "\t", "n": "\n", "r": "\r"}


def unescape(text):
    if "\\" not in text:
        return text
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append(ESCAPES.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def normalizer(ftype, dec):
    """What turns one field's value, in either reader's form, into comparable text."""
    if ftype == "N":
        def number(raw):
            if raw[1:2] == ":":
                raw = raw[2:]
            try:
                return "%.*f" % (dec, float(raw) if raw.strip() not in ("", "-") else 0.0)
            except ValueError:
                return "?" + raw
        return number
    if ftype == "D":
        return lambda raw: (raw[2:].replace("-", "") if raw.startswith("d:") else
                            "" if raw == "-" else raw.strip())
    if ftype == "L":
        truth = {"T": "T", "t": "T", "Y": "T", "y": "T", "F": "F", "f": "F", "N": "F", "n": "F",
                 "b:T": "T", "b:F": "F"}
        return lambda raw: truth.get(raw.strip(), "")
    return lambda raw: (unescape(raw[2:]).strip() if raw.startswith("s:") else
                        "" if raw == "-" else raw.strip())


def normal_row(fields, values):
    return tuple(f(v) for f, v in zip(fields, values))


class Checker:
    def __init__(self, args):
        self.args = args
        self.dir = os.path.join(args.work, "data")
        self.fields = {}  # alias -> the normalizers of its fields, from its header

    def cli(self, *words):
        return run([self.args.cli] + list(words))

    def read_both(self, aliases):
        """Each table read by both readers at once; they must agree. Returns
        alias -> [(marked deleted, record as normal texts)] in file order."""
        procs = {}
        for a in aliases:
            for kind, cmd in (("dump", [self.args.cli, "dump", self.dir, a]),
                              ("dbf", [sys.executable, "-I", self.args.reader,
                                       os.path.join(self.dir, a + ".dbf")])):
                procs[(a, kind)] = subprocess.Popen(cmd, stdout=subprocess.PIPE,
                                                    stderr=subprocess.PIPE, text=True,
                                                    encoding="latin-1")
        outs = {k: (p.communicate(timeout=120), p.returncode) for k, p in procs.items()}
        tables = {}
        for a in aliases:
            (dbf_out, dbf_err), rc = outs[(a, "dbf")]
            if rc != 0:
                raise Failure("read_dbf.py cannot read %s: %s%s" %
                              (a, dbf_out[-400:], dbf_err[-400:]))
            types, from_dbf = [], []
            for ln in dbf_out.splitlines():
                parts = ln.split("\t")
                if parts[0] == "F":
                    types.append(normalizer(parts[2], int(parts[4])))
                elif parts[0] in ("R", "X"):
                    from_dbf.append((parts[0] == "X", normal_row(types, parts[1:])))
            self.fields[a] = types
            (dump_out, dump_err), rc = outs[(a, "dump")]
            if rc != 0:
                raise Failure("tallywick-cli dump %s failed: %s" % (a, dump_err.strip()))
            from_dump = []
            for ln in dump_out.splitlines()[1:]:
                parts = ln.split("\t")
                from_dump.append((parts[1] == "*", normal_row(types, parts[2:])))
            if len(from_dump) != len(from_dbf) or sorted(from_dump) != sorted(from_dbf):
                only_dump = collections.Counter(from_dump) - collections.Counter(from_dbf)
                only_dbf = collections.Counter(from_dbf) - collections.Counter(from_dump)
                raise Failure("the readers disagree on %s: dump only %s; dbfread only %s" %
                              (a, list(only_dump)[:3], list(only_dbf)[:3]))
            tables[a] = from_dump
        return tables


class Model:
    """What the writers reported committed, and what the tables must show."""

    def __init__(self):
        self.live = {}     # id -> record (tuple of normal texts)
        self.marked = {}   # id -> record: marked deleted, perhaps packed away since
        self.gone = set()  # ids whose deletion finished: never to be seen again
        self.commits = collections.Counter()
        self.cut = collections.Counter()  # changes cut short, by how they came out
        self.checked = 0

    def take(self, text, fields):
        """Applies a writer's output; returns the change in flight, if any."""
        pending = None
        for ln in text.splitlines():
            parts = ln.replace(" ", "\t", 1).split("\t")
            if parts[0] == ">":
                if parts[1] in ("add", "edit"):
                    rec = normal_row(fields, parts[2:])
                    pending = (parts[1], int(rec[CHECKNO]), rec)
                else:
                    pending = (parts[1], int(parts[2]), None)
            elif parts[0] == "=":
                kind, ident = parts[1], int(parts[2])
                if pending is None or pending[:2] != (kind, ident):
                    raise Failure("writer output out of order at %r" % ln)
                if kind in ("add", "edit"):
                    self.live[ident] = pending[2]
                elif kind == "del":
                    self.live.pop(ident, None)
                    self.gone.add(ident)
                else:
                    self.marked[ident] = self.live.pop(ident, None)
                self.commits[kind] += 1
                pending = None
        return pending

    def verify(self, rows, pending, pack_finished):
        """Compares the writer's records of GSTEXP1 with the model and settles
        the change in flight by what the table shows."""
        seen = {}
        for deleted, rec in rows:
            ident = int(float(rec[CHECKNO]))
            if ident in seen:
                raise Failure("record %d is in GSTEXP1 twice" % ident)
            seen[ident] = (deleted, rec)
        if pending is not None:
            kind, ident, new = pending
            got, old = seen.get(ident), self.live.get(ident)
            if kind == "add":
                outcome = {None: "not there", (False, new): "there"}.get(got)
                if got == (False, new):
                    self.live[ident] = new
            elif kind == "edit":
                outcome = {(False, old): "old values", (False, new): "new values"}.get(got)
                if got == (False, new):
                    self.live[ident] = new
            else:
                outcome = {None: "gone", (False, old): "still there",
                           (True, old): "marked"}.get(got)
                if outcome == "gone":
                    self.gone.add(ident)
                if outcome in ("gone", "marked"):
                    self.live.pop(ident)
                if outcome == "marked":
                    self.marked[ident] = old
            # Any other outcome is reported below as a record that reads wrong.
            if outcome:
                self.cut["%s, %s" % (kind, outcome)] += 1
        problems = []
        for ident, rec in self.live.items():
            got = seen.pop(ident, None)
            if got is None:
                problems.append("committed record %d is lost: %s" % (ident, rec))
            elif got != (False, rec):
                problems.append("committed record %d reads %s instead of %s" % (ident, got, rec))
        for ident, rec in list(self.marked.items()):
            got = seen.pop(ident, None)
            if got is None:
                del self.marked[ident]
                self.gone.add(ident)
            elif got != (True, rec):
                problems.append("record %d, marked deleted, reads %s" % (ident, got))
            elif pack_finished:
                problems.append("record %d, marked deleted, is still there after a pack" % ident)
        for ident, got in seen.items():
            what = "deleted" if ident in self.gone else "never saved"
            problems.append("record %d, %s, reads %s" % (ident, what, got))
        self.checked += len(self.live) + len(self.marked)
        if problems:
            raise Failure("; ".join(problems[:10]) +
                          (" (and %d more)" % (len(problems) - 10) if len(problems) > 10 else ""))


class KillTest:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.ck = Checker(args)
        self.dir = self.ck.dir
        self.model = Model()
        self.base = {}  # alias -> Counter of rows no writer touches
        self.window = {}  # mode -> longest delay before a kill, seconds
        self.stats = {m: collections.Counter() for m in ("saves", "pack", "rebuild")}
        self.next_id = MARKER + 1000000
        self.round = 0
        self.spent = collections.Counter()  # seconds, by what the rounds did

    def writer(self, *words):
        rc, out, err = run([self.args.writer] + [str(w) for w in words])
        if rc != 0:
            raise Failure("crash_writer %s exited with %d: %s" % (words[0], rc, err.strip()))
        return out

    def split_exp(self, rows):
        sample = [r for r in rows if float(r[1][CHECKNO]) < MARKER]
        return sample, [r for r in rows if float(r[1][CHECKNO]) >= MARKER]

    def verify(self, pending=None, pack_finished=False, aliases=DATA_TABLES):
        tables = self.ck.read_both(aliases)
        for a, rows in tables.items():
            if a == "GSTEXP1":
                rows, mine = self.split_exp(rows)
                self.model.verify(mine, pending, pack_finished)
            have = collections.Counter(rows)
            if have != self.base[a]:
                raise Failure("%s changed: now also %s; lost %s" %
                              (a, list(have - self.base[a])[:3], list(self.base[a] - have)[:3]))

    def setup(self):
        shutil.rmtree(self.args.work, ignore_errors=True)
        os.makedirs(self.dir)
        rc, _, err = self.ck.cli("create-tables", self.dir, "--sample")
        if rc != 0:
            raise Failure("create-tables failed: " + err)
        tables = self.ck.read_both(DATA_TABLES + ("ZORN1",))
        self.base = {a: collections.Counter(rows) for a, rows in tables.items()}
        out = self.writer("grow", self.dir, self.args.seed, MARKER, self.args.expenses,
                          self.args.incomes)
        if self.model.take(out, self.ck.fields["GSTEXP1"]) is not None:
            raise Failure("the grow run left a change unfinished")
        # The income records just added stay as they are from here on.
        self.base["GSTINC1"] = collections.Counter(self.ck.read_both(["GSTINC1"])["GSTINC1"])
        self.verify()
        for mode, cmd in (("pack", "pack"), ("rebuild", "rebuild-indexes")):
            spans = []
            for _ in range(3):
                start = time.monotonic()
                rc, _, err = self.ck.cli(cmd, self.dir)
                spans.append(time.monotonic() - start)
                if rc != 0:
                    raise Failure("%s failed: %s" % (cmd, err))
            self.window[mode] = sorted(spans)[1]
        self.verify(pack_finished=True)

    def one_round(self, mode):
        self.round += 1
        t0 = time.monotonic()
        wseed = self.rng.randrange(1 << 30)
        if mode == "saves":
            cmd = [self.args.writer, "saves", self.dir, str(wseed), str(self.next_id)]
            self.next_id += 50000
            delay = self.rng.uniform(0, self.args.saves_window)
        else:
            if mode == "pack":
                out = self.writer("mark", self.dir, wseed, self.rng.randint(1, 8))
                if self.model.take(out, self.ck.fields["GSTEXP1"]) is not None:
                    raise Failure("the mark run left a change unfinished")
                cmd = [self.args.cli, "pack", self.dir]
            else:
                cmd = [self.args.cli, "rebuild-indexes", self.dir]
            delay = self.rng.uniform(0, self.window[mode])
        self.where = "round %d (%s, delay %.4f s): %s" % (self.round, mode, delay, " ".join(cmd))
        out_path = os.path.join(self.args.work, "out.txt")
        err_path = os.path.join(self.args.work, "err.txt")
        with open(out_path, "w") as out, open(err_path, "w") as err:
            p = subprocess.Popen(cmd, stdout=out, stderr=err)
            time.sleep(delay)
            p.send_signal(signal.SIGKILL)
            p.wait()
        with open(out_path, encoding="latin-1") as f:
            output = f.read()
        with open(err_path, encoding="latin-1") as f:
            errors = f.read()
        t1 = time.monotonic()
        self.spent["running and killing"] += t1 - t0
        stat = self.stats[mode]
        stat["rounds"] += 1
        killed = p.returncode == -signal.SIGKILL
        stat["killed" if killed else "finished first"] += 1
        if mode in self.window:
            # The window follows the operation's length on this machine now:
            # about a fifth of the runs end before their kill.
            self.window[mode] *= 1.03 if killed else 0.9
        if not killed and (mode == "saves" or p.returncode != 0):
            raise Failure("it exited with %d: %s" % (p.returncode, errors.strip()))
        pending = self.model.take(output, self.ck.fields["GSTEXP1"]) if mode == "saves" else None
        rc, report, _ = self.ck.cli("check", self.dir)
        if rc != 0:
            if not killed:
                raise Failure("check fails after a run that was not killed:\n" + report)
            stat["check failed"] += 1
            self.writer("repair", self.dir)
            rc, report, _ = self.ck.cli("check", self.dir)
            if rc != 0:
                raise Failure("check still fails after the start-up repair:\n" + report)
        t2 = time.monotonic()
        self.spent["checks and repairs"] += t2 - t1
        # A save touches only the expense table; the others are read after
        # each pack and rebuild.
        self.verify(pending, pack_finished=(mode == "pack" and not killed),
                    aliases=("GSTEXP1",) if mode == "saves" else DATA_TABLES)
        self.spent["reading the tables"] += time.monotonic() - t2

    def run(self):
        a = self.args
        print("kill test: seed %d; %d saves, %d pack and %d rebuild rounds on %d expense and "
              "%d income records" % (a.seed, a.saves, a.packs, a.rebuilds, a.expenses, a.incomes))
        started = time.monotonic()
        failure = None
        try:
            self.where = "setting up"
            self.setup()
            print("a pack takes %.1f ms, an index rebuild %.1f ms (with start-up)" %
                  (self.window["pack"] * 1000, self.window["rebuild"] * 1000))
            modes = ["saves"] * a.saves + ["pack"] * a.packs + ["rebuild"] * a.rebuilds
            self.rng.shuffle(modes)
            for mode in modes:
                self.one_round(mode)
            self.where = "the final pack"
            rc, _, err = self.ck.cli("pack", self.dir)
            if rc != 0:
                raise Failure("the final pack failed: " + err)
            self.verify(pack_finished=True, aliases=DATA_TABLES + ("ZORN1",))
        except Exception as e:  # whatever went wrong, the counts so far are reported
            failure = "%s: %s" % (self.where, e)
            if not isinstance(e, Failure):
                failure += "\n" + traceback.format_exc()
            keep = os.path.join(a.work, "failed-round-%d" % self.round)
            if os.path.isdir(self.dir):
                shutil.copytree(self.dir, keep)
                failure += "\n  (the folder as found is kept in %s)" % keep
            failure += "\n  (seed %d)" % a.seed
        self.report(time.monotonic() - started, failure)
        return 1 if failure else 0

    def report(self, seconds, failure):
        m = self.model
        print("\n%-8s %7s %7s %15s %13s" % ("mode", "rounds", "killed", "finished first",
                                             "check failed"))
        for mode, s in self.stats.items():
            print("%-8s %7d %7d %15d %13d" % (mode, s["rounds"], s["killed"], s["finished first"],
                                              s["check failed"]))
        repairs = sum(s["check failed"] for s in self.stats.values())
        print("start-up repairs needed: %d%s" %
              (repairs, "" if failure else ", every one made check pass"))
        print("commits reported by writers: %d (%s)" % (sum(m.commits.values()), ", ".join(
            "%s %d" % kv for kv in sorted(m.commits.items()))))
        print("changes cut short by a kill: %d (%s)" % (sum(m.cut.values()), ", ".join(
            "%s %d" % kv for kv in sorted(m.cut.items()))))
        print("committed records checked: %d over all rounds; at the end %d saved, %d marked "
              "deleted, %d deleted" % (m.checked, len(m.live), len(m.marked), len(m.gone)))
        known = {"acc.dbf", "acci.dbf", "folder.dbf", "gstexp1.dbf", "gstinc1.dbf", "zorn1.dbf",
                 "acc.cgp", "acci.cgp", "folder.cgp", "gstexp1.cgp", "gstinc1.cgp", "acctag.ntx",
                 "accitag.ntx", "foltag.ntx", "edate.ntx", "eacc.ntx", "incdate.ntx",
                 "incacc.ntx"}
        if os.path.isdir(self.dir):
            extra = sorted(f for f in os.listdir(self.dir) if f.lower() not in known)
            print("other files left in the folder: %s" % (", ".join(extra) or "none"))
        print("time: %.1f s (%s)" % (seconds, ", ".join(
            "%s %.1f s" % kv for kv in sorted(self.spent.items()))))
        print("failures: %d" % (1 if failure else 0))
        if failure:
            print("FAILED at " + failure)


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--cli", required=True)
    p.add_argument("--writer", required=True)
    p.add_argument("--reader", required=True)
    p.add_argument("--work", required=True, help="a folder of its own; emptied first")
    p.add_argument("--seed", type=int, default=20240611)
    p.add_argument("--saves", type=int, default=90, help="rounds killing saves")
    p.add_argument("--packs", type=int, default=90, help="rounds killing a pack")
    p.add_argument("--rebuilds", type=int, default=90, help="rounds killing an index rebuild")
    p.add_argument("--expenses", type=int, default=2000, help="expense records added first")
    p.add_argument("--incomes", type=int, default=1000, help="income records added first")
    p.add_argument("--saves-window", type=float, default=0.3,
                   help="longest life of a saving writer, seconds")
    return p.parse_args()


def main():
    return KillTest(parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
