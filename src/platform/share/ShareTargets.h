#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <memory>

namespace tessarine::platform {

class Pasteboard;

// One way to hand files on, as the share menu offers it.
struct ShareTarget {
    QString id;       // "email", "copy", or "open-with:" and a desktop entry id
    QString title;    // what the menu shows
    QString iconName; // a freedesktop icon name
    // For an "open-with:" target, the application's name, for a menu that groups them under a heading.
    QString applicationName = {};
    bool operator==(const ShareTarget&) const = default;
};

// How one share ended: the items the target handed on (did-share), or a failure (did-fail).
struct ShareReport {
    bool shared = false;
    QVariantList items;
};

// The desktop's ways of handing files on. Every target reports exactly once, on the main thread.
class ShareTargets {
public:
    virtual ~ShareTargets() = default;

    // The targets that can take these files now, the applications sorted by name; a target whose tool
    // is missing is not offered. It reads the files' types and the installed applications when they
    // changed: call it off the main thread (calls may come from several threads).
    virtual QList<ShareTarget> targets(const QList<QUrl>& items) const = 0;
    // Hands the files to one target of the last targets(); `done` hears how it went. On the main thread.
    virtual void share(const QString& targetId, const QList<QUrl>& items, std::function<void(ShareReport)> done) = 0;

    static ShareTargets& shared();
};

// The real targets: e-mail through xdg-email (one --attach per file, an argument list, never a shell),
// copying the files (text/uri-list and their paths as text), and opening them with an application that
// says it opens their type (its Exec line turned into an argument list).
//
// The installed applications are read once, on the first targets() (or preload()), and again only
// when an applications folder changed; share() uses what the last read found.
class DesktopShareTargets final : public ShareTargets {
public:
    using FindExecutable = std::function<QString(const QString& name)>;
    using ApplicationDirs = std::function<QStringList()>;

    DesktopShareTargets(Pasteboard& pasteboard, FindExecutable findExecutable = {}, ApplicationDirs dirs = {});
    ~DesktopShareTargets() override;

    QList<ShareTarget> targets(const QList<QUrl>& items) const override;
    void share(const QString& targetId, const QList<QUrl>& items, std::function<void(ShareReport)> done) override;
    // Reads the installed applications on a worker now, so that the first menu finds them read.
    void preload();

private:
    struct Catalogue;
    // The applications as the last read found them (none before the first), without waiting.
    std::shared_ptr<const Catalogue> lastCatalogue() const;
    // Reads them again when a folder changed since the last read (waits for a read under way).
    std::shared_ptr<const Catalogue> currentCatalogue() const;

    Pasteboard& m_pasteboard;
    FindExecutable m_findExecutable;
    ApplicationDirs m_dirs;
    struct Reader;
    std::shared_ptr<Reader> m_reader;
};

} // namespace tessarine::platform
