#!/usr/bin/env python3
"""SPSA over the strong mode's options, with game pairs played by bughouse-match.

    tools/spsa.py --params FILE --state FILE [options]

Each iteration k perturbs every parameter at once by +-c_k (a random sign
per parameter), plays game pairs between the team theta+c_k*D (engines 1
and 2) and the team theta-c_k*D (engines 3 and 4) from the openings file,
and moves theta toward the winner:

    c_k = c / (k + 1)^gamma
    a_k = 2 a c ((A + 1) / (A + k + 1))^alpha
    theta_i += a_k (y+ - y-) / (2 c_k D_i)

where y+ - y- is the score difference per game (from -1 to 1), so that a
parameter moves by a at the first iteration when theta+ wins every game.
A is a tenth of the iterations, alpha 0.602, gamma 0.101 (Spall's values).

The parameters file has a line per parameter (# starts a comment):

    NAME START MIN MAX C A

NAME is the option the engine announces (its values are sent rounded, as
option.NAME=VALUE). The state file (JSON) is written after every iteration;
run the same command again to resume, with a larger --iterations to go on.

An iteration's games are one match of --pairs pairs, played in --jobs
shards (the runner's --shard K/N): through GNU parallel on this machine
(--launcher parallel, the default when it is installed), as plain processes
(--launcher local), or as a Slurm array job that the driver waits for
(--launcher slurm; every task runs one shard with --shard auto/N, its files
in the shared --work directory).
"""

import argparse
import json
import math
import os
import random
import shlex
import shutil
import subprocess
import sys
import tempfile

ALPHA = 0.602
GAMMA = 0.101


class Fault(Exception):
    pass


def read_params(path):
    params = []
    try:
        lines = open(path).read().splitlines()
    except OSError as e:
        raise Fault(f"cannot read {path}: {e.strerror}")
    for number, line in enumerate(lines, 1):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        where = f"{path}:{number}"
        if len(words) != 6:
            raise Fault(f"{where}: a parameter line is NAME START MIN MAX C A")
        try:
            start, lo, hi, c, a = (float(w) for w in words[1:])
        except ValueError:
            raise Fault(f"{where}: START, MIN, MAX, C and A must be numbers")
        if not lo <= start <= hi:
            raise Fault(f"{where}: START must lie from MIN to MAX")
        if c <= 0 or a <= 0:
            raise Fault(f"{where}: C and A must be above 0")
        if any(p["name"] == words[0] for p in params):
            raise Fault(f"{where}: {words[0]} is given twice")
        params.append({"name": words[0], "start": start, "min": lo, "max": hi, "c": c, "a": a})
    if not params:
        raise Fault(f"{path} names no parameter")
    return params


def write_state(path, state):
    directory = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(prefix=".spsa-", dir=directory)
    with os.fdopen(fd, "w") as f:
        json.dump(state, f, indent=1)
        f.write("\n")
    os.replace(tmp, path)


def load_state(path, params, args):
    if not os.path.exists(path):
        return {
            "iteration": 0,
            "iterations": args.iterations,
            "A": max(1.0, args.iterations / 10.0),
            "seed": args.seed,
            "params": params,
            "theta": {p["name"]: p["start"] for p in params},
            "games": 0,
            "history": [],
        }
    try:
        state = json.load(open(path))
    except (OSError, ValueError) as e:
        raise Fault(f"cannot read the state {path}: {e}")
    if [p["name"] for p in state.get("params", [])] != [p["name"] for p in params]:
        raise Fault(f"{path} holds a run over other parameters; give a new --state to start another")
    # The schedules stay those the run began with, and so does A; more
    # iterations only go on with them.
    state["iterations"] = max(state["iterations"], args.iterations)
    return state


def gains(state, p, k):
    big_a = state["A"]
    c_k = p["c"] / (k + 1) ** GAMMA
    a_k = 2 * p["a"] * p["c"] * ((big_a + 1) / (big_a + k + 1)) ** ALPHA
    return c_k, a_k


