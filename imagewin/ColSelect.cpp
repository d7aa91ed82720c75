// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagewin/ColSelect.h"

#include "engine/Types.h"
#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <QApplication>
#include <QColorDialog>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Edits a colour through seven rows, each a scroll bar paired with an edit. There are three rows
// for red, green and blue, three complement rows each showing 255 minus its channel, and a
// brightness row showing the largest channel. The dialog also has a swatch, Make Gray and
// system-palette buttons, and a comment memo. Channels holds the state, and StoreChannel writes
// one channel and brings its bar, its complement, the brightness and the swatch along. ShowNumber
// and FollowBar update controls with their signals blocked, so an update never loops back into the
// handlers. Brightness scales a base taken from the channels at the first brightness change, and
// any other channel change clears that base.
constexpr int MaximumValue = 255;
// Three characters are enough for 255 and cap what can be typed.
constexpr int EditDigits = 3;
constexpr int SwatchSize = 96;

// One row of the form: what it is called and what the language file names it.
struct TRowNames {
    const char* ScrollBar;
    const char* Edit;
    TTextId Caption;
};

constexpr TRowNames ChannelRows[3] = {
    {"sbRed", "edtRed", text::color_dialog::Red},
    {"sbGreen", "edtGreen", text::color_dialog::Green},
    {"sbBlue", "edtBlue", text::color_dialog::Blue},
};
constexpr TRowNames ComplementRows[3] = {
    {"sbCyan", "edtCyan", text::color_dialog::Cyan},
    {"sbMagenta", "edtMagenta", text::color_dialog::Magenta},
    {"sbYellow", "edtYellow", text::color_dialog::Yellow},
};
constexpr TRowNames BrightnessRow = {"sbBrightness", "edtBrightness", text::color_dialog::Brightness};

// Shows a number in an edit that follows another control. The edit's own
// text handling stays silent: the caller brings the rest along itself. A
// text that already reads as the number ("007" for 7) is left as typed.
void ShowNumber(QLineEdit* edit, int value) {
    bool ok = false;
    // Both the parse and its value must match; otherwise the number is rewritten.
    if (edit->text().toInt(&ok) == value && ok)
        return;
    const QSignalBlocker blocker(edit);
    edit->setText(QString::number(value));
}

void FollowBar(QScrollBar* bar, int value) {
    const QSignalBlocker blocker(bar);
    bar->setValue(value);
}

bool AllDigits(const QString& text) {
    // Rejects a sign, which toInt accepts: "-1" parses and is not above 255, so only this test
    // catches it.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// The colour as one plain box.
class TColorSwatch final : public QWidget {
public:
    explicit TColorSwatch(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pbxColor"));
        // The whole rectangle is filled on every paint, so nothing behind needs drawing.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(SwatchSize, SwatchSize);
    }

    void SetColor(const QColor& colour) {
        // An unchanged colour skips the repaint.
        if (colour == Colour)
            return;
        Colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Colour);
    }

private:
    QColor Colour = Qt::black;
};

