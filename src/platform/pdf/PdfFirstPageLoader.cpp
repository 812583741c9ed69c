#include "platform/pdf/PdfFirstPage.h"
#include "platform/paths/AppPaths.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <dlfcn.h>

namespace tessarine::platform {

namespace {

Q_LOGGING_CATEGORY(lcPdf, "tessarine.pdf", QtInfoMsg)

using FirstPage = bool (*)(const QString*, int, QImage*);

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
    QImage image;
    if (!entry || !entry(&path, pixelSize, &image))
        return std::nullopt;
    return image;
}

} // namespace tessarine::platform