def clamp(v, p):
    return min(p["max"], max(p["min"], v))


def shard_command(args, k, plus, minus, work, shard, jobs):
    games = 2 * args.pairs
    cmd = [args.runner, "--games", str(games), "--tc", args.tc, "--seed", str(state_seed(args, k)),
           "--openings", args.openings, "--opening-start", str(1 + (k * args.pairs) % args.opening_count),
           "--pgn", os.path.join(work, f"shard-{shard}.pgn"), "--dir", os.path.join(work, f"shard-{shard}.d"),
           "--results", os.path.join(work, f"shard-{shard}.jsonl")]
    if jobs > 1:
        cmd += ["--shard", f"{shard}/{jobs}"]
    if args.concurrency > 1:
        cmd += ["--concurrency", str(args.concurrency)]
    if args.each:
        cmd += ["--each"] + args.each
    for values in (plus, plus, minus, minus):
        cmd += ["--engine", args.engine] + [f"option.{name}={value}" for name, value in values.items()]
    return cmd


def count_openings(path):
    """Games of a PGN openings file, or lines of a "FEN_A | FEN_B" one."""
    try:
        lines = open(path).read().splitlines()
    except OSError as e:
        raise Fault(f"cannot read {path}: {e.strerror}")
    games = sum(1 for l in lines if l.startswith("[Event "))
    return games or sum(1 for l in lines if l.strip() and not l.startswith("#")) or 1


def state_seed(args, k):
    return args.seed * 100003 + k


