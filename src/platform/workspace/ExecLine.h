#pragma once

#include <QString>
#include <QStringList>

#include <expected>

namespace tessarine::platform {

// Why an Exec value was refused. A refused line is never run, and never handed to a shell instead.
enum class ExecLineError {
    empty,             // no program
    unterminatedQuote, // a double quote that never closes
    reservedCharacter, // a character the shell would treat specially, outside quotes (or ` and $ unescaped inside)
    invalidEscape,     // a backslash inside quotes before anything but " ` $ or a backslash
    unknownFieldCode,  // a % before a letter that names no field code, or a lone % at the end
};

QString execLineErrorText(ExecLineError error);

// What the field codes of an Exec line expand to. No files are passed: %f %F vanish, and so do %u %U
// unless addresses are given.
struct ExecFields {
    QString icon;            // %i: "--icon" and this, when not empty
    QString name;            // %c: the translated name
    QString desktopFilePath; // %k: the entry's own file
    // %u: the first of them, %U: each of them, each one whole argument however it is spelled.
    QStringList urls;
};

// Splits an Exec value (its string escapes already undone) into a program and its arguments, the way
// the desktop entry format defines it: arguments separated by spaces, double-quoted arguments with
// \" \` \$ \\ inside, field codes expanded. No shell ever sees the line: characters a shell would
// interpret are refused outside quotes and passed through literally inside them.
std::expected<QStringList, ExecLineError> parseExecLine(const QString& exec, const ExecFields& fields = {});

} // namespace tessarine::platform
