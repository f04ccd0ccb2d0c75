#!/usr/bin/python3
"""Trains the strong mode's network on scored positions and writes the
engine's weights file (src/eval/nnue.h describes the network and the file).

Usage: scripts/nnue/train.py DATA... --out NET [--settings net/train-settings.json]
           [--epochs N] [--check FILE] [--model FILE.pt] [--hand-eval PROGRAM]

The target of a position is a blend of its search score and its game's
result, both as a winning chance: sigmoid(score / sigmoid_cp) weighted
1 - result_weight, the result (side to move's points) weighted
result_weight; positions whose game has no result take the score alone.
The loss is the squared difference of the network's chance from it. A
share (held_out) of the positions, taken in blocks of held_out_block so
that positions of one game mostly fall on one side, is kept out of the
training and measured after every epoch. With patience set, the training
stops once the held-out loss has not improved for that many epochs, and the
network written is the one of the best epoch; weight_decay is AdamW's
decoupled decay.

The settings (net/train-settings.json) also say whether the positions are
learnt mirrored left to right as well (mirror), and how the scorer's
centipawns are scaled to the engine's (engine_scale: the strong search's
margins are set for its hand-written evaluation's scale).

With quiet_margin set, only the positions whose quiescence score lies
within that many centipawns of the hand-written evaluation are learnt and
measured (quarlo-fit --evals, --hand-eval, gives both). With residual set,
the network learns a correction to the hand-written evaluation: the engine
adds its output to that evaluation, and the training adds each position's
hand-written score to the network's before the sigmoid. Its output
weights start at zero, so that it starts as the hand-written evaluation,
whose held-out loss is printed as that of epoch 0.

--check writes FEN<TAB>score lines of held-out positions with the float
network's score in centipawns (of a correction, the correction alone), which the engine's test compares with its
own integer evaluation of the file written.
"""
import argparse
import json
import math
import os
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np
import torch

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import positions  # noqa: E402

INPUTS = 768 + 48
HAND_CAP = [8, 4, 4, 4, 4]
HAND_OFFSET = [0, 8, 12, 16, 20]
PAD = INPUTS
QA, QB = 511, 1024
VERSION = 2
MAGIC = b"QRLONNUE"
# What the engine does with the output (the file's kind).
KIND_EVALUATION, KIND_CORRECTION = 0, 1
# Weights stay within these so that the engine's integers cannot overflow:
# at most 112 inputs and the bias sum into an int16 at QA, and the output's
# int32 sum of 512 products stays far from its limit.
FT_CLIP = 32767 / QA / 113
OUT_CLIP = 1.98


def features(board, hands, side):
    """Padded input indices (B, 112) of the side to move's view and the other's."""
    b = board.astype(np.int64)
    occ = b > 0
    kind = (b - 1) % 6
    colour = (b - 1) // 6
    sq = np.arange(64)[None, :]
    white = np.where(occ, (colour * 6 + kind) * 64 + sq, PAD)
    black = np.where(occ, ((1 - colour) * 6 + kind) * 64 + (sq ^ 56), PAD)
    hw, hb = [], []
    for c in range(2):
        for k in range(5):
            count = hands[:, c * 5 + k].astype(np.int64)
            for n in range(1, HAND_CAP[k] + 1):
                on = count >= n
                hw.append(np.where(on, 768 + c * 24 + HAND_OFFSET[k] + n - 1, PAD))
                hb.append(np.where(on, 768 + (1 - c) * 24 + HAND_OFFSET[k] + n - 1, PAD))
    white = np.concatenate([white, np.stack(hw, 1)], 1)
    black = np.concatenate([black, np.stack(hb, 1)], 1)
    stm_white = (side == 0)[:, None]
    us = np.where(stm_white, white, black)
    them = np.where(stm_white, black, white)
    return torch.from_numpy(us), torch.from_numpy(them)


