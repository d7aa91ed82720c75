// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/SelectSourceForm.h"

#include "imageio/ScannerDialogs.h"
#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Builds the Select Source dialog, which has a device tree and a message label in one stack and
// Select, Search Again and Cancel buttons. ShowDevices rebuilds the rows from DeviceList, picks
// the row to select, shows the tree or the message, sizes the list and updates Select. Both the
// constructor and Search Again go through it. Each row's first cell carries the device's SANE name
// under NameRole, and ChosenName reads that rather than the display text. Select is enabled only
// while the list is non-empty and a row is selected, and double-click follows the same rule.
QString T(const TTextId& id) {
    return Language().GetText(id);
}

// ColumnCount comes after the three real columns, so it equals 3. It drives setColumnCount and the
// sizing loop.
enum TColumn { ScannerColumn, TypeColumn, DeviceColumn, ColumnCount };

// The device's SANE name rides on the first cell of its row.
constexpr int NameRole = Qt::UserRole;

// Wide enough for the usual vendor, model and device names without a scroll
// bar, but never wider than a small screen.
constexpr int MinimumListWidth = 440;
// Bounds for the list's minimum width. The summed column widths are clamped into this range.
constexpr int MaximumListWidth = 760;
// Sets the stack's minimum height: 8 rows at a 16-pixel line spacing give 128 pixels.
constexpr int VisibleRows = 8;

// Sets the wait cursor on construction and restores it on destruction, so it comes back even if
// the search throws. Copying is barred so each set is matched by exactly one restore.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

TSelectSourceForm::TSelectSourceForm(std::vector<platform::TSaneDeviceInfo> devices,
                                     const std::string& chosen, TSearch searchAgain, QWidget* parent)
    : QDialog(parent), DeviceList(std::move(devices)), SearchAgain(std::move(searchAgain)) {
    namespace scanner = text::scanner;
    setObjectName(QStringLiteral("SelectSourceForm"));
    setWindowTitle(T(scanner::SelectSourceCaption));

    lbScannersFound = new QLabel(T(scanner::ScannersFound), this);
    stDevices = new QStackedWidget(this);
    lvDevices = new QTreeWidget(stDevices);
    lvDevices->setObjectName(QStringLiteral("lvDevices"));
    lvDevices->setColumnCount(ColumnCount);
    lvDevices->setHeaderLabels({T(scanner::ColumnScanner), T(scanner::ColumnType), T(scanner::ColumnDevice)});
    lvDevices->setRootIsDecorated(false);
    lvDevices->setUniformRowHeights(true);
    lvDevices->setAllColumnsShowFocus(true);
    lvDevices->setSelectionMode(QAbstractItemView::SingleSelection);
    lvDevices->header()->setStretchLastSection(true);
    lbScannersFound->setBuddy(lvDevices);
    lbNoDevices = new QLabel(T(scanner::NoScannerListed), stDevices);
    lbNoDevices->setObjectName(QStringLiteral("lbNoDevices"));
    lbNoDevices->setWordWrap(true);
    lbNoDevices->setAlignment(Qt::AlignCenter);
    lbNoDevices->setTextFormat(Qt::PlainText);
    lbNoDevices->setMargin(12);
    stDevices->addWidget(lvDevices);
    stDevices->addWidget(lbNoDevices);
    // Room for a few rows even when the window opens on the message, so that
    // a search that finds scanners need not make the window grow.
    stDevices->setMinimumHeight(VisibleRows * lvDevices->fontMetrics().lineSpacing());

    auto* buttons = new QDialogButtonBox(this);
    btSelect = buttons->addButton(T(scanner::SelectButton), QDialogButtonBox::AcceptRole);
    btSelect->setObjectName(QStringLiteral("btSelect"));
    btSearchAgain = buttons->addButton(T(scanner::SearchAgain), QDialogButtonBox::ActionRole);
    btSearchAgain->setObjectName(QStringLiteral("btSearchAgain"));
    // With no search function the button stays disabled; btSearchAgainClick checks again anyway.
    btSearchAgain->setEnabled(bool(SearchAgain));
    QPushButton* btCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btCancel->setText(T(text::common::Cancel));
    btSelect->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btSearchAgain, &QPushButton::clicked, this, &TSelectSourceForm::btSearchAgainClick);
    connect(lvDevices, &QTreeWidget::itemSelectionChanged, this, &TSelectSourceForm::SelectionChanged);
    // Accepts only when Select is enabled, so a double-click cannot accept what the Select button
    // would refuse.
    connect(lvDevices, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (btSelect->isEnabled())
            accept();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbScannersFound);
    layout->addWidget(stDevices, 1);
    layout->addWidget(buttons);

    // Runs last because ShowDevices reaches btSelect through SelectionChanged, and every widget
    // must exist by then.
    ShowDevices(chosen);
}

