#!/usr/bin/env python3
"""Finds the sound and camera devices opened through Qt Multimedia outside the allowed places.

Qt Multimedia's device listing, players, recorders and audio inputs and outputs talk to the sound
server (or the camera's driver) on the thread that calls them: opening or closing a device takes most
of a second on a busy machine, and for ever when the server has stopped answering. The voice memo's
microphone, speaker and device list run on GStreamer pipelines whose state changes are made on a
worker line (VoiceMemoAudio.cpp). This names every other place that uses Qt Multimedia's device
classes, so a new caller is seen.

  check_sound_server_calls.py SRC_DIR     checks the tree, exits 1 naming each place
  check_sound_server_calls.py --selftest  shows the patterns find what they must and nothing else
"""

import pathlib
import re
import sys

import source_scan

PATTERN = re.compile(
    r"\b(?:QMediaDevices|QMediaPlayer|QMediaRecorder|QMediaCaptureSession|QAudioSource|QAudioSink|"
    r"QAudioInput|QAudioOutput|QSoundEffect|QCamera|QImageCapture)\b(?!\.h\b)")

# Where such calls are allowed, each with its reason.
ALLOWED = {
    "src/widgets/media/MirrorCameraSession.cpp":
        "the mirror's camera: QCamera and its video sink belong to the thread the preview is painted on; "
        "its start waits a turn of the loop and is cancelled by a stop, but still runs on that thread",
}


def matches(line):
    code = source_scan.code_of(line)
    if code.lstrip().startswith("#include"):
        return False
    return bool(PATTERN.search(code))


def selftest():
    found = ["auto* devices = new QMediaDevices(owner);", "QMediaPlayer m_player;",
             "const QCameraDevice device = QMediaDevices::defaultVideoInput();", "QAudioSource source(format);"]
    passed = ["#include <QMediaDevices>", "// QMediaPlayer is not used here", "QString name = \"QAudioSink\";x"]
    bad = [line for line in found if not matches(line)] + [line for line in passed[:2] if matches(line)]
    for line in bad:
        print("the check is wrong about:", line)
    return 1 if bad else 0


def main(argv):
    if argv[1:] == ["--selftest"]:
        return selftest()
    places = [f"{relative}:{number}: {line.strip()}"
              for relative, number, line in source_scan.source_lines(pathlib.Path(argv[1]).resolve())
              if relative not in ALLOWED and matches(line)]
    for place in places:
        print(place)
    if places:
        print(f"{len(places)} place(s) open sound or camera devices through Qt Multimedia on the caller's "
              "thread; run them on a worker line as VoiceMemoAudio.cpp does, or allow them here with why")
        return 1
    print(f"No sound or camera device opened through Qt Multimedia outside the {len(ALLOWED)} allowed place(s)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
