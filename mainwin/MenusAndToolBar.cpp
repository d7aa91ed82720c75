// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's menus and its upper tool bar: the commands are made here
// and connected to their handlers; their texts come with TranslateControls.

#include "mainwin/MDIParent.h"

#include "examples/MasterUnit.h"
#include "examples/PlayShow.h"
#include "imagewin/MDIChild.h"
#include "imagewin/PalettePanel.h"
#include "imagewin/PrivateMessages.h"
#include "imagewin/ToolCursors.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/QtTranslations.h"
#include "lang/TextIds.h"
#include "mainwin/About.h"
#include "mainwin/ColCorParam.h"
#include "mainwin/CorrectionQuestions.h"
#include "imagewin/Icons.h"
#include "mainwin/IntEdit.h"
#include "mainwin/Options.h"
#include "mainwin/Progress.h"
#include "mainwin/TipUnit.h"
#include "mainwin/RealEdit.h"
#include "mainwin/RecentFiles.h"
#include "mainwin/WorkingParameters.h"
#include "platform/Clipboard.h"
#include "platform/Email.h"
#include "platform/Help.h"
#include "platform/Registry.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QPrinter>
#include <QShortcut>
#include <QScrollBar>
#include <QScrollArea>
#include <QStyle>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Help topics of the help menu.
constexpr int HelpTopicFirstStep = 7;
constexpr int HelpTopicNewDevelopments = 8;
constexpr int HelpTopicDealers = 9;
constexpr int HelpTopicOrdering = 10;
constexpr int HelpTopicSupport = 13;

} // namespace

