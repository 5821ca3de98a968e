#!/usr/bin/env python3
"""Mixed load against Snapdeck under a web server on 127.0.0.1.

Sixteen clients send a bounded number of requests each.  Seven of them
send only requests that choose a picture (I, I with a directory, Z with
several boxes); the other nine send P, S, L and C.  Every answer is
checked: no exception page, I and P answer one of the photo folder's
pictures byte for byte, Z answers a JPEG of exactly the size its box gives
for the folder's pictures, and the pages carry what they must.

History accounting.  Each I or Z request answered with a picture appended
one line; a trim drops the first 25 lines and replaces the file by
renaming a fresh copy over it, and that rename is counted here through
inotify (the kernel queues every event; an overflow fails the run).  So

    lost = initial + appended - 25 * trims - final lines

must be 0.  A trim drops exactly 25 lines as long as the file still holds
25 when it runs: a trim follows a lookup that read 176 lines or more, and
between that lookup and its trim only trims of requests whose own lookups
came earlier can run, at most one for each other picture-choosing request
in flight.  With at most seven of those in flight, at most six trims come
between, 176 - 6 * 25 = 26 >= 25, and every trim drops exactly 25.  That is
why the picture-choosing clients are seven of the sixteen.
"""
import argparse
import ctypes
import hashlib
import http.client
import os
import random
import select
import struct
import sys
import threading
import time
from fractions import Fraction

IN_MOVED_FROM = 0x00000040
IN_MOVED_TO = 0x00000080
IN_Q_OVERFLOW = 0x00004000


