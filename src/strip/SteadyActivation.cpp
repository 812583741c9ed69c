#include "strip/SteadyActivation.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPointer>

namespace tessarine::strip {

namespace {

class SteadyActivationFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::WindowActivate && type != QEvent::WindowDeactivate)
            return false;
        auto* viewport = qobject_cast<QWidget*>(watched);
        auto* view = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
        if (!view || view->viewport() != viewport || !view->palette().isEqual(QPalette::Active, QPalette::Inactive))
            return false;
        // The view repaints its whole viewport for this notice and nothing else; what lies in the
        // viewport (row widgets) still hears of it, as it would have from the viewport.
        const QObjectList children = viewport->children();
        for (QObject* child : children) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && widget->isVisible() && !widget->isWindow())
                QCoreApplication::sendEvent(widget, event);
        }
        return true;
    }
};

} // namespace

void keepListsSteadyOnActivation()
{
    static QPointer<QObject> filter;
    if (filter || !qApp)
        return;
    filter = new SteadyActivationFilter(qApp);
    qApp->installEventFilter(filter);
}

} // namespace tessarine::strip
