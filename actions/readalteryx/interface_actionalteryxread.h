#pragma once

#include "host/updateclasswidget.h"

#include <QVector>

class ActionAlteryxRead;
struct ReaderSetting;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// Property panel of one ReadAlteryx action: every edit goes straight into the action.
class Interface_ActionAlteryxRead : public UpdateClassWidget
{
    Q_OBJECT

public:
    Interface_ActionAlteryxRead(QWidget* parent, ActionAlteryxRead* action);
    ~Interface_ActionAlteryxRead() override;

    // Every widget's value is stored by its handler already.
    void applyPendingEdits() override;

private slots:
    void on_pbBrowse_clicked();
    void on_leFilename_textChanged(QString s);
    void on_cb16ToKey_clicked(bool b);
    void on_cb32ToKey_clicked(bool b);
    void on_cb64ToKey_clicked(bool b);
    void on_cbProcessBlob_clicked(bool b);
    void on_cmbEncoding_currentIndexChanged(int i);
    void on_cbSpatialAsGeoJSON_clicked(bool b);

private:
    void setupUi();
    void setupWindowRows();
    void retranslateUi();
    // Stores b in the setting and tells the host, unless nothing changes.
    void storeFlag(bool& setting, bool b);
    // Stores value in the setting and tells the host, unless nothing changes.
    template <typename T> void store(T& setting, const T& value)
    {
        if (filling || value == setting)
            return;
        setting = value;
        propertiesChanged();
    }
    // Stores b in the setting of the check box of that name.
    void storeBox(const char* name, bool b);

    // A check box of a setting of the table (readersettings.h).
    struct SettingBox
    {
        const ReaderSetting* setting;
        QCheckBox* box;
    };

    QVBoxLayout* verticalLayout;
    QScrollArea* scrollArea;
    QWidget* scrollAreaWidgetContents;
    QGridLayout* gridLayout;
    QHBoxLayout* horizontalLayout;
    QLabel* label;
    QLineEdit* leFilename;
    QPushButton* pbBrowse;
    QVector<SettingBox> settingBoxes;
    QHBoxLayout* horizontalLayout_2;
    QLabel* label_2;
    QComboBox* cmbEncoding;
    QLabel* labelOffset;
    QLineEdit* leRecordOffset;
    QLabel* labelLimit;
    QLineEdit* leRecordLimit;
    QLabel* labelColumns;
    QPlainTextEdit* teColumns;

    ActionAlteryxRead* action;
    bool filling;
};
