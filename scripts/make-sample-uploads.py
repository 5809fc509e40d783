#!/usr/bin/env python3
"""Makes the uploaded files of the sample BBS (sample/sortdesk) and writes their sizes
into its uploads listing: real ZIP archives (some with a FILE_ID.DIZ or DESC.SDI), text
files, and files of other kinds. The output is the same on every run; it is committed,
so `make demo` needs no Python. Run from the top of the source tree:
    python3 scripts/make-sample-uploads.py
"""
import random
import re
import zipfile
from pathlib import Path

SAMPLE = Path("sample/sortdesk")
INCOMING = SAMPLE / "c/MLBS/INCOMING"
STAMP = (2026, 12, 21, 21, 14, 0)


def crlf(text):
    return text.replace("\n", "\r\n").encode("cp437")


def filler(seed, size):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(size))


def archive(path, members, stamp=STAMP):
    path.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0   # MS-DOS
            info.external_attr = 0x20
            z.writestr(info, data)


def diz(text):
    return crlf(text.strip("\n") + "\n")


def main():
    archive(INCOMING / "DOOMWAD7.ZIP", [
        ("FILE_ID.DIZ", diz("""
╔══════════════════════════════════════════╗
║ DOOMWAD7 - Seven new levels for DOOM II  ║
║ Custom textures, a new soundtrack.       ║
║ Requires the registered version.         ║
╚══════════════════════════════════════════╝
""")),
        ("DOOMWAD7.WAD", filler("wad", 6000)),
        ("DOOMWAD7.TXT", crlf("Seven new levels. Play them in order.\n")),
        ("MUSIC/THEME.MUS", filler("mus", 1500)),
    ])
    archive(INCOMING / "QEDIT3.ZIP", [
        ("Q.EXE", filler("q", 4200)),
        ("QCONFIG.EXE", filler("qc", 1800)),
        ("QEDIT.DOC", crlf("QEdit 3.0\n\nA fast, small programmer's editor.\n" * 20)),
        ("READ.ME", crlf("Install: copy Q.EXE onto your PATH.\n")),
    ])
    archive(INCOMING / "TPASCAL.ZIP", [
        ("FILE_ID.DIZ", diz("""
Turbo Pascal units for serial port I/O:
interrupt driven, 16550 FIFO aware,
up to 115,200 bps. Source included.
""")),
        ("SERIAL.PAS", crlf("unit Serial;\ninterface\nimplementation\nend.\n" * 12)),
        ("SERIAL.TPU", filler("tpu", 2400)),
    ])
    list95 = [
        ("FILE_ID.DIZ", diz("""
LIST 9.5 - the file viewer for DOS.
Text, hex mode, search, and archives
viewed without unpacking them.
""")),
        ("LIST.COM", filler("list", 3600)),
        ("LIST.DOC", crlf("LIST 9.5\n\nView any file: LIST name\n" * 10)),
    ]
    archive(INCOMING / "LIST95.ZIP", list95)
    archive(SAMPLE / "c/FILES/UTILS/LIST95.ZIP", list95)   # already on the board, the same file
    tetrix = [
        ("DESC.SDI", diz("""
Tetrix - a falling blocks game in VGA.
Two player mode over null modem!
""")),
        ("TETRIX.EXE", filler("tetrix", 5200)),
        ("TETRIX.HI", filler("hi", 64)),
    ]
    archive(INCOMING / "TETRIX.ZIP", tetrix)
    # An older Tetrix in the archive area of the second control directory: not the same size.
    archive(SAMPLE / "d/ARCHIVE/TETRIX.ZIP", tetrix[1:2], stamp=(2025, 3, 2, 18, 40, 0))
    archive(INCOMING / "FRACTAL.ZIP", [
        ("FRACTINT.EXE", filler("fractint", 7000)),
        ("FRACTINT.DOC", crlf("Fractint 19.6\n\nMandelbrot, Julia and many more.\n" * 30)),
        ("FRACTINT.HLP", filler("hlp", 2500)),
        ("SSTOOLS.INI", crlf("[fractint]\nvideo=F3\n")),
        ("MAPS/ALTERN.MAP", filler("map1", 768)),
        ("MAPS/BLUES.MAP", filler("map2", 768)),
    ])
    archive(INCOMING / "NEWTOOL.ZIP", [
        ("FILE_ID.DIZ", diz("""
NewTool 1.0 - the sysop's little helper.
Checks upload directories for names that
are already on the board.
""")),
        ("NEWTOOL.EXE", filler("newtool", 3000)),
        ("NEWTOOL.DOC", crlf("NewTool 1.0\n\nRun NEWTOOL in the BBS directory.\n")),
    ])

    # Came in by FTP: no line of the listing names it, so SORTDESK offers it after the
    # listed entries, with its FILE_ID.DIZ as the description.
    archive(INCOMING / "FTPSTARS.ZIP", [
        ("FILE_ID.DIZ", diz("""
StarField 2.1 - a VGA screen saver with
thousands of stars. Uploaded by FTP, so
the BBS never listed it.
""")),
        ("STARS.EXE", filler("stars", 2600)),
    ])

    (INCOMING / "FAQ1226.TXT").write_bytes(crlf("""
                  The Marshlight BBS FAQ - December edition

1. How do I get more download time?
   Upload! Every file the sysop posts earns you three times its size.

2. Why was my upload not posted yet?
   The sysop sorts the uploads every evening. Uploads that fail the
   CRC check, or that are already on the board, are not posted.

3. What are the node numbers?
   Node 1: 38,400 bps, Node 2: 14,400 bps.

4. Where do I find the door games?
   Main menu, D. The charts are in the Swamp Gas ezine.
""".lstrip("\n")))
    (INCOMING / "EZINE42.TXT").write_bytes(crlf("""
      ____                              ____
     / ___|_      ____ _ _ __ ___  _ __/ ___| __ _ ___
     \\___ \\ \\ /\\ / / _` | '_ ` _ \\| '_ \\ |  _ / _` / __|
      ___) \\ V  V / (_| | | | | | | |_) | |_| | (_| \\__ \\
     |____/ \\_/\\_/ \\__,_|_| |_| |_| .__/ \\____|\\__,_|___/
                                   |_|   issue 42

In this issue:
  - BBS news from the Lake Marsh area
  - Reviews: three new door games
  - The door game charts
""".lstrip("\n") + "".join("\nLine %d of the ezine's text." % n for n in range(1, 41)) + "\n"))
    (INCOMING / "SUNSET.GIF").write_bytes(b"GIF89a\x80\x02\xe0\x01\xf7\x00\x00" + filler("gif", 3000))
    (INCOMING / "PKZ204G.EXE").write_bytes(b"MZ\x90\x00\x03\x00\x00\x00" + filler("exe", 4000))
    (INCOMING / "BADUPLD.ARJ").write_bytes(b"\x60\xea" + filler("arj", 1200))

    # The listing's size column (columns 13 to 21) gives each file's size.
    listing = SAMPLE / "c/MLBS/UPLOADS"
    lines = listing.read_bytes().split(b"\r\n")
    for i, line in enumerate(lines):
        if len(line) >= 29 and line[25:26] == b"-" and line[28:29] == b"-":
            name = line[:12].decode("cp437").strip()
            size = (INCOMING / name).stat().st_size
            lines[i] = line[:12] + str(size).rjust(9).encode() + line[21:]
    listing.write_bytes(b"\r\n".join(lines))


if __name__ == "__main__":
    main()
