/*
 * Draws the first page of a PDF with Poppler, scaled to a wanted size and under a time limit,
 * behind a C entry point whose unmangled name dlsym() can find.
 */
#include "platform/pdf/PdfFirstPage.h"

#include <poppler-qt6.h>

#include <QDeadlineTimer>
#include <QVariant>

#include <algorithm>
#include <memory>

namespace {

// Poppler calls this back while it renders; the value is in milliseconds on the same precise
// clock.
bool pastDeadline(const QVariant& deadline)
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadline() >= deadline.toLongLong();
}

} // namespace

extern "C" Q_DECL_EXPORT bool tessarine_pdf_first_page(QIODevice* file, int pixelSize, int drawingMs, QImage* out)
{
    if (!file || !out || pixelSize <= 0)
        return false;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file);
    if (!document || document->isLocked() || document->numPages() < 1)
        return false;
    const std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page)
        return false;
    const QSizeF points = page->pageSizeF();
    if (points.isEmpty())
        return false;
    // Points are 1/72 inch, so a page 842 points tall drawn at 421 pixels needs 36 dpi.
    const double dpi = 72.0 * pixelSize / std::max(points.width(), points.height());
    const QDeadlineTimer deadline(drawingMs, Qt::PreciseTimer);
    *out = page->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr, pastDeadline,
                               QVariant::fromValue(deadline.deadline()));
    // A drawing stopped midway can still leave an image, so a passed deadline counts as failure.
    return !out->isNull() && !deadline.hasExpired();
}
