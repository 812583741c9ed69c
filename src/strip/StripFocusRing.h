#pragma once

#include <QPointer>
#include <QWidget>

namespace tessarine::strip {

// The ring around the strip item the keyboard is on. It lies over the item's view (a view that fills
// its own background would hide a ring drawn beneath it), takes no clicks, and follows the item's place
// and size. It is drawn around the item, in the room beside it, so it covers none of the item's text.
class StripFocusRing : public QWidget {
    Q_OBJECT
public:
    // Puts a ring on `target` (around `area` of it when given), or takes it away.
    static void set(QWidget* target, bool shown, const QRect& area = {});
    static bool isShown(const QWidget* target);
    ~StripFocusRing() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit StripFocusRing(QWidget* target);
    void place();

    QPointer<QWidget> m_target;
    QRect m_area;
};

} // namespace tessarine::strip
