/*
 * Gives the file widgets' tests an isolated world: stores over in-memory defaults and secrets, a
 * clock set to a chosen moment, file grants that are counted, and an opener that records instead
 * of launching anything. FilesTest builds a store at its first request, so a test can write
 * defaults or make folders before a store meets them. The quick files store and the dropzone
 * manager take their grants from one CountingGrants, whose totals therefore cover both. The free
 * functions at the end play the user's part: dropping data, choosing an entry, waiting for a
 * listing, saving a picture.
 */
#pragma once

#include "widgets/files/DrivesVolumeMonitor.h"
#include "widgets/files/DropzoneManager.h"
#include "widgets/files/FilesViewKit.h"
#include "widgets/files/DrivesSettings.h"
#include "widgets/files/QuickFilesSettings.h"
#include "widgets/files/QuickFilesStore.h"

#include "platform/bookmarks/Bookmarks.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStringList>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace tessarine::widgets::files::testing {

// File grants on the real bookmark records, counting every start and stop; a start can be made to fail.
struct CountingGrants {
    // Successful starts only; a refused one goes to failedStarts, so starts minus stops is the
    // number still open.
    int starts = 0;
    int failedStarts = 0;
    int stops = 0;
    bool startSucceeds = true;
    bool createSucceeds = true;
    // Starts minus stops for each path. A path stays in the map at zero once closed, and goes
    // negative when stopped without a start.
    std::map<QString, int> open;

    // Creating and resolving reach the real bookmark functions, but start and stop are answered
    // here alone. The callbacks hold a pointer to this object, so it must stay in place for as
    // long as anything uses the grants. The two flags are read at each call and may be switched
    // midway through a test.
    FileGrants grants()
    {
        FileGrants real = FileGrants::defaults();
        return {[this, real](const QUrl& url) -> std::optional<QByteArray> {
                    return createSucceeds ? real.create(url) : std::nullopt;
                },
                real.resolve,
                [this](const QString& path) {
                    if (!startSucceeds) {
                        ++failedStarts;
                        return false;
                    }
                    ++starts;
                    ++open[path];
                    return true;
                },
                [this](const QString& path) {
                    ++stops;
                    --open[path];
                }};
    }
    // Compares path by path, since equal totals can hide a mismatch: one start of A and one stop
    // of B leave +1 and -1, which is not balanced. With nothing started the answer is true.
    bool balanced() const
    {
        for (const auto& [path, count] : open) {
            if (count != 0)
                return false;
        }
        return true;
    }
};

// Records what the file widgets hand to the desktop, and puts the program's opener back afterwards.
struct OpeningRecorder {
    // The program's opener is copied before the body replaces it. The replacements point at this
    // object, so the destructor has to put the copy back before the lists go.
    OpeningRecorder() : saved(FileOpening::shared())
    {
        FileOpening::shared() = {[this](const QUrl& url) { opened << url; },
                                 [this](const QString& path) { revealed << path; }};
    }
    ~OpeningRecorder() { FileOpening::shared() = saved; }
    FileOpening saved;
    QList<QUrl> opened;
    QStringList revealed;
};

// Isolated stores of the file widgets over a temporary HOME with its XDG folders.
class FilesTest : public ::testing::Test {
protected:
    FilesTest() : defaults(platform::UserDefaults::inMemory()) {}

    settings::WidgetSettingsStore& settings()
    {
        if (!m_settings)
            m_settings = std::make_unique<settings::WidgetSettingsStore>(*defaults, center, secrets);
        return *m_settings;
    }
    // Asking for settings() here creates that store first when needed. It is also declared
    // earlier, so it outlives this one.
    QuickFilesStore& quickFiles()
    {
        if (!m_quickFiles)
            m_quickFiles = std::make_unique<QuickFilesStore>(*defaults, settings(), counting.grants());
        return *m_quickFiles;
    }
    DropzoneManager& dropzone()
    {
        if (!m_dropzone)
            m_dropzone = std::make_unique<DropzoneManager>(*defaults, clock, counting.grants());
        return *m_dropzone;
    }
    DropzoneSettingsStore& dropzoneSettings()
    {
        if (!m_dropzoneSettings)
            m_dropzoneSettings = std::make_unique<DropzoneSettingsStore>(*defaults);
        return *m_dropzoneSettings;
    }
    // The next quickFiles() or dropzone() builds a new object over the same defaults, as a new run
    // of the program would. References taken earlier are dead after this call, while the settings
    // store and the grant counts carry on.
    void relaunch()
    {
        m_quickFiles.reset();
        m_dropzone.reset();
    }

