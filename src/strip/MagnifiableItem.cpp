#include "strip/MagnifiableItem.h"

#include "platform/words/PlainText.h"
#include "settings/WidgetIconView.h"
#include "strip/StripFocusRing.h"
#include "strip/StripItemActions.h"
#include "strip/StripItemChrome.h"
#include "strip/StripMetrics.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tessarine::strip {

namespace {
constexpr double kMaxStripItemLength = 600;
const QString kStripItemEllipsis = QStringLiteral("\u2026");
} // namespace

double maxStripItemLength(double scale)
{
    return kMaxStripItemLength * (scale > 0 ? scale : 1.0);
}

bool WidthReportFilter::accept(double width)
{
    if (!(width > 0) || std::abs(width - m_lastReported) <= 0.25)
        return false;
    m_lastReported = width;
    return true;
}

MagnifiableItem::MagnifiableItem(QWidget* content, bool magnifyOnHover, double widgetSpacing, QWidget* parent)
    : QWidget(parent), m_content(content), m_magnifyOnHover(magnifyOnHover), m_widgetSpacing(widgetSpacing)
{
    setObjectName(QStringLiteral("stripItem"));
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
    // Reached with Tab where the item is a control of a popover (the overflow shelf); on the strip,
    // which never takes the focus, the strip's keyboard mode moves between items instead.
    setFocusPolicy(Qt::TabFocus);
    // It rings itself as the strip's keyboard mode does, so one ring shows for both.
    setProperty(kPaintsOwnFocus, true);
    content->setParent(this);
    content->show();
    m_animation.setDuration(150);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_effect)
            m_effect->setScale(value.toDouble());
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        // The effect costs an offscreen pass per paint; drop it while the item is at rest.
        if (m_effect && qFuzzyCompare(m_effect->scale(), 1.0))
            m_effect->setEnabled(false);
    });
}

void MagnifiableItem::setContent(QWidget* content)
{
    if (content == m_content)
        return;
    m_measurePassedOn.reset();
    if (m_content && m_masked)
        m_content->clearMask();
    m_masked = false;
    m_content = content;
    if (content) {
        content->setParent(this);
        content->lower();
        content->show();
    }
    updateGeometry();
    QResizeEvent again(size(), size());
    resizeEvent(&again);
    update();
}

void MagnifiableItem::setMagnifyOnHover(bool value, double widgetSpacing)
{
    m_magnifyOnHover = value;
    m_widgetSpacing = widgetSpacing;
    animateToTarget();
}

double MagnifiableItem::targetScale() const
{
    return magnifyScale(m_magnifyOnHover, m_hovered, m_widgetSpacing, m_layoutWidth);
}

void MagnifiableItem::setMaximumLength(double length, double scale)
{
    if (qFuzzyCompare(length, m_maxLength) && qFuzzyCompare(scale, m_scale))
        return;
    m_maxLength = length;
    m_scale = scale > 0 ? scale : 1.0;
    updateGeometry();
}

QSize MagnifiableItem::sizeHint() const
{
    if (!m_content)
        return {0, 0};
    QSize hint = m_content->sizeHint().expandedTo(m_content->minimumSizeHint()).expandedTo(QSize(0, 0));
    hint.setWidth(std::min(hint.width(), int(std::floor(m_maxLength))));
    if (m_collapsedLength > 0)
        hint.setWidth(std::min(hint.width(), m_collapsedLength));
    return hint;
}

int MagnifiableItem::naturalLength() const
{
    if (!m_content)
        return 0;
    const int natural = m_content->sizeHint().expandedTo(m_content->minimumSizeHint()).width();
    return std::max(0, std::min(natural, int(std::floor(m_maxLength))));
}

void MagnifiableItem::setCollapsed(int iconLength)
{
    iconLength = std::max(0, iconLength);
    if (iconLength == m_collapsedLength)
        return;
    m_collapsedLength = iconLength;
    updateGeometry();
    // A width change alone sends no resize when the layout keeps the old one; lay the view out anyway.
    QResizeEvent again(size(), size());
    resizeEvent(&again);
}

QFont MagnifiableItem::ellipsisFont() const
{
    QFont font = this->font();
    font.setPixelSize(std::max(1, int(std::lround(13 * m_scale))));
    return font;
}

int MagnifiableItem::ellipsisWidth() const
{
    return int(std::ceil(QFontMetricsF(ellipsisFont()).horizontalAdvance(kStripItemEllipsis) + 2 * m_scale));
}

void MagnifiableItem::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    animateToTarget();
}

