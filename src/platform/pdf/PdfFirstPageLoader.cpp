#include "platform/pdf/PdfFirstPage.h"
#include "platform/files/BoundedFile.h"
#include "platform/paths/AppPaths.h"

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>

#include <dlfcn.h>

namespace tessarine::platform {

namespace {

Q_LOGGING_CATEGORY(lcPdf, "tessarine.pdf", QtInfoMsg)

using FirstPage = bool (*)(QIODevice*, int, int, QImage*);

// Looked up once, on whichever thread asks first.
FirstPage firstPageEntry()
{
    static const FirstPage entry = []() -> FirstPage {
        const QByteArray path = AppPaths::kitLibrary("libtessarine_platform_pdf.so");
        void* handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            qCWarning(lcPdf) << "PDF previews are off:" << ::dlerror();
            return nullptr;
        }
        auto* found = reinterpret_cast<FirstPage>(::dlsym(handle, "tessarine_pdf_first_page"));
        if (!found)
            qCWarning(lcPdf) << "PDF previews are off: the PDF library has no entry";
        return found;
    }();
    return entry;
}

} // namespace

std::optional<QImage> pdfFirstPage(const QString& path, int pixelSize)
{
    const FirstPage entry = firstPageEntry();
    if (!entry)
        return std::nullopt;
    // Opened and checked here, read by the library from what was checked: a FIFO named like a PDF
    // would hold the reading worker for good.
    QFile file;
    if (const auto opened = openRegularFile(path, kMaxPdfBytes, file); !opened) {
        qCDebug(lcPdf).noquote() << "No preview of" << path + u':' << describeFileReadError(opened.error());
        return std::nullopt;
    }
    QImage image;
    if (!entry(&file, pixelSize, kPdfPageDrawingMs, &image))
        return std::nullopt;
    return image;
}

} // namespace tessarine::platform