class Net(torch.nn.Module):
    def __init__(self, hidden, residual=False):
        super().__init__()
        self.ft = torch.nn.EmbeddingBag(INPUTS + 1, hidden, mode="sum", padding_idx=PAD)
        self.ft_bias = torch.nn.Parameter(torch.zeros(hidden))
        self.out = torch.nn.Linear(2 * hidden, 1)
        with torch.no_grad():
            self.ft.weight.normal_(0, 0.05)
            self.ft.weight[PAD].zero_()
            if residual:
                self.out.weight.zero_()
            else:
                self.out.weight.normal_(0, 0.05)
            self.out.bias.zero_()

    def forward(self, us, them):
        a = self.ft(us) + self.ft_bias
        b = self.ft(them) + self.ft_bias
        h = torch.clamp(torch.cat([a, b], 1), 0.0, 1.0)
        return self.out(h).squeeze(1)  # in units of `scale` centipawns

    def clip(self):
        with torch.no_grad():
            self.ft.weight.clamp_(-FT_CLIP, FT_CLIP)
            self.ft_bias.clamp_(-FT_CLIP, FT_CLIP)
            self.out.weight.clamp_(-OUT_CLIP, OUT_CLIP)


def targets(rec, s):
    score = np.clip(rec["score"].astype(np.float64), -s["score_clip"], s["score_clip"])
    chance = 1.0 / (1.0 + np.exp(-score / s["sigmoid_cp"]))
    result = rec["result"].astype(np.float64)
    known = rec["result"] != positions.UNKNOWN_RESULT
    stm_points = np.where(rec["side"] == 0, result, 2 - result) / 2
    w = s["result_weight"]
    return torch.from_numpy(np.where(known, (1 - w) * chance + w * stm_points, chance).astype(np.float32))


def load(paths, s):
    recs = np.concatenate([positions.read_records(p) for p in paths])
    n = len(recs)
    if s["drop_mates"]:
        recs = recs[np.abs(recs["score"].astype(np.int32)) < positions.MATE_SCORE]
    # The same position scored twice teaches nothing new.
    key = np.concatenate([recs["board"], recs["hands"], recs["side"][:, None]], 1)
    _, first = np.unique(key, axis=0, return_index=True)
    recs = recs[np.sort(first)]
    print("%d positions read, %d kept (mates and repeats left out)" % (n, len(recs)), flush=True)
    return recs


def with_base(recs, base):
    """The records with the hand-written score (engine centipawns, side to
    move) each; zero without a residual."""
    dtype = np.dtype(recs.dtype.descr + [("base", "<i4")])
    out = np.zeros(len(recs), dtype=dtype)
    for name in recs.dtype.names:
        out[name] = recs[name]
    out["base"] = base
    return out