    // A file under HOME with the given text and modification time (seconds since 1970).
    QString makeFile(const QString& relative, qint64 modified = 0, const QByteArray& content = "x")
    {
        const QString path = home.file(relative);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        // The bytes must reach the file before its time is set, or the write left for close()
        // would move the modification time to now.
        file.flush();
        // Zero leaves the time the write gave, so the start of 1970 itself cannot be asked for.
        if (modified)
            file.setFileTime(QDateTime::fromSecsSinceEpoch(modified), QFileDevice::FileModificationTime);
        file.close();
        return path;
    }
    QString makeFolder(const QString& relative)
    {
        const QString path = home.path() + QLatin1Char('/') + relative;
        QDir().mkpath(path);
        return path;
    }
    QByteArray bookmarkFor(const QString& path) { return *platform::Bookmarks::createFromPath(path); }

    // These members come before the private stores and so are destroyed after them: a last stop
    // from a store still finds counting alive.
    tessarine::testing::TempHome home;
    std::unique_ptr<platform::UserDefaults> defaults;
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    platform::FakeClock clock{QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC)};
    CountingGrants counting;

private:
    std::unique_ptr<settings::WidgetSettingsStore> m_settings;
    std::unique_ptr<QuickFilesStore> m_quickFiles;
    std::unique_ptr<DropzoneManager> m_dropzone;
    std::unique_ptr<DropzoneSettingsStore> m_dropzoneSettings;
};

// Waits, with a generous bound, until a folder popover's listing (made on a worker) has arrived.
template <typename Content>
bool waitUntilLoaded(Content* content)
{
    return tessarine::testing::waitUntil([content] { return content->isLoaded(); });
}

// Delivers a drag over a widget and then the drop; answers whether the drop was taken.
inline bool dropOn(QWidget* target, QMimeData* data)
{
    // The data stays the caller's, as Qt's drag events do not take ownership. Both events go to
    // the middle of the target.
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Qt gives no drop to a widget that refused the drag, so a refusal ends the matter here.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

inline QMimeData* urlData(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

inline QMimeData* textData(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

// Picks an entry of a menu picker as the user would.
inline void choose(QComboBox* picker, const QString& text)
{
    // An unknown text gives -1, which clears the selection. Setting the index does not emit
    // activated, the signal of a user's choice, so that is sent by hand.
    const int index = picker->findText(text);
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

// Saves a picture of a widget on a plain backdrop, for a person to look at.
inline void saveScreenshot(QWidget* widget, const QString& name, qreal ratio = 2.0,
                           const QColor& backdrop = QColor(236, 236, 238))
{
    // Adds a margin of 8 logical pixels on each side: a 100 x 50 widget at ratio 2 gives (100 +
    // 16) * 2 by (50 + 16) * 2, or 232 x 132 pixels.
    QImage image(widget->size() * ratio + QSize(16, 16) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(backdrop);
    QPainter painter(&image);
    // Leaving out the window background flag lets the backdrop show through wherever the widget
    // paints nothing itself.
    widget->render(&painter, QPoint(8, 8), QRegion(), QWidget::DrawChildren);
    painter.end();
    const QString dir = QStringLiteral(TESSARINE_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    image.save(dir + QStringLiteral("/files-") + name + QStringLiteral(".png"));
}

} // namespace tessarine::widgets::files::testing

// Stands outside the namespaces because GoogleTest finds PrintTo by argument-dependent lookup,
// which searches the global namespace for Qt's types.
inline void PrintTo(const QStringList& value, std::ostream* out)
{
    *out << '[' << value.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QSize& value, std::ostream* out)
{
    *out << value.width() << 'x' << value.height();
}
