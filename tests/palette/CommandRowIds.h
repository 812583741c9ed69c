#pragma once

#include "palette/QuickCommand.h"

#include <QStringList>

namespace tessarine::palette::testing {

// The rows' ids in order: what the row tables compare.
inline QStringList idsOf(const QList<QuickCommand>& rows)
{
    QStringList ids;
    for (const QuickCommand& row : rows)
        ids.append(row.id);
    return ids;
}

} // namespace tessarine::palette::testing
