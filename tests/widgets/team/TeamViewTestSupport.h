#pragma once

#include <QDir>
#include <QHBoxLayout>
#include <QPalette>
#include <QString>
#include <QWidget>

// What the team widgets' view tests share: pictures for a person to look at, look-ups by object name,
// and a strip-like host.
namespace tessarine::widgets::team::testing {

// Saves the widget to <build>/screenshots/<prefix><name>.png.
inline void saveTeamScreenshot(QWidget* widget, const QString& prefix, const QString& name)
{
    const QString folder = QStringLiteral(TESSARINE_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    widget->grab().save(folder + u'/' + prefix + name + QStringLiteral(".png"));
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

// A strip-like host: a dark bar the item sits on, as on the strip.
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
