#pragma once

#include "strip/StripDataSource.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <QWidget>

namespace tessarine::strip::testing {

// A widget's strip view stand-in: a coloured box of a fixed size with the id's first letter.
class FakeItemView : public QWidget {
public:
    FakeItemView(const QString& id, QSize size, QWidget* parent = nullptr) : QWidget(parent), m_id(id), m_size(size)
    {
        setObjectName(QStringLiteral("fake-") + id);
        setFixedSize(size);
    }
    QSize sizeHint() const override { return m_size; }
    // The view's content changed size (its data came in).
    void resizeTo(QSize size)
    {
        m_size = size;
        setFixedSize(size);
    }
    int clicks = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromHsv(int(qHash(m_id) % 360), 160, 220));
        // Text in the palette's colour, as the real strip views draw theirs.
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, m_id.left(1).toUpper());
    }
    void mousePressEvent(QMouseEvent*) override { ++clicks; }

private:
    QString m_id;
    QSize m_size;
};

// Plain values in place of the program's stores. Items are known when listed in `catalogue`.
class FakeStripDataSource : public StripDataSource {
public:
    StripSettings stripSettings;
    StripContentsInputs inputs;
    std::optional<QString> currentMessage;
    int upNext = 0;
    QSet<QString> catalogue{QStringLiteral("calendar"),     QStringLiteral("weather"),     QStringLiteral("git"),
                            QStringLiteral("music"),        QStringLiteral("video"),       QStringLiteral("mood"),
                            QStringLiteral("quickactions"), QStringLiteral("feednotices"), QStringLiteral("dropzone"),
                            QStringLiteral("mirror"),       QStringLiteral("timer")};
    QHash<QString, QSize> itemSizes;
    int musicPollStarts = 0;
    int viewsMade = 0;

    // One group, focus groups off, the given ids.
    void showIds(const QStringList& ids)
    {
        inputs.useFocusGroups = false;
        inputs.focusGroups = {{QStringLiteral("fg-work"), ids}};
        inputs.activeFocusGroupId = QStringLiteral("fg-work");
        emit changed();
    }

    StripSettings settings() const override { return stripSettings; }
    StripContentsInputs contentsInputs() const override
    {
        StripContentsInputs copy = inputs;
        copy.videoAutohide = stripSettings.videoAutohide;
        copy.musicAutohide = stripSettings.musicAutohide;
        return copy;
    }
    int upNextTrackCount() const override { return upNext; }
    std::optional<QString> message() const override { return currentMessage; }
    QWidget* makeStripItemView(const QString& widgetId, QWidget* parent) override
    {
        if (!catalogue.contains(widgetId))
            return nullptr;
        ++viewsMade;
        return new FakeItemView(widgetId, itemSizes.value(widgetId, QSize(40, 20)), parent);
    }
    void startMusicPolling() override { ++musicPollStarts; }
};

} // namespace tessarine::strip::testing
