// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every text position the program reads from the language table, by section.
// This is the one place where the numbers live: forms and messages name a
// constant from here instead of writing a section and a position of their own,
// and the language file test checks every shipped file against this list.
//
// Positions are what the files are matched by, so a section's Count covers the
// positions nobody reads as well: they stay in the files to keep the later
// positions in their places. Placeholders lists the "%s" and "%d" that the
// caller formats into a text, in order.

#include "lang/TextId.h"

#include <span>

// One section of the language file, with the number of entries every shipped
// file holds in it.
struct TTextSection {
    const char* Name;
    int Count;
};

// A result code of some subsystem and the text that reports it.
struct TCodeText {
    int Code;
    TTextId Text;
};

namespace text {

// Messages, box captions and the words many dialogs share.
namespace common {
inline constexpr char SectionName[] = "Common";
inline constexpr TTextSection Section{SectionName, 91};

inline constexpr TTextId NewUntitledName{SectionName, 0, "%d"};
inline constexpr TTextId AskSaveCollection{SectionName, 1, ""};
// Second status panel, by mouse tool.
inline constexpr TTextId StatusZoomIn{SectionName, 2, ""};
inline constexpr TTextId StatusZoomOut{SectionName, 3, ""};
inline constexpr TTextId StatusRegion{SectionName, 4, ""}; // reference and layer regions
inline constexpr TTextId StatusTakeColor{SectionName, 5, ""};
inline constexpr TTextId StatusArea{SectionName, 6, ""}; // internal and external areas
inline constexpr TTextId StatusFragment{SectionName, 7, ""};
// Processing driver.
inline constexpr TTextId InfoAreasNotUsed{SectionName, 8, ""};
inline constexpr TTextId AskBlackNearWhite{SectionName, 9, ""};
inline constexpr TTextId AskRegionColorMoved{SectionName, 10, ""};
inline constexpr TTextId WarnNoRegions{SectionName, 11, ""};
inline constexpr TTextId ProgressProcessImage{SectionName, 12, ""};
inline constexpr TTextId ProgressCorrectLayer{SectionName, 13, ""};
inline constexpr TTextId ProgressReplaceLayerColor{SectionName, 14, ""};
inline constexpr TTextId ProgressFillLayer{SectionName, 15, ""};
inline constexpr TTextId ProgressTransferLayer{SectionName, 16, ""};
inline constexpr TTextId ProgressSelectFilterColors{SectionName, 17, ""};
inline constexpr TTextId WarnNoFragment{SectionName, 18, ""};
inline constexpr TTextId ProgressCutFragment{SectionName, 19, ""};
inline constexpr TTextId ProgressConvertToGray{SectionName, 20, ""};
inline constexpr TTextId ProgressRotate{SectionName, 21, ""};
inline constexpr TTextId ProgressResize{SectionName, 22, ""};
// Colour collection files.
inline constexpr TTextId ErrorCollectionRead{SectionName, 24, ""};
inline constexpr TTextId ErrorCollectionWrite{SectionName, 25, ""};
inline constexpr TTextId ErrorNotCollection{SectionName, 38, ""};
inline constexpr TTextId ErrorCollectionVersion{SectionName, 39, ""};
// Files and message box captions.
inline constexpr TTextId ErrorLoadExample{SectionName, 31, "%s"};  // full path
inline constexpr TTextId ErrorFileNotFound{SectionName, 33, "%s"}; // full path
inline constexpr TTextId CaptionError{SectionName, 35, ""};
inline constexpr TTextId CaptionInformation{SectionName, 36, ""};
inline constexpr TTextId CaptionWarning{SectionName, 37, ""};
// Examples. The caption suffix is appended to the main window's caption as it
// stands, so the text brings its own leading separator.
inline constexpr TTextId PlaybackCaption{SectionName, 40, "%s"}; // bare file name
inline constexpr TTextId ErrorNotExample{SectionName, 41, "%s"};
inline constexpr TTextId ErrorExampleVersion{SectionName, 42, "%s"};
inline constexpr TTextId ErrorExampleDamaged{SectionName, 43, "%s"};
inline constexpr TTextId ErrorSaveExample{SectionName, 44, "%s"};
inline constexpr TTextId AskSaveExample{SectionName, 45, ""};
inline constexpr TTextId WarnCloseImagesToRecord{SectionName, 47, ""};
inline constexpr TTextId WarnExampleMissing{SectionName, 48, "%s%s"}; // bare file name, folder
inline constexpr TTextId AskCloseImagesForExample{SectionName, 49, ""};
inline constexpr TTextId AskRestoreWindowState{SectionName, 50, ""};
inline constexpr TTextId WarnLowColorDisplay{SectionName, 51, ""};
// E-mail.
inline constexpr TTextId InfoNoMail{SectionName, 52, ""};
inline constexpr TTextId ErrorSendMail{SectionName, 53, ""};
inline constexpr TTextId InfoSaveBeforeSending{SectionName, 78, ""};
inline constexpr TTextId InfoExampleEnded{SectionName, 54, ""};
// Image commands.
inline constexpr TTextId ErrorClipboard{SectionName, 55, ""};
inline constexpr TTextId ErrorNoScanner{SectionName, 56, ""};
inline constexpr TTextId ErrorNoMemory{SectionName, 57, ""};
inline constexpr TTextId ErrorNot24Bit{SectionName, 58, ""};
inline constexpr TTextId ProgressOpening{SectionName, 59, "%s"}; // file name without path
inline constexpr TTextId ErrorSaveSettings{SectionName, 60, ""};
inline constexpr TTextId ProgressSaving{SectionName, 61, "%s"}; // file name without path
// Button captions and the words of the size, resolution and print dialogs.
inline constexpr TTextId Help{SectionName, 63, ""};
inline constexpr TTextId Cancel{SectionName, 64, ""};
inline constexpr TTextId Yes{SectionName, 65, ""};
inline constexpr TTextId No{SectionName, 66, ""};
inline constexpr TTextId Next{SectionName, 67, ""};
inline constexpr TTextId Start{SectionName, 68, ""};
inline constexpr TTextId Width{SectionName, 69, ""};
inline constexpr TTextId Height{SectionName, 70, ""};
inline constexpr TTextId Resolution{SectionName, 71, ""};
inline constexpr TTextId UnitPixels{SectionName, 72, ""};
inline constexpr TTextId UnitInches{SectionName, 73, ""}; // also the print dialog's inch button
inline constexpr TTextId UnitCentimeters{SectionName, 74, ""};
inline constexpr TTextId UnitMillimeters{SectionName, 75, ""};
inline constexpr TTextId WordPixels{SectionName, 76, ""}; // after a pixel count
inline constexpr TTextId WordBits{SectionName, 77, ""};   // after a bit count
// Playback break dialog: both arguments are line breaks.
inline constexpr TTextId AskBreakExample{SectionName, 80, "%s%s"};
inline constexpr TTextId Break{SectionName, 81, ""};
inline constexpr TTextId Continue{SectionName, 82, ""};
// The help window's buttons; its title while a page names none is Help.
inline constexpr TTextId HelpContents{SectionName, 83, ""};
inline constexpr TTextId HelpBack{SectionName, 84, ""};
inline constexpr TTextId HelpForward{SectionName, 85, ""};
// Opening a picture that is not 24-bit colour: the file name without path and
// what the picture has. The entry holds the question, then after '|' each
// description in the order of TConvertReason: gray levels, black and white,
// a palette, 16 bits per channel, alpha.
inline constexpr TTextId AskConvertTo24Bit{SectionName, 86, "%s%s"};
// Loading and saving a preset file.
inline constexpr TTextId ErrorNotPreset{SectionName, 87, ""};
inline constexpr TTextId ErrorPresetVersion{SectionName, 88, ""};
inline constexpr TTextId ErrorPresetRead{SectionName, 89, ""};
inline constexpr TTextId ErrorPresetWrite{SectionName, 90, ""};

// ErrorCode of a colour collection after a failed load or save.
inline constexpr TCodeText CollectionErrorTexts[] = {
    {1, ErrorNotCollection},
    {2, ErrorCollectionVersion},
    {3, ErrorCollectionRead},
    {4, ErrorCollectionWrite},
};
} // namespace common

// Main window menu captions; the collection panel's menu is in bottom_toolbar.
namespace main_menu {
inline constexpr char SectionName[] = "Main Menu";
inline constexpr TTextSection Section{SectionName, 67};

inline constexpr TTextId File{SectionName, 0, ""};
inline constexpr TTextId Open{SectionName, 1, ""};
inline constexpr TTextId SaveAs{SectionName, 2, ""};
inline constexpr TTextId Acquire{SectionName, 3, ""};
inline constexpr TTextId SelectSource{SectionName, 4, ""};
inline constexpr TTextId Clipboard{SectionName, 5, ""};
inline constexpr TTextId CopyImage{SectionName, 6, ""};  // also the main window's context menu
inline constexpr TTextId PasteImage{SectionName, 7, ""}; // also the main window's context menu
inline constexpr TTextId OpenCollection{SectionName, 8, ""};
inline constexpr TTextId SaveCollectionAs{SectionName, 9, ""};
inline constexpr TTextId PrintImage{SectionName, 10, ""};
inline constexpr TTextId PrintAllImages{SectionName, 11, ""};
inline constexpr TTextId Exit{SectionName, 12, ""};
inline constexpr TTextId Image{SectionName, 13, ""};
inline constexpr TTextId Resize{SectionName, 14, ""};
inline constexpr TTextId Resolution{SectionName, 15, ""};
inline constexpr TTextId Rotate{SectionName, 16, ""};
inline constexpr TTextId ConvertToGray{SectionName, 17, ""};
inline constexpr TTextId Panorama{SectionName, 18, ""};
inline constexpr TTextId Options{SectionName, 19, ""};
inline constexpr TTextId Windows{SectionName, 20, ""};
inline constexpr TTextId Tile{SectionName, 21, ""};
inline constexpr TTextId Cascade{SectionName, 22, ""};
inline constexpr TTextId CloseAll{SectionName, 23, ""};
inline constexpr TTextId AdjustWindowSize{SectionName, 24, ""};
inline constexpr TTextId ZoomToFitWindow{SectionName, 25, ""};
inline constexpr TTextId Examples{SectionName, 26, ""};
// The built-in examples: item n of the Examples menu is ExampleItems[n - 1].
inline constexpr TTextId ExampleItems[15] = {
    {SectionName, 27, ""}, {SectionName, 28, ""}, {SectionName, 29, ""}, {SectionName, 30, ""},
    {SectionName, 31, ""}, {SectionName, 32, ""}, {SectionName, 33, ""}, {SectionName, 34, ""},
    {SectionName, 35, ""}, {SectionName, 36, ""}, {SectionName, 37, ""}, {SectionName, 38, ""},
    {SectionName, 39, ""}, {SectionName, 40, ""}, {SectionName, 41, ""},
};
inline constexpr TTextId PlayExample{SectionName, 42, ""};
inline constexpr TTextId MakeExample{SectionName, 43, ""};
inline constexpr TTextId Help{SectionName, 44, ""};
inline constexpr TTextId YourFirstStep{SectionName, 45, ""};
inline constexpr TTextId Contents{SectionName, 46, ""};
inline constexpr TTextId NewDevelopments{SectionName, 47, ""};
inline constexpr TTextId OurDealers{SectionName, 48, ""};
inline constexpr TTextId OrderingInformation{SectionName, 49, ""};
inline constexpr TTextId TechnicalSupport{SectionName, 50, ""};
inline constexpr TTextId About{SectionName, 52, ""};
inline constexpr TTextId SendTo{SectionName, 53, ""};
inline constexpr TTextId TranslateExample{SectionName, 54, ""};
inline constexpr TTextId RotateClockwise{SectionName, 55, ""};
inline constexpr TTextId RotateHalfTurn{SectionName, 56, ""};
inline constexpr TTextId RotateCounterClockwise{SectionName, 57, ""};
inline constexpr TTextId Edit{SectionName, 58, ""};
// "%s" is the name of the operation the step undoes or redoes.
inline constexpr TTextId Undo{SectionName, 59, "%s"};
inline constexpr TTextId Redo{SectionName, 60, "%s"};
inline constexpr TTextId UndoNone{SectionName, 61, ""};
inline constexpr TTextId RedoNone{SectionName, 62, ""};
inline constexpr TTextId CompareBeforeAfter{SectionName, 63, ""};
inline constexpr TTextId LayerPreview{SectionName, 64, ""};
inline constexpr TTextId LoadPreset{SectionName, 65, ""};
inline constexpr TTextId SavePresetAs{SectionName, 66, ""};
} // namespace main_menu

// Tool bar hints, unless the name says caption.
namespace main_toolbar {
inline constexpr char SectionName[] = "Main Toolbar";
inline constexpr TTextSection Section{SectionName, 28};

inline constexpr TTextId Open{SectionName, 0, ""};
inline constexpr TTextId SaveAs{SectionName, 1, ""};
inline constexpr TTextId Print{SectionName, 2, ""};
inline constexpr TTextId PrintAll{SectionName, 3, ""};
inline constexpr TTextId ZoomIn{SectionName, 4, ""};
inline constexpr TTextId Zoom1to1{SectionName, 5, ""};
inline constexpr TTextId ZoomOut{SectionName, 6, ""};
inline constexpr TTextId Eyedropper{SectionName, 7, ""};
inline constexpr TTextId AdjustWindowSize{SectionName, 8, ""};
inline constexpr TTextId CutFragment{SectionName, 9, ""};
inline constexpr TTextId InternalArea{SectionName, 10, ""};
inline constexpr TTextId ExternalArea{SectionName, 11, ""};
inline constexpr TTextId DeleteAreas{SectionName, 12, ""};
inline constexpr TTextId Start{SectionName, 13, ""};
inline constexpr TTextId StartCaption{SectionName, 14, ""};
inline constexpr TTextId NextWindow{SectionName, 15, ""};
inline constexpr TTextId CloseAll{SectionName, 16, ""};
inline constexpr TTextId Information{SectionName, 17, ""};
inline constexpr TTextId Tile{SectionName, 18, ""};
inline constexpr TTextId Repeat{SectionName, 20, ""};
inline constexpr TTextId RepeatCaption{SectionName, 21, ""};
inline constexpr TTextId ZoomToFitWindow{SectionName, 22, ""};
inline constexpr TTextId CreateNewImageCaption{SectionName, 23, ""};
inline constexpr TTextId Undo{SectionName, 24, ""};
inline constexpr TTextId Redo{SectionName, 25, ""};
inline constexpr TTextId Before{SectionName, 26, ""};
inline constexpr TTextId LayerPreview{SectionName, 27, ""};
} // namespace main_toolbar

// The lower panel: references, operation list, groups, collection and gammas.
namespace bottom_toolbar {
inline constexpr char SectionName[] = "Bottom Toolbar";
inline constexpr TTextSection Section{SectionName, 34};

inline constexpr TTextId BlackHint{SectionName, 0, ""};
inline constexpr TTextId WhiteHint{SectionName, 1, ""};
inline constexpr TTextId GrayHint{SectionName, 2, ""};
inline constexpr TTextId ImageOperationCaption{SectionName, 3, ""};
// The items of the operation list, in the order of the stored operation index.
inline constexpr TTextId OperationItems[6] = {
    {SectionName, 4, ""}, {SectionName, 5, ""}, {SectionName, 6, ""},
    {SectionName, 7, ""}, {SectionName, 8, ""}, {SectionName, 9, ""},
};
inline constexpr TTextId SelectRegionsCaption{SectionName, 10, ""};
inline constexpr TTextId FromImageHint{SectionName, 11, ""};
inline constexpr TTextId FilterRangeCaption{SectionName, 12, ""};        // grbLayerRange, the filter's range
inline constexpr TTextId FilterPassesCaption{SectionName, 13, ""};       // grbLayerPasses
inline constexpr TTextId LayerRangeCaption{SectionName, 14, ""};         // grbLayer
inline constexpr TTextId FromReferenceColorCaption{SectionName, 15, ""}; // grbImage
inline constexpr TTextId ColorCaption{SectionName, 16, ""};
inline constexpr TTextId ColorBrightnessCaption{SectionName, 17, ""};
inline constexpr TTextId CollectionScrollHint{SectionName, 18, ""};
inline constexpr TTextId CollectionMoveHint{SectionName, 19, ""};
inline constexpr TTextId ParametersHint{SectionName, 20, ""};
inline constexpr TTextId GammaCaption{SectionName, 21, ""};
inline constexpr TTextId AutoHint{SectionName, 22, ""};
inline constexpr TTextId AutoCaption{SectionName, 23, ""};
inline constexpr TTextId AddColor{SectionName, 24, ""};
inline constexpr TTextId EditColor{SectionName, 25, ""};
inline constexpr TTextId DeleteColor{SectionName, 26, ""};
inline constexpr TTextId GammasHint{SectionName, 27, ""};
inline constexpr TTextId GammasCaption{SectionName, 28, ""};
inline constexpr TTextId AddGammaCaption{SectionName, 29, ""};
inline constexpr TTextId AddGammaHint{SectionName, 30, ""};
inline constexpr TTextId DeleteGammaCaption{SectionName, 31, ""};
inline constexpr TTextId DeleteGammaHint{SectionName, 32, ""};
inline constexpr TTextId CollectionEmpty{SectionName, 33, ""}; // shown on the empty collection strip
} // namespace bottom_toolbar

// File dialog filters and titles. The filters keep their patterns in every
// language, since the stored filter index counts their entries.
namespace main_dialogs {
inline constexpr char SectionName[] = "Main Dialogs";
inline constexpr TTextSection Section{SectionName, 7};

inline constexpr TTextId ImageFilter{SectionName, 0, ""};
inline constexpr TTextId CollectionFilter{SectionName, 1, ""};
inline constexpr TTextId OpenCollectionTitle{SectionName, 2, ""};
inline constexpr TTextId SaveCollectionTitle{SectionName, 3, ""};
inline constexpr TTextId PresetFilter{SectionName, 4, ""};
inline constexpr TTextId LoadPresetTitle{SectionName, 5, ""};
inline constexpr TTextId SavePresetTitle{SectionName, 6, ""};
} // namespace main_dialogs

namespace options {
inline constexpr char SectionName[] = "Options";
inline constexpr TTextSection Section{SectionName, 13};

inline constexpr TTextId Caption{SectionName, 0, ""};
inline constexpr TTextId PromptToSave{SectionName, 1, ""};
inline constexpr TTextId SaveCollection{SectionName, 2, ""};
inline constexpr TTextId AdjustSize{SectionName, 3, ""};
inline constexpr TTextId DisplayTips{SectionName, 4, ""};
inline constexpr TTextId ProgressDelay{SectionName, 5, ""};
inline constexpr TTextId LanguageGroup{SectionName, 6, ""};
inline constexpr TTextId LanguageFile{SectionName, 7, ""};
inline constexpr TTextId LanguageNote{SectionName, 8, ""};
inline constexpr TTextId LanguageWarning{SectionName, 9, ""};
inline constexpr TTextId DisplayJPEGOptions{SectionName, 10, ""};
inline constexpr TTextId DisplayTIFFOptions{SectionName, 11, ""};
inline constexpr TTextId DisplayPNGOptions{SectionName, 12, ""};
} // namespace options

// Technique n (1 to 15) shows Heading + " " + n, then Bodies[n - 1], two line
// breaks and Question formatted with n.
namespace techniques {
inline constexpr char SectionName[] = "Techniques Dialog";
inline constexpr TTextSection Section{SectionName, 20};

inline constexpr TTextId Heading{SectionName, 0, ""};
inline constexpr TTextId Question{SectionName, 1, "%d"};
inline constexpr TTextId Bodies[15] = {
    {SectionName, 2, ""},  {SectionName, 3, ""},  {SectionName, 4, ""},  {SectionName, 5, ""},
    {SectionName, 6, ""},  {SectionName, 7, ""},  {SectionName, 8, ""},  {SectionName, 9, ""},
    {SectionName, 10, ""}, {SectionName, 11, ""}, {SectionName, 12, ""}, {SectionName, 13, ""},
    {SectionName, 14, ""}, {SectionName, 15, ""}, {SectionName, 16, ""},
};
inline constexpr TTextId Caption{SectionName, 17, ""};
inline constexpr TTextId DisplayAgain{SectionName, 18, ""};
inline constexpr TTextId Comment{SectionName, 19, ""};
} // namespace techniques

namespace progress_box {
inline constexpr char SectionName[] = "Progress Box";
inline constexpr TTextSection Section{SectionName, 2};

inline constexpr TTextId EstimatedTime{SectionName, 0, ""};
inline constexpr TTextId ElapsedTime{SectionName, 1, ""};
} // namespace progress_box

namespace about {
inline constexpr char SectionName[] = "About";
inline constexpr TTextSection Section{SectionName, 3};

inline constexpr TTextId Caption{SectionName, 0, ""};
inline constexpr TTextId Version{SectionName, 1, "%s"}; // the version string
inline constexpr TTextId Description{SectionName, 2, ""};
} // namespace about

// The image window's popup menu, in menu order, and its closing question.
namespace child_window {
inline constexpr char SectionName[] = "Child window";
inline constexpr TTextSection Section{SectionName, 9};

inline constexpr TTextId DeleteActiveRegion{SectionName, 0, ""};
inline constexpr TTextId DeleteAllRegions{SectionName, 1, ""};
inline constexpr TTextId DeleteActiveArea{SectionName, 2, ""};
inline constexpr TTextId DeleteAllAreas{SectionName, 3, ""};
inline constexpr TTextId ZoomIn{SectionName, 4, ""};
inline constexpr TTextId ZoomOut{SectionName, 5, ""};
inline constexpr TTextId CopyImage{SectionName, 6, ""};
inline constexpr TTextId Cancel{SectionName, 7, ""};
inline constexpr TTextId AskSaveImage{SectionName, 8, "%s"}; // file name
} // namespace child_window

namespace color_dialog {
inline constexpr char SectionName[] = "Color Dialog";
inline constexpr TTextSection Section{SectionName, 12};

inline constexpr TTextId AddCaption{SectionName, 0, ""};
inline constexpr TTextId EditCaption{SectionName, 1, ""};
inline constexpr TTextId Red{SectionName, 2, ""};
inline constexpr TTextId Green{SectionName, 3, ""};
inline constexpr TTextId Blue{SectionName, 4, ""};
inline constexpr TTextId Cyan{SectionName, 5, ""};
inline constexpr TTextId Magenta{SectionName, 6, ""};
inline constexpr TTextId Yellow{SectionName, 7, ""};
inline constexpr TTextId Brightness{SectionName, 8, ""};
inline constexpr TTextId Comment{SectionName, 9, ""};
inline constexpr TTextId MakeGray{SectionName, 10, ""};
inline constexpr TTextId SystemPalette{SectionName, 11, ""};
} // namespace color_dialog

namespace correction_parameters {
inline constexpr char SectionName[] = "Color correction parameters";
inline constexpr TTextSection Section{SectionName, 15};

inline constexpr TTextId Caption{SectionName, 0, ""};
inline constexpr TTextId Level{SectionName, 1, ""};
inline constexpr TTextId WhiteHues{SectionName, 2, ""};
inline constexpr TTextId BlackHues{SectionName, 3, ""};
inline constexpr TTextId IncreaseContrast{SectionName, 4, ""};
inline constexpr TTextId Get{SectionName, 5, ""};
inline constexpr TTextId WhiteSheet{SectionName, 6, ""};
inline constexpr TTextId BlackPaint{SectionName, 7, ""};
inline constexpr TTextId Photo{SectionName, 8, ""};
inline constexpr TTextId PhotoHint{SectionName, 9, ""};
// The correction levels, indexed by the stored level 0 (none) to 4 (deep).
inline constexpr TTextId LevelNames[5] = {
    {SectionName, 10, ""}, {SectionName, 11, ""}, {SectionName, 12, ""},
    {SectionName, 13, ""}, {SectionName, 14, ""},
};
} // namespace correction_parameters

namespace background_box {
inline constexpr char SectionName[] = "Background Box";
inline constexpr TTextSection Section{SectionName, 4};

inline constexpr TTextId Message{SectionName, 0, ""};
inline constexpr TTextId Coefficient{SectionName, 1, ""};
inline constexpr TTextId Special{SectionName, 2, ""};
inline constexpr TTextId Usual{SectionName, 3, ""};
} // namespace background_box

// Image file errors and the save option dialogs.
namespace input_output {
inline constexpr char SectionName[] = "INPUT_OUTPUT";
inline constexpr TTextSection Section{SectionName, 18};

// One message per error code of the image library (the code in the comment).
inline constexpr TTextId ErrorOpen{SectionName, 0, ""};               // 2: cannot open for reading
inline constexpr TTextId ErrorRead{SectionName, 1, ""};               // 3: read error, file ends early
inline constexpr TTextId ErrorNotThisFormat{SectionName, 2, ""};      // 4: bad signature or header
inline constexpr TTextId ErrorUnsupportedVariant{SectionName, 3, ""}; // 5: compression or depth not handled
inline constexpr TTextId ErrorNoMemory{SectionName, 4, ""};           // 6: out of memory
inline constexpr TTextId ErrorCreate{SectionName, 5, ""};             // 7: cannot create the output file
inline constexpr TTextId ErrorWrite{SectionName, 6, ""};              // 8: write error, disk full
inline constexpr TTextId ErrorCannotStore{SectionName, 7, ""};        // 9: image not storable in the format
inline constexpr TTextId ErrorDamagedData{SectionName, 8, ""};        // 12: damaged image data
inline constexpr TTextId ErrorLibrary{SectionName, 9, ""};            // 16: internal error, bad request
inline constexpr TTextId UnsupportedType{SectionName, 10, ""};
inline constexpr TTextId Display{SectionName, 11, ""}; // "show before saving" box of all three dialogs
inline constexpr TTextId JPEGCaption{SectionName, 12, ""};
inline constexpr TTextId JPEGQuality{SectionName, 13, ""};
inline constexpr TTextId TIFFCaption{SectionName, 14, ""};
inline constexpr TTextId TIFFCompression{SectionName, 15, ""};
inline constexpr TTextId TIFFUncompressed{SectionName, 16, ""};
inline constexpr TTextId PNGCaption{SectionName, 17, ""};

inline constexpr TCodeText LibraryErrorTexts[] = {
    {2, ErrorOpen},         {3, ErrorRead},     {4, ErrorNotThisFormat}, {5, ErrorUnsupportedVariant},
    {6, ErrorNoMemory},     {7, ErrorCreate},   {8, ErrorWrite},         {9, ErrorCannotStore},
    {12, ErrorDamagedData}, {16, ErrorLibrary},
};
} // namespace input_output

namespace image_size {
inline constexpr char SectionName[] = "Image Size";
inline constexpr TTextSection Section{SectionName, 5};

inline constexpr TTextId Caption{SectionName, 0, ""};
inline constexpr TTextId CurrentImage{SectionName, 1, ""};
inline constexpr TTextId NewImage{SectionName, 2, ""};
inline constexpr TTextId Units{SectionName, 3, ""};
inline constexpr TTextId Proportions{SectionName, 4, ""};
} // namespace image_size

namespace image_resolution {
inline constexpr char SectionName[] = "Image Resolution";
inline constexpr TTextSection Section{SectionName, 9};

inline constexpr TTextId Caption{SectionName, 0, ""};
inline constexpr TTextId CurrentResolution{SectionName, 1, ""}; // the dialog appends " %d x %d dpi"
inline constexpr TTextId NewResolution{SectionName, 2, ""};
inline constexpr TTextId Display{SectionName, 3, ""};
inline constexpr TTextId Printer{SectionName, 4, ""};
inline constexpr TTextId UserDefined{SectionName, 5, ""};
inline constexpr TTextId Horizontal{SectionName, 6, ""};
inline constexpr TTextId Vertical{SectionName, 7, ""};
inline constexpr TTextId NoPrinter{SectionName, 8, ""}; // in place of the printer's name
} // namespace image_resolution

namespace image_information {
inline constexpr char SectionName[] = "Image Information";
inline constexpr TTextSection Section{SectionName, 10};

inline constexpr TTextId Caption{SectionName, 0, ""};
inline constexpr TTextId BitDepth{SectionName, 1, ""};
inline constexpr TTextId FullSize{SectionName, 2, ""};
// The camera's fields from a photograph's EXIF data.
inline constexpr TTextId Camera{SectionName, 3, ""};
inline constexpr TTextId Lens{SectionName, 4, ""};
inline constexpr TTextId Taken{SectionName, 5, ""};
inline constexpr TTextId ExposureTime{SectionName, 6, ""};
inline constexpr TTextId Aperture{SectionName, 7, ""};
inline constexpr TTextId Sensitivity{SectionName, 8, ""};
inline constexpr TTextId FocalLength{SectionName, 9, ""};
} // namespace image_information

namespace panorama {
inline constexpr char SectionName[] = "Panorama";
inline constexpr TTextSection Section{SectionName, 9};

inline constexpr TTextId Caption{SectionName, 0, ""}; // the window appends the zoom
inline constexpr TTextId ZoomInHint{SectionName, 1, ""};
inline constexpr TTextId ZoomOutHint{SectionName, 2, ""};
inline constexpr TTextId Zoom1to1Hint{SectionName, 3, ""};
inline constexpr TTextId HandHint{SectionName, 4, ""};
inline constexpr TTextId FrameOneHint{SectionName, 5, ""};
inline constexpr TTextId FrameAllHint{SectionName, 6, ""};
inline constexpr TTextId StatusImage{SectionName, 7, ""};    // tool modes 1 to 4
inline constexpr TTextId StatusFrameAll{SectionName, 8, ""}; // tool mode 5
} // namespace panorama

namespace print {
inline constexpr char SectionName[] = "Print";
inline constexpr TTextSection Section{SectionName, 28};

inline constexpr TTextId Caption{SectionName, 0, ""};
inline constexpr TTextId CurrentPrinter{SectionName, 1, ""};
inline constexpr TTextId PrinterResolution{SectionName, 2, ""};
inline constexpr TTextId PageSize{SectionName, 3, ""};
inline constexpr TTextId PositionAndSize{SectionName, 4, ""};
inline constexpr TTextId Top{SectionName, 5, ""};
inline constexpr TTextId Left{SectionName, 6, ""};
inline constexpr TTextId CenterHorizontally{SectionName, 7, ""};
inline constexpr TTextId CenterVertically{SectionName, 8, ""};
inline constexpr TTextId KeepAspectRatio{SectionName, 9, ""};
inline constexpr TTextId FitToPage{SectionName, 10, ""};
inline constexpr TTextId OneToOne{SectionName, 11, ""};
inline constexpr TTextId Title{SectionName, 12, ""};
inline constexpr TTextId Font{SectionName, 13, ""};
inline constexpr TTextId CurrentFont{SectionName, 14, ""};
inline constexpr TTextId Copies{SectionName, 15, ""};
inline constexpr TTextId ActiveImage{SectionName, 16, ""};
inline constexpr TTextId Delete{SectionName, 17, ""};
inline constexpr TTextId DeleteHint{SectionName, 18, ""};
inline constexpr TTextId Size{SectionName, 19, ""};
inline constexpr TTextId Clear{SectionName, 20, ""};
inline constexpr TTextId ClearHint{SectionName, 21, ""};
inline constexpr TTextId PrinterSetup{SectionName, 22, ""};
inline constexpr TTextId ImageSizeValue{SectionName, 23, "%d%d"}; // width, height in pixels
inline constexpr TTextId PageSizeValue{SectionName, 24, "%d%d"};  // width, height in millimetres
// The page memory file could not be used; with its path.
inline constexpr TTextId PageMemoryDamaged{SectionName, 25, "%s"};
inline constexpr TTextId ErrorPrint{SectionName, 26, ""};
inline constexpr TTextId SheetTab{SectionName, 27, "%d"}; // the sheet's number, 1 to 4
} // namespace print

namespace abort_printing {
inline constexpr char SectionName[] = "Abort Printing";
inline constexpr TTextSection Section{SectionName, 3};

inline constexpr TTextId Caption{SectionName, 0, ""};
inline constexpr TTextId Printing{SectionName, 1, ""};
inline constexpr TTextId OnPrinter{SectionName, 2, "%s"}; // the printer's name
} // namespace abort_printing

namespace play_example {
inline constexpr char SectionName[] = "Play Example Dialog";
inline constexpr TTextSection Section{SectionName, 14};

inline constexpr TTextId Caption{SectionName, 0, ""};
inline constexpr TTextId ListOfExamples{SectionName, 1, ""};
inline constexpr TTextId Speed{SectionName, 2, ""};
inline constexpr TTextId Keys{SectionName, 3, ""};
inline constexpr TTextId KeyEscape{SectionName, 4, ""};
inline constexpr TTextId KeyPageUp{SectionName, 5, ""};
inline constexpr TTextId KeyPageDown{SectionName, 6, ""};
inline constexpr TTextId PlayCyclically{SectionName, 7, ""};
inline constexpr TTextId OpenExamples{SectionName, 8, ""};
inline constexpr TTextId PlayOne{SectionName, 9, ""};
inline constexpr TTextId PlayAll{SectionName, 10, ""};
inline constexpr TTextId Close{SectionName, 11, ""};
// The question which language an example's notes should speak.
inline constexpr TTextId SelectLanguageCaption{SectionName, 12, ""};
inline constexpr TTextId SelectLanguageLabel{SectionName, 13, ""};
} // namespace play_example

// The scanner windows: Select Source, the acquire dialog, the progress window
// and the reports of a scan that did not happen.
namespace scanner {
inline constexpr char SectionName[] = "Scanner";
inline constexpr TTextSection Section{SectionName, 47};

// Select Source.
inline constexpr TTextId SelectSourceCaption{SectionName, 0, ""};
inline constexpr TTextId ScannersFound{SectionName, 1, ""};
inline constexpr TTextId ColumnScanner{SectionName, 2, ""};
inline constexpr TTextId ColumnType{SectionName, 3, ""};
inline constexpr TTextId ColumnDevice{SectionName, 4, ""};
inline constexpr TTextId SelectButton{SectionName, 5, ""};
inline constexpr TTextId SearchAgain{SectionName, 6, ""};
inline constexpr TTextId NoScannerListed{SectionName, 7, ""};
// The acquire dialog.
inline constexpr TTextId AcquireCaption{SectionName, 8, "%s"}; // the scanner's vendor and model
inline constexpr TTextId Mode{SectionName, 9, ""};
inline constexpr TTextId Resolution{SectionName, 10, ""};
inline constexpr TTextId Source{SectionName, 11, ""};
inline constexpr TTextId Pages{SectionName, 12, ""};
inline constexpr TTextId AllPages{SectionName, 13, ""}; // the page count 0
inline constexpr TTextId ScanArea{SectionName, 14, ""};
inline constexpr TTextId AreaLeft{SectionName, 15, ""};
inline constexpr TTextId AreaTop{SectionName, 16, ""};
inline constexpr TTextId WholeArea{SectionName, 17, ""};
inline constexpr TTextId AreaA4{SectionName, 18, ""};
inline constexpr TTextId AreaA5{SectionName, 19, ""};
inline constexpr TTextId AreaA6{SectionName, 20, ""};
inline constexpr TTextId AreaLetter{SectionName, 21, ""};
inline constexpr TTextId Area10x15{SectionName, 22, ""};
inline constexpr TTextId Area13x18{SectionName, 23, ""};
inline constexpr TTextId CustomArea{SectionName, 24, ""};
inline constexpr TTextId ScanButton{SectionName, 25, ""};
// SANE's usual names of modes and sources, in the user's words.
inline constexpr TTextId ModeColor{SectionName, 26, ""};
inline constexpr TTextId ModeGray{SectionName, 27, ""};
inline constexpr TTextId ModeLineart{SectionName, 28, ""};
inline constexpr TTextId ModeHalftone{SectionName, 29, ""};
inline constexpr TTextId SourceFlatbed{SectionName, 30, ""};
inline constexpr TTextId SourceFeeder{SectionName, 31, ""};
inline constexpr TTextId SourceDuplex{SectionName, 32, ""};
inline constexpr TTextId SourceTransparency{SectionName, 33, ""};
// The progress window.
inline constexpr TTextId ProgressCaption{SectionName, 34, ""};
inline constexpr TTextId Searching{SectionName, 35, ""};
inline constexpr TTextId ScanningPage{SectionName, 36, "%d"}; // the page's number, from 1
inline constexpr TTextId Stopping{SectionName, 37, ""};
// Why a scan did not happen. The texts without a reason stand in when the
// device gave no words.
inline constexpr TTextId InfoNoDevices{SectionName, 38, ""};
inline constexpr TTextId ErrorOpenFailed{SectionName, 39, "%s%s"};       // the device's name, its words
inline constexpr TTextId ErrorOpenFailedNoReason{SectionName, 40, "%s"}; // the device's name
inline constexpr TTextId ErrorSettingsRefused{SectionName, 41, "%s"};    // the device's words
inline constexpr TTextId ErrorSettingsRefusedNoReason{SectionName, 42, ""};
inline constexpr TTextId InfoFeederEmpty{SectionName, 43, ""};
inline constexpr TTextId ErrorScanFailed{SectionName, 44, "%s"}; // the device's words
inline constexpr TTextId ErrorScanFailedNoReason{SectionName, 45, ""};
inline constexpr TTextId ErrorUnsupportedPage{SectionName, 46, ""};
} // namespace scanner

} // namespace text

// Every constant above, one entry per position, and every section above.
std::span<const TTextId> AllTextIds();
std::span<const TTextSection> AllTextSections();