TfrmColor::TfrmColor(QWidget* owner, const QString& comment, uint8_t red, uint8_t green, uint8_t blue,
                     const QString& caption)
    : QDialog(owner), sbBrightness(new QScrollBar(Qt::Horizontal, this)), edtBrightness(new QLineEdit(this)),
      pbxColor(new TColorSwatch(this)), memComment(new QPlainTextEdit(this)),
      btOK(new QPushButton(QStringLiteral("OK"), this)),
      btCancel(new QPushButton(Language().GetText(text::common::Cancel), this)),
      btMakeGray(new QPushButton(Language().GetText(text::color_dialog::MakeGray), this)),
      btSystemPalette(new QPushButton(Language().GetText(text::color_dialog::SystemPalette), this)) {
    setObjectName(QStringLiteral("frmColor"));
    setWindowTitle(caption);
    setModal(true);

    auto* grid = new QGridLayout;
    int row = 0;
    auto addRow = [&](const TRowNames& names, QScrollBar* bar, QLineEdit* edit) {
        bar->setObjectName(QString::fromLatin1(names.ScrollBar));
        bar->setRange(0, MaximumValue);
        bar->setPageStep(16);
        // Integer division makes the minimum width 127 pixels.
        bar->setMinimumWidth(MaximumValue / 2);
        edit->setObjectName(QString::fromLatin1(names.Edit));
        edit->setMaxLength(EditDigits);
        // The edit is as wide as four zeros plus a 12-pixel margin.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
        auto* label = new QLabel(Language().GetText(names.Caption), this);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(bar, row, 1);
        grid->addWidget(edit, row, 2);
        ++row;
    };
    for (int channel = 0; channel < 3; ++channel) {
        sbChannels[channel] = new QScrollBar(Qt::Horizontal, this);
        edtChannels[channel] = new QLineEdit(this);
        addRow(ChannelRows[channel], sbChannels[channel], edtChannels[channel]);
    }
    // An 8-pixel gap row between the groups; row moves past it.
    grid->setRowMinimumHeight(row++, 8);
    for (int channel = 0; channel < 3; ++channel) {
        sbComplements[channel] = new QScrollBar(Qt::Horizontal, this);
        edtComplements[channel] = new QLineEdit(this);
        addRow(ComplementRows[channel], sbComplements[channel], edtComplements[channel]);
    }
    grid->setRowMinimumHeight(row++, 8);
    addRow(BrightnessRow, sbBrightness, edtBrightness);

    for (int channel = 0; channel < 3; ++channel) {
        QLineEdit* edit = edtChannels[channel];
        QLineEdit* complement = edtComplements[channel];
        // An empty edit makes EditValue return false, so clearing a field leaves the colour as it
        // is.
        connect(edit, &QLineEdit::textChanged, this, [this, channel, edit] {
            int value;
            if (EditValue(edit, value))
                ChannelChanged(channel, value);
        });
        connect(complement, &QLineEdit::textChanged, this, [this, channel, complement] {
            int value;
            if (EditValue(complement, value))
                ComplementChanged(channel, value);
        });
        // A moved bar writes its edit, which then acts as if typed into.
        connect(sbChannels[channel], &QScrollBar::valueChanged, this, [this, channel, edit](int value) {
            ShowNumber(edit, value);
            ChannelChanged(channel, value);
        });
        connect(sbComplements[channel], &QScrollBar::valueChanged, this,
                [this, channel, complement](int value) {
                    ShowNumber(complement, value);
                    ComplementChanged(channel, value);
                });
        // Leaving an edit empty means its value stays.
        connect(edit, &QLineEdit::editingFinished, this, [this, channel, edit] {
            if (edit->text().isEmpty())
                ShowNumber(edit, Channels[channel]);
        });
        connect(complement, &QLineEdit::editingFinished, this, [this, channel, complement] {
            // A cleared complement edit gets back 255 minus its channel.
            if (complement->text().isEmpty())
                ShowNumber(complement, MaximumValue - Channels[channel]);
        });
    }
    connect(edtBrightness, &QLineEdit::textChanged, this, [this] {
        int value;
        if (EditValue(edtBrightness, value))
            BrightnessChanged(value);
    });
    connect(sbBrightness, &QScrollBar::valueChanged, this, [this](int value) {
        ShowNumber(edtBrightness, value);
        BrightnessChanged(value);
    });
    connect(edtBrightness, &QLineEdit::editingFinished, this, [this] {
        if (edtBrightness->text().isEmpty())
            ShowBrightness();
    });

    // The red scroll bar takes no drops; something dragged onto it is refused
    // with a beep.
    sbChannels[RedChannel]->setAcceptDrops(true);
    // Accepting drops is what lets the bar receive drag-enter events at all, and the filter then
    // refuses them.
    sbChannels[RedChannel]->installEventFilter(this);

    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btMakeGray->setObjectName(QStringLiteral("btMakeGray"));
    btSystemPalette->setObjectName(QStringLiteral("btSystemPalette"));
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btMakeGray, &QPushButton::clicked, this, &TfrmColor::btMakeGrayClick);
    connect(btSystemPalette, &QPushButton::clicked, this, &TfrmColor::btSystemPaletteClick);

    memComment->setObjectName(QStringLiteral("memComment"));
    memComment->setTabChangesFocus(true);
    // Collection files hold CR LF; the memo wants plain line feeds.
    QString shown = comment;
    // CR LF is replaced first, so a pair becomes one line feed rather than two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    memComment->setPlainText(shown);
    auto* commentLabel = new QLabel(Language().GetText(text::color_dialog::Comment), this);
    commentLabel->setBuddy(memComment);

    auto* side = new QVBoxLayout;
    side->addWidget(pbxColor, 0, Qt::AlignHCenter);
    side->addSpacing(8);
    side->addWidget(btMakeGray);
    side->addWidget(btSystemPalette);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addSpacing(12);
    top->addLayout(side);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(commentLabel);
    layout->addWidget(memComment);
    layout->addLayout(buttons);

    // The scroll bars start where the colour is and bring every edit along.
    const uint8_t start[3] = {red, green, blue};
    // The edit is written first and then the bar, silently. StoreChannel then fills the
    // complements, brightness and swatch, so after blue every control agrees.
    for (int channel = 0; channel < 3; ++channel) {
        ShowNumber(edtChannels[channel], start[channel]);
        FollowBar(sbChannels[channel], start[channel]);
        StoreChannel(channel, start[channel]);
    }
}

TfrmColor::~TfrmColor() {
    // An edit that loses the focus while the dialog is being destroyed still
    // reports that its editing finished; by then the handlers would work on
    // a dialog that is no longer whole.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->disconnect(this);
}

