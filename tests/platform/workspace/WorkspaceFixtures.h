#pragma once

#include "support/TempHome.h"

#include <QByteArray>
#include <QDateTime>
#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace tessarine::testing {

// Applications folders under a temporary HOME, with entries written on demand.
struct ApplicationFolders {
    TempHome home;
    QString user = home.file(QStringLiteral(".local/share/applications"));
    QString system = home.file(QStringLiteral("usr/share/applications"));

    ApplicationFolders()
    {
        QDir().mkpath(user);
        QDir().mkpath(system);
    }
    QStringList dirs() const { return {user, system}; }

    QString write(const QString& dir, const QString& name, const QByteArray& body) const
    {
        const QString path = dir + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(body);
        return path;
    }
    // Sets a folder's modification time, to the millisecond.
    static void stamp(const QString& dir, const QDateTime& when)
    {
        const qint64 ms = when.toMSecsSinceEpoch();
        const timespec times[2] = {{ms / 1000, (ms % 1000) * 1000000}, {ms / 1000, (ms % 1000) * 1000000}};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir).constData(), times, 0), 0) << dir.toStdString();
    }
    // Makes every folder look untouched for a minute, so the next change moves its stamp for certain.
    void settle() const
    {
        const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-60);
        for (const QString& root : dirs()) {
            stamp(root, past);
            QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext())
                stamp(it.next(), past);
        }
    }
    QString app(const QString& name, const QByteArray& extra = {}, const QString& dir = {}) const
    {
        return write(dir.isEmpty() ? system : dir, name,
                     "[Desktop Entry]\nType=Application\nName=" + QFileInfo(name).completeBaseName().toUtf8() + "\n"
                         + extra);
    }
};

// A folder laid out like /proc for the processes a test makes up.
struct FakeProc {
    TempHome home;
    QString root = home.file(QStringLiteral("proc"));

    // `environment` holds NAME=value pairs; `executable` is where /proc/<pid>/exe points.
    void add(qint64 pid, quint64 startTime, const QStringList& environment = {}, const QString& executable = {}) const
    {
        const QString dir = root + QLatin1Char('/') + QString::number(pid);
        QDir().mkpath(dir);
        QFile stat(dir + QStringLiteral("/stat"));
        EXPECT_TRUE(stat.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Field 2 is the command name in parentheses, which may hold spaces and parentheses.
        QByteArray line = QByteArray::number(pid) + " (odd (name) x) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 ";
        line += QByteArray::number(startTime) + " 1000 100\n";
        stat.write(line);
        QFile env(dir + QStringLiteral("/environ"));
        EXPECT_TRUE(env.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString& pair : environment) {
            env.write(pair.toUtf8());
            env.write("", 1);
        }
        QFile::remove(dir + QStringLiteral("/exe"));
        if (!executable.isEmpty())
            QFile::link(executable, dir + QStringLiteral("/exe"));
    }
    void remove(qint64 pid) const { QDir(root + QLatin1Char('/') + QString::number(pid)).removeRecursively(); }
};

} // namespace tessarine::testing