// Builds the menu bar from left to right: File, Image, the Options command, Windows, Examples and
// Help. Every item starts with empty text, and each item except the context-menu copies is passed
// to TrackMenuCommand. Items made with plain get no handler here; CreateToolBar connects most of
// them, so it needs CreateMenus to have run first.
void TfrmMDIParent::CreateMenus() {
    // The recorder hears of a menu command before the command runs.
    auto action = [this](QMenu* menu, auto handler) {
        QAction* a = menu->addAction(QString());
        TrackMenuCommand(a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    // Same as action but without a handler, for commands whose triggered signal is connected
    // elsewhere or that are only shown or hidden.
    auto plain = [this](QMenu* menu) {
        QAction* a = menu->addAction(QString());
        TrackMenuCommand(a);
        return a;
    };

    mmnFile = menuBar()->addMenu(QString());
    mnOpen = plain(mmnFile);
    mnOpen->setShortcut(QKeySequence::Open);
    mnSaveAs = plain(mmnFile);
    // There is no save to the same name, so both usual keys save under a name.
    mnSaveAs->setShortcuts({QKeySequence(QKeySequence::Save), QKeySequence(QKeySequence::SaveAs)});
    mmnFile->addSeparator();
    mnAcquire = plain(mmnFile);
    mnSelectSource = plain(mmnFile);
    mmnFile->addSeparator();
    mnClipboard = mmnFile->addMenu(QString());
    // An edit with the focus keeps these keys for its own text.
    mnCopyImage = plain(mnClipboard);
    mnCopyImage->setShortcut(QKeySequence::Copy);
    mnPasteImage = plain(mnClipboard);
    mnPasteImage->setShortcut(QKeySequence::Paste);
    mmnFile->addSeparator();
    mnOpenPalette = plain(mmnFile);
    mnSavePaletteAs = plain(mmnFile);
    mmnFile->addSeparator();
    mnPrintImage = plain(mmnFile);
    mnPrintImage->setShortcut(QKeySequence::Print);
    mnPrintAllImages = plain(mmnFile);
    mnSendTo = plain(mmnFile);
    // Below the fixed commands, so that no recorded example's click on them moves.
    mmnFile->addSeparator();
    mnLoadPreset = plain(mmnFile);
    mnSavePresetAs = plain(mmnFile);
    // The separator is kept so the recent-file block can be found. Its MaxRecentFiles entries
    // start hidden, and CreateToolBar connects each one to mnRecentFileClick with its own index.
    mnSeparatorRecentFiles = mmnFile->addSeparator();
    for (int i = 0; i < MaxRecentFiles; ++i) {
        mnRecentFile[i] = plain(mmnFile);
        mnRecentFile[i]->setVisible(false);
    }
    mmnFile->addSeparator();
    // QWidget::close is a slot, so Exit closes the main window through its normal close handling.
    mnExit = action(mmnFile, &TfrmMDIParent::close);
    mnExit->setShortcut(QKeySequence::Quit);

    mmnImage = menuBar()->addMenu(QString());
    // The menu's own action stands for its title in the menu bar, so keeping it lets code act on
    // the whole Image menu at once.
    mmnImageAction = mmnImage->menuAction();
    mnImageResize = plain(mmnImage);
    mnResolution = plain(mmnImage);
    mnRotate = mmnImage->addMenu(QString());
    mnRotate90 = plain(mnRotate);
    mnRotate180 = plain(mnRotate);
    mnRotate270 = plain(mnRotate);
    mnConvertToGray = plain(mmnImage);
    mnPanorama = plain(mmnImage);

    // Options is a command placed directly on the menu bar, with no drop-down, so one click runs
    // mmnOptionsClick.
    mmnOptions = menuBar()->addAction(QString());
    TrackMenuCommand(mmnOptions);
    connect(mmnOptions, &QAction::triggered, this, &TfrmMDIParent::mmnOptionsClick);

    mmnWindows = menuBar()->addMenu(QString());
    mmnWindowsAction = mmnWindows->menuAction();
    mnTile = action(mmnWindows, [this] { Mdi->tileSubWindows(); });
    mnCascade = action(mmnWindows, [this] { Mdi->cascadeSubWindows(); });
    mnCloseAll = action(mmnWindows, &TfrmMDIParent::mnCloseAllClick);
    // Like Zoom to fit below, this does nothing when no image window is active.
    mnAdustWindowSize = action(mmnWindows, [this] {
        if (TfrmMDIChild* child = ActiveImageWindow())
            child->AdjustWindowSize();
    });
    mnZoomToFitWindow = action(mmnWindows, [this] {
        if (TfrmMDIChild* child = ActiveImageWindow())
            child->ZoomToFitWindow();
    });
    // Everything after this separator belongs to the window list and is rebuilt each time the menu
    // opens.
    mnWindowListSeparator = mmnWindows->addSeparator();
    // The window list below the separator follows the open image windows.
    connect(mmnWindows, &QMenu::aboutToShow, this, [this] {
        // The list is a copy taken before any removal, so its indices stay valid while entries
        // after the separator are removed one by one.
        const QList<QAction*> actions = mmnWindows->actions();
        for (int i = actions.indexOf(mnWindowListSeparator) + 1; i < actions.size(); ++i)
            mmnWindows->removeAction(actions[i]);
        // Entries are numbered from 1 with an ampersand mnemonic, so the number key picks the
        // window.
        int number = 1;
        for (TfrmMDIChild* child : ImageWindows()) {
            QString title = child->windowTitle();
            // The title's "[*]" placeholder becomes "*" for a modified window and is dropped
            // otherwise. For example, a modified "a.png[*]" gives "&1 a.png*".
            title.replace(QStringLiteral("[*]"), child->isWindowModified() ? QStringLiteral("*") : QString());
            QAction* entry = mmnWindows->addAction(QStringLiteral("&%1 %2").arg(number++).arg(title));
            entry->setCheckable(true);
            // Only the entry of the active image window is shown checked.
            entry->setChecked(child == ActiveImageWindow());
            TrackMenuCommand(entry);
            // The child pointer is captured by value, and choosing the entry activates that
            // sub-window in Mdi.
            connect(entry, &QAction::triggered, this, [this, child] { Mdi->setActiveSubWindow(child); });
        }
    });

    mnExamples = menuBar()->addMenu(QString());
    // Fills the fixed example slots mnExample[0] through mnExample[14]; their handlers and texts
    // are not set here.
    for (int i = 0; i < 15; ++i)
        mnExample[i] = plain(mnExamples);
    mnExamples->addSeparator();
    mnShowPlayer = plain(mnExamples);
    mnShowMaker = plain(mnExamples);
    mnShowMaker->setVisible(false);
    // A hidden action is disabled, shortcut and all; the key works while no
    // image window is open, as the item would be enabled.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this), &QShortcut::activated, this, [this] {
        if (ImageWindows().isEmpty())
            mnShowMakerClick();
    });
    mnTranslateExample = plain(mnExamples);

    mnHelp = menuBar()->addMenu(QString());
    // Each help item passes its topic number from the constants above to mnHelpTopicClick.
    // Contents opens the help contents instead, and its result is ignored.
    mnYourfirststep = action(mnHelp, [this] { mnHelpTopicClick(HelpTopicFirstStep); });
    mnContents = action(mnHelp, [] { (void)platform::ShowHelpContents(); });
    mnContents->setShortcut(QKeySequence::HelpContents);
    mnNewDevelopments = action(mnHelp, [this] { mnHelpTopicClick(HelpTopicNewDevelopments); });
    mnOurDealers = action(mnHelp, [this] { mnHelpTopicClick(HelpTopicDealers); });
    mnOurDealers->setVisible(false);
    mnOrderingInformation = action(mnHelp, [this] { mnHelpTopicClick(HelpTopicOrdering); });
    mnTechnicalSupport = action(mnHelp, [this] { mnHelpTopicClick(HelpTopicSupport); });
    mnHelp->addSeparator();
    mnAbout = action(mnHelp, &TfrmMDIParent::mnAboutClick);
}

