// The WriteAlteryx panel: the field table edited a row at a time, a row's
// reset, and the other settings, each written straight into the action.
#include "actions/writealteryx/actionwritealteryx.h"
#include "actions/writealteryx/interface_actionwritealteryx.h"
#include "host/rowsource.h"
#include "panelhost.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace
{
// The constructor fixes the action type to WriteAlteryx. The unchecked static_cast in writer() is
// valid only because of that, so the name and the cast must change together.
class WriterPanel : public PanelHost
{
public:
    explicit WriterPanel(const QString& attributes) : PanelHost(QStringLiteral("WriteAlteryx"), attributes) {}
    ActionWriteAlteryx* writer() const { return static_cast<ActionWriteAlteryx*>(action()); }
};

// Gives null when the cell holds no combo box. The tests use the result at once, so they first
// assert the row count.
QComboBox* typeBox(QTableWidget* table, int row)
{
    return qobject_cast<QComboBox*>(table->cellWidget(row, Interface_ActionWriteAlteryx::ColumnType));
}

// Serves both the size and the scale column, since each holds a spin box in its cell. Gives null
// for a column that holds another kind of widget.
QSpinBox* spin(QTableWidget* table, int row, int column)
{
    return qobject_cast<QSpinBox*>(table->cellWidget(row, column));
}
} // namespace

TEST(WriterPanel, EditsTheFieldTableARowAtATime)
{
    // Only kept has a stored entry. The other two columns must get their types from the input's
    // host types.
    WriterPanel host(QStringLiteral("fileName='out.yxdb' fields='kept=FixedDecimal:12:2'"));
    // A run shows the panel the input's columns and host types.
    ActionWriteAlteryx* writer = host.writer();
    QTemporaryDir folder;
    writer->fileName = folder.filePath(QStringLiteral("out.yxdb"));
    RowSource rows({QStringLiteral("amount"), QStringLiteral("name"), QStringLiteral("kept")}, {{QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("2.5")}});
    // Makes amount a float column, so its row starts as Double with the size box disabled. The
    // name column keeps the source's own type and starts as V_WString.
    rows.setColumnType(0, MetaTypeFloat);
    RunDriver driver(&host.parameters());
    ASSERT_FALSE(driver.run({writer}, &rows, nullptr).failed);

    // No parent is passed, so this pointer is the panel's owner. The panel is made after the run
    // because its rows come from what the run saw.
    std::unique_ptr<UpdateClassWidget> panel(writer->createPropertiesWidget(nullptr));
    auto* form = static_cast<Interface_ActionWriteAlteryx*>(panel.get());
    QTableWidget* table = form->twFields;
    // An assertion that stops the test, because the lines below dereference the cells of rows 0 to
    // 2.
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, Interface_ActionWriteAlteryx::ColumnName)->text(), QStringLiteral("amount"));
    EXPECT_EQ(typeBox(table, 0)->currentText(), QStringLiteral("Double"));
    EXPECT_FALSE(spin(table, 0, Interface_ActionWriteAlteryx::ColumnSize)->isEnabled());
    EXPECT_EQ(typeBox(table, 1)->currentText(), QStringLiteral("V_WString"));
    EXPECT_EQ(typeBox(table, 2)->currentText(), QStringLiteral("FixedDecimal"));
    EXPECT_EQ(spin(table, 2, Interface_ActionWriteAlteryx::ColumnSize)->value(), 12);
    EXPECT_EQ(spin(table, 2, Interface_ActionWriteAlteryx::ColumnScale)->value(), 2);
    // Filling the table sets many widgets, yet it must not count as an edit. Nor may it write the
    // defaults shown for amount and name into the action.
    EXPECT_EQ(panel->changeCount(), 0);
    EXPECT_EQ(writer->fields, QStringLiteral("kept=FixedDecimal:12:2"));

    // A type from the list, then its size; only what differs is stored.
    typeBox(table, 1)->setCurrentText(QStringLiteral("V_String"));
    // Choosing the type alone already stores a size with it. The new entry stands before kept
    // because entries follow the rows of the table.
    EXPECT_EQ(writer->fields, QStringLiteral("name=V_String:2147483647,kept=FixedDecimal:12:2"));
    spin(table, 1, Interface_ActionWriteAlteryx::ColumnSize)->setValue(40);
    EXPECT_EQ(writer->fields, QStringLiteral("name=V_String:40,kept=FixedDecimal:12:2"));
    typeBox(table, 0)->setCurrentText(QStringLiteral("Int16"));
    // Int16 is stored without a size. Though edited last, amount comes first, again by its row and
    // not by the time of the edit.
    EXPECT_EQ(writer->fields, QStringLiteral("amount=Int16,name=V_String:40,kept=FixedDecimal:12:2"));
    // Three edits were made, two types and one size, and each counts as one change.
    EXPECT_EQ(panel->changeCount(), 3);

    // Each row's button takes it back to its host type's default.
    QTest::mouseClick(qobject_cast<QPushButton*>(table->cellWidget(1, Interface_ActionWriteAlteryx::ColumnReset)), Qt::LeftButton);
    EXPECT_EQ(typeBox(table, 1)->currentText(), QStringLiteral("V_WString"));
    // Only the entry of the clicked row goes; its neighbours on both sides keep theirs.
    EXPECT_EQ(writer->fields, QStringLiteral("amount=Int16,kept=FixedDecimal:12:2"));
    // The entry of row 2 came from the attributes rather than from an edit, and its reset must
    // drop it just the same.
    QTest::mouseClick(qobject_cast<QPushButton*>(table->cellWidget(2, Interface_ActionWriteAlteryx::ColumnReset)), Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton*>(table->cellWidget(0, Interface_ActionWriteAlteryx::ColumnReset)), Qt::LeftButton);
    EXPECT_EQ(writer->fields, QString());
    // With no entries left, the attribute itself is left out of the saved settings, not written
    // empty.
    EXPECT_EQ(savedSettings(writer).contains(QStringLiteral("fields")), false);
}

