#pragma once

#include "platform/x11/SelectionReader.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace tessarine::platform {

// The desktop clipboard (the CLIPBOARD selection, never the primary selection) as a change counter,
// its current contents and change notices, so nobody has to poll it.
class Pasteboard {
public:
    // What a notice says: another program took the clipboard (the counter moved), or the program that
    // keeps it may have put new contents in it without taking it again (Tk programs do that), so the
    // contents are worth reading once more.
    enum class Change { owner, contentsMayDiffer };
    using Observer = std::function<void(Change)>;

    virtual ~Pasteboard() = default;

    // Calls `observer` on every notice while `context` lives.
    void observe(QObject* context, Observer observer);

    // Raised by one for every change of the clipboard, whoever made it (this program included).
    virtual qint64 changeCount() const = 0;
    // What the clipboard holds now; null when it holds nothing or there is no clipboard (no X11
    // session). Valid until the next change or the next call.
    virtual const QMimeData* contents() const = 0;
    // Bounds for one read of the contents: a text longer than `maxTextLength` characters may arrive cut
    // to one character more (so the reader still sees it was longer); a picture over `maxImageBytes`
    // may be left out.
    struct ReadLimits {
        qsizetype maxTextLength = 1 << 20;
        qsizetype maxImageBytes = 64 << 20;
    };
    using ContentsHandler = std::function<void(const QMimeData*)>;
    // Hands what the clipboard holds (null as for `contents`) to `done` on the main thread: at once
    // here, later where the contents must be fetched from the program that keeps them. Nothing is
    // handed over once `context` is gone.
    virtual void readContents(QObject* context, const ReadLimits& limits, ContentsHandler done);
    // As readContents, for a look that may well find what the last read found (a copy gesture in the
    // program that keeps the clipboard): where the owner is the same as at the last read and its text
    // arrives in increments beginning as that read's did (the same announced size and first
    // increment), no more of it is fetched and `unchanged` runs in place of `done`. Here, a read.
    virtual void readContentsUnlessUnchanged(QObject* context, const ReadLimits& limits, ContentsHandler done,
                                             std::function<void()> unchanged);
    // Replaces the contents in one change (no separate clearing step).
    virtual void setContents(std::unique_ptr<QMimeData> data) = 0;

    // The running program's clipboard.
    static Pasteboard& system();

protected:
    void notify(Change change);

private:
    std::vector<std::pair<QPointer<QObject>, Observer>> m_observers;
};

// The real clipboard: QClipboard's change signal raises the counter (on X11 that signal comes from
// XFixes for other programs' copies and at once for our own), and writes go through it.
class SystemPasteboard final : public QObject, public Pasteboard {
    Q_OBJECT
public:
    explicit SystemPasteboard(QObject* parent = nullptr);
    ~SystemPasteboard() override;

    // Watches the user's copy gestures (a copy chord with Control, an item picked from a menu with the
    // keyboard, a click that may pick "Copy" from a menu) on the X server, so a copy inside a program
    // that keeps the clipboard is noticed: such a program never takes the selection again, so the X
    // server announces nothing. Costs nothing while nobody types or clicks, and other chords with
    // Control (a word jump) are no gesture; nor is one made in another program than the one that keeps
    // the clipboard, nor a copy chord during which the clipboard changed hands (that change is told).
    // Off until asked for; false without an X server that offers XInput 2.
    bool watchCopyGestures();

    qint64 changeCount() const override { return m_changeCount; }
    const QMimeData* contents() const override;
    // On X11 the selection is fetched on a worker with a connection of its own, cut to the bounds as it
    // arrives and given up when its owner goes silent, so a huge or hung owner never holds the main
    // thread. Elsewhere (Wayland) and for this program's own copies, the toolkit's contents.
    void readContents(QObject* context, const ReadLimits& limits, ContentsHandler done) override;
    void readContentsUnlessUnchanged(QObject* context, const ReadLimits& limits, ContentsHandler done,
                                     std::function<void()> unchanged) override;
    void setContents(std::unique_ptr<QMimeData> data) override;

private:
    void fetch(QObject* context, const ReadLimits& limits, ContentsHandler done, std::function<void()> unchanged);

