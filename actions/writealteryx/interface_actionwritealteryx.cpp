/*
 * Shows the action's settings in a panel and writes each change back into the action. The
 * constructor builds the widgets, then fills them from the action while the filling flag holds the
 * change slots back. An edit in the table goes into that row's field, is shown again as stored,
 * and then storeFields turns all the rows into the text kept in action->fields. The file name and
 * the bad value choice have slots of their own. A slot that finds its value unchanged leaves the
 * action alone.
 */
#include "interface_actionwritealteryx.h"

#include "actions/shared/panelframe.h"
#include "actionwritealteryx.h"
#include "fieldtable.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>

namespace
{
QString translated(const char* text)
{
    return QCoreApplication::translate("Interface_ActionWriteAlteryx", text, nullptr);
}
} // namespace

Interface_ActionWriteAlteryx::Interface_ActionWriteAlteryx(QWidget* parent, ActionWriteAlteryx* action)
    : UpdateClassWidget(parent), action(action)
{
    setupUi();
    // The slots are connected by the end of setupUi, so setText and setCurrentIndex signal
    // already; with the flag up they return before they touch the action.
    filling = true;
    leFilename->setText(action->fileName);
    cmbOnBadValue->setCurrentIndex(action->badValuesAsMissing ? 1 : 0);
    fillTable();
    filling = false;
}

Interface_ActionWriteAlteryx::~Interface_ActionWriteAlteryx() = default;

// Nothing is ever pending, as the slots store an edit when it happens.
void Interface_ActionWriteAlteryx::applyPendingEdits() {}

void Interface_ActionWriteAlteryx::setupUi()
{
    const PanelFrame frame = buildPanelFrame(this, QStringLiteral("Interface_ActionWriteAlteryx"), 620, 360);
    gridLayout = frame.gridLayout;
    QWidget* contents = frame.scrollAreaWidgetContents;

    QHBoxLayout* fileLine = new QHBoxLayout();
    QLabel* label = new QLabel(contents);
    label->setText(translated("FileName:"));
    fileLine->addWidget(label);
    leFilename = new QLineEdit(contents);
    leFilename->setObjectName(QStringLiteral("leFilename"));
    fileLine->addWidget(leFilename);
    pbBrowse = new QPushButton(contents);
    pbBrowse->setObjectName(QStringLiteral("pbBrowse"));
    pbBrowse->setText(translated("..."));
    fileLine->addWidget(pbBrowse);
    gridLayout->addLayout(fileLine, 0, 0, 1, 1);

    QHBoxLayout* badLine = new QHBoxLayout();
    QLabel* badLabel = new QLabel(contents);
    badLabel->setText(translated("A value that does not fit its column:"));
    badLine->addWidget(badLabel);
    cmbOnBadValue = new QComboBox(contents);
    cmbOnBadValue->setObjectName(QStringLiteral("cmbOnBadValue"));
    // The order of the two items carries the meaning: index 1 stands for badValuesAsMissing in the
    // constructor and in the slot.
    cmbOnBadValue->addItem(translated("fails the run"));
    cmbOnBadValue->addItem(translated("is written as missing"));
    badLine->addWidget(cmbOnBadValue);
    badLine->addStretch();
    gridLayout->addLayout(badLine, 1, 0, 1, 1);

    twFields = new QTableWidget(0, 5, contents);
    twFields->setObjectName(QStringLiteral("twFields"));
    twFields->setHorizontalHeaderLabels(
        {translated("Column"), translated("Type"), translated("Size"), translated("Scale"), QString()});
    twFields->verticalHeader()->hide();
    twFields->horizontalHeader()->setSectionResizeMode(ColumnName, QHeaderView::Stretch);
    gridLayout->addWidget(twFields, 2, 0, 1, 1);
    frame.scrollArea->setWidget(contents);
    frame.verticalLayout->addWidget(frame.scrollArea);

    setWindowTitle(translated("Interface_ActionWriteAlteryx"));
    // Finds the on_name_signal slots by object name, so it has to follow the setObjectName calls
    // and the placing of the widgets under this panel. Renaming a widget or its slot alone breaks
    // the link.
    QMetaObject::connectSlotsByName(this);
}

