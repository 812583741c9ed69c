#pragma once

#include "support/TempHome.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace tessarine::testing {

// A temporary HOME with an applications folder and an icon folder, and writers for the entry files and
// other files a test puts there.
struct ApplicationFiles {
    explicit ApplicationFiles(const QString& iconFolder) : iconDir(home.file(iconFolder)) { QDir().mkpath(appsDir); }

    // Writes an application entry (Name from the file name unless given) and returns its path.
    QString app(const QString& id, const QByteArray& name = {}) const
    {
        const QString path = appsDir + QLatin1Char('/') + id + QStringLiteral(".desktop");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Desktop Entry]\nType=Application\nExec=" + id.toUtf8() + "\n");
        if (!name.isEmpty())
            file.write("Name=" + name + "\n");
        return path;
    }
    // A file of `bytes` under HOME.
    QString file(const QString& relative, const QByteArray& bytes = "picture") const
    {
        const QString path = home.file(relative);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return path;
    }
    static QByteArray read(const QString& path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    TempHome home;
    QString appsDir = home.file(QStringLiteral("share/applications"));
    QString iconDir;
};

} // namespace tessarine::testing
