#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarine::platform::testing {

// An icon theme of its own name in a temporary folder whose one scalable folder holds a FIFO named
// "<name>.svg" for each of `names`. A reader that opens one is let go with an empty file and named in
// opened(), so code that reads the theme on the wrong thread is caught instead of hanging the test.
// Put root() in front of the theme search paths, and more files in folder(), to use it.
class FifoIconTheme {
public:
    FifoIconTheme(const QString& theme, const QString& context, const QStringList& names)
        : m_folder(m_root.path() + u'/' + theme + QStringLiteral("/scalable/") + context)
    {
        QDir().mkpath(m_folder);
        QFile index(m_root.path() + u'/' + theme + QStringLiteral("/index.theme"));
        if (index.open(QIODevice::WriteOnly)) {
            index.write(QStringLiteral("[Icon Theme]\nName=%1\nInherits=hicolor\nDirectories=scalable/%2\n\n"
                                       "[scalable/%2]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n")
                            .arg(theme, context)
                            .toUtf8());
        }
        for (const QString& name : names) {
            const QString path = m_folder + u'/' + name + QStringLiteral(".svg");
            if (!m_fifos.contains(path) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
                m_fifos.append(path);
        }
        m_feeder = std::thread([this] { feed(); });
    }
    ~FifoIconTheme()
    {
        m_stop = true;
        m_feeder.join();
    }
    FifoIconTheme(const FifoIconTheme&) = delete;
    FifoIconTheme& operator=(const FifoIconTheme&) = delete;

    QString root() const { return m_root.path(); }
    QString folder() const { return m_folder; }
    qsizetype size() const { return m_fifos.size(); }
    // The files some reader opened, by name.
    QStringList opened() const
    {
        QMutexLocker lock(&m_mutex);
        return QStringList(m_opened.cbegin(), m_opened.cend());
    }

private:
    // Opening a FIFO to write without blocking succeeds only while a reader waits in its open; closing
    // it again hands that reader an empty file.
    void feed()
    {
        while (!m_stop) {
            for (const QString& path : std::as_const(m_fifos)) {
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd < 0)
                    continue;
                ::close(fd);
                QMutexLocker lock(&m_mutex);
                m_opened.insert(QFileInfo(path).fileName());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    QTemporaryDir m_root;
    QString m_folder;
    QStringList m_fifos;
    std::thread m_feeder;
    std::atomic<bool> m_stop = false;
    mutable QMutex m_mutex;
    QSet<QString> m_opened;
};

} // namespace tessarine::platform::testing
