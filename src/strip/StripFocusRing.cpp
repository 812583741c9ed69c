#include "strip/StripFocusRing.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <typeinfo>

namespace tessarine::strip {

namespace {

// How far the ring reaches beyond its item: into the spacing between items and the strip's margin.
constexpr int kOutset = 3;

// Rings by the widget they go around; the ring is the item's sibling, so the item's children cannot
// name it.
QHash<const QWidget*, StripFocusRing*>& rings()
{
    static QHash<const QWidget*, StripFocusRing*> byTarget;
    return byTarget;
}

} // namespace

StripFocusRing::StripFocusRing(QWidget* target)
    : QWidget(target->parentWidget() ? target->parentWidget() : target), m_target(target)
{
    setObjectName(QStringLiteral("stripFocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    rings().insert(target, this);
    target->installEventFilter(this);
    if (parentWidget() != target)
        parentWidget()->installEventFilter(this);
    // A target that goes takes its ring with it at once, also when the ring lives in the target's
    // parent: a widget made later at the same address must not find it.
    connect(target, &QObject::destroyed, this, [this] { delete this; });
    raise();
    setVisible(target->isVisible() || parentWidget() == target);
}

StripFocusRing::~StripFocusRing()
{
    for (auto it = rings().begin(); it != rings().end(); ++it) {
        if (it.value() == this) {
            rings().erase(it);
            break;
        }
    }
}

void StripFocusRing::set(QWidget* target, bool shown, const QRect& area)
{
    if (!target)
        return;
    StripFocusRing* ring = rings().value(target);
    if (!shown) {
        delete ring;
        return;
    }
    if (!ring)
        ring = new StripFocusRing(target);
    ring->m_area = area;
    ring->place();
}

bool StripFocusRing::showsOwnFocus(const QWidget* widget)
{
    if (widget->property(kPaintsOwnFocus).toBool())
        return true;
    // The style marks the focus of its own fields, boxes and sliders in their frames.
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSlider*>(widget)
        || qobject_cast<const QTabBar*>(widget))
        return true;
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (!button)
        // A list, a scrolled pane, a view that paints itself: nothing of the style marks the whole.
        return false;
    // Buttons are often subclassed to paint themselves, past the style and mostly without a Q_OBJECT
    // of their own: only the dynamic type tells that the style draws one.
    const std::type_info& type = typeid(*widget);
    if (type == typeid(QPushButton)) {
        // A flat button has no frame to mark, and a default one is marked whether it has the keys or not.
        const auto* push = static_cast<const QPushButton*>(button);
        return !push->isFlat() && !push->isDefault();
    }
    if (type == typeid(QToolButton))
        return true;
    // The style frames a box's text to show its focus; a box with none shows nothing.
    if (type == typeid(QCheckBox) || type == typeid(QRadioButton))
        return !button->text().isEmpty();
    return false;
}

void StripFocusRing::followKeyboardFocus()
{
    static QPointer<QObject> follower;
    if (follower || !qApp)
        return;
    follower = new QObject(qApp);
    static QPointer<QWidget> ringed;
    connect(qApp, &QApplication::focusChanged, follower, [](QWidget*, QWidget* now) {
        if (ringed && ringed != now)
            set(ringed, false);
        ringed = nullptr;
        // A click gives focus too, but the pointer already shows where it is.
        if (now && !showsOwnFocus(now) && QGuiApplication::mouseButtons() == Qt::NoButton) {
            set(now, true);
            ringed = now;
        }
    });
}

void StripFocusRing::place()
{
    if (!m_target)
        return;
    const QRect around = m_area.isEmpty() ? m_target->rect() : m_area;
    if (parentWidget() == m_target) {
        setGeometry(around);
    } else {
        const QRect placed = around.translated(m_target->pos()).adjusted(-kOutset, -kOutset, kOutset, kOutset);
        setGeometry(placed.intersected(parentWidget()->rect()));
    }
    update();
}

bool StripFocusRing::isShown(const QWidget* target)
{
    return target && rings().contains(target);
}

bool StripFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        case QEvent::Show:
        case QEvent::Hide:
            if (parentWidget() != m_target) {
                setVisible(m_target->isVisible());
                raise();
            }
            break;
        default:
            break;
        }
    }
    if (watched == parent() && event->type() == QEvent::ChildAdded)
        raise();
    return QWidget::eventFilter(watched, event);
}

void StripFocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The strip's text colour, edged in its opposite, reads over the strip in either look and over
    // an item's own background.
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor edge = ink.lightness() > 127 ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 200);
    if (parentWidget() == m_target) {
        // An item with no parent to lie in is ringed inside, clear of its edge.
        const QRectF outer = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
        const double radius = std::min(outer.height() / 2, 8.0);
        painter.setPen(QPen(edge, 3.5));
        painter.drawRoundedRect(outer, radius, radius);
        painter.setPen(QPen(ink, 2));
        painter.drawRoundedRect(outer, radius, radius);
        return;
    }
    // Around an item the ring keeps to the room beside it; a small rounding crosses no more than the
    // item's corners.
    const QRectF outer = QRectF(rect()).adjusted(kOutset / 2.0, kOutset / 2.0, -kOutset / 2.0, -kOutset / 2.0);
    const double radius = std::min(outer.height() / 2, 4.0);
    painter.setPen(QPen(edge, kOutset));
    painter.drawRoundedRect(outer, radius, radius);
    painter.setPen(QPen(ink, kOutset / 2.0));
    painter.drawRoundedRect(outer, radius, radius);
}

} // namespace tessarine::strip

#include "moc_StripFocusRing.cpp"