def play(args, k, plus, minus, work):
    """Plays iteration k's pairs; returns (games, score of theta+)."""
    # What an iteration cut short left is played again from the start.
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    jobs = max(1, min(args.jobs, args.pairs))
    commands = [shard_command(args, k, plus, minus, work, s, jobs) for s in range(jobs)]
    logs = [os.path.join(work, f"shard-{s}.log") for s in range(jobs)]
    launcher = args.launcher
    if launcher == "parallel":
        lines = "".join(f"{shlex.join(c)} > {shlex.quote(l)} 2>&1\n" for c, l in zip(commands, logs))
        r = subprocess.run(["parallel", "-j", str(jobs), "--halt", "never"], input=lines, text=True)
        failed = r.returncode != 0
    elif launcher == "slurm":
        # One array task per shard; the runner takes its shard from the array.
        script = os.path.join(work, "shard.sh")
        command = shard_command(args, k, plus, minus, work, "$K", jobs)
        if jobs > 1:
            command[command.index("--shard") + 1] = f"auto/{jobs}"
        body = " ".join(shlex.quote(w) if "$K" not in w else '"' + w + '"' for w in command)
        with open(script, "w") as f:
            f.write("#!/bin/sh\nK=$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN))\n"
                    f"exec {body} > \"{work}/shard-$K.log\" 2>&1\n")
        os.chmod(script, 0o755)
        r = subprocess.run(["sbatch", "--wait", f"--array=0-{jobs - 1}", "--job-name", f"spsa-{k}"]
                           + shlex.split(args.sbatch_args) + [script])
        failed = r.returncode != 0
    else:
        procs = [subprocess.Popen(c, stdout=open(l, "w"), stderr=subprocess.STDOUT) for c, l in zip(commands, logs)]
        failed = any(p.wait() != 0 for p in procs)
    games, score = 0, 0.0
    for s in range(jobs):
        path = os.path.join(work, f"shard-{s}.jsonl")
        if not os.path.exists(path):
            continue
        for line in open(path):
            entry = json.loads(line)
            if entry.get("type") == "game" and entry.get("score") is not None:
                games += 1
                score += entry["score"]
    if failed and games == 0:
        raise Fault(f"iteration {k + 1}: the runner failed and played no game, see {logs[0]}")
    return games, score


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter,
                                 epilog="\n\n".join(__doc__.split("\n\n")[1:]))
    ap.add_argument("--params", required=True, help="the parameters file (NAME START MIN MAX C A per line)")
    ap.add_argument("--state", required=True, help="the state file, written after every iteration")
    ap.add_argument("--iterations", type=int, default=100, help="iterations in all (default 100)")
    ap.add_argument("--pairs", type=int, default=4, help="game pairs per iteration (default 4)")
    ap.add_argument("--jobs", type=int, default=4, help="shards of an iteration played at once (default 4)")
    ap.add_argument("--concurrency", type=int, default=1, help="games at once within a shard (default 1)")
    ap.add_argument("--launcher", choices=["parallel", "local", "slurm"],
                    help="how shards run (default: parallel when GNU parallel is installed, else local)")
    ap.add_argument("--sbatch-args", default="", help="more sbatch arguments for --launcher slurm")
    ap.add_argument("--tc", default="0:20", help="the control (default 0:20)")
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--engine", default=os.path.join(here, "..", "build", "quarlo") + " --strong",
                    help="the engine's command line (default: build/quarlo --strong)")
    ap.add_argument("--runner", default=os.path.join(here, "..", "build", "bughouse-match"),
                    help="bughouse-match (default: build/bughouse-match)")
    ap.add_argument("--openings", default=os.path.join(here, "..", "openings", "bughouse-openings.pgn"))
    ap.add_argument("--each", nargs="*", default=[], help="settings for every engine (the runner's --each)")
    ap.add_argument("--work", help="the games' directory (default: beside the state file)")
    ap.add_argument("--keep-games", action="store_true", help="keep every iteration's PGN and logs")
    ap.add_argument("--seed", type=int, default=1, help="seed of the perturbations and the runner (default 1)")
    args = ap.parse_args(argv)
    for name in ("iterations", "pairs", "jobs", "concurrency"):
        if getattr(args, name) < 1:
            ap.error(f"--{name} must be at least 1")
    if args.launcher is None:
        args.launcher = "parallel" if shutil.which("parallel") else "local"
    try:
        params = read_params(args.params)
        args.opening_count = count_openings(args.openings)
        state = load_state(args.state, params, args)
        args.seed = state["seed"]
        work_root = args.work or os.path.splitext(os.path.abspath(args.state))[0] + ".games"
        for k in range(state["iteration"], state["iterations"]):
            rng = random.Random(state_seed(args, k))
            delta, plus, minus, steps = {}, {}, {}, {}
            for p in params:
                name = p["name"]
                c_k, a_k = gains(state, p, k)
                d = rng.choice((-1, 1))
                delta[name] = d
                theta = state["theta"][name]
                plus[name] = int(round(clamp(theta + c_k * d, p)))
                minus[name] = int(round(clamp(theta - c_k * d, p)))
                steps[name] = (c_k, a_k)
            work = os.path.join(work_root, f"iteration-{k + 1}")
            games, score = play(args, k, plus, minus, work)
            diff = (2 * score - games) / games if games else 0.0
            for p in params:
                name = p["name"]
                c_k, a_k = steps[name]
                state["theta"][name] = clamp(state["theta"][name] + a_k * diff / (2 * c_k * delta[name]), p)
            state["iteration"] = k + 1
            state["games"] += games
            state["history"].append({"iteration": k + 1, "plus": plus, "minus": minus, "games": games,
                                     "score": score, "theta": dict(state["theta"])})
            write_state(args.state, state)
            if not args.keep_games:
                shutil.rmtree(work, ignore_errors=True)
            shown = " ".join(f"{n}={v:.2f}" for n, v in state["theta"].items())
            print(f"iteration {k + 1}/{state['iterations']}: theta+ {score:g} of {games}; {shown}", flush=True)
    except Fault as e:
        print(f"spsa: {e}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print(f"spsa: stopped; the state after iteration {state['iteration']} is in {args.state}", file=sys.stderr)
        return 130
    print("values: " + " ".join(f"option.{n}={int(round(v))}" for n, v in state["theta"].items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
