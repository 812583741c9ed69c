#include "app/AppShell.h"

#include "app/EmptyStripWindow.h"
#include "app/StatusItem.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcApp, "tessarine.app")

namespace tessarine::app {

AppShell::AppShell(QObject* parent) : QObject(parent) {}

AppShell::~AppShell() = default;

void AppShell::start()
{
    if (m_strip)
        return;
    m_strip = std::make_unique<EmptyStripWindow>();
    m_strip->show();

    m_statusItem = new StatusItem(this);
    connect(m_statusItem, &StatusItem::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_statusItem->show();
}

void AppShell::handleInstanceMessage(const QByteArray& message)
{
    if (message == kTogglePaletteMessage) {
        emit togglePaletteRequested();
        return;
    }
    // Only the user's own processes reach the socket; the text is still never interpreted further.
    qCInfo(lcApp) << "Ignoring an unknown message from another instance," << message.size() << "bytes";
}

} // namespace tessarine::app
