/*
 * Turns an Exec value into a list of a program and its arguments in one left-to-right pass, with
 * no shell involved. parseExecLine gathers text in a current argument; a space or the end of the
 * line makes finish flush it to the list, while fieldCode expands a % code either into that text
 * or into a flag that finish resolves. Expanded text is never scanned again, so spaces or quotes
 * in a name or address cannot split or alter arguments. The first error ends the parse and no
 * partial list is returned.
 */
#include "platform/workspace/ExecLine.h"

namespace tessarine::platform {

namespace {

// Outside quotes these would mean something to a shell; the format requires them quoted.
bool isReservedOutsideQuotes(QChar c)
{
    // The double quote is listed but parseExecLine handles it before asking here. A tab is
    // refused, not taken as a separator.
    static const QString kReserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    return kReserved.contains(c);
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char(' ');
}

} // namespace

QString execLineErrorText(ExecLineError error)
{
    switch (error) {
    case ExecLineError::empty:
        return QStringLiteral("the Exec line names no program");
    case ExecLineError::unterminatedQuote:
        return QStringLiteral("a quoted argument is not closed");
    case ExecLineError::reservedCharacter:
        return QStringLiteral("a reserved character is not quoted");
    case ExecLineError::invalidEscape:
        return QStringLiteral("a backslash inside quotes escapes nothing it may");
    case ExecLineError::unknownFieldCode:
        return QStringLiteral("an unknown field code");
    }
    // Reached only by a value outside the enumerators; with no default label, a compiler can warn
    // when a new one lacks its text.
    return {};
}

std::expected<QStringList, ExecLineError> parseExecLine(const QString& exec, const ExecFields& fields)
{
    QStringList args;
    QString current;
    // An argument exists once it has text or quotes; one made only of vanished field codes does not.
    bool hasArgument = false;
    // Set while the current argument is exactly one field code so far (for %i, which expands to two).
    bool onlyIconCode = false;
    // Set while the current argument is exactly one %u or %U so far: it becomes the addresses.
    QChar onlyUrlCode;

    // Runs at each space and once after the loop. Repeated spaces add nothing, since no flag is
    // set between them, while "" sets hasArgument and so yields an empty argument.
    auto finish = [&] {
        if (onlyIconCode) {
            if (!fields.icon.isEmpty())
                args << QStringLiteral("--icon") << fields.icon;
        } else if (!onlyUrlCode.isNull()) {
            // The list is not empty here, since fieldCode sets the flag only when there are
            // addresses. With addresses A and B, %u adds A, and %U adds A and B as two arguments.
            if (onlyUrlCode == QLatin1Char('u'))
                args << fields.urls.mid(0, 1);
            else
                args << fields.urls;
        } else if (hasArgument) {
            args << current;
        }
        // All four must be reset together, or one argument's state would leak into the next.
        current.clear();
        hasArgument = false;
        onlyIconCode = false;
        onlyUrlCode = QChar();
    };

    // Expands the field code after a "%" at `i`; returns false for an unknown one.
    auto fieldCode = [&](qsizetype& i, bool standaloneAllowed) -> bool {
        if (i + 1 >= exec.size())
            return false;
        // Moves the caller's index onto the code letter, so the caller's loop steps past it.
        const QChar code = exec[++i];
        switch (code.unicode()) {
        case '%':
            current.append(QLatin1Char('%'));
            hasArgument = true;
            return true;
        case 'f':
        case 'F':
            // No files are passed.
            return true;
        case 'u':
        case 'U': {
            // Nothing is marked as present: a bare %u leaves no argument, while --app=%u leaves
            // "--app=".
            if (fields.urls.isEmpty())
                return true;
            const bool atArgumentStart = !hasArgument && current.isEmpty() && onlyUrlCode.isNull();
            // Looking ahead guarantees that a space or the end follows, so finish runs before more
            // text could join the flagged argument.
            const bool atArgumentEnd = i + 1 >= exec.size() || isSeparator(exec[i + 1]);
            if (standaloneAllowed && atArgumentStart && atArgumentEnd) {
                onlyUrlCode = code;
            } else {
                // Inside a longer argument ("--app=%u") the first address joins that argument.
                current.append(fields.urls.first());
                hasArgument = true;
            }
            return true;
        }
        case 'd':
        case 'D':
        case 'n':
        case 'N':
        case 'v':
        case 'm':
            // Deprecated codes are removed.
            return true;
        case 'i': {
            // In a longer argument or in quotes the code vanishes, because one argument cannot
            // hold the two that it expands to.
            const bool atArgumentStart = !hasArgument && current.isEmpty();
            const bool atArgumentEnd = i + 1 >= exec.size() || isSeparator(exec[i + 1]);
            if (standaloneAllowed && atArgumentStart && atArgumentEnd)
                onlyIconCode = true;
            return true;
        }
        case 'c':
            current.append(fields.name);
            // Set even when the name is empty, which then gives an empty argument.
            hasArgument = true;
            return true;
        case 'k':
            current.append(fields.desktopFilePath);
            hasArgument = true;
            return true;
        default:
            return false;
        }
    };

    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (isSeparator(c)) {
            finish();
            continue;
        }
        if (c == QLatin1Char('"')) {
            // Quotes do not end an argument: a"b c"d becomes the single argument "ab cd".
            hasArgument = true;
            bool closed = false;
            for (++i; i < exec.size(); ++i) {
                const QChar q = exec[i];
                if (q == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                if (q == QLatin1Char('\\')) {
                    if (i + 1 >= exec.size())
                        return std::unexpected(ExecLineError::unterminatedQuote);
                    const QChar escaped = exec[++i];
                    if (escaped != QLatin1Char('"') && escaped != QLatin1Char('`') && escaped != QLatin1Char('$')
                        && escaped != QLatin1Char('\\'))
                        return std::unexpected(ExecLineError::invalidEscape);
                    current.append(escaped);
                    continue;
                }
                if (q == QLatin1Char('`') || q == QLatin1Char('$'))
                    return std::unexpected(ExecLineError::reservedCharacter);
                if (q == QLatin1Char('%')) {
                    // A percent sign must be doubled inside quotes too: "50%" fails, because the
                    // closing quote is read as the code.
                    if (!fieldCode(i, false))
                        return std::unexpected(ExecLineError::unknownFieldCode);
                    continue;
                }
                current.append(q);
            }
            if (!closed)
                return std::unexpected(ExecLineError::unterminatedQuote);
            continue;
        }
        if (c == QLatin1Char('%')) {
            if (!fieldCode(i, true))
                return std::unexpected(ExecLineError::unknownFieldCode);
            continue;
        }
        if (isReservedOutsideQuotes(c))
            return std::unexpected(ExecLineError::reservedCharacter);
        current.append(c);
        hasArgument = true;
    }
    finish();
    // An empty first argument, as from a leading "", names no program either.
    if (args.isEmpty() || args.first().isEmpty())
        return std::unexpected(ExecLineError::empty);
    return args;
}

} // namespace tessarine::platform
