// A child process for the preferences tests: it writes the preferences file in ways a test cannot
// from inside its own process (being killed mid-write, quitting with a change still pending).
//
//   tessarine_prefs_writer loop <file>   writes a growing value and flushes, forever; prints "ready"
//                                        after the first write
//   tessarine_prefs_writer quit <file>   sets "quit.marker" and quits the event loop in the same turn,
//                                        then leaves without running destructors

#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/defaults/UserDefaults.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using tessarine::platform::FilePreferencesStorage;
using tessarine::platform::UserDefaults;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    auto* defaults = new UserDefaults(std::make_unique<FilePreferencesStorage>(QString::fromLocal8Bit(argv[2])));

    if (mode == QLatin1String("loop")) {
        for (qint64 round = 1;; ++round) {
            defaults->setInteger(QStringLiteral("counter"), round);
            defaults->setString(QStringLiteral("payload"),
                                QString(int(1000 + round % 5000), QChar(char16_t(u'a' + round % 26))));
            defaults->setData(QStringLiteral("bytes"), QByteArray(int(round % 3000), char(round)));
            defaults->flush();
            if (round == 1) {
                std::fputs("ready\n", stdout);
                std::fflush(stdout);
            }
        }
    }
    if (mode == QLatin1String("quit")) {
        QTimer::singleShot(0, defaults, [defaults] {
            defaults->setString(QStringLiteral("quit.marker"), QStringLiteral("written"));
            QCoreApplication::quit();
        });
        const int code = app.exec();
        // Skipping destructors leaves the quit notice as the only chance to save.
        std::fflush(stdout);
        ::_exit(code);
    }
    return 2;
}
