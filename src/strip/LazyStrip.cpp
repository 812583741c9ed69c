#include "strip/LazyStrip.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace tessarine::strip {

// The widget the entries stand on, in the scroll area.
class LazyStripContent : public QWidget {
public:
    LazyStrip* strip = nullptr;

protected:
    bool focusNextPrevChild(bool next) override
    {
        return (strip && strip->moveFocus(next)) || QWidget::focusNextPrevChild(next);
    }

    // A vertical run is as wide as its view.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (strip && event->type() == QEvent::Resize) {
            strip->resizeContent();
            strip->layout();
        }
        return QWidget::eventFilter(watched, event);
    }
};

LazyStrip::LazyStrip(QScrollArea* area, const Geometry& geometry, Make make)
    : m_area(area), m_geometry(geometry), m_make(std::move(make))
{
    m_geometry.step = std::max(m_geometry.step, 1);
    m_content = new LazyStripContent();
    m_content->strip = this;
    area->setWidgetResizable(false);
    area->setWidget(m_content);
    // The scroll area fills its widget's background; the entries stand on the page's own.
    m_content->setAutoFillBackground(false);
    QScrollBar* bar =
        m_geometry.orientation == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    m_connections << QObject::connect(bar, &QScrollBar::valueChanged, m_content, [this] { layout(); });
    // A longer or shorter view changes the range, and with it which entries are in view.
    m_connections << QObject::connect(bar, &QScrollBar::rangeChanged, m_content, [this] { layout(); });
    if (m_geometry.orientation == Qt::Vertical)
        area->viewport()->installEventFilter(m_content);
    resizeContent();
}

LazyStrip::~LazyStrip()
{
    for (const auto& connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    // The area and its content may outlive this run while their owner is taken down.
    if (m_area && m_area->widget() == m_content) {
        m_content->strip = nullptr;
        m_area->viewport()->removeEventFilter(m_content);
    }
}

QWidget* LazyStrip::content() const
{
    return m_content;
}

int LazyStrip::offset(qsizetype index) const
{
    return int(std::clamp<qint64>(m_geometry.margin + qint64(index) * m_geometry.step, 0, QWIDGETSIZE_MAX));
}

int LazyStrip::length() const
{
    if (m_keys.isEmpty())
        return 0;
    const qint64 end =
        qint64(m_geometry.margin) + qint64(m_keys.size() - 1) * m_geometry.step + m_geometry.extent + m_geometry.margin;
    return int(std::clamp<qint64>(end, 0, QWIDGETSIZE_MAX));
}

void LazyStrip::resizeContent()
{
    if (!m_area)
        return;
    if (m_geometry.orientation == Qt::Horizontal)
        m_content->resize(length(), 2 * m_geometry.margin + m_geometry.thickness);
    else
        m_content->resize(m_area->viewport()->width(), length());
}

void LazyStrip::setKeys(const QList<QUuid>& keys)
{
    m_keys = keys;
    m_index.clear();
    m_index.reserve(m_keys.size());
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        m_index.insert(m_keys.at(i), i);
    resizeContent();
    layout();
}

void LazyStrip::drop(QWidget* widget)
{
    // The entry whose menu, click or key led here may still be on the stack.
    widget->hide();
    widget->deleteLater();
}

void LazyStrip::clear()
{
    for (const auto& widget : std::as_const(m_built)) {
        if (widget)
            drop(widget);
    }
    m_built.clear();
}

QList<QWidget*> LazyStrip::built() const
{
    QList<QWidget*> result;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
        if (it.value() && m_index.contains(it.key()))
            result.append(it.value());
    }
    std::ranges::sort(result, {}, [this](const QWidget* widget) {
        return m_geometry.orientation == Qt::Horizontal ? widget->x() : widget->y();
    });
    return result;
}

qsizetype LazyStrip::focusedIndex() const
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return -1;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
        if (it.value() && it.value()->isAncestorOf(focus))
            return m_index.value(it.key(), -1);
    }
    return -1;
}

QList<QWidget*> LazyStrip::focusChain(QWidget* entry, Controls controls)
{
    const auto takesKeys = [entry, controls](QWidget* widget) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->window() != entry->window())
            return false;
        return controls == Controls::all || (widget->isEnabled() && widget->isVisibleTo(entry));
    };
    QList<QWidget*> chain;
    for (QWidget* child : entry->findChildren<QWidget*>()) {
        if (takesKeys(child))
            chain.append(child);
    }
    return chain;
}

