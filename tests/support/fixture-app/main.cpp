// A small program the workspace tests launch, find among the windows and ask to quit.
//
//   tessarine-fixture-app [--report FILE] [--no-window] [--keep-open] [--bus-name NAME] [--say TEXT] [args...]
//
// --report FILE  writes one JSON object: its arguments, pid, working folder and the launcher's
//                variables from its environment, then its window id once the window is shown.
// --no-window    writes the report and exits.
// --keep-open    refuses to close its window (only a signal ends it), counting the refusals in the
//                report as "closeRefused".
// --bus-name     owns NAME on the session bus and quits on org.freedesktop.Application's "quit".
// --say TEXT     writes TEXT and a line feed to its standard output and its standard error.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusAbstractAdaptor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QCloseEvent>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <cstdlib>

namespace {

class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}

public slots:
    void Activate(const QVariantMap&) {}
    void ActivateAction(const QString& name, const QVariantList&, const QVariantMap&)
    {
        if (name == QLatin1String("quit"))
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
};

class Window : public QLabel {
public:
    explicit Window(bool keepOpen) : QLabel(QStringLiteral("Fixture")), m_keepOpen(keepOpen) {}
    // Runs each time a request to close is refused.
    std::function<void()> onCloseRefused;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (!m_keepOpen) {
            QLabel::closeEvent(event);
            return;
        }
        event->ignore();
        if (onCloseRefused)
            onCloseRefused();
    }

private:
    bool m_keepOpen;
};

void writeReport(const QString& path, const QJsonObject& report)
{
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(report).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

} // namespace

// Where one of its standard descriptors leads ("/dev/null", "socket:[...]", a terminal).
QString descriptorTarget(int fd)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + QString::number(fd));
}

int main(int argc, char** argv)
{
    // Read before Qt's platform takes the startup id out of the environment.
    const QString startupId = QString::fromLocal8Bit(qgetenv("DESKTOP_STARTUP_ID"));
    const QString activationToken = QString::fromLocal8Bit(qgetenv("XDG_ACTIVATION_TOKEN"));
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString reportPath;
    QString busName;
    bool noWindow = false;
    bool keepOpen = false;
    QJsonArray received;
    for (const QString& arg : args)
        received.append(arg);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--report") && i + 1 < args.size())
            reportPath = args[++i];
        else if (args[i] == QLatin1String("--bus-name") && i + 1 < args.size())
            busName = args[++i];
        else if (args[i] == QLatin1String("--no-window"))
            noWindow = true;
        else if (args[i] == QLatin1String("--keep-open"))
            keepOpen = true;
        else if (args[i] == QLatin1String("--say") && i + 1 < args.size()) {
            const QByteArray line = args[++i].toLocal8Bit() + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
            std::fflush(stdout);
            std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        }
    }

    QJsonObject report;
    report.insert(QStringLiteral("arguments"), received);
    report.insert(QStringLiteral("pid"), QCoreApplication::applicationPid());
    report.insert(QStringLiteral("cwd"), QDir::currentPath());
    report.insert(QStringLiteral("launchedFile"), QString::fromLocal8Bit(qgetenv("GIO_LAUNCHED_DESKTOP_FILE")));
    report.insert(QStringLiteral("launchedPid"), QString::fromLocal8Bit(qgetenv("GIO_LAUNCHED_DESKTOP_FILE_PID")));
    report.insert(QStringLiteral("startupId"), startupId);
    report.insert(QStringLiteral("activationToken"), activationToken);
    report.insert(QStringLiteral("stdin"), descriptorTarget(0));
    report.insert(QStringLiteral("stdout"), descriptorTarget(1));
    report.insert(QStringLiteral("stderr"), descriptorTarget(2));
    writeReport(reportPath, report);
    if (noWindow)
        return 0;

    if (!busName.isEmpty()) {
        auto* root = new QObject(&app);
        new ApplicationAdaptor(root);
        QString path = QStringLiteral("/") + busName;
        path.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
        QDBusConnection::sessionBus().registerObject(path, root);
        QDBusConnection::sessionBus().registerService(busName);
    }

    Window window(keepOpen);
    window.setWindowTitle(QStringLiteral("Fixture"));
    window.resize(240, 120);
    window.show();
    report.insert(QStringLiteral("window"), static_cast<qint64>(window.winId()));
    writeReport(reportPath, report);
    window.onCloseRefused = [&] {
        report.insert(QStringLiteral("closeRefused"), report.value(QStringLiteral("closeRefused")).toInt() + 1);
        writeReport(reportPath, report);
    };
    return app.exec();
}

#include "main.moc"