void MagnifiableItem::setKeyboardCurrent(bool current)
{
    if (m_keyboardCurrent == current)
        return;
    m_keyboardCurrent = current;
    StripFocusRing::set(this, isKeyboardCurrent());
}

bool MagnifiableItem::isKeyboardCurrent() const
{
    // On the strip the toolkit's own focus means nothing: the strip takes the keyboard with a grab,
    // which the toolkit reads as the strip's window coming forward.
    return m_keyboardCurrent || (hasFocus() && window()->windowType() == Qt::Popup);
}

void MagnifiableItem::moveShelfControl(int step)
{
    const QList<StripItemControl> controls = stripItemControls(this);
    if (m_shelfControl >= 0 && m_shelfControl < controls.size())
        StripFocusRing::set(controls[m_shelfControl].widget, false);
    if (controls.isEmpty() || step == 0) {
        m_shelfControl = -1;
        return;
    }
    const int count = int(controls.size());
    m_shelfControl =
        m_shelfControl < 0 ? (step > 0 ? 0 : count - 1) : ((m_shelfControl + step) % count + count) % count;
    const StripItemControl& control = controls[m_shelfControl];
    StripFocusRing::set(control.widget, true, control.painted >= 0 ? control.rect : QRect());
}

void MagnifiableItem::keyPressEvent(QKeyEvent* event)
{
    const bool inShelf = window()->windowType() == Qt::Popup;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Tab moves between the shelf's items; the arrows between the controls of one made of several.
        if (inShelf && stripItemControls(this).size() > 1) {
            moveShelfControl(event->key() == Qt::Key_Left || event->key() == Qt::Key_Up ? -1 : 1);
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        if (const QList<StripItemControl> controls = stripItemControls(this);
            inShelf && m_shelfControl >= 0 && m_shelfControl < controls.size())
            pressStripItemControl(controls[m_shelfControl]);
        else
            pressStripItem(this);
        event->accept();
        return;
    case Qt::Key_Menu:
        pressStripItem(this, Qt::RightButton);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void MagnifiableItem::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    StripFocusRing::set(this, isKeyboardCurrent());
}

void MagnifiableItem::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    moveShelfControl(0);
    StripFocusRing::set(this, m_keyboardCurrent);
}

void MagnifiableItem::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void MagnifiableItem::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void MagnifiableItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_content) {
        const QSize hint = sizeHint();
        const int h = std::min(height(), std::max(hint.height(), 0));
        const int natural = m_content->sizeHint().expandedTo(m_content->minimumSizeHint()).width();
        const bool collapsed = m_collapsedLength > 0 && natural > hint.width();
        const bool elided = !collapsed && natural > hint.width();
        const bool symbolShown = collapsed && !m_collapsedSymbol.isEmpty();
        if (symbolShown) {
            // The view stays shown (it keeps doing its work) but is masked away whole: it neither paints
            // nor takes clicks, and the item draws the symbol in its place.
            m_content->setGeometry(0, (height() - h) / 2, natural, h);
            m_content->setMask(QRegion(-2, -2, 1, 1));
            m_masked = true;
        } else if (elided || collapsed) {
            // The view keeps its own width (many have a fixed one) and is masked, so it shows its start
            // and leaves the end of the item to the ellipsis painted there (collapsed: to nothing).
            m_content->setGeometry(0, (height() - h) / 2, natural, h);
            const int shown = collapsed ? hint.width() : std::max(0, hint.width() - ellipsisWidth());
            m_content->setMask(QRegion(0, 0, shown, h));
            m_masked = true;
        } else {
            m_content->setGeometry((width() - hint.width()) / 2, (height() - h) / 2, hint.width(), h);
            if (m_masked)
                m_content->clearMask();
            m_masked = false;
        }
        if (elided != m_elided || symbolShown != m_symbolShown) {
            m_elided = elided;
            m_symbolShown = symbolShown;
            // Collapsed to its symbol, the item is named where its view would have said what it holds.
            setToolTip(platform::plainToolTip(symbolShown ? accessibleName() : QString()));
            update();
        }
        placeCollapsedSymbol();
        const double width = hint.width();
        if (m_widthFilter.accept(width)) {
            // Delivered on the next turn, like a measurement taken during layout.
            QTimer::singleShot(0, this, [this, width] {
                m_layoutWidth = width;
                if (m_hovered)
                    animateToTarget();
            });
        }
    }
}

void MagnifiableItem::setCollapsedSymbol(const QString& symbol)
{
    if (symbol == m_collapsedSymbol)
        return;
    m_collapsedSymbol = symbol;
    QResizeEvent again(size(), size());
    resizeEvent(&again);
    update();
}

