#include "widgets/git/GitOutput.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace tessarine::widgets::git {

namespace {

QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString decodePath(const QByteArray& bytes)
{
    return QFile::decodeName(bytes);
}

bool carriesOriginalPath(char x, char y)
{
    return x == 'R' || x == 'C' || y == 'R' || y == 'C';
}

} // namespace

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString parseCurrentBranch(const std::optional<QString>& output)
{
    return output ? output->trimmed() : QString();
}

qint64 parseCount(const std::optional<QString>& output)
{
    const QString text = output ? output->trimmed() : QStringLiteral("0");
    qsizetype digits = 0;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        digits = 1;
    if (digits >= text.size())
        return 0;
    for (qsizetype i = digits; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return 0;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value > 0 ? value : 0;
}

qint64 countStatusEntries(const QByteArray& output)
{
    const QList<QByteArray> fields = output.split('\0');
    qint64 count = 0;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QByteArray& field = fields.at(i);
        if (field.isEmpty())
            continue;
        ++count;
        if (field.size() >= 2 && carriesOriginalPath(field.at(0), field.at(1)))
            ++i;
    }
    return count;
}

QList<ChangedFile> parseChangedFiles(const QByteArray& output)
{
    QList<ChangedFile> files;
    const QList<QByteArray> fields = output.split('\0');
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QByteArray& field = fields.at(i);
        if (field.size() < 4)
            continue;
        const char x = field.at(0);
        const char y = field.at(1);
        const QByteArray pathBytes = field.mid(3);
        const QString path = decodePath(pathBytes);
        ChangedFile file;
        file.staged = x != ' ' && x != '?' && x != '!';
        if (carriesOriginalPath(x, y)) {
            // The original path is the next field.
            const QByteArray originalBytes = i + 1 < fields.size() ? fields.at(i + 1) : QByteArray();
            const QString original = decodePath(originalBytes);
            ++i;
            file.path = original + QStringLiteral(" -> ") + path;
            file.displayName = path;
            file.gitPaths =
                originalBytes.isEmpty() ? QList<QByteArray>{pathBytes} : QList<QByteArray>{originalBytes, pathBytes};
        } else {
            file.path = path;
            file.displayName = lastPathComponent(path);
            file.gitPaths = {pathBytes};
        }
        file.id = file.path;
        files.append(file);
    }
    return files;
}

QStringList parseBranchNames(const QByteArray& output)
{
    static const QByteArray prefix("refs/heads/");
    QStringList names;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith(prefix) && line.size() > prefix.size())
            names.append(QString::fromUtf8(line.mid(prefix.size())));
    }
    return names;
}

bool isCredentialPromptFailure(const QString& standardError)
{
    // "No such device or address" is how Linux words the no-terminal error the original platform
    // calls "Device not configured".
    static const QStringList phrases{QStringLiteral("could not read Username"), QStringLiteral("Device not configured"),
                                     QStringLiteral("Authentication failed"), QStringLiteral("Permission denied"),
                                     QStringLiteral("No such device or address")};
    for (const QString& phrase : phrases) {
        if (standardError.contains(phrase, Qt::CaseSensitive))
            return true;
    }
    return false;
}

QString firstErrorLine(const QString& standardError)
{
    // A remote that answers with megabytes must not reach a tooltip whole.
    constexpr qsizetype kShownLength = 240;
    const QStringList lines =
        standardError.left(64 * 1024).split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    QString chosen;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        for (const QString& prefix : {QStringLiteral("error:"), QStringLiteral("fatal:")}) {
            if (line.startsWith(prefix)) {
                chosen = line.mid(prefix.size()).trimmed();
                break;
            }
        }
        if (!chosen.isEmpty())
            break;
    }
    if (chosen.isEmpty()) {
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            // Hints explain, "To <url>" and "From <url>" only name the remote, and counters are progress.
            if (line.isEmpty() || line.startsWith(QStringLiteral("hint:")) || line.startsWith(QStringLiteral("To "))
                || line.startsWith(QStringLiteral("From ")) || line.contains(QStringLiteral("% (")))
                continue;
            chosen = line;
            break;
        }
    }
    chosen = maskUrlUserInfo(chosen);
    if (chosen.size() > kShownLength)
        chosen = chosen.left(kShownLength - 1) + QChar(0x2026);
    return chosen;
}

