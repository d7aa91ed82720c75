// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main function of a widget test program: the settings and data folders
// point at a temporary folder before anything reads them, and the program
// runs without a screen unless told otherwise.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

template <typename TestClass> int RunSandboxedTest(int argc, char** argv) {
    QTemporaryDir sandbox;
    if (!sandbox.isValid())
        return 1;
    const QDir root(sandbox.path());
    root.mkpath(QStringLiteral("config"));
    root.mkpath(QStringLiteral("data"));
    qputenv("HOME", QFile::encodeName(sandbox.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TestClass test;
    return QTest::qExec(&test, argc, argv);
}

#define HUEBROOK_SANDBOXED_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char** argv) { return RunSandboxedTest<TestClass>(argc, argv); }
