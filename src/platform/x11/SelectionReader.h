#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <utility>

namespace tessarine::platform {

// What an owner that sends its text in increments shows of it before the rest: the size it announces
// and a hash of its first increment.
struct SelectionFirstPart {
    qint64 announced = 0;
    size_t hash = 0;
    bool operator==(const SelectionFirstPart&) const = default;
};

// What one read of a selection may take. A text longer than `maxTextLength` UTF-16 units is cut as it
// arrives; one unit more than the bound is kept, so the caller can tell the text was longer. A picture
// over `maxImageBytes` or any other type over `maxOtherBytes` is left out.
// An owner is given up once it stays `silence` without a word: no answer to a request, or no next
// increment of a large transfer. One that keeps answering is read on, since an owner on busy cores
// takes seconds over each increment of megabytes, but never past `deadline` from the start. A transfer given up, or
// over a bound, is still taken to its end and dropped unread, so the owner stays able to serve every
// other program (that part is bounded too).
struct SelectionReadLimits {
    qsizetype maxTextLength = 1 << 20;
    qsizetype maxImageBytes = 64 << 20;
    qsizetype maxOtherBytes = 4 << 20;
    std::chrono::milliseconds silence{10000};
    std::chrono::milliseconds deadline{30000};
    // A read that may well find what an earlier one found: a text sent in increments whose first part is
    // this is not fetched further, and the read says so (`firstPartSeen`). The owner is then left to
    // give up the transfer on its own, as the toolkits of programs with windows do after seconds.
    std::optional<SelectionFirstPart> unlessFirstPartIs;
};

// What a selection held, in MIME terms.
struct SelectionContents {
    // False when the display could not be reached or the owner did not answer the first request.
    bool answered = false;
    // The targets the owner offered, by their X11 names (MIME types, UTF8_STRING, TARGETS, ...).
    QStringList offered;
    // The bytes of each requested type that was offered and read whole, in the order asked for.
    QList<std::pair<QString, QByteArray>> data;
    // The owner's text, from the first of its text targets that converted; none without one.
    std::optional<QString> text;
    // The text was longer than the bound and was cut.
    bool textCut = false;
    // The text arrived in increments beginning with this.
    std::optional<SelectionFirstPart> textFirstPart;
    // The text began with the first part the read was told of: it was left there, and `text` is none.
    bool firstPartSeen = false;
};

// Reads a selection of an X display ($DISPLAY when `displayName` is empty) on a connection of its own,
// with the incremental protocol large owners use. `types` are the MIME types to read besides text; an
// entry "image/*" stands for the first picture type offered. Blocks until done or given up: call it on
// a worker thread, never on the main one.
SelectionContents readSelection(const QByteArray& displayName, const QStringList& types,
                                const SelectionReadLimits& limits,
                                const QByteArray& selection = QByteArrayLiteral("CLIPBOARD"));

} // namespace tessarine::platform