void MagnifiableItem::paintCollapsedSymbol(QPainter& painter)
{
    const int h = std::min(height(), std::max(sizeHint().height(), 0));
    const QRectF area(0, (height() - h) / 2.0, width(), h);
    if (const auto* chrome = qobject_cast<const StripItemChrome*>(m_content.data());
        chrome && chrome->backgroundFill().alpha() > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath pill;
        const double radius = std::min(chrome->cornerRadius(), std::min(area.width(), area.height()) / 2);
        pill.addRoundedRect(area, radius, radius);
        painter.fillPath(pill, chrome->backgroundFill());
    }
}

void MagnifiableItem::placeCollapsedSymbol()
{
    if (!m_symbolShown) {
        if (m_symbol)
            m_symbol->hide();
        return;
    }
    if (!m_symbol) {
        m_symbol = new settings::WidgetIconView(m_collapsedSymbol, 16, Qt::black, this);
        m_symbol->setObjectName(QStringLiteral("collapsedSymbol"));
        m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_symbol->setIcon(m_collapsedSymbol);
    m_symbol->setPointSize(16 * m_scale);
    if (m_content)
        m_symbol->setForegroundStyle(m_content->palette().color(QPalette::WindowText));
    const QSize side = m_symbol->sizeHint();
    m_symbol->setGeometry(QRect(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side));
    m_symbol->show();
    m_symbol->raise();
}

void MagnifiableItem::mousePressEvent(QMouseEvent* event)
{
    if (!m_symbolShown || !m_content || m_forwardingClick) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Where the view takes a click: its icon, or the start of its text. The mask that hides the view
    // would hide its parts from the click too, and a click nobody takes would come back here.
    const QPointer<QWidget> content = m_content;
    const QRegion mask = content->mask();
    content->clearMask();
    m_forwardingClick = true;
    const int h = content->height();
    clickAt(content, QPoint(std::min(h / 2, content->width() / 2), h / 2), event->button());
    m_forwardingClick = false;
    if (content && m_symbolShown)
        content->setMask(mask);
    event->accept();
}

void MagnifiableItem::paintEvent(QPaintEvent*)
{
    if (m_symbolShown && m_content) {
        QPainter painter(this);
        paintCollapsedSymbol(painter);
        return;
    }
    if (!m_elided || !m_content)
        return;
    QPainter painter(this);
    painter.setFont(ellipsisFont());
    painter.setPen(palette().color(QPalette::WindowText));
    const int start = std::max(0, std::min(width(), int(std::floor(m_maxLength))) - ellipsisWidth());
    painter.drawText(QRect(start, 0, width() - start, height()), Qt::AlignCenter, kStripItemEllipsis);
}

std::optional<MagnifiableItem::ContentMeasure> MagnifiableItem::contentMeasure() const
{
    if (!m_content)
        return std::nullopt;
    return ContentMeasure{m_content->sizeHint(), m_content->minimumSizeHint(), m_content->sizePolicy()};
}

bool MagnifiableItem::contentMeasureChanged()
{
    const std::optional<ContentMeasure> now = contentMeasure();
    if (m_measurePassedOn && now == m_measurePassedOn)
        return false;
    m_measurePassedOn = now;
    return true;
}

bool MagnifiableItem::event(QEvent* event)
{
    // A view asks for a layout at every new text it shows (a label does at each), most often of the
    // same size: passed on, it would have the row measure and place every item again, at each tick of
    // a clock or figure. Only a change of size reaches the row; the view redraws itself either way.
    if (event->type() == QEvent::LayoutRequest && parentWidget() && contentMeasureChanged())
        updateGeometry();
    // The symbol drawn in place of a collapsed view takes the new look's colour with the view, which
    // hears of the new palette after the item does.
    if (event->type() == QEvent::PaletteChange && m_symbolShown)
        QMetaObject::invokeMethod(this, &MagnifiableItem::placeCollapsedSymbol, Qt::QueuedConnection);
    return QWidget::event(event);
}

void MagnifiableItem::animateToTarget()
{
    if (!m_content)
        return;
    const double target = targetScale();
    if (!m_effect) {
        if (qFuzzyCompare(target, 1.0))
            return;
        // On the item, not its content: a child's drawing is cut to its parent's frame, so a magnified
        // content would lose the rounded ends of its pill; the item's parent leaves the spacing free.
        m_effect = new MagnifyEffect(this);
        setGraphicsEffect(m_effect);
    }
    m_effect->setEnabled(true);
    m_animation.stop();
    m_animation.setStartValue(m_effect->scale());
    m_animation.setEndValue(target);
    m_animation.start();
}

} // namespace tessarine::strip

#include "moc_MagnifiableItem.cpp"
