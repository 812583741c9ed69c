#include "widgets/git/GitOperationBadge.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "widgets/git/GitStripStyle.h"

#include <QPainter>

namespace tessarine::widgets::git {

GitOperationBadge::GitOperationBadge(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("operationBadge"));
    setFocusPolicy(Qt::NoFocus);
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
    hide();
}

void GitOperationBadge::setStatus(const GitOperationStatus& status)
{
    if (m_status == status)
        return;
    m_status = status;
    setToolTip(platform::plainToolTip(status.fullText()));
    setAccessibleName(status.text());
    setVisible(status.phase != GitOperationStatus::Phase::idle);
    updateSpinner();
    update();
}

void GitOperationBadge::setScale(double scale)
{
    m_scale = scale;
    setFixedSize(sizeHint());
    update();
}

QSize GitOperationBadge::sizeHint() const
{
    return QSize(stripPixels(22 * m_scale), stripPixels(26 * m_scale));
}

void GitOperationBadge::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    updateSpinner();
}

void GitOperationBadge::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    updateSpinner();
}

void GitOperationBadge::updateSpinner()
{
    const bool spinning = m_status.phase == GitOperationStatus::Phase::running && isVisible();
    if (spinning && !m_spin.isActive())
        m_spin.start();
    else if (!spinning)
        m_spin.stop();
}

void GitOperationBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = 16 * m_scale;
    const QRectF target((width() - side) / 2, (height() - side) / 2, side, side);
    switch (m_status.phase) {
    case GitOperationStatus::Phase::idle:
        return;
    case GitOperationStatus::Phase::running: {
        painter.translate(target.center());
        QColor color = labelColor(this);
        for (int i = 0; i < 12; ++i) {
            color.setAlphaF(0.15f + 0.85f * float(((i - m_step + 12) % 12) / 11.0));
            painter.setPen(QPen(color, 1.6 * m_scale, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, side * 0.22), QPointF(0, side * 0.45));
            painter.rotate(30);
        }
        return;
    }
    case GitOperationStatus::Phase::succeeded: {
        const QPixmap mark = platform::paintedSymbol(this, QStringLiteral("checkmark.circle.fill"), stripPixels(side),
                                                     labelColor(this), devicePixelRatioF());
        painter.drawPixmap(target.toRect(), mark);
        return;
    }
    case GitOperationStatus::Phase::cancelled: {
        const QPixmap mark = platform::paintedSymbol(this, QStringLiteral("xmark.circle.fill"), stripPixels(side),
                                                     labelColor(this), devicePixelRatioF());
        painter.drawPixmap(target.toRect(), mark);
        return;
    }
    case GitOperationStatus::Phase::failed: {
        const QPixmap mark = platform::paintedSymbol(this, QStringLiteral("exclamationmark.triangle.fill"),
                                                     stripPixels(side), warningColor(this), devicePixelRatioF());
        painter.drawPixmap(target.toRect(), mark);
        return;
    }
    }
}

} // namespace tessarine::widgets::git

#include "moc_GitOperationBadge.cpp"
