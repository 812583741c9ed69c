#pragma once

#include "settings/PaletteRows.h"

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace tessarine::palette {

using QuickCommand = settings::QuickCommand;

// Two texts: what a computed row shows and what running it copies.
struct ConversionPair {
    QString title;
    QString value;
    bool operator==(const ConversionPair&) const = default;
};

} // namespace tessarine::palette
