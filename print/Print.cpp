// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/Print.h"

#include "engine/DIBImageUnit.h"
#include "imagewin/DibRender.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "mainwin/IntEdit.h"
#include "mainwin/RealEdit.h"
#include "platform/Help.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

QString T(const TTextId& id) {
    return Language().GetText(id);
}

// The topic number given to the help viewer by the Help button.
constexpr int HelpTopicPrinting = 1;
// The preview of the sheet is never larger than this many pixels per
// millimetre, nor than the space the dialog gives it.
constexpr double PreviewPixelsPerMillimetre = 1.0;
// Images are shown in the preview from copies no larger than this.
constexpr int PreviewImageSide = 1024;

// E.g. Dpi(300, 600) gives "300 x 600 dpi".
QString Dpi(int x, int y) {
    return QStringLiteral("%1 x %2 dpi").arg(x).arg(y);
}

} // namespace

// ---------------------------------------------------------------------------
// The preview

TPrintPreview::TPrintPreview(TPrintForm& form) : QWidget(&form), Form(form) {
    setMinimumSize(220, 300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Reduced copies are cached per image pointer, so each image is rendered once and later paints
// reuse the copy.
const QImage& TPrintPreview::ReducedImage(const TDIBImage* image) {
    auto found = Reduced.find(image);
    if (found != Reduced.end())
        return found->second;
    // The entry is created even for a null or empty image; it stays a null QImage, which
    // paintEvent skips, and the lookup above returns it next time without trying again.
    QImage& copy = Reduced[image];
    if (image && !image->IsEmpty() && image->Width() > 0 && image->Height() > 0) {
        const int side = std::max(image->Width(), image->Height());
        // The reduction is the side divided by 1024, rounded up: a 3000-pixel side gives (3000 +
        // 1023) / 1024 = 3, so zoom -3; anything up to 1024 gives 1 and zoom 1.
        const int reduction = (side + PreviewImageSide - 1) / PreviewImageSide;
        const int zoom = reduction > 1 ? -reduction : 1;
        // The copy's size is the view coordinate of the last pixel plus one on each axis.
        const QRect view(0, 0, ImageToView(image->Width() - 1, zoom) + 1, ImageToView(image->Height() - 1, zoom) + 1);
        copy = QImage(view.size(), QImage::Format_RGB32);
        RenderView(*image, zoom, view, copy);
    }
    return copy;
}

void TPrintPreview::LayOut() {
    const TPageGeometry& page = Form.Layout().Geometry();
    // Dots become millimetres through the resolution: 2480 dots at 300 dpi is 2480 × 25.4 / 300 ≈
    // 210 mm. The max against 1 avoids a division by zero.
    const double sheetWidthMm = page.PhysicalWidth * 25.4 / std::max(page.DotsPerInchX, 1);
    const double sheetHeightMm = page.PhysicalHeight * 25.4 / std::max(page.DotsPerInchY, 1);
    double scale = PreviewPixelsPerMillimetre;
    // At 1 pixel per millimetre an A4 sheet fits the 220 × 300 minimum size; a smaller widget
    // shrinks the scale to the smaller of the two ratios so that the whole sheet still fits.
    if (sheetWidthMm > 0 && sheetHeightMm > 0 && (sheetWidthMm > width() || sheetHeightMm > height()))
        scale = std::min(width() / sheetWidthMm, height() / sheetHeightMm);
    // At least 1 pixel each way, so a zero-sized page still gives a valid rectangle.
    const QSize sheet(std::max(1, int(sheetWidthMm * scale)), std::max(1, int(sheetHeightMm * scale)));
    // The sheet is centred in the widget.
    Sheet = QRect(QPoint((width() - sheet.width()) / 2, (height() - sheet.height()) / 2), sheet);
    const int offsetX = int(page.OffsetX * 25.4 / std::max(page.DotsPerInchX, 1) * scale);
    const int offsetY = int(page.OffsetY * 25.4 / std::max(page.DotsPerInchY, 1) * scale);
    // The printable width and height come from the printer's millimetre values, and the offsets
    // come from its dots, both on the same scale.
    Printable = QRect(Sheet.left() + offsetX, Sheet.top() + offsetY, int(std::lround(page.PrintableWidthMm * scale)),
                      int(std::lround(page.PrintableHeightMm * scale)));
    // Preview pixels per printer dot, used by ImageRect and by the drag code to convert both ways;
    // 1 when the page size is unknown.
    FactorX = page.PhysicalWidth > 0 ? double(Sheet.width()) / page.PhysicalWidth : 1;
    FactorY = page.PhysicalHeight > 0 ? double(Sheet.height()) / page.PhysicalHeight : 1;
    update();
}

// Image positions are dots from the sheet's corner, so subtracting the offset and adding
// Printable's corner places them. Example: Left 300, OffsetX 100, FactorX 0.1 and Printable.left()
// 40 give x = 40 + 20 = 60.
QRect TPrintPreview::ImageRect(const TPrintedImage& image) const {
    const TPageGeometry& page = Form.Layout().Geometry();
    return QRect(Printable.left() + int((image.Left - page.OffsetX) * FactorX),
                 Printable.top() + int((image.Top - page.OffsetY) * FactorY), int(image.Width * FactorX),
                 int(image.Height * FactorY));
}

void TPrintPreview::resizeEvent(QResizeEvent*) {
    LayOut();
}

void TPrintPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(Sheet, Qt::white);
    // The whole sheet is hatched first, and then the printable area is painted white over it, so
    // only the unprintable margin stays hatched.
    painter.fillRect(Sheet, QBrush(QColor(128, 128, 128), Qt::BDiagPattern));
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(Sheet.adjusted(0, 0, -1, -1));
    painter.fillRect(Printable, Qt::white);

    const TPageGeometry& page = Form.Layout().Geometry();
    QFont font = Form.TitleFont;
    // Points become printer dots and then preview pixels: 12 pt at 300 dpi is 50 dots, and with
    // FactorY 0.1 that is a 5-pixel font.
    const double fontDots = font.pointSizeF() * page.DotsPerInchY / 72.0;
    font.setPixelSize(std::max(1, int(std::lround(fontDots * FactorY))));
    painter.setFont(font);
    // The opaque white background puts titles on a white band where they overlap images.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    // Only the rectangles of the sheet whose tab is selected are outlined.
    const std::vector<TFilledRect> filled = Form.Memory.OnSheet(Form.SelectedSheet());
    // The last first, so that the active image lies on top.
    for (int i = Form.Layout().Count() - 1; i >= 0; --i) {
        const TPrintedImage& image = Form.Layout().At(i);
        // While a drag is in progress the active image, index 0, is drawn where the pointer has
        // taken it rather than where the layout holds it.
        const QRect target = (i == 0 && Dragging) ? DragRect : ImageRect(image);
        const QImage& picture = ReducedImage(image.Image);
        if (!picture.isNull())
            painter.drawImage(target, picture);
        if (i == 0) {
            // In opaque mode the gaps of the white dotted line are filled black, so the active
            // image's frame shows on any picture.
            painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
            painter.setBackground(Qt::black);
            painter.drawRect(target.adjusted(0, 0, -1, -1));
            painter.setBackground(Qt::white);
        }
        if (!image.Title.isEmpty()) {
            painter.setPen(Form.TitleColor);
            const QFontMetrics metrics(font);
            const int textWidth = metrics.horizontalAdvance(image.Title);
            // The title is centred under the image, its baseline one ascent below the image's
            // bottom edge.
            painter.drawText(QPoint(target.left() + (target.width() - textWidth) / 2, target.bottom() + 1 + metrics.ascent()),
                             image.Title);
        }
        // What earlier runs printed on this sheet.
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // These outlines are drawn again after each image, so they stay visible over images
        // painted earlier in the loop.
        for (const TFilledRect& rect : filled) {
            // Converting each rectangle to width and height lets it go through the same ImageRect
            // mapping as images.
            TPrintedImage shape;
            shape.Left = rect.Left;
            shape.Top = rect.Top;
            shape.Width = rect.Right - rect.Left;
            shape.Height = rect.Bottom - rect.Top;
            painter.drawRect(ImageRect(shape).adjusted(0, 0, -1, -1));
        }
    }
}

void TPrintPreview::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    // The hit test runs from index 0, the active image drawn on top, so where images overlap the
    // topmost one is picked.
    for (int i = 0; i < Form.Layout().Count(); ++i) {
        if (ImageRect(Form.Layout().At(i)).contains(point)) {
            // MakeActive moves the clicked image to index 0, so DragRect is then taken from the
            // new active image.
            Form.MakeActive(i);
            Dragging = true;
            DragStart = point;
            DragRect = ImageRect(Form.Layout().Active());
            update();
            return;
        }
    }
}