QString lastOutputLine(const QString& standardOutput)
{
    const QStringList lines =
        standardOutput.right(64 * 1024).split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty())
            return firstErrorLine(line);
    }
    return QString();
}

QString failureExplanation(const QString& standardError)
{
    constexpr qsizetype kShownLength = 800;
    const QStringList lines =
        standardError.left(64 * 1024).split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    QStringList rejected;
    QStringList hints;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QStringLiteral("! ")) && line.contains(QStringLiteral("rejected]"))) {
            // "! [rejected]        main -> main (fetch first)": the padding git aligns columns with goes.
            rejected.append(line.simplified());
        } else if (line.startsWith(QStringLiteral("hint:"))) {
            const QString hint = line.mid(5).trimmed();
            if (!hint.isEmpty())
                hints.append(hint);
        }
    }
    QStringList parts = rejected;
    if (!hints.isEmpty())
        parts.append(hints.join(u' '));
    QString text = maskUrlUserInfo(parts.join(u'\n'));
    if (text.size() > kShownLength)
        text = text.left(kShownLength - 1) + QChar(0x2026);
    return text;
}

QString repoProgressText(const GitRepoProgress& progress)
{
    switch (progress.state) {
    case GitRepoState::ready:
        return QString();
    case GitRepoState::rebasing:
        return progress.rebasedBranch.isEmpty() ? QStringLiteral("Rebasing")
                                                : QStringLiteral("Rebasing ") + progress.rebasedBranch;
    case GitRepoState::merging:
        return QStringLiteral("Merging");
    case GitRepoState::cherryPicking:
        return QStringLiteral("Cherry-picking");
    case GitRepoState::reverting:
        return QStringLiteral("Reverting");
    case GitRepoState::bisecting:
        return QStringLiteral("Bisecting");
    }
    return QString();
}

QString GitOperationStatus::text() const
{
    struct Words {
        const char* running;
        const char* succeeded;
        const char* failed;
        const char* cancelled;
    };
    Words words{"", "", "", ""};
    switch (kind) {
    case Kind::none:
        return QString();
    case Kind::push:
        words = {"Pushing\u2026", "Pushed", "Push failed", "Push cancelled"};
        break;
    case Kind::pull:
        words = {"Pulling\u2026", "Pulled", "Pull failed", "Pull cancelled"};
        break;
    case Kind::fetch:
        words = {"Fetching\u2026", "Fetched", "Fetch failed", "Fetch cancelled"};
        break;
    case Kind::commit:
        words = {"Committing\u2026", "Committed", "Commit failed", "Commit cancelled"};
        break;
    case Kind::checkout:
        words = {"Switching branch\u2026", "Switched branch", "Checkout failed", "Checkout cancelled"};
        break;
    case Kind::stage:
        words = {"Staging\u2026", "Staged", "Stage failed", "Stage cancelled"};
        break;
    case Kind::unstage:
        words = {"Unstaging\u2026", "Unstaged", "Unstage failed", "Unstage cancelled"};
        break;
    }
    switch (phase) {
    case Phase::idle:
        return QString();
    case Phase::running:
        return QString::fromUtf8(words.running);
    case Phase::succeeded:
        return QString::fromUtf8(words.succeeded);
    case Phase::cancelled:
        return QString::fromUtf8(words.cancelled);
    case Phase::failed:
        return detail.isEmpty() ? QString::fromUtf8(words.failed)
                                : QString::fromUtf8(words.failed) + QStringLiteral(": ") + detail;
    }
    return QString();
}

