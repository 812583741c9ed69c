#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tessarine::platform::ics {

// The text of an .ics file with the task of this UID marked completed at `when`: its STATUS,
// COMPLETED and LAST-MODIFIED lines replaced, every other byte of the file kept as it was. None when
// no task in the text has that UID.
std::optional<QByteArray> withTaskCompleted(const QByteArray& text, const QString& uid, const QDateTime& when);

} // namespace tessarine::platform::ics
