#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

namespace tessarine::testing {

// Writes `bytes` to `path`, making its folder; with `sparseSize`, the file is then made that long by a
// hole that takes no disk. Fails the test when it cannot.
inline void writeTestFile(const QString& path, const QByteArray& bytes, qint64 sparseSize = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
    if (sparseSize > 0) {
        ASSERT_TRUE(file.resize(sparseSize));
    }
}

} // namespace tessarine::testing