def hand_evals(recs, program):
    """The hand-written evaluation and the quiescence score of each record
    (engine centipawns, side to move), from quarlo-fit --evals."""
    if len(recs) == 0:
        return np.zeros((0, 2), dtype=np.int32)
    with tempfile.NamedTemporaryFile("w", suffix=".corpus", delete=False) as f:
        # The result is not read by --evals; the loader wants one.
        for r in recs:
            f.write(fen_of(r) + "\t0.5\n")
        path = f.name
    try:
        r = subprocess.run([program, "--evals", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    except OSError as e:
        sys.exit("train.py: cannot run %s: %s" % (program, e))
    finally:
        os.unlink(path)
    if r.returncode != 0:
        sys.exit("train.py: %s --evals failed: %s" % (program, r.stderr.strip()))
    values = np.array([int(x) for x in r.stdout.split()], dtype=np.int32).reshape(-1, 2)
    if len(values) != len(recs):
        sys.exit("train.py: %s --evals gave %d scores for %d positions" % (program, len(values), len(recs)))
    return values


def logits(model, b, s):
    """The network's score plus the hand-written one, in units of sigmoid_cp
    of the scorer's centipawns."""
    base = torch.from_numpy(b["base"].astype(np.float32)) / s.get("engine_scale", 1.0)
    us, them = features(b["board"], b["hands"], b["side"])
    return (model(us, them) * s["scale"] + base) / s["sigmoid_cp"]


def split(recs, s):
    """Training and held-out positions, held out in blocks."""
    rng = np.random.default_rng(s["seed"])
    size = s.get("held_out_block", 64)
    blocks = (len(recs) + size - 1) // size
    held = rng.random(blocks) < s["held_out"]
    mask = np.repeat(held, size)[: len(recs)]
    return recs[~mask], recs[mask]


def mirrored(recs):
    """The positions with files a and h exchanged: the same for the network,
    which sees neither castling rights nor en passant."""
    m = recs.copy()
    m["board"] = recs["board"].reshape(-1, 8, 8)[:, :, ::-1].reshape(-1, 64)
    return m


def batches(recs, size, rng=None):
    order = rng.permutation(len(recs)) if rng is not None else np.arange(len(recs))
    for i in range(0, len(recs), size):
        yield recs[order[i:i + size]]


def evaluate(model, recs, s, size=8192):
    if len(recs) == 0:
        return float("nan")
    total = 0.0
    with torch.no_grad():
        for b in batches(recs, size):
            p = torch.sigmoid(logits(model, b, s))
            total += float(((p - targets(b, s)) ** 2).sum())
    return total / len(recs)


def quantize(model):
    ft = model.ft.weight.detach().numpy()[:INPUTS]
    w1 = np.round(ft * QA).astype(np.int16)
    b1 = np.round(model.ft_bias.detach().numpy() * QA).astype(np.int16)
    w2 = np.round(model.out.weight.detach().numpy()[0] * QB).astype(np.int16)
    b2 = int(round(float(model.out.bias.detach()[0]) * QA * QB))
    return w1, b1, w2, b2


def fnv1a(data):
    h = 2166136261
    for x in data:
        h = ((h ^ x) * 16777619) & 0xFFFFFFFF
    return h


def write_net(path, model, scale, kind):
    w1, b1, w2, b2 = quantize(model)
    hidden = b1.shape[0]
    body = struct.pack("<8sIIIiiiI", MAGIC, VERSION, INPUTS, hidden, QA, QB, scale, kind)
    body += w1.astype("<i2").tobytes() + b1.astype("<i2").tobytes() + w2.astype("<i2").tobytes()
    body += struct.pack("<i", b2)
    body += struct.pack("<I", fnv1a(body))
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(body)
    os.replace(tmp, path)
    return len(body)


def fen_of(rec):
    rows = []
    for rank in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            c = int(rec["board"][rank * 8 + f])
            if c == 0:
                empty += 1
                continue
            if empty:
                row += str(empty)
                empty = 0
            row += positions.PIECES[c - 1]
        rows.append(row + (str(empty) if empty else ""))
    hands = "".join(k * int(rec["hands"][i]) for i, k in enumerate(positions.HAND_KINDS))
    hands += "".join(k.lower() * int(rec["hands"][5 + i]) for i, k in enumerate(positions.HAND_KINDS))
    return "%s[%s] %s - - 0 1" % ("/".join(rows), hands, "wb"[int(rec["side"])])


def write_check(path, model, recs, scale, count=24):
    pick = recs[np.linspace(0, len(recs) - 1, min(count, len(recs))).astype(int)] if len(recs) else recs
    with torch.no_grad():
        us, them = features(pick["board"], pick["hands"], pick["side"])
        cp = (model(us, them) * scale).numpy()
    with open(path, "w") as f:
        f.write("# FEN<TAB>the float network's score (centipawns, side to move)\n")
        for r, v in zip(pick, cp):
            f.write("%s\t%.2f\n" % (fen_of(r), v))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("data", nargs="+")
    ap.add_argument("--out", required=True)
    ap.add_argument("--settings", default=os.path.join(HERE, "..", "..", "net", "train-settings.json"))
    ap.add_argument("--epochs", type=int)
    ap.add_argument("--check")
    ap.add_argument("--model", help="also keep the float model (torch.save)")
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--hand-eval", default=os.path.join(HERE, "..", "..", "build", "quarlo-fit"),
                    help="quarlo-fit, for the hand-written scores (residual, quiet_margin)")
    args = ap.parse_args()
    with open(args.settings) as f:
        s = json.load(f)
    if args.epochs is not None:
        s["epochs"] = args.epochs
    torch.set_num_threads(args.threads)
    torch.manual_seed(s["seed"])
    rng = np.random.default_rng(s["seed"])

    recs = load(args.data, s)
    train, held = split(recs, s)
    if s.get("mirror"):
        train = np.concatenate([train, mirrored(train)])
    residual = bool(s.get("residual"))
    quiet_margin = s.get("quiet_margin", 0)
    if residual or quiet_margin:
        parts = []
        for recs in (train, held):
            ev = hand_evals(recs, args.hand_eval)
            recs = with_base(recs, ev[:, 0] if residual else 0)
            if quiet_margin:
                # Where a capture changes the score, the search finds it:
                # the evaluation is asked about quiet positions.
                recs = recs[np.abs(ev[:, 1] - ev[:, 0]) <= quiet_margin]
            parts.append(recs)
        train, held = parts
        if quiet_margin:
            print("%d positions to train on and %d held out are quiet (within %d cp of the quiescence search)"
                  % (len(train), len(held), quiet_margin), flush=True)
    else:
        train, held = with_base(train, 0), with_base(held, 0)
    if len(train) == 0:
        sys.exit("train.py: no positions to train on")
    print("training on %d positions, %d held out" % (len(train), len(held)), flush=True)
    model = Net(s["hidden"], residual)
    opt = torch.optim.AdamW(model.parameters(), lr=s["lr"], weight_decay=s["weight_decay"])
    epochs = s["epochs"]
    gamma = (s["lr_final"] / s["lr"]) ** (1.0 / max(1, epochs - 1))
    sched = torch.optim.lr_scheduler.ExponentialLR(opt, gamma)
    patience = s.get("patience", 0)
    if patience and not len(held):
        print("no positions held out: no early stopping, the last epoch is kept", flush=True)
        patience = 0
    best, best_epoch, best_state = math.inf, 0, None
    if residual and len(held):
        alone = evaluate(model, held, s)
        print("epoch 0 (the hand-written evaluation alone): held-out loss %.5f" % alone, flush=True)
        if patience:
            best, best_state = alone, {k: v.clone() for k, v in model.state_dict().items()}
    start = time.time()
    for epoch in range(1, epochs + 1):
        total = 0.0
        for b in batches(train, s["batch"], rng):
            p = torch.sigmoid(logits(model, b, s))
            loss = ((p - targets(b, s)) ** 2).mean()
            opt.zero_grad()
            loss.backward()
            opt.step()
            model.clip()
            total += float(loss) * len(b)
        sched.step()
        held_loss = evaluate(model, held, s) if len(held) else math.nan
        held_text = "%.5f" % held_loss if len(held) else "- (none held out)"
        print("epoch %d: training loss %.5f, held-out loss %s (%.0f s)" %
              (epoch, total / len(train), held_text, time.time() - start), flush=True)
        if patience:
            if held_loss < best:
                best, best_epoch = held_loss, epoch
                best_state = {k: v.clone() for k, v in model.state_dict().items()}
            elif epoch - best_epoch >= patience:
                break
    if best_state is not None:
        model.load_state_dict(best_state)
        print("kept epoch %d: held-out loss %.5f" % (best_epoch, best), flush=True)
    # The engine's centipawns: the scorer's, times engine_scale (the strong
    # search's margins are set for its own evaluation's scale).
    engine_scale = int(round(s["scale"] * s.get("engine_scale", 1.0)))
    size = write_net(args.out, model, engine_scale, KIND_CORRECTION if residual else KIND_EVALUATION)
    print("wrote %s (%d bytes)" % (args.out, size))
    if args.check:
        write_check(args.check, model, held if len(held) else train, engine_scale)
        print("wrote %s" % args.check)
    if args.model:
        torch.save(model.state_dict(), args.model)


if __name__ == "__main__":
    main()