void TPrintPreview::mouseMoveEvent(QMouseEvent* event) {
    if (!Dragging)
        return;
    // The image stays on the sheet's preview, as the pointer does.
    const QRect start = ImageRect(Form.Layout().Active());
    // The offset is measured from the drag's starting point and applied to the image's stored
    // position, not to the last DragRect.
    QPoint moved = start.topLeft() + (event->position().toPoint() - DragStart);
    // The clamp keeps at least one pixel of the image over the sheet: with Sheet.left() at 10 and
    // a width of 50, x stays between -39 and Sheet.right().
    moved.setX(std::clamp(moved.x(), Sheet.left() - start.width() + 1, Sheet.right()));
    moved.setY(std::clamp(moved.y(), Sheet.top() - start.height() + 1, Sheet.bottom()));
    DragRect.moveTopLeft(moved);
    update();
}

void TPrintPreview::mouseReleaseEvent(QMouseEvent* event) {
    if (!Dragging || event->button() != Qt::LeftButton)
        return;
    Dragging = false;
    TPrintedImage& image = Form.Layout().Active();
    // A click without movement changes nothing. Otherwise pixels go back to dots: (DragRect.left()
    // - Printable.left()) / FactorX + OffsetX, truncated toward zero.
    if (DragRect.topLeft() != ImageRect(image).topLeft()) {
        const TPageGeometry& page = Form.Layout().Geometry();
        image.Left = int32_t((DragRect.left() - Printable.left()) / FactorX) + page.OffsetX;
        image.Top = int32_t((DragRect.top() - Printable.top()) / FactorY) + page.OffsetY;
        // Centring is turned off, or the dropped position would be replaced by the centred one.
        image.CenterH = false;
        image.CenterV = false;
    }
    // ShowActive is called even without a move, so the edits match the layout and the preview
    // repaints without the drag.
    Form.ShowActive();
}

