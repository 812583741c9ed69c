#pragma once

#include "support/TempHome.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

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
