// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window: the frame that owns every image window, the menu, the
// upper tool bar, the lower control panel where references and the image
// operation are chosen, and the two-panel status line. Commands are enabled
// in one place, UpdateCommands, which runs after the application's events.

#include "examples/ExampleRecorder.h"
#include "examples/PlaybackEngine.h"
#include "examples/ShowCom.h"
#include "imageio/ImageFiles.h"
#include "imagewin/ImageWindowHost.h"
#include "imagewin/MDIChild.h"
#include "lang/TextId.h"
#include "mainwin/CorrectionBuilder.h"
#include "mainwin/GammaList.h"
#include "mainwin/RepeatSlots.h"
#include "mainwin/Settings.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QCheckBox;
class QDialog;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QRadioButton;
class QTimer;
class QToolButton;
class TDIBImage;
class TIntEdit;
class TProgressForm;
class TRealEdit;
class TfrmMDIChild;
class TPalettePanel;
class TColCorParam;

// Index of the image operation list; 6 is the menu's grayscale conversion.
enum TImageOperation : int {
    OperationCorrectImage = 0,
    OperationCorrectLayer = 1,
    OperationReplaceLayerColor = 2,
    OperationFillLayer = 3,
    OperationTransferLayer = 4,
    OperationFilter = 5,
    OperationConvertToGray = 6,
};

class QPrinter;
namespace platform {
class TEmail;
}
class TScannerWindows;
class TMasterForm;
class TPlayShowDlg;
class TPrintForm;
struct TPrintSettings;

class TfrmMDIParent : public QMainWindow, public TImageWindowHost, public TImageFileHost, public TPlaybackHost {
    Q_OBJECT
public:
    explicit TfrmMDIParent(QWidget* parent = nullptr);
    ~TfrmMDIParent() override;

    // The start-up sequence. False when the language file cannot be loaded:
    // the error has been shown and the program must end.
    [[nodiscard]] bool Initialise();

    // The folder of the program's resources (language files, examples, help).
    static QString ProgramDirectory();
    // Points the program at resources elsewhere (tests run from the build tree).
    static void SetProgramDirectory(const QString& directory);
    // Where files that live beside the program are written when the program
    // folder cannot be written to.
    static QString WritableProgramDirectory();

    // --- state other parts read and change
    TConfigSettings ConfigSettings{};
    TLocalSettings LocalSettings{};
    TGammaValues Gammas;
    QString ImageDirectory;
    QString PaletteFileName;
    QString PaletteDirectory;
    // Where the preset dialogs start; the collection's folder until one is used.
    QString PresetDirectory;
    uint8_t ToolMode = ToolNone;
    // The remembered parameter sets of the last run of each image operation;
    // empty until that operation has run.
    TRepeatSlots RepeatSlots;
    bool Busy = false;
    bool RepeatRun = false;

    // --- processing
    // Start: the cut-fragment tool crops, anything else runs the chosen operation.
    void tbStartClick();
    // Repeat: the chosen operation with what its last run computed.
    void btStartLikeLastClick();
    // Runs operation 0 to 6 on the active image window; true when an image was
    // produced (in a new window or in place).
    bool RunImageOperation(int operation);
    // Crops the active window's image to its cut rectangle.
    void CutFragment();
    void mnConvertToGrayClick() { (void)RunImageOperation(OperationConvertToGray); }
    // The gamma edit and the working parameters together.
    void SetGamma(long double value);
    // Who answers the questions of a correction; the message boxes unless a
    // test puts its own answers in place.
    TCorrectionQuestions* Questions = nullptr;

    void SetToolMode(uint8_t mode);
    void UpdateCommands();
    QString NewUntitledName();
    TfrmMDIChild* CreateImageWindow(std::unique_ptr<TDIBImage> image, const QString& name) override;
    TfrmMDIChild* CreateImageWindow(std::unique_ptr<TDIBImage> image);
    void AddRecentFile(const QString& fileName);
    const QStringList& RecentFiles() const { return RecentFileNames; }

    void mnPasteImageClick();
    void mnRotateClick(uint8_t mode);

