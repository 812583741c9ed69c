#!/usr/bin/python3
"""The corpus as an independent reader sees it: icalendar, dateutil and recurring-ical-events, the
Debian packages python3-icalendar and python3-recurring-ical-events.

    reference.py ZONE            prints every occurrence of windows.txt seen from ZONE
    reference.py --write         writes expected/<zone>.txt for the four zones of the test
    reference.py --check         exits 1 when expected/ differs from what the reader says now

A line is "file | start | end | title": local times "YYYY-MM-DD HH:MM", dates "YYYY-MM-DD" (an all-day
end is the day after). A file the reader cannot read gives one line "file | error | <why>".
"""
import datetime
import os
import sys
import zoneinfo

try:
    import icalendar
    import recurring_ical_events
except ImportError:
    print("the reference reader needs python3-icalendar and python3-recurring-ical-events")
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.dirname(HERE)
ZONES = ["Asia/Tokyo", "Europe/Berlin", "America/New_York", "America/Los_Angeles"]


def text_of(raw):
    # The same reading every calendar program does of undeclared bytes: a byte-order mark first.
    if raw.startswith(b"\xff\xfe") or raw.startswith(b"\xfe\xff"):
        return raw.decode("utf-16")
    if raw.startswith(b"\xef\xbb\xbf"):
        raw = raw[3:]
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("cp1252", errors="replace")


def moment(value, zone):
    if isinstance(value, datetime.datetime):
        if value.tzinfo is not None:
            value = value.astimezone(zone)
        return value.strftime("%Y-%m-%d %H:%M")
    return value.strftime("%Y-%m-%d")


def end_of(event, start):
    if "DTEND" in event:
        return event["DTEND"].dt
    if "DURATION" in event:
        return start + event["DURATION"].dt
    if isinstance(start, datetime.datetime):
        return start
    return start + datetime.timedelta(days=1)


def read(name, first, last, zone):
    with open(os.path.join(DATA, name), "rb") as f:
        raw = f.read()
    local = zoneinfo.ZoneInfo(zone)
    start = datetime.datetime.combine(first, datetime.time(), local)
    end = datetime.datetime.combine(last, datetime.time(), local)
    try:
        calendar = icalendar.Calendar.from_ical(text_of(raw))
        events = recurring_ical_events.of(calendar).between(start, end)
    except Exception as error:  # the reader's own limits are part of what it reports
        return ["%s | error | %s" % (name, type(error).__name__)]
    lines = []
    for event in events:
        begin = event["DTSTART"].dt
        title = str(event.get("SUMMARY", "")).replace("\n", " ")
        lines.append("%s | %s | %s | %s" % (name, moment(begin, local), moment(end_of(event, begin), local), title))
    return lines


def manifest():
    with open(os.path.join(HERE, "windows.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                name, first, last = line.split()
                yield name, datetime.date.fromisoformat(first), datetime.date.fromisoformat(last)


def reading(zone):
    lines = []
    for name, first, last in manifest():
        lines += sorted(read(name, first, last, zone))
    return "".join(line + "\n" for line in lines)


def expected_path(zone):
    return os.path.join(HERE, "expected", zone.replace("/", "-") + ".txt")


def main(arguments):
    if arguments == ["--write"]:
        os.makedirs(os.path.join(HERE, "expected"), exist_ok=True)
        for zone in ZONES:
            with open(expected_path(zone), "w", encoding="utf-8") as f:
                f.write(reading(zone))
        return 0
    if arguments == ["--check"]:
        stale = [zone for zone in ZONES if open(expected_path(zone), encoding="utf-8").read() != reading(zone)]
        for zone in stale:
            print("expected/%s differs from the reference reader" % os.path.basename(expected_path(zone)))
        return 1 if stale else 0
    if len(arguments) == 1:
        sys.stdout.write(reading(arguments[0]))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
