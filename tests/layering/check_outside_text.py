#!/usr/bin/env python3
"""Finds the places that hand text to something that reads it as markup.

A tool tip, and a label left at its automatic text format, read their text as markup when it looks like
markup: a to-do titled "Fix <table> layout" showed "Fix", one holding <img src=...> loaded the picture
on the main thread, and text escaped by hand showed "&amp;" where it was not read as markup. Text from
outside (files, services, other programs, the user) reaches a tool tip through platform::plainToolTip
and a label set to plain text (setTextFormat(Qt::PlainText), platform::setPlainLabelText). This names:

  - every setToolTip() and tool-tip role whose text is more than the program's own literals and
    constants, unless it goes through plainToolTip;
  - every QLabel made in a file that is given text other than literals (at construction or through
    setText) and is never set to plain text in that file, nor made by a function that does so;
  - every menu entry of more than literals not made through platform::plainMenuText: an "&" in it
    would mark a shortcut key and vanish;
  - every row a list paints itself whose text is read from its model and laid out as it is (elided or
    drawn), not through strip::rowLineText: a to-do of megabytes was laid out whole at every paint.

  check_outside_text.py SRC_DIR     checks the tree, exits 1 naming each place
  check_outside_text.py --selftest  shows the rules find what they must and nothing else
"""

import pathlib
import re
import sys

import source_scan

HELPER = re.compile(r"\bplainToolTip\s*\(")
# Words that make a text out of literals without adding outside text.
LITERAL_WORDS = {"QStringLiteral", "QLatin1String", "QString", "QLatin1Char", "QLatin1StringView", "QStringView",
                 "u", "tr", "fromLatin1", "fromUtf8", "QChar"}
CONSTANT = re.compile(r"^k[A-Z]\w*$")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")

# Places allowed to hand such text on, each with its reason. A label the code sets to rich text or
# Markdown itself (the clipboard's preview, built from escaped text) is its own decision and not named.
ALLOWED = [
    ("src/app/TrayMenuContent.cpp", "QAction* action = menu.addAction(title);",
     "addCommand: the program's own commands, each given a fixed title"),
    ("src/strip/BoundedTextInput.cpp", "QAction* action = menu->addAction(text);",
     "the text field's own Cut, Copy and Paste entries, each given a fixed title"),
]


def strip_comments(text):
    """The file's code with // and /* */ comments blanked (line breaks kept) and string contents kept."""
    return "\n".join(source_scan.code_of(line) for line in re.sub(
        r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S).split("\n"))


def blank_strings(code):
    return "\n".join(source_scan.code_of(line, True) for line in code.split("\n"))


def call_argument(code, open_paren):
    """The text between the parenthesis at open_paren and its partner."""
    depth = 0
    for index in range(open_paren, len(code)):
        c = code[index]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                return code[open_paren + 1:index]
    return code[open_paren + 1:]


def top_level_split(argument, separators):
    """argument cut at the separators found outside brackets, as (part, separator after it) pairs."""
    parts, depth, start = [], 0, 0
    index = 0
    while index < len(argument):
        c = argument[index]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0 and c in separators:
            if c == ":" and (argument[index:index + 2] == "::" or argument[index - 1:index + 1] == "::"):
                index += 2 if argument[index:index + 2] == "::" else 1
                continue
            parts.append((argument[start:index], c))
            start = index + 1
        index += 1
    parts.append((argument[start:], None))
    return parts


def is_fixed_text(argument):
    """True when the text is made only of literals and the program's constants: a ternary's conditions
    may name anything, its values may not."""
    blanked = blank_strings(argument)
    if HELPER.search(blanked):
        return True
    # A number written out is never markup.
    while (number := re.search(r"\bQString::number\s*\(", blanked)):
        inner = call_argument(blanked, number.end() - 1)
        blanked = blanked[:number.start()] + blanked[number.end() + len(inner) + 1:]
    for part, after in top_level_split(blanked, "?:,"):
        if after == "?":
            continue
        for word in IDENTIFIER.findall(part):
            if word not in LITERAL_WORDS and not CONSTANT.match(word):
                return False
    return True


def line_of(code, index):
    return code.count("\n", 0, index) + 1


def tooltip_places(relative, code, lines):
    found = []
    for match in re.finditer(r"\bsetToolTip\s*\(", code):
        argument = call_argument(code, match.end() - 1)
        # Escaped by hand, the text shows its entities wherever the tool tip is not read as markup.
        if not is_fixed_text(argument) or "toHtmlEscaped" in argument:
            number = line_of(code, match.start())
            found.append((relative, number, "a tool tip of outside text", lines[number - 1]))
    # An item's tool-tip role: the value a `case Qt::ToolTipRole:` returns, or one set with the role.
    for match in re.finditer(r"case\s+Qt::ToolTipRole\s*:", code):
        returned = re.compile(r"\breturn\b([^;]*);").search(code, match.end())
        if returned and not is_fixed_text(returned.group(1)):
            number = line_of(code, match.start())
            found.append((relative, number, "a tool-tip role of outside text", lines[number - 1]))
    for match in re.finditer(r"\b(?:setItemData|setData)\s*\(", code):
        argument = call_argument(code, match.end() - 1)
        if "Qt::ToolTipRole" not in argument:
            continue
        parts = [part for part, _ in top_level_split(argument, ",")]
        if len(parts) >= 2 and not is_fixed_text(parts[1]):
            number = line_of(code, match.start())
            found.append((relative, number, "a tool-tip role of outside text", lines[number - 1]))
    return found


