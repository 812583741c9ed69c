#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tessarine::platform::ics {

// The text of an .ics file with the task of this UID marked completed at `when`: its STATUS,
// COMPLETED and LAST-MODIFIED lines replaced, every other byte of the file kept as it was. None when
// no task in the text has that UID.
std::optional<QByteArray> withTaskCompleted(const QByteArray& text, const QString& uid, const QDateTime& when);

// Where a repeating task goes once its current occurrence is done: the values its DTSTART and DUE
// take (as written in the file: "20260120", "20260120T090000", "20260120T080000Z"), and for each of
// its RRULEs in order how many occurrences it leaves behind.
struct TaskMove {
    std::optional<QByteArray> startValue;
    std::optional<QByteArray> dueValue;
    std::vector<int> passedOccurrences;
};

struct OccurrenceDone {
    // The file with the series moved on to its next occurrence and open again. When the file holds
    // other items too, the done occurrence follows the series in it.
    QByteArray text;
    // When the file holds this task alone (a collection keeps one item per file), the done
    // occurrence is a calendar of its own, to be written beside it.
    std::optional<QByteArray> separateFile;
};

// One occurrence of the repeating task of this UID done at `when`, the way task programs record it:
// the series stays, its dates move on as `move` says (their parameters kept, COUNT lowered by the
// occurrences left behind, STATUS and PERCENT-COMPLETE reset, SEQUENCE raised), and the done
// occurrence is kept as a completed task of its own with the UID `recordUid`. Every other byte of
// the file stays as it was. None when no task in the text has that UID.
std::optional<OccurrenceDone> withOccurrenceDone(const QByteArray& text, const QString& uid, const QDateTime& when,
                                                 const TaskMove& move, const QString& recordUid);

} // namespace tessarine::platform::ics
