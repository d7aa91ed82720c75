// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageWindowTesting.h"

#include "imagewin/PalettePanel.h"

#include <QSignalSpy>
#include <QToolButton>

namespace {

// Entry i of a test collection has red i + 1, so the order can be read back;
// green and blue keep neighbours apart on the screen.
TPaletteColor Entry(int i) {
    TPaletteColor entry;
    // Red i + 1 lets Order read the index back while i stays below 255, since larger values wrap
    // the byte. For example, Entry(2) gives red 3, green 80 and blue 255 - 60 = 195, and Entry(70)
    // gives red 71, which Order reads back as 70.
    entry.Color = RGBColor(uint8_t(i + 1), uint8_t(40 * i % 256), uint8_t(255 - 30 * i % 256));
    // The comment text is what the tests compare after GetSelected, because it identifies an entry
    // without decoding its colour.
    entry.Comment = "entry " + std::to_string(i);
    return entry;
}

// A collection of count entries, as loading a file leaves it: not modified.
void Fill(TPalettePanel& panel, int count) {
    // Adding straight to the collection goes around the panel's edit methods. The Reset that
    // follows brings position and selection back to the start, as resetGoesBackToTheStart checks.
    for (int i = 0; i < count; ++i)
        panel.Colors().Add(std::make_unique<TPaletteColor>(Entry(i)));
    panel.Reset();
}

// Undoes Entry's red encoding, so the result lists the original indices in their current order,
// e.g. {1, 0, 2} after the first two entries swap.
QList<int> Order(const TPalettePanel& panel) {
    QList<int> order;
    for (int i = 0; i < panel.Colors().Count(); ++i)
        order.push_back(RedOf(panel.Colors()[i]->Color) - 1);
    return order;
}

// Finds one of the four arrow tool buttons by object name, so the tests can check enabled state,
// tooltips and visibility without the panel exposing them.
QToolButton* Button(const TPalettePanel& panel, const char* name) {
    return panel.findChild<QToolButton*>(QString::fromLatin1(name));
}

// The child that paints the entries and takes mouse clicks; its size, pixels and click coordinates
// are measured from its own left edge.
QWidget* Strip(const TPalettePanel& panel) {
    return panel.findChild<QWidget*>(QStringLiteral("pbxColors"));
}

// Converts the stored colour to a QColor so it compares directly with pixels grabbed from the
// strip.
QColor ColorOf(const TPaletteColor& entry) {
    return QColor(RedOf(entry.Color), GreenOf(entry.Color), BlueOf(entry.Color));
}

} // namespace

// Each slot builds its own panel, so no state carries from one test to the next. A slot ending in
// _data supplies the rows that QtTest feeds to the slot of the same name without the suffix.
class PalettePanelTest : public QObject {
    Q_OBJECT

private slots:
    // The rows show the lower bounds kept on writing: Buttons is at least 1, and ButtonWidth and
    // ButtonHeight are at least 10. Any value at or above its bound is stored as given.
    void propertiesClampWhenWritten_data() {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("expected");
        QTest::newRow("no buttons") << QByteArray("Buttons") << 0 << 1;
        QTest::newRow("negative buttons") << QByteArray("Buttons") << -3 << 1;
        QTest::newRow("one button") << QByteArray("Buttons") << 1 << 1;
        QTest::newRow("two buttons") << QByteArray("Buttons") << 2 << 2;
        QTest::newRow("many buttons") << QByteArray("Buttons") << 12 << 12;
        // A width of 4 is raised to 10, while 11 in the next rows shows there is no rounding above
        // the bound.
        QTest::newRow("narrow buttons") << QByteArray("ButtonWidth") << 4 << 10;
        QTest::newRow("width 10") << QByteArray("ButtonWidth") << 10 << 10;
        QTest::newRow("width 11") << QByteArray("ButtonWidth") << 11 << 11;
        QTest::newRow("flat buttons") << QByteArray("ButtonHeight") << -1 << 10;
        QTest::newRow("height 40") << QByteArray("ButtonHeight") << 40 << 40;
    }

