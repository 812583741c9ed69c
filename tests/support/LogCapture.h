#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QStringList>

namespace tessarine::testing {

// Collects the lines one logging category writes, debug level included, for the life of the object.
// One capture at a time.
class LogCapture {
public:
    explicit LogCapture(const QByteArray& category) : m_category(category)
    {
        s_current = this;
        QLoggingCategory::setFilterRules(QString::fromLatin1(category + ".debug=true"));
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const { return m_lines; }
    // Lines written at warning level or above.
    QStringList problems() const { return m_problems; }
    void clear()
    {
        m_lines.clear();
        m_problems.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (!s_current || !context.category || QByteArrayView(context.category) != s_current->m_category)
            return;
        s_current->m_lines.append(message);
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_current->m_problems.append(message);
    }

    static inline LogCapture* s_current = nullptr;
    QByteArray m_category;
    QStringList m_lines;
    QStringList m_problems;
    QtMessageHandler m_previous = nullptr;
};

} // namespace tessarine::testing
