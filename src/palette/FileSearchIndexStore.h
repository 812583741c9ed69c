#pragma once

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessarine::platform {
class Clock;
}

namespace tessarine::palette {

// One file or folder the palette can find by name.
struct IndexedFile {
    QString id; // its path
    QUrl url;
    QString name;
    QString ext;            // lower case, empty when none
    QString normalizedName; // trimmed, lower case, composed (NFC)
    bool isDirectory = false;
    QDateTime dateModified;

    bool operator==(const IndexedFile&) const = default;
};

struct FileScanLimits {
    int keepCount = 5000;
    int maxEntriesPerRoot = 12000;
    int maxDepth = 12;
    int progressBatch = 40;
    qint64 progressIntervalMs = 200;
};

// The newest files under the quick-files folders, kept in memory for the palette's file rows. A scan
// walks the folders on a worker (links are not followed, dot names are skipped and dot folders not
// entered) and keeps the 5,000 most recently modified entries; searches only read memory.
class FileSearchIndexStore : public QObject {
    Q_OBJECT
public:
    using RootsProvider = std::function<QList<QUrl>()>;
    using ProgressCallback = std::function<void(const QList<IndexedFile>&)>;

    FileSearchIndexStore(RootsProvider roots, platform::Clock& clock, FileScanLimits limits = {},
                         QObject* parent = nullptr);
    ~FileSearchIndexStore() override;
    static FileSearchIndexStore& shared();
    // Where the shared store finds its roots (the program sets the quick-files folders at start);
    // until set, the standard documents, downloads and desktop folders.
    static void setSharedRootsProvider(RootsProvider roots);

    QList<IndexedFile> files() const { return m_files; }
    QHash<QString, QList<IndexedFile>> filesByExtension() const { return m_filesByExtension; }
    std::optional<QDateTime> lastIndexedAt() const { return m_lastIndexedAt; }
    bool isIndexing() const { return m_indexing; }

    void ensureIndexed(double maxAgeSeconds = 600);
    void startIndexing();
    // Indexes again because the roots changed: at once, or when the walk under way ends.
    void indexAgain();
    QList<IndexedFile> search(const QString& query, int limit) const;

    // The pieces of a scan; they touch no store state and run on any thread.
    static QList<IndexedFile> scanFiles(const QList<QUrl>& roots, const FileScanLimits& limits,
                                        const ProgressCallback& progress = {},
                                        const std::atomic<bool>* cancelled = nullptr);
    // The keep-newest step: holds at most `keepCount` entries; when full, a new entry replaces the
    // earliest held one (the first held among equal dates) only when it is strictly later.
    class NewestKeeper {
    public:
        explicit NewestKeeper(int keepCount);
        void offer(const IndexedFile& entry);
        const QList<IndexedFile>& kept() const { return m_kept; }

    private:
        int m_keepCount;
        QList<IndexedFile> m_kept;
        // (milliseconds, place in the list), earliest on top, so a full list finds its earliest at once.
        std::vector<std::pair<qint64, qsizetype>> m_heap;
    };
    static QList<IndexedFile> newestSnapshot(const QList<IndexedFile>& kept);
    static QHash<QString, QList<IndexedFile>> buildExtensionMap(const QList<IndexedFile>& files);
    // Removes later copies of a path.
    static QList<QUrl> distinctRoots(const QList<QUrl>& roots);

signals:
    void filesChanged();
    void indexingChanged();

private:
    void publish(const QList<IndexedFile>& files, const QHash<QString, QList<IndexedFile>>& byExtension);

    RootsProvider m_roots;
    platform::Clock& m_clock;
    FileScanLimits m_limits;
    QList<IndexedFile> m_files;
    // characterMask and characterPairMask of each file's normalised name and extension, in the
    // files' order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_fileMasks;
    QHash<QString, QList<IndexedFile>> m_filesByExtension;
    std::optional<QDateTime> m_lastIndexedAt;
    bool m_indexing = false;
    bool m_indexAgain = false;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    QFuture<void> m_scan;
};

} // namespace tessarine::palette
