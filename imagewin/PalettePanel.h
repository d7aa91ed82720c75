// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The colour collection strip: a row of colour buttons showing a window of
// the collection, with buttons that scroll the window and move the selected
// entry. The selected entry is the current target colour of correction.
//
// The panel owns its collection. Whoever loads a file into Colors() calls
// Reset() afterwards so that the strip, the selection and the buttons follow.

#include "engine/PaletteList.h"

#include <QString>
#include <QWidget>

class QToolButton;
class TPaletteStrip;

class TPalettePanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Buttons READ Buttons WRITE SetButtons)
    Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE SetButtonWidth)
    Q_PROPERTY(int ButtonHeight READ ButtonHeight WRITE SetButtonHeight)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(int PressedButton READ PressedButton WRITE SetPressedButton)
    Q_PROPERTY(bool MoveVisible READ MoveVisible WRITE SetMoveVisible)
    Q_PROPERTY(QString ScrollHint READ ScrollHint WRITE SetScrollHint)
    Q_PROPERTY(QString MoveHint READ MoveHint WRITE SetMoveHint)

public:
    explicit TPalettePanel(QWidget* parent = nullptr);
    ~TPalettePanel() override;

    TPaletteList& Colors() { return ColorList; }
    const TPaletteList& Colors() const { return ColorList; }

    // Number of colour buttons shown; below 2 it becomes 1.
    int Buttons() const { return ButtonCount; }
    void SetButtons(int value);
    // Size of one colour button in pixels; 10 or less becomes 10.
    int ButtonWidth() const { return ButtonWidthValue; }
    void SetButtonWidth(int value);
    int ButtonHeight() const { return ButtonHeightValue; }
    void SetButtonHeight(int value);
    // Index of the first visible entry, clamped to 0..Count - Buttons.
    int Position() const { return PositionValue; }
    void SetPosition(int value);
    // Index of the selected entry, clamped to 0..Count - 1 (0 when the
    // collection is empty, which GetSelected reports as no selection).
    // Every assignment reports OnColorChanged, even of the same index: the
    // entry at that index may have changed.
    int PressedButton() const { return PressedButtonValue; }
    void SetPressedButton(int value);
    bool MoveVisible() const { return MoveButtonsVisible; }
    void SetMoveVisible(bool visible);
    QString ScrollHint() const { return ScrollHintText; }
    void SetScrollHint(const QString& hint);
    QString MoveHint() const { return MoveHintText; }
    void SetMoveHint(const QString& hint);
    // Written on the strip while the collection has no entries, so that a new
    // user learns what the empty strip is for.
    QString EmptyText() const { return EmptyTextValue; }
    void SetEmptyText(const QString& text);

    // Whether the entries changed since the owner last cleared the flag
    // (after a successful save). Loading through Colors() leaves it alone.
    bool Modified() const { return ModifiedValue; }
    void SetModified(bool modified) { ModifiedValue = modified; }

    // Appends a copy, selects it and scrolls it into the last visible place.
    void AddColor(const TPaletteColor& entry);
    // Overwrites the selected entry; nothing without a selection.
    void ReplaceSelected(const TPaletteColor& entry);
    // Copies the selected entry; false when there is no valid selection.
    [[nodiscard]] bool GetSelected(TPaletteColor& entry) const;
    // Deletes the selected entry; the selection keeps its index (clamped).
    void DeleteSelected();
    // Exchanges the selected entry with its neighbour delta places away,
    // clamped to the list; it stays selected and is scrolled into view.
    void MoveSelected(int delta);
    void ScrollLeft() { SetPosition(PositionValue - 1); }
    void ScrollRight() { SetPosition(PositionValue + 1); }
    // Selection and position back to the start, after the collection was
    // loaded anew.
    void Reset();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void OnColorChanged();
    // A click anywhere on the strip, after any change of the selection.
    void OnColorClick();
    void OnDblClick();

protected:
    void changeEvent(QEvent* event) override;

private:
    friend class TPaletteStrip;

    void PaintStrip(QPainter& painter) const;
    void StripClicked(int x);
    void LayOut();
    void UpdateGlyphs();
    bool HasSelection() const;
    void ScrollIntoView(int index);

    TPaletteList ColorList;
    int ButtonCount = 5;
    int ButtonWidthValue = 32;
    int ButtonHeightValue = 32;
    int PositionValue = 0;
    int PressedButtonValue = 0;
    bool MoveButtonsVisible = true;
    bool ModifiedValue = false;
    QString ScrollHintText;
    QString MoveHintText;
    QString EmptyTextValue;

    QToolButton* btScrollLeft;
    TPaletteStrip* pbxColors;
    QToolButton* btScrollRight;
    QToolButton* btMoveLeft;
    QToolButton* btMoveRight;
};