std::string TSelectSourceForm::ChosenName() const {
    const QList<QTreeWidgetItem*> selected = lvDevices->selectedItems();
    // The tree allows single selection, so the front item is the only one.
    return selected.isEmpty() ? std::string()
                              : selected.front()->data(ScannerColumn, NameRole).toString().toStdString();
}

void TSelectSourceForm::ShowDevices(const std::string& selectName) {
    // Clearing deletes the old rows along with their selection, so the row to select is looked up
    // afresh.
    lvDevices->clear();
    QTreeWidgetItem* selectRow = nullptr;
    for (const platform::TSaneDeviceInfo& device : DeviceList) {
        auto* row =
            new QTreeWidgetItem(lvDevices, {ScannerDisplayName(device), QString::fromStdString(device.Type),
                                            QString::fromStdString(device.Name)});
        row->setData(ScannerColumn, NameRole, QString::fromStdString(device.Name));
        // When names repeat, the first matching row wins.
        if (selectRow == nullptr && device.Name == selectName)
            selectRow = row;
    }
    // When nothing matches, the first row is selected instead. With an empty list this is null and
    // no row is selected.
    if (selectRow == nullptr)
        selectRow = lvDevices->topLevelItem(0);
    if (selectRow != nullptr) {
        lvDevices->setCurrentItem(selectRow);
        // The item is both made current and selected, because ChosenName and SelectionChanged read
        // selectedItems.
        selectRow->setSelected(true);
    }

    const bool found = !DeviceList.empty();
    stDevices->setCurrentWidget(found ? static_cast<QWidget*>(lvDevices) : lbNoDevices);
    lbScannersFound->setVisible(found);
    // Frames, content-sized columns and a scroll bar are added up, then clamped. Example: frame 1
    // gives 2, columns 150 + 60 + 120 and a 16-pixel scroll bar give 348, which is raised to 440.
    // A sum of 900 is cut to 760.
    int width = 2 * lvDevices->frameWidth();
    for (int column = 0; column < ColumnCount; ++column) {
        lvDevices->resizeColumnToContents(column);
        width += lvDevices->columnWidth(column);
    }
    // Room for the vertical scroll bar that a long list brings.
    width += lvDevices->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    stDevices->setMinimumWidth(std::clamp(width, MinimumListWidth, MaximumListWidth));
    // Select is re-evaluated after every rebuild because the rows and the list have changed.
    SelectionChanged();
}

void TSelectSourceForm::SelectionChanged() {
    btSelect->setEnabled(!DeviceList.empty() && !lvDevices->selectedItems().isEmpty());
}

void TSelectSourceForm::btSearchAgainClick() {
    if (!SearchAgain)
        return;
    // The name is kept before the search so the same device stays selected if it is found again;
    // otherwise the first row is selected.
    const std::string keep = ChosenName();
    {
        // The block ends the wait cursor before the list is rebuilt.
        TWaitCursor wait;
        DeviceList = SearchAgain();
    }
    ShowDevices(keep);
}