void LazyStrip::layout()
{
    if (!m_area)
        return;
    const bool across = m_geometry.orientation == Qt::Horizontal;
    const qsizetype focused = focusedIndex();
    QHash<QUuid, QPointer<QWidget>> kept;
    const auto place = [&](qsizetype index) {
        const QUuid& key = m_keys.at(index);
        if (kept.contains(key))
            return;
        const QPointer<QWidget> existing = m_built.take(key);
        QWidget* widget = m_make(index, existing);
        if (existing && existing != widget)
            drop(existing);
        if (!widget)
            return;
        if (across)
            widget->move(offset(index), m_geometry.margin);
        else
            widget->setGeometry(0, offset(index), m_content->width(), m_geometry.extent);
        widget->show();
        kept.insert(key, widget);
    };
    if (!m_keys.isEmpty()) {
        const QScrollBar* bar = across ? m_area->horizontalScrollBar() : m_area->verticalScrollBar();
        const int start = bar->value();
        const int end = start + (across ? m_area->viewport()->width() : m_area->viewport()->height());
        const qsizetype last = m_keys.size() - 1;
        const qsizetype first = std::clamp<qsizetype>((start - m_geometry.margin) / m_geometry.step, 0, last);
        const qsizetype final = std::clamp<qsizetype>((end - m_geometry.margin) / m_geometry.step, 0, last);
        for (qsizetype index = first; index <= final; ++index)
            place(index);
        // The entry the keys are on stays, scrolled away or not.
        if (focused >= 0)
            place(focused);
    }
    clear();
    m_built = kept;
    // Entries made later would come last in the keys' order: put them back in the order they stand.
    const QList<QWidget*> entries = built();
    if (std::ranges::equal(entries, m_ordered, {}, {}, [](const QPointer<QWidget>& entry) { return entry.data(); }))
        return;
    m_ordered = {entries.cbegin(), entries.cend()};
    QWidget* before = m_focusBefore;
    for (QWidget* entry : entries) {
        // Hidden controls too: one an entry shows later (another type's editor) is already in its place.
        for (QWidget* control : focusChain(entry, Controls::all)) {
            if (before)
                QWidget::setTabOrder(before, control);
            before = control;
        }
    }
}

QWidget* LazyStrip::reveal(qsizetype index)
{
    if (!m_area || index < 0 || index >= m_keys.size())
        return nullptr;
    const int centre = offset(index) + m_geometry.extent / 2;
    if (m_geometry.orientation == Qt::Horizontal)
        m_area->ensureVisible(centre, m_geometry.margin + m_geometry.thickness / 2,
                              m_geometry.extent / 2 + m_geometry.margin, 0);
    else
        m_area->ensureVisible(0, centre, 0, m_geometry.extent / 2 + m_geometry.margin);
    layout();
    return m_built.value(m_keys.at(index));
}

bool LazyStrip::moveFocus(bool next)
{
    const qsizetype index = focusedIndex();
    if (index < 0)
        return false;
    const QList<QWidget*> chain = focusChain(m_built.value(m_keys.at(index)), Controls::takingKeys);
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    // Within an entry the keys go the usual way.
    if (at < 0 || (next ? at + 1 < chain.size() : at > 0))
        return false;
    const qsizetype target = index + (next ? 1 : -1);
    if (target < 0 || target >= m_keys.size())
        return false;
    QWidget* widget = reveal(target);
    const QList<QWidget*> targetChain = widget ? focusChain(widget, Controls::takingKeys) : QList<QWidget*>();
    if (targetChain.isEmpty())
        return false;
    QWidget* focused = next ? targetChain.first() : targetChain.last();
    focused->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // The keys moved here without passing the page's own scroll areas, which bring a control the
    // keys reach into view: they are asked here, or the control could land below the page's fold.
    for (QWidget* up = m_area->parentWidget(); up; up = up->parentWidget()) {
        if (auto* outer = qobject_cast<QScrollArea*>(up))
            outer->ensureWidgetVisible(focused);
    }
    return true;
}

} // namespace tessarine::strip