    // --- examples
    // The example the player, the recorder and playback share.
    TShowList Example;
    TPlaybackEngine* Playback = nullptr;
    TPlayShowDlg* PlayShowDlg = nullptr;
    TExampleRecorder* Recorder = nullptr;
    // The recorder's window ("&Make Example..."), made when first asked for.
    TMasterForm* MasterForm = nullptr;
    // The folder of the built-in examples.
    static QString ImagesFolder();
    // Where examples are written: the folder of the built-in ones, or the
    // user's own when the program's folder cannot be written to.
    static QString WritableImagesFolder();
    // Recording on, or suspended while the example is edited.
    bool RecordingOrPaused() const { return Recorder && (Recorder->Recording || Recorder->Paused); }
    // "&Make Example...": shows the recorder's window beside the lower panel.
    void mnShowMakerClick();
    void mnTranslateExampleClick();
    // The recorder's notifications.
    void StartRecording(bool continuing);
    void PauseRecording(bool pause);
    void StopRecording();
    // Asks for the image to open; empty when the user cancels. Tests replace it.
    std::function<QString()> AskOpenImageFileName;
    // "&Examples" item n (1 to 15) and Yes in the Techniques dialog.
    void PlayExample(int number);
    // The recorded working state: the working parameters, the colour
    // collection and the gamma list, as recording finds them.
    std::vector<uint8_t> ExampleStateBlock() const;
    // Takes over a recorded working state; a part that cannot be read falls
    // back as at a first start.
    void ApplyExampleStateBlock(const std::vector<uint8_t>& block);

    // TPlaybackHost
    QWidget* PlaybackWindow() override { return this; }
    bool PlaybackBusy() const override { return Busy; }
    int& PlaybackSpeed() override { return LocalSettings.PlaybackSpeed; }
    int HorizontalReference() const override;
    int VerticalReference() const override;
    QWidget* ExampleControl(int controlId) const override;
    QList<TfrmMDIChild*> PlaybackImageWindows() const override { return ImageWindows(); }
    TfrmMDIChild* PlaybackActiveImageWindow() const override { return ActiveImageWindow(); }
    QMdiArea* PlaybackMdiArea() const override { return Mdi; }
    bool PlaybackOpenImageFile(const QString& fileName) override;
    void PreparePlayback(const TShowList& example) override;
    void CloseImageWindowsWithoutAsking() override;
    void SetPlaybackCaption(const QString& exampleName) override;
    void RestoreCaption() override;
    void PlaybackEnded(bool aborted, int lastCommand) override;
    void mnImageResizeClick();
    // Hands the active image's saved file to the desktop's mail program.
    void mnSendToClick();
    platform::TEmail* Email = nullptr;
    // Scanner pages, each into a new window; and the choice of scanner.
    void mnAcquireClick();
    void mnSelectSourceClick();
    // Prints the active image, or all images, on one page.
    void mnPrintClick(bool all);
    // The printer the print commands use; set up once and kept for the run.
    QPrinter& PrinterDevice();
    // Where the memory of printed sheets is kept.
    static QString PageMemoryFile();
    // The print dialog's settings as stored, and back.
    TPrintSettings StoredPrintSettings() const;
    void StorePrintSettings(const TPrintSettings& settings);
    // Runs the print dialog; true for "Start". Tests replace it.
    std::function<bool(TPrintForm&)> RunPrintForm;
    // Asks for the PDF file a page without a printer goes to; empty when
    // the user cancels. Tests replace it.
    std::function<QString()> AskPdfFileName;
    // Joins the images of all image windows in the panorama window.
    void mnPanoramaClick();
    void mnResolutionClick();
    void tbInformationClick();
    // Puts the result of a size-changing command where the settings say:
    // a new untitled window, or the active window under a new untitled name.
    void PlaceGeometryResult(TfrmMDIChild* source, std::unique_ptr<TDIBImage> result, int operation);

    TfrmMDIChild* ActiveImageWindow() const;
    QList<TfrmMDIChild*> ImageWindows() const;

    void ShowProgress(const QString& caption, bool cancelAllowed) override;
    bool ProgressStep(float fraction) override;
    void HideProgress() override;

    // --- the image files' host
    TLocalSettings& ImageFileSettings() override { return LocalSettings; }
    void SetImageDirectory(const QString& directory) override { ImageDirectory = directory; }
    QWidget* DialogParent() override { return this; }

