#pragma once

#include "widgets/files/DropzoneViews.h"

#include <QWidget>

namespace tessarine::widgets::files {

// The configure page: how many files the item shows and whether it shows them.
class DropzoneSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit DropzoneSettingsPage(DropzoneViewServices services, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    DropzoneViewServices m_services;
};

} // namespace tessarine::widgets::files
