#pragma once

#include "platform/clock/Clock.h"
#include "widgets/desk/ClipboardItem.h"

#include <QList>
#include <QObject>

class QMimeData;

namespace tessarine::platform {
class Pasteboard;
} // namespace tessarine::platform

namespace tessarine::widgets::desk {

// The clipboard history: watches the desktop clipboard by polling its change counter, turns each new
// copy into one entry (newest first, at most 20, no duplicates) and writes a chosen entry back.
// Nothing is stored; the history starts afresh with every launch.
class ClipboardManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<tessarine::widgets::desk::ClipboardItem> items READ items NOTIFY itemsChanged)

public:
    static constexpr int kMaxItems = 20;
    static constexpr int kPollIntervalMs = 100;
    static constexpr int kSecondLookDelayMs = 80;
    static constexpr int kImageRetryDelayMs = 250;

    // Reads the clipboard at once and starts polling it. The poll and the delayed steps run through
    // `schedule` (timers in the program, a fake queue in tests).
    ClipboardManager(platform::Pasteboard& pasteboard, platform::Clock& clock,
                     platform::DelayScheduler schedule = platform::scheduleOnTimer, QObject* parent = nullptr);

    static ClipboardManager& shared();

    const QList<ClipboardItem>& items() const { return m_items; }
    qint64 changeCount() const { return m_changeCount; }
    bool ignoreNextChange() const { return m_ignoreNextChange; }

    // Writes the entry to the clipboard: a file entry as its file URL, an image entry as an image, a
    // text entry as text. The change this makes is not recorded as a new entry.
    void copyToPasteboard(const ClipboardItem& item);

    // Reads the clipboard's current contents and records at most one new entry.
    void loadFromPasteboard();
    // One poll step.
    void checkForChanges();
    // The single delayed second attempt at an image file whose data could not be read yet.
    void scheduleImageRetry(const QString& path, const QString& extension);
    void retryImageLoad(const QString& path, const QString& extension);

signals:
    void itemsChanged();

private:
    enum class DuplicateKey { imageData, filePath, text };
    void startMonitoring();
    void schedulePoll();
    void after(int delayMs, std::function<void()> step);
    void record(const ClipboardItem& item, DuplicateKey key);
    // An entry for a copied file; an image file's picture comes from the file, else from the clipboard.
    void recordFile(const QMimeData& data, const QString& path);
    ClipboardItem makeItem() const;

    platform::Pasteboard& m_pasteboard;
    platform::Clock& m_clock;
    platform::DelayScheduler m_schedule;
    QList<ClipboardItem> m_items;
    qint64 m_changeCount = 0;
    bool m_ignoreNextChange = false;
    bool m_monitoring = false;
};

} // namespace tessarine::widgets::desk

Q_DECLARE_METATYPE(tessarine::widgets::desk::ClipboardItem)