    // How the text of the last read from another program began, when it came in increments, and the
    // counter then: a later owner's text says nothing of it.
    struct FirstPartRead {
        qint64 changeCount = 0;
        SelectionFirstPart part;
    };
    std::optional<FirstPartRead> m_lastFirstPart;
    qint64 m_changeCount = 0;
    // The counter when the copy key of the chord under way went down.
    qint64 m_countAtChordKey = 0;
    std::unique_ptr<QObject> m_gestures;
};

// An in-process clipboard for tests and benchmarks: what is set is what is read.
class MemoryPasteboard final : public Pasteboard {
public:
    MemoryPasteboard();
    ~MemoryPasteboard() override;

    qint64 changeCount() const override { return m_changeCount; }
    const QMimeData* contents() const override { return m_data.get(); }
    void setContents(std::unique_ptr<QMimeData> data) override;
    // What a program that keeps the clipboard does: new contents, the same owner, no counter change;
    // then the copy gesture that made them is reported.
    void replaceContentsKeepingOwner(std::unique_ptr<QMimeData> data);

    // How many times setContents ran.
    int writeCount() const { return m_writes; }

private:
    std::unique_ptr<QMimeData> m_data;
    qint64 m_changeCount = 0;
    int m_writes = 0;
};

// Hands what a drag from another program brings to `done` on the main thread (null when the dragging
// program did not answer, or without an X11 display): the types a read of the clipboard takes, fetched
// the same way, on a worker and within the same bounds. Nothing is handed over once `context` is gone.
// `judge` runs on that worker with what was read, so a decision that looks at files the drag names (a
// stat per address) costs the main thread nothing; its answer comes with the data (false for none).
using DragJudge = std::function<bool(const QMimeData&)>;
using DragContentsHandler = std::function<void(const QMimeData*, bool judged)>;
void readDragContents(QObject* context, const Pasteboard::ReadLimits& limits, DragJudge judge,
                      DragContentsHandler done);

// Hands the text of the primary selection (what the user last selected anywhere, pasted by a middle
// click) to `done` on the main thread, cut to `maxTextLength` UTF-16 units (one more when it was
// longer); none when nothing selected offers text or there is no such selection. Another program's
// selection is fetched on a worker, as the clipboard is; this program's own is at hand. Nothing is
// handed over once `context` is gone.
void readSelectionText(QObject* context, qsizetype maxTextLength, std::function<void(std::optional<QString>)> done);

// ---- What the clipboard history reads and writes, in MIME terms ------------------------------------

namespace pasteboard {

inline const QString kPngType = QStringLiteral("image/png");
inline const QString kUriListType = QStringLiteral("text/uri-list");
inline const QString kCopiedFilesType = QStringLiteral("x-special/gnome-copied-files");
inline const QString kPasswordManagerHintType = QStringLiteral("x-kde-passwordManagerHint");

// The "image/png" bytes, or none when that type is not offered.
std::optional<QByteArray> pngData(const QMimeData& data);
// The URLs of "text/uri-list", in order (comment lines skipped). Empty when not offered or when any
// line is not a URL.
QList<QUrl> urlObjects(const QMimeData& data);
// The first URL line of "x-special/gnome-copied-files" (after its "copy" or "cut" line), as bytes.
std::optional<QByteArray> fileURLData(const QMimeData& data);
// A picture as its owner offered it: the MIME type and the bytes.
struct PictureData {
    QString type;
    QByteArray bytes;
};
// The picture offered as bytes: "image/png" when offered, else the first other picture type an
// installed decoder reads ("image/jpeg", ...). Nothing is decoded.
std::optional<PictureData> pictureData(const QMimeData& data);
// A picture this program holds decoded (its own copy, Qt's image object), or none. Asking decodes what
// another program offered: read pictureData first.
std::optional<QImage> imageObject(const QMimeData& data);
// The plain text, or none when no text is offered.
std::optional<QString> string(const QMimeData& data);
// True when the copying program marked the contents as a secret (password managers do).
bool isConcealed(const QMimeData& data);

// Contents holding one file URL, readable by file managers of either convention.
std::unique_ptr<QMimeData> fileURLContents(const QString& path);
std::unique_ptr<QMimeData> imageContents(const QImage& image);
// The picture offered as its own bytes under its own type: nothing is encoded when a program pastes it.
std::unique_ptr<QMimeData> pictureContents(const PictureData& picture);
std::unique_ptr<QMimeData> stringContents(const QString& text);

} // namespace pasteboard

} // namespace tessarine::platform
