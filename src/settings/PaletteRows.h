#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace tessarine::settings {

// One palette row. The id's prefix tells the kind of row ("calc-result", "conv-", "fx-", "show-",
// "openfile-", ...). A row is a plain value: its action captured what it needs when it was built and
// reads live state when it runs. Widget modules build rows of their own kinds; the palette orders and
// shows them.
struct QuickCommand {
    QString id;
    QString title;
    QStringList keywords;
    // A symbol name, "asset:" and an image name, or emoji text, as the widget icon view draws them.
    QString icon;
    QIcon iconImage;
    QUrl previewFileURL;
    std::function<void()> action;
};

// A widget's rows for the text typed after its name.
using CommandProvider = std::function<QList<QuickCommand>(const QString& text)>;

// Calls `changed` (while `context` lives) whenever the rows a provider would build change, so an open
// palette recomputes them.
using CommandRowsWatch = std::function<void(QObject* context, std::function<void()> changed)>;

} // namespace tessarine::settings
