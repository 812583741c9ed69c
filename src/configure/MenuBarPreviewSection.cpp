#include "configure/MenuBarPreviewSection.h"

#include "configure/PreviewStrip.h"
#include "platform/notifications/NotificationCenter.h"
#include "strip/StripNotifications.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace tessarine::configure {

MenuBarPreviewSection::MenuBarPreviewSection(ConfigureServices& services, std::function<bool()> menuBarIsDark,
                                             QWidget* parent, PreviewStrip::Build build)
    : QWidget(parent), m_services(services), m_menuBarIsDark(std::move(menuBarIsDark))
{
    setObjectName(QStringLiteral("menuBarPreview"));
    auto* layout = new QHBoxLayout(this);
    // 12 around the backdrop, then 16 across and 4 down inside it.
    layout->setContentsMargins(28, 16, 28, 16);
    // A long group is wider than the window: the strip scrolls sideways so every item can still be
    // reached, dragged and right-clicked.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("menuBarPreviewScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The strip inside takes the keys (and scrolls its chosen item into view): the bare scroller would
    // be a stop the keys land on, first of all when the window opens, with nothing to say.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setFixedHeight(static_cast<int>(PreviewStrip::kStripHeight)
                             + m_scroll->horizontalScrollBar()->sizeHint().height());
    m_strip = new PreviewStrip(services, m_scroll, build);
    m_strip->setAutoFillBackground(false);
    m_scroll->setWidget(m_strip);
    layout->addWidget(m_scroll, 1);
    m_appearanceToken = std::make_unique<platform::ObserverToken>(services.notifications.addObserver(
        strip::tessarineMenuBarAppearanceDidChange, [this](const platform::Notification&) { sampleAppearance(); }));
    sampleAppearance();
}

MenuBarPreviewSection::~MenuBarPreviewSection() = default;

void MenuBarPreviewSection::setFocusGroupId(const QString& id)
{
    m_focusGroupId = id;
    m_strip->setFocusGroupId(id);
}

void MenuBarPreviewSection::sampleAppearance()
{
    m_dark = m_menuBarIsDark ? m_menuBarIsDark() : false;
    m_strip->setDark(m_dark);
    update();
}

void MenuBarPreviewSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    sampleAppearance();
}

void MenuBarPreviewSection::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor backdrop = m_dark ? QColor::fromRgbF(0.14f, 0.14f, 0.14f) : QColor(0, 0, 0, 13);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backdrop);
    painter.drawRoundedRect(QRectF(rect()).adjusted(12, 12, -12, -12), 10, 10);
}

} // namespace tessarine::configure

#include "moc_MenuBarPreviewSection.cpp"
