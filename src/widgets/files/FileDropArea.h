#pragma once

#include <QWidget>

#include <functional>

class QMimeData;

namespace tessarine::widgets::files {

// A page view's dashed drop area: it takes drags that carry files, tells its owner when one comes or
// goes, and hands it the drop (true when taken). Its layout holds the owner's content.
class FileDropArea : public QWidget {
public:
    explicit FileDropArea(QWidget* parent);
    bool isTargeted() const { return m_targeted; }
    std::function<void()> onTargetedChanged;
    std::function<bool(const QMimeData* data)> onDrop;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool targeted);
    bool m_targeted = false;
};

} // namespace tessarine::widgets::files
