#include "platform/symbols/ThemeDesignIcon.h"

#include "platform/symbols/DevicePixmapIconEngine.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tessarine::platform {

namespace {

class WholeDesignEngine final : public DevicePixmapIconEngine {
public:
    explicit WholeDesignEngine(QIcon themed) : m_themed(std::move(themed))
    {
        for (const QSize& size : m_themed.availableSizes()) {
            const int side = std::max(size.width(), size.height());
            if (side > 0 && !m_sides.contains(side))
                m_sides.append(side);
        }
        std::sort(m_sides.begin(), m_sides.end());
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (designSideFor(size))
            return size;
        return m_themed.actualSize(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_themed.availableSizes(mode, state);
    }

    QString iconName() override { return m_themed.name(); }
    bool isNull() override { return m_themed.isNull(); }
    QString key() const override { return QStringLiteral("tessarine-whole-design"); }
    QIconEngine* clone() const override { return new WholeDesignEngine(*this); }

private:
    // The smallest design at least `size` large; none when the theme has no such size.
    std::optional<int> designSideFor(const QSize& size) const
    {
        const int wanted = std::max(size.width(), size.height());
        const auto found = std::lower_bound(m_sides.cbegin(), m_sides.cend(), wanted);
        if (found == m_sides.cend())
            return std::nullopt;
        return *found;
    }

    QPixmap devicePixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (size.isEmpty())
            return {};
        const std::optional<int> side = designSideFor(size);
        if (!side) {
            // Larger than every size the theme names: only a drawing that scales reaches it, and
            // asked at this size the theme hands over that one.
            return m_themed.pixmap(size, 1.0, mode, state);
        }
        // The theme's name is in the key: a theme set meanwhile draws the same icon anew.
        const QString cacheKey = QStringLiteral("tessarine-design:%1:%2:%3:%4x%5:%6:%7")
                                     .arg(QIcon::themeName())
                                     .arg(m_themed.cacheKey())
                                     .arg(*side)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(int(mode))
                                     .arg(int(state));
        QPixmap cached;
        if (QPixmapCache::find(cacheKey, &cached))
            return cached;
        // Asked at exactly a size it names, at a ratio of 1, the theme takes its plain folder of it.
        QPixmap design = m_themed.pixmap(QSize(*side, *side), 1.0, mode, state);
        design.setDevicePixelRatio(1.0);
        if (!design.isNull() && (design.width() > size.width() || design.height() > size.height()))
            design = design.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmapCache::insert(cacheKey, design);
        return design;
    }

    QIcon m_themed;
    QList<int> m_sides;
};

} // namespace

QIcon wholeDesignIcon(const QIcon& themed)
{
    if (themed.isNull() || themed.availableSizes().isEmpty())
        return themed;
    return QIcon(new WholeDesignEngine(themed));
}

} // namespace tessarine::platform