// A column that no run has shown counts as String. storeFields makes the same choice, so that a
// reset row compares equal to its default there.
YxdbFieldDeclaration Interface_ActionWriteAlteryx::defaultOf(const Row& row) const
{
    return FieldTable::defaultField(row.name, row.hostType < 0 ? MetaTypeString : MetaTypeColumn(row.hostType));
}

// Builds the rows from the last run's columns in their order, then from the entries left over.
// With columns A and B and entries for B and C, the rows are A, B and C, and C has host type -1.
void Interface_ActionWriteAlteryx::fillTable()
{
    QVector<YxdbFieldDeclaration> entries;
    QString unused;
    FieldTable::parse(action->fields, &entries, &unused);
    rows.clear();
    for (int i = 0; i < action->lastColumnNames.size(); ++i)
    {
        // The type list may be shorter than the name list; a column without a type is taken as
        // String.
        Row row{action->lastColumnNames.at(i), int(action->lastColumnTypes.value(i, MetaTypeString)), {}};
        row.field = FieldTable::fieldOf(entries, row.name, MetaTypeColumn(row.hostType));
        rows.append(row);
    }
    // Entries of columns that no run has shown yet.
    for (const YxdbFieldDeclaration& entry : entries)
    {
        // The test also sees rows added by this loop, so a second entry of the same name gets no
        // row.
        bool known = false;
        for (const Row& row : rows)
            known = known || row.name == entry.name;
        if (!known)
            rows.append({entry.name, -1, entry});
    }
    twFields->setRowCount(rows.size());
    for (int i = 0; i < rows.size(); ++i)
    {
        QTableWidgetItem* name = new QTableWidgetItem(rows.at(i).name);
        // The name ties a row to its entry, so it is not for editing.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        twFields->setItem(i, ColumnName, name);
        QComboBox* type = new QComboBox(twFields);
        type->addItems(FieldTable::typeNames());
        twFields->setCellWidget(i, ColumnType, type);
        QSpinBox* size = new QSpinBox(twFields);
        size->setRange(1, 2147483647);
        twFields->setCellWidget(i, ColumnSize, size);
        QSpinBox* scale = new QSpinBox(twFields);
        // One below the largest size, as a scale may reach size - 1 at most.
        scale->setRange(0, 2147483646);
        twFields->setCellWidget(i, ColumnScale, scale);
        QPushButton* reset = new QPushButton(translated("Reset"), twFields);
        reset->setToolTip(translated("Back to the type that the column's host type gives"));
        twFields->setCellWidget(i, ColumnReset, reset);
        // Filled before the connections below are made, so the first values raise no edit. The
        // lambdas keep the row's index, which holds because rows are not inserted, removed or
        // sorted after this.
        showRow(i);
        connect(type, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, i] { rowEdited(i); });
        connect(size, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, i] { rowEdited(i); });
        connect(scale, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, i] { rowEdited(i); });
        connect(reset, &QPushButton::clicked, this, [this, i] { resetRow(i); });
    }
}

// Puts the row's field into its widgets without causing an edit. The earlier flag is restored, not
// cleared, because the constructor calls this through fillTable with the flag already up.
void Interface_ActionWriteAlteryx::showRow(int i)
{
    const bool wasFilling = filling;
    filling = true;
    const YxdbFieldDeclaration& field = rows.at(i).field;
    QComboBox* type = static_cast<QComboBox*>(twFields->cellWidget(i, ColumnType));
    QSpinBox* size = static_cast<QSpinBox*>(twFields->cellWidget(i, ColumnSize));
    QSpinBox* scale = static_cast<QSpinBox*>(twFields->cellWidget(i, ColumnScale));
    type->setCurrentIndex(FieldTable::typeNames().indexOf(field.type));
    size->setEnabled(FieldTable::hasSize(field.type));
    // The spin box cannot show a size of -1, so it shows 1; the field itself is not changed here.
    size->setValue(FieldTable::hasSize(field.type) ? qMax(1, field.size) : 1);
    scale->setEnabled(FieldTable::hasScale(field.type));
    scale->setValue(FieldTable::hasScale(field.type) ? qMax(0, field.scale) : 0);
    filling = wasFilling;
}