def plain_label_makers(src):
    """The functions below src that make a label and set it to plain text themselves (makeCaption...):
    a label they return needs nothing more."""
    bodies = {}
    for file in sorted(pathlib.Path(src).rglob("*.cpp")):
        code = strip_comments(file.read_text(encoding="utf-8", errors="replace"))
        for match in re.finditer(r"\b(?:QLabel|\w*Label)\s*\*\s*(\w+)\s*\([^;{]*\)\s*(?:const\s*)?\{", code):
            bodies.setdefault(match.group(1), []).append(call_argument(code, match.end() - 1))
    makers = {name for name, found in bodies.items()
              if all(re.search(r"setTextFormat\s*\(\s*Qt::PlainText\s*\)", body) for body in found)}
    # One that makes its label with another maker is one too.
    while True:
        more = {name for name, found in bodies.items() if name not in makers
                and all(any(re.search(r"\b" + maker + r"\s*\(", body) for maker in makers) for body in found)}
        if not more:
            return makers
        makers |= more


PLAIN_MAKERS = set()


def label_places(relative, code, lines, header_code):
    found = []
    everything = code + "\n" + header_code
    names = set(re.findall(r"\b(\w+)\s*=\s*new\s+QLabel\s*\(", code))
    names |= set(re.findall(r"\bQLabel\s*\*\s*(\w+)\s*[;={]", everything))
    plain = set(re.findall(r"\b(\w+)\s*->\s*setTextFormat\s*\(\s*Qt::PlainText\s*\)", code))
    for made in (r"\b(\w+)\s*=\s*(?:\w+::)*(\w+)\s*\(", r"\b(\w+)\s*=\s*\w+\s*\(\s*(?:\w+::)*(\w+)\s*\("):
        for name, maker in re.findall(made, code):
            if maker in PLAIN_MAKERS:
                plain.add(name)
    rich_allowed = {name for name in re.findall(r"\b(\w+)\s*->\s*setTextFormat\s*\(\s*Qt::(?:RichText|MarkdownText)",
                                                code)}
    # Labels made with text: `new QLabel(text, parent)`, assigned or not.
    for match in re.finditer(r"(?:\b(\w+)\s*=\s*)?new\s+QLabel\s*\(", code):
        name = match.group(1)
        if not name:
            # Made inside an expression: the name the statement assigns it to, if any.
            start = max(code.rfind(";", 0, match.start()), code.rfind("{", 0, match.start()),
                        code.rfind("}", 0, match.start()))
            assigned = re.search(r"\b(\w+)\s*=(?!=)", code[start + 1:match.start()])
            name = assigned.group(1) if assigned else None
        parts = [part.strip() for part, _ in top_level_split(call_argument(code, match.end() - 1), ",")]
        if len(parts) < 2 or not parts[0] or is_fixed_text(parts[0]):
            continue
        if name and (name in plain or name in rich_allowed):
            continue
        number = line_of(code, match.start())
        found.append((relative, number, "a label of outside text that may read it as markup", lines[number - 1]))
    for match in re.finditer(r"\b(\w+)\s*->\s*setText\s*\(", code):
        name = match.group(1)
        if name not in names or name in plain or name in rich_allowed:
            continue
        if is_fixed_text(call_argument(code, match.end() - 1)):
            continue
        number = line_of(code, match.start())
        found.append((relative, number, "a label of outside text that may read it as markup", lines[number - 1]))
    return found


MENU_HELPER = re.compile(r"\bplainMenuText\s*\(")


def menu_places(relative, code, lines):
    """Menu entries made of more than literals: "&" in them marks a shortcut key unless doubled."""
    found = []
    for match in re.finditer(r"(?:->|\.)\s*addAction\s*\(", code):
        parts = [part.strip() for part, _ in top_level_split(call_argument(code, match.end() - 1), ",")]
        if parts and re.search(r"[iI]con\b|\bQIcon\b", blank_strings(parts[0])):
            parts = parts[1:]
        if not parts or not parts[0] or re.fullmatch(r"\w*[aA]ction", parts[0]):
            continue
        if MENU_HELPER.search(parts[0]) or is_fixed_text(parts[0]):
            continue
        number = line_of(code, match.start())
        found.append((relative, number, "a menu entry of outside text", lines[number - 1]))
    return found


ROW_HELPER = re.compile(r"\b(rowLineText|boundedOutsideText)\s*\(")


def painted_row_places(relative, code, lines):
    """Text read from a model and laid out whole, at every paint of its row."""
    found = []
    for match in re.finditer(r"\b(elidedText|drawText)\s*\(", code):
        argument = call_argument(code, match.end() - 1)
        if not re.search(r"\bindex\s*\.\s*data\s*\(|\.data\s*\(\s*Qt::DisplayRole", blank_strings(argument)):
            continue
        if ROW_HELPER.search(argument):
            continue
        number = line_of(code, match.start())
        found.append((relative, number, "a row's text laid out unbounded", lines[number - 1]))
    return found


