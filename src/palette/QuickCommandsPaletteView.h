#pragma once

#include "palette/QuickCommandCatalogue.h"

#include "platform/notifications/NotificationCenter.h"
#include "strip/KeyedListModel.h"

#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QSet>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QListView;
class QPainter;
class QRegion;

namespace tessarine::palette {

class CurrencyRatesStore;
class FileSearchIndexStore;
class FileTypeIcons;
class InstalledAppsIndexStore;
struct PaletteRowItem;

// What kind of row a command is, as a screen reader says it after the row's title ("Widget",
// "Application", "File", "Calculation", ...), told by the prefix of its id.
QString spokenRowKind(const QString& commandId);

// Posted when Return asks the palette to run its highlighted row.
inline const QString tessarineQuickCommandExecute = QStringLiteral("tessarineQuickCommandExecute");

// The palette's search line: Return, Up, Down and Tab are its commands, not text or focus moves.
// Escape and Shift-Tab go on to the palette.
class PaletteSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit PaletteSearchField(QWidget* parent = nullptr);

signals:
    void submitted();
    void arrowUp();
    void arrowDown();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The stores the palette warms each time it is shown and watches while it is open. Any may be null.
struct PaletteViewSources {
    CurrencyRatesStore* currency = nullptr;
    InstalledAppsIndexStore* apps = nullptr;
    FileSearchIndexStore* files = nullptr;
    platform::NotificationCenter* notifications = nullptr;
    // Given the indexed files' types and the applications' icon names to draw ahead of the key presses
    // that show them.
    FileTypeIcons* fileIcons = nullptr;
};

// The palette's content: the search line (with "Indexing…" while the file index scans) over the rows
// of the query. Up and Down move the highlight without wrapping, Return or a click runs a row and
// closes the palette at once, Escape closes it.
class QuickCommandsPaletteView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 360;

    QuickCommandsPaletteView(PaletteServices services, PaletteViewSources sources, std::function<void()> onDismiss,
                             QWidget* parent = nullptr);
    ~QuickCommandsPaletteView() override;

    QuickCommandCatalogue& catalogue() { return *m_catalogue; }
    PaletteSearchField* searchField() const { return m_field; }
    QString query() const { return m_catalogue->query(); }
    void setQuery(const QString& query);

    int selectedIndex() const { return m_selectedIndex; }
    // The highlighted row's position: the stored index held inside the rows (0 with none).
    int clampedIndex() const;
    QList<QuickCommand> rows() { return m_catalogue->filteredCommands(); }
    bool isShowingIndexing() const;
    // Whether it says that the query matches nothing.
    bool isShowingNoResults() const;
    // The results list, one view however many rows it shows; where a row is in its viewport (tests
    // click there), and the ids of the rows it shows, in order.
    QListView* resultsView() const { return m_results; }
    QRect rowRect(int row) const;
    int shownRowCount() const;
    QStringList shownRowIds() const;
    // Whether a row shows its file's picture, and how many files' pictures the palette holds.
    bool showsThumbnail(int row) const;
    int thumbnailCount() const;

    void runSelectedCommand();
    void runCommand(const QuickCommand& command);
    void moveSelectionUp();
    void moveSelectionDown();
    // Warms the rates and both indexes when they are old; run each time the palette is shown.
    void refreshSources();

    // Without a compositing manager see-through pixels show black: the palette then paints an opaque
    // body and cuts its window to the rounded shape.
    void setOpaqueBackdrop(bool opaque);
    bool isOpaqueBackdrop() const { return m_opaque; }
    // The rounded body, in the view's coordinates.
    QRegion bodyRegion() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void rebuildRows();
    void updateHighlight(bool scroll);
    // Tells a screen reader the highlighted row, once per row it lands on.
    void announceHighlight();
    void updateIndexing();
    void updateWindowShape();
    void showVisibleThumbnails();
    void loadThumbnail(const QUrl& url);
    void prepareFileTypeIcons();
    void prepareAppIcons();
    void paintBackground(QPainter& painter) const;

    std::unique_ptr<QuickCommandCatalogue> m_catalogue;
    PaletteViewSources m_sources;
    std::function<void()> m_onDismiss;
    PaletteSearchField* m_field = nullptr;
    QWidget* m_indexing = nullptr;
    QLabel* m_noResults = nullptr;
    QListView* m_results = nullptr;
    strip::KeyedListModel<PaletteRowItem>* m_model = nullptr;
    QList<QuickCommand> m_shownRows;
    // The pictures of the files listed now (a null picture for a file that has none), and those on
    // their way from a worker.
    QHash<QUrl, QImage> m_thumbnails;
    QSet<QUrl> m_thumbnailUrls;
    QSet<QUrl> m_loadingThumbnails;
    QTimer m_thumbnailTimer;
    int m_selectedIndex = 0;
    int m_highlighted = -1;
    // The row a screen reader was last told of, and where it was.
    QString m_announcedId;
    int m_announcedIndex = -1;
    bool m_opaque = false;
    // What the cached background was drawn for.
    struct BackgroundLook {
        QSize size;
        qreal ratio = 0;
        bool opaque = false;
        int bandHeight = 0;
        QRgb window = 0;
        QRgb base = 0;
        QRgb mid = 0;
        bool operator==(const BackgroundLook&) const = default;
    };
    BackgroundLook m_backgroundLook;
    QPixmap m_background;
    platform::ObserverToken m_executeToken;
};

} // namespace tessarine::palette