    void mnOpenClick();
    // Opens each file in its own image window, as the Open command does:
    // files named on the command line and files dropped on the window.
    void OpenImageFiles(const QStringList& fileNames);
    void mnSaveAsClick();
    void mnRecentFileClick(int index);
    // Shows the save dialog for the window and saves it (Save as, and an
    // image window that asks to be saved before it closes).
    bool SaveImageWindowAs(TfrmMDIChild* window);
    TProgressForm* ProgressWindow() const { return Progress.get(); }

    // Counters of new image windows, for the cascade and untitled names.
    int UntitledCounter() const { return Untitled; }
    int CascadeCounter() const { return Cascade; }

    // Tests start the window without the modal Techniques dialog.
    bool ShowTechniquesAtStart = true;

    // True once start-up is complete; handlers that run during it do not act.
    bool Created() const { return CreatedFlag; }

    // --- the image window's host
    QObject* MessageTarget() override { return this; }
    TColorRef CurrentCollectionColor() const override;
    bool PromptToSaveImages() const override { return ConfigSettings.PromptToSave != 0; }
    bool AdjustWindowSizeOnZoom() const override { return ConfigSettings.AdjustWindowSize != 0; }
    bool RecordingExample() const override { return Recorder && Recorder->Recording; }
    void NotifyRecorder(int) override { Recorder->PopupCommand(); }
    QSize ClientAreaSize() const override;
    QMdiArea* MdiArea() override { return Mdi; }
    THistoryBudget& HistoryBudget() override;

    // --- undo, redo, before and after, the layer preview (EditCommands.cpp)
    // What a step of the history did, besides the image operations 0 to 6.
    enum TStepOperation { StepCrop = 100, StepRotate, StepResize, StepResolution };
    // The operation's name in the Undo and Redo items.
    QString StepName(int operation) const;
    void mnUndoClick();
    void mnRedoClick();
    // The before picture of the active window while the button or key is held.
    void ShowBefore(bool show);
    // Computes the layer preview of the active window anew, or removes it when
    // the preview is off or the chosen operation has no layer.
    void UpdateLayerPreview();
    // A window made by an operation shows its source, as it was, as "before".
    void KeepOrigin(TfrmMDIChild& window, const TDIBImage& source);
    QMenu* mmnEdit = nullptr;
    QAction *mnUndo = nullptr, *mnRedo = nullptr, *mnCompareBeforeAfter = nullptr, *mnLayerPreview = nullptr;
    QAction *tbUndo = nullptr, *tbRedo = nullptr, *tbBefore = nullptr, *tbLayerPreview = nullptr;

    // --- commands and controls, named as the program's texts name them
    QAction *mnOpen, *mnSaveAs, *mnAcquire, *mnSelectSource, *mnCopyImage, *mnPasteImage, *mnOpenPalette,
        *mnSavePaletteAs, *mnPrintImage, *mnPrintAllImages, *mnSendTo, *mnExit;
    std::array<QAction*, 7> mnRecentFile{};
    QAction* mnSeparatorRecentFiles;
    QMenu *mmnFile, *mnClipboard, *mmnImage, *mnRotate, *mmnWindows, *mnExamples, *mnHelp;
    QAction *mmnImageAction, *mmnWindowsAction;
    QAction *mnImageResize, *mnResolution, *mnRotate90, *mnRotate180, *mnRotate270, *mnConvertToGray,
        *mnPanorama;
    QAction* mmnOptions;
    QAction *mnTile, *mnCascade, *mnCloseAll, *mnAdustWindowSize, *mnZoomToFitWindow, *mnWindowListSeparator;
    std::array<QAction*, 15> mnExample{};
    QAction *mnShowPlayer, *mnShowMaker, *mnTranslateExample;
    QMenu* popmnClipboard;
    QAction *popmnCopyImage, *popmnPasteImage;
    QAction *mnContents, *mnYourfirststep, *mnNewDevelopments, *mnOurDealers, *mnOrderingInformation,
        *mnTechnicalSupport, *mnAbout;