namespace {

// A line as a terminal leaves it: a progress counter rewrites its line after each carriage return, so
// what stays is the last; the padding after it dropped.
QString terminalLine(QStringView raw)
{
    QStringView line = raw;
    if (const qsizetype ret = line.lastIndexOf(u'\r', line.endsWith(u'\r') ? line.size() - 2 : -1); ret >= 0)
        line = line.mid(ret + 1);
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line.toString();
}

QStringList terminalLines(QStringView text)
{
    QStringList lines;
    for (const QStringView raw : text.split(u'\n'))
        lines.append(terminalLine(raw));
    return lines;
}

// Lines from one end of `lines` (the start, or the end when fromEnd) within a count and a length; a
// line longer than the room left shows the part nearest that end.
QStringList takeWithin(const QStringList& lines, bool fromEnd, qsizetype maxLines, qsizetype maxChars)
{
    QStringList taken;
    qsizetype length = 0;
    for (qsizetype i = 0; i < lines.size() && taken.size() < maxLines; ++i) {
        const QString& line = lines.at(fromEnd ? lines.size() - 1 - i : i);
        if (length + line.size() > maxChars) {
            if (const qsizetype room = maxChars - length; room > 0)
                taken.append(fromEnd ? line.right(room) : line.left(room));
            break;
        }
        length += line.size() + 1;
        taken.append(line);
    }
    if (fromEnd)
        std::reverse(taken.begin(), taken.end());
    return taken;
}

void dropEmptyEnds(QStringList& lines)
{
    while (!lines.isEmpty() && lines.front().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
}

} // namespace

QString shownGitOutput(const QString& output)
{
    // Reading stops well past what is shown at each end: a remote that answers with megabytes costs
    // nothing.
    const qsizetype window = qsizetype(kShownOutputChars) * 4;
    QStringList head;
    QStringList tail;
    if (output.size() <= 2 * window) {
        head = terminalLines(output);
        dropEmptyEnds(head);
        qsizetype length = 0;
        for (const QString& line : head)
            length += line.size() + 1;
        if (head.size() <= kShownOutputLines && length <= kShownOutputChars + 1)
            return maskUrlUserInfo(head.join(u'\n'));
        tail = head;
    } else {
        head = terminalLines(QStringView(output).left(window));
        tail = terminalLines(QStringView(output).right(window));
        tail.removeFirst(); // begins part way through a line
        dropEmptyEnds(head);
        dropEmptyEnds(tail);
    }
    // Too much to show: its start and its end, where a hook or git says why it refused, with the cut
    // between them marked.
    QStringList shown = takeWithin(head, false, kShownOutputLines / 2, kShownOutputChars / 2);
    shown.append(QStringLiteral("\u2026"));
    shown.append(takeWithin(tail, true, kShownOutputLines / 2, kShownOutputChars / 2));
    return maskUrlUserInfo(shown.join(u'\n'));
}

QString GitOperationStatus::fullText() const
{
    const QString shown = text();
    return explanation.isEmpty() || shown.isEmpty() ? shown : shown + u'\n' + explanation;
}

bool isBlankCommitMessage(const QString& message)
{
    return std::all_of(message.cbegin(), message.cend(),
                       [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

QStringList expandRenamedPaths(const QStringList& paths)
{
    static const QString arrow = QStringLiteral(" -> ");
    QStringList expanded;
    for (const QString& path : paths) {
        if (!path.contains(arrow)) {
            expanded.append(path);
            continue;
        }
        for (const QString& part : path.split(arrow)) {
            const QString trimmed = trimmedSpacesAndTabs(part);
            if (!trimmed.isEmpty())
                expanded.append(trimmed);
        }
    }
    return expanded;
}

QString maskUrlUserInfo(const QString& text)
{
    static const QRegularExpression userInfo(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^/\s@]+@)"));
    QString masked = text;
    masked.replace(userInfo, QStringLiteral("\\1***@"));
    return masked;
}

QString standardizedPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    QString expanded = path;
    if (expanded == u'~' || expanded.startsWith(QStringLiteral("~/")))
        expanded = QDir::homePath() + expanded.mid(1);
    return QDir::cleanPath(expanded);
}

QString lastPathComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 || trimmed.size() == 1 ? trimmed : trimmed.mid(slash + 1);
}

} // namespace tessarine::widgets::git
