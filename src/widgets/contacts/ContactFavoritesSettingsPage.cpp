/*
 * Builds the settings page for one widget's favourites and for the address-book sources, and keeps
 * it in step with the stored state. Clicks don't edit the lists on screen: they change the
 * favourites manager or the preferences, whose signals then lead to rebuildRows or rebuildSources.
 * Adding a contact runs through AddFromContactsFlow, which tells the page when to open or close
 * the contact sheet and the phone sheet. Row buttons refer to favourites by id, and the file
 * dialogs sit behind replaceable functions.
 */
#include "widgets/contacts/ContactFavoritesSettingsPage.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "settings/FormControls.h"
#include "strip/TextRowList.h"
#include "widgets/contacts/ContactActions.h"
#include "widgets/contacts/ContactFavoritesManager.h"
#include "widgets/contacts/ContactPickSheet.h"
#include "widgets/contacts/QuickTextAvatarView.h"
#include "widgets/contacts/SharedContactAvatarStore.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessarine::widgets::contacts {

namespace {

// The icon is rendered at the button's icon width, so the icon size has to be set before the
// symbol.
QToolButton* symbolButton(const QString& symbol, const QString& toolTip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(18, 18));
    platform::setSymbolIcon(button, symbol, button->iconSize().width());
    button->setToolTip(platform::plainToolTip(toolTip));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Builds the sections from top to bottom, then connects the signals and fills the lists once by
// hand. The flow is a child of the page and is deleted with it, while the manager and the
// preferences are held by reference and must outlive the page.
ContactFavoritesSettingsPage::ContactFavoritesSettingsPage(Kind kind, ContactFavoritesManager& manager,
                                                           platform::UserDefaults& defaults,
                                                           AddFromContactsFlow::AddressBookSource addressBook,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_manager(manager)
    , m_defaults(defaults)
    , m_flow(new AddFromContactsFlow(manager, std::move(addressBook), this))
    , m_choosePhoto(&chooseImageFile)
    , m_chooseSource(&chooseContactsSource)
{
    setObjectName(kind == Kind::faceTime ? QStringLiteral("faceTimeSettingsView")
                                         : QStringLiteral("quickTextSettingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Only the FaceTime page has this section; on the Quick Text page m_autoPress stays null, so
    // autoPressToggle() can return null.
    if (kind == Kind::faceTime) {
        QGroupBox* calling = settings::makeSection(QStringLiteral("Calling"), this);
        // The stored choice is kept for a desktop that can press Call one day; here it cannot.
        m_autoPress = new QCheckBox(QStringLiteral("Press Call automatically"), calling);
        m_autoPress->setObjectName(QStringLiteral("autoPressCallToggle"));
        m_autoPress->setChecked(false);
        m_autoPress->setEnabled(false);
        settings::addRow(calling, m_autoPress);
        settings::addRow(calling, settings::makeCaption(kAutoPressUnavailableReason, calling));
        layout->addWidget(calling);
    }

    QGroupBox* favorites = settings::makeSection(QStringLiteral("Favorites"), this);
    const QString help =
        kind == Kind::faceTime
            ? QStringLiteral("Add people from Contacts to start FaceTime with one tap. Tap an avatar to "
                             "use your own picture (PNG, JPEG, or HEIC). Use “Show in widget” to show "
                             "their avatar to the right of the FaceTime icon in the strip.")
            : QStringLiteral("Add people from Contacts to fill the number quickly in Quick Text. Tap an "
                             "avatar to choose a picture. Use “Show in widget” to show their avatar to "
                             "the right of the Quick Text icon in the strip.");
    QLabel* helpLabel = settings::makeSecondaryText(help, favorites);
    helpLabel->setWordWrap(true);
    settings::addRow(favorites, helpLabel);
    m_accessMessage = settings::makeCaption(QString(), favorites);
    m_accessMessage->setObjectName(QStringLiteral("contactsAccessMessage"));
    QPalette warning = m_accessMessage->palette();
    warning.setColor(QPalette::WindowText, QColor(255, 149, 0));
    m_accessMessage->setPalette(warning);
    // Hidden until the flow reports a message; the handler connected further down sets both text
    // and visibility.
    m_accessMessage->hide();
    settings::addRow(favorites, m_accessMessage);
    // The rows get a holder and layout of their own, so rebuildRows can place them from position 0
    // without counting the message above or the button below.
    auto* rowsHolder = new QWidget(favorites);
    m_rows = new QVBoxLayout(rowsHolder);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    settings::addRow(favorites, rowsHolder);
    m_add = new QPushButton(QStringLiteral("Add from Contacts…"), favorites);
    platform::setSymbolIcon(m_add, QStringLiteral("person.crop.circle.badge.plus"), m_add->iconSize().width());
    m_add->setObjectName(QStringLiteral("addFromContactsButton"));
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(m_add);
    addRow->addStretch(1);
    auto* addHolder = new QWidget(favorites);
    addHolder->setLayout(addRow);
    addRow->setContentsMargins(0, 0, 0, 0);
    settings::addRow(favorites, addHolder);
    layout->addWidget(favorites);

    // Where contacts come from: the desktop's own folder, and the files or folders added here.
    QGroupBox* book = settings::makeSection(QStringLiteral("Address Book"), this);
    QLabel* bookHelp = settings::makeCaption(
        QStringLiteral("Contacts are read from the vCard files in %1 and from the files and folders you add here.")
            .arg(platform::AddressBook::defaultFolder()),
        book);
    settings::addRow(book, bookHelp);
    strip::TextRowLook look;
    look.font = font();
    // Elided in the middle, so that a long path still shows its start and its file name.
    look.elide = Qt::ElideMiddle;
    look.removeSymbol = QStringLiteral("minus.circle.fill");
    look.removeSize = 16;
    look.removeName = QStringLiteral("Stop reading %1");
    m_sources = new strip::TextRowList(look, book);
    m_sources->setObjectName(QStringLiteral("contactsSources"));
    m_sources->setAccessibleName(QStringLiteral("Contacts sources"));
    // The list reports a row number, which is turned into that row's key; rebuildSources sets the
    // key to the path, the form removeSource needs.
    m_sources->onRemove = [this](int row) { removeSource(m_sources->rows().at(row).key); };
    settings::addRow(book, m_sources);
    auto* addFile = new QPushButton(QStringLiteral("Add vCard File…"), book);
    addFile->setObjectName(QStringLiteral("addContactsFileButton"));
    auto* addFolder = new QPushButton(QStringLiteral("Add Folder…"), book);
    addFolder->setObjectName(QStringLiteral("addContactsFolderButton"));
    connect(addFile, &QPushButton::clicked, this, [this] { addSource(false); });
    connect(addFolder, &QPushButton::clicked, this, [this] { addSource(true); });
    auto* sourceButtons = new QHBoxLayout;
    sourceButtons->setContentsMargins(0, 0, 0, 0);
    sourceButtons->addWidget(addFile);
    sourceButtons->addWidget(addFolder);
    sourceButtons->addStretch(1);
    auto* sourceButtonsHolder = new QWidget(book);
    sourceButtonsHolder->setLayout(sourceButtons);
    settings::addRow(book, sourceButtonsHolder);
    layout->addWidget(book);
    layout->addStretch(1);
    // The preferences announce every kind of key, so others are ignored. Listening here, instead
    // of rebuilding inside addSource and removeSource, also catches a change to the sources that
    // was made outside this page.
    connect(&m_defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == platform::AddressBook::kSourcesKey)
            rebuildSources();
    });
    rebuildSources();

    connect(m_add, &QPushButton::clicked, m_flow, &AddFromContactsFlow::addFromContactsTapped);
    // An absent message empties and hides the label, so an old warning does not linger once the
    // flow clears it.
    connect(m_flow, &AddFromContactsFlow::contactsAccessMessageChanged, this, [this] {
        const std::optional<QString>& message = m_flow->contactsAccessMessage();
        m_accessMessage->setText(message.value_or(QString()));
        m_accessMessage->setVisible(message.has_value());
    });
    connect(m_flow, &AddFromContactsFlow::showContactBrowserChanged, this,
            &ContactFavoritesSettingsPage::showContactSheet);
    connect(m_flow, &AddFromContactsFlow::pendingPhonesChanged, this, &ContactFavoritesSettingsPage::showPhoneSheet);
    // A row depends on three things that change separately: the list, the hidden ids and the
    // shared pictures. The last can change without the list changing, for instance when a picture
    // chosen here has been encoded in the background.
    connect(&m_manager, &ContactFavoritesManager::favoritesChanged, this, &ContactFavoritesSettingsPage::rebuildRows);
    connect(&m_manager, &ContactFavoritesManager::hiddenFromWidgetIdsChanged, this,
            &ContactFavoritesSettingsPage::rebuildRows);
    connect(&m_manager.avatars(), &SharedContactAvatarStore::entriesChanged, this,
            &ContactFavoritesSettingsPage::rebuildRows);
    // The manager loaded its favourites before this page connected, so the first fill can't wait
    // for a signal.
    rebuildRows();
}

// Returns an empty string when the dialog is cancelled. value(0) gives an empty start folder,
// instead of failing, if the platform names no pictures location.
QString ContactFavoritesSettingsPage::chooseImageFile(QWidget* parent)
{
    const QStringList pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Choose Photo"), pictures.value(0),
                                        QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.heif)"));
}

QString ContactFavoritesSettingsPage::chooseContactsSource(QWidget* parent, bool folder)
{
    if (folder)
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Choose a Folder of Contacts"),
                                                 QDir::homePath());
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Choose a vCard File"), QDir::homePath(),
                                        QStringLiteral("vCard files (*.vcf *.vcard)"));
}

