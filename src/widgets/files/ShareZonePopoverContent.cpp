#include "widgets/files/ShareZonePopoverContent.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/share/ShareTargets.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "widgets/files/DropzoneViews.h"
#include "widgets/files/ShareZoneFileIconView.h"
#include "widgets/files/SymbolPushButton.h"
#include "widgets/files/TileGrid.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

ShareZonePopoverContent::ShareZonePopoverContent(ShareZoneViewServices services, ShareHandler onRequestShareFromMenuBar,
                                                 std::function<void()> onDismissPopover, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_onRequestShare(std::move(onRequestShareFromMenuBar))
    , m_onDismissPopover(std::move(onDismissPopover))
{
    setObjectName(QStringLiteral("shareZonePopoverContent"));
    setMinimumSize(200, 120);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    connect(&m_services.manager, &ShareZoneManager::filesChanged, this, &ShareZonePopoverContent::rebuild);
    connect(&m_services.manager, &ShareZoneManager::hiddenFromShareIDsChanged, this, &ShareZonePopoverContent::rebuild);
    connect(&m_services.manager, &ShareZoneManager::addingChanged, this, &ShareZonePopoverContent::rebuild);
    rebuild();
}

QList<ShareZoneFileIconView*> ShareZonePopoverContent::tiles() const
{
    return findChildren<ShareZoneFileIconView*>();
}

void ShareZonePopoverContent::requestShare(const QList<QUrl>& urls)
{
    m_services.manager.beginShareRequest();
    if (m_onRequestShare) {
        m_onRequestShare(urls);
        return;
    }
    m_popoverShareURLs = urls;
    m_showSharePicker = true;
    if (m_footerAnchor) {
        QPointer<ShareZonePopoverContent> self(this);
        m_footerAnchor->update(m_showSharePicker, m_popoverShareURLs, [self] {
            if (self)
                self->m_showSharePicker = false;
        });
    }
}

QMenu* ShareZonePopoverContent::makeContextMenu(const ShareZoneFile& file, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("shareZoneFileMenu"));
    ShareZoneManager* manager = &m_services.manager;
    QPointer<ShareZonePopoverContent> self(this);
    menu->addAction(QStringLiteral("Share"), menu, [self, manager, file] {
        if (self)
            self->requestShare({manager->shareURL(file)});
    });
    addFileActions(
        menu, [manager, file] { openShareZoneFile(*manager, file); },
        [manager, file] { revealShareZoneFile(*manager, file); }, [manager, file] { manager->removeFile(file); });
    return menu;
}

void ShareZonePopoverContent::rebuild()
{
    retireWidget(m_body);
    m_footerAnchor = nullptr;
    m_body = new QWidget(this);
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QList<ShareZoneFile>& files = m_services.manager.files();
    ShareZoneManager* manager = &m_services.manager;
    const QString copying = shareZoneCopyingText(*manager);
    if (!copying.isEmpty()) {
        // A copy in progress shows with the way to give it up: Clear All, here even with no file yet.
        auto* label = new QLabel(copying, m_body);
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("shareZoneCopying"));
        label->setContentsMargins(8, 8, 8, 0);
        layout->addWidget(label);
    }
    if (files.isEmpty()) {
        if (copying.isEmpty()) {
            addEmptyPopoverText(layout, QStringLiteral("Drop files onto the Share Zone icon to add them, then share."),
                                m_body);
        } else {
            layout->addStretch(1);
            auto* clear = makeClearAllButton(
                m_body, [manager] { manager->clearFiles(); }, m_onDismissPopover);
            layout->addWidget(clear, 0, Qt::AlignRight);
        }
        static_cast<QVBoxLayout*>(this->layout())->addWidget(m_body);
        return;
    }
    TileGrid grid(m_body);
    for (const ShareZoneFile& file : files) {
        grid.add(new ShareZoneFileIconView(
                     m_services, file, [manager, file] { manager->removeFile(file); },
                     manager->hiddenFromShareIDs().contains(file.id), grid.body()),
                 [this, file](QWidget* tile) { return makeContextMenu(file, tile); });
    }
    layout->addWidget(grid.scroll(), 1);

    auto* footer = new QWidget(m_body);
    footer->setObjectName(QStringLiteral("footer"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(8, 0, 8, 8);
    row->setSpacing(8);
    if (!m_onRequestShare) {
        m_footerAnchor = new SharePickerAnchor(m_services.manager, m_services.settings, m_services.targets, footer);
        m_footerAnchor->lower();
    }
    auto* shareAll = new SymbolPushButton(QStringLiteral("square.and.arrow.up"), QStringLiteral("Share all"), footer);
    shareAll->setObjectName(QStringLiteral("shareAllButton"));
    shareAll->setDefault(true);
    shareAll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(shareAll, &QPushButton::clicked, this, [this] {
        QList<QUrl> urls;
        for (const ShareZoneFile& file : m_services.manager.files())
            urls << m_services.manager.shareURL(file);
        requestShare(urls);
    });
    row->addWidget(shareAll, 1);
    auto* clear = makeClearAllButton(
        footer, [manager] { manager->clearFiles(); }, m_onDismissPopover);
    row->addWidget(clear);
    layout->addWidget(footer);
    static_cast<QVBoxLayout*>(this->layout())->addWidget(m_body);
}

} // namespace tessarine::widgets::files

#include "moc_ShareZonePopoverContent.cpp"
