// Feeds a corpus of files made by other programs to the readers of outside data, the way the program
// meets them: calendars (.ics), address books (.vcf), desktop entries, preferences files, HTTP answers
// and pictures (PNG and JPEG). Built with AddressSanitizer and UndefinedBehaviorSanitizer by scripts/test, where any
// out-of-bounds access, use after free or undefined operation ends the run with the sanitizer's report.
//
//   tessarine_reader_corpus KIND PATH...
//
// KIND is calendar, vcard, desktop, preferences, http or picture; each PATH is a file or a folder searched with
// its subfolders for the kind's files. Prints what it read; exits 2 when it found no file at all, so a
// corpus that went missing does not pass as a clean run.

#include "platform/calendar/CalendarTypes.h"
#include "platform/calendar/IcsCalendarLibrary.h"
#include "platform/calendar/IcsComponents.h"
#include "platform/contacts/VCardReader.h"
#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/net/HttpClient.h"
#include "platform/workspace/DesktopEntry.h"
#include "platform/workspace/ExecLine.h"
#include "strip/ImageHelpers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>

using namespace tessarine::platform;

namespace {

// Large enough for every corpus file; a reader's own size bounds are what the corpus tests, not this.
constexpr qint64 kMaxCorpusFileBytes = 64LL * 1024 * 1024;

QStringList corpusFiles(const QStringList& paths, const QStringList& suffixes)
{
    QStringList files;
    const auto wanted = [&](const QString& path) {
        if (suffixes.isEmpty())
            return true;
        for (const QString& suffix : suffixes) {
            if (path.endsWith(suffix, Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isFile()) {
            files.append(path);
            continue;
        }
        if (!info.isDir())
            continue;
        QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (wanted(file))
                files.append(file);
        }
    }
    files.sort();
    return files;
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCorpusFileBytes)
        return {};
    return file.readAll();
}

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Calendars too large to keep in the corpus, made in `folder`: components nested 400,000 levels deep
// (about 10 MB), which a parser that builds or frees the tree by recursion cannot survive.
QStringList generatedCalendars(const QTemporaryDir& folder)
{
    constexpr int kLevels = 400'000;
    QByteArray nested = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    nested.reserve(kLevels * 26 + 64);
    for (int level = 0; level < kLevels; ++level)
        nested += "BEGIN:X-DEEP\r\n";
    for (int level = 0; level < kLevels; ++level)
        nested += "END:X-DEEP\r\n";
    nested += "END:VCALENDAR\r\n";
    const QString path = folder.filePath(QStringLiteral("generated-nested-400000-levels.ics"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(nested) != nested.size())
        return {};
    return {path};
}

// Each file alone, then every file of the corpus through the library as the program reads a folder.
int readCalendars(const QStringList& corpus)
{
    const QTemporaryDir generated;
    const QStringList files = corpus + generatedCalendars(generated);
    const qint64 from = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 to = QDateTime(QDate(2040, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    qsizetype occurrences = 0;
    for (const QString& path : files) {
        const auto parsed = ics::parseCalendar(ics::calendarTextAsUtf8(readWhole(path)), QFileInfo(path).baseName());
        QList<CalendarEvent> events;
        if (parsed)
            ics::appendOccurrences(*parsed, path, from, to, events);
        occurrences += events.size();
        say(QStringLiteral("  %1: %2 occurrences, %3 open tasks")
                .arg(path)
                .arg(events.size())
                .arg(parsed ? parsed->openTodos.size() : 0));
    }

    QTemporaryDir folder;
    for (const QString& path : files)
        QFile::copy(path, folder.filePath(QString::number(qHash(path), 16) + QStringLiteral(".ics")));
    IcsCalendarLibrary library({CalendarRoot{folder.path(), true}});
    const QList<CalendarInfo> calendars = library.calendars();
    const QList<CalendarEvent> events =
        library.events(QDateTime::fromMSecsSinceEpoch(from, Qt::UTC), QDateTime::fromMSecsSinceEpoch(to, Qt::UTC), {});
    const QList<Reminder> reminders = library.incompleteReminders();
    say(QStringLiteral("calendar: %1 files, %2 occurrences alone; through the library %3 calendars, %4 "
                       "occurrences, %5 open tasks")
            .arg(files.size())
            .arg(occurrences)
            .arg(calendars.size())
            .arg(events.size())
            .arg(reminders.size()));
    return 0;
}

int readAddressBooks(const QStringList& files)
{
    qsizetype cards = 0;
    for (const QString& path : files) {
        const QList<Contact> contacts = readVCards(readWhole(path), path);
        cards += contacts.size();
        say(QStringLiteral("  %1: %2 cards").arg(path).arg(contacts.size()));
    }
    say(QStringLiteral("vcard: %1 files, %2 cards").arg(files.size()).arg(cards));
    return 0;
}

int readDesktopEntries(const QStringList& files)
{
    qsizetype entries = 0;
    qsizetype commands = 0;
    const QStringList locales = localeKeysFor(QStringLiteral("de_DE.UTF-8@euro"));
    for (const QString& path : files) {
        const std::optional<DesktopEntry> entry = parseDesktopEntry(readWhole(path), locales);
        if (!entry)
            continue;
        ++entries;
        if (!entry->exec.isEmpty()) {
            ExecFields fields;
            fields.urls = {QStringLiteral("https://example.org/?q=a b"), QStringLiteral("file:///tmp/a file.txt")};
            fields.name = entry->displayName();
            fields.icon = entry->icon;
            fields.desktopFilePath = path;
            commands += parseExecLine(entry->exec, fields).has_value() ? 1 : 0;
        }
    }
    say(QStringLiteral("desktop: %1 files, %2 entries, %3 commands").arg(files.size()).arg(entries).arg(commands));
    return 0;
}

// A copy of each file, as the preferences file loaded at start (an unreadable one is moved aside,
// which must not touch the corpus).
int readPreferences(const QStringList& files)
{
    qsizetype values = 0;
    for (const QString& path : files) {
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("preferences.json"));
        QFile::copy(path, copy);
        FilePreferencesStorage storage(copy);
        const QVariantMap loaded = storage.load();
        values += loaded.size();
        say(QStringLiteral("  %1: %2 values").arg(path).arg(loaded.size()));
        // What was loaded goes back out, as the first change after start saves it.
        if (!loaded.isEmpty())
            storage.save(loaded);
    }
    say(QStringLiteral("preferences: %1 files, %2 values").arg(files.size()).arg(values));
    return 0;
}

// Each file is a whole HTTP answer as a server sent it (status line, headers, body), given to the
// program's HTTP client byte for byte by a server on the loopback address.
int readHttpAnswers(const QStringList& files)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return say(QStringLiteral("http: cannot listen on the loopback address")), 1;
    QByteArray answer;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &answer] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write(answer);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    HttpClient client;
    int answered = 0;
    for (const QString& path : files) {
        answer = readWhole(path);
        HttpRequest request(HttpMethod::Get,
                            QUrl(QStringLiteral("http://127.0.0.1:%1/corpus").arg(server.serverPort())));
        request.timeout = std::chrono::seconds(30);
        const HttpResult result = client.sendAndWait(std::move(request));
        const HttpResponse* response = result                    ? &*result
                                       : result.error().response ? &*result.error().response
                                                                 : nullptr;
        answered += response ? 1 : 0;
        say(QStringLiteral("  %1: %2, status %3, %4 body bytes")
                .arg(path, result ? QStringLiteral("ok") : result.error().message)
                .arg(response ? response->status : 0)
                .arg(response ? response->body.size() : 0));
    }
    say(QStringLiteral("http: %1 answers, %2 with a response").arg(files.size()).arg(answered));
    // An exchange lets its reply go with deleteLater, which only an event loop carries out; the last
    // answer's may still be waiting when its wait ends, and nothing runs the loop after this reader.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

// Each picture whole, at thumbnail size, read row by row (a PNG) and cut short at half its length, as
// a file still being written or a transfer that broke off arrives.
int readPictures(const QStringList& files)
{
    int decoded = 0;
    for (const QString& path : files) {
        const QByteArray whole = readWhole(path);
        for (const QByteArray& bytes : {whole, whole.left(whole.size() / 2)}) {
            const auto source = tessarine::strip::PictureSource::data(bytes);
            const std::optional<QImage> small = tessarine::strip::decodePicture(source, 64);
            const std::optional<QImage> full = tessarine::strip::decodePicture(source, 0);
            const std::optional<QImage> rows = tessarine::strip::decodePngByRows(bytes, QSize(16, 16));
            decoded += small ? 1 : 0;
            say(QStringLiteral("  %1 (%2 bytes): %3, %4, rows %5")
                    .arg(path)
                    .arg(bytes.size())
                    .arg(small ? QStringLiteral("%1x%2").arg(small->width()).arg(small->height())
                               : QStringLiteral("none"),
                         full ? QStringLiteral("%1x%2").arg(full->width()).arg(full->height()) : QStringLiteral("none"),
                         rows ? QStringLiteral("%1x%2").arg(rows->width()).arg(rows->height())
                              : QStringLiteral("none")));
        }
    }
    say(QStringLiteral("picture: %1 files, %2 decodes").arg(files.size()).arg(decoded));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 2) {
        std::fprintf(stderr,
                     "usage: tessarine_reader_corpus calendar|vcard|desktop|preferences|http|picture PATH...\n");
        return 2;
    }
    const QString kind = arguments.first();
    const QStringList paths = arguments.mid(1);
    struct Reader {
        QStringList suffixes;
        std::function<int(const QStringList&)> read;
    };
    const std::map<QString, Reader> readers = {
        {QStringLiteral("calendar"), {{QStringLiteral(".ics")}, readCalendars}},
        {QStringLiteral("vcard"), {{QStringLiteral(".vcf"), QStringLiteral(".vcard")}, readAddressBooks}},
        {QStringLiteral("desktop"), {{QStringLiteral(".desktop")}, readDesktopEntries}},
        {QStringLiteral("preferences"), {{QStringLiteral(".json")}, readPreferences}},
        {QStringLiteral("http"), {{QStringLiteral(".http")}, readHttpAnswers}},
        {QStringLiteral("picture"),
         {{QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg")}, readPictures}},
    };
    const auto reader = readers.find(kind);
    if (reader == readers.end()) {
        std::fprintf(stderr, "tessarine_reader_corpus: unknown kind %s\n", qPrintable(kind));
        return 2;
    }
    const QStringList files = corpusFiles(paths, reader->second.suffixes);
    if (files.isEmpty()) {
        std::fprintf(stderr, "tessarine_reader_corpus: no %s files under %s\n", qPrintable(kind),
                     qPrintable(paths.join(u' ')));
        return 2;
    }
    return reader->second.read(files);
}
