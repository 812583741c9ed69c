/*
 * Hooks Qt's process-wide message handler and keeps the messages of one category in memory for a
 * test to query. The handler is a plain function, so it finds the live object through a static
 * pointer; one static mutex guards that pointer and the stored lines, for writers and readers
 * alike. Messages of other categories are dropped while a capture lives, not passed on to the
 * previous handler.
 */
#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>

namespace tessarine::testing {

// Collects the lines one logging category writes, debug level included, for the life of the object;
// lines logged from worker threads too. One capture at a time.
class LogCapture {
public:
    explicit LogCapture(const QByteArray& category) : m_category(category)
    {
        {
            const QMutexLocker lock(&s_mutex);
            s_current = this;
        }
        QLoggingCategory::setFilterRules(QString::fromLatin1(category + ".debug=true"));
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        // An empty rule set also drops rules set through this call before the capture began.
        QLoggingCategory::setFilterRules(QString());
        // Taking the lock waits for a worker still inside handle(); later calls find null and
        // return, so none touches the dying object.
        const QMutexLocker lock(&s_mutex);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        const QMutexLocker lock(&s_mutex);
        return m_lines;
    }
    // Lines written at warning level or above.
    QStringList problems() const
    {
        const QMutexLocker lock(&s_mutex);
        return m_problems;
    }
    // How many lines contain `text`.
    int count(const QString& text) const
    {
        const QMutexLocker lock(&s_mutex);
        int found = 0;
        for (const QString& line : m_lines)
            found += line.contains(text) ? 1 : 0;
        return found;
    }
    // Takes no lock itself: count() does, and the mutex is not recursive.
    bool contains(const QString& text) const { return count(text) > 0; }
    void clear()
    {
        const QMutexLocker lock(&s_mutex);
        m_lines.clear();
        m_problems.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        const QMutexLocker lock(&s_mutex);
        if (!s_current || !context.category || QByteArrayView(context.category) != s_current->m_category)
            return;
        s_current->m_lines.append(message);
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_current->m_problems.append(message);
    }

    static inline QMutex s_mutex;
    static inline LogCapture* s_current = nullptr;
    QByteArray m_category;
    QStringList m_lines;
    QStringList m_problems;
    QtMessageHandler m_previous = nullptr;
};

} // namespace tessarine::testing
