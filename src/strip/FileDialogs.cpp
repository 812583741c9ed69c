#include "strip/FileDialogs.h"

#include "strip/SlicedWork.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPixmap>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QVariantMap>

#include <memory>

namespace tessarine::strip {

namespace {

// Where the toolkit keeps what its chooser remembers between openings (last folder, history, sizes of
// its columns), written back whenever one goes away.
const QString kChooserSettings = QStringLiteral("QtProject");
const QString kChooserGroup = QStringLiteral("FileDialog");

QVariantMap rememberedByChoosers()
{
    QSettings settings(QSettings::UserScope, kChooserSettings);
    settings.beginGroup(kChooserGroup);
    QVariantMap remembered;
    for (const QString& key : settings.allKeys())
        remembered.insert(key, settings.value(key));
    return remembered;
}

void restoreRememberedByChoosers(const QVariantMap& remembered)
{
    QSettings settings(QSettings::UserScope, kChooserSettings);
    settings.beginGroup(kChooserGroup);
    settings.remove(QString());
    for (auto it = remembered.cbegin(); it != remembered.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

struct Preparing {
    QPointer<QFileDialog> dialog;
    QList<QPointer<QWidget>> parts;
    int step = 0;
    QVariantMap remembered;

    // The chooser no user saw leaves what the user's own choosers remember as it was, also when the
    // work is cut short (its context gone).
    ~Preparing() { finish(); }

    void finish()
    {
        if (!dialog)
            return;
        delete dialog.data();
        restoreRememberedByChoosers(remembered);
    }
};

// One piece of the chooser per call: made, laid out, then each part drawn alone, so no turn holds the
// thread for the whole of it.
bool prepareNextPiece(Preparing& preparing)
{
    switch (preparing.step++) {
    case 0: {
        preparing.remembered = rememberedByChoosers();
        // No folder given: the chooser opens where the last one was, and saves back just that.
        auto* dialog = new QFileDialog(nullptr);
        dialog->setAttribute(Qt::WA_DontShowOnScreen);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setFileMode(QFileDialog::Directory);
        preparing.dialog = dialog;
        return true;
    }
    case 1:
        if (!preparing.dialog)
            return false;
        preparing.dialog->ensurePolished();
        preparing.dialog->adjustSize();
        for (QWidget* part : preparing.dialog->findChildren<QWidget*>())
            preparing.parts.append(part);
        return true;
    default:
        while (preparing.dialog && !preparing.parts.isEmpty()) {
            const QPointer<QWidget> part = preparing.parts.takeFirst();
            if (!part || part->size().isEmpty() || !part->isVisibleTo(preparing.dialog))
                continue;
            QPixmap scratch(part->size());
            scratch.fill(Qt::transparent);
            part->render(&scratch, QPoint(), QRegion(), QWidget::DrawWindowBackground);
            return true;
        }
        return false;
    }
}

} // namespace

void prepareFileDialogsWhenIdle(QObject* context, int delayMs, std::function<void()> done)
{
    QPointer<QObject> guard(context);
    QTimer::singleShot(delayMs, context, [guard, done = std::move(done)] {
        if (!guard || QCoreApplication::closingDown())
            return;
        auto preparing = std::make_shared<Preparing>();
        runInSlices(
            guard, [preparing] { return prepareNextPiece(*preparing); },
            [preparing, done] {
                preparing->finish();
                if (done)
                    done();
            });
    });
}

} // namespace tessarine::strip