// ---------------------------------------------------------------------------
// The dialog

TPrintForm::TPrintForm(QWidget* parent, TPrintList& list, QPrinter& printer, TPrintSettings& settings,
                       const QString& pageMemoryFile)
    : QDialog(parent), List(list), Printer(printer), Settings(settings), PageMemoryFile(pageMemoryFile) {
    setObjectName(QStringLiteral("PrintForm"));
    // By default this runs the system print dialog on the given printer; PrinterSetupClick
    // re-reads the page only when it returns true.
    RunPrinterSetup = [this](QPrinter& target) {
        QPrintDialog dialog(&target, this);
        return dialog.exec() == QDialog::Accepted;
    };
    // The font passed in is changed only when the user accepts the font dialog.
    ChooseFont = [this](QFont& font) {
        bool accepted = false;
        const QFont chosen = QFontDialog::getFont(&accepted, font, this);
        if (accepted)
            font = chosen;
        return accepted;
    };
    // The layout starts with an empty geometry; ReadGeometry puts the printer's values in before
    // Initialise is called.
    PageLayout = std::make_unique<TPrintLayout>(List, TPageGeometry{});
    TitleFont = Settings.TitleFont;
    TitleColor = Settings.TitleColor;
    PageLayout->Unit = Settings.Unit;

    BuildControls();
    TranslateControls();

    // Filling stays raised while the radio button, edits and copies are set, so their signals do
    // not reach SetUnit or EditChanged during setup.
    Filling = true;
    ReadGeometry();
    (Settings.Unit == UnitInches ? rbInches : rbMillimetres)->setChecked(true);
    // The ranges are set for the current unit before any value goes into the edits.
    ConfigureEdits();
    // Clamped to the same 1 to 10000 range the copies edit is given.
    edtCopies->SetValue(std::clamp(Settings.Copies, 1, 10000));
    ShowFont();
    const TPageFillingResult loaded = Memory.LoadFromFile(PageMemoryFile);
    Filling = false;
    // A missing file is the normal first run and gives an empty memory silently; damaged or
    // unreadable files are reported, and the memory is empty in those cases as well.
    if (loaded == TPageFillingResult::Damaged || loaded == TPageFillingResult::ReadFailed)
        ShowWarningBox(FormatText(T(text::print::PageMemoryDamaged), QDir::toNativeSeparators(PageMemoryFile)));

    PageLayout->Initialise();
    RefillImageList();
    ShowActive();
}

