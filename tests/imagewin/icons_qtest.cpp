// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagewin/Icons.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QtTest>

class IconsTest : public QObject {
    Q_OBJECT

private slots:
    void everyDrawingLoads_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : ToolIconNames())
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // Fails as well when the desktop lacks the SVG image plugin.
    void everyDrawingLoads() {
        QFETCH(QString, name);
        const QByteArray latin = name.toLatin1();
        const QIcon own(ToolIconFile(latin.constData()));
        for (const int size : {16, 24, 48}) {
            const QImage image = own.pixmap(size, size).toImage();
            QVERIFY2(!image.isNull(), qPrintable(QStringLiteral("%1 at %2").arg(name).arg(size)));
            int painted = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
            QVERIFY2(painted > image.width() * image.height() / 20, qPrintable(name));
        }
        QVERIFY(!ToolIcon(latin.constData()).isNull());
    }

    // A drawing that no button names, or a name without a drawing, is a slip
    // in one of the two lists.
    void drawingsAndNamesMatch() {
        QStringList names;
        for (const char* name : ToolIconNames())
            names << QString::fromLatin1(name) + QStringLiteral(".svg");
        names.sort();
        (void)ToolIconFile(ToolIconNames().front()); // makes the drawings available
        QCOMPARE(QDir(QStringLiteral(":/icons")).entryList(QDir::Files, QDir::Name), names);
    }

    void unknownNames() {
        QVERIFY(ToolIcon("tbNoSuchButton").isNull());
        QVERIFY(ToolIconFile("tbNoSuchButton").isEmpty());
        QVERIFY(ToolIcon(nullptr).isNull());
        QCOMPARE(ToolIconThemeName("tbOpen"), "document-open");
        QVERIFY(ToolIconThemeName("btWhite") == nullptr);
    }
};

QTEST_MAIN(IconsTest)
#include "icons_qtest.moc"
