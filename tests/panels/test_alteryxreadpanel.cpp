/*
 * Checks the settings panel of the ReadAlteryx action from both sides: what the form shows for
 * given settings, and what the action holds after a user's clicks, keys and file choices. Most
 * tests build a panel from an attribute string, act on a widget found by its object name, then
 * compare the action's fields, the saved element and the number of change notifications. The
 * object names are therefore part of what is tested. The file dialog tests arm an answer first and
 * click Browse second, since the click does not return until the dialog is closed.
 */
#include "actions/readalteryx/actionalteryxread.h"
#include "panelhost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace
{
// A copy of eight of the reader's settings, taken by value so that it stays as it was while the
// action changes. A setting has to be added to the field list, the constructor and operator==
// alike before a comparison covers it.
struct ReaderSettings
{
    QString fileName;
    bool int16ToKey, int32ToKey, int64ToKey, doBlob;
    qint32 encoding;
    bool detectEncoding;
    bool spatialAsGeoJSON;

    explicit ReaderSettings(const ActionAlteryxRead* a)
        : fileName(a->fileName), int16ToKey(a->int16ToKey), int32ToKey(a->int32ToKey), int64ToKey(a->int64ToKey),
          doBlob(a->doBlob), encoding(a->encoding), detectEncoding(a->detectEncoding),
          spatialAsGeoJSON(a->spatialAsGeoJSON)
    {}
    bool operator==(const ReaderSettings& o) const
    {
        return fileName == o.fileName && int16ToKey == o.int16ToKey && int32ToKey == o.int32ToKey &&
               int64ToKey == o.int64ToKey && doBlob == o.doBlob && encoding == o.encoding &&
               detectEncoding == o.detectEncoding && spatialAsGeoJSON == o.spatialAsGeoJSON;
    }
};

// A PanelHost fixed to the ReadAlteryx type, which is what makes the unchecked cast in reader()
// valid. The attributes are the inside of the settings element, with their quotes and escapes
// already in place.
class ReaderPanel : public PanelHost
{
public:
    explicit ReaderPanel(const QString& attributes) : PanelHost(QStringLiteral("ReadAlteryx"), attributes) {}
    ActionAlteryxRead* reader() const { return static_cast<ActionAlteryxRead*>(action()); }
    int notified() const { return panel()->changeCount(); }
};

// Half the height serves as both x and y, so a box 20 high is clicked at (10, 10). The middle of a
// wide box could lie beyond its text, where a click may not toggle it.
void clickIndicator(QCheckBox* box)
{
    // Inside the check mark square, whatever the column width.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->height() / 2, box->height() / 2));
}

// Types the path into the dialog's file name field, as a user would, and accepts
// it; a path the dialog does not take as typed is refused instead, so that the
// dialog never stops the test with a message box of its own.
void chooseInDialog(QFileDialog* dialog, const QString& path)
{
    // This is the name Qt's own widget dialog gives its line edit; a native system dialog has no
    // such child. Each failure path below still closes the dialog, because the test would
    // otherwise stay inside its event loop.
    auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!nameField)
    {
        ADD_FAILURE() << "the file dialog has no file name field";
        dialog->reject();
        return;
    }
    nameField->setText(path);
    // Compared with a list of one, so a second file, or a path the dialog completed differently,
    // is refused as well.
    if (dialog->selectedFiles() != QStringList(path))
    {
        ADD_FAILURE() << "the file dialog took " << dialog->selectedFiles().join(',').toStdString();
        dialog->reject();
        return;
    }
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept is protected
}

void writeFile(const QString& path)
{
    // Opening a file for writing does not create its folders, so data/ has to be made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves only this helper; the calling test goes on with its failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}
} // namespace

