#!/usr/bin/env python3
"""Finds lists of the user's items built as one widget per item.

A list the user's data fills (hidden emojis, folders, focus groups, tasks, history entries) can hold
thousands of items. Built as a widget per item, a page or popover makes thousands of widgets on the
GUI thread and makes them all again at every change. Such lists are rows of one view over a
strip::KeyedListModel (strip/TextRowList.h for rows of text with a remove mark), kept in step by
difference. This names every loop in src/ that makes a widget on each pass and puts it into a layout
or a list, unless the loop's own header shows its bound (a fixed list in braces, a k-constant, a cut
with mid() or a second bound in the condition) or the place is listed below with why it stays small.
A list cut at a bound ends in a row saying how many it leaves out, in the kit's words
(strip::moreRowsText); this also names every place outside the kit that writes those words itself.

  check_row_lists.py SRC_DIR                 checks the tree, exits 1 naming each place
  check_row_lists.py --expect FILE SRC_DIR   exits 0 only when the places found are exactly the lines
                                             of FILE (the check's own test over a fixture tree)
"""

import pathlib
import re
import sys

import source_scan

# A widget made in the loop's body, and that widget put somewhere a list shows it.
MAKES_WIDGET = re.compile(
    r"\bnew\s+(?:Q\w+|\w*(?:Row|Button|Label|Chip|Cell|Tile|Card|View|Field|Icon|Section|Swatch|Widget)\w*)\s*[({]"
    r"|\bmake\w*(?:Row|Button|Label|Chip|Cell|Tile|Card|Toggle|Swatch)\w*\s*\(")
PLACES_WIDGET = re.compile(r"\b(?:addWidget|insertWidget|addRow|setItemWidget|setIndexWidget)\s*\(")
# A header that shows its own bound: a fixed list, a constant table, a cut or a second limit.
BOUNDED_HEADER = re.compile(r":\s*\{|:\s*k[A-Z]\w*\s*\)|:\s*\w+\(\)\.mid\(|\.mid\(\s*0\s*,|&&\s*\w+\s*<|\bstd::min\(")
LOOP = re.compile(r"\b(?:for|while)\s*\(")
# A string that counts what a cut list leaves out ("and %1 more"), written outside the kit.
OWN_MORE_WORDS = re.compile(r'"[^"]*%L?\d+\s+more\s*"')
MORE_WORDS_HOME = "src/strip/TextRowList.cpp"

# Loops over lists the program itself bounds, each with why it stays small. Keyed by file and the
# loop's first line, so a new loop in the same file is still found.
ALLOWED = [
    ("src/configure/FocusGroupAndWidgetListPanel.cpp",
     "for (const settings::AnyTessarineWidget& widget : settings::pickableWidgets()) {",
     "the widget kinds of the catalogue, a few dozen, made once"),
    ("src/configure/FocusGroupsDetailView.cpp",
     "for (const settings::AnyTessarineWidget& widget : settings::pickableWidgets()) {",
     "the widget kinds of the catalogue, a few dozen, made once"),
    ("src/configure/SeparatorSettingsView.cpp", "for (int i = 0; i < titles.size(); ++i) {",
     "the separator styles, a fixed handful"),
    ("src/configure/WidgetSettingsContent.cpp",
     "for (const settings::SettingSpec& spec : settings::settingSpecs()) {",
     "the settings one widget kind declares"),
    ("src/desktop/DesktopClutterOverlay.cpp", "for (QScreen* screen : screens) {", "one window per screen"),
    ("src/desktop/DesktopTint.cpp", "for (QScreen* screen : screens) {", "one window per screen"),
    ("src/widgets/contacts/FavoritesSection.cpp", "for (const ContactFavorite& favorite : favorites) {",
     "favourites: the manager refuses more than its limit"),
    ("src/widgets/contacts/PhoneChoiceSheet.cpp", "for (qsizetype i = 0; i < m_pending.options.size(); ++i) {",
     "the numbers of one contact card"),
    ("src/widgets/desk/ClipboardPopoverContent.cpp", "for (const ClipboardItem& item : std::as_const(m_items)) {",
     "one category's items, cut to its count setting (at most 20)"),
    ("src/widgets/desk/ClipboardSettingsPage.cpp", "for (const auto& row : rows) {",
     "the clipboard's fixed categories"),
    ("src/widgets/desk/EmojiMenuBarView.cpp", "for (const QString& emoji : std::as_const(shown)) {",
     "the emojis the strip shows, at most the count setting (12)"),
    ("src/widgets/files/QuickFilesSettingsPage.cpp", "for (QuickFileFolder folder : allQuickFileFolders()) {",
     "the quick folders, a fixed set"),
    ("src/widgets/market/PreferenceControls.cpp", "for (int i = 0; i < options.size(); ++i) {",
     "the options of one control, fixed in code"),
    ("src/widgets/market/StocksControls.cpp", "for (const auto& [title, presets] : tables) {",
     "the preset tables, fixed in code"),
    ("src/widgets/market/StocksControls.cpp", "for (const PresetItem& preset : *presets) {",
     "the presets of one table, fixed in code"),
    ("src/widgets/market/SystemMonitorPopoverContent.cpp", "for (const Row& row : std::as_const(wanted))",
     "the system monitor's fixed rows"),
    ("src/widgets/media/VideoSettingsPage.cpp", "for (const auto& [id, name] : streamingBrands()) {",
     "the streaming services, a fixed set"),
    ("src/widgets/trackers/MoodDashboardView.cpp", "for (const MoodDistributionPair& pair : distribution)",
     "one bar per mood kind, a fixed set"),
    ("src/widgets/trackers/MoodIconPickerView.cpp", "for (const QString& name : assetIcons) {",
     "the mood pictures shipped with the program"),
    ("src/widgets/trackers/MoodMonthGridView.cpp", "for (int i = 0; i < places.size(); ++i) {",
     "the days of one month"),
    ("src/widgets/trackers/MoodWeekView.cpp", "for (const MoodDay& day : days) {", "the days of one week"),
    ("src/widgets/trackers/MoodWidgetView.cpp", "for (const Mood& mood : moods) {", "the mood kinds, a fixed set"),
    ("src/widgets/files/QuickFilesSettingsPage.cpp", "for (const auto& [label, shown] : toggles)",
     "the four folders"),
    ("src/widgets/git/GitStagePopoverContent.cpp", "for (const ChangedFile& file : files) {",
     "the changed files, cut to the popover's 500 rows"),
    ("src/widgets/market/SystemMonitorWidgetView.cpp", "for (int i = 0; i < titles.size(); ++i)",
     "the five metrics"),
    ("src/widgets/trackers/TimerPresets.cpp", "for (qint64 minutes : TimerManager::timerPresetMinutes) {",
     "the timer's nine presets"),
    ("src/widgets/files/DropzoneWidgetView.cpp", "for (const DroppedFile& file : files)",
     "the drop zone's files: the shelf keeps at most DropzoneManager::maxFiles (50) and cuts a longer stored "
     "list when it loads"),
    ("src/widgets/files/ShareZoneWidgetView.cpp", "for (const ShareZoneFile& file : files)",
     "the share zone's files: the zone keeps at most ShareZoneManager::maxFiles (20) and cuts a longer stored "
     "list when it loads"),
    ("src/widgets/trackers/MoodHistoryList.cpp", "for (const MoodDay& day : days) {",
     "the last MoodStatistics::kHistoryDays (30) days"),

]

