// vostrel edit, run in this process as the program runs it, its window driven
// like a person would: widgets clicked, the column chooser answered, Save pressed.
#include "command/commands.h"
#include "command/editwindow.h"
#include "panelhost.h"
#include "command/runnercontext.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QProcess>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Runs `vostrel edit ARGS` while the window answers as drive() says.
int runEdit(const std::vector<std::string>& args, std::function<void(EditWindow*)> drive)
{
    CLI::App app;
    // addEditCommand is the only call that fills this list, so commands.front() below is the edit
    // command.
    CommandList commands;
    addEditCommand(app, commands);
    // With the arguments {"SignatureCrypto", "col=pem"}, parse() receives {"col=pem",
    // "SignatureCrypto", "edit"}.
    std::vector<std::string> reversed{"edit"};
    reversed.insert(reversed.end(), args.begin(), args.end());
    std::reverse(reversed.begin(), reversed.end()); // CLI11 takes them last first
    app.parse(reversed);

    // The answer is armed before run(), because drive() has to act while run() has the window
    // open. The flag means something only once run() has returned.
    auto answered = answerNextDialog<EditWindow>(drive);
    RunnerContext context;
    context.pluginPath = VOSTREL_PLUGIN_PATH;
    const int status = commands.front().run(context);
    // This check is non-fatal because gtest's ASSERT macros cannot be used in a function that
    // returns a value. The status still reaches the caller.
    EXPECT_TRUE(*answered) << "the window never came";
    return status;
}

// A file that cannot be opened gives a marker text, not an empty string, so a comparison tells a
// file that was never written from one written empty.
QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<no file>");
}

// Clicks half the height in from the left edge, where the indicator is: for a box 20 pixels high,
// at (10, 10). The default click position is the widget's centre, which can lie beyond the label
// when the layout stretches the box, and a check box ignores clicks there.
void clickIndicator(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->height() / 2, box->height() / 2));
}

// Chooses a column in the chooser when it opens, and reports what it offered.
std::shared_ptr<bool> chooseColumn(const QString& column, QStringList* offered)
{
    // Call this before the click that opens the chooser. The lambda copies column but keeps only
    // the pointer offered, so that list must live until the dialog has been answered.
    return answerNextDialog<QInputDialog>([column, offered](QInputDialog* dialog) {
        *offered = dialog->comboBoxItems();
        // The value is set before accept(), which closes the dialog with whatever is selected at
        // that moment.
        dialog->setTextValue(column);
        dialog->accept();
    });
}
} // namespace

// Two edits go through the panel. The click turns on int64ToKey, and Key_Up moves the encoding one
// item up from the stored 1, after which the saved element has no encoding attribute at all.
TEST(EditCommand, ReaderPanelEditedAndSaved)
{
    QTemporaryDir folder;
    const QString out = folder.filePath("settings.xml");
    // The window can be asked only inside the callback, so its state is carried out in this
    // variable and checked after runEdit.
    bool modifiedBeforeSave = false;
    const int status = runEdit(
        {"ReadAlteryx", "fileName=data/sales.yxdb", "encoding=1", "-o", out.toStdString()}, [&](EditWindow* window) {
            UpdateClassWidget* panel = window->panel();
            // A fatal failure here returns from the lambda only, not from the test.
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->objectName(), "Interface_ActionAlteryxRead");
            EXPECT_TRUE(panel->isVisible());
            EXPECT_FALSE(window->isWindowModified());
            clickIndicator(panel->findChild<QCheckBox*>(QStringLiteral("cb64ToKey")));
            QTest::keyClick(panel->findChild<QComboBox*>(QStringLiteral("cmbEncoding")), Qt::Key_Up);
            modifiedBeforeSave = window->isWindowModified();
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("pbSave")), Qt::LeftButton);
        });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(modifiedBeforeSave);
    EXPECT_EQ(fileText(out), "<Action type='ReadAlteryx' version='2.29' fileName='data/sales.yxdb' int64ToKey='1'/>\n");
}

