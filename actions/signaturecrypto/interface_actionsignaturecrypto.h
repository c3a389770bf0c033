#pragma once

#include "host/updateclasswidget.h"

class ActionSignatureCrypto;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;
class QWidget;

// Property panel of one SignatureCrypto action: every edit goes straight into the action.
class Interface_ActionSignatureCrypto : public UpdateClassWidget
{
    Q_OBJECT

public:
    Interface_ActionSignatureCrypto(QWidget* parent, ActionSignatureCrypto* action);
    ~Interface_ActionSignatureCrypto() override;

    // Stores what the prefix field and the spin box show, if it differs from the settings.
    void applyPendingEdits() override;

private slots:
    void on_cmbJob_currentIndexChanged(int i);
    void on_pbCol_clicked();
    void on_cbAddBE_clicked(bool b);
    void on_cbExtensions_clicked(bool b);
    void on_lePrefix_textChanged(QString s);
    void on_sbNCertif_valueChanged(int i);
    void on_cbAuditColumns_clicked(bool b);

private:
    void setupUi();
    void retranslateUi();
    // Brings the combo, the boundary check box text and the visibilities in line with job.
    void updateJobWidgets();

    QVBoxLayout* verticalLayout;
    QScrollArea* scrollArea;
    QWidget* scrollAreaWidgetContents;
    QGridLayout* gridLayout;
    QLabel* label;
    QComboBox* cmbJob;
    QLabel* label_8;
    QPushButton* pbCol;
    QLabel* label_2;
    QLineEdit* lePrefix;
    QLabel* lblNCertif;
    QSpinBox* sbNCertif;
    QCheckBox* cbAddBE;
    QCheckBox* cbExtensions;
    QCheckBox* cbAuditColumns;

    ActionSignatureCrypto* action;
    bool filling;
};
