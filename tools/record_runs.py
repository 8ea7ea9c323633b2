#!/usr/bin/env python3
"""Records one long headless run per game with a seeded bot, for replay tests.

Usage: tools/record_runs.py NUMBRICK OUT_DIR [INPUTS]

Each run starts on a fresh store, pages to its game, buys it when it is locked (coins by key C,
or a rewarded video watched to its end), then plays: cell taps, arrow keys or figure drops,
with restarts, PLAY AGAIN, theme try-ons and purchases, videos closed early and the sound
switch mixed in. The bot reads `state` after each step, so every tap names a live object.
"""
import json
import random
import subprocess
import sys
import tempfile

GAMES = ["hex", "path", "tap", "falling", "figures"]


class Run:
    def __init__(self, exe, record, seed):
        self.data = tempfile.mkdtemp(prefix="nbrec")
        self.p = subprocess.Popen(
            [exe, "--headless", "--seed", str(seed), "--data", self.data, "--record", record],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.inputs = 0

    def send(self, line, counts=True):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        if counts and line.split()[0] in ("cell", "tap", "key", "drop"):
            self.inputs += 1

    def state(self):
        self.send("state", counts=False)
        line = self.p.stdout.readline()
        if not line:
            raise SystemExit("numbrick ended: " + self.p.stderr.read())
        return json.loads(line)

    def close(self):
        self.send("quit", counts=False)
        self.p.stdin.close()
        err = self.p.stderr.read()
        if self.p.wait() != 0:
            raise SystemExit("numbrick failed: " + err)


def close_overlays(run, s):
    names = {"tutorialGroup": "tutorialClose", "interstitialAd": "interstitialClose",
             "rewardedVideo": "rewardedVideoClose", "videoAd": "videoAdClose",
             "leaderboard": "leaderboardClose", "window_rate": "rateLater", "adGroup": "houseAdClose",
             "howToPlay": "howToPlayClose"}
    for _ in range(8):
        if s["overlay"] == "none" and s["panel"] == "none":
            return s
        if s["overlay"] == "interstitialAd" or s["overlay"] == "rewardedVideo":
            run.send("wait 16")
            s = run.state()
            if s["overlay"] == "none" and s["panel"] == "none":
                return s
        if s["overlay"] in names:
            run.send("tap " + names[s["overlay"]])
        else:
            run.send("key Escape")
        run.send("frames 30")
        s = run.state()
    return s


def buy(run, rng, s, by_video):
    if not s["locked"]:
        return s
    if by_video:
        run.send("tap gamePurchase/watchAds")
        run.send("wait 16")
        run.send("frames 20")
        s = close_overlays(run, run.state())
    if s["locked"] and not by_video:
        for _ in range(3):
            run.send("key C")
        run.send("frames 5")
        run.send("tap gamePurchase/buy")
        run.send("frames 30")
        s = close_overlays(run, run.state())
    if s["locked"]:
        run.send("key A")
        run.send("frames 30")
        s = close_overlays(run, run.state())
    return s


def side_action(run, rng, s):
    r = rng.random()
    if r < 0.3:
        run.send("tap restartButton")
    elif r < 0.45:
        run.send("key M")
    elif r < 0.7:
        run.send("key T")
        run.send("frames 30")
        for name in rng.sample(["themeDaylight", "themeMidnight", "themeSunset", "themeArcade"], 2):
            run.send("tap " + name)
            run.send("frames 10")
        if rng.random() < 0.4:
            run.send("key C")
            run.send("key F")
            run.send("frames 20")
        run.send(rng.choice(["tap closeButton", "key Escape"]))
    elif r < 0.85:
        run.send("tap helpButton")
        run.send("frames 60")
    else:
        run.send("tap leaderboardButton")
        run.send("frames 60")
    run.send("frames 40")
    return close_overlays(run, run.state())


def play_turn(run, rng, s):
    game = s["game"]
    w, h = s["w"], s["h"]
    if game == "falling":
        for _ in range(rng.randint(0, 3)):
            run.send("key " + rng.choice(["Left", "Right"]))
            run.send("frames 2")
        run.send("key Down")
        run.send("frames 90")
    elif game == "figures":
        slots = [i + 1 for i, f in enumerate(s.get("figures", [])) if f >= 0]
        if not slots:
            run.send("frames 30")
            return
        run.send("drop %d %d %d" % (rng.choice(slots), rng.randrange(w), rng.randrange(h)))
        run.send("frames 40")
    elif game == "tap":
        run.send("cell %d %d" % (rng.randrange(w), rng.randrange(h)))
        run.send("frames 50")
    else:
        field = s["field"]
        bricks = [(i // h, i % h) for i, v in enumerate(field) if v]
        empty = [(i // h, i % h) for i, v in enumerate(field) if not v]
        if not bricks or not empty:
            run.send("frames 30")
            return
        run.send("cell %d %d" % rng.choice(bricks))
        run.send("frames 3")
        run.send("cell %d %d" % rng.choice(empty))
        run.send("frames 60")


def record(exe, out, game, inputs):
    seed = 1000 + GAMES.index(game)
    rng = random.Random(seed)
    run = Run(exe, out, seed)
    s = close_overlays(run, run.state())
    while s["game"] != game:
        run.send("tap next")
        run.send("frames 40")
        s = close_overlays(run, run.state())
    s = buy(run, rng, s, game in ("tap", "figures"))
    while run.inputs < inputs:
        if s["gameOver"]:
            run.send("frames 60")
            run.send("tap gameOver/playAgain")
            run.send("frames 40")
        elif rng.random() < 0.06:
            s = side_action(run, rng, s)
        else:
            play_turn(run, rng, s)
        s = close_overlays(run, run.state())
    run.close()


def main():
    exe, out = sys.argv[1], sys.argv[2]
    inputs = int(sys.argv[3]) if len(sys.argv) > 3 else 400
    for game in GAMES:
        record(exe, "%s/%s.txt" % (out, game), game, inputs)


if __name__ == "__main__":
    main()