// Takes an edit of the type, size or scale box into the row. A change of type and a change of
// numbers are told apart by comparing the box with the stored type.
void Interface_ActionWriteAlteryx::rowEdited(int i)
{
    if (filling)
        return;
    QComboBox* type = static_cast<QComboBox*>(twFields->cellWidget(i, ColumnType));
    QSpinBox* size = static_cast<QSpinBox*>(twFields->cellWidget(i, ColumnSize));
    QSpinBox* scale = static_cast<QSpinBox*>(twFields->cellWidget(i, ColumnScale));
    YxdbFieldDeclaration& field = rows[i].field;
    const QString newType = type->currentText();
    if (newType != field.type)
    {
        // A new type starts from its own size and scale.
        QVector<YxdbFieldDeclaration> parsed;
        QString unused;
        // Parsing an entry that names only the type yields the size and scale that go with it; the
        // name x is thrown away.
        FieldTable::parse(QStringLiteral("x=") + newType, &parsed, &unused);
        field.type = newType;
        field.size = parsed.isEmpty() ? -1 : parsed.first().size;
        field.scale = parsed.isEmpty() ? -1 : parsed.first().scale;
        // Coming back to the default type brings back the whole default, so the row no longer
        // needs an entry.
        if (newType == defaultOf(rows.at(i)).type)
            field = defaultOf(rows.at(i));
    }
    else
    {
        field.size = FieldTable::hasSize(field.type) ? size->value() : -1;
        // A scale stays below its size: size 5 with scale 7 stores 4, and size 1 leaves only 0.
        field.scale = FieldTable::hasScale(field.type) ? qMin(scale->value(), qMax(0, field.size - 1)) : -1;
    }
    // Shows the limited scale and enables the boxes that the type uses.
    showRow(i);
    storeFields();
}

void Interface_ActionWriteAlteryx::resetRow(int i)
{
    rows[i].field = defaultOf(rows.at(i));
    showRow(i);
    storeFields();
}

void Interface_ActionWriteAlteryx::storeFields()
{
    QVector<YxdbFieldDeclaration> entries;
    for (const Row& row : rows)
    {
        const MetaTypeColumn hostType = row.hostType < 0 ? MetaTypeString : MetaTypeColumn(row.hostType);
        if (FieldTable::differsFromDefault(row.field, hostType))
            entries.append(row.field);
    }
    // An edit may leave the text as it was, for instance a scale cut back to its old value; then
    // no change is reported.
    const QString text = FieldTable::text(entries);
    if (text == action->fields)
        return;
    action->fields = text;
    propertiesChanged();
}

void Interface_ActionWriteAlteryx::on_pbBrowse_clicked()
{
    const QString startPath = action->expandFile(action->fileName);
    const QString chosen = QFileDialog::getSaveFileName(this, translated("Choose the Alteryx file to write..."), startPath,
                                                        translated("Alteryx Files (*.yxdb);; All files (*.*)"));
    if (chosen.isEmpty())
        return;
    const GlobalParameters* parameters = action->globalParameters;
    // setText signals the change, and on_leFilename_textChanged stores the name in the action.
    // Without global parameters the chosen path is kept whole.
    leFilename->setText(parameters ? parameters->contractFile(chosen) : chosen);
    propertiesChanged();
}

void Interface_ActionWriteAlteryx::on_leFilename_textChanged(QString s)
{
    if (filling || s == action->fileName)
        return;
    action->fileName = s;
    propertiesChanged();
}

void Interface_ActionWriteAlteryx::on_cmbOnBadValue_currentIndexChanged(int i)
{
    if (filling || (i == 1) == action->badValuesAsMissing)
        return;
    action->badValuesAsMissing = i == 1;
    propertiesChanged();
}
