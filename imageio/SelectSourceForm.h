// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Select Source: the scanners SANE found, one row each, and the one to scan
// from. Searching again refreshes the list in place, since a scanner switched
// on after the first search is the usual reason for an empty list.

#include "platform/SaneDevices.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

class TSelectSourceForm : public QDialog {
    Q_OBJECT
public:
    using TSearch = std::function<std::vector<platform::TSaneDeviceInfo>()>;

    // chosen selects its row at start, else the first row selects; an empty
    // searchAgain leaves the button disabled.
    TSelectSourceForm(std::vector<platform::TSaneDeviceInfo> devices, const std::string& chosen,
                      TSearch searchAgain, QWidget* parent = nullptr);

    QLabel* lbScannersFound;
    QStackedWidget* stDevices;
    QTreeWidget* lvDevices;
    QLabel* lbNoDevices;
    QPushButton* btSelect;
    QPushButton* btSearchAgain;

    // The selected device's SANE name; empty when no row is selected.
    std::string ChosenName() const;
    // The list as last shown.
    const std::vector<platform::TSaneDeviceInfo>& Devices() const { return DeviceList; }

private:
    void ShowDevices(const std::string& selectName);
    void SelectionChanged();
    void btSearchAgainClick();

    std::vector<platform::TSaneDeviceInfo> DeviceList;
    TSearch SearchAgain;
};