// A missing setting counts as an empty list, so callers need not tell the two apart.
QStringList ContactFavoritesSettingsPage::addedSources() const
{
    return m_defaults.stringArray(platform::AddressBook::kSourcesKey).value_or(QStringList());
}

void ContactFavoritesSettingsPage::addSource(bool folder)
{
    const QString path = m_chooseSource ? m_chooseSource(this, folder) : QString();
    if (path.isEmpty())
        return;
    QStringList sources = addedSources();
    // Stored as a cleaned absolute path, so that different spellings of one place count as a
    // duplicate: "/home/a/x/../cards/" and "/home/a/cards" both become "/home/a/cards". Symbolic
    // links are not resolved, so a link and its target count as two sources.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (sources.contains(clean))
        return;
    sources.append(clean);
    m_defaults.setStringArray(platform::AddressBook::kSourcesKey, sources);
}

// Matches the stored text exactly, so the path must be in the form addedSources() returns. A path
// that is not listed writes nothing.
void ContactFavoritesSettingsPage::removeSource(const QString& path)
{
    QStringList sources = addedSources();
    if (sources.removeAll(path) > 0)
        m_defaults.setStringArray(platform::AddressBook::kSourcesKey, sources);
}

QStringList ContactFavoritesSettingsPage::sourceRows() const
{
    return m_sources->texts();
}

