/*
 * Lays out the configure window: a notice of lost settings and a feedback button when they apply,
 * then the strip preview, then a splitter with the sidebar and the settings panel. One
 * ConfigureSelection, owned here, is shared by both panes and holds the chosen widget and the
 * edited focus group. Changes to the groups, the selection or the focus group switch lead to
 * updatePreviewGroup(), which works out which group the preview shows. Notifications from
 * elsewhere can select a widget or start a status fetch, and showing the window restores the
 * sidebar's width.
 */
#include "configure/SettingsView.h"

#include "configure/BetaFeedbackView.h"
#include "configure/ConfigureNotifications.h"
#include "configure/ConfigureSelection.h"
#include "configure/FocusGroupAndWidgetListPanel.h"
#include "configure/MenuBarPreviewSection.h"
#include "configure/WidgetSettingsPanel.h"

#include "feed/AppStatusManager.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/StripFocusRing.h"
#include "strip/SteadyActivation.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace tessarine::configure {

// The selection is made in the initializer list because both panes take a reference to it. The
// preview must exist before the signals are connected, since their handlers use it without a
// check.
SettingsView::SettingsView(ConfigureServices& services, std::function<bool()> menuBarIsDark, QWidget* parent,
                           PreviewStrip::Build previewBuild)
    : QWidget(parent), m_services(services), m_selection(new ConfigureSelection(this))
{
    setObjectName(QStringLiteral("settingsView"));
    setMinimumSize(780, 520);
    // Several of the window's controls paint themselves; the keys moving to one must still show.
    strip::StripFocusRing::followKeyboardFocus();
    // Activating the window would otherwise repaint the whole widget list each time.
    strip::keepListsSteadyOnActivation();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Settings lost at this start (a damaged preferences file kept aside) are said at the top, with the
    // kept file's name, for as long as the program runs: the strip's notice goes, this stays.
    if (const QString notice = services.defaults.loadNotice(); !notice.isEmpty()) {
        auto* lost = new QLabel(notice, this);
        lost->setObjectName(QStringLiteral("settingsLoadNotice"));
        lost->setWordWrap(true);
        // Keeps characters such as < or & in the file's name as they are.
        lost->setTextFormat(Qt::PlainText);
        // The kept file's name can be copied from here.
        lost->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        lost->setContentsMargins(12, 8, 12, 8);
        // A label does not paint its own background by default, so without this the Window color
        // below would not show.
        lost->setAutoFillBackground(true);
        QPalette palette = lost->palette();
        palette.setColor(QPalette::Window, QColor(0xfd, 0xec, 0xb5));
        // The text color is fixed along with the background, so a dark palette cannot put light
        // text on the pale yellow.
        palette.setColor(QPalette::WindowText, QColor(0x3d, 0x2e, 0x00));
        lost->setPalette(palette);
        layout->addWidget(lost);
    }

    // A form that could only end in "Invalid server URL" is not offered: the toolbar holds nothing else.
    if (BetaFeedbackView::isOffered(services)) {
        auto* toolbar = new QHBoxLayout;
        toolbar->setContentsMargins(12, 8, 12, 0);
        toolbar->addStretch(1);
        auto* feedback = new QPushButton(QStringLiteral("Beta Feedback"), this);
        feedback->setObjectName(QStringLiteral("betaFeedbackButton"));
        connect(feedback, &QPushButton::clicked, this, &SettingsView::openFeedbackSheet);
        toolbar->addWidget(feedback);
        layout->addLayout(toolbar);
    }

    // The function is moved into the preview, so `menuBarIsDark` must not be used after this line.
    m_preview = new MenuBarPreviewSection(services, std::move(menuBarIsDark), this, previewBuild);
    layout->addWidget(m_preview);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("configureSplit"));
    m_splitter->setChildrenCollapsible(false);
    m_sidebar = new FocusGroupAndWidgetListPanel(services, *m_selection, m_splitter);
    m_panel = new WidgetSettingsPanel(services, *m_selection, m_splitter);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_panel);
    // Extra width goes to the settings panel when the window grows; the sidebar keeps its own.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);

    // Only the user's drags change the column's width; a width of 0 (collapsed) is never kept.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        // value(0) also gives 0 for an empty list, which the check below turns away like a
        // collapsed column.
        const int width = m_splitter->sizes().value(0);
        if (width <= 0)
            return;
        m_leftPanelWidth = width;
        m_services.defaults.setDouble(kLeftPanelWidthKey, width);
    });

    auto& groups = services.focusGroups;
    // Taken before the signal is connected, so that the first change has a count to be compared
    // with.
    m_groupCount = groups.focusGroups().size();
    // The edited group is put right first, so the preview is not handed the id of a deleted group.
    connect(&groups, &settings::FocusGroupManager::focusGroupsChanged, this, [this] {
        keepEditedGroupValid();
        updatePreviewGroup();
    });
    // Together with the list above, these three connections cover every input of
    // effectiveFocusGroupId().
    connect(&groups, &settings::FocusGroupManager::activeFocusGroupIdChanged, this, &SettingsView::updatePreviewGroup);
    connect(&services.store, &settings::WidgetSettingsStore::useFocusGroupsChanged, this,
            &SettingsView::updatePreviewGroup);
    connect(m_selection, &ConfigureSelection::editingFocusGroupIdChanged, this, &SettingsView::updatePreviewGroup);

    m_selectToken = std::make_unique<platform::ObserverToken>(
        services.notifications.addObserver(tessarineConfigureSelectWidget, [this](const platform::Notification& n) {
            // A missing key gives an invalid variant, and toString() would turn it into an empty
            // id that replaces the selection. Anything but a real string is therefore ignored.
            const QVariant id = n.userInfo.value(kConfigureWidgetIdKey);
            if (id.metaType().id() == QMetaType::QString)
                m_selection->setSelectedWidgetId(id.toString());
        }));
    m_appearToken = std::make_unique<platform::ObserverToken>(
        services.notifications.addObserver(tessarineConfigureWindowDidAppear, [this](const platform::Notification&) {
            if (m_services.appStatus)
                m_services.appStatus->fetchStatus();
        }));
    updatePreviewGroup();
}

