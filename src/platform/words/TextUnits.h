#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

namespace tessarine::platform {

// Lengths the user sees: user-perceived characters (extended grapheme clusters), never bytes or
// UTF-16 code units. A flag, a family emoji or a letter with combining accents is one character.
qsizetype graphemeCount(const QString& text);
// The first `count` user-perceived characters; empty for a count of 0 or less.
QString graphemePrefix(const QString& text, qsizetype count);

// Trimmed of white space and line breaks at both ends (Unicode white space).
QString trimmedWhitespaceAndNewlines(const QString& text);
// Trimmed of spaces and tabs at both ends; line breaks stay.
QString trimmedSpacesAndTabs(const QString& text);

// Text from outside (a title a service sent, a channel name) set apart from the text around it, so a
// direction mark or override inside it cannot reorder what is shown after it. Text with no
// right-to-left letter and no direction control comes back as it is.
QString isolatedText(const QString& text);

// The time of day in the locale's short form, without seconds even where that form has them (the C
// locale's does).
QString shortTimeText(const QTime& time, const QLocale& locale = QLocale());

} // namespace tessarine::platform
