#pragma once

#include "host/actionitem.h"
#include "yxdb/metadatawriting.h"

#include <QString>
#include <QVector>
#include <memory>

class QSaveFile;
class RowEncoder;
class TargetCacheRelease;
namespace YxdbWriter
{
class RecordEncoder;
class StreamWriter;
}

// Writes the rows of its input pin to a classic .yxdb file and passes them on
// unchanged. The file replaces the target only when the whole run succeeds.
class ActionWriteAlteryx : public ActionItem
{
public:
    ActionWriteAlteryx(XMLNode node, GlobalParameters* parameters);
    ~ActionWriteAlteryx() override;

    const char* getTypeName() override;
    UpdateClassWidget* createPropertiesWidget(QWidget* parent) override;
    QPixmap* getIcon(double size) override;
    QString getDescription() override;
    void showHelp() override;
    QStringList getFileTypes() const override;
    QStringList getCategories() override;
    QStringList getKeywords() override;
    void saveSettings(SettingsStream& stream, QString text) override;
    bool checkBeforeRun() override;
    bool freeRunMemory() override;
    void startRun() override;
    float computeCompletion() const override;
    ActionItem* createFromXML(XMLNode node, GlobalParameters* parameters) override;

    static bool firstRowStep(ActionItem* action);
    static bool rowStepAfterFirst(ActionItem* action);

    // Settings.
    QString fileName;
    QString fields;            // the field table's entries that differ from the defaults
    bool badValuesAsMissing;   // onBadValue='missing'; else a bad value fails the run
    qint32 threads;            // compressing threads; 0: the cores but one, at most four
    qint64 expectedRecords;    // the rows the input is known to bring, for the completion; 0: not known

    // The columns of the last input seen (names and host types), for the panel.
    QVector<QString> lastColumnNames;
    QVector<MetaTypeColumn> lastColumnTypes;

private:
    bool fail(const QString& message);
    bool openFile(const QVector<YxdbFieldDeclaration>& table);
    bool writeRow(const OneRow* row);
    bool finishFile();

    QVector<YxdbFieldDeclaration> runTable;
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<YxdbWriter::RecordEncoder> encoder;
    std::unique_ptr<RowEncoder> rowEncoder;
    std::unique_ptr<YxdbWriter::StreamWriter> writer;
    std::unique_ptr<TargetCacheRelease> oldTarget;
    quint64 inputLayout = 0; // the input row's column types, as the first row had them
    qint64 rowsWritten = 0;
    qint64 badValues = 0;
    bool finished = false;
};
