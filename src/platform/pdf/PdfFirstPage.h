#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace tessarine::platform {

// The first page of the PDF at `path`, its longer side `pixelSize` pixels; none for a file that is no
// PDF, is locked or has no pages, or when the PDF library cannot be loaded. Safe on any thread.
std::optional<QImage> pdfFirstPage(const QString& path, int pixelSize);

} // namespace tessarine::platform

// The entry the loader looks up in the library; fills `out` and answers whether it did.
extern "C" bool tessarine_pdf_first_page(const QString* path, int pixelSize, QImage* out);