void ContactFavoritesSettingsPage::rebuildSources()
{
    QList<strip::TextRow> rows;
    // The path fills all three fields of the row, so the text shown and the key used for removal
    // are the same.
    for (const QString& path : addedSources())
        rows.append(strip::TextRow{path, path, path});
    m_sources->setRows(rows);
}

QList<QWidget*> ContactFavoritesSettingsPage::rows() const
{
    return m_rowWidgets.widgets();
}

void ContactFavoritesSettingsPage::rebuildRows()
{
    // A row shows its favourite, the picture chosen for it and whether the widget shows it.
    const QList<ContactFavorite> favorites = m_manager.favorites();
    QStringList keys;
    QVariantList shown;
    for (const ContactFavorite& favorite : favorites) {
        keys.append(favorite.id.toString());
        const std::optional<QByteArray> custom = m_manager.avatars().avatarData(favorite.contactIdentifier);
        shown.append(QVariant(QVariantList{QVariant::fromValue(favorite), custom.value_or(QByteArray()),
                                           m_manager.hiddenFromWidgetIds().contains(favorite.id)}));
    }
    m_rowWidgets.sync(m_rows, 0, keys, shown, [&](int index) { return makeRow(favorites.at(index)); });
    // Done on each rebuild because adding or removing a favourite can cross the limit: at 20 the
    // button is disabled, and at 19 it is enabled again.
    m_add->setEnabled(!m_manager.isFull());
}

