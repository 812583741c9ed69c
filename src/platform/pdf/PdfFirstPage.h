#pragma once

#include <QImage>
#include <QString>

#include <optional>

class QIODevice;

namespace tessarine::platform {

// The largest PDF a first page is drawn from; the library reads it as it goes, never whole.
inline constexpr qint64 kMaxPdfBytes = 512LL * 1024 * 1024;
// How long drawing one first page may take: past it the drawing stops and the file has no preview, so
// a page of millions of shapes cannot hold a worker.
inline constexpr int kPdfPageDrawingMs = 15000;

// The first page of the PDF at `path`, its longer side `pixelSize` pixels; none for a file that is no
// PDF, is locked or has no pages, is no regular file (a FIFO, a device) or is past kMaxPdfBytes, whose
// page takes longer than kPdfPageDrawingMs to draw, or when the PDF library cannot be loaded. Safe on
// any thread; workers only, as it reads the file.
std::optional<QImage> pdfFirstPage(const QString& path, int pixelSize);

} // namespace tessarine::platform

// The entry the loader looks up in the library: reads the PDF from `file`, opened and checked by the
// loader; fills `out` and answers whether it did.
extern "C" bool tessarine_pdf_first_page(QIODevice* file, int pixelSize, int drawingMs, QImage* out);
