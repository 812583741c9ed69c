#pragma once

#include <QAbstractItemModel>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <optional>

namespace tessarine::strip {

// An item view (a list, a tree) whose scrolls ask the display nothing. The toolkit's own handler asks
// the X server where the pointer is, a round trip, at every step of a scroll (each key that moves the
// current row, each scrollTo, each wheel notch, each resize that moves the rows) to find the row now
// under it. The pointer's own events say the same: while it rests in the view its last position is
// where it still is (a move would have been heard), so the row under that point takes the hover; once
// it has left, no row does.
template <typename View>
class HoverKeptView : public View {
public:
    using View::View;

protected:
    bool viewportEvent(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            m_pointer = static_cast<QHoverEvent*>(event)->position().toPoint();
            break;
        case QEvent::MouseMove:
            m_pointer = static_cast<QMouseEvent*>(event)->position().toPoint();
            break;
        case QEvent::HoverLeave:
        case QEvent::Leave:
            m_pointer.reset();
            break;
        default:
            break;
        }
        return View::viewportEvent(event);
    }

    void verticalScrollbarValueChanged(int value) override { followScroll(this->verticalScrollBar(), value); }
    void horizontalScrollbarValueChanged(int value) override { followScroll(this->horizontalScrollBar(), value); }

private:
    void followScroll(const QScrollBar* bar, int value)
    {
        // What the toolkit's handler does besides asking: a model that loads in parts is asked for
        // more at the end.
        QAbstractItemModel* model = this->model();
        if (model && bar->maximum() == value && model->canFetchMore(this->rootIndex()))
            model->fetchMore(this->rootIndex());
        if (!m_pointer)
            return;
        const QPointF at(*m_pointer);
        QHoverEvent moved(QEvent::HoverMove, at, this->viewport()->mapToGlobal(at), at);
        View::viewportEvent(&moved);
    }

    std::optional<QPoint> m_pointer;
};

} // namespace tessarine::strip
