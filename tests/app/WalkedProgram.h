#pragma once

// The whole program as the walks over its accessibility tree meet it (tests/app/text_field_walk.py): a
// home of its own with widgets on the strip, the program started there as a user starts it, and the
// probe that watches its main thread from its first answer.

#include "platform/defaults/FilePreferencesStorage.h"
#include "support/ProgramProbe.h"
#include "support/ProgramUnderTest.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <csignal>

namespace tessarine::testing {

struct WalkedStage {
    QTemporaryDir root;
    QString home = root.path() + QStringLiteral("/home");
    QProcessEnvironment environment;

    QString path(const QString& relative) const { return home + u'/' + relative; }
    QString preferencesPath() const { return path(QStringLiteral(".config/vantorel.Tessarine/preferences.json")); }
    QString runtimeDir() const { return root.path() + QStringLiteral("/runtime"); }
    QString socketPath() const { return runtimeDir() + QStringLiteral("/vantorel.Tessarine/tessarine.socket"); }
};

// A home with `ids` on the strip and `values` among the preferences. What a press or a drop may set off
// stays inside it: no desktop entries to launch, a handler for links that opens nothing, every service
// on a closed port.
inline void prepareWalkedStage(WalkedStage& stage, const QStringList& ids, QVariantMap values)
{
    ASSERT_TRUE(stage.root.isValid());
    for (const char* folder : {".config", ".local/share", ".cache", "Documents", "Downloads", "bin", "empty"})
        QDir().mkpath(stage.path(QString::fromLatin1(folder)));
    QDir().mkpath(stage.runtimeDir());
    QFile::setPermissions(stage.runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const char* opener : {"xdg-open", "gio", "sensible-browser", "x-www-browser"}) {
        const QString file = stage.path(QStringLiteral("bin/") + QString::fromLatin1(opener));
        writeTestFile(file, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    QJsonArray strip;
    for (const QString& id : ids)
        strip.append(id);
    const QJsonArray groups{QJsonObject{{QStringLiteral("id"), QStringLiteral("fg-work")},
                                        {QStringLiteral("name"), QStringLiteral("Work")},
                                        {QStringLiteral("widgetIds"), strip}}};
    values.insert(QStringLiteral("focusGroups"), QJsonDocument(groups).toJson(QJsonDocument::Compact));
    values.insert(QStringLiteral("focusGroup.activeId"), QStringLiteral("fg-work"));
    ASSERT_TRUE(platform::FilePreferencesStorage(stage.preferencesPath()).save(values));

    stage.environment = X11Session::current()->environment();
    QProcessEnvironment& env = stage.environment;
    env.insert(QStringLiteral("HOME"), stage.home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), stage.path(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), stage.path(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), stage.path(QStringLiteral("empty")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), stage.path(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), stage.runtimeDir());
    env.insert(QStringLiteral("PATH"), stage.path(QStringLiteral("bin")) + u':' + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("BROWSER"), QStringLiteral("true"));
    // No service is reached from here: each address leads to a closed port on this machine.
    for (const char* service :
         {"TESSARINE_OPEN_METEO_URL", "TESSARINE_STOOQ_URL", "TESSARINE_CHART_URL", "TESSARINE_COINGECKO_URL",
          "TESSARINE_MUSIC_SEARCH_URL", "TESSARINE_FX_RATES_URL", "TESSARINE_APP_STATUS_URL"})
        env.insert(QString::fromLatin1(service), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
}

// The program on a stage, watched by a probe from its first answer.
class RunningProgram {
public:
    RunningProgram(X11Session& session, WalkedStage& stage)
    {
        using namespace std::chrono_literals;
        m_program.setProcessEnvironment(stage.environment);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_program, &QProcess::readyRead, [this] { m_log += m_program.readAll(); });
        m_program.start(programUnderTest(QStringLiteral(TESSARINE_PROGRAM)));
        if (!m_program.waitForStarted(kEventBoundMs))
            return;
        m_probe = std::make_unique<ProgramProbe>(stage.socketPath(), m_program.processId());
        X11Session::waitUntil(
            [&] { return session.clientOfProcess(m_program.processId()) != XCB_NONE && m_probe->hasAnswered(); },
            kStartTimeoutMs);
        // The start's own work done: a second in which every answer came quickly.
        for (int second = 0; second < 15; ++second) {
            m_probe->reset();
            X11Session::waitUntil([] { return false; }, 1000);
            const ProgramProbe::Figures settling = m_probe->figures();
            if (settling.answered >= 10 && settling.longestOwnStall < 100ms)
                break;
        }
    }
    ~RunningProgram()
    {
        if (m_program.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
        if (!m_program.waitForFinished(kEventBoundMs)) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool answers() const { return m_probe && m_probe->hasAnswered(); }
    bool running() const { return m_program.state() == QProcess::Running; }
    qint64 pid() const { return m_program.processId(); }
    ProgramProbe& probe() { return *m_probe; }
    std::string logTail() const { return m_log.right(3000).toStdString(); }

private:
    static constexpr int kStartTimeoutMs = 60000;

    QProcess m_program;
    QByteArray m_log;
    std::unique_ptr<ProgramProbe> m_probe;
};

// The line benchmarks/app/hostile-inputs.sh reads; kept stable.
inline void printHostileInputFigures(const QString& name, const ProgramProbe::Figures& f)
{
    std::printf("hostile-input: %s | longest-stall-ms %lld | own-stall-ms %lld | answered %d | unanswered %d | "
                "rss-start-kib %lld | rss-peak-kib %lld | rss-high-water-kib %lld | longest-log-line 0\n",
                qPrintable(name), static_cast<long long>(f.longestRoundTrip.count()),
                static_cast<long long>(f.longestOwnStall.count()), f.answered, f.unanswered,
                static_cast<long long>(f.rssAtResetKiB), static_cast<long long>(f.peakRssKiB),
                static_cast<long long>(f.highWaterRssKiB));
    std::fflush(stdout);
}

// A script of the walks beside this header, by its file name.
inline QString walkScript(const char* name)
{
    return QStringLiteral(TESSARINE_SOURCE_DIR "/../tests/app/") + QString::fromLatin1(name);
}

} // namespace tessarine::testing