    QAction *tbOpen, *tbSaveAs, *tbPrint, *tbPrintAll, *tbZoomIn, *tbZoom1to1, *tbZoomOut, *tbEyedropper,
        *tbAdjustWindowSize, *tbCutFragment, *tbInternalArea, *tbExternalArea, *tbDeleteAreas, *tbStart,
        *tbNextWindow, *tbCloseAll, *tbInformation, *tbTile, *tbRepeat, *tbZoomToFitWindow;
    QCheckBox* cmbCreateNewImage;

    QToolButton *btWhite, *btBlack, *btGray, *btSelectRegions, *btFromImage, *btParameters;
    QLabel* lbImageOperation;
    QComboBox* cmbImageOperation;
    QCheckBox* chbAuto;
    QGroupBox *grbImage, *grbLayer, *FilterPanel, *ColCorParamPanel;
    QRadioButton *rbtColor, *rbtColorBrightness;
    TIntEdit *edtLayerRange, *edtFilterRange, *edtFilterPasses;
    TRealEdit* edtGamma;
    QLabel *StatusPixel, *StatusTool;
    QFrame* panelGammas;
    QListWidget* lstGammas;
    QLabel* lbGammas;
    QPushButton *btAddGamma, *btDeleteGamma, *btCloseGammaList;
    QFrame* BottomPanel;
    TPalettePanel* cmpPalette;
    // The correction parameters window, kept above this one.
    TColCorParam* ColCorParam = nullptr;
    QLabel *lbRGB, *lbComment;
    QMenu* popmnCollection;
    QAction *mnAddCollection, *mnEditCollection, *mnDeleteCollection;

    // The colour collection: files, entries and the chosen colour.
    void OpenCollectionFile(const QString& fileName);
    bool SaveCollectionFile(const QString& fileName);
    void AddCollectionColour(uint8_t red, uint8_t green, uint8_t blue, const QString& comment);
    void mnOpenPaletteClick();
    // False when the user cancelled or the file could not be written.
    bool mnSavePaletteAsClick();
    // Offers or performs the save of the collection that closing or opening
    // another collection needs; false when changes would be lost.
    bool SaveCollectionBeforeLeaving();
    void mnAddCollectionClick();
    void mnEditCollectionClick();
    void cmpPaletteColorChanged();
    void FromImageClick();
    // Asks for a colour dialog's answer; tests replace it.
    std::function<bool(class TfrmColor&)> RunColorDialog;
    // Asks for a collection file name; empty when the user cancels. Tests replace it.
    std::function<QString(bool save)> AskCollectionFileName;

    // Presets: the working parameters, the collection and the last "Correct
    // image" correction in one file, for the program and the command line.
    QAction *mnLoadPreset = nullptr, *mnSavePresetAs = nullptr;
    // Failures are reported; true when the preset was taken or written.
    bool OpenPresetFile(const QString& fileName);
    bool WritePresetFile(const QString& fileName);
    void mnLoadPresetClick();
    void mnSavePresetAsClick();
    // Asks for a preset file name; empty when the user cancels. Tests replace it.
    std::function<QString(bool save)> AskPresetFileName;

    // The gamma list: shown above the lower panel by a click on the gamma edit.
    void edtGammaClickEdit();
    void lstGammasClick();
    void lstGammasDblClick();
    void btAddGammaClick();
    void btDeleteGammaClick();
    // The values of the list, as stored between runs.
    TGammaValues GammaListValues() const;