QString TfrmColor::Comment() const {
    QString comment = memComment->toPlainText();
    // Restores CR LF line ends: memo text "a\nb" comes back as "a\r\nb".
    comment.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return comment;
}

std::array<uint8_t, 3> TfrmColor::ApplyBrightness(const std::array<uint8_t, 3>& channels, int v) {
    // Each channel is scaled by v over the largest channel, keeping their ratios. For example,
    // (200,100,0) at v 100 gives (100,50,0). If all channels are zero, each becomes v, a gray.
    // Results are rounded and clamped to a byte.
    const int maximum = *std::max_element(channels.begin(), channels.end());
    std::array<uint8_t, 3> result;
    for (std::size_t i = 0; i < 3; ++i)
        result[i] = maximum > 0 ? ClampToByte(Round(static_cast<long double>(channels[i]) * v / maximum))
                                : ClampToByte(v);
    return result;
}

bool TfrmColor::EditValue(QLineEdit* edit, int& value) {
    const QString text = edit->text();
    // Empty text gives no value, and the caller leaves the colour alone.
    if (text.isEmpty())
        return false;
    bool ok = false;
    value = text.toInt(&ok);
    // Text that is not all digits, does not parse, or exceeds 255 beeps and becomes 255 silently.
    // For example, "300" shows and yields 255.
    if (!AllDigits(text) || !ok || value > MaximumValue) {
        QApplication::beep();
        const QSignalBlocker blocker(edit);
        edit->setText(QString::number(MaximumValue));
        value = MaximumValue;
    }
    return true;
}

uint8_t TfrmColor::Maximum() const {
    // The largest channel is what the brightness row shows.
    return *std::max_element(Channels.begin(), Channels.end());
}

void TfrmColor::StoreChannel(int channel, int value) {
    Channels[channel] = static_cast<uint8_t>(value);
    FollowBar(sbChannels[channel], value);
    ShowNumber(edtComplements[channel], MaximumValue - value);
    FollowBar(sbComplements[channel], MaximumValue - value);
    // A change that does not come from brightness clears the base, so the next brightness move
    // scales the new colour. During brightness the base is kept: (200,100,0) moved to 0 and back
    // to 200 returns to (200,100,0) instead of the gray that scaling (0,0,0) would give.
    if (!ApplyingBrightness) {
        BrightnessBase.reset();
        ShowBrightness();
    }
    pbxColor->SetColor(QColor(Channels[RedChannel], Channels[GreenChannel], Channels[BlueChannel]));
}

void TfrmColor::ShowBrightness() {
    ShowNumber(edtBrightness, Maximum());
    FollowBar(sbBrightness, Maximum());
}

void TfrmColor::ChannelChanged(int channel, int value) {
    StoreChannel(channel, value);
}

void TfrmColor::ComplementChanged(int channel, int value) {
    // Example: a complement of 55 sets the red edit to 200 and stores 200.
    FollowBar(sbComplements[channel], value);
    ShowNumber(edtChannels[channel], MaximumValue - value);
    StoreChannel(channel, MaximumValue - value);
}

void TfrmColor::BrightnessChanged(int value) {
    FollowBar(sbBrightness, value);
    // The base is captured only at the first brightness change after some other change.
    if (!BrightnessBase)
        BrightnessBase = Channels;
    const std::array<uint8_t, 3> scaled = ApplyBrightness(*BrightnessBase, value);
    // The flag keeps StoreChannel from clearing the base and from rewriting the brightness
    // controls that the user is moving.
    ApplyingBrightness = true;
    for (int channel = 0; channel < 3; ++channel) {
        ShowNumber(edtChannels[channel], scaled[channel]);
        StoreChannel(channel, scaled[channel]);
    }
    ApplyingBrightness = false;
}

void TfrmColor::btMakeGrayClick() {
    // Sets every channel to the largest one, so brightness stays: (200,100,0) becomes
    // (200,200,200).
    const int gray = Maximum();
    for (int channel = 0; channel < 3; ++channel) {
        ShowNumber(edtChannels[channel], gray);
        StoreChannel(channel, gray);
    }
}

void TfrmColor::btSystemPaletteClick() {
    QColorDialog dialog(QColor(Channels[RedChannel], Channels[GreenChannel], Channels[BlueChannel]), this);
    dialog.setObjectName(QStringLiteral("SystemPalette"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QColor chosen = dialog.selectedColor();
    // Each bar acts as if moved by hand, so the edits and the rest follow.
    sbChannels[RedChannel]->setValue(chosen.red());
    sbChannels[GreenChannel]->setValue(chosen.green());
    sbChannels[BlueChannel]->setValue(chosen.blue());
}

bool TfrmColor::eventFilter(QObject* watched, QEvent* event) {
    // Only drag-enter on the red bar is stopped. Returning true keeps the bar from seeing it.
    if (watched == sbChannels[RedChannel] && event->type() == QEvent::DragEnter) {
        QApplication::beep();
        event->ignore();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
