/*
 * Holds the launcher's shared helpers for icons and captions: a file chooser that passes a picked
 * picture to the manager, a painter for favourite icons, a routine that shortens text in the
 * middle, and two fonts. They keep no state of their own between calls; the chooser's data lives
 * in the closure connected to its dialog.
 */
#include "widgets/launcher/AppIconHelpers.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "strip/TextStyle.h"
#include "widgets/launcher/AppLauncherManager.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::launcher {

QFileDialog* chooseCustomIcon(AppLauncherManager& manager, const FavouriteApp& app,
                              std::function<std::optional<QString>()> groupId, QWidget* parent)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("Choose Custom Icon"));
    dialog->setObjectName(QStringLiteral("chooseCustomIconDialog"));
    // The dialog deletes itself once closed, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.icns)"));
    const QStringList pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures.first()).exists())
        dialog->setDirectory(pictures.first());
    // The dialog stays open after this function returns, so the manager may be destroyed first;
    // QPointer then turns null and the choice is dropped. The favourite is captured by copy for
    // the same reason.
    QPointer<AppLauncherManager> target(&manager);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [target, app, groupId = std::move(groupId)](const QStringList& files) {
                         if (!target || files.isEmpty())
                             return;
                         target->setCustomIcon(app, files.first(), groupId ? groupId() : std::nullopt);
                     });
    dialog->open();
    return dialog;
}

void paintFavouriteIcon(QPainter& painter, const QRectF& square, const QIcon& icon, bool fileExists,
                        double cornerRadius, IconFit fit, double symbolSize, const QColor& symbolColor)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!fileExists) {
        // Clamped because a size under 0.5 rounds to 0, which would ask for an empty symbol.
        const int side = std::max(1, static_cast<int>(std::lround(symbolSize)));
        const QPixmap symbol =
            platform::paintedSymbol(painter, QStringLiteral("app.badge.questionmark"), side, symbolColor);
        const QRectF target(square.center() - QPointF(side / 2.0, side / 2.0), QSizeF(side, side));
        painter.drawPixmap(target, symbol, QRectF(symbol.rect()));
        painter.restore();
        return;
    }
    QPainterPath clip;
    clip.addRoundedRect(square, cornerRadius, cornerRadius);
    // Intersecting keeps a clip the caller has already set, so the icon can't spill outside it.
    painter.setClipPath(clip, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The size is in device pixels, rounded up so the picture isn't too coarse: a square of 40 at
    // ratio 1.5 asks for 60. The next line divides by the ratio again, because QIcon takes a
    // logical size alongside the ratio.
    const int pixels = std::max(1, static_cast<int>(std::ceil(std::max(square.width(), square.height()) * ratio)));
    const QPixmap pixmap = icon.pixmap(QSize(pixels, pixels) / ratio, ratio);
    if (!pixmap.isNull()) {
        QSizeF size = pixmap.deviceIndependentSize();
        // A 100 by 50 picture in a 40 by 40 square becomes 80 by 40 when filling, with 20 cut off
        // by the clip at each side, or 40 by 20 when fitting, with 10 left free above and below.
        size.scale(square.size(), fit == IconFit::aspectFill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        const QRectF target(square.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    }
    painter.restore();
}

QString middleElided(const QString& text, const QFont& font, int width, int lines)
{
    const QFontMetrics metrics(font);
    const QRect bounds(0, 0, width, metrics.lineSpacing() * lines);
    const QRect needed = metrics.boundingRect(bounds, Qt::TextWordWrap | Qt::AlignHCenter, text);
    // The width counts too, since word wrapping doesn't break a single long word and lets it run
    // past the edge.
    if (needed.height() <= bounds.height() && needed.width() <= width)
        return text;
    if (lines <= 1)
        return metrics.elidedText(text, Qt::ElideMiddle, width);
    // Shorten from the middle until the text wraps (anywhere) into the lines.
    QString shortened = text;
    // Drops one character per round and measures again, so the first fit keeps the most text.
    // Height alone decides here, as this wrapping may break inside words.
    for (int keep = static_cast<int>(text.size()) - 1; keep > 1; --keep) {
        // The head gets the odd character: keeping 9 takes 5 from the start and 4 from the end.
        const int head = (keep + 1) / 2;
        shortened = text.left(head) + QChar(0x2026) + text.right(keep - head);
        const QRect fit = metrics.boundingRect(bounds, Qt::TextWrapAnywhere | Qt::AlignHCenter, shortened);
        if (fit.height() <= bounds.height())
            return shortened;
    }
    // Reached when not even two characters around the ellipsis fit, or when the text was too short
    // to enter the loop.
    return QString(QChar(0x2026));
}

QFont captionFont()
{
    return strip::textStyleFont(strip::TextStyle::caption);
}

QFont caption2Font()
{
    return strip::textStyleFont(strip::TextStyle::caption2);
}

} // namespace tessarine::widgets::launcher
