#include "platform/alerts/AlertPresenter.h"

#include "platform/x11/AppActivator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace tessarine::platform {

AlertPresenter& AlertPresenter::shared()
{
    static MessageBoxAlertPresenter instance(&AppActivator::shared());
    return instance;
}

int MessageBoxAlertPresenter::runModal(const Alert& alert)
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("tessarineAlert"));
    box.setWindowTitle(QStringLiteral("Tessarine"));
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    box.setTextFormat(Qt::PlainText);
    if (alert.style == AlertStyle::warning)
        box.setIcon(QMessageBox::Warning);
    else if (!QApplication::windowIcon().isNull())
        box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    QList<QAbstractButton*> buttons;
    // One role for all keeps the buttons in the order given (roles would reorder them per desktop).
    for (const QString& title : titles)
        buttons.append(box.addButton(title, QMessageBox::ActionRole));
    box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));
    if (buttons.size() == 1)
        box.setEscapeButton(buttons.first());
    box.setWindowModality(Qt::ApplicationModal);
    if (m_activator)
        QTimer::singleShot(0, &box, [this, &box] { m_activator->activateWindow(&box); });
    box.exec();
    const int index = static_cast<int>(buttons.indexOf(box.clickedButton()));
    return index < 0 ? 0 : index;
}

} // namespace tessarine::platform
