#pragma once

#include "host/updateclasswidget.h"
#include "yxdb/metadatawriting.h"

#include <QVector>

class ActionWriteAlteryx;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// Property panel of one WriteAlteryx action: the file, what a bad value does,
// and the field table, one row a column. Every edit goes straight into the action.
class Interface_ActionWriteAlteryx : public UpdateClassWidget
{
    Q_OBJECT

public:
    Interface_ActionWriteAlteryx(QWidget* parent, ActionWriteAlteryx* action);
    ~Interface_ActionWriteAlteryx() override;

    void applyPendingEdits() override;

    // Table columns.
    enum
    {
        ColumnName,
        ColumnType,
        ColumnSize,
        ColumnScale,
        ColumnReset,
    };
    QTableWidget* twFields;

private slots:
    void on_pbBrowse_clicked();
    void on_leFilename_textChanged(QString s);
    void on_cmbOnBadValue_currentIndexChanged(int i);

private:
    struct Row
    {
        QString name;
        int hostType; // MetaTypeColumn; -1 when no run has shown the column
        YxdbFieldDeclaration field;
    };
    void setupUi();
    void fillTable();
    void showRow(int row);
    // Stores the table's entries that differ from their defaults.
    void storeFields();
    void rowEdited(int row);
    void resetRow(int row);
    YxdbFieldDeclaration defaultOf(const Row& row) const;

    ActionWriteAlteryx* action;
    QGridLayout* gridLayout;
    QLineEdit* leFilename;
    QPushButton* pbBrowse;
    QComboBox* cmbOnBadValue;
    QVector<Row> rows;
    bool filling = false;
};
