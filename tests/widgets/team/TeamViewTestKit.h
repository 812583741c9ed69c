#pragma once

#include "support/Screenshots.h"
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QPalette>
#include <QWidget>

// What the team widgets' view tests share: pictures for a person to look at, lookups by object name,
// and a bar an item sits on, dark or light, as on the strip in either look.
namespace tessarine::widgets::team::testing {

inline void saveTeamScreenshot(QWidget* widget, const QString& fileStem)
{
    tessarine::testing::saveScreenshot(*widget, fileStem);
}

// Runs what the views queued for the next turn (layouts, rebuilds) and deletes the widgets they
// replaced, so lookups by name find only what is on screen now. No time passes.
inline void settleViews()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

template <typename T>
T* find(const QWidget* root, const QString& name)
{
    return root->findChild<T*>(name);
}

inline bool visible(const QWidget* widget)
{
    return widget && widget->isVisibleTo(widget->window());
}

class StripHost : public QWidget {
public:
    StripHost()
    {
        setAttribute(Qt::WA_DontShowOnScreen);
        setLook(true);
        setAutoFillBackground(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 2, 8, 2);
    }
    // The strip's colours in the dark or the light look; the items redraw in the strip's text colour.
    void setLook(bool dark)
    {
        QPalette look = palette();
        look.setColor(QPalette::Window, dark ? QColor(30, 30, 32) : QColor(236, 236, 236));
        look.setColor(QPalette::WindowText, dark ? QColor(Qt::white) : QColor(Qt::black));
        setPalette(look);
        settleViews();
    }
    void hold(QWidget* item)
    {
        static_cast<QHBoxLayout*>(layout())->addWidget(item);
        static_cast<QHBoxLayout*>(layout())->addStretch(1);
    }
};

// The host as it draws in each look, saved as <stem>-dark and <stem>-light; the host ends dark.
inline QList<QImage> saveInBothLooks(StripHost& host, const QString& fileStem)
{
    QList<QImage> pictures;
    for (bool dark : {false, true}) {
        host.setLook(dark);
        const QImage picture = host.grab().toImage();
        picture.save(
            tessarine::testing::screenshotPath(fileStem + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"))));
        pictures.append(picture);
    }
    return pictures;
}

} // namespace tessarine::widgets::team::testing
