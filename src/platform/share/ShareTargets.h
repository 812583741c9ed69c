#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <functional>

namespace tessarine::platform {

class Pasteboard;

// One way to hand files on, as the share menu offers it.
struct ShareTarget {
    QString id;       // "email", "copy", or "open-with:" and a desktop entry id
    QString title;    // what the menu shows
    QString iconName; // a freedesktop icon name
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

    // The targets that can take these files now; a target whose tool is missing is not offered.
    virtual QList<ShareTarget> targets(const QList<QUrl>& items) const = 0;
    // Hands the files to one target; `done` hears how it went.
    virtual void share(const QString& targetId, const QList<QUrl>& items, std::function<void(ShareReport)> done) = 0;

    static ShareTargets& shared();
};

// The real targets: e-mail through xdg-email (one --attach per file, an argument list, never a shell),
// copying the files (text/uri-list and their paths as text), and opening them with an application that
// says it opens their type (its Exec line turned into an argument list).
class DesktopShareTargets final : public ShareTargets {
public:
    using FindExecutable = std::function<QString(const QString& name)>;
    using ApplicationDirs = std::function<QStringList()>;

    DesktopShareTargets(Pasteboard& pasteboard, FindExecutable findExecutable = {}, ApplicationDirs dirs = {});

    QList<ShareTarget> targets(const QList<QUrl>& items) const override;
    void share(const QString& targetId, const QList<QUrl>& items, std::function<void(ShareReport)> done) override;

private:
    Pasteboard& m_pasteboard;
    FindExecutable m_findExecutable;
    ApplicationDirs m_dirs;
};

} // namespace tessarine::platform