// Builds the fixed main tool bar and makes the zoom, eyedropper, fragment and area buttons
// checkable tool modes. It pairs other buttons with the menu commands created by CreateMenus and
// connects the handlers of many of those menu commands. It also sets up the clipboard context menu
// of the MDI area, so CreateMenus must have run before this.
void TfrmMDIParent::CreateToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Main"));
    // QMainWindow's saveState and restoreState identify a tool bar by its object name.
    bar->setObjectName(QStringLiteral("MainToolbar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Buttons get an icon looked up by name and empty text, which is filled in with the other
    // texts.
    auto button = [bar](const char* icon) {
        QAction* a = bar->addAction(ToolIcon(icon), QString());
        return a;
    };
    tbOpen = button("tbOpen");
    tbSaveAs = button("tbSaveAs");
    tbPrint = button("tbPrint");
    tbPrintAll = button("tbPrintAll");
    bar->addSeparator();
    tbZoomIn = button("tbZoomIn");
    tbZoom1to1 = button("tbZoom1to1");
    tbZoomOut = button("tbZoomOut");
    tbZoomToFitWindow = button("tbZoomToFitWindow");
    tbAdjustWindowSize = button("tbAdjustWindowSize");
    bar->addSeparator();
    tbEyedropper = button("tbEyedropper");
    tbCutFragment = button("tbCutFragment");
    tbInternalArea = button("tbInternalArea");
    tbExternalArea = button("tbExternalArea");
    tbDeleteAreas = button("tbDeleteAreas");
    bar->addSeparator();
    tbStart = button("tbStart");
    tbRepeat = button("tbRepeat");
    bar->addSeparator();
    tbInformation = button("tbInformation");
    tbTile = button("tbTile");
    tbNextWindow = button("tbNextWindow");
    tbCloseAll = button("tbCloseAll");
    bar->addSeparator();
    // The check box sits on the bar itself, and toggling it stores 1 or 0 in
    // ConfigSettings.CreateNewWindow.
    cmbCreateNewImage = new QCheckBox(bar);
    bar->addWidget(cmbCreateNewImage);
    // Start and Repeat carry captions as well as icons.
    for (QAction* a : {tbStart, tbRepeat})
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // The tool buttons of the bar: pressed while their mode is active.
    const std::pair<QAction*, uint8_t> tools[] = {{tbZoomIn, ToolZoomIn},         {tbZoomOut, ToolZoomOut},
                                                  {tbEyedropper, ToolEyedropper}, {tbCutFragment, ToolCutFragment},
                                                  {tbInternalArea, ToolInternalArea},
                                                  {tbExternalArea, ToolExternalArea}};
    for (const auto& tool : tools) {
        // Plain copies: a lambda may not capture structured bindings everywhere.
        QAction* const toolAction = tool.first;
        const uint8_t toolMode = tool.second;
        toolAction->setCheckable(true);
        connect(toolAction, &QAction::triggered, this, [this, toolAction, toolMode](bool checked) {
            // A checkable action flips its state before triggered is emitted, so false means the
            // already pressed button was clicked again. The button is pressed again and the mode
            // stays unchanged.
            if (!checked) {
                toolAction->setChecked(true); // a tool is left by choosing another
                return;
            }
            // A click on an unpressed tool button switches to its mode; the pairing in tools
            // decides which mode that is.
            SetToolMode(toolMode);
        });
    }

    // Handlers are attached to the menu actions, and each tool-bar counterpart is handed to
    // ForwardCommand together with its menu action.
    ForwardCommand(tbOpen, mnOpen);
    ForwardCommand(tbSaveAs, mnSaveAs);
    ForwardCommand(tbPrint, mnPrintImage);
    ForwardCommand(tbPrintAll, mnPrintAllImages);
    // The same print handler serves both commands: false prints the active image and true prints
    // all images.
    connect(mnPrintImage, &QAction::triggered, this, [this] { mnPrintClick(false); });
    connect(mnPrintAllImages, &QAction::triggered, this, [this] { mnPrintClick(true); });
    ForwardCommand(tbTile, mnTile);
    ForwardCommand(tbCloseAll, mnCloseAll);
    ForwardCommand(tbAdjustWindowSize, mnAdustWindowSize);
    ForwardCommand(tbZoomToFitWindow, mnZoomToFitWindow);
    connect(tbNextWindow, &QAction::triggered, this, &TfrmMDIParent::tbNextWindowClick);
    // Zoom 1:1 exists only on the tool bar and does nothing without an active image window.
    connect(tbZoom1to1, &QAction::triggered, this, [this] {
        if (TfrmMDIChild* child = ActiveImageWindow())
            child->Zoom1to1();
    });
    // The result of CopyImage is discarded, so a failed copy shows nothing here.
    connect(mnCopyImage, &QAction::triggered, this, [this] {
        if (TfrmMDIChild* child = ActiveImageWindow())
            (void)child->CopyImage();
    });
    connect(mnPasteImage, &QAction::triggered, this, &TfrmMDIParent::mnPasteImageClick);
    connect(mnOpen, &QAction::triggered, this, &TfrmMDIParent::mnOpenClick);
    connect(mnSaveAs, &QAction::triggered, this, &TfrmMDIParent::mnSaveAsClick);
    for (int i = 0; i < MaxRecentFiles; ++i)
        connect(mnRecentFile[i], &QAction::triggered, this, [this, i] { mnRecentFileClick(i); });
    // Saving can be requested for a given window through this signal, not only for the active one.
    connect(this, &TfrmMDIParent::SaveImageWindowRequested, this,
            [this](TfrmMDIChild* window) { SaveImageWindowAs(window); });
    connect(mnImageResize, &QAction::triggered, this, &TfrmMDIParent::mnImageResizeClick);
    connect(mnPanorama, &QAction::triggered, this, &TfrmMDIParent::mnPanoramaClick);
    connect(mnConvertToGray, &QAction::triggered, this, &TfrmMDIParent::mnConvertToGrayClick);
    connect(tbStart, &QAction::triggered, this, &TfrmMDIParent::tbStartClick);
    connect(tbRepeat, &QAction::triggered, this, &TfrmMDIParent::btStartLikeLastClick);
    connect(mnResolution, &QAction::triggered, this, &TfrmMDIParent::mnResolutionClick);
    connect(tbInformation, &QAction::triggered, this, &TfrmMDIParent::tbInformationClick);
    // The rotate commands pass 0, 1 and 2 for 90, 180 and 270 degrees.
    connect(mnRotate90, &QAction::triggered, this, [this] { mnRotateClick(0); });
    connect(mnRotate180, &QAction::triggered, this, [this] { mnRotateClick(1); });
    connect(mnRotate270, &QAction::triggered, this, [this] { mnRotateClick(2); });

    // The frame's own context menu: copy and paste.
    popmnClipboard = new QMenu(this);
    popmnCopyImage = popmnClipboard->addAction(QString());
    popmnPasteImage = popmnClipboard->addAction(QString());
    connect(popmnCopyImage, &QAction::triggered, this, [this] { RunPopupCommand(mnCopyImage); });
    connect(popmnPasteImage, &QAction::triggered, this, [this] { RunPopupCommand(mnPasteImage); });
    // With CustomContextMenu, the area emits customContextMenuRequested with the click point in
    // its own coordinates, and mapToGlobal turns that into a screen position for popup.
    Mdi->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Mdi, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // UpdateCommands refreshes the menu commands first, so the popup copies their current
        // enabled state instead of a stale one.
        UpdateCommands();
        popmnCopyImage->setEnabled(mnCopyImage->isEnabled());
        popmnPasteImage->setEnabled(mnPasteImage->isEnabled());
        popmnClipboard->popup(Mdi->mapToGlobal(at));
    });
    // Removes every area of the active image window; with no window it does nothing.
    connect(tbDeleteAreas, &QAction::triggered, this, [this] {
        if (TfrmMDIChild* child = ActiveImageWindow())
            child->DeleteAllAreas();
    });
    connect(cmbCreateNewImage, &QCheckBox::toggled, this,
            [this](bool checked) { ConfigSettings.CreateNewWindow = checked ? 1 : 0; });
}
