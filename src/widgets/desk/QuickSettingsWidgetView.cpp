/*
 * Puts the quick controls' settings on a page of checkboxes and buttons and hands the user's
 * changes to the store it was given. The five control checkboxes and the picture's path are
 * redrawn from the store's signals, so a change made elsewhere shows here too. A picture goes from
 * the file dialog to the store, and the store's bookmark signal then brings the new path back to
 * the label. The store is held by reference and must outlive the page.
 */
#include "widgets/desk/QuickSettingsWidgetView.h"

#include "platform/words/PlainText.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/SymbolButton.h"
#include "widgets/desk/QuickControlActions.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace tessarine::widgets::desk {

QuickSettingsWidgetView::QuickSettingsWidgetView(QuickSettingsStore& store, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("quickSettingsWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QLabel* intro = settings::makeSecondaryText(QStringLiteral("Enable quick settings to show in the strip."), this);
    layout->addWidget(intro);

    QGroupBox* toggles = settings::makeSection(QStringLiteral("Toggles"), this);
    for (QuickSettingType type : kAllQuickSettingTypes) {
        auto* toggle = new QCheckBox(title(type), toggles);
        toggle->setObjectName(rawValue(type));
        // `toggled` also fires when code changes the box, so code that merely shows the store's
        // state has to block signals first.
        connect(toggle, &QCheckBox::toggled, this, [this, type](bool on) { m_store.setEnabled(type, on); });
        settings::addRow(toggles, toggle);
        m_toggles.insert(type, toggle);
    }
    // Copies the store's set into the boxes. Without the blocker, `setChecked` would call
    // `setEnabled` and write the preferences again for a value that just came from the store.
    auto showEnabled = [this] {
        const QSet<QuickSettingType> enabled = m_store.enabledTypes();
        for (auto it = m_toggles.cbegin(); it != m_toggles.cend(); ++it) {
            const QSignalBlocker blocker(it.value());
            it.value()->setChecked(enabled.contains(it.key()));
        }
    };
    showEnabled();
    connect(&m_store, &QuickSettingsStore::enabledTypesChanged, this, showEnabled);
    layout->addWidget(toggles);

    QGroupBox* clutter = settings::makeSection(QStringLiteral("Hide desktop clutter"), this);
    // The string has to match the store's Q_PROPERTY name. The compiler does not check it, so
    // rename both together.
    settings::addRow(clutter, settings::makeToggle(QStringLiteral("Use custom wallpaper image"), &m_store,
                                                   "desktopClutterUseCustomWallpaper", clutter));
    auto* choose = new QPushButton(QStringLiteral("Choose image…"), clutter);
    choose->setObjectName(QStringLiteral("chooseImage"));
    connect(choose, &QPushButton::clicked, this, &QuickSettingsWidgetView::chooseCustomWallpaper);
    settings::addRow(clutter, choose);
    m_path = settings::makeCaption(QString(), clutter);
    m_path->setObjectName(QStringLiteral("customImagePath"));
    m_path->setTextFormat(Qt::PlainText);
    // Room for three lines of text and two pixels more, so that a long path cannot stretch the
    // page. The tooltip holds the full path.
    m_path->setMaximumHeight(m_path->fontMetrics().lineSpacing() * 3 + 2);
    settings::addRow(clutter, m_path);
    m_clear = new QPushButton(QStringLiteral("Clear custom image"), clutter);
    m_clear->setObjectName(QStringLiteral("clearImage"));
    connect(m_clear, &QPushButton::clicked, this, [this] { m_store.clearCustomDesktopClutterWallpaper(); });
    settings::addRow(clutter, m_clear);
    settings::addRow(clutter, settings::makeToggle(QStringLiteral("Cover desktop widgets"), &m_store,
                                                   "desktopClutterCoverDesktopWidgets", clutter));
    settings::addRow(
        clutter,
        settings::makeCaption(
            QStringLiteral(
                "Raises the overlay above the desktop’s icons and widgets (still below normal windows and the strip). "
                "Turn off if the overlay behaves oddly on your desktop."),
            clutter));
    layout->addWidget(clutter);
    layout->addStretch(1);

    connect(&m_store, &QuickSettingsStore::customDesktopClutterWallpaperBookmarkDataChanged, this,
            &QuickSettingsWidgetView::showPath);
    // The signal reports later changes only, so the picture already stored is shown by hand.
    showPath();
}

// The label and the clear button appear together and are hidden while the store gives no path.
void QuickSettingsWidgetView::showPath()
{
    const QString path = m_store.customDesktopClutterWallpaperPath();
    // A path has no spaces to wrap at: let every folder separator be a place to break.
    QString wrappable = path;
    // A zero-width space follows each slash: "/a/b.png" gets two of them. The label's text is
    // therefore not a usable path, and the tooltip takes the unchanged one.
    wrappable.replace(u'/', QStringLiteral("/\u200B"));
    m_path->setText(wrappable);
    m_path->setToolTip(platform::plainToolTip(path));
    m_path->setVisible(!path.isEmpty());
    m_clear->setVisible(!path.isEmpty());
}

// Returns at once, with the dialog open and the answer still to come. The dialog deletes itself on
// closing, so a caller must not keep the pointer beyond that.
QFileDialog* QuickSettingsWidgetView::chooseCustomWallpaper()
{
    QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The pictures location is just a configured path and need not exist on disk.
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    auto* dialog = new QFileDialog(this, QStringLiteral("Choose image"), start);
    dialog->setObjectName(QStringLiteral("chooseImageDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A dialog is a window of its own and does not inherit its parent's palette.
    dialog->setPalette(palette());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    QStringList types;
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        types.append(QString::fromLatin1(type));
    dialog->setMimeTypeFilters(types);
    // Every picture format at once; the chooser would otherwise start on the first format alone.
    QStringList patterns;
    const QMimeDatabase mimes;
    for (const QString& type : types)
        patterns.append(mimes.mimeTypeForName(type).globPatterns());
    // Formats can share a file pattern.
    patterns.removeDuplicates();
    // Has to follow `setMimeTypeFilters`, which sets name filters of its own and would replace
    // this one.
    dialog->setNameFilter(QStringLiteral("Images (%1)").arg(patterns.join(u' ')));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
        if (!file.isEmpty())
            m_store.setCustomDesktopClutterWallpaper(QUrl::fromLocalFile(file));
    });
    dialog->open();
    return dialog;
}

} // namespace tessarine::widgets::desk

#include "moc_QuickSettingsWidgetView.cpp"