// The chooser offers the input's columns: a CSV header, or what ReadAlteryx delivers for a .yxdb file.
TEST(EditCommand, ColumnChooserOffersTheInputsColumns)
{
    QTemporaryDir folder;
    const QString csv = folder.filePath("input.csv");
    {
        // The inner block closes the file, and so flushes it, before the command reads it.
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The header starts with a UTF-8 byte order mark and has a quoted comma. It must give
        // three names: "id" without the mark, and "pem, text" as one column without its quotes.
        file.write("\xEF\xBB\xBFid,\"pem, text\",certificate\n1,a,b\n");
    }
    const QString yxdb = folder.filePath("input.yxdb");
    {
        QFile file(yxdb);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        YxdbWriter::writeSample(&file);
    }
    // The expected names come from the writer's own column list, so a change to the sample needs
    // no change here.
    QStringList sampleNames;
    for (const YxdbWriter::Column& column : YxdbWriter::sampleColumns())
        sampleNames << column.name;

    struct Case
    {
        QString input;
        QStringList columns;
        QString chosen;
    };
    const Case cases[] = {
        {csv, {"id", "pem, text", "certificate"}, "pem, text"},
        {yxdb, sampleNames, sampleNames.last()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input.toStdString());
        const QString out = folder.filePath("settings.xml");
        QStringList offered;
        QString buttonText;
        const int status =
            runEdit({"SignatureCrypto", "col=id", "--input", c.input.toStdString(), "-o", out.toStdString()},
                    [&](EditWindow* window) {
                        // The chooser opens and is answered inside the mouseClick below, so its
                        // answer is armed first and the flag can be checked as soon as the click
                        // returns.
                        auto answered = chooseColumn(c.chosen, &offered);
                        auto* pbCol = window->panel()->findChild<QPushButton*>(QStringLiteral("pbCol"));
                        QTest::mouseClick(pbCol, Qt::LeftButton);
                        EXPECT_TRUE(*answered);
                        // Read before Save is pressed, while the panel is still there to ask.
                        buttonText = pbCol->text();
                        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("pbSave")), Qt::LeftButton);
                    });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(offered, c.columns);
        EXPECT_EQ(buttonText, c.chosen);
        EXPECT_EQ(fileText(out),
                  QStringLiteral("<Action type='SignatureCrypto' version='2.56' col='%1'/>\n").arg(c.chosen));
    }
}

// Save hands over what only the panel still holds: a stored count the spin box cannot show.
TEST(EditCommand, SaveAppliesPendingEdits)
{
    QTemporaryDir folder;
    const QString out = folder.filePath("settings.xml");
    const int status = runEdit(
        {"SignatureCrypto", "col=pem", "job=1", "nCertif=1000", "-o", out.toStdString()}, [](EditWindow* window) {
            // Nothing is edited before Save. The action still holds 1000 while the spin box shows
            // its maximum of 999, and pressing Save writes the shown value back, hence
            // nCertif='999' below.
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("pbSave")), Qt::LeftButton);
        });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fileText(out), "<Action type='SignatureCrypto' version='2.56' col='pem' job='1' nCertif='999'/>\n");
}

// A setting is changed first, so there is an edit to discard. Cancel gives status 1, and the
// output file is not even created.
TEST(EditCommand, CancelWritesNothing)
{
    QTemporaryDir folder;
    const QString out = folder.filePath("settings.xml");
    const int status = runEdit({"SignatureCrypto", "col=pem", "-o", out.toStdString()}, [](EditWindow* window) {
        clickIndicator(window->panel()->findChild<QCheckBox*>(QStringLiteral("cbAddBE")));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("pbCancel")), Qt::LeftButton);
    });
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(QFile::exists(out));
}

// The program itself: plug-in found, window shown and pictured, settings printed.
TEST(EditCommand, ProgramShowsPicturesAndSavesTheWindow)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath("window.png");
    QProcess vostrel;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program create and draw its window without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    vostrel.setProcessEnvironment(environment);
    // QProcess passes each list entry as one argument without a shell, so the space in the file
    // name needs no quoting. With no -o, the settings go to standard output.
    vostrel.start(QStringLiteral(VOSTREL_VOSTREL_PATH),
                  {"edit", "ReadAlteryx", "fileName=in/a b.yxdb", "doBlob=1", "--screenshot", picture});
    ASSERT_TRUE(vostrel.waitForFinished(30000));
    EXPECT_EQ(vostrel.exitCode(), 0) << vostrel.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(vostrel.readAllStandardOutput()),
              "<Action type='ReadAlteryx' version='2.29' fileName='in/a b.yxdb' doBlob='1'/>\n");
    // QImage is null when the picture is absent or cannot be decoded, so this also proves that the
    // file was written.
    const QImage image(picture);
    ASSERT_FALSE(image.isNull());
    // The panel keeps the size of its form inside the window.
    EXPECT_GE(image.width(), 538);
    EXPECT_GE(image.height(), 237);
}
