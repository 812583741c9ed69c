#pragma once

#include "support/WaitUntil.h"
#include "support/X11Session.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <optional>

namespace tessarine::testing {

// A Python helper run beside the program under test (a GTK selection owner, a walk over the
// accessibility tree) that talks in lines: it says where it is, the test answers when it may go on.
class StepScript {
public:
    StepScript(const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_output += m_process.readAllStandardOutput(); });
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    }
    ~StepScript()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kEventBoundMs)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    StepScript(const StepScript&) = delete;
    StepScript& operator=(const StepScript&) = delete;

    // The next whole line of output, once it came within `ms`; none when the helper ended or the time
    // ran out.
    std::optional<QByteArray> nextLine(int ms)
    {
        X11Session::waitUntil([&] { return m_output.contains('\n') || m_process.state() == QProcess::NotRunning; }, ms);
        const qsizetype end = m_output.indexOf('\n');
        if (end < 0)
            return std::nullopt;
        QByteArray line = m_output.left(end);
        m_output.remove(0, end + 1);
        return line;
    }
    void write(const QByteArray& line) { m_process.write(line + '\n'); }
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace tessarine::testing
