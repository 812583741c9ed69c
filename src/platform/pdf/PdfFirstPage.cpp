#include "platform/pdf/PdfFirstPage.h"

#include <poppler-qt6.h>

#include <algorithm>
#include <memory>

extern "C" Q_DECL_EXPORT bool tessarine_pdf_first_page(const QString* path, int pixelSize, QImage* out)
{
    if (!path || !out || pixelSize <= 0)
        return false;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(*path);
    if (!document || document->isLocked() || document->numPages() < 1)
        return false;
    const std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page)
        return false;
    const QSizeF points = page->pageSizeF();
    if (points.isEmpty())
        return false;
    const double dpi = 72.0 * pixelSize / std::max(points.width(), points.height());
    *out = page->renderToImage(dpi, dpi);
    return !out->isNull();
}