    // The strip is as wide as its buttons plus two pixels, whatever was asked.
    void propertiesClampWhenWritten() {
        QFETCH(QByteArray, property);
        QFETCH(int, written);
        QFETCH(int, expected);
        TPalettePanel panel;
        // The defaults are 5 buttons of 32 by 32 pixels; the rows start from them.
        QCOMPARE(panel.Buttons(), 5);
        QCOMPARE(panel.ButtonWidth(), 32);
        QCOMPARE(panel.ButtonHeight(), 32);
        // QObject::setProperty returns true only for a property declared with Q_PROPERTY, so this
        // also proves each name is a real property and not a dynamic one.
        QVERIFY(panel.setProperty(property.constData(), written));
        QCOMPARE(panel.property(property.constData()).toInt(), expected);
        // With the defaults, the width is 5 * 32 + 2 = 162; after ButtonWidth 4 is clamped to 10,
        // it is 5 * 10 + 2 = 52.
        QCOMPARE(Strip(panel)->width(), panel.ButtonWidth() * panel.Buttons() + 2);
        QCOMPARE(Strip(panel)->height(), panel.ButtonHeight());
    }

    // Position runs from 0 to max(0, count - buttons). Scroll left is enabled when position is
    // above 0, and scroll right when it is below that maximum. With 10 entries and 5 buttons the
    // maximum is 5, so 9 becomes 5 and -2 becomes 0.
    void positionClampsAndEnablesScrolling_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("scrollLeft");
        QTest::addColumn<bool>("scrollRight");
        // When all entries fit, the maximum is 0, so any written position falls to 0 and both
        // arrows stay disabled.
        QTest::newRow("fewer entries than buttons") << 3 << 5 << 2 << 0 << false << false;
        QTest::newRow("empty collection") << 0 << 5 << 1 << 0 << false << false;
        QTest::newRow("at the start") << 10 << 5 << 0 << 0 << false << true;
        QTest::newRow("in the middle") << 10 << 5 << 3 << 3 << true << true;
        QTest::newRow("at the end") << 10 << 5 << 5 << 5 << true << false;
        QTest::newRow("beyond the end") << 10 << 5 << 9 << 5 << true << false;
        QTest::newRow("before the start") << 10 << 5 << -2 << 0 << false << true;
        // One button over 4 entries gives a maximum of 3, so 3 is kept and only the left arrow is
        // live.
        QTest::newRow("one button") << 4 << 1 << 3 << 3 << true << false;
    }

    void positionClampsAndEnablesScrolling() {
        QFETCH(int, count);
        QFETCH(int, buttons);
        QFETCH(int, written);
        QFETCH(int, expected);
        QFETCH(bool, scrollLeft);
        QFETCH(bool, scrollRight);
        TPalettePanel panel;
        // The button count is set before the entries and the position, so the clamp uses the final
        // count.
        panel.SetButtons(buttons);
        Fill(panel, count);
        panel.SetPosition(written);
        QCOMPARE(panel.Position(), expected);
        QCOMPARE(Button(panel, "btScrollLeft")->isEnabled(), scrollLeft);
        QCOMPARE(Button(panel, "btScrollRight")->isEnabled(), scrollRight);
    }

    // More buttons show more of the list, so the window slides back.
    void moreButtonsReclampPosition() {
        TPalettePanel panel;
        Fill(panel, 10);
        panel.SetPosition(5);
        // Eight buttons over 10 entries leave a maximum position of 10 - 8 = 2, so 5 falls to 2.
        // That is still above 0, which keeps scroll left enabled.
        panel.SetButtons(8);
        QCOMPARE(panel.Position(), 2);
        QVERIFY(!Button(panel, "btScrollRight")->isEnabled());
        QVERIFY(Button(panel, "btScrollLeft")->isEnabled());
    }

    // The selection runs from 0 to count - 1, and an empty collection keeps 0 with nothing to get.
    // Move left needs the selection above 0, and move right needs it below count - 1.
    void pressedButtonClampsAndEnablesMoving_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("moveLeft");
        QTest::addColumn<bool>("moveRight");
        QTest::addColumn<bool>("selected");
        QTest::newRow("empty collection") << 0 << 3 << 0 << false << false << false;
        QTest::newRow("one entry") << 1 << 0 << 0 << false << false << true;
        QTest::newRow("before the first") << 4 << -1 << 0 << false << true << true;
        QTest::newRow("inside") << 4 << 2 << 2 << true << true << true;
        QTest::newRow("the last") << 4 << 3 << 3 << true << false << true;
        QTest::newRow("beyond the last") << 4 << 9 << 3 << true << false << true;
    }

    // Every assignment is reported, even one that ends where it started.
    void pressedButtonClampsAndEnablesMoving() {
        QFETCH(int, count);
        QFETCH(int, written);
        QFETCH(int, expected);
        QFETCH(bool, moveLeft);
        QFETCH(bool, moveRight);
        QFETCH(bool, selected);
        TPalettePanel panel;
        Fill(panel, count);
        // The spy starts after Fill, so it counts only the notification from SetPressedButton.
        QSignalSpy changed(&panel, &TPalettePanel::OnColorChanged);
        panel.SetPressedButton(written);
        QCOMPARE(panel.PressedButton(), expected);
        // Exactly one notification arrives, even in the one-entry row, where 0 is written over 0.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Button(panel, "btMoveLeft")->isEnabled(), moveLeft);
        QCOMPARE(Button(panel, "btMoveRight")->isEnabled(), moveRight);
        TPaletteColor entry;
        // GetSelected copies the selected entry into its argument and returns whether there was
        // one.
        QCOMPARE(panel.GetSelected(entry), selected);
        if (selected)
            QCOMPARE(entry.Comment, Entry(expected).Comment);
        // Changing the selection alone does not mark the collection as modified.
        QVERIFY(!panel.Modified());
    }

    // The expected position is max(0, count + 1 - 5) with the default 5 buttons. Adding to 5
    // entries makes 6, so the position is 1; adding to 9 makes 10, so it is 5.
    void addColorSelectsAndShowsItLast_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("position");
        QTest::newRow("into an empty collection") << 0 << 0;
        QTest::newRow("still fits") << 4 << 0;
        QTest::newRow("one past the buttons") << 5 << 1;
        QTest::newRow("long collection") << 9 << 5;
    }

    void addColorSelectsAndShowsItLast() {
        QFETCH(int, count);
        QFETCH(int, position);
        TPalettePanel panel;
        Fill(panel, count);
        QSignalSpy changed(&panel, &TPalettePanel::OnColorChanged);
        TPaletteColor added = Entry(50);
        // A comment holding CR LF checks that the text comes back exactly as added.
        added.Comment = "two\r\nlines";
        panel.AddColor(added);
        QCOMPARE(panel.Colors().Count(), count + 1);
        QCOMPARE(panel.PressedButton(), count);
        QCOMPARE(panel.Position(), position);
        QVERIFY(panel.Modified());
        // Only a lower bound is checked, so the number of notifications an add sends is left open.
        QVERIFY(changed.count() >= 1);
        TPaletteColor selected;
        QVERIFY(panel.GetSelected(selected));
        QCOMPARE(selected.Color, added.Color);
        QCOMPARE(selected.Comment, added.Comment);
        // The new entry is last and the window ends on it, so there is nothing further to scroll
        // right to.
        QVERIFY(!Button(panel, "btScrollRight")->isEnabled());
    }

    // The index stays, the colour behind it changes, and whoever shows the
    // current colour hears of it.
    void replaceSelectedOverwritesOnlyTheSelection() {
        TPalettePanel panel;
        Fill(panel, 4);
        panel.SetPressedButton(2);
        // The spy starts after the selection is made, so the single count belongs to the
        // replacement.
        QSignalSpy changed(&panel, &TPalettePanel::OnColorChanged);
        TPaletteColor replacement = Entry(70);
        panel.ReplaceSelected(replacement);
        // Entry(70) has red 71 and reads back as 70, in the same slot it replaced.
        QCOMPARE(Order(panel), (QList<int>{0, 1, 70, 3}));
        QCOMPARE(panel.Colors()[2]->Comment, replacement.Comment);
        QCOMPARE(panel.PressedButton(), 2);
        QVERIFY(panel.Modified());
        QCOMPARE(changed.count(), 1);

        TPalettePanel empty;
        // With no entries there is no selection, so the replacement is dropped: nothing is added
        // and nothing is marked modified.
        empty.ReplaceSelected(replacement);
        QCOMPARE(empty.Colors().Count(), 0);
        QVERIFY(!empty.Modified());
    }

    // Deleting keeps the selected index unless it was the last, which then steps back by one. The
    // position is re-clamped against the shorter list.
    void deleteSelectedKeepsTheIndex_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<int>("expectedPressed");
        QTest::addColumn<int>("expectedPosition");
        QTest::addColumn<bool>("modified");
        QTest::newRow("in the middle") << 4 << 0 << 1 << QList<int>{0, 2, 3} << 1 << 0 << true;
        // Eight entries with 5 buttons allow position 3. Deleting index 7 leaves 7 entries, so the
        // maximum drops to 2 and the selection to 6.
        QTest::newRow("the last, scrolled to the end")
            << 8 << 3 << 7 << QList<int>{0, 1, 2, 3, 4, 5, 6} << 6 << 2 << true;
        QTest::newRow("the first") << 3 << 0 << 0 << QList<int>{1, 2} << 0 << 0 << true;
        QTest::newRow("the only one") << 1 << 0 << 0 << QList<int>{} << 0 << 0 << true;
        // With nothing to delete, the collection stays unmodified.
        QTest::newRow("nothing to delete") << 0 << 0 << 0 << QList<int>{} << 0 << 0 << false;
    }

    void deleteSelectedKeepsTheIndex() {
        QFETCH(int, count);
        QFETCH(int, position);
        QFETCH(int, pressed);
        QFETCH(QList<int>, order);
        QFETCH(int, expectedPressed);
        QFETCH(int, expectedPosition);
        QFETCH(bool, modified);
        TPalettePanel panel;
        Fill(panel, count);
        panel.SetPosition(position);
        panel.SetPressedButton(pressed);
        panel.DeleteSelected();
        QCOMPARE(Order(panel), order);
        QCOMPARE(panel.PressedButton(), expectedPressed);
        QCOMPARE(panel.Position(), expectedPosition);
        QCOMPARE(panel.Modified(), modified);
        TPaletteColor entry;
        // A selection remains exactly when any entry remains.
        QCOMPARE(panel.GetSelected(entry), !order.isEmpty());
    }

    // MoveSelected swaps the selected entry with its neighbour at delta, and the selection follows
    // it. The window scrolls only as far as it needs to keep the moved entry visible. At either
    // end the move does nothing and leaves the collection unmodified.
    void moveSelectedExchangesAndFollows_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<int>("expectedPressed");
        QTest::addColumn<int>("expectedPosition");
        QTest::addColumn<bool>("modified");
        QTest::newRow("first to the left")
            << 3 << 5 << 0 << 0 << -1 << QList<int>{0, 1, 2} << 0 << 0 << false;
        QTest::newRow("last to the right")
            << 3 << 5 << 0 << 2 << +1 << QList<int>{0, 1, 2} << 2 << 0 << false;
        QTest::newRow("to the right") << 3 << 5 << 0 << 0 << +1 << QList<int>{1, 0, 2} << 1 << 0 << true;
        QTest::newRow("to the left") << 3 << 5 << 0 << 2 << -1 << QList<int>{0, 2, 1} << 1 << 0 << true;
        // The window shows 0..2; entry 2 moves to index 3, so the position becomes 1 to show 1..3
        // with the entry at the right edge.
        QTest::newRow("out of the window to the right")
            << 6 << 3 << 0 << 2 << +1 << QList<int>{0, 1, 3, 2, 4, 5} << 3 << 1 << true;
        // Position 2 shows 2..4; moving to index 1 slides the window to 1 so the entry sits at the
        // left edge.
        QTest::newRow("out of the window to the left")
            << 6 << 3 << 2 << 2 << -1 << QList<int>{0, 2, 1, 3, 4, 5} << 1 << 1 << true;
        // Position 5 stays after entry 0 is selected, since otherwise the expected 1 could not
        // follow. The move puts the entry at index 1, and the window jumps back until that index
        // is its left edge.
        QTest::newRow("selection scrolled away")
            << 8 << 3 << 5 << 0 << +1 << QList<int>{1, 0, 2, 3, 4, 5, 6, 7} << 1 << 1 << true;
        QTest::newRow("empty collection") << 0 << 5 << 0 << 0 << +1 << QList<int>{} << 0 << 0 << false;
    }

    void moveSelectedExchangesAndFollows() {
        QFETCH(int, count);
        QFETCH(int, buttons);
        QFETCH(int, position);
        QFETCH(int, pressed);
        QFETCH(int, delta);
        QFETCH(QList<int>, order);
        QFETCH(int, expectedPressed);
        QFETCH(int, expectedPosition);
        QFETCH(bool, modified);
        TPalettePanel panel;
        panel.SetButtons(buttons);
        Fill(panel, count);
        // The position is set before the selection, as the rows expect the selection not to pull
        // the window.
        panel.SetPosition(position);
        panel.SetPressedButton(pressed);
        panel.MoveSelected(delta);
        QCOMPARE(Order(panel), order);
        QCOMPARE(panel.PressedButton(), expectedPressed);
        QCOMPARE(panel.Position(), expectedPosition);
        QCOMPARE(panel.Modified(), modified);
    }

    void resetGoesBackToTheStart() {
        TPalettePanel panel;
        Fill(panel, 10);
        panel.SetPosition(4);
        panel.SetPressedButton(6);
        // Trimming straight on the collection shortens the list from 10 to 7 behind the panel's
        // back, so Reset must re-clamp.
        panel.Colors().TrimTo(7); // as a newly loaded, shorter file
        // Seven entries over 5 buttons still overflow, which leaves scroll right enabled after
        // Reset puts everything at 0.
        panel.Reset();
        QCOMPARE(panel.Position(), 0);
        QCOMPARE(panel.PressedButton(), 0);
        QVERIFY(!Button(panel, "btScrollLeft")->isEnabled());
        QVERIFY(Button(panel, "btScrollRight")->isEnabled());
        QVERIFY(!Button(panel, "btMoveLeft")->isEnabled());
    }

    // The changes column is 1 when the click moves the selection and 0 when it lands on the
    // selected entry or on no entry.
    void clickSelectsTheEntryUnderTheMouse_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("expectedPressed");
        QTest::addColumn<int>("changes");
        // Position 2 (0 when all fit) and entry 3 selected; buttons 32 pixels wide.
        QTest::newRow("first visible button") << 10 << 0 << 2 << 1;
        // x = 95 is the last pixel of the third visible button (64..95), which is entry 2 + 2 = 4.
        QTest::newRow("third visible button") << 10 << 2 * 32 + 31 << 4 << 1;
        // x = 37 lies in the second button, which is entry 3 and already selected, so no change is
        // reported.
        QTest::newRow("the selected one") << 10 << 32 + 5 << 3 << 0;
        // x = 161 lies past 5 * 32 = 160, in the two extra pixels of the strip, so no entry is
        // hit.
        QTest::newRow("the spare pixels after the last button") << 10 << 5 * 32 + 1 << 3 << 0;
        // With 4 entries the position clamps to 0. x = 133 falls in the fifth button, where no
        // entry exists.
        QTest::newRow("past the end of a short collection") << 4 << 4 * 32 + 5 << 3 << 0;
    }

    // A click always reports itself, after any change of the selection.
    void clickSelectsTheEntryUnderTheMouse() {
        QFETCH(int, count);
        QFETCH(int, x);
        QFETCH(int, expectedPressed);
        QFETCH(int, changes);
        TPalettePanel panel;
        Fill(panel, count);
        panel.SetPosition(2);
        panel.SetPressedButton(3);
        QSignalSpy changed(&panel, &TPalettePanel::OnColorChanged);
        QSignalSpy clicked(&panel, &TPalettePanel::OnColorClick);
        QList<int> pressedWhenClicked;
        // The slot records the selection at the moment the click is reported, proving the
        // selection has already changed by then.
        connect(&panel, &TPalettePanel::OnColorClick, this,
                [&] { pressedWhenClicked.push_back(panel.PressedButton()); });
        // y = 10 lies inside the 32-pixel-high strip.
        QTest::mouseClick(Strip(panel), Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
        QCOMPARE(panel.PressedButton(), expectedPressed);
        QCOMPARE(changed.count(), changes);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(pressedWhenClicked, QList<int>{expectedPressed});
        // Selecting by mouse does not mark the collection as modified.
        QVERIFY(!panel.Modified());
    }

    void doubleClickReportsOnce() {
        TPalettePanel panel;
        Fill(panel, 3);
        QSignalSpy clicked(&panel, &TPalettePanel::OnColorClick);
        QSignalSpy doubleClicked(&panel, &TPalettePanel::OnDblClick);
        // x = 40 falls in the second button, which is entry 1.
        const QPoint at(40, 10);
        QTest::mouseClick(Strip(panel), Qt::LeftButton, Qt::NoModifier, at);
        // A click followed by a double-click on the same spot must give one click report and one
        // double-click report. The presses belonging to the double-click therefore do not report
        // as clicks again.
        QTest::mouseDClick(Strip(panel), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(Strip(panel), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(doubleClicked.count(), 1);
        QCOMPARE(panel.PressedButton(), 1);
        // The right button is for the owner's menu; it selects nothing.
        QTest::mouseClick(Strip(panel), Qt::RightButton, Qt::NoModifier, QPoint(70, 10));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(panel.PressedButton(), 1);
    }

    void arrowsStepOnceWhenClicked() {
        TPalettePanel panel;
        Fill(panel, 10);
        // Ten entries over 5 buttons leave room to scroll, so one click steps the position from 0
        // to 1.
        QTest::mouseClick(Button(panel, "btScrollRight"), Qt::LeftButton);
        QCOMPARE(panel.Position(), 1);
        // Entry 0 is still selected after the scroll; moving it right swaps it with entry 1, and
        // the selection follows to index 1.
        QTest::mouseClick(Button(panel, "btMoveRight"), Qt::LeftButton);
        QCOMPARE(Order(panel).mid(0, 3), (QList<int>{1, 0, 2}));
        QCOMPARE(panel.PressedButton(), 1);
        QTest::mouseClick(Button(panel, "btScrollLeft"), Qt::LeftButton);
        QCOMPARE(panel.Position(), 0);
        // Scrolling back to 0 does not move the selection, so move left swaps index 1 with 0 and
        // restores the order.
        QTest::mouseClick(Button(panel, "btMoveLeft"), Qt::LeftButton);
        QCOMPARE(Order(panel).mid(0, 3), (QList<int>{0, 1, 2}));
    }

    // Held down, the arrows repeat until there is nowhere further to go.
    void arrowsRepeatWhileHeld() {
        TPalettePanel panel;
        Fill(panel, 12);
        // The panel is shown and exposed, as the repeat is driven from the event loop while a
        // button stays down.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        QToolButton* scrollRight = Button(panel, "btScrollRight");
        QTest::mousePress(scrollRight, Qt::LeftButton);
        // Twelve entries over 5 buttons end at position 7. The long timeout gives the repeat time
        // to walk all seven steps.
        QTRY_COMPARE_WITH_TIMEOUT(panel.Position(), 7, 10000);
        QTest::mouseRelease(scrollRight, Qt::LeftButton);
        QVERIFY(!scrollRight->isEnabled());

        QToolButton* moveRight = Button(panel, "btMoveRight");
        QTest::mousePress(moveRight, Qt::LeftButton);
        // Entry 0 walks from index 0 to 11 one swap at a time, and each swap shifts one of the
        // others left by one.
        QTRY_COMPARE_WITH_TIMEOUT(panel.PressedButton(), 11, 10000);
        QTest::mouseRelease(moveRight, Qt::LeftButton);
        QCOMPARE(Order(panel), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}));
        QVERIFY(panel.Modified());
        // Once the selection is last, the move-right arrow disables itself, which is what ends the
        // repeat.
        QVERIFY(!moveRight->isEnabled());
    }

    // Each visible entry fills its button inside a 4-pixel frame; the
    // selected button is sunken and its colour one pixel further in.
    void paintsTheVisibleEntries() {
        TPalettePanel panel;
        panel.SetButtons(3);
        Fill(panel, 6);
        // Position 2 with 3 buttons shows entries 2, 3 and 4, and entry 3 is the selected one.
        panel.SetPosition(2);
        panel.SetPressedButton(3);
        const QImage strip = Strip(panel)->grab().toImage();
        const int w = panel.ButtonWidth();
        const int h = panel.ButtonHeight();
        for (int column = 0; column < 3; ++column) {
            const int index = column + 2;
            const QColor colour = ColorOf(*panel.Colors()[index]);
            const int left = column * w;
            const bool pressed = index == 3;
            QCOMPARE(strip.pixelColor(left + w / 2, h / 2), colour);
            // (left + 4, 4) is the first pixel inside the frame. A raised button has its colour
            // there, while the sunken one starts one pixel further in.
            QCOMPARE(strip.pixelColor(left + 4, 4) == colour, !pressed);
            // (left + w - 4, h - 4) is frame on a raised button, but colour on the sunken one
            // because its fill is shifted one pixel.
            QCOMPARE(strip.pixelColor(left + w - 4, h - 4) == colour, pressed);
            // Pixel 3 from the left is still frame on every button, raised or sunken.
            QVERIFY(strip.pixelColor(left + 3, h / 2) != colour);
        }
        // Raised and sunken frames differ at their corner.
        QVERIFY(strip.pixelColor(0, 0) != strip.pixelColor(w, 0));
        // The strip is cleared where no entry is left to show.
        TPalettePanel shortPanel;
        Fill(shortPanel, 2);
        const QImage shortStrip = Strip(shortPanel)->grab().toImage();
        // Two entries leave the third button's area blank, painted in the window colour.
        QCOMPARE(shortStrip.pixelColor(2 * w + w / 2, h / 2), shortPanel.palette().color(QPalette::Window));
    }

    void emptyStripSaysWhatItIsFor() {
        TPalettePanel panel;
        const QColor ground = panel.palette().color(QPalette::Window);
        // Reports whether any pixel of the grab differs from the window colour, i.e. whether
        // anything was drawn.
        const auto inked = [&](const QImage& strip) {
            for (int y = 0; y < strip.height(); ++y)
                for (int x = 0; x < strip.width(); ++x)
                    if (strip.pixelColor(x, y) != ground)
                        return true;
            return false;
        };
        // With no entries and no empty text, the strip stays blank.
        QVERIFY(!inked(Strip(panel)->grab().toImage()));
        panel.SetEmptyText(QStringLiteral("Colors: double-click to add"));
        QVERIFY(inked(Strip(panel)->grab().toImage()));
        // Entries take the strip over.
        Fill(panel, 1);
        const QImage filled = Strip(panel)->grab().toImage();
        QCOMPARE(filled.pixelColor(panel.ButtonWidth() / 2, panel.ButtonHeight() / 2), ColorOf(*panel.Colors()[0]));
        // With one entry, the fourth button's area is back to the window colour, so the empty text
        // is no longer drawn.
        QCOMPARE(filled.pixelColor(3 * panel.ButtonWidth(), panel.ButtonHeight() / 2), ground);
    }

    void moveButtonsAndHints() {
        TPalettePanel panel;
        // The width hint is taken with the move buttons shown, as the baseline to compare against.
        const int wide = panel.sizeHint().width();
        panel.SetScrollHint(QStringLiteral("Scroll"));
        panel.SetMoveHint(QStringLiteral("Move"));
        QCOMPARE(Button(panel, "btScrollLeft")->toolTip(), QStringLiteral("Scroll"));
        QCOMPARE(Button(panel, "btScrollRight")->toolTip(), QStringLiteral("Scroll"));
        QCOMPARE(Button(panel, "btMoveLeft")->toolTip(), QStringLiteral("Move"));
        QCOMPARE(Button(panel, "btMoveRight")->toolTip(), QStringLiteral("Move"));
        panel.SetMoveVisible(false);
        QVERIFY(Button(panel, "btMoveLeft")->isHidden());
        QVERIFY(Button(panel, "btMoveRight")->isHidden());
        // Hiding the move buttons makes the panel narrower, and showing them again restores
        // exactly the width of the hint.
        QVERIFY(panel.width() < wide);
        panel.SetMoveVisible(true);
        QVERIFY(!Button(panel, "btMoveLeft")->isHidden());
        QCOMPARE(panel.width(), wide);
    }
};

HUEBROOK_IMAGEWIN_TEST_MAIN(PalettePanelTest)

#include "palette_panel_qtest.moc"
