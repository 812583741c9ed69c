// Every widget's real strip view through a new look and a new scale: the strip keeps its items then
// (an open popover stays open), so each view must follow the change itself and be drawn as a view
// made anew in the new look would be. The walk is over the whole catalogue, so a new kind is covered
// the day it joins.

#include "app/WidgetModules.h"
#include "app/WidgetRegistrations.h"
#include "OneWidgetStrip.h"
#include "configure/ConfigureFixture.h"
#include "configure/WidgetSettingsContent.h"
#include "settings/WidgetCatalogue.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/MagnifiableItem.h"
#include "strip/StripDataSource.h"
#include "strip/StripView.h"
#include "support/TempHome.h"

#include "platform/notifications/NotificationCenter.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPointer>

#include <gtest/gtest.h>

#include <iostream>

namespace tessarine::app {
namespace {

// The text colour every widget inside the item reads, by object path, so two items made of the same
// views compare even where their live text differs.
std::string textColours(const QWidget& root)
{
    QStringList colours;
    for (const QWidget* w : root.findChildren<QWidget*>()) {
        if (w->isVisibleTo(&root))
            colours << w->metaObject()->className() + QStringLiteral(" ")
                           + w->palette().color(QPalette::WindowText).name(QColor::HexArgb);
    }
    return colours.join(u'\n').toStdString();
}

// What turns on its own clock (a loading spinner) is held at its start in both items while they are
// grabbed, so the two compare at the same turn; the held animations run on after.
QList<QPointer<QAbstractAnimation>> holdAnimations(const QList<const QWidget*>& roots)
{
    QList<QPointer<QAbstractAnimation>> held;
    for (const QWidget* root : roots) {
        for (QAbstractAnimation* animation : root->findChildren<QAbstractAnimation*>()) {
            if (animation->state() != QAbstractAnimation::Running)
                continue;
            animation->pause();
            animation->setCurrentTime(0);
            held.append(animation);
        }
    }
    return held;
}

class StripItemLookTest : public EveryWidgetTest {};

// For each kind: a strip with its item in the light look at scale 1, turned dark, then to scale 1.5,
// then light again, each time against a strip made in that state directly. Views on the fixture's
// fixed clock draw the same both times. A view whose content still moves (a counter, a sample) is
// compared by size and by the text colour of every widget inside it, and its pixels are grabbed again
// after a turn of the loop, so a tick between the two grabs passes while a view stuck in the old look
// fails; animations are held at their start for the grab.
TEST_F(StripItemLookTest, EveryWidgetsKeptItemTakesANewLookAndScaleAsAFreshOneIsMade)
{
    registerEveryWidget();

    const QString shots = QStringLiteral(TESSARINE_BUILD_DIR "/screenshots/strip-look");
    QDir().mkpath(shots);
    OneWidgetSource source(*store);
    int compared = 0;
    QStringList skipped;
    for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue()) {
        const QString id = widget.id();
        SCOPED_TRACE(id.toStdString());
        store->setTessarineMenuBarScale(1.0);
        source.id = id;
        ShownStrip kept(source, center, false);
        QPointer<strip::MagnifiableItem> item = kept.view->itemForWidgetId(id);
        if (!item) {
            skipped << id;
            continue; // a kind that shows nothing on the strip in this state
        }
        ++compared;

        struct Step {
            const char* what;
            bool dark;
            double scale;
        };
        for (const Step& step :
             {Step{"dark", true, 1.0}, Step{"dark at 1.5", true, 1.5}, Step{"light at 1.5", false, 1.5}}) {
            SCOPED_TRACE(step.what);
            store->setTessarineMenuBarScale(step.scale);
            kept.view->setDarkAppearance(step.dark);
            emit source.changed();
            kept.view->refreshNow();
            settle();
            // The program's loop deletes what a view let go of; a bare turn of the loop here does not.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            settle();
            ASSERT_EQ(kept.view->itemForWidgetId(id), item.data()) << "the item was made anew";

            ShownStrip fresh(source, center, step.dark);
            strip::MagnifiableItem* made = fresh.view->itemForWidgetId(id);
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(item->size(), made->size()) << "kept " << item->width() << "x" << item->height() << ", made "
                                                  << made->width() << "x" << made->height();
            EXPECT_EQ(textColours(*item), textColours(*made));
            // A live view may tick between the two grabs: the pair is taken again after the loop turns.
            QImage shown;
            QImage expected;
            bool same = false;
            for (int attempt = 0; attempt < 3 && !same; ++attempt) {
                settle();
                const QList<QPointer<QAbstractAnimation>> held = holdAnimations({item, made});
                shown = item->grab().toImage();
                expected = made->grab().toImage();
                same = shown == expected;
                for (const QPointer<QAbstractAnimation>& animation : held) {
                    if (animation)
                        animation->resume();
                }
            }
            EXPECT_TRUE(same) << "the kept item is not drawn as a new one would be";
            if (!same) {
                const QString name = id + QStringLiteral("-") + QString::fromLatin1(step.what).replace(' ', '-');
                shown.save(shots + QStringLiteral("/") + name + QStringLiteral("-kept.png"));
                expected.save(shots + QStringLiteral("/") + name + QStringLiteral("-made.png"));
            }
        }
    }
    EXPECT_GE(compared, 25) << "the modules' strip views were made; none for " << skipped.join(u' ').toStdString();
    std::cout << "compared " << compared << " kinds; no item for: " << skipped.join(u' ').toStdString() << '\n';
}

} // namespace
} // namespace tessarine::app