def loops(text):
    """(line number, header line, body) of each loop in the text."""
    for match in LOOP.finditer(text):
        i = match.end()
        depth = 1
        while depth and i < len(text):
            depth += text[i] == "("
            depth -= text[i] == ")"
            i += 1
        header_end = i
        while i < len(text) and text[i] in " \t\n":
            i += 1
        if i < len(text) and text[i] == "{":
            depth = 0
            j = i
            while j < len(text):
                depth += text[j] == "{"
                depth -= text[j] == "}"
                j += 1
                if depth == 0:
                    break
            body = text[i:j]
        else:
            body = text[i:text.find(";", i) + 1]
        line = text.count("\n", 0, match.start()) + 1
        yield line, text[match.start():header_end], body


def find(src, allowed=None):
    allowed = allowed if allowed is not None else source_scan.Allowed(ALLOWED)
    found = []
    root = pathlib.Path(src)
    for file in sorted(list(root.rglob("*.cpp")) + list(root.rglob("*.h"))):
        relative = "src/" + file.relative_to(root).as_posix()
        if relative.startswith("src/platform/"):
            continue
        raw_lines = file.read_text(encoding="utf-8", errors="replace").splitlines()
        text = "\n".join(source_scan.code_of(l, blank_strings=True) for l in raw_lines)
        for line, header, body in loops(text):
            if not (MAKES_WIDGET.search(body) and PLACES_WIDGET.search(body)):
                continue
            if BOUNDED_HEADER.search(header):
                continue
            raw = raw_lines[line - 1]
            if allowed(relative, raw):
                continue
            found.append(f"{relative}:{line}: a widget per item: {raw.strip()}")
        if relative != MORE_WORDS_HOME:
            for number, raw in enumerate(raw_lines, 1):
                if OWN_MORE_WORDS.search(source_scan.code_of(raw)):
                    found.append(f"{relative}:{number}: its own words for a cut list: {raw.strip()}")
    return found


def main(arguments):
    early = source_scan.expect_or_usage(arguments, lambda src: find(src, source_scan.Allowed([])), "lists", __doc__)
    if early is not None:
        return early
    allowed = source_scan.Allowed(ALLOWED)
    found = find(arguments[0], allowed)
    stale = allowed.stale()
    if found or stale:
        if found:
            print("Lists built as a widget per item (make them rows of one view over strip::KeyedListModel, "
                  "e.g. strip/TextRowList.h, or list the place in tests/layering/check_row_lists.py with why "
                  "it stays small), or cut lists writing their own words for what they leave out (use "
                  "strip::moreRowsText):")
            for place in found:
                print("  " + place)
        if stale:
            print("Listed places no longer found (remove them from the list):")
            for place in stale:
                print("  " + place)
        return 1
    print(f"No list of the user's items built as a widget per item ({len(ALLOWED)} small lists allowed), "
          "no cut list with words of its own")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