TEST(WriterPanel, FileNameAndBadValuesGoStraightIntoTheAction)
{
    WriterPanel host(QStringLiteral("fields='only=Int32'"));
    EXPECT_NE(checkedPanelFrame(host.panel()), nullptr);
    // Without a run, the table shows the columns its entries name.
    auto* form = static_cast<Interface_ActionWriteAlteryx*>(host.panel());
    // With no input known, the one row can only come from the entry for only. The assertion guards
    // the cell access that follows.
    ASSERT_EQ(form->twFields->rowCount(), 1);
    EXPECT_EQ(typeBox(form->twFields, 0)->currentText(), QStringLiteral("Int32"));

    QLineEdit* name = host.child<QLineEdit>("leFilename");
    ASSERT_NE(name, nullptr);
    // setText emits textChanged but neither textEdited nor editingFinished, so a panel that
    // listened only to those two would miss this value.
    name->setText(QStringLiteral("written.yxdb"));
    EXPECT_EQ(host.writer()->fileName, QStringLiteral("written.yxdb"));
    QComboBox* bad = host.child<QComboBox>("cmbOnBadValue");
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(host.writer()->badValuesAsMissing);
    // Goes by position: the second entry of the list has to be the one that turns bad values into
    // missing ones.
    bad->setCurrentIndex(1);
    EXPECT_TRUE(host.writer()->badValuesAsMissing);
    EXPECT_TRUE(savedSettings(host.writer()).contains(QStringLiteral(" onBadValue='missing'")));
    // One change for the file name and one for the bad values. Read before the click below, so
    // that the reset has no part in the count.
    EXPECT_EQ(host.panel()->changeCount(), 2);
    QTest::mouseClick(qobject_cast<QPushButton*>(form->twFields->cellWidget(0, Interface_ActionWriteAlteryx::ColumnReset)), Qt::LeftButton);
    EXPECT_EQ(host.writer()->fields, QString());
}
