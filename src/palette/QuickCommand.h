#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace tessarine::palette {

// One palette row. The id's prefix tells the kind of row ("calc-result", "conv-", "fx-", "show-",
// "openfile-", ...). A row is a plain value: its action captured what it needs when it was built and
// reads live state when it runs.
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

// Two texts: what a computed row shows and what running it copies.
struct ConversionPair {
    QString title;
    QString value;
    bool operator==(const ConversionPair&) const = default;
};

} // namespace tessarine::palette
