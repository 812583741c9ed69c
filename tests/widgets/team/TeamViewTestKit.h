#pragma once

#include "support/Screenshots.h"
#include <QDir>
#include <QHBoxLayout>
#include <QPalette>
#include <QWidget>

// What the team widgets' view tests share: pictures for a person to look at, lookups by object name,
// and a dark bar an item sits on, as on the strip.
namespace tessarine::widgets::team::testing {

inline void saveTeamScreenshot(QWidget* widget, const QString& fileStem)
{
    tessarine::testing::saveScreenshot(*widget, fileStem);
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
        QPalette dark = palette();
        dark.setColor(QPalette::Window, QColor(30, 30, 32));
        dark.setColor(QPalette::WindowText, Qt::white);
        setPalette(dark);
        setAutoFillBackground(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 2, 8, 2);
    }
    void hold(QWidget* item)
    {
        static_cast<QHBoxLayout*>(layout())->addWidget(item);
        static_cast<QHBoxLayout*>(layout())->addStretch(1);
    }
};

} // namespace tessarine::widgets::team::testing
