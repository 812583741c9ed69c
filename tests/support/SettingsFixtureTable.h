/*
 * Reads the fixture table into rows and puts a setting's kind, range and default against the same
 * notation. readExpectedRows() reports an unreadable file or a malformed line as a test failure
 * and carries on with what it has. kindName() and rangeName() give text to hold against a cell,
 * while sameDefault() does the comparison itself, since for numbers the stored type counts as well
 * as the value.
 */
#pragma once

// The independent account of every stored preference (tests/data/settings/table.tsv): key, kind,
// default, the range a stored value is read into and the range it is written in. The shared store's own
// table and the settings widget folders declare are both checked against it.

#include "settings/WidgetSettingsTable.h"

#include <QByteArrayList>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tessarine::testing::settingsfixture {

using settings::ScreenBound;
using settings::SettingKind;
using settings::SettingRange;

struct ExpectedRow {
    // Counted from 1 over the whole file, blank and comment lines included, so it is the number an
    // editor shows.
    int line = 0;
    QString key, kind, defaultValue, loadRange, writeRange;
};

inline std::vector<ExpectedRow> readExpectedRows()
{
    QFile file(QStringLiteral(TESSARINE_TEST_DATA_DIR "/settings/table.tsv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // ADD_FAILURE marks the test failed without ending it, so the caller goes on with an empty
        // list.
        ADD_FAILURE() << "cannot open " << file.fileName().toStdString();
        return {};
    }
    std::vector<ExpectedRow> rows;
    int line = 0;
    while (!file.atEnd()) {
        ++line;
        // Trimming removes the line end but also tabs at either edge: a row whose last cell is
        // empty comes out as four cells, not five, and is reported below.
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = text.split(QLatin1Char('\t'));
        if (cells.size() != 5) {
            ADD_FAILURE() << "table.tsv line " << line << " has " << cells.size() << " cells";
            continue;
        }
        rows.push_back({line, cells[0], cells[1], cells[2], cells[3], cells[4]});
    }
    return rows;
}

inline QString kindName(SettingKind kind)
{
    switch (kind) {
    case SettingKind::Bool:
        return QStringLiteral("boolean");
    case SettingKind::Integer:
        return QStringLiteral("integer");
    case SettingKind::Double:
        return QStringLiteral("double");
    case SettingKind::Text:
        return QStringLiteral("text");
    case SettingKind::OptionalText:
        return QStringLiteral("optional-text");
    case SettingKind::OptionalData:
        return QStringLiteral("optional-data");
    case SettingKind::TextList:
        return QStringLiteral("text-list");
    case SettingKind::DataList:
        return QStringLiteral("data-list");
    case SettingKind::Browser:
        return QStringLiteral("browser");
    case SettingKind::BarPosition:
        return QStringLiteral("bar-position");
    case SettingKind::StripAppearance:
        return QStringLiteral("strip-appearance");
    }
    return {};
}

// The range of a setting in the fixture's notation.
inline QString rangeName(const std::optional<SettingRange>& range, ScreenBound bound, const char* none)
{
    // A screen bound wins over a fixed range. With neither, the caller's own word for no range is
    // used; a range from 10 to 40 gives 10..40.
    if (bound == ScreenBound::Width)
        return QStringLiteral("screen-width");
    if (bound == ScreenBound::Height)
        return QStringLiteral("screen-height");
    if (!range)
        return QString::fromLatin1(none);
    return QStringLiteral("%1..%2").arg(range->lower).arg(range->upper);
}

// The default in the fixture's notation: numbers compare by value and type, texts are quoted.
inline bool sameDefault(SettingKind kind, const QVariant& value, const QString& expected)
{
    switch (kind) {
    case SettingKind::Bool:
        return expected == QLatin1String(value.toBool() ? "true" : "false");
    case SettingKind::Integer:
        // The variant must hold a long long: an int of 5 fails against the cell 5 though the
        // values agree.
        return expected.toLongLong() == value.toLongLong() && value.typeId() == QMetaType::LongLong;
    case SettingKind::Double:
        return expected.toDouble() == value.toDouble() && value.typeId() == QMetaType::Double;
    case SettingKind::OptionalText:
    case SettingKind::OptionalData:
        // No default means an invalid variant, so a valid one holding empty text does not match
        // nil.
        return expected == QLatin1String("nil") && !value.isValid();
    case SettingKind::TextList:
        return expected == QLatin1String("[]") && value.toStringList().isEmpty();
    case SettingKind::DataList:
        return expected == QLatin1String("[]") && value.value<QByteArrayList>().isEmpty();
    case SettingKind::Text:
        return expected == QStringLiteral("\"%1\"").arg(value.toString());
    case SettingKind::Browser:
    case SettingKind::BarPosition:
    case SettingKind::StripAppearance:
        // A cell of - accepts whatever default the setting has; any other cell must equal its
        // text.
        return expected == QLatin1String("-") || value.toString() == expected;
    }
    return false;
}

} // namespace tessarine::testing::settingsfixture
