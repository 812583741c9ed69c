/*
 * Shows a small fixed-size countdown window and reports its closing through the handler inherited
 * from CountdownPanel. open() creates the panel, works out its position, shows it and then
 * activates it if it can, and the caller owns the result. Cancel, a call to close() and the title
 * bar's button all lead to runCloseHandler(): a visible panel gets there through closeEvent(), a
 * hidden one directly.
 */
#include "widgets/trackers/PhaseCountdownPanel.h"

#include "platform/x11/AppActivator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace tessarine::widgets::trackers {

PhaseCountdownPanel::PhaseCountdownPanel(const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("phaseCountdownPanel"));
    setWindowTitle(title);
    setFixedSize(kContentSize);
    m_label = new QLabel(text, this);
    m_label->setObjectName(QStringLiteral("countdownLabel"));
    // Plain text keeps markup characters in the countdown line from being read as rich text.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    QFont font = m_label->font();
    font.setPixelSize(14);
    m_label->setFont(font);
    m_label->setGeometry(20, 26, 240, 24);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setGeometry(100, 64, 80, 24);
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(); });
}

std::unique_ptr<CountdownPanel> PhaseCountdownPanel::open(const QString& title, const QString& text,
                                                          platform::AppActivator* activator)
{
    auto panel = std::make_unique<PhaseCountdownPanel>(title, text);
    // Placed before it is shown, so the panel does not appear elsewhere first and then jump.
    panel->move(panel->placement());
    panel->show();
    if (activator)
        activator->activateWindow(panel.get());
    return panel;
}

QString PhaseCountdownPanel::text() const
{
    return m_label->text();
}

void PhaseCountdownPanel::setText(const QString& text)
{
    m_label->setText(text);
}

void PhaseCountdownPanel::close()
{
    // A panel never shown still reports its close, as the engine counts on the handler.
    if (!isVisible()) {
        runCloseHandler();
        return;
    }
    // Sends a close event, so closeEvent() runs the handler; calling it here as well would report
    // the close twice.
    QWidget::close();
}

void PhaseCountdownPanel::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    runCloseHandler();
}

QPoint PhaseCountdownPanel::placement() const
{
    const QSize size = kContentSize;
    QRect target;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window == windowHandle() || !window->isVisible())
            continue;
        const Qt::WindowType type = window->type();
        // The strip, the desktop layers, popups and tooltips are no windows to centre on.
        if (type == Qt::Popup || type == Qt::ToolTip || window->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
            continue;
        target = window->frameGeometry();
        break;
    }
    // A window whose centre lies on no screen gives nullptr; the primary screen then sets the
    // limits, though the window stays the target.
    const QScreen* screen = target.isValid() ? QGuiApplication::screenAt(target.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!target.isValid() && screen)
        target = screen->availableGeometry();
    // With neither a window nor a screen to go by, the present position is returned and the move
    // changes nothing.
    if (!target.isValid())
        return pos();
    // For a window at (100, 100) of 800 x 600 this gives x = 100 + 400 - 140 = 360 and y = 100 +
    // 300 - 50 = 350.
    QPoint origin(target.x() + target.width() / 2 - size.width() / 2,
                  target.y() + target.height() / 2 - size.height() / 2);
    if (screen) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1: on an area from 0 to 1919 the largest
        // x is 1640. The inner max keeps the upper bound from falling below the lower, which
        // std::clamp requires, and pins the panel to the left edge of an area narrower than
        // itself.
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
        origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    return origin;
}

} // namespace tessarine::widgets::trackers

#include "moc_PhaseCountdownPanel.cpp"