// Defaulted here, where ObserverToken is a complete type, as deleting it through unique_ptr
// requires.
SettingsView::~SettingsView() = default;

// With focus groups on, the edited group wins and the active one stands in when none is edited.
// With them off, the first group in the list is used whatever is active or edited. For groups A, B
// and C with B active and none edited, that gives B when on and A when off.
QString SettingsView::effectiveFocusGroupId() const
{
    const auto& groups = m_services.focusGroups;
    if (m_services.store.useFocusGroups())
        return m_selection->editingFocusGroupId().value_or(groups.activeFocusGroupId());
    const auto list = groups.focusGroups();
    return list.isEmpty() ? groups.activeFocusGroupId() : list.first().id;
}

void SettingsView::updatePreviewGroup()
{
    m_preview->setFocusGroupId(effectiveFocusGroupId());
}

// Moves the editing to the active group when the edited one has been deleted. Only a change in the
// number of groups is looked into, so a rename or a new order returns at once. With three groups
// and B edited, deleting B makes the count 2, B is not found, and the active group takes its
// place.
void SettingsView::keepEditedGroupValid()
{
    const auto groups = m_services.focusGroups.focusGroups();
    if (groups.size() == m_groupCount)
        return;
    // Stored before the next early return, so the count stays current even while no group is
    // edited.
    m_groupCount = groups.size();
    const auto edited = m_selection->editingFocusGroupId();
    if (!edited)
        return;
    const bool exists = std::any_of(groups.cbegin(), groups.cend(), [&](const auto& g) { return g.id == *edited; });
    if (!exists)
        m_selection->setEditingFocusGroupId(m_services.focusGroups.activeFocusGroupId());
}

// Runs at every show, so a group already being edited is kept and only an unset one is filled in.
// The saved width is read again each time.
void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_selection->editingFocusGroupId())
        m_selection->setEditingFocusGroupId(m_services.focusGroups.activeFocusGroupId());
    const QVariant stored = m_services.defaults.object(kLeftPanelWidthKey);
    // A value of another type, or one under the minimum, is ignored and the width held so far
    // stays.
    const bool isNumber = stored.metaType().id() == QMetaType::Double || stored.metaType().id() == QMetaType::LongLong;
    if (isNumber && stored.toDouble() >= kMinLeftPanelWidth)
        m_leftPanelWidth = stored.toDouble();
    // At the first show the splitter may not have been laid out yet, so the window's own width
    // serves as the lower bound. With a total of 1000 and a sidebar of 240 the sizes are 240 and
    // 760; a sidebar wider than the total still leaves the panel 1 instead of a negative size.
    const int total = std::max(m_splitter->width(), width());
    m_splitter->setSizes({static_cast<int>(m_leftPanelWidth), std::max(1, total - static_cast<int>(m_leftPanelWidth))});
    if (m_services.appStatus)
        m_services.appStatus->refreshStatus(false);
}

// Opens the feedback form as a window-modal sheet and returns without waiting for it to close.
// While a sheet is visible, another call returns that one instead of stacking a second.
QDialog* SettingsView::openFeedbackSheet()
{
    if (m_feedbackSheet && m_feedbackSheet->isVisible())
        return m_feedbackSheet;
    auto* sheet = new QDialog;
    // A window of its own takes the window's light or dark palette only when told to, then and on
    // every change of look.
    sheet->setAttribute(Qt::WA_WindowPropagation);
    // The flags are passed along because setParent() without them would make the dialog an
    // embedded child widget instead of a window.
    sheet->setParent(this, sheet->windowFlags());
    sheet->setObjectName(QStringLiteral("feedbackSheet"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(QStringLiteral("Send Feedback"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new BetaFeedbackView(m_services, BetaFeedbackView::defaultOptions(m_services), sheet);
    // An optional hook that can adjust the form before it is shown.
    if (configureFeedbackForm)
        configureFeedbackForm(*form);
    layout->addWidget(form);
    // accept() ends the dialog, and with WA_DeleteOnClose set that also deletes the sheet and the
    // form inside it.
    connect(form, &BetaFeedbackView::dismissed, sheet, &QDialog::accept);
    m_feedbackSheet = sheet;
    sheet->open();
    return sheet;
}

} // namespace tessarine::configure

#include "moc_SettingsView.cpp"