TPrintForm::~TPrintForm() = default;

void TPrintForm::BuildControls() {
    auto* root = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    root->addLayout(columns);
    auto* left = new QVBoxLayout;
    columns->addLayout(left);

    auto* printerGroup = new QGroupBox(this);
    printerGroup->setObjectName(QStringLiteral("grbPrinter"));
    auto* printerGrid = new QGridLayout(printerGroup);
    lbPrinterName = new QLabel(printerGroup);
    printerGrid->addWidget(lbPrinterName, 0, 0, 1, 2);
    // This label, and the one at row 2, get their text in TranslateControls through their grid
    // position, so both places must keep the same rows and columns.
    printerGrid->addWidget(new QLabel(printerGroup), 1, 0);
    lbPrinterResolution = new QLabel(printerGroup);
    printerGrid->addWidget(lbPrinterResolution, 1, 1);
    printerGrid->addWidget(new QLabel(printerGroup), 2, 0);
    lbPageSize = new QLabel(printerGroup);
    printerGrid->addWidget(lbPageSize, 2, 1);
    btPrinterSetup = new QPushButton(printerGroup);
    printerGrid->addWidget(btPrinterSetup, 3, 0, 1, 2, Qt::AlignLeft);
    left->addWidget(printerGroup);

    auto* placeGroup = new QGroupBox(this);
    placeGroup->setObjectName(QStringLiteral("grbPosition"));
    auto* placeGrid = new QGridLayout(placeGroup);
    const auto realEdit = [placeGroup](const char* name) {
        auto* edit = new TRealEdit(placeGroup);
        edit->setObjectName(QLatin1String(name));
        // Four digits before the point and two after, e.g. 1234.56.
        edit->SetBeforePoint(4);
        edit->SetAfterPoint(2);
        return edit;
    };
    edtTop = realEdit("edtTop");
    edtLeft = realEdit("edtLeft");
    edtWidth = realEdit("edtWidth");
    edtHeight = realEdit("edtHeight");
    // The order top, left, width, height matches the label rows and the labels array in
    // TranslateControls.
    TRealEdit* edits[] = {edtTop, edtLeft, edtWidth, edtHeight};
    for (int row = 0; row < 4; ++row) {
        placeGrid->addWidget(new QLabel(placeGroup), row, 0);
        placeGrid->addWidget(edits[row], row, 1);
    }
    rbMillimetres = new QRadioButton(placeGroup);
    rbInches = new QRadioButton(placeGroup);
    placeGrid->addWidget(rbMillimetres, 0, 2);
    placeGrid->addWidget(rbInches, 1, 2);
    chbCenterH = new QCheckBox(placeGroup);
    chbCenterV = new QCheckBox(placeGroup);
    chbKeepAspect = new QCheckBox(placeGroup);
    chbFitToPage = new QCheckBox(placeGroup);
    chbOneToOne = new QCheckBox(placeGroup);
    // The check boxes fill rows 4 to 8, below the four edits.
    int row = 4;
    for (QCheckBox* box : {chbCenterH, chbCenterV, chbKeepAspect, chbFitToPage, chbOneToOne})
        placeGrid->addWidget(box, row++, 0, 1, 3);
    left->addWidget(placeGroup);

    auto* titleGroup = new QGroupBox(this);
    titleGroup->setObjectName(QStringLiteral("grbTitle"));
    auto* titleGrid = new QGridLayout(titleGroup);
    edtTitle = new QLineEdit(titleGroup);
    titleGrid->addWidget(edtTitle, 0, 0, 1, 2);
    btFont = new QPushButton(titleGroup);
    titleGrid->addWidget(btFont, 1, 0);
    lbCurrentFont = new QLabel(titleGroup);
    lbCurrentFont->setWordWrap(true);
    titleGrid->addWidget(lbCurrentFont, 1, 1);
    left->addWidget(titleGroup);

    auto* copiesGroup = new QGroupBox(this);
    copiesGroup->setObjectName(QStringLiteral("grbCopies"));
    auto* copiesRow = new QHBoxLayout(copiesGroup);
    edtCopies = new TIntEdit(copiesGroup);
    edtCopies->SetMin(1);
    edtCopies->SetMax(10000);
    edtCopies->SetIncrement(1);
    copiesRow->addWidget(edtCopies);
    copiesRow->addStretch();
    left->addWidget(copiesGroup);
    left->addStretch();

    auto* right = new QVBoxLayout;
    columns->addLayout(right, 1);
    auto* sheetRow = new QHBoxLayout;
    tabSheets = new QTabBar(this);
    // Tab index and sheet number are the same, which SelectedSheet relies on.
    for (int sheet = 0; sheet < TPageFilling::SheetCount; ++sheet)
        tabSheets->addTab(QString());
    sheetRow->addWidget(tabSheets);
    sheetRow->addStretch();
    btClear = new QPushButton(this);
    sheetRow->addWidget(btClear);
    right->addLayout(sheetRow);
    Preview = new TPrintPreview(*this);
    right->addWidget(Preview, 1);

    auto* imageGroup = new QGroupBox(this);
    imageGroup->setObjectName(QStringLiteral("grbActiveImage"));
    auto* imageGrid = new QGridLayout(imageGroup);
    // List rows match layout indices, and row 0 is always the active image.
    lstImages = new QListWidget(imageGroup);
    lstImages->setMaximumHeight(90);
    imageGrid->addWidget(lstImages, 0, 0, 3, 1);
    btDelete = new QPushButton(imageGroup);
    imageGrid->addWidget(btDelete, 0, 1);
    lbImageSize = new QLabel(imageGroup);
    imageGrid->addWidget(lbImageSize, 1, 1);
    lbImageResolution = new QLabel(imageGroup);
    imageGrid->addWidget(lbImageResolution, 2, 1);
    right->addWidget(imageGroup);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btStart = new QPushButton(this);
    btStart->setDefault(true);
    btHelp = new QPushButton(this);
    btCancel = new QPushButton(this);
    for (QPushButton* button : {btStart, btHelp, btCancel})
        buttons->addWidget(button);
    root->addLayout(buttons);

    connect(btPrinterSetup, &QPushButton::clicked, this, &TPrintForm::PrinterSetupClick);
    for (TRealEdit* edit : edits)
        connect(edit, &TRealEdit::OnValueChanged, this, [this, edit] { EditChanged(edit); });
    // toggled fires for the button turned off as well as the one turned on, so only the one turned
    // on acts.
    connect(rbMillimetres, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !Filling)
            SetUnit(UnitMillimetres);
    });
    connect(rbInches, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !Filling)
            SetUnit(UnitInches);
    });
    const std::pair<QCheckBox*, TPrintOption> options[] = {{chbKeepAspect, TPrintOption::KeepAspect},
                                                           {chbFitToPage, TPrintOption::FitToPage},
                                                           {chbOneToOne, TPrintOption::OneToOne},
                                                           {chbCenterH, TPrintOption::CenterH},
                                                           {chbCenterV, TPrintOption::CenterV}};
    // clicked is emitted only for user clicks, not for the setChecked calls in ShowActive, so
    // showing an image does not change its options.
    for (const auto& [box, option] : options)
        connect(box, &QCheckBox::clicked, this, [this, option = option](bool on) { OptionClicked(option, on); });
    // textEdited ignores the setText in ShowActive, so showing a title does not write it back.
    connect(edtTitle, &QLineEdit::textEdited, this, [this](const QString& text) {
        PageLayout->Active().Title = text;
        Preview->update();
    });
    connect(btFont, &QPushButton::clicked, this, &TPrintForm::FontClick);
    // RefillImageList clears the list and sets its row under Filling, so those row changes do not
    // reach MakeActive.
    connect(lstImages, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!Filling)
            MakeActive(row);
    });
    connect(btDelete, &QPushButton::clicked, this, &TPrintForm::DeleteClick);
    // A tab change only repaints, since the preview reads the selected sheet when it paints.
    connect(tabSheets, &QTabBar::currentChanged, Preview, qOverload<>(&QWidget::update));
    connect(btClear, &QPushButton::clicked, this, &TPrintForm::ClearClick);
    connect(btStart, &QPushButton::clicked, this, &TPrintForm::StartClick);
    connect(btHelp, &QPushButton::clicked, this, [] { (void)platform::ShowHelpTopic(HelpTopicPrinting); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPrintForm::TranslateControls() {
    setWindowTitle(T(text::print::Caption));
    findChild<QGroupBox*>(QStringLiteral("grbPrinter"))->setTitle(T(text::print::CurrentPrinter));
    // The grid is found through the group box's object name set in BuildControls.
    auto* printerGrid = static_cast<QGridLayout*>(findChild<QGroupBox*>(QStringLiteral("grbPrinter"))->layout());
    static_cast<QLabel*>(printerGrid->itemAtPosition(1, 0)->widget())->setText(T(text::print::PrinterResolution));
    static_cast<QLabel*>(printerGrid->itemAtPosition(2, 0)->widget())->setText(T(text::print::PageSize));
    btPrinterSetup->setText(T(text::print::PrinterSetup));
    findChild<QGroupBox*>(QStringLiteral("grbPosition"))->setTitle(T(text::print::PositionAndSize));
    auto* placeGrid = static_cast<QGridLayout*>(findChild<QGroupBox*>(QStringLiteral("grbPosition"))->layout());
    const TTextId labels[] = {text::print::Top, text::print::Left, text::common::Width, text::common::Height};
    for (int row = 0; row < 4; ++row)
        static_cast<QLabel*>(placeGrid->itemAtPosition(row, 0)->widget())->setText(T(labels[row]));
    rbMillimetres->setText(T(text::common::UnitMillimeters));
    rbInches->setText(T(text::common::UnitInches));
    chbCenterH->setText(T(text::print::CenterHorizontally));
    chbCenterV->setText(T(text::print::CenterVertically));
    chbKeepAspect->setText(T(text::print::KeepAspectRatio));
    chbFitToPage->setText(T(text::print::FitToPage));
    chbOneToOne->setText(T(text::print::OneToOne));
    findChild<QGroupBox*>(QStringLiteral("grbTitle"))->setTitle(T(text::print::Title));
    btFont->setText(T(text::print::Font));
    findChild<QGroupBox*>(QStringLiteral("grbCopies"))->setTitle(T(text::print::Copies));
    findChild<QGroupBox*>(QStringLiteral("grbActiveImage"))->setTitle(T(text::print::ActiveImage));
    btDelete->setText(T(text::print::Delete));
    btDelete->setToolTip(T(text::print::DeleteHint));
    for (int sheet = 0; sheet < tabSheets->count(); ++sheet)
        tabSheets->setTabText(sheet, FormatText(T(text::print::SheetTab), sheet + 1));
    btClear->setText(T(text::print::Clear));
    btClear->setToolTip(T(text::print::ClearHint));
    btStart->setText(T(text::common::Start));
    btHelp->setText(T(text::common::Help));
    btCancel->setText(T(text::common::Cancel));
}

int TPrintForm::SelectedSheet() const {
    // currentIndex is -1 when the bar has no current tab; that case is read as sheet 0.
    return std::max(tabSheets->currentIndex(), 0);
}

void TPrintForm::ReadGeometry() {
    TPageGeometry page;
    // The printer reports a single resolution, used for both axes; at least 1 so later divisions
    // are defined.
    page.DotsPerInchX = std::max(Printer.resolution(), 1);
    page.DotsPerInchY = page.DotsPerInchX;
    const QRectF paper = Printer.paperRect(QPrinter::DevicePixel);
    const QRectF printable = Printer.pageRect(QPrinter::DevicePixel);
    page.PhysicalWidth = int(std::lround(paper.width()));
    page.PhysicalHeight = int(std::lround(paper.height()));
    // The offset is how far the printable area lies inside the paper, in device dots.
    page.OffsetX = int(std::lround(printable.left() - paper.left()));
    page.OffsetY = int(std::lround(printable.top() - paper.top()));
    const QRectF printableMm = Printer.pageRect(QPrinter::Millimeter);
    page.PrintableWidthMm = printableMm.width();
    page.PrintableHeightMm = printableMm.height();
    PageLayout->SetGeometry(page);

    // For PDF output the printer name is replaced by "PDF".
    const QString name = Printer.outputFormat() == QPrinter::PdfFormat ? QStringLiteral("PDF") : Printer.printerName();
    lbPrinterName->setText(name);
    lbPrinterResolution->setText(Dpi(page.DotsPerInchX, page.DotsPerInchY));
    const QRectF paperMm = Printer.paperRect(QPrinter::Millimeter);
    // In inches with one decimal: 210 × 297 mm shows as 8.3 x 11.7.
    if (PageLayout->Unit == UnitInches)
        lbPageSize->setText(QStringLiteral("%1 x %2 '' ")
                                .arg(QString::number(paperMm.width() / 25.4, 'f', 1),
                                     QString::number(paperMm.height() / 25.4, 'f', 1)));
    else
        lbPageSize->setText(FormatText(T(text::print::PageSizeValue), int(std::lround(paperMm.width())),
                                       int(std::lround(paperMm.height()))));
    // The sheet and factors depend on the geometry just read, so the preview lays itself out
    // again.
    Preview->LayOut();
}

void TPrintForm::ConfigureEdits() {
    const TPageGeometry& page = PageLayout->Geometry();
    const bool inches = PageLayout->Unit == UnitInches;
    // Top and left can range over the printable area, starting at its offset from the sheet's
    // corner.
    const long double top = PageLayout->FromDotsY(page.OffsetY);
    const long double left = PageLayout->FromDotsX(page.OffsetX);
    edtTop->SetMin(top);
    edtTop->SetMax(top + PageLayout->PrintableHeight());
    edtLeft->SetMin(left);
    edtLeft->SetMax(left + PageLayout->PrintableWidth());
    for (TRealEdit* edit : {edtWidth, edtHeight})
        edit->SetMin(inches ? 0.1L : 1.0L);
    edtWidth->SetMax(PageLayout->PrintableWidth());
    edtHeight->SetMax(PageLayout->PrintableHeight());
    for (TRealEdit* edit : {edtTop, edtLeft, edtWidth, edtHeight})
        edit->SetIncrement(inches ? 0.1L : 1.0L);
}

void TPrintForm::SetUnit(TPrintUnit unit) {
    PageLayout->Unit = unit;
    Filling = true;
    // The geometry is read again so that the page-size label is shown in the new unit, and the
    // edit ranges are then set for it.
    ReadGeometry();
    ConfigureEdits();
    Filling = false;
    ShowActive();
}

void TPrintForm::ShowFont() {
    lbCurrentFont->setText(T(text::print::CurrentFont) + QLatin1Char(' ') +
                           QStringLiteral("%1, %2").arg(TitleFont.family()).arg(qRound(TitleFont.pointSizeF())));
    Preview->update();
}

void TPrintForm::RefillImageList() {
    Filling = true;
    lstImages->clear();
    for (int i = 0; i < PageLayout->Count(); ++i)
        lstImages->addItem(PageLayout->At(i).Name);
    // Row 0 is selected because the active image is always first.
    lstImages->setCurrentRow(0);
    // Delete needs at least two images, so the last one cannot be removed.
    btDelete->setEnabled(PageLayout->Count() >= 2);
    Filling = false;
}

void TPrintForm::MakeActive(int index) {
    // Index 0 is already active, and out-of-range rows, such as -1 from a cleared list, are
    // ignored.
    if (index <= 0 || index >= PageLayout->Count())
        return;
    PageLayout->MakeActive(index);
    RefillImageList();
    ShowActive();
}

void TPrintForm::ShowActive() {
    // With no images nothing is shown, and ShowPlacement, which needs an active image, is never
    // reached.
    if (PageLayout->Empty())
        return;
    const TPrintedImage& image = PageLayout->Active();
    Filling = true;
    // An image without pixel data shows as 0 x 0.
    const int width = image.Image ? image.Image->Width() : 0;
    const int height = image.Image ? image.Image->Height() : 0;
    lbImageSize->setText(T(text::print::Size) + QLatin1Char(' ') + FormatText(T(text::print::ImageSizeValue), width, height));
    lbImageResolution->setText(T(text::common::Resolution) + QStringLiteral(": ") +
                               Dpi(int(std::lround(image.ResolutionX)), int(std::lround(image.ResolutionY))));
    chbKeepAspect->setChecked(image.KeepAspect);
    chbFitToPage->setChecked(image.FitToPage);
    chbOneToOne->setChecked(image.OneToOne);
    chbCenterH->setChecked(image.CenterH);
    chbCenterV->setChecked(image.CenterV);
    edtTitle->setText(image.Title);
    Filling = false;
    // The placement is shown after the options, since centring and sizing decide which edits are
    // enabled.
    ShowPlacement();
}

void TPrintForm::ShowPlacement() {
    const TPrintedImage& image = PageLayout->Active();
    Filling = true;
    edtTop->SetValue(PageLayout->FromDotsY(image.Top));
    edtLeft->SetValue(PageLayout->FromDotsX(image.Left));
    edtWidth->SetValue(PageLayout->FromDotsX(image.Width));
    edtHeight->SetValue(PageLayout->FromDotsY(image.Height));
    // A centred axis has its position worked out by the layout, so that edit is disabled.
    edtLeft->SetEnabled(!image.CenterH);
    edtTop->SetEnabled(!image.CenterV);
    edtWidth->SetEnabled(PageLayout->SizeEditable());
    edtHeight->SetEnabled(PageLayout->SizeEditable());
    Filling = false;
    Preview->update();
}

void TPrintForm::EditChanged(TRealEdit* edit) {
    // Filling makes changes set by code return here without being written back into the layout.
    if (Filling || PageLayout->Empty())
        return;
    const long double value = edit->GetValue();
    if (edit == edtTop)
        PageLayout->SetTop(value);
    else if (edit == edtLeft)
        PageLayout->SetLeft(value);
    else if (edit == edtWidth)
        PageLayout->SetWidth(value);
    else
        PageLayout->SetHeight(value);
    // The other edits follow; the one being typed in keeps the user's text.
    Filling = true;
    const TPrintedImage& image = PageLayout->Active();
    // Setting one value can change others in the layout, so every edit except the one being typed
    // in is refreshed.
    if (edit != edtWidth)
        edtWidth->SetValue(PageLayout->FromDotsX(image.Width));
    if (edit != edtHeight)
        edtHeight->SetValue(PageLayout->FromDotsY(image.Height));
    if (edit != edtLeft)
        edtLeft->SetValue(PageLayout->FromDotsX(image.Left));
    if (edit != edtTop)
        edtTop->SetValue(PageLayout->FromDotsY(image.Top));
    Filling = false;
    Preview->update();
}

void TPrintForm::OptionClicked(TPrintOption option, bool on) {
    if (Filling || PageLayout->Empty())
        return;
    PageLayout->SetOption(option, on);
    // An option can change other options and the placement, so everything about the image is shown
    // again.
    ShowActive();
}

void TPrintForm::FontClick() {
    QFont font = TitleFont;
    // No font is changed when ChooseFont is empty or the dialog is cancelled.
    if (ChooseFont && ChooseFont(font)) {
        TitleFont = font;
        ShowFont();
    }
}

void TPrintForm::PrinterSetupClick() {
    // The page is re-read only when the setup is accepted; otherwise nothing changes.
    if (RunPrinterSetup && RunPrinterSetup(Printer)) {
        Filling = true;
        ReadGeometry();
        ConfigureEdits();
        Filling = false;
        ShowActive();
    }
}

void TPrintForm::DeleteClick() {
    // Nothing is refreshed when the layout refuses the deletion.
    if (!PageLayout->DeleteActive())
        return;
    RefillImageList();
    ShowActive();
}

void TPrintForm::ClearClick() {
    // Only the memory held by the dialog is cleared; the page memory file is not written here.
    Memory.ClearSheet(SelectedSheet());
    Preview->update();
}

// The settings are written only on Start, so Cancel leaves them as they were.
void TPrintForm::StartClick() {
    Settings.TitleFont = TitleFont;
    Settings.TitleColor = TitleColor;
    // The edit's own range keeps copies between 1 and 10000.
    Settings.Copies = edtCopies->GetValue();
    Settings.Unit = PageLayout->Unit;
    accept();
}