// Builds one row without a parent and leaves placing it to the caller. The widgets show the state
// at this moment; their handlers go back to the manager with the favourite's id.
QWidget* ContactFavoritesSettingsPage::makeRow(const ContactFavorite& favorite)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("favoriteRow:") + favorite.id.toString(QUuid::WithoutBraces));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    const std::optional<QByteArray> custom = m_manager.avatars().avatarData(favorite.contactIdentifier);

    auto* pictureButton = new QToolButton(row);
    pictureButton->setObjectName(QStringLiteral("favoritePictureButton"));
    pictureButton->setAutoRaise(true);
    pictureButton->setToolTip(QStringLiteral("Choose a picture for this favorite"));
    pictureButton->setFixedSize(44, 44);
    auto* avatar = new QuickTextAvatarView(favoritePicture(favorite, custom), favorite.displayName, 40, pictureButton);
    // The avatar lies on top of the button and would otherwise take the clicks meant for it. It is
    // 40 wide in a button of 44, so moving it by 2 centres it.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar->move(2, 2);
    // A copy of the id for the handlers below, which outlive the favorite reference passed in. An
    // id also stays right if the favourite's position in the list changes.
    const QUuid id = favorite.id;
    connect(pictureButton, &QToolButton::clicked, this, [this, id] { choosePhoto(id); });
    layout->addWidget(pictureButton);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(favorite.displayName, row);
    // The name comes from a contact, and a label would by default render text that looks like
    // markup; plain text shows it as written.
    name->setTextFormat(Qt::PlainText);
    texts->addWidget(name);
    auto* detail =
        settings::makeCaption(favorite.localizedPhoneLabel + QStringLiteral(" · ") + favorite.phoneNumber, row);
    detail->setTextFormat(Qt::PlainText);
    detail->setWordWrap(false);
    detail->setObjectName(QStringLiteral("favoriteDetail"));
    texts->addWidget(detail);
    layout->addLayout(texts);
    layout->addStretch(1);

    // Offered if either the shared store or the favourite itself holds a picture, the two places
    // clearCustomAvatar empties. A favourite with only its thumbnail has nothing to reset.
    if (custom || favorite.customAvatarData) {
        auto* reset =
            symbolButton(QStringLiteral("arrow.uturn.backward.circle"), QStringLiteral("Use contact photo"), row);
        reset->setObjectName(QStringLiteral("useContactPhotoButton"));
        connect(reset, &QToolButton::clicked, this, [this, id] { m_manager.clearCustomAvatar(id); });
        layout->addWidget(reset);
    }
    auto* show = new QCheckBox(QStringLiteral("Show in widget"), row);
    show->setObjectName(QStringLiteral("showInWidgetToggle"));
    // The manager stores the hidden ids, so the box is ticked when the id is absent. It is set
    // before toggled is connected; the other way round, building a row could call setShowInWidget
    // and write the preferences.
    show->setChecked(!m_manager.hiddenFromWidgetIds().contains(id));
    connect(show, &QCheckBox::toggled, this, [this, id](bool on) { m_manager.setShowInWidget(on, id); });
    layout->addWidget(show);
    auto* remove = symbolButton(QStringLiteral("minus.circle.fill"), QStringLiteral("Remove favorite"), row);
    remove->setObjectName(QStringLiteral("removeFavoriteButton"));
    connect(remove, &QToolButton::clicked, this, [this, id] { m_manager.removeFavorite(id); });
    layout->addWidget(remove);
    return row;
}

// An unset chooser and a cancelled dialog both give an empty path and change nothing. Otherwise
// this returns before the picture is ready, and the row follows once the shared store announces
// it.
void ContactFavoritesSettingsPage::choosePhoto(const QUuid& favoriteId)
{
    const QString path = m_choosePhoto ? m_choosePhoto(this) : QString();
    if (path.isEmpty())
        return;
    m_manager.setCustomAvatar(path, favoriteId);
}

// Follows the flow's state in both directions. The sheet deletes itself on closing, and the
// QPointer then becomes null, which lets a later call create a new one; while it is set, a
// repeated request to show is ignored.
void ContactFavoritesSettingsPage::showContactSheet(bool show)
{
    if (!show) {
        if (m_contactSheet)
            m_contactSheet->close();
        return;
    }
    if (m_contactSheet)
        return;
    m_contactSheet = new ContactPickSheet(
        m_flow->addressBook(), [this](const platform::Contact& contact) { m_flow->handlePickedContact(contact); },
        this);
    m_contactSheet->setAttribute(Qt::WA_DeleteOnClose);
    // However the sheet ends, by a pick or by being dismissed, the flow is told that the browser
    // is no longer shown, so its state doesn't stay at open with no sheet on screen.
    connect(m_contactSheet, &QDialog::finished, this, [this] { m_flow->setShowContactBrowser(false); });
    // open() returns at once, so the result arrives through the callback and the finished signal,
    // not here.
    m_contactSheet->open();
}

// The signal carries no value, so the pending choice is read from the flow: none closes the sheet,
// and a new one replaces a sheet that is still open.
void ContactFavoritesSettingsPage::showPhoneSheet()
{
    const std::optional<PendingPhoneChoice>& pending = m_flow->pendingPhones();
    if (!pending) {
        if (m_phoneSheet)
            m_phoneSheet->close();
        return;
    }
    if (m_phoneSheet)
        m_phoneSheet->close();
    // pending refers to the flow's own optional, which can change while the sheet is open. The
    // callback therefore holds its own copy and hands back the choice the user was actually shown.
    const PendingPhoneChoice choice = *pending;
    m_phoneSheet = new PhoneChoiceSheet(
        choice, [this, choice](const QString& normalized) { m_flow->handlePickedPhone(normalized, choice); },
        [this] { m_flow->cancelPhoneChoice(); }, this);
    // A closed sheet is deleted later, from the event loop. m_phoneSheet already points to the new
    // sheet by then, so the end of the old one does not clear it.
    m_phoneSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_phoneSheet->open();
}

} // namespace tessarine::widgets::contacts

#include "moc_ContactFavoritesSettingsPage.cpp"
