#pragma once

#include "platform/clipboard/Pasteboard.h"
#include "platform/clock/Clock.h"
#include "widgets/desk/ClipboardItem.h"

#include <QList>
#include <QObject>

class QMimeData;

namespace tessarine::widgets::desk {

// The clipboard history: follows the desktop clipboard's change notices, turns each new copy into one
// entry (newest first, at most 20, no duplicates) and writes a chosen entry back. Nothing wakes it
// while nobody copies. Nothing is stored; the history starts afresh with every launch.
class ClipboardManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<tessarine::widgets::desk::ClipboardItem> items READ items NOTIFY itemsChanged)

public:
    static constexpr int kMaxItems = 20;
    // A change notice is acted on this long after it came, so a burst of copies is read once.
    static constexpr int kPollIntervalMs = 100;
    static constexpr int kSecondLookDelayMs = 80;
    static constexpr int kImageRetryDelayMs = 250;
    // After a copy gesture in a program that keeps the clipboard, its contents are read at these delays
    // (a slow program may fill the clipboard late). A text longer than kLongTextLength is read at the
    // first look only: reading it twice for every gesture would cost more than a late copy is worth.
    static constexpr int kGestureFirstLookMs = 250;
    static constexpr int kGestureLastLookMs = 1000;
    // Bounds per entry. A longer text keeps its first kMaxTextLength characters (what is shown, searched
    // and pasted back); a picture over kMaxImageBytes is kept at most kMaxImageSide pixels on a side.
    // A picture is kept as the bytes it came as (what is pasted back) and a thumbnail of at most
    // ClipboardItem::kThumbnailSide pixels a side (what is shown), made on a worker.
    static constexpr qsizetype kMaxTextLength = 1 << 20;
    static constexpr qsizetype kMaxImageBytes = 8 << 20;
    static constexpr int kMaxImageSide = 2560;
    // A copied picture larger than this is not taken from the clipboard at all.
    static constexpr qsizetype kMaxImageReadBytes = 64 << 20;
    // The pictures the whole history keeps, together: past it, older picture entries leave the history
    // and older image files keep only their path (they show and paste back as the file). The newest
    // entry is always kept whole. With the thumbnails (20 of at most 256 x 256 x 4 bytes) the history
    // holds at most 37 MB of pictures.
    static constexpr qsizetype kMaxHistoryImageBytes = 32 << 20;
    // A text longer than this has its category and preview worked out on a worker: on a long text that
    // work takes long enough to be felt.
    static constexpr qsizetype kLongTextLength = 64 * 1024;

    // Reads the clipboard at once and follows its change notices. The delayed steps run through
    // `schedule` (timers in the program, a fake queue in tests).
    ClipboardManager(platform::Pasteboard& pasteboard, platform::Clock& clock,
                     platform::DelayScheduler schedule = platform::scheduleOnTimer, QObject* parent = nullptr);

    static ClipboardManager& shared();

    const QList<ClipboardItem>& items() const { return m_items; }
    qint64 changeCount() const { return m_changeCount; }
    bool ignoreNextChange() const { return m_ignoreNextChange; }
    // A read of the clipboard is under way: the contents of another program arrive later, and a picture
    // or a large text is prepared on a worker before it is recorded (an image file's retry too).
    bool isReading() const { return m_reading || m_retriesRunning > 0; }

    // Writes the entry to the clipboard: a file entry as its file URL, an image entry as an image, a
    // text entry as text. The change this makes is not recorded as a new entry.
    void copyToPasteboard(const ClipboardItem& item);

    // Reads the clipboard's current contents and records at most one new entry.
    void loadFromPasteboard();
    // Acts on the changes noticed since the last step.
    void checkForChanges();
    // The single delayed second attempt at an image file whose data could not be read yet, read on a
    // worker; the entry gets its picture when it is still in the history without one.
    void scheduleImageRetry(const QString& path, const QString& extension);
    void retryImageLoad(const QString& path, const QString& extension);

signals:
    void itemsChanged();

private:
    enum class DuplicateKey { imageData, filePath, text };
    void startMonitoring();
    // True when the clipboard changed since the last look, other than by our own write alone.
    bool takeChange();
    void onPasteboardChange(platform::Pasteboard::Change change);
    void lookAfterGesture(quint64 gesture, bool lastLook);
    void readContents(bool onlyIfDifferent);
    void applyContents(const QMimeData* data, bool onlyIfDifferent);
    void readQueued();
    // Records the entry once `prepare` has run on a worker (false from it: nothing is recorded). Reads
    // wait for it, so entries keep the order of the copies.
    void recordPrepared(ClipboardItem item, DuplicateKey key, std::function<bool(ClipboardItem&)> prepare);
    void after(int delayMs, std::function<void()> step);
    void record(const ClipboardItem& item, DuplicateKey key);
    // Fits the items' pictures into kMaxHistoryImageBytes; true when any picture was let go.
    static bool keepPicturesWithinBound(QList<ClipboardItem>& items);
    // An entry for a copied file; an image file's picture comes from the file, else from the clipboard,
    // read on a worker.
    void recordFile(const QMimeData& data, const QString& path);
    // An entry for a copied picture, its bytes as offered; bounded and its thumbnail made on a worker.
    void recordPicture(const QByteArray& bytes);
    ClipboardItem makeItem() const;

    platform::Pasteboard& m_pasteboard;
    platform::Clock& m_clock;
    platform::DelayScheduler m_schedule;
    QList<ClipboardItem> m_items;
    qint64 m_changeCount = 0;
    bool m_ignoreNextChange = false;
    bool m_monitoring = false;
    bool m_checkPending = false;
    qint64 m_ownChangeCount = -1;
    quint64 m_gestureCount = 0;
    // The pasteboard's counter when the latest gesture came: a change of owner after it is that copy,
    // read by its own notice.
    qint64 m_countAtGesture = 0;
    // The last read found a text too long to read twice for one gesture.
    bool m_lastReadLong = false;
    // What the last read found, to tell a copy inside the same owner from a gesture that copied nothing;
    // empty when the last read was too large to read again on every gesture.
    std::optional<size_t> m_lastFingerprint;
    bool m_reading = false;
    int m_retriesRunning = 0;
    // A read asked for while one was under way runs after it (true: only if the contents differ).
    std::optional<bool> m_queuedRead;
};

} // namespace tessarine::widgets::desk

Q_DECLARE_METATYPE(tessarine::widgets::desk::ClipboardItem)
