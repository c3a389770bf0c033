#pragma once

#include "host/updateclasswidget.h"

class ActionSignatureCrypto;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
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
    void on_cbInventory_clicked(bool b);
    void on_cbEach_clicked(bool b);
    void on_leTrustFile_textChanged(QString s);
    void on_leIntermediatesFile_textChanged(QString s);
    void on_leAsOf_textChanged(QString s);

private:
    void setupUi();
    void retranslateUi();
    // Brings the combo, the boundary check box text and the visibilities in line with job.
    void updateJobWidgets();
    // Stores a text setting that differs from the field, and tells the host.
    void storeText(QString* setting, const QString& text);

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
    // The inventory group (X509 only).
    QGroupBox* gbInventory;
    QGridLayout* inventoryLayout;
    QCheckBox* cbInventory;
    QLabel* lblTrustFile;
    QLineEdit* leTrustFile;
    QLabel* lblIntermediatesFile;
    QLineEdit* leIntermediatesFile;
    QLabel* lblAsOf;
    QLineEdit* leAsOf;
    QCheckBox* cbEach;

    ActionSignatureCrypto* action;
    bool filling;
};
