#!/usr/bin/env python3
"""Finds the places that read a service's answer on the main thread.

An answer may be as large as its request's cap (megabytes): decoding it on the main thread froze every
widget for seconds. HttpClient::sendParsed reads the answer on a worker and hands the main thread only
what is kept of it; the plain send() hands the main thread the whole body. This names every call of
send() on an HTTP client in src/ outside the listed places, each of which reads no more than its
reason says.

  check_service_answers.py SRC_DIR     checks the tree, exits 1 naming each place
  check_service_answers.py --selftest  shows the pattern finds what it must and nothing else
"""

import re
import sys

import source_scan

PATTERNS = [
    ("an answer handed whole to the main thread",
     re.compile(r"\b\w*[hH]ttp\w*\s*(?:\.|->)\s*send\s*\(|\bHttpClient::shared\(\)\s*\.\s*send\s*\(")),
]

# Where send() stays, each with what its callback reads.
ALLOWED = [
    ("src/configure/BetaFeedback.cpp", "m_http.send(", "the feedback post: only the status is read"),
    ("src/platform/browser/BrowserTabs.cpp", "m_http.send(",
     "activating or opening a tab: only whether it succeeded is read"),
    ("src/platform/browser/DevToolsAutomation.cpp", "m_http.send(",
     "the browser's version document: capped at 64 KB, one small object"),
    ("src/widgets/media/MusicArtwork.cpp", "m_http.send(",
     "a picture: its bytes go to the picture kit, which decodes them on its worker"),
]


def find(src, allowed=None):
    return source_scan.find(src, PATTERNS, allowed if allowed is not None else source_scan.Allowed(ALLOWED),
                            blank_strings=True)


def selftest():
    found = ["m_http.send(", "return http.send(std::move(request), [](const HttpResult&) {});",
             "auto* call = m_services.http.send(", "m_http->send(request, done, this);",
             "HttpClient::shared().send(request, done);"]
    passed = ["m_http.sendParsed(", "// m_http.send( was here", "sender.send(number, text, done);",
              "QString text = \"m_http.send(\";", "socket->sendTextMessage(text);"]
    wrong = [line for line in found if not any(p.search(source_scan.code_of(line, True)) for _, p in PATTERNS)]
    wrong += [line for line in passed if any(p.search(source_scan.code_of(line, True)) for _, p in PATTERNS)]
    for line in wrong:
        print("the check is wrong about:", line)
    return 1 if wrong else 0


def main(arguments):
    if arguments == ["--selftest"]:
        return selftest()
    if len(arguments) != 1:
        print(__doc__)
        return 2
    allowed = source_scan.Allowed(ALLOWED)
    found = find(arguments[0], allowed)
    return source_scan.report(
        "check_service_answers.py", found,
        ("Answers read on the main thread (read them on a worker with HttpClient::sendParsed, or list the "
         "place in tests/layering/check_service_answers.py with what it reads):"),
        f"Every service's answer is read on a worker, outside the {len(ALLOWED)} allowed places",
        allowed.stale())


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