    // The inside rectangle of a window moved and shrunk so that the whole
    // window, title bar included, lies within the available screen area.
    static QRect FitOnScreen(const QRect& wanted, const QRect& available, int titleBarHeight);
    // The width a window needs to show its whole title in the title bar.
    static int WidthForTitle(const QString& title, const QFont& font);
    // Widens a dialog, as far as the screen allows, to show its whole title.
    static void WidenToTitle(QDialog& dialog);

signals:
    // A colour taken from an image window (0x49A), for the colour collection.
    void ColorTaken(TColorRef color);
    // An image window asks to be saved before it closes (0x49C).
    void SaveImageWindowRequested(TfrmMDIChild* window);
    // Yes in the Techniques dialog: play the example with that number.
    void PlayExampleRequested(int example);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenus();
    void CreateToolBar();
    void CreateBottomPanel();
    void CreateStatusLine();
    void CreateGammaList();
    void CreateCollectionPanel(QHBoxLayout* row);
    void ShowCollectionError();
    void TranslateControls();
    void ApplyWorkingParameters();
    // The working parameters' controls, without the collection file.
    void ApplyConfigToControls();
    void CreateExampleCommands();
    // The Edit menu after the Image menu, its tool buttons after the window
    // buttons, and the split view and preview in the Window menu.
    void CreateEditCommands();
    void CreatePresetCommands();
    void TranslateEditCommands();
    void UpdateEditCommands();
    // Ties a new image window's history to the commands.
    void ConnectEditCommands(TfrmMDIChild* window);
    // The B key held over the image windows.
    bool HandleBeforeKey(QEvent* event);
    QTimer* LayerPreviewTimer = nullptr;
    // What the layer preview shown was computed from.
    std::vector<int64_t> PreviewKey;
    void CreateRecordingCommands();
    void CreateMailCommands();
    void CreateScannerCommands();
    void ReleaseScannerWindows();
    // Tells the recorder of the action's command before its handlers run;
    // call before connecting them.
    void TrackMenuCommand(QAction* action);
    // A tool button that runs a menu command: the recorder has its click
    // already and does not take the menu command for one of its own.
    void ForwardCommand(QAction* button, QAction* command);
    // A command of the window's own popup menu: the recorder hears of it, and
    // the menu command it runs is not recorded again.
    void RunPopupCommand(QAction* command);
    void RebuildRecentFileMenu();
    void DeferredStart();

    void cmbImageOperationChange(int index);
    void ReleaseToolBarTools();
    void ReleaseReferenceButtons();
    void PressReferenceButton(QToolButton* button, uint8_t mode);
    void ReportPixel(int x, int y, int b, int g, int r);

    void mnCloseAllClick();
    void tbNextWindowClick();
    void mnHelpTopicClick(int topic);
    void mnAboutClick();
    void mmnOptionsClick();

    TWindowPlacement CurrentPlacement() const;
    void RestorePlacement(const TWindowPlacement& placement);
    void ScheduleCommandUpdate();
    void ResetWindowCounters();
    TfrmMDIChild* AddImageWindow(std::unique_ptr<TDIBImage> image, const QString& name);

    // The steps of RunImageOperation; each leaves the result in target.
    struct TOperationRun;
    bool RunCorrectImage(TOperationRun& run);
    bool RunCorrectLayer(TOperationRun& run);
    bool RunLayerColor(TOperationRun& run, int operation);
    bool RunFilter(TOperationRun& run);
    bool RunConvertToGray(TOperationRun& run);
    [[nodiscard]] bool PrepareTarget(TOperationRun& run);
    // Builds the correction of the run's image into slot; false (after any
    // error box) when it is abandoned or memory is short.
    [[nodiscard]] bool BuildCorrection(TOperationRun& run, TRepeatSlot& slot, bool useMask, bool automatic);
    // The areas' mask of the run's image thinned to the layer of ranges;
    // false after the error box when memory is short.
    [[nodiscard]] bool SelectLayerMask(TOperationRun& run, const std::vector<TLayerRange>& ranges,
                                       TMatrix& mask);
    // PrepareTarget, then kernel (an engine call writing run.Target) under the
    // progress window with the caption; false when either fails or is cancelled.
    bool WriteTarget(TOperationRun& run, const TTextId& caption,
                     const std::function<bool(const TProgressCallback&)>& kernel);
    [[nodiscard]] bool LayerRangesOf(TfrmMDIChild& window, std::vector<TLayerRange>& ranges, bool filter);
    TProgressCallback EngineProgress();
    std::unique_ptr<TCorrectionQuestions> DialogQuestions;

    QMdiArea* Mdi;
    std::unique_ptr<QPrinter> Printer;
    // Not a child of this window: disabling the main window during an
    // operation must leave Cancel usable.
    std::unique_ptr<TProgressForm> Progress;
    // The scanner layer's windows, while they are the ones it shows.
    std::unique_ptr<TScannerWindows> ScannerWindows;
    QStringList RecentFileNames;
    int Untitled = 0;
    int Cascade = 0;
    int NextWindowId = 0;
    bool CreatedFlag = false;
    bool CommandUpdatePending = false;
    bool LowColorDisplay = false;
    int ScreenPixelsPerInchX = 96;
    int ScreenPixelsPerInchY = 96;
};