def find_in_text(relative, text, header_text=""):
    code = strip_comments(text)
    lines = text.split("\n")
    return (tooltip_places(relative, code, lines) + label_places(relative, code, lines, strip_comments(header_text))
            + menu_places(relative, code, lines) + painted_row_places(relative, code, lines))


def find(src, allowed):
    src = pathlib.Path(src)
    PLAIN_MAKERS.update(plain_label_makers(src))
    found = []
    for file in sorted(src.rglob("*.cpp")) + sorted(src.rglob("*.h")):
        relative = "src/" + file.relative_to(src).as_posix()
        text = file.read_text(encoding="utf-8", errors="replace")
        header = file.with_suffix(".h")
        header_text = header.read_text(encoding="utf-8", errors="replace") if file.suffix == ".cpp" and \
            header.exists() else ""
        for path, number, what, line in find_in_text(relative, text, header_text):
            if not allowed(path, line):
                found.append(f"{path}:{number}: {what}: {line.strip()}")
    return found


def selftest():
    flagged = {
        "button->setToolTip(habit.name);": "tool tip",
        "setToolTip(habit.name.toHtmlEscaped());": "escaped by hand",
        "setToolTip(platform::plainToolTip(habit.name.toHtmlEscaped()));": "escaped by hand before the helper",
        "setToolTip(QStringLiteral(\"Open \") + app.name);": "literal and outside",
        "setToolTip(QStringLiteral(\"%1 items\").arg(count));": "argument",
        "setToolTip(failed ? error : QString());": "ternary value",
        "case Qt::ToolTipRole:\n    return item.title;": "role",
        "setItemData(0, option, Qt::ToolTipRole);": "item data",
        "auto* label = new QLabel(item.title, this);": "label made with text",
        "QLabel* m_title = nullptr;\nvoid f() { m_title->setText(title); }": "label text",
        "QAction* a = menu->addAction(channel.name);": "menu entry",
        "menu->addAction(icon, channel.name);": "menu entry with an icon",
        "painter->drawText(r, 0, m.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, w));":
            "a row's text elided whole",
        "painter->drawText(r, Qt::AlignLeft, index.data().toString());": "a row's text drawn whole",
    }
    passed = {
        "setToolTip(platform::plainToolTip(habit.name));": "helper",
        "setToolTip(QStringLiteral(\"Stop\"));": "literal",
        "setToolTip(playing ? QStringLiteral(\"Stop\") : QStringLiteral(\"Play\"));": "ternary of literals",
        "setToolTip(alarm ? kStopToolTip : QString());": "constant",
        "case Qt::ToolTipRole:\n    return plainToolTip(item.title);": "role through helper",
        "auto* label = new QLabel(item.title, this);\nlabel->setTextFormat(Qt::PlainText);": "plain label",
        "auto* label = new QLabel(QStringLiteral(\"Name\"), this);": "label of a literal",
        "QLabel* makeNote(const QString& t)\n{\n    auto* l = new QLabel(t);\n    l->setTextFormat(Qt::PlainText);\n"
        "    return l;\n}\nvoid f() { m_note = makeNote(QString()); m_note->setText(error); }": "plain maker",
        "QLabel* label = small ? makeSmall(text) : new QLabel(text, this);\nlabel->setTextFormat(Qt::PlainText);":
            "plain label made in a ternary",
        "QLabel* m_count = nullptr;\nvoid f() { m_count->setText(QString::number(events.size())); }": "number",
        "auto* label = new QLabel(this);\nlabel->setTextFormat(Qt::PlainText);\nlabel->setText(title);": "plain",
        "// setToolTip(habit.name);": "comment",
        "menu->addAction(platform::plainMenuText(channel.name));": "menu entry through the helper",
        "menu->addAction(QStringLiteral(\"Open\"));\nmenu->addAction(action);": "fixed entry, an action",
        "painter->drawText(r, 0, strip::rowLineText(index.data().toString(), m, Qt::ElideRight, w));":
            "a row's text through the helper",
        "painter->drawText(r, 0, m.elidedText(item.title, Qt::ElideRight, w));": "a title bounded where it is kept",
    }
    PLAIN_MAKERS.add("makeNote")
    wrong = [f"{why}: {code}" for code, why in flagged.items() if not find_in_text("src/x.cpp", code)]
    wrong += [f"{why}: {code}" for code, why in passed.items() if find_in_text("src/x.cpp", code)]
    for line in wrong:
        print("the check is wrong about", line)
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
        "check_outside_text.py", found,
        ("Outside text where markup is read or laid out unbounded (hand it to platform::plainToolTip, "
         "plainMenuText or strip::rowLineText, set the label to plain text, or list the place in "
         "tests/layering/check_outside_text.py with its reason):"),
        "Every tool tip, label, menu entry and painted row of outside text shows it as plain text",
        allowed.stale())


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
