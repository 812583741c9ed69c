// When what a strip item shows changes, only that item is drawn again and sent to the display: the
// strip at rest wakes for a ticking figure, and each wake's cost is the redraw. A change that keeps a
// part's size lays nothing out again either. The walk is over the whole catalogue, so a new kind is
// covered the day it joins.

#include "OneWidgetStrip.h"
#include "strip/MagnifiableItem.h"

#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <gtest/gtest.h>

#include <iostream>

namespace tessarine::app {
namespace {

// What the strip's window drew, in its own coordinates, and which of the strip's own parts (outside
// the item) were asked to lay themselves out again.
class RedrawRecorder : public QObject {
public:
    RedrawRecorder(QWidget* window, QWidget* item) : m_window(window), m_item(item)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~RedrawRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }

    QRegion drawn;
    QStringList laidOut;

    void clear()
    {
        drawn = {};
        laidOut.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != m_window)
            return false;
        if (event->type() == QEvent::Paint) {
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            drawn += region.translated(widget->mapTo(m_window, QPoint(0, 0)));
        } else if (event->type() == QEvent::LayoutRequest && !m_item->isAncestorOf(widget) && widget != m_item) {
            laidOut << QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
        }
        return false;
    }

private:
    QWidget* m_window;
    QWidget* m_item;
};

// A text's next value of the same kind: its last digit moved on by one ("24:59" -> "24:50", "12%" ->
// "13%"), else the text unchanged.
QString nextValue(QString text)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text.at(i).isDigit()) {
            text[i] = QChar(u'0' + (text.at(i).digitValue() + 1) % 10);
            return text;
        }
    }
    return text;
}

// Each part of the item shows something new: a text its next value, any other part redraws itself, as
// a new picture, tick or figure makes it.
void changeWhatEachPartShows(QWidget* item)
{
    for (QWidget* part : item->findChildren<QWidget*>()) {
        if (!part->isVisible())
            continue;
        if (auto* label = qobject_cast<QLabel*>(part); label && !label->text().isEmpty())
            label->setText(nextValue(label->text()));
        else
            part->update();
    }
}

class StripRedrawWalkTest : public EveryWidgetTest {};

TEST_F(StripRedrawWalkTest, EveryStripItemRedrawsOnlyItsOwnFrameWhenWhatItShowsChanges)
{
    registerEveryWidget();

    OneWidgetSource source(*store);
    QStringList walked;
    for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue()) {
        const QString id = widget.id();
        SCOPED_TRACE(id.toStdString());
        source.id = id;
        QWidget window;
        auto* view = new strip::StripView(source, center, &window, false);
        view->setMainScreenSize(kScreen);
        view->refreshNow();
        window.resize(kScreen.width(), 40);
        view->setGeometry(window.rect());
        window.show();
        settle();
        QPointer<strip::MagnifiableItem> item = view->itemForWidgetId(id);
        if (!item || !item->isVisible())
            continue;
        settle();

        RedrawRecorder recorder(&window, item);
        const QList<QSize> sizes = [&] {
            QList<QSize> hints;
            for (QWidget* part : item->findChildren<QWidget*>())
                hints << part->sizeHint();
            return hints;
        }();
        changeWhatEachPartShows(item);
        settle();
        ASSERT_TRUE(item);
        const QRect frame(item->mapTo(&window, QPoint(0, 0)), item->size());
        EXPECT_TRUE(recorder.drawn.isEmpty() == item->visibleRegion().isEmpty())
            << "the change was never drawn on the item's " << item->width() << 'x' << item->height();
        EXPECT_TRUE((recorder.drawn - frame).isEmpty())
            << "drawn beyond the item's frame " << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x'
            << frame.height() << ": bounds " << recorder.drawn.boundingRect().x() << ','
            << recorder.drawn.boundingRect().y() << ' ' << recorder.drawn.boundingRect().width() << 'x'
            << recorder.drawn.boundingRect().height();
        QList<QSize> after;
        for (QWidget* part : item->findChildren<QWidget*>())
            after << part->sizeHint();
        if (after == sizes) {
            EXPECT_TRUE(recorder.laidOut.isEmpty())
                << "no part changed size, yet the strip laid out again: " << recorder.laidOut.join(u", ").toStdString();
        }
        walked << id;
    }
    EXPECT_GE(walked.size(), 20) << "the kinds with an item on the strip were walked";
    std::cout << "walked " << walked.join(u' ').toStdString() << '\n';
}

} // namespace
} // namespace tessarine::app
