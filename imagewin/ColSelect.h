// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The colour dialog: one colour edited as red, green and blue, as their
// complements cyan, magenta and yellow, and as a brightness (the largest of
// the three), each with a scroll bar and an edit that follow one another;
// and a free comment. The caller reads Red(), Green(), Blue() and Comment()
// after OK.

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class TColorSwatch;

class TfrmColor : public QDialog {
    Q_OBJECT

public:
    TfrmColor(QWidget* owner, const QString& comment, uint8_t red, uint8_t green, uint8_t blue,
              const QString& caption);
    ~TfrmColor() override;

    uint8_t Red() const { return Channels[RedChannel]; }
    uint8_t Green() const { return Channels[GreenChannel]; }
    uint8_t Blue() const { return Channels[BlueChannel]; }
    // The memo's text with its line breaks as CR LF, the form collection
    // files hold comments in.
    QString Comment() const;

    // Brightness v applied to (red, green, blue): each channel scaled by v
    // over the largest one, rounded; black becomes gray v.
    static std::array<uint8_t, 3> ApplyBrightness(const std::array<uint8_t, 3>& channels, int v);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum { RedChannel = 0, GreenChannel = 1, BlueChannel = 2 };

    // Typed into an edit, or moved on a scroll bar.
    void ChannelChanged(int channel, int value);
    void ComplementChanged(int channel, int value);
    void BrightnessChanged(int value);
    void btMakeGrayClick();
    void btSystemPaletteClick();

    // The value of an edit's text: a number up to 255. Anything else beeps
    // and becomes "255". Empty text, which every retyping passes through,
    // is no value yet: false, and nothing changes.
    bool EditValue(QLineEdit* edit, int& value);
    // Stores a channel and brings its scroll bar, its complement and the
    // brightness along; the channel's own edit is the caller's.
    void StoreChannel(int channel, int value);
    void ShowBrightness();
    uint8_t Maximum() const;

    std::array<uint8_t, 3> Channels{};

    // Red, green, blue; and cyan, magenta, yellow, their complements.
    std::array<QScrollBar*, 3> sbChannels;
    std::array<QLineEdit*, 3> edtChannels;
    std::array<QScrollBar*, 3> sbComplements;
    std::array<QLineEdit*, 3> edtComplements;
    QScrollBar* sbBrightness;
    QLineEdit* edtBrightness;
    TColorSwatch* pbxColor;
    QPlainTextEdit* memComment;
    QPushButton* btOK;
    QPushButton* btCancel;
    QPushButton* btMakeGray;
    QPushButton* btSystemPalette;

    // While brightness rewrites the three channels, their edits must not
    // rewrite the brightness from a half-updated colour.
    bool ApplyingBrightness = false;
    // The colour a brightness change scales from: the colour as it was when
    // the brightness began to change. Scaling the result of the last step
    // instead would lose the hue on the way (typing "128" passes through
    // "1", and a bar dragged through 0 turns any colour gray).
    std::optional<std::array<uint8_t, 3>> BrightnessBase;
};