TEST(ReaderPanelForm, TreeNamesTextsAndLayout)
{
    // The braces matter: with round brackets this line would declare a function instead of a
    // panel.
    ReaderPanel host{QString()};
    UpdateClassWidget* panel = host.panel();
    ASSERT_NE(panel, nullptr);

    const QMetaObject* meta = panel->metaObject();
    EXPECT_STREQ(meta->className(), "Interface_ActionAlteryxRead");
    // UpdateClassWidget does not appear in the chain, so the panel's own methods start right after
    // those of QWidget.
    EXPECT_EQ(meta->superClass(), &QWidget::staticMetaObject);
    // The names follow Qt's on_object_signal pattern, which ties each slot to a widget's object
    // name. The exact text boxes, the record window and the column list have no slot here although
    // later tests show that they store their values, so declaring one for them changes the count
    // below.
    const char* expectedSlots[] = {"on_pbBrowse_clicked()",
                                   "on_leFilename_textChanged(QString)",
                                   "on_cb16ToKey_clicked(bool)",
                                   "on_cb32ToKey_clicked(bool)",
                                   "on_cb64ToKey_clicked(bool)",
                                   "on_cbProcessBlob_clicked(bool)",
                                   "on_cmbEncoding_currentIndexChanged(int)",
                                   "on_cbSpatialAsGeoJSON_clicked(bool)"};
    // methodCount includes the inherited methods; taking away methodOffset leaves those the panel
    // class declares itself.
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), 8);
    for (int i = 0; i < 8; ++i)
    {
        // The index runs along with expectedSlots, so the order of declaration is checked too, not
        // just the set of names.
        const QMetaMethod slot = meta->method(meta->methodOffset() + i);
        EXPECT_EQ(slot.methodSignature(), QByteArray(expectedSlots[i]));
        EXPECT_EQ(slot.access(), QMetaMethod::Private);
        EXPECT_EQ(slot.methodType(), QMetaMethod::Slot);
    }

    EXPECT_EQ(panel->objectName(), "Interface_ActionAlteryxRead");
    EXPECT_EQ(panel->windowTitle(), "Interface_ActionAlteryxRead");

    QGridLayout* grid = checkedPanelFrame(panel);
    ASSERT_NE(grid, nullptr);
    QWidget* contents = grid->parentWidget();

    struct Cell
    {
        // The row span is not listed because it is 1 for each box in the table.
        const char* name;
        int row, column, columnSpan;
        const char* text;
    };
    // Positions are grid cells, not pixels. cbFixedDecimalAsText sits in row 8, below the
    // stretching spacer that is checked in row 5 at the end of this test.
    const Cell widgets[] = {
        {"cb16ToKey", 1, 0, 1, "Extract 'Int16' types as 'Key'"},
        {"cb32ToKey", 1, 1, 1, "Extract 'Int32' types as 'Key'"},
        {"cb64ToKey", 2, 0, 1, "Extract 'Int64' types as 'Key'"},
        {"cbProcessBlob", 2, 1, 1, "Process Blob types"},
        {"cbSpatialAsGeoJSON", 3, 1, 1, "Spatial objects as GeoJSON"},
        {"cbInt64AsText", 3, 0, 1, "Extract 'Int64' types as exact text"},
        {"cbFixedDecimalAsText", 8, 0, 1, "Extract 'FixedDecimal' types as exact text"},
    };
    for (const Cell& cell : widgets)
    {
        SCOPED_TRACE(cell.name);
        auto* box = host.child<QCheckBox>(cell.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), contents);
        EXPECT_EQ(box->text(), cell.text);
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(box), &row, &column, &rowSpan, &columnSpan);
        // Comparing all four numbers at once makes a failure print the whole position instead of
        // one coordinate.
        EXPECT_EQ(QVector<int>({row, column, rowSpan, columnSpan}),
                  QVector<int>({cell.row, cell.column, 1, cell.columnSpan}));
    }

    // The file row and the encoding row span both columns.
    int row, column, rowSpan, columnSpan;
    auto* fileRow = host.child<QHBoxLayout>("horizontalLayout");
    ASSERT_NE(fileRow, nullptr);
    EXPECT_EQ(fileRow->spacing(), 6);
    // A layout nested in the grid is an item like a widget, so indexOf finds the row itself. The
    // expected {0, 0, 1, 2} reads row 0, column 0, one row high and two columns wide.
    grid->getItemPosition(grid->indexOf(fileRow), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(QVector<int>({row, column, rowSpan, columnSpan}), QVector<int>({0, 0, 1, 2}));
    auto* label = host.child<QLabel>("label");
    auto* leFilename = host.child<QLineEdit>("leFilename");
    auto* pbBrowse = host.child<QPushButton>("pbBrowse");
    // The pointers are used without further checks below, so a missing widget has to end the test
    // here.
    ASSERT_TRUE(label && leFilename && pbBrowse);
    EXPECT_EQ(fileRow->indexOf(label), 0);
    EXPECT_EQ(fileRow->indexOf(leFilename), 1);
    EXPECT_EQ(fileRow->indexOf(pbBrowse), 2);
    EXPECT_EQ(label->text(), "FileName:");
    EXPECT_EQ(pbBrowse->text(), "Browse");
    EXPECT_EQ(label->sizePolicy(), QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred));
    EXPECT_EQ(leFilename->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    EXPECT_EQ(leFilename->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(pbBrowse->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(pbBrowse->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    auto* encodingRow = host.child<QHBoxLayout>("horizontalLayout_2");
    ASSERT_NE(encodingRow, nullptr);
    grid->getItemPosition(grid->indexOf(encodingRow), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(QVector<int>({row, column, rowSpan, columnSpan}), QVector<int>({4, 0, 1, 2}));
    auto* label_2 = host.child<QLabel>("label_2");
    auto* cmbEncoding = host.child<QComboBox>("cmbEncoding");
    ASSERT_TRUE(label_2 && cmbEncoding);
    EXPECT_EQ(label_2->text(), "8-bit char encoding:");
    ASSERT_EQ(encodingRow->count(), 3);
    EXPECT_EQ(encodingRow->itemAt(1)->widget(), cmbEncoding);
    // The expanding spacer takes the spare width at the end of the row, so the combo is not
    // stretched across it.
    QSpacerItem* encodingSpacer = encodingRow->itemAt(2)->spacerItem();
    ASSERT_NE(encodingSpacer, nullptr);
    EXPECT_EQ(encodingSpacer->sizeHint(), QSize(40, 20));
    EXPECT_EQ(encodingSpacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    ASSERT_EQ(cmbEncoding->count(), 3);
    EXPECT_EQ(cmbEncoding->itemText(0), "UTF-8");
    EXPECT_EQ(cmbEncoding->itemText(1), "Latin1");
    EXPECT_EQ(cmbEncoding->itemText(2), "Auto (UTF-8, else Windows-1252)");
    EXPECT_TRUE(cmbEncoding->toolTip().contains("e2 layout hold every text as UTF-8")) << cmbEncoding->toolTip().toStdString();

    // Row 5 holds the item that takes up spare height when the panel grows.
    QLayoutItem* bottom = grid->itemAtPosition(5, 0);
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(bottom->spacerItem(), nullptr);
    EXPECT_EQ(bottom->sizeHint(), QSize(425, 21));
    EXPECT_EQ(bottom->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

TEST(ReaderPanelForm, InitialSize)
{
    // Made without PanelHost because that shows the panel, and a shown window may be resized. The
    // size read here is the one the panel is built with. The panel is declared after its action,
    // so it is destroyed first.
    std::unique_ptr<ActionItem> factory(testPlugin().createAction(QStringLiteral("ReadAlteryx")));
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<UpdateClassWidget> panel(factory->createPropertiesWidget(nullptr));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->size(), QSize(538, 237));
}

// A new panel shows the settings and neither writes them nor notifies.
TEST(ReaderPanel, BuildingChangesNothing)
{
    struct Case
    {
        const char* attributes;
        const char* fileText;
        // In the order of boxes[] further down: Int16, Int32, Int64, blob, GeoJSON.
        bool checks[5];
        int comboIndex;
    };
    // The combo index comes from two settings. detectEncoding='1' selects item 2 whatever encoding
    // says, even the value 2, which has no item of its own. Without it encoding is the index: '1'
    // selects item 1, and detectEncoding='0' with encoding='1' does the same.
    const Case cases[] = {
        {"", "", {false, false, false, false, false}, 0},
        {"fileName='data/sales.yxdb' int16ToKey='1' int32ToKey='1' int64ToKey='1' doBlob='1' encoding='1' "
         "spatialAsGeoJSON='1'",
         "data/sales.yxdb",
         {true, true, true, true, true},
         1},
        {"fileName='a&amp;b.yxdb' int32ToKey='1'", "a&b.yxdb", {false, true, false, false, false}, 0},
        {"spatialAsGeoJSON='1'", "", {false, false, false, false, true}, 0},
        // A value the combo does not offer is handed to it as it is: no item is current.
        {"encoding='2'", "", {false, false, false, false, false}, -1},
        {"detectEncoding='1'", "", {false, false, false, false, false}, 2},
        {"detectEncoding='1' encoding='1'", "", {false, false, false, false, false}, 2},
        {"detectEncoding='1' encoding='2'", "", {false, false, false, false, false}, 2},
        {"detectEncoding='0' encoding='1'", "", {false, false, false, false, false}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        ReaderPanel host(QString::fromUtf8(c.attributes));
        // A twin made from the same element that never gets a panel. If building the panel wrote
        // anything back, the host's action would differ from it.
        std::unique_ptr<ActionItem> untouched(
            host.action()->createFromXML(settingsElement(QString::fromUtf8(c.attributes)), &host.parameters()));
        const ReaderSettings before(static_cast<ActionAlteryxRead*>(untouched.get()));

        EXPECT_TRUE(ReaderSettings(host.reader()) == before);
        // The saved text also covers settings that ReaderSettings does not hold.
        EXPECT_EQ(savedSettings(host.action()), savedSettings(untouched.get()));
        EXPECT_EQ(host.notified(), 0);

        EXPECT_EQ(host.child<QLineEdit>("leFilename")->text(), QString::fromUtf8(c.fileText));
        const char* boxes[] = {"cb16ToKey", "cb32ToKey", "cb64ToKey", "cbProcessBlob", "cbSpatialAsGeoJSON"};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(host.child<QCheckBox>(boxes[i])->isChecked(), c.checks[i]) << boxes[i];
        EXPECT_EQ(host.child<QComboBox>("cmbEncoding")->currentIndex(), c.comboIndex);
        // With no current item the stored 2 must survive; a panel that wrote its index back while
        // being built would turn it into -1.
        if (c.comboIndex < 0)
        {
            EXPECT_EQ(host.reader()->encoding, 2);
        }
    }
}

TEST(ReaderPanel, CheckBoxClickStoresItsStateAndNotifiesOnce)
{
    struct Case
    {
        const char* name;
        // A pointer to member lets one loop read a different field of the action for each box.
        bool ActionAlteryxRead::*setting;
    };
    const Case cases[] = {
        {"cb16ToKey", &ActionAlteryxRead::int16ToKey},
        {"cb32ToKey", &ActionAlteryxRead::int32ToKey},
        {"cb64ToKey", &ActionAlteryxRead::int64ToKey},
        {"cbProcessBlob", &ActionAlteryxRead::doBlob},
        {"cbSpatialAsGeoJSON", &ActionAlteryxRead::spatialAsGeoJSON},
        {"cbInt64AsText", &ActionAlteryxRead::int64AsText},
        {"cbFixedDecimalAsText", &ActionAlteryxRead::fixedDecimalAsText},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each box gets a fresh panel, so the notification count starts at 0 and no earlier click
        // can hide a wrong connection.
        ReaderPanel host(QStringLiteral("fileName='x.yxdb'"));
        auto* box = host.child<QCheckBox>(c.name);
        ASSERT_NE(box, nullptr);
        const ReaderSettings before(host.reader());

        clickIndicator(box);
        EXPECT_TRUE(box->isChecked());
        // The setting is read right after the click, with no call to applyPendingEdits, so a box
        // has to store its state at once.
        EXPECT_TRUE(host.reader()->*c.setting);
        EXPECT_EQ(host.notified(), 1);

        // The second click has to store false and notify again, which brings the count to 2.
        clickIndicator(box);
        EXPECT_FALSE(host.reader()->*c.setting);
        EXPECT_EQ(host.notified(), 2);
        // Only this setting moved, and it is back.
        EXPECT_TRUE(ReaderSettings(host.reader()) == before);
    }
}

TEST(ReaderPanel, TheGeoJsonBoxIsSavedWithTheElement)
{
    ReaderPanel host(QStringLiteral("fileName='x.yxdb' doBlob='1'"));
    clickIndicator(host.child<QCheckBox>("cbSpatialAsGeoJSON"));
    EXPECT_EQ(host.notified(), 1);
    // The whole element is compared, so an attribute written for an unset option would fail the
    // test as well. Here doBlob and spatialAsGeoJSON are set and the three key options are absent.
    EXPECT_EQ(savedSettings(host.action()),
              QStringLiteral("<Action type='ReadAlteryx' version='2.29' fileName='x.yxdb' doBlob='1' spatialAsGeoJSON='1'/>\n"));
    // Clearing the box removes the attribute instead of writing it as '0'.
    clickIndicator(host.child<QCheckBox>("cbSpatialAsGeoJSON"));
    EXPECT_EQ(savedSettings(host.action()), QStringLiteral("<Action type='ReadAlteryx' version='2.29' fileName='x.yxdb' doBlob='1'/>\n"));
}

TEST(ReaderPanel, TheExactTextBoxesShowAndSaveTheirSettingsOnlyWhenSet)
{
    // The stored flag is accepted both as '1' and as 'True'; saving writes '1', as the second half
    // shows.
    ReaderPanel stored(QStringLiteral("fileName='x.yxdb' int64AsText='1' fixedDecimalAsText='True'"));
    EXPECT_TRUE(stored.child<QCheckBox>("cbInt64AsText")->isChecked());
    EXPECT_TRUE(stored.child<QCheckBox>("cbFixedDecimalAsText")->isChecked());

    ReaderPanel host(QStringLiteral("fileName='x.yxdb'"));
    EXPECT_FALSE(host.child<QCheckBox>("cbInt64AsText")->isChecked());
    EXPECT_FALSE(host.child<QCheckBox>("cbFixedDecimalAsText")->isChecked());
    // Two unset boxes leave no trace in the element, so settings without these options keep their
    // saved form.
    EXPECT_EQ(savedSettings(host.action()), QStringLiteral("<Action type='ReadAlteryx' version='2.29' fileName='x.yxdb'/>\n"));
    clickIndicator(host.child<QCheckBox>("cbInt64AsText"));
    EXPECT_EQ(savedSettings(host.action()),
              QStringLiteral("<Action type='ReadAlteryx' version='2.29' fileName='x.yxdb' int64AsText='1'/>\n"));
    clickIndicator(host.child<QCheckBox>("cbFixedDecimalAsText"));
    EXPECT_EQ(savedSettings(host.action()), QStringLiteral("<Action type='ReadAlteryx' version='2.29' fileName='x.yxdb' "
                                                           "int64AsText='1' fixedDecimalAsText='1'/>\n"));
    // Switching both off again has to give exactly the text from before the first click.
    clickIndicator(host.child<QCheckBox>("cbInt64AsText"));
    clickIndicator(host.child<QCheckBox>("cbFixedDecimalAsText"));
    EXPECT_EQ(savedSettings(host.action()), QStringLiteral("<Action type='ReadAlteryx' version='2.29' fileName='x.yxdb'/>\n"));
}

TEST(ReaderPanel, TheWindowAndColumnsShowWhatIsStoredAndStoreWhatIsTyped)
{
    // The line break is written as &#10; because an XML parser may turn a raw one inside an
    // attribute into a space. The value 'b&#10;a' arrives as two lines, b and a, in that order.
    ReaderPanel host(QStringLiteral("fileName='x.yxdb' recordOffset='12' columns='b&#10;a'"));
    auto* offset = host.child<QLineEdit>("leRecordOffset");
    auto* limit = host.child<QLineEdit>("leRecordLimit");
    auto* columns = host.child<QPlainTextEdit>("teColumns");
    ASSERT_TRUE(offset && limit && columns);
    EXPECT_EQ(offset->text(), "12");
    // No limit is shown as an empty field, not as a number; the field going empty further down
    // stores -1.
    EXPECT_EQ(limit->text(), "");
    EXPECT_EQ(columns->toPlainText(), "b\na");
    EXPECT_EQ(host.notified(), 0);

    limit->setFocus();
    // 0 is a limit in its own right and differs from -1, so typing it has to change the setting
    // and notify.
    QTest::keyClick(limit, Qt::Key_0);
    EXPECT_EQ(host.reader()->recordLimit, 0);
    EXPECT_EQ(host.notified(), 1);
    // Not a digit: refused before it reaches the setting.
    QTest::keyClick(limit, Qt::Key_X);
    EXPECT_EQ(limit->text(), "0");
    EXPECT_EQ(host.notified(), 1);
    // Emptying the field brings back -1, the value for no limit.
    QTest::keyClick(limit, Qt::Key_Backspace);
    EXPECT_EQ(host.reader()->recordLimit, -1);
    EXPECT_EQ(host.notified(), 2);

    offset->setFocus();
    // Puts the cursor behind the last digit without selecting, so each Backspace removes one
    // character.
    offset->end(false);
    QTest::keyClick(offset, Qt::Key_Backspace);
    QTest::keyClick(offset, Qt::Key_Backspace);
    // "12" becomes "1" and then empty, and the empty offset is stored as 0. Both steps notify,
    // which takes the count from 2 to 4.
    EXPECT_EQ(host.reader()->recordOffset, 0);
    EXPECT_EQ(host.notified(), 4);

    columns->setFocus();
    // The text grows at its end: Return gives a third, empty line and the c fills it.
    columns->moveCursor(QTextCursor::End);
    QTest::keyClick(columns, Qt::Key_Return);
    QTest::keyClicks(columns, "c");
    EXPECT_EQ(host.reader()->columns, "b\na\nc");
    // The offset is back at 0 and the limit at -1, so neither is written. The line breaks between
    // the columns are saved as &#10; again.
    EXPECT_EQ(savedSettings(host.action()),
              QStringLiteral("<Action type='ReadAlteryx' version='2.29' fileName='x.yxdb' columns='b&#10;a&#10;c'/>\n"));
    // Clearing from code is stored just like typing, and an empty column list drops its attribute.
    columns->clear();
    EXPECT_EQ(savedSettings(host.action()), QStringLiteral("<Action type='ReadAlteryx' version='2.29' fileName='x.yxdb'/>\n"));
}

TEST(ReaderPanel, EncodingComboStoresTheChosenIndex)
{
    struct Case
    {
        const char* attributes;
        Qt::Key key;
        int encoding;
        int notified;
    };
    // A key moves the selection by one item from where it stands. With encoding='2' nothing is
    // selected, index -1, so Down lands on item 0 and stores 0. Up on the first item changes
    // nothing and must not notify.
    const Case cases[] = {
        {"", Qt::Key_Down, 1, 1},             // "Latin1"
        {"encoding='1'", Qt::Key_Up, 0, 1},   // "UTF-8"
        {"", Qt::Key_Up, 0, 0},               // already the first item: nothing happens
        {"encoding='2'", Qt::Key_Down, 0, 1}, // from no item to the first one
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        ReaderPanel host(QString::fromUtf8(c.attributes));
        auto* combo = host.child<QComboBox>("cmbEncoding");
        QTest::keyClick(combo, c.key);
        EXPECT_EQ(host.reader()->encoding, c.encoding);
        EXPECT_EQ(host.notified(), c.notified);
        // For the first two items the index and the stored encoding are the same number; the third
        // item is handled separately in the next test.
        EXPECT_EQ(combo->currentIndex(), c.encoding);
    }
}

TEST(ReaderPanel, AutoItemSetsDetectEncodingAndTheOthersClearIt)
{
    struct Case
    {
        const char* attributes;
        Qt::Key key;
        int comboIndex;
        int encoding;
        bool detectEncoding;
        int notified;
    };
    // Choosing item 2 sets the flag and leaves encoding alone: from encoding='1', Down goes from
    // item 1 to 2 and encoding stays 1. Choosing another item stores its index and clears the
    // flag. Going Up from item 2 to 1 with encoding already 1 changes only the flag, yet still
    // notifies once.
    const Case cases[] = {
        {"", Qt::Key_End, 2, 0, true, 1},
        // encoding stays as it was under the detected encoding.
        {"encoding='1'", Qt::Key_Down, 2, 1, true, 1},
        {"encoding='2'", Qt::Key_End, 2, 2, true, 1},
        {"detectEncoding='1'", Qt::Key_Home, 0, 0, false, 1},
        {"detectEncoding='1' encoding='1'", Qt::Key_Up, 1, 1, false, 1},
        {"detectEncoding='1' encoding='1'", Qt::Key_Home, 0, 0, false, 1},
        {"detectEncoding='1'", Qt::Key_End, 2, 0, true, 0}, // already the last item: nothing happens
    };
    for (const Case& c : cases)
    {
        // The key is part of the trace because some attribute strings occur in more than one row.
        SCOPED_TRACE(testing::Message() << c.attributes << " key " << c.key);
        ReaderPanel host(QString::fromUtf8(c.attributes));
        auto* combo = host.child<QComboBox>("cmbEncoding");
        QTest::keyClick(combo, c.key);
        EXPECT_EQ(combo->currentIndex(), c.comboIndex);
        EXPECT_EQ(host.reader()->encoding, c.encoding);
        EXPECT_EQ(host.reader()->detectEncoding, c.detectEncoding);
        EXPECT_EQ(host.notified(), c.notified);
    }

    // Saved with both settings, and read back the same.
    ReaderPanel host(QStringLiteral("encoding='1'"));
    // Down moves from Latin1 to the Auto item, which sets the flag and keeps the 1.
    QTest::keyClick(host.child<QComboBox>("cmbEncoding"), Qt::Key_Down);
    const QString saved = savedSettings(host.action());
    EXPECT_TRUE(saved.contains(QStringLiteral(" encoding='1' detectEncoding='1'"))) << saved.toStdString();
    // Reading the saved text back shows that the kept encoding survives next to the flag, so
    // leaving Auto later still starts from it.
    std::unique_ptr<ActionItem> again(host.action()->createFromXML(XMLNode::parseString(saved), &host.parameters()));
    EXPECT_TRUE(static_cast<ActionAlteryxRead*>(again.get())->detectEncoding);
    EXPECT_EQ(static_cast<ActionAlteryxRead*>(again.get())->encoding, 1);
}

TEST(ReaderPanel, TypingAndDeletingStoresEveryText)
{
    ReaderPanel host(QStringLiteral("fileName='sales.yxdb'"));
    auto* edit = host.child<QLineEdit>("leFilename");
    edit->setFocus();
    // The cursor has to stand at the end, or the typed 2 would not be appended to the name.
    edit->end(false);

    QTest::keyClick(edit, Qt::Key_2);
    EXPECT_EQ(host.reader()->fileName, "sales.yxdb2");
    EXPECT_EQ(host.notified(), 1);

    // Deleting is a change of its own: the text is back to the stored name, but the count goes on
    // to 2.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(host.reader()->fileName, "sales.yxdb");
    EXPECT_EQ(host.notified(), 2);

    // Nothing is left for the panel to hand over.
    host.panel()->applyPendingEdits();
    EXPECT_EQ(host.notified(), 2);
    EXPECT_EQ(host.reader()->fileName, "sales.yxdb");
}

// The real file dialog, answered from inside its event loop.
TEST(ReaderPanel, BrowseStoresTheContractedChoice)
{
    enum Answer
    {
        Cancel,
        SameFile,
        OtherFile
    };
    struct Case
    {
        Answer answer;
        const char* stored;
        int notified;
    };
    // The counts tell two sources apart. Accepting the dialog notifies once, and a changed text in
    // the line edit notifies once more, as typing does. Choosing the same file leaves the text as
    // it was, so the count is 1; choosing other.yxdb changes it and gives 2. Cancel gives 0.
    const Case cases[] = {
        {Cancel, "data/sales.yxdb", 0},
        {SameFile, "data/sales.yxdb", 1},
        {OtherFile, "other.yxdb", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.answer));
        ReaderPanel host(QStringLiteral("fileName='data/sales.yxdb' int16ToKey='1'"));
        const QString folder = host.graphFolder();
        // Both files are created before the dialog opens, so either choice names a file that
        // exists.
        writeFile(folder + "/data/sales.yxdb");
        writeFile(folder + "/other.yxdb");

        QString caption, directory;
        QStringList filters;
        // The answer has to be armed before the click below. Capturing locals by reference works
        // because the dialog closes while this scope is still alive.
        auto answered = answerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
            caption = dialog->windowTitle();
            directory = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            if (c.answer == Cancel)
            {
                dialog->reject();
                return;
            }
            // An absolute path is typed, while the table expects it relative to the graph folder:
            // folder/other.yxdb is stored as other.yxdb.
            chooseInDialog(dialog, folder + (c.answer == SameFile ? "/data/sales.yxdb" : "/other.yxdb"));
        });
        QTest::mouseClick(host.child<QPushButton>("pbBrowse"), Qt::LeftButton);

        // Without an answered dialog the caption, directory and filters would still be empty, so
        // the test stops here first.
        ASSERT_TRUE(*answered);
        EXPECT_EQ(caption, "Choose Alteryx file to read...");
        // The dialog starts where the stored file is.
        EXPECT_EQ(directory, QDir(folder + "/data").absolutePath());
        EXPECT_EQ(filters, QStringList({"Alteryx Files (*.yxdb)", "All files (*.*)"}));

        EXPECT_EQ(host.reader()->fileName, c.stored);
        EXPECT_EQ(host.child<QLineEdit>("leFilename")->text(), c.stored);
        EXPECT_EQ(host.notified(), c.notified);
        // Choosing a file must leave the other settings alone; int16ToKey was set at the start.
        EXPECT_TRUE(host.reader()->int16ToKey);
    }
}

// A factory-made action belongs to no graph: a chosen path has nothing to be
// made relative to and is stored as chosen.
TEST(ReaderPanel, BrowseOnAnActionWithoutGraphKeepsThePath)
{
    QTemporaryDir folder;
    const QString path = folder.path() + "/alone.yxdb";
    writeFile(path);
    std::unique_ptr<ActionItem> factory(testPlugin().createAction(QStringLiteral("ReadAlteryx")));
    ASSERT_NE(factory, nullptr);
    // The precondition of this test: with a graph attached the path could be shortened, as in the
    // test above.
    ASSERT_EQ(factory->globalParameters, nullptr);
    std::unique_ptr<UpdateClassWidget> panel(factory->createPropertiesWidget(nullptr));
    // The panel is shown by hand here because no PanelHost does it, and simulated clicks are meant
    // for visible widgets.
    panel->show();

    auto answered = answerNextDialog<QFileDialog>([&](QFileDialog* dialog) { chooseInDialog(dialog, path); });
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("pbBrowse")), Qt::LeftButton);

    ASSERT_TRUE(*answered);
    EXPECT_EQ(static_cast<ActionAlteryxRead*>(factory.get())->fileName, path);
    // The file name was empty, so the text changes: one notification for the text and one for the
    // accepted dialog.
    EXPECT_EQ(panel->changeCount(), 2);
}