class RenameCounter(threading.Thread):
    """Counts renames onto one name in a directory, through inotify.

    The kernel merges an event into the last one queued when both are alike
    (kind and name, whatever the rename's cookie), so two renames onto the
    name in a row would count once.  Each rename also queues its "moved
    from" event right before its "moved to": watched too, it keeps any two
    "moved to" events apart."""

    def __init__(self, directory, name):
        super().__init__(daemon=True)
        self.libc = ctypes.CDLL("libc.so.6", use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if self.libc.inotify_add_watch(self.fd, directory.encode(), IN_MOVED_FROM | IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify_add_watch")
        self.watched = name.encode()
        self.count = 0
        self.overflow = False
        self.stopping = threading.Event()

    def drain(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return
            at = 0
            while at < len(data):
                _wd, mask, _cookie, length = struct.unpack_from("iIII", data, at)
                name = data[at + 16:at + 16 + length].rstrip(b"\0")
                at += 16 + length
                if mask & IN_Q_OVERFLOW:
                    self.overflow = True
                elif mask & IN_MOVED_TO and name == self.watched:
                    self.count += 1

    def run(self):
        while not self.stopping.is_set():
            select.select([self.fd], [], [], 0.2)
            self.drain()
        self.drain()

    def stop(self):
        time.sleep(0.5)  # events of the last requests are queued by now
        self.stopping.set()
        self.join()
        os.close(self.fd)


def jpeg_size(data):
    """Width and height from a JPEG's frame header, or None."""
    if data[:2] != b"\xff\xd8":
        return None
    at = 2
    while at + 9 < len(data):
        if data[at] != 0xFF:
            return None
        marker = data[at + 1]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            height, width = struct.unpack(">HH", data[at + 5:at + 9])
            return width, height
        at += 2 + struct.unpack(">H", data[at + 2:at + 4])[0]
    return None


def fitted_size(box_width, box_height, width, height):
    """The size FitBitmap gives a width x height picture in the box: the
    ratio is a double, each scaled width the exact product truncated."""
    ratio = Fraction(width / height)
    box_width, box_height = max(box_width, 1), max(box_height, 1)

    def scaled(h):
        return int(h * ratio)

    if box_height < height:
        return min(scaled(box_height), box_width), box_height
    h = box_height
    while scaled(h) > box_width:
        h -= 1
    return scaled(h), h


class Tally:
    def __init__(self):
        self.lock = threading.Lock()
        self.counts = {}
        self.problems = []

    def add(self, key, problem=None):
        with self.lock:
            self.counts[key] = self.counts.get(key, 0) + 1
            if problem and self.counts[key] <= 3:  # a few examples of each kind
                self.problems.append(problem)

    def __getitem__(self, key):
        return self.counts.get(key, 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--path", default="/cgi-bin/snapdeck")
    parser.add_argument("--program-dir", required=True)
    parser.add_argument("--photos", required=True)
    parser.add_argument("--per-client", type=int, default=132)
    parser.add_argument("--seconds", type=float, default=150)
    args = parser.parse_args()

    pictures = set()  # the pictures' contents, by hash
    names = set()
    sizes = set()
    for name in sorted(os.listdir(args.photos)):
        if name.lower().endswith(".jpg"):
            data = open(os.path.join(args.photos, name), "rb").read()
            pictures.add(hashlib.sha256(data).hexdigest())
            names.add(name)
            sizes.add(jpeg_size(data))
    boxes = [(320, 240), (100, 100), (200, 300), (800, 600), (64, 48), (1, 1)]
    expected = {box: {fitted_size(*box, *size) for size in sizes} for box in boxes}

    history = os.path.join(args.program_dir, "Snapdeck.usd")
    initial = open(history, "rb").read().count(b"\r\n")
    trims = RenameCounter(args.program_dir, "Snapdeck.usd")
    trims.start()

    tally = Tally()
    deadline = time.monotonic() + args.seconds

    def request(query):
        connection = http.client.HTTPConnection("127.0.0.1", args.port, timeout=60)
        try:
            connection.request("GET", args.path + "?" + query)
            response = connection.getresponse()
            return response.status, response.getheader("Content-Type", ""), response.read()
        finally:
            connection.close()

    def check(query, status, ctype, body):
        letter = query[0]
        if status != 200:
            return tally.add("bad status", f"{query}: status {status}")
        if b"Unhandled Exception" in body and ctype.startswith("text/html"):
            return tally.add("exception pages", f"{query}: {body[:200]!r}")
        if letter in "IPZ":
            if ctype != "image/jpeg":
                return tally.add("not a picture", f"{query}: {ctype} {body[:200]!r}")
            if letter in "IZ":
                tally.add("appended")
            if letter in "IP" and hashlib.sha256(body).hexdigest() not in pictures:
                return tally.add("wrong pictures", f"{query}: {len(body)} bytes, not a photo of the folder")
            if letter == "Z":
                box = tuple(int(n) for n in query.split("&")[1].split("x"))
                if jpeg_size(body) not in expected[box]:
                    return tally.add("wrong-size Z", f"{query}: {jpeg_size(body)}, want one of {expected[box]}")
        else:
            # The trace page shows what the file holds when it is read: a
            # concurrent request may just have deleted it (but for L's own last lines).
            mark = {"S": b"PhotoDir ", "L": b"Snapdeck Rev. 1.01\r\n", "C": b"<table border=1>"}[letter]
            if not ctype.startswith("text/html") or mark not in body:
                return tally.add("wrong pages", f"{query}: {ctype} {body[:200]!r}")
        tally.add("answered")

    def client(number, choosing):
        rng = random.Random(number)
        for _ in range(args.per_client):
            if time.monotonic() > deadline:
                return tally.add("not sent (time bound)")
            if choosing:
                kind = rng.random()
                if kind < 0.35:
                    query = "I"
                elif kind < 0.45:
                    query = "I&" + args.photos            # a listed directory
                elif kind < 0.5:
                    query = "I&/etc"                      # refused: as if none were named
                else:
                    query = "Z&%dx%d" % rng.choice(boxes)
            else:
                query = rng.choice(["P", "P", "S", "L", "C", "C"])
            try:
                check(query, *request(query))
            except Exception as error:  # noqa: BLE001 - every failure is counted
                tally.add("failed requests", f"{query}: {error!r}")

    started = time.monotonic()
    threads = [threading.Thread(target=client, args=(n, n < 7)) for n in range(16)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    seconds = time.monotonic() - started
    trims.stop()

    data = open(history, "rb").read()
    final = data.count(b"\r\n")
    lines = data.split(b"\r\n")
    # Every line whole: the photo folder, a backslash and one of its names.
    prefix = args.photos.encode() + b"\\"
    whole = lines[-1] == b"" and all(l.startswith(prefix) and l[len(prefix):].decode(errors="replace") in names
                                     for l in lines[:-1])
    appended = tally["appended"]
    lost = initial + appended - 25 * trims.count - final
    total = 16 * args.per_client

    print(f"requests sent:       {total} by 16 concurrent clients (7 choosing pictures)")
    print(f"requests answered:   {tally['answered']} in {seconds:.1f} s ({tally['answered'] / seconds:.0f}/s)")
    for key in ["exception pages", "wrong-size Z", "wrong pictures", "not a picture", "wrong pages",
                "bad status", "failed requests", "not sent (time bound)"]:
        print(f"{key + ':':<21}{tally[key]}")
    print(f"history:             {initial} lines before, {appended} appended, {trims.count} trims of 25, "
          f"{final} after")
    print(f"history lines lost:  {lost}" + ("" if whole else "  (and the file holds a broken line)"))
    for problem in tally.problems:
        print("  " + problem)
    failed = (tally["answered"] != total or lost != 0 or not whole or trims.overflow)
    if trims.overflow:
        print("inotify queue overflowed: trims not counted")
    print("load: " + ("FAILED" if failed else "passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
