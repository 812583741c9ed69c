#include "platform/pdf/PdfFirstPage.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <dlfcn.h>

namespace tessarine::platform {

namespace {

Q_LOGGING_CATEGORY(lcPdf, "tessarine.pdf", QtInfoMsg)

using FirstPage = bool (*)(const QString*, int, QImage*);

// The folder of the library this code is in, where the PDF library sits next to it.
QByteArray ownFolder()
{
    Dl_info info {};
    if (::dladdr(reinterpret_cast<const void*>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    const QByteArray file(info.dli_fname);
    return file.left(file.lastIndexOf('/') + 1);
}

// Looked up once, on whichever thread asks first.
FirstPage firstPageEntry()
{
    static const FirstPage entry = []() -> FirstPage {
        const QByteArray path = ownFolder() + "libtessarine_platform_pdf.so";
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
